// The campaign-consent page over a real conversation port and the account server's stand-in:
// the page closes with exactly the trimmed texts and the switch, checks the required fields
// only when consent is given, sends nothing itself, and gives way to "A conta mudou." once
// another account signs in. Its result, sent through the port, is what the server receives.

#include "ui/mensagens/atendimento_consentimento.h"

#include "mensagens/atendente/atendimento_conversa_local.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/mensagens_apoio.h"

#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Opens the consent page on the real port of conversation 5511 and checks both what the page
// returns and what the server sees. SetUp loads the port first, then builds the page with the port
// and a callback that tells whether the account is still the same one. The page reports through
// its signals and resultado(); the tests count the server's requests around a click to show that
// it sends nothing. Sending is a separate step, done through the port.
class PaginaDeConsentimento : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, Json{{"conversas", {{{"id", "5511"}}}}});
        carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s)}));
        controle = std::make_unique<ControleConversaLocal>(
            estado(), ControleConversaLocal::AbrirNotificacoes{}, u"whatsapp:1"_s, u"5511"_s);
        // A borrowed pointer that belongs to the controller. The cast gives null if the
        // controller's port is of another class, which the assertion catches.
        porta = qobject_cast<AtendimentoConversaLocal*>(controle->atendimento());
        ASSERT_TRUE(porta);
        apoio::aguardar(porta->carregar());
        pagina = std::make_unique<ConsentimentoAtendimento>(
            porta, [p = porta] { return p->atual(); }, u"5511"_s);
        pagina->resize(720, 560);
        pagina->show();
        girar(20);
    }
    // The page goes first because it holds the controller's port; the controller goes before the
    // base tears down the state it was built on.
    void TearDown() override {
        pagina.reset();
        controle.reset();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Gives null when no child has both this name and this type, so a wrong T looks the same as a
    // missing widget.
    template <class T> T* parte(const char* nome) { return pagina->findChild<T*>(QString::fromLatin1(nome)); }
    void escrever(const QString& fonte, const QString& evidencia) {
        parte<QLineEdit>("atendimento-consentimento-fonte")->setText(fonte);
        parte<QPlainTextEdit>("atendimento-consentimento-evidencia")->setPlainText(evidencia);
    }
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        pagina->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    std::unique_ptr<ControleConversaLocal> controle;
    AtendimentoConversaLocal* porta = nullptr;
    std::unique_ptr<ConsentimentoAtendimento> pagina;
};

TEST_F(PaginaDeConsentimento, RevokingWithEmptyFieldsClosesWithEmptyTextsAndTheServerGetsThem) {
    // Created before the click, as a spy records only what is emitted after it exists.
    QSignalSpy fim(pagina.get(), &ConsentimentoAtendimento::concluiu);
    auto* botao = parte<QPushButton>("atendimento-consentimento-registrar");
    ASSERT_TRUE(botao);
    // The switch starts off, so the button offers to revoke.
    EXPECT_EQ(botao->text(), u"Revogar consentimento");
    capturar(u"consentimento_claro"_s);
    const auto antes = servidor.servidor.pedidos().size();
    QTest::mouseClick(botao, Qt::LeftButton);
    // Fatal on purpose: the result is dereferenced below and exists only once the page has
    // concluded.
    ASSERT_EQ(fim.size(), 1);
    const Json esperado{{"contato", "5511"},
                        {"finalidade", "campanha_whatsapp"},
                        {"fonte", ""},
                        {"evidencia", ""},
                        {"consentido", false}};
    EXPECT_EQ(*pagina->resultado(), esperado);
    // The page itself sent nothing.
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    const Json& r = *pagina->resultado();
    // Hands the page's result to the port as its caller would. The evidence comes before the
    // source here, the reverse of the JSON; both are strings, so the compiler would not notice a
    // swap.
    apoio::aguardar(porta->registrarConsentimento(r["consentido"].get<bool>(), json::qs(r["evidencia"]),
                                                  json::qs(r["fonte"])));
    const auto enviados =
        servidor.mensagens.pedidos("POST", u"/atendimento/conta/whatsapp:1/consentimentos"_s);
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(json::ler(enviados[0].corpo), esperado);
}

