// The attendant page over the real attendant state and the account server's stand-in: the
// agents' cards, each inbox's mode card (prefix, mode, agent, scope summary, whether it may
// be edited), saving a mode through the editor (the request the server receives, then the
// reload), and the way in from the channels card of the connections tab.

#include "ui/mensagens/atendente_page.h"

#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_apoio.h"

#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/agente_editor.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/servicos_dos_canais.h"
#include "ui/navegacao/contador_de_nao_lidas.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Runs the attendant page against real client state and a fake account server, driving it with
// clicks and judging it by card texts and by the requests the server recorded. A test hands
// preparar the server's JSON; that helper loads the state, waits for it and then builds the page
// inside a shown window. Widgets are found by object name, and since saving and reloading are
// asynchronous, the tests wait on a condition with a time limit before they check results. Checks
// that nothing happened let the event loop run for a moment first, so that a late effect would
// still be seen.
class PaginaDoAtendente : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
    }
    // The page goes before its window: it is a child of janela but owned by the unique_ptr, so
    // destroying the window first would delete the page and leave pagina to delete it again. Both
    // go before the base tears down the state that the page's services point to.
    void TearDown() override {
        pagina.reset();
        janela.reset();
        // Replaces whatever services a test installed, whose state pointer belongs to that test.
        canais_mensagens::instalar({});
        AvisoNoTopo::esconderAvisos();
        // One test switches to the dark theme, which is application-wide, so the light one is put
        // back for the next.
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // The state is a borrowed pointer. The other services capture nothing and ask the fixture's
    // accessors at the moment of the call, so a page built earlier still sees the current accounts
    // and session.
    ServicosDoAtendente servicos() {
        ServicosDoAtendente s;
        s.estado = &atendente();
        s.sessao = [] { return MensagensApi::capturarSessao(); };
        s.contas = [] { return estado().contas(); };
        s.canais = [] { return estado().canaisConectados(); };
        // This lambda is a coroutine and must stay free of captures: a coroutine frame refers to
        // the closure object and does not copy it, so a captured value could be gone after the
        // first co_await.
        s.propostos = []() -> QCoro::Task<QList<Json>> {
            QList<Json> r;
            const auto banco = co_await estado().banco(MensagensApi::capturarSessao());
            // With no message store for the session the list is empty, which the page can treat
            // like having no proposals.
            if (!banco) co_return r;
            for (Json& p : co_await banco->aprendizadosPropostos(estado().idsDasContas()))
                r << std::move(p);
            co_return r;
        };
        return s;
    }
    // Returns void because gtest's ASSERT macros leave the function with a bare return. The three
    // inboxes give the tests one role each: whatsapp:1 is owned, whatsapp:2 is administered,
    // whatsapp:3 may only be answered.
    void preparar(Json atendente) {
        // Set before carregarCom, because the load reads the server's answer as it stands then.
        servidor.mensagens.atendente = std::move(atendente);
        carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s),
                                 contaWhats(u"whatsapp:2"_s, u"administrar"_s),
                                 contaWhats(u"whatsapp:3"_s, u"responder"_s)}));
        // The class name is spelled out because the parameter atendente hides the accessor of the
        // same name. The page is built once this holds, so its first cards already have data.
        ASSERT_TRUE(apoio::girarAte([] { return MensagensBase::atendente().carregado(); }, 20'000));
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 760);
        janela->show();
        pagina = std::make_unique<AtendentePage>(servicos(), janela.get());
        pagina->resize(1000, 760);
        pagina->show();
        girar(50);
    }
    // A missing card gives a marker text instead of a null dereference, so the comparison fails
    // with a readable message. The label inside an existing card is taken for granted.
    QString subtitulo(const QString& cartao) {
        auto* c = pagina->findChild<QWidget*>(cartao);
        if (!c) return u"<sem cartão>"_s;
        return c->findChild<QLabel*>(u"atendente-cartao-subtitulo"_s)->text();
    }
    // Does nothing unless LUMORA_CAPTURAS names a folder. Then it writes nome.png there, creating
    // the folder; the result of saving is ignored, so a failed capture does not fail the test.
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Declared before pagina so that even without TearDown the reverse order of destruction
    // removes the page first.
    std::unique_ptr<QWidget> janela;
    std::unique_ptr<AtendentePage> pagina;
};

