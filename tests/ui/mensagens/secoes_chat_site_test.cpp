// The website-chat editor's advanced sections: every control edits the editor's record and the
// save body carries it whole; the boxes that reach the record only at save time; the department
// dialog against the stand-in's people list (every request checked), the custom-field and
// webhook dialogs refusing what the server would not take.

#include "ui/mensagens/secoes_avancadas_chat_site.h"

#include "mensagens/mensagens_apoio.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/editor_chat_site.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Both validators are called directly, with no editor and no window, so a failure here points at
// the rule itself and not at a dialog.
TEST(SecoesChatSiteRegras, WhatTheDialogsAccept) {
    // Each row sits near one edge of the rule: 40 characters pass and 41 do not, and the accepted
    // rows use plain letters, digits, underscore and hyphen. The row ending in a line break
    // catches a pattern closed with `$`, which in Perl-style expressions also matches just before
    // a final newline.
    const QList<QPair<QString, bool>> identificadores{
        {u"campo_1"_s, true},       {u"A-b_9"_s, true},      {QString(40, u'x'), true},
        {QString(41, u'x'), false}, {QString(), false},      {u"com espaço"_s, false},
        {u"acentuação"_s, false},   {u"campo_1\n"_s, false}, {u"../x"_s, false},
    };
    for (const auto& [id, sim] : identificadores)
        EXPECT_EQ(secoes_chat_site::identificadorValido(id), sim) << id.toStdString();
    const QList<QPair<QString, bool>> enderecos{
        {u"https://crm.exemplo.com/gancho"_s, true},
        {u"HTTPS://CRM.EXEMPLO.COM/x"_s, true},
        {u"http://crm.exemplo.com/gancho"_s, false},
        {u"https:///sem-host"_s, false},
        {u"https:"_s, false},
        {u"httpsx://crm.exemplo.com"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"crm.exemplo.com"_s, false},
        {QString(), false},
    };
    for (const auto& [url, sim] : enderecos)
        EXPECT_EQ(secoes_chat_site::enderecoDeWebhookValido(url), sim) << url.toStdString();
    EXPECT_TRUE(secoes_chat_site::enderecoDoGuia().startsWith(u"https://"_s));
    EXPECT_TRUE(secoes_chat_site::enderecoDoGuia().endsWith(u"/wiki/chat-do-site/#login-integrado"_s));
}

