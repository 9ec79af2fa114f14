/*
 * Drives AreaTrabalho, which keeps a panel and dock layout per conversation, against a test store
 * and a set of readings held by the fixture. A case sets the open conversation, code mode and zu
 * through instalar, calls the work area, then checks its getters, the number of mudou signals and
 * the JSON that reached the store. Changing the readings reaches a work area that is already
 * built, while stored data comes in through carregar. Two free functions of area_trabalho, the
 * mosaic ceiling and the panel activity, are checked from tables of inputs without the fixture's
 * state.
 */
#include "ui/base/area_trabalho.h"

#include "apoio/area_de_teste.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The work area is a member, so it is built before SetUp opens the test store. Its constructor
// therefore cannot count on that store, and cases that need stored data write it first and then
// call carregar.
class Area : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        instalar(u"c1"_s, true, false);
    }

    // Overwrites the readings in place and does not touch the work area. A case can switch
    // conversation or mode halfway, and the next getter must answer for the new readings.
    void instalar(std::optional<QString> aberta, bool codigo, bool zu) {
        leituras.aberta = std::move(aberta);
        leituras.codigo = codigo;
        leituras.zu = zu;
    }
    // Waits for the write to finish, so that a carregar right after it finds the new value.
    static void gravar(const Json& j) { apoio::aguardar(servicos::store().setAreaTrabalho(j)); }
    // Gives a null Json when nothing is stored. contains() is false on null, so a check that a key
    // is absent also passes when nothing was saved at all.
    static Json salvo() {
        // The write is not awaited by the work area: let it land.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return servicos::store().areaTrabalho().value_or(Json());
    }
    AreaTrabalho& area() { return *_area; }
    // A fresh work area in place of the case's, on the same readings: nothing of the old one kept.
    void outraArea() { _area = std::make_unique<AreaTrabalho>(leituras); }

    // The case's own work area, on readings it sets.
    apoio::LeiturasDaArea leituras;
    // Must stay below leituras: members are built in declaration order and destroyed in reverse,
    // so the readings exist for the whole life of the work area that uses them.
    std::unique_ptr<AreaTrabalho> _area = std::make_unique<AreaTrabalho>(leituras);
};

} // namespace

TEST_F(Area, LoadingKeepsSizesInBoundsAndUnknownPanelsAsSummary) {
    // The height 50 is below the lower bound and comes back as 140, the width 1000 is above the
    // upper one and comes back as 720, and the explorer width is missing, so it takes its default
    // of 280.
    gravar(Json{{"altura", 50},
                {"largura", 1000},
                {"porConversa",
                 {{"c1", {{"doca", true}, {"painel", true}, {"qual", "terminal"}}},
                  {"c2", {{"doca", "sim"}, {"painel", 1}, {"qual", "inexistente"}}},
                  {"c3", 7}}}});
    QSignalSpy mudou(&area(), &AreaTrabalho::mudou);
    area().carregar();
    EXPECT_EQ(area().alturaDaDoca(), 140);
    EXPECT_EQ(area().larguraDoPainel(), 720);
    EXPECT_EQ(area().larguraDoExplorador(), 280);
    ASSERT_TRUE(area().layoutDe(u"c1"_s));
    EXPECT_EQ(area().layoutDe(u"c1"_s)->qual, Painel::terminal);
    EXPECT_TRUE(area().layoutDe(u"c1"_s)->doca);
    // The c2 entry is kept although each field in it is wrong: "sim" and 1 are not booleans and
    // count as false, and the unknown panel name falls back to resumo.
    ASSERT_TRUE(area().layoutDe(u"c2"_s));
    EXPECT_EQ(area().layoutDe(u"c2"_s)->qual, Painel::resumo);
    EXPECT_FALSE(area().layoutDe(u"c2"_s)->doca);
    EXPECT_FALSE(area().layoutDe(u"c2"_s)->painel);
    // An entry that is not an object, here the number 7, gives no layout at all, unlike c2.
    EXPECT_FALSE(area().layoutDe(u"c3"_s));
    // Loading is silent: listeners of mudou are not told about values read from the store.
    EXPECT_EQ(mudou.count(), 0);

    // Nothing stored, or not an object: the defaults.
    for (const Json& j : {Json(), Json::array({1}), Json{{"porConversa", 3}}}) {
        // The previous area holds 140 and 720 from the load above. A new one makes sure the sizes
        // checked below are not leftovers.
        outraArea();
        // The null value stands for no stored entry, so the key is removed instead of a null being
        // written. The last value is an object whose porConversa has the wrong type, and it must
        // not stop the load either.
        if (j.is_null())
            apoio::aguardar(servicos::store().preferencias().remover(u"area_trabalho"_s));
        else
            gravar(j);
        area().carregar();
        EXPECT_EQ(area().alturaDaDoca(), 260);
        EXPECT_EQ(area().larguraDoPainel(), 380);
        EXPECT_EQ(area().larguraDoExplorador(), 280);
    }
}