// The data covers the fallbacks. Agent ag2 has just an id and a name; whatsapp:1 has its own
// configuration, switched off; whatsapp:2 has the owner's agents but no configuration; whatsapp:3
// is absent. The last two therefore show the default.
Json atendenteDeExemplo() {
    return json::ler(std::string_view(R"({
        "agentes": [
            {"id": "ag1", "nome": "Aurora", "tom": "cordial", "aprendizados": [{"id": "l1"}], "mcps": [{"id": "m"}],
             "conectores": ["crm"], "tem_informacao": true},
            {"id": "ag2", "nome": "Bento"}],
        "padrao": {"modo": "automatico", "agente": "ag1",
                   "escopo": {"conversas": "exceto", "lista": ["c1", "c2"], "so_novos": true}},
        "contas": {
            "whatsapp:1": {"config": {"modo": "desligado", "agente": "ag1", "escopo": {"so_novos": true}}},
            "whatsapp:2": {"agentes_da_dona": [{"id": "dona1", "nome": "Da dona"}]}}})"));
}

TEST_F(PaginaDoAtendente, CardsShowModeAgentScopeAndWhoMayEditThem) {
    preparar(atendenteDeExemplo());
    // Traced from "padrao": automatico gives the mode, ag1 is looked up as Aurora, the two ids in
    // lista give "exceto 2 conversas", and so_novos adds the last part.
    EXPECT_EQ(subtitulo(u"atendente-padrao"_s),
              u"Automático · Agente: Aurora · exceto 2 conversas, só contatos novos"_s);
    EXPECT_EQ(subtitulo(u"atendente-caixa-whatsapp:1"_s), u"Desligado"_s) << "no agent nor scope while off";
    // With no "config" the card names the default instead of copying its mode and agent, and the
    // sharing note comes first because the person is not the owner.
    EXPECT_EQ(subtitulo(u"atendente-caixa-whatsapp:2"_s), u"compartilhada com você · Padrão da caixa"_s);
    EXPECT_EQ(subtitulo(u"atendente-caixa-whatsapp:3"_s), u"compartilhada com você · Padrão da caixa"_s);
    // Administering an inbox is enough to edit its mode; answering on it is not.
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"atendente-caixa-whatsapp:2"_s)->isEnabled());
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"atendente-caixa-whatsapp:3"_s)->isEnabled());
    QStringList agentes;
    for (const char* id : {"ag1", "ag2"})
        agentes << pagina->findChild<QWidget*>(u"atendente-agente-"_s + QLatin1String(id))
                       ->findChild<QLabel*>(u"atendente-agente-subtitulo"_s)
                       ->text();
    // Parts without data are left out: ag2 has no tone, so its line starts at the count. ag1
    // counts one learning and has tools; ag2 lacks tem_informacao and gets the warning. The count
    // uses the plural even for 1.
    EXPECT_EQ(agentes, (QStringList{u"cordial · 1 aprendizados · com ferramentas"_s,
                                    u"0 aprendizados · sem informações: passa tudo para você"_s}));
    capturar(pagina.get(), u"atendente_agentes_claro"_s);
    pagina->findChild<QTabWidget*>()->setCurrentIndex(1);
    girar(20);
    capturar(pagina.get(), u"atendente_caixas_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // Rebuilt so that the capture shows a page made under the dark theme. The new page is
    // constructed before the assignment destroys the old one, so for an instant the window holds
    // both; the lookups go through pagina and see just the new one.
    pagina = std::make_unique<AtendentePage>(servicos(), janela.get());
    pagina->resize(1000, 760);
    pagina->show();
    pagina->findChild<QTabWidget*>()->setCurrentIndex(1);
    girar(50);
    capturar(pagina.get(), u"atendente_caixas_escuro"_s);
}

