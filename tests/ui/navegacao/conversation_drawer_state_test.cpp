/*
 * Checks how the drawer's state object reacts to the rest of the application: cloud sessions,
 * folder checks, projects, tasks, the mosaic and the unread count. The fixture rebuilds the shared
 * services around a manual clock, an in-memory vault and a simulated account, then creates the
 * state over a plain widget. Tests set up the account and conversations first, call iniciar(), and
 * watch the state's fields together with the number of reconstruir signals. Work put off until
 * after the first frame needs the event loop to turn, and periodic work needs the manual clock to
 * be advanced.
 */
#include "apoio/banco_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "ui/navegacao/conversation_drawer_state.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_simulada.h"
#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/conversas/status_na_lista.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class FiacaoDaGaveta : public ::testing::Test {
public:
    // Order matters here: the manual clock goes in before anything can read the time, and the
    // preferences file is removed before init() so that the store starts without earlier settings.
    void SetUp() override {
        relogio::RelogioManual::instalar();
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        apoio::aguardar(servicos::store().init());
        apoio::reiniciarBanco({pasta.path()});
        apoio::raizNova();
        objetosDaRaiz().refazerProjetosParaTeste();
        partes_da_raiz::refazerTarefas();
        ASSERT_TRUE(apoio::aguardar(servicos::store().setContaLocal(u"eu"_qs)));
        gaveta.resize(300, 600);
        gaveta.show();
    }
    void TearDown() override {
        // The state goes first, because it listens to the objects that the next lines rebuild.
        estado.reset();
        apoio::raizNova();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::reiniciarBanco();
        relogio::RelogioManual::desinstalar();
    }
    static AppState& e() { return AppState::instance(); }
    // Signing in takes two parts: a profile with zuSync that points at the simulated account, and
    // a key stored under the same profile id, "p1".
    void entrar() {
        ProviderProfile p;
        p.id = u"p1"_qs;
        p.name = u"Conta"_qs;
        p.baseUrl = conta.base();
        p.model = u"m"_qs;
        p.zuSync = true;
        e().provedores().definirProvedores({p});
        apoio::aguardar(servicos::store().writeKey(u"p1"_qs, u"chave-1"_qs));
    }
    // Replaces the whole list with one conversation. An empty project means that it sits outside
    // any folder.
    static void umaConversa(const QString& projeto) {
        Conversation c(u"c1"_qs, u"c1"_qs, u"p1"_qs, u"m"_qs, 1, 1, u"eu"_qs);
        c.projeto = projeto;
        e().lista().definirConversasParaTeste({c});
    }
    void iniciar(bool embutida = false) {
        estado = std::make_unique<ConversationDrawerState>(&gaveta, embutida);
        // The spy is attached before initState(), so signals sent during the start are counted
        // too. Tests therefore compare with a count taken just before the change they make.
        reconstrucoes = std::make_unique<QSignalSpy>(estado.get(), &ConversationDrawerState::reconstruir);
        estado->initState();
    }
    // Lets the after-first-frame work run to its end.
    void assentar() {
        // The condition is never met, so the loop turns for the full limit. This gives unwanted
        // work time to show up in tests that expect nothing to happen.
        apoio::girarAte([] { return false; }, 100);
    }
    int pedidosDaNuvem() const { return conta.pedidos("GET", u"/ssh-nuvem/sessoes"_qs); }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    QTemporaryDir pasta;
    apoio::ContaSimulada conta;
    QWidget gaveta;
    std::unique_ptr<ConversationDrawerState> estado;
    std::unique_ptr<QSignalSpy> reconstrucoes;
};

} // namespace

TEST_F(FiacaoDaGaveta, NoConversationInAFolderMeansNoCloudLookUp) {
    entrar();
    umaConversa(QString());
    iniciar();
    assentar();
    // The person is signed in, so the missing folder is the one thing that holds the request back.
    EXPECT_EQ(pedidosDaNuvem(), 0);
    EXPECT_TRUE(estado->sessoesDaNuvem.isEmpty());
}

TEST_F(FiacaoDaGaveta, ASignedOutPersonGetsNoCloudLookUp) {
    umaConversa(u"servidor"_qs);
    iniciar();
    assentar();
    // The reverse case: there is a folder but no account. Requests to any address are counted, not
    // just those for the cloud sessions.
    EXPECT_EQ(conta.servidor.pedidos().size(), 0);
}

TEST_F(FiacaoDaGaveta, TheCloudSessionsFillTheMapAndAFailureEmptiesIt) {
    entrar();
    umaConversa(u"servidor"_qs);
    // The state becomes a flag per host: "ligada" is stored as true and "parada" as false, so a
    // stopped session is still in the map.
    conta.sessoesDaNuvem = Json{{"data", Json::array({{{"host", "vps-1.lumora"}, {"estado", "ligada"}},
                                                      {{"host", "vps-2.lumora"}, {"estado", "parada"}}})}};
    iniciar();
    ASSERT_TRUE(apoio::girarAte([&] { return !estado->sessoesDaNuvem.isEmpty(); }));
    EXPECT_EQ(estado->sessoesDaNuvem,
              (QHash<QString, bool>{{u"vps-1.lumora"_qs, true}, {u"vps-2.lumora"_qs, false}}));
    EXPECT_GE(reconstrucoes->count(), 1);
    EXPECT_EQ(pedidosDaNuvem(), 1);

    // From here on the same address answers 503. The sessions already known must be dropped
    // instead of being shown as current, with a single rebuild.
    conta.servidor.roteirizar("GET", u"/ssh-nuvem/sessoes"_qs, apoio::Roteiro::json(503, "{}"));
    const int antes = reconstrucoes->count();
    apoio::aguardar(estado->olharNuvemParaTeste());
    EXPECT_TRUE(estado->sessoesDaNuvem.isEmpty());
    EXPECT_EQ(reconstrucoes->count(), antes + 1);
}

