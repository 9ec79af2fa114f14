// The team inbox's rooms in the inbox page's list: which rooms each filter, origin, search and
// customer-service choice lets through, their rows among the channel conversations, opening one
// beside the list, as a page of its own or (a shared AI room) in its own chat, a room that left
// the inbox, and the page's `sala` parameter, also for a room the inbox does not list.

#include "ui/mensagens/mensagens_page.h"

#include "mensagens/mensagens_apoio.h"

#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QStackedWidget>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Builds a room record as the team inbox lists it, with defaults for a read, unarchived room of
// team e1. Keys in resto replace the defaults, so {"nao_lidas", 3} turns the 0 into 3.
Json sala(const QString& id, const QString& tipo, const QString& nome, Json resto = Json::object()) {
    Json s = {{"id", json::js(id)},        {"tipo", json::js(tipo)},  {"nome", json::js(nome)},
              {"equipe_id", "e1"},         {"equipe_nome", "Aurora"}, {"nao_lidas", 0},
              {"atividade", 1'700'000'000}};
    // Replacement is by top-level key, so a nested object such as "ultima" is set whole, not
    // merged.
    for (auto it = resto.begin(); it != resto.end(); ++it)
        s[it.key()] = it.value();
    return s;
}

QList<ConversaDaCaixa> salas(const Json& lista) {
    QList<ConversaDaCaixa> r;
    for (const Json& s : lista)
        r << ConversaDaCaixa{s};
    return r;
}

// Fixture that puts a real inbox page in a navigator and replaces the team's services with lambdas
// that record their calls. The tests fill the shared team inbox with caixaCom(), open the page
// with abrirPagina() and read its rows, its panel and the recorded calls.
class SalasNaCaixa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        // The team inbox belongs to the whole process, so it is rebuilt before and after each test
        // to keep rooms from carrying over.
        partes_da_raiz::refazerCaixaDaEquipe();
        nav = std::make_unique<Navegador>(nullptr, false);
        // Wide enough for a room to open beside the list; one test narrows the window to 700 to
        // get the other layout.
        nav->resize(1100, 760);
        nav->show();
    }
    void TearDown() override {
        // The page holds a pointer to the team inbox, so it is destroyed, and pending events run,
        // before the inbox is rebuilt below.
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        partes_da_raiz::refazerCaixaDaEquipe();
        MensagensBase::TearDown();
    }
    // Applies a whole inbox, not a change to it: a room missing from the new list has left. The
    // top-level unread total stays 0 even when rooms have unread messages, so the counts tested
    // come from the rooms.
    static void caixaCom(const Json& conversas) {
        servicos::caixaDaEquipe().aplicar(
            Json{{"conversas", conversas}, {"convites", Json::array()}, {"nao_lidas", 0}, {"seq", 1}});
    }
    MensagensPage& abrirPagina(MensagensPage::Parametros p = {}) {
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        s.caixaDaEquipe = &servicos::caixaDaEquipe();
        // Stands for the room's view. The text recorded, such as "r1|e1|embutida", tells which
        // room, which team and whether it was asked for beside the list or as a page.
        s.salaDaEquipe = [this](QString id, QString equipe, bool embutida,
                                std::function<void()> fechar) -> QWidget* {
            feitas << id + u'|' + equipe + (embutida ? u"|embutida"_s : u"|pagina"_s);
            // Kept so that a test can trigger the room's own close action; each new opening
            // replaces it.
            fecharSala = std::move(fechar);
            // The label is given no object name here, so the "mensagens-sala-" names the tests
            // look for are set by the page.
            return new QLabel(u"sala "_s + id);
        };
        s.abrirSalaDeIa = [this](QWidget*, QString id, QString equipe) -> QCoro::Task<> {
            deIa << id + u'|' + equipe;
            co_return;
        };
        s.buscarSala = [this](QString id) -> QCoro::Task<Json> {
            buscadas << id;
            // With no answer prepared the fetch fails. The exception travels in the task to the
            // page, which turns it into text with textoDoErroDaEquipe.
            if (!respostaDaSala) throw std::runtime_error("falha simulada");
            // A copy: the answer serves every page of the test.
            Json resposta = *respostaDaSala;
            co_return resposta;
        };
        s.textoDoErroDaEquipe = [](std::exception_ptr) { return u"A equipe não respondeu."_s; };
        s.escolherEquipe = [](QString) -> QCoro::Task<> { co_return; };
        // Read when the page asks, so a test must fill equipesDaPagina before it opens the page.
        s.equipes = [this] { return equipesDaPagina; };
        pagina = new MensagensPage(std::move(p), s);
        // The navigator takes the new page as its start page and the fixture never deletes it. A
        // test may open several pages in turn, and each is read only until the next call.
        nav->definirInicio(pagina);
        // EXPECT and not ASSERT, since the function returns a reference. The wait covers the
        // page's first load only; a room given as a parameter may open later.
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        girar(30);
        return *pagina;
    }
    // Keys of the rows in the order shown, so comparing the list checks the sorting as well as the
    // content.
    QStringList chaves() const {
        QStringList r;
        for (const LinhaExibida& l : pagina->modelo().linhas())
            r << l.chave;
        return r;
    }
    // Row of a key, or -1 when it is not listed. Tests look it up again before each tap, because
    // applying a new inbox can move the rows.
    int linhaDe(const QString& chave) const {
        for (int i = 0; i < pagina->modelo().rowCount(); ++i)
            if (pagina->modelo().linha(i)->chave == chave) return i;
        return -1;
    }
    // Object name of what the panel shows, and an empty text when the panel is missing or shows
    // nothing.
    QString noPainel() const {
        auto* painel = pagina->findChild<QStackedWidget*>(u"mensagens-painel"_s);
        return painel && painel->currentWidget() ? painel->currentWidget()->objectName() : QString();
    }

    std::unique_ptr<Navegador> nav;
    // Not owned here; it points to the page opened last.
    MensagensPage* pagina = nullptr;
    QStringList feitas, deIa, buscadas;
    std::function<void()> fecharSala;
    // Empty means that fetching a room fails.
    std::optional<Json> respostaDaSala;
    QList<ResumoEquipe> equipesDaPagina;
};

} // namespace