// The order of the summary is fixed by the function, not by the JSON: conversations, new contacts,
// labels, working hours, channels. The last case lists its keys in another order to show it.
TEST_F(PaginaDoAtendente, TheScopeSummaryListsItsRulesInOrder) {
    // A value that is not an object and an object without rules both give an empty text.
    // "escolhidas" without a list counts as 0 conversations, and a working-hours rule that is
    // present but switched off adds nothing.
    const QList<std::pair<Json, QString>> casos{
        {Json::array(), QString()},
        {Json::object(), QString()},
        {Json{{"conversas", "escolhidas"}}, u"só 0 conversas"_s},
        {Json{{"horario", {{"ligado", false}}}, {"canais", {"whatsapp", "instagram"}}},
         u"canais: whatsapp, instagram"_s},
        {Json{{"canais", {"x"}},
              {"etiquetas", {"vip", "novo"}},
              {"horario", {{"ligado", true}}},
              {"so_novos", true},
              {"conversas", "exceto"},
              {"lista", {"a"}}},
         u"exceto 1 conversas, só contatos novos, etiquetas: vip, novo, só fora do expediente, canais: x"_s},
    };
    for (const auto& [escopo, esperado] : casos)
        EXPECT_EQ(atendente_page::resumoDoEscopo(escopo), esperado) << escopo.dump();
}