// Below a width of 680 the ceiling is 0 whatever the height, as in 600x900 and 679x600. From 680
// on the height decides: 600 gives 3, 599 and 300 give 1, and 250 gives 0. The pairs 680/679 and
// 600/599 pin the limits as inclusive.
TEST_F(Area, TheMosaicCeilingFollowsTheSpace) {
    struct Caso {
        double largura, altura;
        int teto;
    };
    for (const Caso& c : {Caso{1000, 650, 3}, Caso{1000, 450, 1}, Caso{1000, 250, 0}, Caso{600, 900, 0},
                          Caso{680, 600, 3}, Caso{679, 600, 0}, Caso{1000, 300, 1}, Caso{1000, 599, 1}}) {
        SCOPED_TRACE(std::to_string(c.largura) + "x" + std::to_string(c.altura));
        EXPECT_EQ(area_trabalho::tetoDoMosaicoParaEspaco(c.largura, c.altura), c.teto);
    }
}

TEST_F(Area, TheMosaicRefusesRepeatsAndIdsBeyondTheCeiling) {
    QSignalSpy mudou(&area(), &AreaTrabalho::mudou);
    // Five requests give three changes: the second "a" is a repeat, and "d" comes when the mosaic
    // already holds three ids. Refused requests emit nothing.
    for (const QString& id : {u"a"_s, u"b"_s, u"a"_s, u"c"_s, u"d"_s})
        area().abrirNoMosaico(id);
    EXPECT_EQ(area().mosaico(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(mudou.count(), 3);
    // The ceiling already is 3, so setting it again is no change and the count stays at 3.
    area().ajustarTetoDoMosaico(3);
    EXPECT_EQ(mudou.count(), 3);
    area().ajustarTetoDoMosaico(1);
    // The ceiling limits what is visible and not what is kept: the first id shows, while b and c
    // stay in mosaico() for when the space returns.
    EXPECT_EQ(area().mosaicoVisivel(), QStringList{u"a"_s});
    area().abrirNoMosaico(u"d"_s);
    EXPECT_EQ(area().mosaico().size(), 3) << "no room above the ceiling";
    // A shrink for a moment loses nothing.
    area().ajustarTetoDoMosaico(0);
    EXPECT_TRUE(area().mosaicoVisivel().isEmpty());
    area().ajustarTetoDoMosaico(3);
    EXPECT_EQ(area().mosaicoVisivel(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    area().fecharDoMosaico(u"z"_s);
    // Three openings plus the ceiling going to 1, to 0 and back to 3 make 6. The refused "d" and
    // the closing of "z", which was not there, add nothing.
    EXPECT_EQ(mudou.count(), 6);
    // The mosaic lives in memory only.
    EXPECT_FALSE(salvo().contains("mosaico"));
}

TEST_F(Area, ProjectAndTerminalPanelsAndTheDockNeedCodeModeOutsideZu) {
    struct Caso {
        const char* nome;
        std::optional<QString> aberta;
        bool codigo, zu;
        bool permitido;
    };
    for (const Caso& c :
         {Caso{"code", u"c1"_s, true, false, true}, Caso{"chat", u"c1"_s, false, false, false},
          Caso{"zu", u"c1"_s, true, true, false}, Caso{"none open", std::nullopt, false, false, false}}) {
        SCOPED_TRACE(c.nome);
        // Each row starts from a new area and an empty store, since a layout left by an earlier
        // row would spoil both the count and the has_value check. The spy comes last and is tied
        // to this row's area.
        outraArea();
        apoio::aguardar(servicos::store().preferencias().remover(u"area_trabalho"_s));
        instalar(c.aberta, c.codigo, c.zu);
        QSignalSpy mudou(&area(), &AreaTrabalho::mudou);
        area().abrirPainelEm(Painel::projeto);
        area().alternarDoca();
        // The project panel is open at this point, and asking for another kind switches to it
        // instead of closing. The allowed row thus ends with the panel open after three changes:
        // project, dock, terminal.
        area().abrirPainelEm(Painel::terminal);
        EXPECT_EQ(area().painelAberto(), c.permitido);
        EXPECT_EQ(area().docaAberta(), c.permitido);
        EXPECT_EQ(mudou.count(), c.permitido ? 3 : 0);
        // A refused call must leave the store untouched, and not merely write a closed layout.
        EXPECT_EQ(servicos::store().areaTrabalho().has_value(), c.permitido);
        // Other panels are always allowed; without a conversation they go to "_avulsa".
        area().mostrarPainelEm(Painel::resumo);
        EXPECT_TRUE(area().painelAberto());
        EXPECT_TRUE(salvo()["porConversa"].contains(c.aberta ? c.aberta->toStdString() : "_avulsa"));
    }
    // Leaving code mode hides the terminal panel without changing the layout.
    outraArea();
    instalar(u"c1"_s, true, false);
    area().abrirPainelEm(Painel::terminal);
    EXPECT_TRUE(area().painelAberto());
    // No method of the work area runs between these checks. painelAberto has to combine the kept
    // layout with the current readings each time it is asked, which is why the panel returns by
    // itself with code mode.
    instalar(u"c1"_s, false, false);
    EXPECT_FALSE(area().painelAberto());
    EXPECT_EQ(area().atual().qual, Painel::terminal);
    instalar(u"c1"_s, true, false);
    EXPECT_TRUE(area().painelAberto());
}

TEST_F(Area, ShowingTheOpenPanelWritesNothingAndOpeningItAgainClosesIt) {
    // Comes before the spy, so the first opening is not counted below.
    area().mostrarPainelEm(Painel::tarefas);
    QSignalSpy mudou(&area(), &AreaTrabalho::mudou);
    area().mostrarPainelEm(Painel::tarefas);
    EXPECT_EQ(mudou.count(), 0);
    // mostrarPainelEm can be repeated without effect, but abrirPainelEm on the open panel toggles
    // it shut. The kind stays tarefas in the layout and in the saved JSON, with only painel turned
    // false.
    area().abrirPainelEm(Painel::tarefas);
    EXPECT_FALSE(area().painelAberto());
    EXPECT_EQ(area().atual().qual, Painel::tarefas);
    const Json j = salvo();
    EXPECT_EQ(j["porConversa"]["c1"], (Json{{"doca", false}, {"painel", false}, {"qual", "tarefas"}}));
    EXPECT_EQ(j["altura"], 260.0);

    // Resizing saves on every call, clamped.
    area().redimensionarPainel(-1000);
    area().redimensionarDoca(-30);
    area().redimensionarExplorador(-500);
    EXPECT_EQ(area().larguraDoPainel(), 720);
    EXPECT_EQ(area().alturaDaDoca(), 290);
    EXPECT_EQ(area().larguraDoExplorador(), 200);
    // One change for closing the panel and one for each of the three resizes, clamped or not.
    EXPECT_EQ(mudou.count(), 4);
    EXPECT_EQ(salvo()["largura"], 720.0);
}

TEST_F(Area, ForgettingADeletedConversationDropsItsLayoutAndSaves) {
    area().mostrarPainelEm(Painel::resumo);
    area().abrirNoMosaico(u"c1"_s);
    area().abrirNoMosaico(u"c2"_s);
    // Discarding reaches both places that know the id, the mosaic and the layouts, and the store
    // must lose the entry too. c2 stays in the mosaic.
    area().descartar(u"c1"_s);
    EXPECT_EQ(area().mosaico(), QStringList{u"c2"_s});
    EXPECT_FALSE(area().layoutDe(u"c1"_s));
    EXPECT_FALSE(salvo()["porConversa"].contains("c1"));
    // A conversation without a layout: nothing written.
    QSignalSpy mudou(&area(), &AreaTrabalho::mudou);
    area().descartar(u"nunca"_s);
    EXPECT_EQ(mudou.count(), 0);
}

TEST(AtividadeDoPainel, EachKindCountsItsOwnWork) {
    using area_trabalho::EntradasDaAtividade;
    const QStringList cento50(150, u"editar_arquivo"_s);
    // One list serves several panels. The two ler_arquivo count for projeto, rodar_comando and
    // validar_projeto for terminal, and pesquisar_internet for navegador. The unknown name adds to
    // none of them.
    const QStringList misturadas = {u"ler_arquivo"_s,        u"rodar_comando"_s, u"ler_arquivo"_s,
                                    u"pesquisar_internet"_s, u"desconhecida"_s,  u"validar_projeto"_s};
    // Sets inputs of several panels at once, so a panel that reads a field belonging to another
    // one gives a wrong result in the table.
    EntradasDaAtividade tudo;
    tudo.tarefasRodando = 4;
    tudo.processosRodando = 2;
    tudo.falhasNaoVistas = 3;
    tudo.terminalLigado = tudo.terminalConectando = tudo.terminalFalhou = tudo.navegadorCarregando = true;
    EntradasDaAtividade soFalhas;
    soFalhas.falhasNaoVistas = 1;
    EntradasDaAtividade doisProcessos;
    doisProcessos.processosRodando = 2;
    EntradasDaAtividade terminalLigado;
    terminalLigado.terminalLigado = true;
    EntradasDaAtividade carregando;
    carregando.navegadorCarregando = true;
    // The arguments follow the field order of AtividadeDoPainel, since the aggregate is filled by
    // position. Reordering its fields means reordering these too.
    const auto atividade = [](bool ocupado, int contagem, bool ligado = false, bool conectando = false,
                              bool falhou = false, bool falha = false) {
        return AtividadeDoPainel{ocupado, contagem, ligado, conectando, falhou, falha};
    };
    struct Caso {
        const char* nome;
        QStringList ferramentas;
        Painel painel;
        EntradasDaAtividade entradas;
        AtividadeDoPainel esperada;
    };
    // Terminal adds running processes to its tools, so two processes and two command tools give 4.
    // Its connection flags are copied and do not make it busy. Navegador can be busy with a count
    // of 0 while a page loads. Tarefas reports an unseen failure only when no task runs: with 4
    // running and 3 failures it shows just the 4. An empty expected value means idle with no
    // lights.
    const Caso casos[] = {
        {"one file read", {u"ler_arquivo"_s}, Painel::projeto, {}, atividade(true, 1)},
        {"150 file tools", cento50, Painel::projeto, {}, atividade(true, 150)},
        {"a tool running twice counts twice", misturadas, Painel::projeto, tudo, atividade(true, 2)},
        {"commands of the terminal", misturadas, Painel::terminal, doisProcessos, atividade(true, 4)},
        {"two command tasks and rodar_comando",
         {u"rodar_comando"_s},
         Painel::terminal,
         doisProcessos,
         atividade(true, 3)},
        {"processes alone keep it busy", {}, Painel::terminal, doisProcessos, atividade(true, 2)},
        {"a running shell is a light, not work",
         {},
         Painel::terminal,
         terminalLigado,
         atividade(false, 0, true)},
        {"terminal flags pass through", {}, Painel::terminal, tudo, atividade(true, 2, true, true, true)},
        {"web tools", misturadas, Painel::navegador, {}, atividade(true, 1)},
        {"a loading page without tools", {}, Painel::navegador, carregando, atividade(true, 0)},
        {"running tasks hide the failure", {}, Painel::tarefas, tudo, atividade(true, 4)},
        {"an unseen failure while nothing runs",
         {},
         Painel::tarefas,
         soFalhas,
         atividade(false, 0, false, false, false, true)},
        {"the viewer shows nothing", misturadas, Painel::arquivo, tudo, {}},
        {"the library shows nothing", misturadas, Painel::biblioteca, tudo, {}},
        {"the summary shows nothing", misturadas, Painel::resumo, tudo, {}},
        {"nothing running", {}, Painel::projeto, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const AtividadeDoPainel a =
            area_trabalho::calcularAtividadeDoPainel(c.ferramentas, c.painel, c.entradas);
        // Compared field by field, so a failure names the field as well as the row.
        EXPECT_EQ(a.ocupado, c.esperada.ocupado);
        EXPECT_EQ(a.contagem, c.esperada.contagem);
        EXPECT_EQ(a.terminalLigado, c.esperada.terminalLigado);
        EXPECT_EQ(a.terminalConectando, c.esperada.terminalConectando);
        EXPECT_EQ(a.terminalFalhou, c.esperada.terminalFalhou);
        EXPECT_EQ(a.falhaNaoVista, c.esperada.falhaNaoVista);
    }
}

// A conversation only looked at leaves no layout behind: after many conversations opened,
// memory and the saved settings hold the layouts someone changed, not one per conversation.
TEST_F(Area, OnlyChangedLayoutsAreKeptAndSaved) {
    // These getters must answer with the defaults without creating an entry. layoutDe staying
    // empty right after them shows that reading leaves no trace.
    for (int i = 0; i < 50; ++i) {
        instalar(u"vista-%1"_s.arg(i), true, false);
        EXPECT_FALSE(area().painelAberto());
        EXPECT_FALSE(area().docaAberta());
        EXPECT_EQ(area().atual().qual, Painel::resumo);
        EXPECT_FALSE(area().layoutDe(u"vista-%1"_s.arg(i)));
    }
    instalar(u"c1"_s, true, false);
    area().alternarDoca();
    instalar(u"c2"_s, true, false);
    // The panel starts closed, so this opens it even though resumo is already the default kind.
    // The second call closes it, the layout equals the default again, and c2 must vanish from the
    // saved JSON.
    area().abrirPainelEm(Painel::resumo);
    // Closed again: back to how a new conversation looks.
    area().abrirPainelEm(Painel::resumo);
    EXPECT_FALSE(area().painelAberto());
    const Json j = salvo();
    ASSERT_TRUE(j["porConversa"].is_object());
    EXPECT_EQ(j["porConversa"], (Json{{"c1", {{"doca", true}, {"painel", false}, {"qual", "resumo"}}}}));
    // c2 is still the open conversation here, so the dock opened in c1 must not show until c1 is
    // back.
    EXPECT_FALSE(area().docaAberta());
    instalar(u"c1"_s, true, false);
    EXPECT_TRUE(area().docaAberta());
}
