// A WhatsApp account's templates: the list page and the create page against the account
// server's stand-in (every request checked), with the roles, the creation over the same name,
// the delete of every language, the example fields and the checks that send nothing.

#include "ui/mensagens/modelos_whatsapp_page.h"

#include "mensagens/mensagens_apoio.h"
#include "mensagens/mensagens_api.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <cstdlib>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kConta = u"whatsapp:1"_s;

// One template as the account server lists it. The estado falls back to PENDING, and the body
// holds a single variable; a test that needs a refusal reason or another category writes its Json
// out itself.
Json modelo(const char* nome, const char* idioma, const char* estado = "PENDING") {
    return Json{{"nome", nome},
                {"idioma", idioma},
                {"categoria", "UTILITY"},
                {"texto", "Olá {{1}}"},
                {"estado", estado}};
}

// The page is both a child of tela and held by a unique_ptr, so it has to be destroyed before
// tela. The create page and the delete confirmation open in a side panel over tela, outside the
// list page, which is why there are two lookups, naPagina and noPainel.
class PaginasDeModelos : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // Tests compare the complete list of visible notices, so one left over from an earlier
        // test would make them fail.
        AvisoNoTopo::esconderAvisos();
        tela.resize(1200, 900);
        tela.show();
    }
    void TearDown() override {
        // The page goes first, while tela and the base's server still exist; the panels it opened
        // are closed after it.
        pagina.reset();
        // painelAberto hands back one panel at a time, so this repeats until none is open. The
        // girar lets the closing go through before the next look; without it the same panel could
        // be found again.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        AvisoNoTopo::esconderAvisos();
        // The theme outlives a test: one that applied the dark mode would otherwise leave it to
        // the next.
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The list page for the account with this role, once its first load ended.
    void abrir(const QString& papel) {
        // The server and the page get the same account with the same role, so what the page offers
        // and what the server knows agree.
        servidor.mensagens.contas = Json::array({contaWhats(kConta, papel)});
        pagina =
            std::make_unique<ModelosWhatsappPage>(ContaMensageiro::deMapa(contaWhats(kConta, papel)), &tela);
        pagina->resize(tela.size());
        pagina->show();
        // modelos() has no value until a load succeeds, which tells "not loaded yet" from "loaded
        // and empty". ASSERT_TRUE needs a void function, and a failure leaves only this method:
        // the test that called it runs on.
        ASSERT_TRUE(apoio::girarAte([&] { return pagina->modelos().has_value(); }, 20'000));
        girar(30);
    }
    // Returns null when the page has no such child, and the tests use that to prove that a button
    // is not offered.
    template <class T> T* naPagina(const QString& nome) { return pagina->findChild<T*>(nome); }
    // findChild looks only below an object, so the panel's content is compared by its own name
    // first. Null also stands for "no panel open", which lets a test wait for a panel to close by
    // waiting for null.
    template <class T> T* noPainel(const QString& nome) {
        largura::Painel* p = largura::painelAberto(&tela);
        if (!p || !p->conteudo()) return nullptr;
        if (p->conteudo()->objectName() == nome) return qobject_cast<T*>(p->conteudo());
        return p->conteudo()->findChild<T*>(nome);
    }
    // Each template as "name/language", in the page's own order, so a comparison checks the order
    // too. Before the first load the result is empty.
    QStringList nomesDaLista() const {
        QStringList r;
        for (const ModeloDeMensagem& m : pagina->modelos().value_or(QList<ModeloDeMensagem>{}))
            r << m.nome() + u'/' + m.idioma();
        return r;
    }
    // Counts the list requests the server received, failed ones included; the load made by abrir
    // is already the first.
    int listas() const { return servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/modelos"_s).size(); }
    void capturar(const QString& nome) {
        // Pictures are written only when this variable names a folder, so a normal run leaves no
        // files behind.
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Opens the create page from the list.
    NovoModeloPage* novo() {
        // The button has to exist, so the account needs a role that may create; with "responder"
        // the page has none and this pointer would be null.
        naPagina<QPushButton>(u"modelos-novo"_s)->click();
        // A function that returns a value cannot use ASSERT_, so a timeout is recorded as a plain
        // failure and the null goes back to the caller, which asserts on it.
        EXPECT_TRUE(
            apoio::girarAte([&] { return noPainel<NovoModeloPage>(u"modelo-novo"_s) != nullptr; }, 5'000));
        return noPainel<NovoModeloPage>(u"modelo-novo"_s);
    }

    // Declared before pagina because members are destroyed in reverse order. The other way round,
    // tela would delete its child page and the unique_ptr would then delete it a second time.
    QWidget tela;
    std::unique_ptr<ModelosWhatsappPage> pagina;
};

} // namespace

TEST_F(PaginasDeModelos, WhoOnlyAnswersSeesTheCardsButNeitherCreatesNorDeletes) {
    // The second template strays from the usual values on purpose: a category in lower case, a
    // language code "xx" and a reason with markup in it. It still has to get its card.
    servidor.modelosDasContas[kConta] = {modelo("boas_vindas", "pt_BR", "APPROVED"),
                                         Json{{"nome", "promo"},
                                              {"idioma", "xx"},
                                              {"categoria", "marketing"},
                                              {"estado", "REJECTED"},
                                              {"motivo", "<b>Conteúdo</b> proibido"},
                                              {"texto", "Oferta"}}};
    abrir(u"responder"_s);
    EXPECT_EQ(nomesDaLista(), (QStringList{u"boas_vindas/pt_BR"_s, u"promo/xx"_s}));
    EXPECT_TRUE(naPagina<QWidget>(u"modelo-boas_vindas-pt_BR"_s));
    EXPECT_TRUE(naPagina<QWidget>(u"modelo-promo-xx"_s));
    // Absence is the check here: abrir has waited for the load and the cards are already found, so
    // a missing button means it is not offered to this role.
    EXPECT_FALSE(naPagina<QPushButton>(u"modelos-novo"_s));
    EXPECT_FALSE(naPagina<QToolButton>(u"modelo-apagar-boas_vindas"_s));
    EXPECT_FALSE(naPagina<QToolButton>(u"modelo-apagar-promo"_s));
    // The reason is outside text, shown as written.
    QLabel* motivo = naPagina<QLabel>(u"modelo-motivo"_s);
    ASSERT_TRUE(motivo);
    EXPECT_EQ(motivo->text(), u"Motivo da Meta: <b>Conteúdo</b> proibido");
    EXPECT_EQ(motivo->textFormat(), Qt::PlainText);
    // The first request is the one abrir waited for, so index 0 exists. The query has to ask for
    // every template in one go.
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/modelos"_s)[0].consulta, u"todos=1");
}

TEST_F(PaginasDeModelos, ACreationComesFirstOverTheSameNameAndLanguageAndTheListReloadsLater) {
    tema::aplicar(tema::Modo::claro, 1.0);
    // Two languages of one name, so the creation below must replace the pt_BR entry alone and
    // leave en_US where it is.
    servidor.modelosDasContas[kConta] = {modelo("boas_vindas", "pt_BR"), modelo("boas_vindas", "en_US")};
    abrir(u"dono"_s);
    capturar(u"modelos_lista_claro"_s);
    NovoModeloPage* p = novo();
    ASSERT_TRUE(p);
    auto* nome = noPainel<QLineEdit>(u"modelo-nome"_s);
    // The typed name is trimmed, put in lower case and its inner space becomes an underscore: "
    // Boas Vindas " gives boas_vindas, which the hint shows before anything is sent.
    nome->setText(u" Boas Vindas "_s);
    EXPECT_EQ(noPainel<QLabel>(u"modelo-nome-dica"_s)->text(), u"Vai como: boas_vindas");
    noPainel<QPlainTextEdit>(u"modelo-texto"_s)->setPlainText(u"Olá {{1}}, seu pedido {{2}} saiu."_s);
    // The example fields are made from the variables in the body, so the text has to be set before
    // they can be looked up. Field 2 exists only because {{2}} was typed.
    ASSERT_TRUE(noPainel<QLineEdit>(u"modelo-exemplo-2"_s));
    // The spaces around the example are dropped both in the preview and in the request, as the two
    // checks below show.
    noPainel<QLineEdit>(u"modelo-exemplo-1"_s)->setText(u" Ana "_s);
    noPainel<QLineEdit>(u"modelo-exemplo-2"_s)->setText(u"123"_s);
    noPainel<QLineEdit>(u"modelo-cabecalho"_s)->setText(u"  Pedido "_s);
    EXPECT_EQ(noPainel<QLabel>(u"modelo-previa-texto"_s)->text(), u"Olá Ana, seu pedido 123 saiu.");
    capturar(u"modelos_novo_claro"_s);
    noPainel<QPushButton>(u"modelo-enviar"_s)->click();
    // The create page leaves the panel only after the server accepts the template, so its absence
    // marks the end of the request.
    ASSERT_TRUE(apoio::girarAte([&] { return !noPainel<NovoModeloPage>(u"modelo-novo"_s); }, 20'000));
    girar(30);
    const auto enviados = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/modelos"_s);
    ASSERT_EQ(enviados.size(), 1);
    // Both sides pass through the same compact writer, so spacing in the request cannot matter.
    // The trimmed header goes as "Pedido", and the untouched footer goes as an empty string
    // instead of being left out.
    EXPECT_EQ(json::compacto(json::ler(enviados[0].corpo)),
              json::compacto(Json{{"nome", "boas_vindas"},
                                  {"categoria", "UTILITY"},
                                  {"idioma", "pt_BR"},
                                  {"texto", "Olá {{1}}, seu pedido {{2}} saiu."},
                                  {"exemplos", {"Ana", "123"}},
                                  {"cabecalho", "Pedido"},
                                  {"rodape", ""}}));
    // Still two entries: the new template took the place of the old pt_BR one. The names alone
    // would look the same without any creation, so the next line checks the body as well.
    EXPECT_EQ(nomesDaLista(), (QStringList{u"boas_vindas/pt_BR"_s, u"boas_vindas/en_US"_s}));
    EXPECT_EQ(pagina->modelos()->first().texto(), u"Olá {{1}}, seu pedido {{2}} saiu.");
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Modelo enviado para a aprovação da Meta."_s});
    const int antes = listas();
    // The later reload is bracketed: after 3,800 no new list request has been made, and after
    // 4,200 in total there is exactly one more. A changed delay in the page has to stay between
    // these two or move them.
    avancar(3'800);
    EXPECT_EQ(listas(), antes);
    avancar(400);
    ASSERT_TRUE(apoio::girarAte([&] { return listas() == antes + 1; }, 5'000));
}

TEST_F(PaginasDeModelos, ADeleteTakesEveryLanguageOfTheNameOnlyWhenConfirmed) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    // Another name sits between the two languages of boas_vindas, so the delete has to pick
    // entries by name and not by being neighbours.
    servidor.modelosDasContas[kConta] = {modelo("boas_vindas", "pt_BR"), modelo("aviso", "pt_BR", "APPROVED"),
                                         modelo("boas_vindas", "en_US")};
    abrir(u"administrar"_s);
    capturar(u"modelos_lista_escuro"_s);
    // The button's name carries the template's name but no language, as the delete it asks for
    // covers them all.
    naPagina<QToolButton>(u"modelo-apagar-boas_vindas"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return noPainel<QPushButton>(u"modelo-apagar-cancelar"_s) != nullptr; },
                                5'000));
    noPainel<QPushButton>(u"modelo-apagar-cancelar"_s)->click();
    // A request sent by mistake needs time to reach the server, otherwise the empty check below
    // would pass too early.
    girar(100);
    EXPECT_TRUE(servidor.mensagens.pedidos("DELETE", u"/conta/whatsapp:1/modelos/boas_vindas"_s).isEmpty());
    naPagina<QToolButton>(u"modelo-apagar-boas_vindas"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<QPushButton>(u"modelo-apagar-confirmar"_s) != nullptr; }, 5'000));
    noPainel<QPushButton>(u"modelo-apagar-confirmar"_s)->click();
    // Three entries less the two languages of boas_vindas leave one, so the size alone tells that
    // the delete has ended.
    ASSERT_TRUE(apoio::girarAte([&] { return nomesDaLista().size() == 1; }, 20'000));
    EXPECT_EQ(nomesDaLista(), QStringList{u"aviso/pt_BR"_s});
    // A single request, with the name in its path and no language, removes both entries. The list
    // kept by the server is checked next, so the page did not merely hide the cards.
    EXPECT_EQ(servidor.mensagens.pedidos("DELETE", u"/conta/whatsapp:1/modelos/boas_vindas"_s).size(), 1);
    EXPECT_EQ(servidor.modelosDasContas[kConta].size(), 1);
    // A failed delete leaves the list and says why.
    servidor.mensagens.falhar("DELETE", u"/conta/whatsapp:1/modelos/aviso"_s, {500});
    naPagina<QToolButton>(u"modelo-apagar-aviso"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<QPushButton>(u"modelo-apagar-confirmar"_s) != nullptr; }, 5'000));
    noPainel<QPushButton>(u"modelo-apagar-confirmar"_s)->click();
    // This waits for the first notice of any text, so it relies on none being up since the
    // successful delete above.
    ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 20'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"falha simulada"_s});
    EXPECT_EQ(nomesDaLista(), QStringList{u"aviso/pt_BR"_s});
}

TEST_F(PaginasDeModelos, TheExampleFieldsFollowTheBodyAndABrokenRuleSendsNothing) {
    abrir(u"dono"_s);
    NovoModeloPage* p = novo();
    ASSERT_TRUE(p);
    auto* texto = noPainel<QPlainTextEdit>(u"modelo-texto"_s);
    texto->setPlainText(u"Olá {{1}}, seu pedido {{2}}"_s);
    ASSERT_TRUE(noPainel<QLineEdit>(u"modelo-exemplo-2"_s));
    // The value typed here should be gone once {{2}} leaves the body: when the variable returns,
    // its field is a new one and starts empty.
    noPainel<QLineEdit>(u"modelo-exemplo-2"_s)->setText(u"guardado"_s);
    texto->setPlainText(u"Olá {{1}}, seu pedido"_s);
    girar(20);
    EXPECT_FALSE(noPainel<QLineEdit>(u"modelo-exemplo-2"_s)) << "the second field went with its text";
    texto->setPlainText(u"Olá {{1}}, seu pedido {{2}}"_s);
    girar(20);
    ASSERT_TRUE(noPainel<QLineEdit>(u"modelo-exemplo-2"_s));
    EXPECT_EQ(noPainel<QLineEdit>(u"modelo-exemplo-2"_s)->text(), u"");
    // "Adicionar variável" at the end of the selection, replacing nothing.
    QTextCursor cur = texto->textCursor();
    // In "Olá {{1}}, ..." the first variable takes positions 4 to 8, so 4 to 9 selects exactly
    // that variable. The button inserts at the end of the selection, 9, and the five characters of
    // {{3}} leave the cursor at 14. The number is 3 because 1 and 2 are in use.
    cur.setPosition(4);
    cur.setPosition(9, QTextCursor::KeepAnchor);
    texto->setTextCursor(cur);
    noPainel<QPushButton>(u"modelo-variavel"_s)->click();
    EXPECT_EQ(texto->toPlainText(), u"Olá {{1}}{{3}}, seu pedido {{2}}");
    EXPECT_EQ(texto->textCursor().position(), 14);
    EXPECT_TRUE(noPainel<QLineEdit>(u"modelo-exemplo-3"_s));
    // The preview leaves a variable without an example as typed.
    texto->setPlainText(u"{{1}} e {{3}}"_s);
    girar(20);
    // The body holds two variables, numbered 1 and 3, and the page offers fields 1 and 2. So {{3}}
    // has no example to take, and the "b" typed in field 2 appears nowhere in the preview.
    EXPECT_FALSE(noPainel<QLineEdit>(u"modelo-exemplo-3"_s));
    noPainel<QLineEdit>(u"modelo-exemplo-1"_s)->setText(u"a"_s);
    noPainel<QLineEdit>(u"modelo-exemplo-2"_s)->setText(u"b"_s);
    EXPECT_EQ(noPainel<QLabel>(u"modelo-previa-texto"_s)->text(), u"a e {{3}}");
    // Broken rules: their message, nothing sent.
    const struct {
        QString nome, texto;
        QString erro;
    } casos[] = {
        {u"pedido"_s, u""_s, u"Escreva o texto do modelo (até 1024 caracteres)."_s},
        {u"123"_s, u"Oi"_s,
         u"O nome do modelo usa só letras minúsculas, números e _ (ex.: lembrete_pedido)."_s},
        {u"pedido"_s, u"Chegou {{1}}"_s,
         u"A Meta não aceita o texto começando ou terminando com uma variável."_s},
    };
    for (const auto& c : casos) {
        noPainel<QLineEdit>(u"modelo-nome"_s)->setText(c.nome);
        texto->setPlainText(c.texto);
        noPainel<QPushButton>(u"modelo-enviar"_s)->click();
        girar(20);
        // The three messages differ, so one left from the previous case cannot pass for this one.
        EXPECT_EQ(noPainel<QLabel>(u"modelo-erro"_s)->text(), c.erro) << c.texto.toStdString();
    }
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/modelos"_s).isEmpty());
    // A refusal of the server keeps every field for another try.
    noPainel<QLineEdit>(u"modelo-nome"_s)->setText(u"pedido"_s);
    // A body without variables needs no examples and breaks none of the rules above, so the
    // request does reach the server and the refusal comes from there.
    texto->setPlainText(u"Oi tudo bem"_s);
    servidor.mensagens.falhar("POST", u"/conta/whatsapp:1/modelos"_s, {400});
    noPainel<QPushButton>(u"modelo-enviar"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<QLabel>(u"modelo-erro"_s)->text() == u"falha simulada"; }, 20'000));
    // The button has to come back after a refusal, or the text that was kept could not be sent
    // again.
    EXPECT_TRUE(noPainel<QPushButton>(u"modelo-enviar"_s)->isEnabled());
    EXPECT_EQ(texto->toPlainText(), u"Oi tudo bem");
}

TEST_F(PaginasDeModelos, AFailedLoadKeepsTheListUnderAnErrorCard) {
    servidor.modelosDasContas[kConta] = {modelo("aviso", "pt_BR")};
    abrir(u"dono"_s);
    EXPECT_EQ(nomesDaLista(), QStringList{u"aviso/pt_BR"_s});
    servidor.mensagens.falhar("GET", u"/conta/whatsapp:1/modelos"_s, {503});
    naPagina<QToolButton>(u"modelos-atualizar"_s)->click();
    // The first load already gave modelos() its value, so waiting for that would end at once;
    // erro() is what the failed reload changes.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->erro().isEmpty(); }, 20'000));
    girar(30);
    EXPECT_TRUE(naPagina<QWidget>(u"modelos-erro"_s));
    EXPECT_EQ(nomesDaLista(), QStringList{u"aviso/pt_BR"_s});
    naPagina<QToolButton>(u"modelos-atualizar"_s)->click();
    // Three requests are the first load, the failed one and this retry. Asking for the count
    // together with the empty error ties the recovery to the third request.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->erro().isEmpty() && listas() == 3; }, 20'000));
    girar(30);
    EXPECT_FALSE(naPagina<QWidget>(u"modelos-erro"_s));
}

TEST(ModelosWhatsappTextos, LabelsLanguagesAndTheBadge) {
    using namespace modelos_whatsapp_page;
    EXPECT_EQ(rotuloDaCategoria(u"MARKETING"_s), u"Marketing");
    EXPECT_EQ(rotuloDaCategoria(u"AUTHENTICATION"_s), u"Autenticação");
    // A category that is not known falls back to "Utilidade", while a language without a label
    // shows its own code, as "fr" does below.
    EXPECT_EQ(rotuloDaCategoria(u"outra"_s), u"Utilidade");
    EXPECT_EQ(rotuloDoIdioma(u"ja"_s), u"日本語");
    EXPECT_EQ(rotuloDoIdioma(u"fr"_s), u"fr");
    // Turns the app's language into a template's language code: "en" and "pt" gain a region, "es"
    // and "ja" stay as they are.
    EXPECT_EQ(idiomaInicial(u"en"_s), u"en_US");
    EXPECT_EQ(idiomaInicial(u"es"_s), u"es");
    EXPECT_EQ(idiomaInicial(u"ja"_s), u"ja");
    EXPECT_EQ(idiomaInicial(u"pt"_s), u"pt_BR");
    // PAUSED and PENDING share a colour and differ only in the label. qRgb is fully opaque, as is
    // what QColor::rgb() returns, so the two compare directly.
    const struct {
        QString estado, rotulo;
        QRgb cor;
    } selos[] = {{u"APPROVED"_s, u"Aprovado pela Meta"_s, qRgb(0x15, 0x80, 0x3D)},
                 {u"REJECTED"_s, u"Rejeitado"_s, qRgb(0xB9, 0x1C, 0x1C)},
                 {u"PAUSED"_s, u"Pausado"_s, qRgb(0xB4, 0x53, 0x09)},
                 {u"DISABLED"_s, u"Desativado"_s, qRgb(0x6B, 0x72, 0x80)},
                 {u"PENDING"_s, u"Em análise"_s, qRgb(0xB4, 0x53, 0x09)}};
    for (const auto& s : selos) {
        EXPECT_EQ(SeloDoEstadoDoModelo::rotulo(s.estado), s.rotulo);
        EXPECT_EQ(SeloDoEstadoDoModelo::cor(s.estado).rgb(), s.cor);
    }
}

// The preview's body answers each width's height once per text and font, and always what a
// plain label of the same text and font answers.
TEST(ModelosWhatsappTextos, ThePreviewMeasuresEachWidthOncePerTextAndAnswersAsAPlainLabel) {
    TextoDaPrevia previa(340);
    QLabel simples;
    // Both labels need the same format and wrapping, or their heights could not be compared. The
    // cast is there because a braced list has to hold one pointer type. PlainText also stops
    // QLabel from guessing whether the text is rich.
    for (QLabel* l : {static_cast<QLabel*>(&previa), &simples}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
    }
    const QString longo = QString(u"Olá {{1}}, seu pedido {{2}} saiu para entrega hoje. "_s).repeated(20);
    QFont grande = previa.font();
    grande.setPointSizeF(grande.pointSizeF() * 2);
    // The steps build on one another, as the text and font stay from one to the next. In the
    // second the text is set again unchanged, so 300 is still known and only 180 is measured. The
    // fourth changes the font, which makes both 300 and 180 new.
    const struct {
        const char* nome;
        QString texto;
        // No value leaves the font as the previous step set it, so the last step still measures in
        // the doubled size.
        std::optional<QFont> fonte;
        QList<int> larguras;
        int medicoes; // measured anew by this step
    } passos[] = {
        {"three asks at one width", longo, std::nullopt, {300, 300, 300}, 1},
        {"another width, then the first again", longo, std::nullopt, {180, 300, 180}, 1},
        {"a changed text is measured again", longo + u"x"_s, std::nullopt, {300, 300}, 1},
        {"a changed font is measured again", longo + u"x"_s, grande, {300, 180, 300}, 2},
        {"a short text", u"Oi"_s, std::nullopt, {300, 300}, 1},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        for (QLabel* l : {static_cast<QLabel*>(&previa), &simples}) {
            l->setText(p.texto);
            if (p.fonte) l->setFont(*p.fonte);
        }
        // Read after the text and font are set, so only the asks below are counted.
        const int antes = previa.medicoes();
        for (int largura : p.larguras)
            EXPECT_EQ(previa.heightForWidth(largura), simples.heightForWidth(largura)) << largura;
        EXPECT_EQ(previa.medicoes() - antes, p.medicoes);
    }
}

// The preview's body measures as a plain label of the same text and font does, in each
// script and shape of text: the height at each width up to the bubble's, the least width (its
// longest run that cannot break) and, when the text fits in the bubble, its own size; a text
// that wraps there asks the bubble's whole width.
TEST(ModelosWhatsappTextos, ThePreviewBodyMeasuresAsAPlainLabelInEveryScript) {
    constexpr int kLimite = 340;
    const struct {
        const char* nome;
        QString texto;
    } casos[] = {
        {"a short line", u"Olá Ana, seu pedido saiu."_s},
        {"a long paragraph", QString(u"Olá {{1}}, seu pedido {{2}} saiu para entrega hoje. "_s).repeated(12)},
        {"paragraphs and an empty line", u"Olá Ana,\n\nseu pedido saiu.\nAté logo"_s},
        {"tabs and carriage returns", u"Pedido\t123\r\nchega\thoje\tde\ttarde"_s},
        {"right to left with a tab", u"שלום\tההזמנה נשלחה"_s},
        {"a word wider than the bubble", u"veja "_s + QString(u"x"_s).repeated(90) + u" ok"_s},
        {"Japanese",
         QString(u"ご注文の商品は本日発送されました。お届けまでしばらくお待ちください。"_s).repeated(3)},
        {"Arabic", QString(u"مرحبا، تم شحن طلبك اليوم وسيصل قريبا. "_s).repeated(4)},
        {"Hebrew and Latin", u"שלום Ana, ההזמנה {{1}} נשלחה היום."_s},
        {"emoji", u"Chegou 📦 hoje 🎉 obrigado 🙏"_s},
        {"one character", u"…"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // New labels for each case, so no measure or font is carried over from the one before.
        TextoDaPrevia previa(kLimite);
        QLabel simples;
        for (QLabel* l : {static_cast<QLabel*>(&previa), &simples}) {
            l->setTextFormat(Qt::PlainText);
            l->setWordWrap(true);
            l->setText(c.texto);
        }
        // Wider than the bubble lets it be, the height it has at the bubble's width.
        for (int largura : {0, 60, 150, 250, kLimite, 700, 4000})
            EXPECT_EQ(previa.heightForWidth(largura), simples.heightForWidth(qMin(largura, kLimite)))
                << largura;
        EXPECT_EQ(previa.minimumSizeHint().width(), simples.minimumSizeHint().width());
        // The label's own measure of the text unwrapped, and at the bubble's width.
        const QRect solto = simples.fontMetrics().boundingRect(
            QRect(0, 0, QWIDGETSIZE_MAX, 2000), Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs,
            c.texto);
        // "Olá Ana, seu pedido saiu." fits and keeps its own size; the paragraph repeated twelve
        // times does not, so it asks for 340 and its height at 340.
        const QSize esperado =
            solto.width() <= kLimite ? solto.size() : QSize(kLimite, simples.heightForWidth(kLimite));
        EXPECT_EQ(previa.sizeHint(), esperado);
    }
}

// A keystroke in a long body lays the preview's text out at the widths the page asks, each
// once: the bubble's whole width; the narrower share the page's own hint gives the preview
// (which a run of letters wider than that share widens to the bubble's); and a narrower
// page's bubble width. The body then sits at its height for its width.
TEST_F(PaginasDeModelos, AKeystrokeInALongBodyLaysThePreviewOutOnceForEachWidthAsked) {
    // Both %1 of a phrase take the same number, so the body gets the variables {{1}} to {{20}} and
    // more than 700 characters. It ends in " e" and not in a variable.
    QString palavras = u"Olá"_s;
    for (int i = 1; i <= 20; ++i)
        palavras += u" texto do aviso número %1 com {{%1}} e"_s.arg(i);
    const QString comUmaCorrida = palavras + u" "_s + QString(u"x"_s).repeated(200) + u"."_s;
    // A wide page asks for two widths, the bubble's and the hint's narrower share. The run of 200
    // letters widens that share to the bubble's, so both asks fall on one width and one measure.
    // The narrow page adds its own bubble width, which makes three.
    const struct {
        const char* nome;
        QString corpo;
        int largura;
        int medicoes;
    } casos[] = {
        {"short words, a wide page", palavras, 1100, 2},
        {"a long run of letters, a wide page", comUmaCorrida, 1100, 1},
        {"short words, a narrow page", palavras, 620, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Built directly on tela, without the list page or a panel, and new for each case so that
        // no earlier measure is known. It leaves the scope before tela is destroyed, so its parent
        // never deletes it.
        NovoModeloPage novo(ContaMensageiro::deMapa(contaWhats(kConta, u"dono"_s)),
                            MensagensApi::capturarSessao(), u"pt"_s, &tela);
        novo.resize(c.largura, 900);
        novo.show();
        auto* texto = novo.findChild<QPlainTextEdit*>(u"modelo-texto"_s);
        texto->setPlainText(c.corpo);
        QTextCursor cur = texto->textCursor();
        // Puts the keystroke inside the body instead of at its end. The ninth phrase starts at 291
        // and its " com " at 315, the first one from 300 on. The run of letters comes later, so
        // the place is the same in both bodies.
        cur.setPosition(int(c.corpo.indexOf(u" com "_s, 300)));
        texto->setTextCursor(cur);
        // The layouts caused by showing the page and setting the text have to finish first, or
        // they would be counted as the keystroke's.
        ASSERT_TRUE(apoio::layoutsAssentados());
        auto* previa = novo.findChild<TextoDaPrevia*>(u"modelo-previa-texto"_s);
        ASSERT_TRUE(previa);
        // The backspace removes the "a", so the body ends as it began. It brings back a text that
        // was already measured and still costs the full count: measures of an earlier text are not
        // kept.
        for (int tecla : {int(Qt::Key_A), int(Qt::Key_Backspace)}) {
            const int antes = previa->medicoes();
            QKeyEvent premida(QEvent::KeyPress, tecla, Qt::NoModifier,
                              tecla == Qt::Key_A ? u"a"_s : QString());
            // sendEvent delivers at once and straight to the editor, so neither focus nor an
            // active window is needed, and the event may live on the stack.
            QCoreApplication::sendEvent(texto, &premida);
            ASSERT_TRUE(apoio::layoutsAssentados());
            EXPECT_EQ(previa->medicoes() - antes, c.medicoes) << tecla;
            EXPECT_EQ(previa->height(), previa->heightForWidth(previa->width()));
        }
        EXPECT_EQ(previa->text(), c.corpo);
        // Two cases share the width 1100, so the body's length is part of the name; otherwise the
        // second picture would overwrite the first.
        capturar(u"modelos_novo_longo_"_s + QString::number(c.largura) + u"_"_s +
                 QString::number(c.corpo.size()));
    }
}

// The preview wears a chat's colours in each theme: the panel, the bubble and the ink.
TEST_F(PaginasDeModelos, ThePreviewWearsTheChatColoursOfEachTheme) {
    const struct {
        tema::Modo modo;
        const char* nome;
        QColor fundo, bolha, tinta;
    } casos[] = {
        {tema::Modo::claro, "claro", QColor(0xEF, 0xEA, 0xE2), QColor(Qt::white), QColor(0x11, 0x1B, 0x21)},
        {tema::Modo::escuro, "escuro", QColor(0x0B, 0x14, 0x1A), QColor(0x1F, 0x2C, 0x34), QColor(Qt::white)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Applied before the page is built, so the page is created in the theme under test.
        // TearDown puts the light one back.
        tema::aplicar(c.modo, 1.0);
        NovoModeloPage novo(ContaMensageiro::deMapa(contaWhats(kConta, u"dono"_s)),
                            MensagensApi::capturarSessao(), u"pt"_s, &tela);
        novo.resize(1100, 900);
        novo.show();
        novo.findChild<QPlainTextEdit*>(u"modelo-texto"_s)->setPlainText(u"Olá {{1}}, seu pedido saiu."_s);
        novo.findChild<QLineEdit*>(u"modelo-cabecalho"_s)->setText(u"Pedido"_s);
        novo.findChild<QLineEdit*>(u"modelo-rodape"_s)->setText(u"Loja da Ana"_s);
        girar(30);
        auto* previa = novo.findChild<QWidget*>(u"modelo-previa"_s);
        auto* bolha = novo.findChild<QWidget*>(u"modelo-bolha"_s);
        ASSERT_TRUE(previa && bolha);
        const QImage painel = previa->grab().toImage();
        const QImage daBolha = bolha->grab().toImage();
        // Below the bubble the panel shows bare; the bubble's left margin shows no text.
        EXPECT_EQ(painel.pixelColor(painel.width() / 2, painel.height() - 4), c.fundo);
        EXPECT_EQ(daBolha.pixelColor(3, daBolha.height() / 2), c.bolha);
        // The body's ink as drawn: its darkest (light theme) or brightest (dark theme) pixel.
        auto* corpo = novo.findChild<QLabel*>(u"modelo-previa-texto"_s);
        // geometry() is relative to the parent, so this cut is right only while the body is a
        // direct child of the bubble and one image pixel stands for one logical pixel.
        const QImage texto = daBolha.copy(corpo->geometry());
        // Smoothed glyph edges are blends of bubble and ink, so the pixel farthest in lightness
        // from the bubble is the ink itself. In the light theme the bubble is 255 and the ink 25,
        // in the dark one about 41 and 255. Starting from the bubble's colour makes a body without
        // drawn text fail.
        QColor extremo = c.bolha;
        for (int y = 0; y < texto.height(); ++y)
            for (int x = 0; x < texto.width(); ++x) {
                const QColor px = texto.pixelColor(x, y);
                if (std::abs(px.lightness() - c.bolha.lightness()) >
                    std::abs(extremo.lightness() - c.bolha.lightness()))
                    extremo = px;
            }
        EXPECT_EQ(extremo.name(), c.tinta.name());
        // The header and the footer wear the same ink (the footer at 60 %).
        for (QLabel* l : bolha->findChildren<QLabel*>())
            if (l->isVisible() && l != corpo)
                EXPECT_EQ(l->palette().color(QPalette::WindowText).rgb(), c.tinta.rgb())
                    << l->text().toStdString();
        EXPECT_LE(bolha->width(), 360);
        // Grabs the page itself and not tela, which is why capturar is not used here.
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (!pasta.isEmpty()) {
            QDir().mkpath(pasta);
            novo.grab().save(
                QDir(pasta).filePath(u"modelos_novo_"_s + QString::fromLatin1(c.nome) + u".png"_s));
        }
    }
}