TEST_F(PaginaDeConsentimento, GivenConsentNeedsBothFieldsAndTextsAreSentTrimmed) {
    QSignalSpy fim(pagina.get(), &ConsentimentoAtendimento::concluiu);
    parte<Interruptor>("atendimento-consentimento-ativo")->click();
    auto* botao = parte<QPushButton>("atendimento-consentimento-registrar");
    EXPECT_EQ(botao->text(), u"Registrar consentimento");
    struct Caso {
        QString fonte, evidencia;
        bool erroNaFonte, erroNaEvidencia;
    };
    // Text of spaces or line breaks alone counts as empty. The order of the cases matters as well:
    // the source's error shown in the first must be hidden again in the second.
    for (const Caso& c : QList<Caso>{{u"   "_s, u"ata 7"_s, true, false},
                                     {u"loja"_s, u" \n "_s, false, true},
                                     {u""_s, u""_s, true, true}}) {
        SCOPED_TRACE(c.fonte.toStdString() + "|" + c.evidencia.toStdString());
        escrever(c.fonte, c.evidencia);
        QTest::mouseClick(botao, Qt::LeftButton);
        EXPECT_EQ(fim.size(), 0);
        auto* ef = parte<QLabel>("atendimento-consentimento-fonte-erro");
        auto* ee = parte<QLabel>("atendimento-consentimento-evidencia-erro");
        EXPECT_EQ(ef->isVisible(), c.erroNaFonte);
        EXPECT_EQ(ee->isVisible(), c.erroNaEvidencia);
        if (c.erroNaFonte) EXPECT_EQ(ef->text(), u"Preencha os campos obrigatórios.");
    }
    capturar(u"consentimento_erros_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"consentimento_erros_escuro"_s);
    // Both ends are trimmed, line breaks included, while the space inside the text stays.
    escrever(u"  balcão da loja "_s, u"\n ficha 12  "_s);
    QTest::mouseClick(botao, Qt::LeftButton);
    ASSERT_EQ(fim.size(), 1);
    EXPECT_EQ(*pagina->resultado(), (Json{{"contato", "5511"},
                                          {"finalidade", "campanha_whatsapp"},
                                          {"fonte", "balcão da loja"},
                                          {"evidencia", "ficha 12"},
                                          {"consentido", true}}));
    // The evidence field holds at most 500 characters; the port repeats the limits.
    escrever(u"x"_s, QString(600, u'e'));
    // 600 characters set by the program are cut like typed ones.
    EXPECT_EQ(pagina->evidencia().size(), ConsentimentoAtendimento::kMaiorEvidencia);
    const auto antes = servidor.servidor.pedidos().size();
    try {
        // Consent is false, so the empty evidence is allowed and the length of the source is the
        // one reason to refuse. The refusal comes as an exception, before a request goes out.
        apoio::aguardar(porta->registrarConsentimento(false, QString(), QString(121, u'x')));
        ADD_FAILURE() << "a source of 121 characters went out";
    } catch (const ErroDeArgumento& e) {
        EXPECT_EQ(e.mensagem(), u"consentimento_invalido");
    }
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(PaginaDeConsentimento, AnAccountChangeReplacesTheFormAndNothingCanBeConfirmed) {
    QSignalSpy fim(pagina.get(), &ConsentimentoAtendimento::concluiu);
    QSignalSpy voltou(pagina.get(), &ConsentimentoAtendimento::voltou);
    auto* corpo = pagina->findChild<QStackedWidget*>();
    ASSERT_TRUE(corpo);
    // Page 0 of the stack is the form.
    EXPECT_EQ(corpo->currentIndex(), 0);
    // Signs in another account while the page is open; the page notices it without a click.
    conta.trocar(u"bia"_s);
    girar(20);
    EXPECT_FALSE(pagina->atual());
    auto* aviso = parte<QLabel>("atendimento-consentimento-conta-mudou");
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_EQ(aviso->text(), u"A conta mudou. Abra novamente.");
    EXPECT_FALSE(parte<QPushButton>("atendimento-consentimento-registrar")->isVisible());
    capturar(u"consentimento_conta_mudou_claro"_s);
    QTest::mouseClick(parte<QWidget>("atendimento-consentimento-voltar"), Qt::LeftButton);
    // Going back still works after the change, and it counts as leaving, not as concluding: there
    // is no signal and no result.
    EXPECT_EQ(voltou.size(), 1);
    EXPECT_EQ(fim.size(), 0);
    EXPECT_FALSE(pagina->resultado());
}

TEST_F(PaginaDeConsentimento, ThePageSpeaksThePersonsLanguage) {
    Idioma::aplicar(u"ja"_s);
    // The language is read while the page is built. Both pages keep theirs after the switch back
    // to Portuguese, which comes before the checks so that a failing one does not leave Spanish to
    // later tests.
    ConsentimentoAtendimento ja(
        porta, [p = porta] { return p->atual(); }, u"5511"_s);
    Idioma::aplicar(u"es"_s);
    ConsentimentoAtendimento es(
        porta, [p = porta] { return p->atual(); }, u"5511"_s);
    Idioma::aplicar(u"pt"_s);
    EXPECT_EQ(ja.findChild<QLabel*>(u"atendimento-consentimento-titulo"_s)->text(), u"キャンペーンへの同意");
    EXPECT_EQ(es.findChild<QLabel*>(u"atendimento-consentimento-titulo"_s)->text(),
              u"Consentimento para campanhas");
}

} // namespace