TEST_F(PaginaDoAtendente, SavingAnInboxModePutsItsConfigurationThenReloads) {
    preparar(atendenteDeExemplo());
    // Loading the page has already read this path, so the reload is recognised by a count above
    // this one.
    const auto leituras = servidor.mensagens.pedidos("GET", u"/atendente"_s).size();
    // The shared inbox's editor offers the owner's agents, and opens on its default.
    QTest::mouseClick(pagina->findChild<QWidget*>(u"atendente-caixa-whatsapp:2"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    largura::Painel* painel = largura::painelAberto(janela.get());
    // whatsapp:2 has no configuration of its own, so the editor starts on "use the default".
    EXPECT_TRUE(painel->findChild<QRadioButton*>(u"modo-padrao"_s)->isChecked());
    painel->findChild<QRadioButton*>(u"modo-automatico"_s)->click();
    girar(20);
    auto* agente = painel->findChild<QComboBox*>(u"modo-agente"_s);
    ASSERT_TRUE(agente);
    // The choice comes from agentes_da_dona of this inbox, not from the person's own Aurora and
    // Bento.
    EXPECT_EQ(agente->currentText(), u"Da dona"_s);
    painel->findChild<QPushButton*>(u"modo-salvar"_s)->click();
    // Waiting for the later GET instead of the PUT means that the PUT is already recorded when the
    // wait ends.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("GET", u"/atendente"_s).size() > leituras; }, 20'000));
    const auto puts = servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:2"_s);
    ASSERT_EQ(puts.size(), 1);
    // Compared as text, so the order of the keys counts too. The inbox had no scope, and the
    // editor sends a complete one: every conversation, empty lists, so_novos false.
    EXPECT_EQ(
        json::compacto(json::ler(puts[0].corpo)),
        R"({"modo":"automatico","agente":"dona1","escopo":{"conversas":"todas","lista":[],"so_novos":false,"etiquetas":[],"canais":[]}})");
    // The server has recorded the GET at this point, but the page still has to receive the answer
    // and redraw the card.
    girar(50);
    EXPECT_EQ(subtitulo(u"atendente-caixa-whatsapp:2"_s), u"compartilhada com você · Automático"_s);
}

TEST_F(PaginaDoAtendente, ARefusedSaveShowsItsSentenceAndChangesNothing) {
    preparar(atendenteDeExemplo());
    // Must be armed before the click, or the save would succeed.
    servidor.mensagens.falhar("PUT", u"/atendente/padrao"_s, {403});
    QTest::mouseClick(pagina->findChild<QWidget*>(u"atendente-padrao"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"modo-salvar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 20'000));
    // Exactly one request: a refusal is shown to the person and not retried behind their back.
    EXPECT_EQ(servidor.mensagens.pedidos("PUT", u"/atendente/padrao"_s).size(), 1);
    EXPECT_EQ(subtitulo(u"atendente-padrao"_s),
              u"Automático · Agente: Aurora · exceto 2 conversas, só contatos novos"_s);
    // A disabled card ignores a click: no editor opens.
    QTest::mouseClick(pagina->findChild<QWidget*>(u"atendente-caixa-whatsapp:3"_s), Qt::LeftButton);
    // Time for an editor to appear if the click had been accepted. The check below also needs the
    // panel of the refused save to be closed by now.
    girar(50);
    EXPECT_FALSE(largura::painelAberto(janela.get()));
}

TEST_F(PaginaDoAtendente, TheChannelsCardLeadsToThePage) {
    preparar(atendenteDeExemplo());
    // The fixture's own page is dropped, leaving the one that the card opens.
    pagina.reset();
    canais_mensagens::ServicosDosCanais s;
    s.contas = [] { return estado().contas(); };
    s.atendente = servicos();
    // Installed before the card is created, because the card is built from the services in place
    // at that moment.
    canais_mensagens::instalar(s);
    // Owned here although it gets a parent below: the local is destroyed at the end of the test,
    // while janela still lives, and a QObject then detaches itself from its parent.
    std::unique_ptr<QWidget> cartao(canais_mensagens::cartaoDosCanais());
    cartao->setParent(janela.get());
    cartao->show();
    auto* entrar = cartao->findChild<QPushButton*>(u"canais-atendente"_s);
    ASSERT_TRUE(entrar);
    entrar->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    EXPECT_TRUE(largura::painelAberto(janela.get())->findChild<AtendentePage*>());
    // Without the attendant state the card offers no way in.
    canais_mensagens::ServicosDosCanais sem;
    sem.contas = s.contas;
    // Takes the place of the first services; the second card, created afterwards, is built without
    // the attendant.
    canais_mensagens::instalar(sem);
    std::unique_ptr<QWidget> outro(canais_mensagens::cartaoDosCanais());
    EXPECT_FALSE(outro->findChild<QPushButton*>(u"canais-atendente"_s));
    // The panel opened by the first card is closed while that card still exists.
    largura::painelAberto(janela.get())->fechar();
    girar(50);
}

// The id is repeated in the text, so a dialog's text tells which proposal it was opened for: p7
// reads "Abrimos às 9 (p7)". ts decides the order in the list.
Json proposta(const QString& id, const QString& conta, const QString& agente, qint64 ts) {
    return Json{{"id", json::js(id)},
                {"conta", json::js(conta)},
                {"agente", json::js(agente)},
                {"agente_nome", "Aurora"},
                {"ts", ts},
                {"texto", json::js(u"Abrimos às 9 ("_s + id + u')')}};
}

TEST_F(PaginaDoAtendente, LearningsAreCountedApprovedWithTheRevisedTextAndOfferedOnlyWhereAllowed) {
    preparar(atendenteDeExemplo());
    std::shared_ptr<BancoMensagens> b = banco();
    ASSERT_TRUE(b);
    // Their times run from 1000 to 1149, all older than the two added below at 5000 and 4000,
    // which makes "alheia" the first of the list.
    for (int i = 0; i < 150; ++i)
        aguardar(b->guardarAprendizadoProposto(
            proposta(u"p"_s + QString::number(i), u"whatsapp:1"_s, u"ag1"_s, 1000 + i)));
    // Someone else's agent: approvable on an inbox the person administers, not on one they only answer.
    aguardar(b->guardarAprendizadoProposto(proposta(u"alheia"_s, u"whatsapp:3"_s, u"outro"_s, 5000)));
    aguardar(b->guardarAprendizadoProposto(proposta(u"admin"_s, u"whatsapp:2"_s, u"outro"_s, 4000)));
    // The proposals went straight into the store, so the page is asked to read them again.
    aguardar(pagina->lerPropostos());
    EXPECT_EQ(pagina->propostos().size(), 152);
    auto* contador = pagina->findChild<ContadorDeNaoLidas*>(u"atendente-aba-aprendizados-contador"_s);
    ASSERT_TRUE(contador);
    // The list holds all 152 proposals (150 + 2); only the badge stops at 99.
    EXPECT_EQ(contador->rotulo(), u"99+"_s);
    EXPECT_TRUE(pagina->findChild<QTabWidget*>()->tabBar()->expanding()) << "a wide page shares the bar";
    pagina->resize(700, 760);
    girar(20);
    EXPECT_FALSE(pagina->findChild<QTabWidget*>()->tabBar()->expanding()) << "a narrow one scrolls its tabs";
    pagina->resize(1000, 760);
    girar(20);
    EXPECT_EQ(json::formaDeTexto(pagina->propostos().first().value("id", Json())), u"alheia"_s)
        << "newest first";
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"aprendizado-proposto-alheia"_s));
    // A proposal is listed even when the person may not approve it; just the button is missing.
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"aprendizado-aprovar-alheia"_s));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"aprendizado-aprovar-admin"_s));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"aprendizado-aprovar-p7"_s));
    pagina->findChild<QTabWidget*>()->setCurrentIndex(2);
    girar(30);
    capturar(pagina.get(), u"atendente_aprendizados_claro"_s);
    const auto leituras = servidor.mensagens.pedidos("GET", u"/atendente"_s).size();
    // Cancelled: nothing sent, the proposal stays.
    pagina->findChild<QPushButton*>(u"aprendizado-aprovar-p7"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"aprendizado-cancelar"_s)->click();
    // Gives a request sent by mistake time to arrive before its absence is checked.
    girar(80);
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/atendente/agentes/ag1/aprendizados"_s).isEmpty());
    pagina->findChild<QPushButton*>(u"aprendizado-aprovar-p7"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    largura::Painel* dialogo = largura::painelAberto(janela.get());
    auto* texto = dialogo->findChild<QPlainTextEdit*>(u"aprendizado-texto"_s);
    EXPECT_EQ(texto->toPlainText(), u"Abrimos às 9 (p7)"_s);
    // The cut also applies to text set by the program. It is set again without the filler, keeping
    // the outer spaces to show that they are trimmed before sending.
    texto->setPlainText(u"  Abrimos às 8h, de segunda a sábado.  "_s + QString(700, u'x'));
    EXPECT_EQ(texto->toPlainText().size(), 600) << "the box holds at most 600 characters";
    texto->setPlainText(u"  Abrimos às 8h, de segunda a sábado.  "_s);
    capturar(dialogo, u"atendente_aprovar_claro"_s);
    dialogo->findChild<QPushButton*>(u"aprendizado-confirmar"_s)->click();
    // 152 minus the approved one. The entry is gone only after the approval has run, so the POST
    // is recorded by now.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->propostos().size() == 151; }, 20'000));
    const auto posts = servidor.mensagens.pedidos("POST", u"/atendente/agentes/ag1/aprendizados"_s);
    ASSERT_EQ(posts.size(), 1);
    // The agent travels in the path; the body carries the revised text and the inbox the proposal
    // came from.
    EXPECT_EQ(json::compacto(json::ler(posts[0].corpo)),
              R"({"texto":"Abrimos às 8h, de segunda a sábado.","conta":"whatsapp:1"})");
    EXPECT_GT(servidor.mensagens.pedidos("GET", u"/atendente"_s).size(), leituras) << "the agents reload";
    EXPECT_FALSE(pagina->findChild<QWidget*>(u"aprendizado-proposto-p7"_s));
    // Discarding deletes it here only: the server never hears.
    const auto pedidos = servidor.servidor.pedidos().size();
    pagina->findChild<QPushButton*>(u"aprendizado-descartar-alheia"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->propostos().size() == 150; }, 20'000));
    for (const auto& p : servidor.servidor.pedidos().mid(pedidos))
        EXPECT_NE(p.metodo, "POST") << p.caminho.toStdString();
    // Reads the store itself, not the page. whatsapp:2 is not asked for, so "admin" is left out:
    // 150 less p7 is 149, and "alheia" is gone.
    const std::vector<Json> guardadas =
        aguardar(b->aprendizadosPropostos({u"whatsapp:1"_s, u"whatsapp:3"_s}));
    EXPECT_EQ(guardadas.size(), 149);
}