TEST_F(SalasNaCaixa, ARoomPassesTheFiltersAsItsStateOriginAndTextSay) {
    // Four rooms, each for a case: r1 is read and has a last message, r2 is unread, r3 is archived
    // with an unread message, and r4 belongs to another team and is archived through the other
    // key, arquivada_sala. Both keys must count as archived.
    const QList<ConversaDaCaixa> todas =
        salas(Json::array({sala(u"r1"_s, u"canal"_s, u"geral"_s, {{"ultima", {{"texto", "Vitrine NOVA"}}}}),
                           sala(u"r2"_s, u"grupo"_s, u"Compras"_s, {{"nao_lidas", 3}}),
                           sala(u"r3"_s, u"direta"_s, u"Bruno"_s, {{"arquivada", true}, {"nao_lidas", 1}}),
                           sala(u"r4"_s, u"ia"_s, u"Plano"_s,
                                {{"equipe_id", "e2"}, {"equipe_nome", "Sul"}, {"arquivada_sala", true}})}));
    // One row of the table: the choices made on the page and the ids that must pass, in order.
    struct Caso {
        const char* nome;
        FiltroDeMensagens filtro;
        QString origem, busca;
        bool atendimento;
        QStringList ids;
    };
    // The searches match one field each: the spaces around "vitrine nova" are trimmed and its case
    // ignored to find r1's last message, while "sul" appears only in r4's team name. A team's
    // origin is "@equipe:" followed by its id, so an account id can never match a room.
    const Caso casos[] = {
        {"todas", FiltroDeMensagens::todas, {}, {}, false, {u"r1"_s, u"r2"_s}},
        {"precisa de você", FiltroDeMensagens::precisaDeVoce, {}, {}, false, {u"r1"_s, u"r2"_s}},
        {"equipe", FiltroDeMensagens::equipe, {}, {}, false, {u"r1"_s, u"r2"_s}},
        {"não lidas: only unread, never archived", FiltroDeMensagens::naoLidas, {}, {}, false, {u"r2"_s}},
        {"concluídas: only archived", FiltroDeMensagens::concluidas, {}, {}, false, {u"r3"_s, u"r4"_s}},
        {"atribuídas shows no room", FiltroDeMensagens::atribuidas, {}, {}, false, {}},
        {"arquivadas do site shows no room", FiltroDeMensagens::arquivadasSite, {}, {}, false, {}},
        {"a team's origin", FiltroDeMensagens::concluidas, u"@equipe:e2"_s, {}, false, {u"r4"_s}},
        {"an account's origin matches no room", FiltroDeMensagens::todas, u"whatsapp:1"_s, {}, false, {}},
        {"search in the last message, any case",
         FiltroDeMensagens::todas,
         {},
         u"  vitrine nova "_s,
         false,
         {u"r1"_s}},
        {"search in the team's name", FiltroDeMensagens::concluidas, {}, u"sul"_s, false, {u"r4"_s}},
        {"a customer-service view hides every room", FiltroDeMensagens::todas, {}, {}, true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        filtros_mensagens::Escolha e;
        e.filtro = c.filtro;
        e.origem = c.origem;
        FiltroAtendimento atendimento;
        // Naming a view is enough to make this a customer-service choice; the other cases leave
        // the filter as constructed.
        if (c.atendimento) atendimento.visao = u"minhas"_s;
        QStringList ids;
        for (const ConversaDaCaixa& s : filtros_mensagens::salasFiltradas(todas, e, atendimento, c.busca))
            ids << s.id();
        EXPECT_EQ(ids, c.ids);
    }
    // Rooms are counted, not messages: r2 has 3 unread messages and adds 1.
    EXPECT_EQ(filtros_mensagens::salasNaoLidas(todas), 1)
        << "an archived room's unread messages do not count";
}

TEST_F(SalasNaCaixa, RoomsJoinTheListAndOpenBesideItAsAPageOrInTheirOwnChat) {
    carregarCom(Json::array({contaWhats()}));
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"5501"_s);
    // 100 s later than the rooms' default activity, so the conversation comes above r1, yet stays
    // below r2, which is older but pinned.
    c.ultimo_em = 1'700'000'100;
    c.estado = u"pessoa"_s;
    // Stored before the page is opened, so its first load finds the conversation.
    aguardar(banco()->gravarConversaParaTeste(c));
    caixaCom(Json::array({sala(u"r1"_s, u"canal"_s, u"geral"_s,
                               {{"ultima", {{"id", "m1"}, {"texto", "**Bom** dia"}}}, {"nao_lidas", 2}}),
                          sala(u"r2"_s, u"ia"_s, u"Plano de lançamento"_s, {{"fixada", true}})}));
    MensagensPage& p = abrirPagina();
    p.escolher(u"pilula-todas"_s);
    // Pinned first, then the most recent activity.
    EXPECT_EQ(chaves(), (QStringList{u"mensagens-equipe-r2"_s, u"mensagens-conversa-whatsapp:1-5501"_s,
                                     u"mensagens-equipe-r1"_s}));
    const LinhaExibida* geral = p.modelo().linha(linhaDe(u"mensagens-equipe-r1"_s));
    ASSERT_TRUE(geral);
    EXPECT_EQ(geral->previa, u"Bom dia"_s) << "the last message without its markup";
    EXPECT_EQ(geral->naoLidas, 2);
    EXPECT_EQ(geral->origem, u"Equipe · Aurora"_s);
    // r1 has two unread messages but adds one to the chip, which counts entries.
    auto* chip = p.findChild<QPushButton*>(u"pilula-nao-lidas"_s);
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->text(), u"Não lidas · 1"_s) << "the unread room counts";

    // Pictures in both themes, taken only when a folder is named; the light theme is put back
    // before the steps below go on.
    if (const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS"); !pasta.isEmpty()) {
        QDir().mkpath(pasta);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar(60);
            nav->grab().save(QDir(pasta).filePath(escuro ? u"salas_escuro.png"_s : u"salas_claro.png"_s));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    // Beside the list in a wide window; a conversation opened next takes its place.
    p.tocarNaLinha(linhaDe(u"mensagens-equipe-r1"_s), {});
    girar(30);
    EXPECT_EQ(feitas, QStringList{u"r1|e1|embutida"_s});
    EXPECT_EQ(noPainel(), u"mensagens-sala-r1"_s);
    EXPECT_TRUE(p.modelo().linha(linhaDe(u"mensagens-equipe-r1"_s))->destacada);
    p.tocarNaLinha(linhaDe(u"mensagens-conversa-whatsapp:1-5501"_s), {});
    girar(30);
    // Opening a conversation must also clear the open room, not merely cover it in the panel.
    EXPECT_FALSE(p.salaAberta());
    EXPECT_EQ(noPainel(), u"mensagens-aberta-whatsapp:1-5501"_s);

    // A shared AI room goes to its own chat, never to the panel.
    p.tocarNaLinha(linhaDe(u"mensagens-equipe-r2"_s), {});
    girar(30);
    EXPECT_EQ(deIa, QStringList{u"r2|e1"_s});
    // The count has not moved since r1 was opened, so no view was built for the AI room.
    EXPECT_EQ(feitas.size(), 1);

    // The room's own close action empties the panel.
    p.tocarNaLinha(linhaDe(u"mensagens-equipe-r1"_s), {});
    girar(30);
    // Stops the test here if the callback is empty, since calling an empty std::function throws.
    ASSERT_TRUE(fecharSala);
    fecharSala();
    girar(30);
    EXPECT_FALSE(p.salaAberta());
    EXPECT_EQ(noPainel(), QString());

    // Opened again, then gone from the team inbox: the panel lets it go.
    p.tocarNaLinha(linhaDe(u"mensagens-equipe-r1"_s), {});
    girar(30);
    ASSERT_TRUE(p.salaAberta());
    // The new inbox lists only r2, which is how r1 leaves while it is open.
    caixaCom(Json::array({sala(u"r2"_s, u"ia"_s, u"Plano de lançamento"_s)}));
    girar(30);
    EXPECT_FALSE(p.salaAberta());
    EXPECT_EQ(linhaDe(u"mensagens-equipe-r1"_s), -1);

    // A narrow window opens a room as a page of its own.
    caixaCom(Json::array({sala(u"r1"_s, u"canal"_s, u"geral"_s)}));
    // r1 is listed again first, as the previous step removed it. The resize needs a turn of the
    // event loop before the tap, or the page could still act on the wide layout.
    nav->resize(700, 760);
    girar(60);
    p.tocarNaLinha(linhaDe(u"mensagens-equipe-r1"_s), {});
    girar(30);
    // The same function builds the view in both layouts; only the embedded flag differs.
    EXPECT_EQ(feitas.last(), u"r1|e1|pagina"_s);
    ASSERT_TRUE(nav->paginaAtual());
    EXPECT_EQ(nav->paginaAtual()->objectName(), u"mensagens-sala-r1"_s);
}