// Tests here share one pattern: `abrir` builds the editor, controls are found by object name and
// worked as a person would, and `corpo` gives the JSON to compare. Controls in the editor are
// reached through `no`; those in a dialog go through `noDialogo`, which starts from the panel open
// over `tela`.
class SecoesDoChatSite : public MensagensBase {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, so what this fixture installs lives
        // entirely inside the base's own setup.
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        canais_mensagens::ServicosDosCanais s;
        s.contas = [] { return QList<ContaMensageiro>{}; };
        s.agentes = [] { return QList<Json>{}; };
        s.atendenteCarregado = [] { return true; };
        canais_mensagens::instalar(s);
        tela.resize(1100, 900);
        tela.show();
    }
    void TearDown() override {
        // The open panel is asked for again on each turn, after the event loop has run, so several
        // panels are closed one after another. A failed assertion can leave a dialog open, and
        // this keeps it from outliving its test.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(30);
        }
        // `tela` is a fixture member and would destroy its child editor only after TearDown.
        // Deleting the editor here makes it go while the installed services are still in place. If
        // the test opened none, or already deleted it, the pointer is null and the delete does
        // nothing.
        delete editor;
        girar(30);
        canais_mensagens::instalar({});
        AvisoNoTopo::esconderAvisos();
        // Some tests finish in the dark theme, which is applied globally; the next test expects to
        // start in the light one.
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The editor of `chat` (none: a new one) in the test window.
    EditorDoChatDoSite* abrir(std::optional<Json> chat) {
        ServicosDoEditorDoChat s;
        s.agentes = [] { return QList<Json>{}; };
        s.atendenteCarregado = [] { return true; };
        // The window owns the editor as its parent, and `editor` merely watches it. A second call
        // replaces the pointer without destroying the first editor, so a test that opens two must
        // delete the first one itself.
        editor = new EditorDoChatDoSite(std::move(chat), s, &tela);
        editor->resize(tela.size());
        editor->show();
        girar(30);
        return editor;
    }
    // Finds a control by object name and type at the moment of the call. A miss is recorded as a
    // non-fatal failure and returns null, so a caller that dereferences the result at once relies
    // on the control existing. To check that a control is absent, call `findChild` directly, as
    // the tests do.
    template <class T> T* no(const QString& nome) {
        T* r = editor ? editor->findChild<T*>(nome) : nullptr;
        EXPECT_TRUE(r) << nome.toStdString();
        return r;
    }
    // Unlike `no`, this records no failure: it returns null when no panel is open or nothing has
    // that name. That lets a test assert that a control is missing from the dialog.
    template <class T> T* noDialogo(const QString& nome) {
        largura::Painel* p = largura::painelAberto(&tela);
        return p && p->conteudo() ? p->conteudo()->findChild<T*>(nome) : nullptr;
    }
    // Waits for the dialog named `nome` over the window.
    bool dialogo(const QString& nome) {
        // Returns at once if the dialog is already there, so it also serves to show that a refused
        // confirmation left it open. For that use, call `girar` first; otherwise a dialog about to
        // close could still be found.
        return apoio::girarAte(
            [&] {
                largura::Painel* p = largura::painelAberto(&tela);
                return p && p->conteudo() && p->conteudo()->objectName() == nome;
            },
            20'000);
    }
    bool fechado() {
        // Waits until no panel at all is open over the window, not until one particular dialog has
        // gone.
        return apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 20'000);
    }
    void ligar(const QString& nome, bool sim) {
        auto* b = no<QAbstractButton>(nome);
        // A click toggles, so it is sent only when the state differs; asking for the state already
        // held changes nothing. `click` is used instead of `setChecked` because it also emits
        // `clicked`, as a person's press does.
        if (b && b->isChecked() != sim) b->click();
        girar(10);
    }
    void escolher(const QString& nome, const QString& valor) {
        auto* c = no<QComboBox>(nome);
        if (!c) return;
        const int i = c->findData(valor);
        // A fatal assertion leaves this helper but not the test that called it, so the test goes
        // on with the old choice after the failure is recorded.
        ASSERT_GE(i, 0) << valor.toStdString();
        c->setCurrentIndex(i);
        // Qt emits `activated` when a person picks an item, not when code calls `setCurrentIndex`.
        // It is emitted by hand so that handlers listening for a person's choice run too.
        Q_EMIT c->activated(i);
        girar(10);
    }
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        // Without the environment variable nothing is drawn or written, so an ordinary run is not
        // affected by the captures and no assertion may depend on them.
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        girar(40);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Asks for the body afresh on each call, so it reflects the controls as they are now. It
    // dereferences `editor`, so `abrir` must have been called before.
    Json corpo() { return editor->corpo(); }

    QWidget tela;
    // Becomes null by itself when the editor is destroyed, which is what allows a test to delete
    // the editor midway and TearDown to delete it again.
    QPointer<EditorDoChatDoSite> editor;
};