TEST_F(PaginaDoAtendente, AnApprovedLearningIsSavedOrDeletedOnItsOwnPath) {
    Json a = atendenteDeExemplo();
    // An id with slashes and dots, which would turn into a different path if it were pasted in
    // unencoded: "l/../1" resolves to "1".
    a["agentes"][0]["aprendizados"] =
        Json::array({Json{{"id", "l/../1"}, {"texto", "Entregamos no bairro."}}});
    preparar(a);
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"aprendizado-aprovado-l/../1"_s));
    // Finds the card afresh on each call, since a reload may have replaced it. It uses EXPECT
    // because a lambda that returns a value cannot hold an ASSERT.
    const auto abrir = [&] {
        QTest::mouseClick(pagina->findChild<QWidget*>(u"aprendizado-aprovado-l/../1"_s), Qt::LeftButton);
        EXPECT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
        return largura::painelAberto(janela.get());
    };
    pagina->findChild<QTabWidget*>()->setCurrentIndex(2);
    girar(30);
    // Dismissed: nothing sent.
    abrir()->fechar();
    girar(80);
    for (const auto& p : servidor.servidor.pedidos())
        EXPECT_NE(p.metodo, "PATCH") << p.caminho.toStdString();
    largura::Painel* p = abrir();
    p->findChild<QPlainTextEdit*>(u"aprendizado-texto"_s)->setPlainText(u" Entregamos na cidade toda. "_s);
    p->findChild<QPushButton*>(u"aprendizado-salvar"_s)->click();
    // Waits for the new text in the client's state, which proves both the save and the reload. The
    // phrase searched for is plain ASCII, so dump() leaves it unchanged.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto a = atendente().agente(u"ag1"_s);
            return a && a->dump().find("cidade toda") != std::string::npos;
        },
        20'000));
    // The learning's id is one encoded path segment: it reaches no other endpoint.
    QList<apoio::PedidoGravado> patches;
    // Uses the raw request target, where the encoding is still visible: each slash becomes %2F and
    // the dots stay.
    for (const auto& p : servidor.servidor.pedidos())
        if (p.metodo == "PATCH" && p.alvo.endsWith("/atendente/agentes/ag1/aprendizados/l%2F..%2F1"))
            patches << p;
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(json::compacto(json::ler(patches[0].corpo)), R"({"texto":"Entregamos na cidade toda."})");
    girar(50);
    abrir()->findChild<QPushButton*>(u"aprendizado-apagar"_s)->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return pagina->findChild<QWidget*>(u"aprendizado-aprovado-l/../1"_s) == nullptr; }, 20'000));
    int apagados = 0;
    // Adds 1 for each matching request, so a repeated deletion would give 2.
    for (const auto& p : servidor.servidor.pedidos())
        apagados += p.metodo == "DELETE" && p.alvo.endsWith("/aprendizados/l%2F..%2F1");
    EXPECT_EQ(apagados, 1);
}