TEST_F(SalasNaCaixa, TheRoomParameterOpensTheRoomAndFetchesOneTheInboxDoesNotList) {
    carregarCom(Json::array({contaWhats()}));
    caixaCom(Json::array({sala(u"r1"_s, u"grupo"_s, u"Compras"_s)}));
    MensagensPage::Parametros listada;
    listada.sala = u"r1"_s;
    MensagensPage& p = abrirPagina(listada);
    // The room opens on its own after the page has loaded, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(apoio::girarAte([&] { return p.salaAberta().has_value(); }, 20'000));
    EXPECT_TRUE(buscadas.isEmpty()) << "a room the inbox lists is not fetched";
    EXPECT_EQ(feitas, QStringList{u"r1|e1|embutida"_s});
    EXPECT_EQ(p.filtro(), FiltroDeMensagens::precisaDeVoce) << "a room keeps the list's own filter";

    // Not in the inbox: fetched from the team server; its team comes from the answer when the
    // page names none, else from the page.
    respostaDaSala = Json{{"sala", {{"nome", "Fora"}, {"tipo", "grupo"}, {"equipe_id", "e9"}}}};
    MensagensPage::Parametros fora;
    // The id has slashes and dots on purpose: it must reach the fetch unchanged. The answer
    // carries no id, so the room opened has to take it from the parameter.
    fora.sala = u"r9/../x"_s;
    MensagensPage& q = abrirPagina(fora);
    ASSERT_TRUE(apoio::girarAte([&] { return q.salaAberta().has_value(); }, 20'000));
    EXPECT_EQ(buscadas, QStringList{u"r9/../x"_s});
    EXPECT_EQ(q.salaAberta()->id(), u"r9/../x"_s);
    EXPECT_EQ(q.salaAberta()->equipeId(), u"e9"_s);
    MensagensPage::Parametros daEquipe;
    daEquipe.sala = u"r9"_s;
    // The page names e1 while the answer says e9; the page's team wins.
    daEquipe.equipe = u"e1"_s;
    MensagensPage& r = abrirPagina(daEquipe);
    ASSERT_TRUE(apoio::girarAte([&] { return r.salaAberta().has_value(); }, 20'000));
    EXPECT_EQ(r.salaAberta()->equipeId(), u"e1"_s);
    EXPECT_EQ(r.salaAberta()->nome(), u"Fora"_s) << r.salaAberta()->sala.dump();

    // A room that cannot be fetched: the team's sentence, and nothing opens.
    respostaDaSala.reset();
    MensagensPage::Parametros falha;
    falha.sala = u"r8"_s;
    MensagensPage& f = abrirPagina(falha);
    // The fetch can fail after the page counts as loaded, so the wait is for the notice itself.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return AvisoNoTopo::avisosVisiveis().contains(u"A equipe não respondeu."_s); }, 20'000));
    EXPECT_FALSE(f.salaAberta());

    // An invitation opens the team settings and no room, even with a room given.
    buscadas.clear();
    // Cleared of the rooms opened by the earlier pages, so the last check speaks for this page
    // alone.
    feitas.clear();
    MensagensPage::Parametros convite;
    convite.sala = u"r1"_s;
    convite.convite = u"tok"_s;
    MensagensPage& g = abrirPagina(convite);
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives a
    // wrongly opened room the chance to appear.
    girar(200);
    EXPECT_FALSE(g.salaAberta());
    EXPECT_TRUE(feitas.isEmpty());
}

TEST_F(SalasNaCaixa, EachTeamIsAnOriginThatKeepsOnlyItsRooms) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s)}));
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"5501"_s);
    c.ultimo_em = 1'700'000'100;
    c.estado = u"pessoa"_s;
    aguardar(banco()->gravarConversaParaTeste(c));
    caixaCom(
        Json::array({sala(u"r1"_s, u"canal"_s, u"geral"_s),
                     sala(u"r2"_s, u"grupo"_s, u"Arquivo"_s, {{"arquivada", true}}),
                     sala(u"r3"_s, u"canal"_s, u"sul"_s, {{"equipe_id", "e2"}, {"equipe_nome", "Sul"}})}));
    // The second name differs from the "Sul" written in its room, so the label checked below must
    // come from this list. Its "&" must also reach the entry unchanged, although Qt reads that
    // sign as a shortcut mark in some widgets.
    equipesDaPagina = {ResumoEquipe{u"e1"_s, u"Aurora"_s}, ResumoEquipe{u"e2"_s, u"Sul & Cia"_s}};
    MensagensPage& p = abrirPagina();
    const auto entradas = p.entradasDoFiltro();
    // The count takes the archived rooms too.
    EXPECT_TRUE(entradas.contains(std::pair{u"origem:@equipe:e1"_s, u"Equipe · Aurora (2)"_s}));
    EXPECT_TRUE(entradas.contains(std::pair{u"origem:@equipe:e2"_s, u"Equipe · Sul & Cia (1)"_s}));
    p.escolher(u"pilula-todas"_s);
    // The origin is combined with the pill chosen above: it narrows the list and does not replace
    // the filter.
    p.escolher(u"origem:@equipe:e2"_s);
    EXPECT_EQ(chaves(), QStringList{u"mensagens-equipe-r3"_s}) << "a team's origin lists no conversation";
    // Nothing after the colon removes the origin. The three rows are the conversation, r1 and r3;
    // r2 is counted in its team's label but stays hidden here because it is archived.
    p.escolher(u"origem:"_s);
    EXPECT_EQ(chaves().size(), 3);
}