// Builds a chat that already has an identifier, then copies the given keys over it; a key such as
// "nome" in the argument would replace "Loja". The identifier "w1" is what later appears as
// "site:w1" in the people request.
Json chatGuardado(Json avancado) {
    Json c{{"id", "w1"}, {"nome", "Loja"}};
    for (auto it = avancado.begin(); it != avancado.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

} // namespace

TEST_F(SecoesDoChatSite, ThePreChatFormEditsTheRecordItsSwitchesName) {
    abrir(std::nullopt);
    ASSERT_TRUE(editor->findChild<SecoesAvancadasDoChat*>());
    for (int n = 1; n <= 6; ++n) {
        auto* conteudo = no<QWidget>(u"chat-site-secao-%1-conteudo"_s.arg(n));
        ASSERT_TRUE(conteudo);
        // `isHidden` reads the widget's own hidden flag, so the result does not depend on whether
        // its parents are on screen.
        EXPECT_TRUE(conteudo->isHidden()) << "every section starts closed: " << n;
    }
    EXPECT_EQ(no<QLabel>(u"chat-site-secao-1-resumo"_s)->text(), u"Desligado"_s);
    no<QPushButton>(u"chat-site-secao-1-abrir"_s)->click();
    girar(20);
    ligar(u"chat-site-prechat-ligado"_s, true);
    EXPECT_EQ(no<QLabel>(u"chat-site-secao-1-resumo"_s)->text(), u"Ligado"_s);
    EXPECT_FALSE(no<QWidget>(u"chat-site-secao-1-conteudo"_s)->isHidden())
        << "a redraw keeps the section open";
    // Searched directly because `no` would count the expected absence as a failure.
    EXPECT_FALSE(editor->findChild<QLineEdit*>(u"chat-site-rotulo-telefone"_s))
        << "a field not asked has no label";
    ligar(u"chat-site-pedir-telefone"_s, true);
    ligar(u"chat-site-obrigatorio-telefone"_s, true);
    EXPECT_TRUE(no<QWidget>(u"chat-site-prechat-telefone"_s)->property("pedido").toBool());
    auto* rotulo = no<QLineEdit>(u"chat-site-rotulo-telefone"_s);
    EXPECT_EQ(rotulo->maxLength(), 40);
    // QLineEdit applies its maximum length to `setText` as well as to typing, so 45 characters are
    // cut to 40.
    rotulo->setText(QString(45, u'w'));
    EXPECT_EQ(rotulo->text().size(), 40) << "a longer label cannot be typed";
    // The field is both asked and required at this point. Turning the question off has to clear
    // the required flag, or the form would demand an answer it never requests. Turning it on again
    // afterwards shows that the flag was really cleared and not just left out of the body while
    // the field was off.
    ligar(u"chat-site-pedir-telefone"_s, false);
    Json p = corpo()["prechat"];
    EXPECT_EQ(p["telefone"], false);
    EXPECT_EQ(p["telefone_obrigatorio"], false) << "not asked is not required";
    ligar(u"chat-site-pedir-telefone"_s, true);
    p = corpo()["prechat"];
    EXPECT_EQ(p["telefone"], true);
    EXPECT_EQ(p["telefone_obrigatorio"], false) << "asking again does not bring the required flag back";
    no<QLineEdit>(u"chat-site-rotulo-nome"_s)->setText(u"   "_s);
    // The box is looked up again instead of reusing `rotulo`: a label box exists only while its
    // field is asked, and this field has been off and on since that pointer was taken.
    no<QLineEdit>(u"chat-site-rotulo-telefone"_s)->setText(u"  Celular  "_s);
    ligar(u"chat-site-obrigatorio-nome"_s, true);
    ligar(u"chat-site-prechat-consentimento"_s, true);
    no<QPlainTextEdit>(u"chat-site-consentimento"_s)->setPlainText(u"  Aceito os termos.  "_s);
    p = corpo()["prechat"];
    EXPECT_EQ(p["rotulos"]["nome"], "") << "spaces only are an empty label";
    EXPECT_EQ(p["rotulos"]["telefone"], "Celular");
    EXPECT_EQ(p["nome_obrigatorio"], true);
    EXPECT_EQ(p["consentimento_obrigatorio"], true);
    EXPECT_EQ(p["consentimento_texto"], "Aceito os termos.");
    EXPECT_FALSE(
        no<QWidget>(u"chat-site-prechat-nome"_s)->findChild<QAbstractButton*>(u"chat-site-pedir-nome"_s))
        << "the name is always asked: its card has no switch to ask it";
    capturar(u"chat_site_avancado_prechat_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    capturar(u"chat_site_avancado_prechat_escuro"_s);
}

TEST_F(SecoesDoChatSite, CustomFieldsAreCheckedReplacedByIdAndRemoved) {
    // "cpf" is placed first and "loja" second on purpose: when "cpf" is replaced later, the change
    // of order shows whether it was edited in place or taken out and appended.
    abrir(chatGuardado(Json{{"prechat",
                             {{"campos", Json::array({Json{{"id", "cpf"},
                                                           {"rotulo", "CPF"},
                                                           {"tipo", "texto"},
                                                           {"obrigatorio", false},
                                                           {"opcoes", Json::array()}},
                                                      Json{{"id", "loja"},
                                                           {"rotulo", "Loja"},
                                                           {"tipo", "select"},
                                                           {"obrigatorio", true},
                                                           {"opcoes", {"A", "B"}}}})}}}}));
    no<QPushButton>(u"chat-site-campo-novo"_s)->click();
    ASSERT_TRUE(dialogo(u"chat-site-campo-dialogo"_s));
    auto* id = noDialogo<QLineEdit>(u"chat-site-campo-id"_s);
    auto* rotulo = noDialogo<QLineEdit>(u"chat-site-campo-rotulo"_s);
    auto* tipo = noDialogo<QComboBox>(u"chat-site-campo-tipo"_s);
    auto* opcoes = noDialogo<QPlainTextEdit>(u"chat-site-campo-opcoes"_s);
    auto* confirmar = noDialogo<QPushButton>(u"chat-site-campo-dialogo-confirmar"_s);
    ASSERT_TRUE(id && rotulo && tipo && opcoes && confirmar);
    // `isVisibleTo` this root tells whether a control would show once the dialog shows, regardless
    // of the state of the window around it.
    QWidget* raiz = largura::painelAberto(&tela)->conteudo();
    EXPECT_FALSE(opcoes->isVisibleTo(raiz)) << "options only for a list";
    // Each attempt breaks a single rule, so a refusal can be traced to it: a space in the
    // identifier, a label of spaces only, an identifier of 41 characters, and a list whose options
    // are all blank lines.
    struct Tentativa {
        QString id, rotulo, tipo, opcoes;
    };
    // Each of these keeps the dialog open and changes nothing.
    for (const Tentativa& t :
         {Tentativa{u"cpf novo"_s, u"CPF"_s, u"texto"_s, {}}, Tentativa{u"cpf"_s, u"   "_s, u"texto"_s, {}},
          Tentativa{QString(41, u'c'), u"CPF"_s, u"texto"_s, {}},
          Tentativa{u"cpf"_s, u"CPF"_s, u"select"_s, u"\n  \n"_s}}) {
        id->setText(t.id);
        rotulo->setText(t.rotulo);
        tipo->setCurrentIndex(tipo->findData(t.tipo));
        // As in `escolher`, the signal of a person's choice is sent by hand; that helper searches
        // the editor and not the dialog.
        Q_EMIT tipo->activated(tipo->currentIndex());
        opcoes->setPlainText(t.opcoes);
        confirmar->click();
        // Gives the dialog time to close if the confirmation was wrongly accepted; without this
        // the next check could find it on its way out.
        girar(30);
        EXPECT_TRUE(dialogo(u"chat-site-campo-dialogo"_s))
            << t.id.toStdString() << "/" << t.rotulo.toStdString();
    }
    // The last attempt left the type at "select", so the options box is showing. The type is not
    // touched again, which is why the field saved below is a list.
    EXPECT_TRUE(opcoes->isVisibleTo(raiz));
    id->setText(u"  cpf  "_s);
    rotulo->setText(u" Documento "_s);
    // Spaces around each option are trimmed and the empty line between them is dropped, leaving
    // two options, "Físico" and "Digital".
    opcoes->setPlainText(u" Físico \n\n Digital "_s);
    noDialogo<QAbstractButton>(u"chat-site-campo-obrigatorio"_s)->click();
    capturar(u"chat_site_avancado_campo_claro"_s);
    confirmar->click();
    ASSERT_TRUE(fechado());
    girar(30);
    Json campos = corpo()["prechat"]["campos"];
    // The list goes from [cpf, loja] to [loja, cpf]. A size of 3 would mean that the identifier
    // had been duplicated.
    ASSERT_EQ(campos.size(), 2u);
    EXPECT_EQ(campos[0]["id"], "loja");
    EXPECT_EQ(campos[1], (Json{{"id", "cpf"},
                               {"rotulo", "Documento"},
                               {"tipo", "select"},
                               {"obrigatorio", true},
                               {"opcoes", {"Físico", "Digital"}}}))
        << "the same identifier replaces the old field, last";
    // The row's controls are named by the field's identifier, not by its position, so they are
    // still found after the reordering. "loja" started as required, so one click turns that off.
    no<QPushButton>(u"chat-site-campo-loja-obrigatorio"_s)->click();
    girar(20);
    EXPECT_EQ(corpo()["prechat"]["campos"][0]["obrigatorio"], false);
    no<QToolButton>(u"chat-site-campo-cpf-remover"_s)->click();
    girar(20);
    campos = corpo()["prechat"]["campos"];
    ASSERT_EQ(campos.size(), 1u);
    EXPECT_EQ(campos[0]["id"], "loja");
}

TEST_F(SecoesDoChatSite, NotificationsAndQuietHoursReachTheBodyAsTheServerReadsThem) {
    // The seed gives a mode that the list does not offer, no quiet days, and a time zone under the
    // business hours only. The quiet hours have none of their own, so the zone expected below can
    // only come from "horario".
    abrir(chatGuardado(
        Json{{"notificacoes", {{"modo", "outro"}, {"silencio", {{"ligado", true}, {"dias", Json::array()}}}}},
             {"horario", {{"fuso", "Europe/Lisbon"}}}}));
    auto* modo = no<QComboBox>(u"chat-site-notificacoes"_s);
    ASSERT_TRUE(modo);
    EXPECT_EQ(modo->currentData().toString(), u"humano"_s) << "an unknown value shows the first option";
    EXPECT_EQ(corpo()["notificacoes"]["modo"], "outro") << "and stays until the person picks one";
    // Day 6 is pressed before day 0 so that a sorted list, [0, 6], would be told apart from the
    // order of the presses.
    no<QPushButton>(u"chat-site-silencio-dia-6"_s)->click();
    girar(10);
    no<QPushButton>(u"chat-site-silencio-dia-0"_s)->click();
    girar(10);
    no<QLineEdit>(u"chat-site-silencio-inicio"_s)->setText(u" 23:30 "_s);
    no<QLineEdit>(u"chat-site-silencio-fim"_s)->setText(u"07:00"_s);
    escolher(u"chat-site-notificacoes"_s, u"tudo"_s);
    const Json s = corpo()["notificacoes"];
    EXPECT_EQ(s["modo"], "tudo");
    EXPECT_EQ(s["silencio"]["dias"], Json::array({6, 0})) << "in the order chosen, not sorted";
    EXPECT_EQ(s["silencio"]["inicio"], "23:30");
    EXPECT_EQ(s["silencio"]["fim"], "07:00");
    EXPECT_EQ(s["silencio"]["fuso"], "Europe/Lisbon") << "the business hours' time zone";
    // Switching quiet hours off removes the time boxes, so the bodies read from here on can no
    // longer take "23:30" from them; it has to have been kept elsewhere.
    ligar(u"chat-site-silencio"_s, false);
    EXPECT_FALSE(editor->findChild<QLineEdit*>(u"chat-site-silencio-inicio"_s));
    EXPECT_EQ(corpo()["notificacoes"]["silencio"]["inicio"], "23:30") << "what was typed is kept";
    EXPECT_EQ(corpo()["notificacoes"]["silencio"]["ligado"], false);
}

TEST_F(SecoesDoChatSite, LoginPagesAndRoutingWriteTheirKeys) {
    abrir(chatGuardado(Json{{"identidade", {{"tipo", "hmac"}, {"endpoint", "/x"}}}}));
    EXPECT_EQ(no<QComboBox>(u"chat-site-identidade-tipo"_s)->currentData().toString(), u"hmac"_s);
    ligar(u"chat-site-identidade-ligada"_s, true);
    ligar(u"chat-site-identidade-obrigatoria"_s, true);
    EXPECT_EQ(no<QLabel>(u"chat-site-secao-3-resumo"_s)->text(), u"Ligado"_s);
    no<QLineEdit>(u"chat-site-identidade-endpoint"_s)->setText(u"  /api/chat-identidade  "_s);
    escolher(u"chat-site-identidade-tipo"_s, u"wordpress"_s);
    // Lines are trimmed and blank ones dropped, so these four lines become two entries, in the
    // order written.
    no<QPlainTextEdit>(u"chat-site-paginas-permitidas"_s)->setPlainText(u"  /loja/*  \n\n   \n/ajuda"_s);
    no<QPlainTextEdit>(u"chat-site-paginas-bloqueadas"_s)->setPlainText(u"\n   \n"_s);
    ligar(u"chat-site-ocultar-fora"_s, true);
    // The e-mail box exists only while the "email" route is chosen, so the choice has to be made
    // before the address can be typed.
    EXPECT_FALSE(editor->findChild<QLineEdit*>(u"chat-site-roteamento-email"_s));
    escolher(u"chat-site-sem-equipe"_s, u"email"_s);
    no<QLineEdit>(u"chat-site-roteamento-email"_s)->setText(u" equipe@loja.com "_s);
    const Json b = corpo();
    // The whole object is compared, so an extra key would fail here as well as a wrong value.
    EXPECT_EQ(b["identidade"], (Json{{"ligado", true},
                                     {"obrigatoria", true},
                                     {"tipo", "wordpress"},
                                     {"endpoint", "/api/chat-identidade"}}));
    EXPECT_EQ(b["paginas"]["permitidas"], Json::array({"/loja/*", "/ajuda"}));
    EXPECT_EQ(b["paginas"]["bloqueadas"], Json::array()) << "only blank lines: every page";
    EXPECT_EQ(b["paginas"]["ocultar_fora_horario"], true);
    EXPECT_EQ(b["roteamento"]["sem_equipe"], "email");
    EXPECT_EQ(b["roteamento"]["email"], "equipe@loja.com");
    // The keys keep their buttons, now inside their sections.
    for (const QString& tipo : {u"identidade"_s, u"webhook"_s, u"api"_s})
        EXPECT_TRUE(no<QPushButton>(u"chat-site-chave-"_s + tipo));
}

TEST_F(SecoesDoChatSite, DepartmentsOfferTheTeamButNotViewersAndKeepTheirIds) {
    // Set before the dialog asks for it. Bia's identifier is a number and must end up as the text
    // "7"; Caio's role "ver" keeps him off the list; the last entry is a plain string where an
    // object is expected and must not upset the others.
    servidor.mensagens.pessoas[u"site:w1"_s] =
        Json{{"pessoas",
              Json::array({Json{{"id", "u1"}, {"nome", "Ana"}, {"papel", "dono"}},
                           Json{{"id", 7}, {"nome", "Bia"}, {"papel", "responder"}},
                           Json{{"id", "u3"}, {"nome", "Caio"}, {"papel", "ver"}}, Json("não é pessoa")})}};
    // Department s1 has a member, "antigo", who is not in the people list, and s2 has an unknown
    // mode and no members. Both stand for saved data that the dialog cannot fully show but must
    // cope with.
    abrir(chatGuardado(Json{
        {"departamentos",
         Json::array({Json{{"id", "s1"}, {"nome", "Vendas"}, {"membros", {"u1", "antigo"}}, {"modo", "ia"}},
                      Json{{"id", "s2"}, {"nome", "Suporte"}, {"modo", "x"}}})},
        {"roteamento", {{"departamento_padrao", "s1"}}}}));
    EXPECT_EQ(no<QComboBox>(u"chat-site-setor-padrao"_s)->currentData().toString(), u"s1"_s);
    bool modoLegivel = false;
    for (QLabel* l : no<QWidget>(u"chat-site-setor-s2"_s)->findChildren<QLabel*>())
        modoLegivel = modoLegivel || l->text() == u"IA primeiro, depois pessoas";
    EXPECT_TRUE(modoLegivel) << "an unknown mode reads as the mixed one";
    // A press on the row opens the department.
    QWidget* linha = no<QWidget>(u"chat-site-setor-s1"_s);
    QTest::mouseClick(linha, Qt::LeftButton, Qt::NoModifier, QPoint(20, linha->height() / 2));
    ASSERT_TRUE(dialogo(u"chat-site-setor-dialogo"_s));
    // Counted once the dialog is up: opening a department makes exactly one request for the people
    // of this chat.
    const auto pedidos = servidor.mensagens.pedidos("GET", u"/conta/site:w1/pessoas"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(noDialogo<QCheckBox>(u"chat-site-setor-membro-u1"_s)->isChecked());
    EXPECT_FALSE(noDialogo<QCheckBox>(u"chat-site-setor-membro-7"_s)->isChecked());
    EXPECT_FALSE(noDialogo<QCheckBox>(u"chat-site-setor-membro-u3"_s)) << "a viewer cannot be a member";
    noDialogo<QCheckBox>(u"chat-site-setor-membro-7"_s)->click();
    noDialogo<QLineEdit>(u"chat-site-setor-nome"_s)->setText(u"  Vendas SP "_s);
    auto* modo = noDialogo<QComboBox>(u"chat-site-setor-modo"_s);
    EXPECT_EQ(modo->currentData().toString(), u"ia"_s);
    capturar(u"chat_site_avancado_setor_claro"_s);
    noDialogo<QPushButton>(u"chat-site-setor-dialogo-confirmar"_s)->click();
    ASSERT_TRUE(fechado());
    girar(30);
    Json setores = corpo()["departamentos"];
    ASSERT_EQ(setores.size(), 2u);
    EXPECT_EQ(setores[0]["id"], "s2");
    EXPECT_EQ(setores[1], (Json{{"id", "s1"},
                                {"nome", "Vendas SP"},
                                {"membros", {"u1", "antigo", "7"}},
                                {"modo", "ia"},
                                {"distribuicao", "todos"}}))
        << "an edited department keeps its id and its unlisted member, and moves last";
    // s1 is also the default department. Removing it must clear that reference too, or routing
    // would still name a department that is no longer in the list.
    no<QToolButton>(u"chat-site-setor-s1-remover"_s)->click();
    girar(20);
    EXPECT_EQ(corpo()["roteamento"]["departamento_padrao"], "") << "the general queue again";
    EXPECT_EQ(no<QComboBox>(u"chat-site-setor-padrao"_s)->currentData().toString(), QString());

    // A new department: an empty name does nothing, then a name makes a fresh id.
    no<QPushButton>(u"chat-site-setor-novo"_s)->click();
    ASSERT_TRUE(dialogo(u"chat-site-setor-dialogo"_s));
    noDialogo<QPushButton>(u"chat-site-setor-dialogo-confirmar"_s)->click();
    girar(30);
    ASSERT_TRUE(dialogo(u"chat-site-setor-dialogo"_s)) << "no name: the dialog stays";
    noDialogo<QLineEdit>(u"chat-site-setor-nome"_s)->setText(u"Financeiro"_s);
    noDialogo<QPushButton>(u"chat-site-setor-dialogo-confirmar"_s)->click();
    ASSERT_TRUE(fechado());
    girar(30);
    setores = corpo()["departamentos"];
    ASSERT_EQ(setores.size(), 2u);
    // The new identifier is "setor_" followed by the clock in milliseconds times 1000; a reading
    // of 5 would give "setor_5000". The equality needs the clock to read the same here as when the
    // dialog was confirmed.
    EXPECT_EQ(setores[1]["id"], json::js(u"setor_"_s + QString::number(relogio::agoraMs() * 1000)));
    EXPECT_EQ(setores[1]["modo"], "misto");
    EXPECT_EQ(setores[1]["membros"], Json::array());
    // Also shows that the new department has been added to the choices of the default-department
    // box, since `escolher` fails on a value it cannot find.
    escolher(u"chat-site-setor-padrao"_s, json::qs(setores[1]["id"]));
    EXPECT_EQ(corpo()["roteamento"]["departamento_padrao"], setores[1]["id"]);
}

TEST_F(SecoesDoChatSite, DepartmentPeopleNeedASavedChatAndAFailedListOpensNothing) {
    abrir(std::nullopt);
    no<QPushButton>(u"chat-site-setor-novo"_s)->click();
    ASSERT_TRUE(dialogo(u"chat-site-setor-dialogo"_s));
    bool aviso = false;
    for (QLabel* l : largura::painelAberto(&tela)->conteudo()->findChildren<QLabel*>())
        aviso = aviso || l->text() == u"Salve o chat para escolher pessoas da equipe.";
    EXPECT_TRUE(aviso);
    // A new chat has no identifier, so a request made anyway would have an empty one in its path;
    // this makes sure that none was sent.
    EXPECT_TRUE(servidor.mensagens.pedidos("GET", u"/conta/site:/pessoas"_s).isEmpty());
    noDialogo<QPushButton>(u"chat-site-setor-dialogo-cancelar"_s)->click();
    ASSERT_TRUE(fechado());
    EXPECT_EQ(corpo()["departamentos"], Json::array());
    // Needed before the second `abrir`, which would otherwise leave this editor alive in the same
    // window.
    delete editor;

    abrir(chatGuardado(Json{{"departamentos", Json::array()}}));
    // The failure is armed before the click, because the click is what starts the request.
    servidor.mensagens.falhar("GET", u"/conta/site:w1/pessoas"_s, {503});
    no<QPushButton>(u"chat-site-setor-novo"_s)->click();
    // The notice marks the end of the failed request. Checking for an open panel before it
    // appeared would prove nothing, as the answer might still be on its way.
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 20'000));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"falha simulada"_s});
    EXPECT_FALSE(largura::painelAberto(&tela));
    EXPECT_EQ(corpo()["departamentos"], Json::array());
}

TEST_F(SecoesDoChatSite, WebhooksNeedHttpsAHostAndAnEventInTheOrderTicked) {
    abrir(chatGuardado(
        Json{{"webhooks", Json::array({Json{{"url", "https://a.com/1"}, {"eventos", {"mensagem"}}}})}}));
    no<QPushButton>(u"chat-site-webhook-novo"_s)->click();
    ASSERT_TRUE(dialogo(u"chat-site-webhook-dialogo"_s));
    auto* url = noDialogo<QLineEdit>(u"chat-site-webhook-url"_s);
    auto* confirmar = noDialogo<QPushButton>(u"chat-site-webhook-dialogo-confirmar"_s);
    ASSERT_TRUE(url && confirmar);
    for (const QString& e : {u"avaliacao"_s, u"conversa_iniciada"_s, u"encerrada"_s})
        noDialogo<QCheckBox>(u"chat-site-webhook-evento-"_s + e)->click();
    // A second click unticks "encerrada", leaving "avaliacao" and "conversa_iniciada" in the order
    // ticked. With two events chosen, the refusals that follow can only be due to the address.
    noDialogo<QCheckBox>(u"chat-site-webhook-evento-encerrada"_s)->click();
    for (const QString& recusado : {u"http://crm.com/x"_s, u"https:///x"_s, u"ftp://crm.com"_s}) {
        url->setText(recusado);
        confirmar->click();
        girar(30);
        EXPECT_TRUE(dialogo(u"chat-site-webhook-dialogo"_s)) << recusado.toStdString();
    }
    // Only the outer spaces are removed; the capitals in the scheme and host are kept as typed,
    // although the check ignores the case of the scheme.
    url->setText(u"  HTTPS://CRM.exemplo.com/gancho  "_s);
    capturar(u"chat_site_avancado_webhook_claro"_s);
    confirmar->click();
    ASSERT_TRUE(fechado());
    girar(30);
    Json ganchos = corpo()["webhooks"];
    ASSERT_EQ(ganchos.size(), 2u);
    EXPECT_EQ(ganchos[1], (Json{{"url", "HTTPS://CRM.exemplo.com/gancho"},
                                {"eventos", {"avaliacao", "conversa_iniciada"}}}));
    // Webhook rows are named by position, unlike fields and departments. Once row 0 is gone, the
    // second webhook becomes the one at index 0.
    no<QToolButton>(u"chat-site-webhook-0-remover"_s)->click();
    girar(20);
    ganchos = corpo()["webhooks"];
    ASSERT_EQ(ganchos.size(), 1u);
    EXPECT_EQ(ganchos[0]["url"], "HTTPS://CRM.exemplo.com/gancho");

    // No event ticked: refused too.
    no<QPushButton>(u"chat-site-webhook-novo"_s)->click();
    ASSERT_TRUE(dialogo(u"chat-site-webhook-dialogo"_s));
    // The address is valid, so the missing event is the only reason left for a refusal.
    noDialogo<QLineEdit>(u"chat-site-webhook-url"_s)->setText(u"https://b.com"_s);
    noDialogo<QPushButton>(u"chat-site-webhook-dialogo-confirmar"_s)->click();
    girar(30);
    EXPECT_TRUE(dialogo(u"chat-site-webhook-dialogo"_s));
    noDialogo<QPushButton>(u"chat-site-webhook-dialogo-cancelar"_s)->click();
    ASSERT_TRUE(fechado());
    EXPECT_EQ(corpo()["webhooks"].size(), 1u);
    // Each section starts closed, so one click on each opens it. From here on the steps serve the
    // captures, taken with the last section scrolled into view.
    for (int n = 1; n <= 6; ++n)
        no<QPushButton>(u"chat-site-secao-%1-abrir"_s.arg(n))->click();
    girar(30);
    if (auto* rolagem = editor->findChild<QScrollArea*>()) {
        rolagem->ensureWidgetVisible(no<QWidget>(u"chat-site-secao-6"_s));
        capturar(u"chat_site_avancado_secoes_claro"_s);
        tema::aplicar(tema::Modo::escuro, 1.0);
        capturar(u"chat_site_avancado_secoes_escuro"_s);
    }
}