TEST_F(PaginaDoAtendente, CreatingAnAgentOpensTheEditorAndTheCardsFollowWhatWasSaved) {
    preparar(atendenteDeExemplo());
    pagina->findChild<QPushButton*>(u"atendente-criar-agente"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    auto* editor = largura::painelAberto(janela.get())->findChild<AgenteEditorPage*>();
    ASSERT_TRUE(editor);
    // An empty id marks an agent that does not exist yet.
    EXPECT_FALSE(editor->id());
    editor->findChild<QLineEdit*>(u"agente-nome"_s)->setText(u"Clara"_s);
    editor->findChild<QPushButton*>(u"agente-salvar"_s)->click();
    // The editor closes by itself once the server has accepted the agent; on a refusal this wait
    // would run out.
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 20'000));
    ASSERT_EQ(servidor.mensagens.pedidos("POST", u"/atendente/agentes"_s).size(), 1);
    // Two agents in the example plus the new one, seen after the state has been reloaded.
    ASSERT_TRUE(apoio::girarAte([&] { return atendente().agentes().size() == 3; }, 20'000));
    // The id was not chosen by the test, so it is read back from the state, where the new agent
    // stands last.
    const QString id = json::formaDeTexto(atendente().agentes().last().value("id", Json()));
    girar(30);
    ASSERT_TRUE(pagina->findChild<QWidget*>(u"atendente-agente-"_s + id));
    // A card opens its agent.
    QTest::mouseClick(pagina->findChild<QWidget*>(u"atendente-agente-ag1"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) != nullptr; }, 5'000));
    editor = largura::painelAberto(janela.get())->findChild<AgenteEditorPage*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->id(), std::optional<QString>(u"ag1"_s));
    EXPECT_EQ(editor->findChild<QLineEdit*>(u"agente-nome"_s)->text(), u"Aurora"_s);
    // Nothing was edited, so going back closes the panel without a question.
    editor->findChild<QToolButton*>(u"agente-voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(janela.get()) == nullptr; }, 5'000));
}

} // namespace