TEST_F(FiacaoDaGaveta, FoldersAreCheckedAfterTheFirstFrameAndEveryMinuteInTheForeground) {
    Projeto p;
    p.nome = u"app"_qs;
    p.caminho = pasta.path();
    servicos::projetos().registrar(p);
    // Gives 0 while the folder has no recorded check, which is how the test tells "not yet
    // checked" from a real stamp.
    const auto verificada = [] {
        const auto estadoDaPasta = servicos::projetos().porNome(u"app"_qs)->pastaEstado;
        return estadoDaPasta ? estadoDaPasta->verificadaEm : 0;
    };
    const qint64 inicio = relogio::agoraMs();
    iniciar();
    EXPECT_EQ(verificada(), 0) << "nothing before the first frame";
    ASSERT_TRUE(apoio::girarAte([&] { return verificada() == inicio; }));

    // In the background the ticks do nothing.
    e().definirEmPrimeiroPlano(false);
    avancar(60'000);
    avancar(60'000);
    assentar();
    EXPECT_EQ(verificada(), inicio);

    // The first tick back in the foreground checks again.
    e().definirEmPrimeiroPlano(true);
    avancar(60'000);
    // The stamp counts the background minutes too: 60'000 three times is 180'000 after the start,
    // although the first two ticks checked nothing.
    ASSERT_TRUE(apoio::girarAte([&] { return verificada() == inicio + 180'000; }));
}

TEST_F(FiacaoDaGaveta, AChangeOfProjectsRecomputesRowsAndTabsButNotCounts) {
    iniciar();
    int linhas = 0, contagens = 0, abas = 0;
    // The sources are held in locals so that each pass hands over the same lists and the same key.
    // A second computation can then come only from the state having discarded its stored result.
    const QList<models::LinhaDaLista> fonteDasLinhas = e().lista().linhas();
    const QList<models::LinhaDaLista> fonteDasContagens = e().lista().linhas();
    const QMap<QString, int> fonteDasAbas = e().lista().contagemPorProjeto();
    const auto obterTudo = [&] {
        estado->linhas.obter(fonteDasLinhas, {1}, [&] {
            ++linhas;
            return QList<conversation_drawer::LinhaDaGaveta>();
        });
        estado->contagens.obter(fonteDasContagens, {1}, [&] {
            ++contagens;
            return QList<int>{3};
        });
        estado->abas.obter(fonteDasAbas, {1}, [&] {
            ++abas;
            return QList<AbaDaGaveta>{{u"Tudo"_qs, 0, 3}};
        });
    };
    obterTudo();
    obterTudo();
    // Two passes but three computations, one per cache: the second pass is answered from what was
    // stored.
    EXPECT_EQ(linhas + contagens + abas, 3);
    const int antes = reconstrucoes->count();
    Projeto p;
    p.nome = u"novo"_qs;
    servicos::projetos().registrar(p);
    EXPECT_EQ(reconstrucoes->count(), antes + 1);
    obterTudo();
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(abas, 2);
    // Registering a project discards the rows and the tabs, which go from 1 to 2, while the counts
    // keep their first result.
    EXPECT_EQ(contagens, 1);
}

TEST_F(FiacaoDaGaveta, ChangesRebuildOnlyWhileOnScreen) {
    iniciar();
    assentar();
    Tarefa t;
    t.id = u"t1"_qs;
    t.conversaId = u"c1"_qs;
    t.estado = models::EstadoTarefa::rodando;
    // Lets every task through, so that the one for "c1" is not filtered out before it reaches the
    // list.
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString&) { return true; });
    const int antes = reconstrucoes->count();
    servicos::tarefas().definirParaTeste({t});
    EXPECT_EQ(estado->trabalho.value(u"c1"_qs), TrabalhoNaLista::rodando);
    EXPECT_EQ(reconstrucoes->count(), antes + 1);
    // A conversation opened in the work area's mosaic marks its row.
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    area.ajustarTetoDoMosaico(3);
    const int antesDoMosaico = reconstrucoes->count();
    area.abrirNoMosaico(u"c1"_qs);
    EXPECT_EQ(reconstrucoes->count(), antesDoMosaico + 1);

    gaveta.hide();
    const int escondida = reconstrucoes->count();
    // Hidden, the drawer must ask for no rebuild, whether the change comes from the tasks, the
    // conversation statuses or the mosaic.
    Q_EMIT servicos::tarefas().mudou();
    Q_EMIT servicos::statusDasConversas().mudou();
    area.fecharDoMosaico(u"c1"_qs);
    EXPECT_EQ(reconstrucoes->count(), escondida);
    EXPECT_EQ(estado->trabalho.value(u"c1"_qs), TrabalhoNaLista::rodando) << "still captured while hidden";
    // The work area is shared and was changed by this test, so it is made anew for the next one.
    apoio::refazerAreaTrabalho();
}

TEST_F(FiacaoDaGaveta, ThePermanentSidePanelRefreshesTheUnreadCount) {
    entrar();
    conta.servidor.roteirizar("GET", u"/v1/zu/inbox"_qs, apoio::Roteiro::json(200, R"({"nao_lidas":4})"));
    // True starts the state as the permanent side panel. The count is then read from the account
    // session, where the 4 scripted above has to arrive.
    iniciar(true);
    ASSERT_TRUE(apoio::girarAte([] { return AppState::instance().sessaoDaConta().naoLidas() == 4; }));
}
