/*
 * Runs the whole start of the program against real process-wide services with simulated storage,
 * transport and account steps, and checks what is in place afterwards. A case usually seeds
 * preferences through `preparar`, which reopens the store and puts a fresh root in use, then
 * installs its hooks, awaits `estado().boot()` and reads the results. Order matters: what is tied
 * to a root or to the vault has to be set after `preparar`, since both are replaced there. Account
 * work goes on after `boot()` returns, so cases that look at it spin the event loop until a
 * condition holds. Because the services outlive a case, several tests undo what they left in them.
 */
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "apoio/automacoes_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/json.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/ssh/chaves_conhecidas.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/avisos/notificacoes.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/projetos/projeto.h"
#include "core/registros/presets.h"
#include "core/tarefas/missao_longa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace estado_teste;

namespace {

// Fixture for cases that run a complete boot. It records the stage texts, and holds the counters
// and drain pointers that the fresh-root test compares from inside its table of lambdas.
class Boot : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        // Held by this fixture: the stage object outlives it.
        QObject::connect(&arranqueDaRaiz(), &ArranqueLumora::mudou, &ouvinte,
                         [this] { etapas << arranqueDaRaiz().etapa(); });
    }
    void TearDown() override {
        // The boot's account work goes on after the boot returns: left running, its later
        // steps would call the hooks the next case installs.
        if (!apoio::girarAte([] { return !AppState::instance().continuacaoDoBootEmCurso(); }, 20'000))
            ADD_FAILURE() << "the boot's account work never ended";
        EstadoTeste::TearDown();
    }
    // Seeds the preferences the boot reads, through a store opened beforehand.
    void preparar(const std::function<void(Store&)>& semear) {
        // The first store exists just to be written to. The boot then reads the values through a
        // second store, as a new run of the program would, and not from anything the first one
        // kept in memory.
        abrirStore();
        semear(servicos::store());
        girar();
        // The secrets are copied before the old vault is let go. `cofre` is a plain pointer taken
        // while the unique pointer still owns the object; after the move the store owns it, and
        // tests keep editing the vault through `cofre`.
        auto c = std::make_unique<apoio::CofreNaMemoria>();
        c->itens = cofre->itens;
        cofre = c.get();
        apoio::reiniciarStore(std::move(c));
        apoio::raizNova();
    }
    // Stage texts in the order they were announced. Nothing clears the list between boots, so a
    // case that boots twice collects both runs.
    QStringList etapas;
    // State notices seen since the last reset; the fresh-root test zeroes it before each change it
    // makes.
    int avisosDoEstado = 0;
    // Drain of the root in use just before a change. It is compared by address and not
    // dereferenced: a different pointer afterwards means that a new drain was started.
    const SinalDeFim* drenagemAntes = nullptr;
    // The root the last boot ran on, and the drain it had before a change.
    AppState* bootada = nullptr;
    const SinalDeFim* drenagemDaBootadaAntes = nullptr;
    // Context object of the connections, so destroying it cuts them. It is declared last and
    // therefore destroyed first, before the members that the connected lambdas write to.
    QObject ouvinte;
};

// The conversation and its message go into the database before `preparar`, so the boot has to find
// them from the saved active id "aberta" alone.
TEST_F(Boot, EtapasEmOrdemEConversaAbertaRestaurada) {
    const Conversation c = conversa("aberta");
    aguardar(servicos::db().upsertConversation(c));
    aguardar(servicos::db().upsertMessage(usuario("aberta", "oi", 1)));
    preparar([&](Store& s) { aguardar(s.setActiveConversation(QStringLiteral("aberta"))); });
    // Created after `preparar`, because the spy must watch the root that will boot and not the one
    // it replaced.
    QSignalSpy avisos(&estado(), &AppState::mudou);
    aguardar(estado().boot());
    EXPECT_EQ(etapas, (QStringList{"Abrindo suas preferências", "Restaurando tarefas salvas",
                                   "Abrindo suas conversas"}));
    ASSERT_TRUE(estado().conversaAberta().atual().has_value());
    EXPECT_EQ(estado().conversaAberta().atual()->id, QStringLiteral("aberta"));
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 1);
    EXPECT_EQ(estado().lista().conversas().size(), 1);
    // Counting reads every conversation of the history: the boot leaves it for after the window's
    // first frame.
    EXPECT_TRUE(estado().lista().contagensPendentes());
    EXPECT_TRUE(estado().lista().contagemPorProjeto().isEmpty());
    EXPECT_TRUE(estado().trabalhadores().automacoesPodemRodar());
    // A lower bound: the number of repaints during a boot is not part of the contract, just that
    // there is one.
    EXPECT_GE(avisos.count(), 1);
}

// An automation already due when the program starts runs once, at the end of the boot and
// not while its file loads, flagged as late; the boot gave the manager this device's id and
// left the 20-second check armed.
TEST_F(Boot, UmaAutomacaoVencidaRodaUmaVezNoFimDoBoot) {
    // Saved as a preference, so that the id read back from the manager at the end can have come
    // from the boot alone.
    preparar([](Store& s) { aguardar(s.setIdAparelho(QStringLiteral("ap-boot"))); });
    // The run time is later compared with this value for equality, so the test relies on the clock
    // standing still during the boot.
    const qint64 agora = relogio::agoraMs();
    const Json registro{{"id", "diaria"},          {"instrucao", "Resuma"},
                        {"conversa_id", "c1"},     {"frequencia", "diariamente"},
                        {"proxima_execucao", agora - 3 * 86'400'000LL - 2 * 3'600'000LL}};
    {
        // Written after `preparar` and before the boot. The inner block closes the file, which
        // flushes it, before the boot reads it.
        QFile f(servicos::automacoes().arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json::bytes(Json{{"automacoes", Json::array({registro})}}));
    }
    aguardar(estado().boot());
    Automacoes& automacoes = servicos::automacoes();
    ASSERT_TRUE(objetosDaRaiz().agentesDasAutomacoes()) << "the tasks' hooks named the starter";
    QList<Automacao> rodadas;
    // The starter the boot named is replaced only now: the run already happened.
    apoio::agentesDasAutomacoesNaRaiz().aoIniciar = [&](Automacao a) -> QCoro::Task<QString> {
        rodadas << a;
        co_return QStringLiteral("t");
    };
    const auto depois = automacoes.porId(QStringLiteral("diaria"));
    ASSERT_TRUE(depois);
    // Due 3 days and 2 hours ago, a daily task has missed several turns, yet it runs once: the
    // missed days are not made up one by one.
    EXPECT_EQ(depois->execucoes, 1);
    EXPECT_EQ(depois->ultimaExecucao, agora);
    // The next run keeps the original hour of the day. The old due time is 74 hours back, and
    // adding whole days until it passes the present takes 4 of them: 96 - 74 = 22 hours ahead.
    EXPECT_EQ(depois->proximaExecucao, agora + 22 * 3'600'000LL);
    EXPECT_EQ(automacoes.idAparelho(), QStringLiteral("ap-boot"));
    EXPECT_TRUE(automacoes.relogioLigado());
    // A second check finds nothing due, since the next run is 22 hours away. The starter installed
    // above would have recorded a repeat.
    aguardar(automacoes.verificarVencidas());
    EXPECT_TRUE(rodadas.isEmpty()) << "it ran once";
}

// Hooks from a hand-edited file never stop the start: a bad id is skipped and an http hook to
// a clear address is not registered; the good one is.
TEST_F(Boot, HooksEditadosAMaoNaoParamOInicio) {
    preparar([](Store&) {});
    const QString arquivo = servicos::hooksLumora().arquivoParaTeste();
    // The folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each entry differs from a valid one in a single respect: "X" in its id, "claro" in its
        // plain http address. "bom" comes last, which shows that a rejected entry does not end the
        // reading.
        f.write(R"({"schema":"lumora.hooks.v1","hooks":[
            {"id":"X","eventos":["teste"],"acao":"notificacao","habilitado":true},
            {"id":"claro","eventos":["teste"],"acao":"http","configuracao":{"url":"http://127.0.0.1:9/x"},"habilitado":true},
            {"id":"bom","eventos":["teste"],"acao":"notificacao","habilitado":true}]})");
    }
    aguardar(estado().boot());
    QStringList registrados;
    for (const HookLumora& h : servicos::eventosLumora().hooks())
        registrados << h.id;
    EXPECT_EQ(registrados, QStringList{QStringLiteral("bom")});
    // The path belongs to a process-wide service, so a file left here could be loaded by the boot
    // of another case.
    QFile::remove(arquivo);
}

// Whatever grouping was saved, known or not, the boot sets grouping by project both in the list
// and in the store. The saved value must change too, or the next start would read the old one
// again.
TEST_F(Boot, AgrupamentoSempreProjeto) {
    for (const QString& salvo :
         {QStringLiteral("data"), QStringLiteral("nenhum"), QStringLiteral("qualquer")}) {
        preparar([&](Store& s) { aguardar(s.setAgrupamento(salvo)); });
        aguardar(estado().boot());
        EXPECT_EQ(estado().lista().agrupamento(), models::Agrupamento::projeto) << salvo.toStdString();
        EXPECT_EQ(servicos::store().agrupamentoSalvo(), QStringLiteral("projeto")) << salvo.toStdString();
    }
}

// A fresh root starts as no boot had run: what the boot wired from the process-wide services
// answers them while booted, and once the next case's root is in use it reaches neither that
// root nor the booted one, so a later case never sees a drain or a repaint it did not ask for.
TEST_F(Boot, AFreshRootDropsWhatTheBootWiredToTheProcessWideServices) {
    // Each row makes a change in a process-wide service and then tells whether a root answered it.
    // The same rows run in both passes, and just the expected answer flips.
    const struct {
        const char* caso;
        std::function<void()> mudar;
        std::function<bool()> respondeu;
    } casos[] = {
        {"a mission change starts the queue", [] { servicos::missoesLongas().definirParaTeste({}); },
         [this] {
             // Either root counts as an answer. After a fresh root, a stale hook could still start
             // the queue of the booted root, which looking at the current one alone would miss.
             return estado().envio().drenagem() != drenagemAntes ||
                    bootada->envio().drenagem() != drenagemDaBootadaAntes;
         }},
        {"a change of the search servers repaints", [] { Q_EMIT servicos::pesquisaWeb().mudou(); },
         [this] { return avisosDoEstado > 0; }},
        // The registry's host answers a listed conversation's servers only while booted: a
        // tool call then is held to them, and after the fresh root goes unchecked again.
        {"the MCP registry reads a conversation's servers",
         [this] { estado().lista().definirConversasParaTeste({conversa(u"listada"_qs)}); },
         [] { return aguardar(servicos::mcp().anfitriao().escopoDaConversa(u"listada"_qs)).has_value(); }},
    };
    // The first pass tests the booted root itself, proving that the rows can detect an answer. The
    // second puts a fresh root in use after the boot and expects silence.
    for (const bool reiniciado : {false, true}) {
        preparar([](Store&) {});
        aguardar(estado().boot());
        // The rest of the account work could start a drain or send a notice of its own, which
        // would be mistaken for an answer to a change.
        ASSERT_TRUE(apoio::girarAte([] { return !AppState::instance().continuacaoDoBootEmCurso(); }, 20'000));
        ate([&] { return !estado().envio().drenando(); });
        // Listened to on the booted root and on the root in use, whichever that is.
        bootada = &estado();
        const auto naBootada =
            QObject::connect(bootada, &AppState::mudou, &ouvinte, [this] { ++avisosDoEstado; });
        // From here `estado()` is the new root while `bootada` still points to the old one. The
        // checks below read both, so the old root has to stay alive after being replaced.
        if (reiniciado) apoio::raizNova();
        // Without a fresh root both names mean the same object, and a second connection would
        // count each notice twice, so an empty connection is kept.
        const auto naAtual = reiniciado ? QObject::connect(&estado(), &AppState::mudou, &ouvinte,
                                                           [this] { ++avisosDoEstado; })
                                        : QMetaObject::Connection();
        for (const auto& c : casos) {
            // Pending events are delivered before the counter is reset and the drains are noted,
            // so that what follows comes from this row's change.
            girar();
            avisosDoEstado = 0;
            drenagemAntes = estado().envio().drenagem();
            drenagemDaBootadaAntes = bootada->envio().drenagem();
            c.mudar();
            // Booted, each row must answer; on a fresh root none may.
            EXPECT_EQ(c.respondeu(), !reiniciado)
                << c.caso << (reiniciado ? ", on a fresh root" : ", booted");
            // A drain still running would carry over into the next row and blur its
            // before-and-after comparison.
            ate([&] { return !estado().envio().drenando() && !bootada->envio().drenando(); });
        }
        // `ouvinte` lives on through both passes, so the connections are cut by hand.
        // Disconnecting an empty connection does nothing.
        QObject::disconnect(naBootada);
        QObject::disconnect(naAtual);
    }
}

TEST_F(Boot, AdocaoDeConversasSemDono) {
    Conversation sem = conversa("sem-dono");
    aguardar(servicos::db().upsertConversation(sem));
    preparar([](Store& s) { aguardar(s.setContaLocal(QStringLiteral("  Ana@X.com "))); });
    aguardar(estado().boot());
    EXPECT_EQ(aguardar(servicos::db().getConversation("sem-dono"))->conta, QStringLiteral("ana@x.com"));
}

// A local account made of spaces counts as no account, so the conversation stays without an owner
// instead of getting a blank one.
TEST_F(Boot, SemDonoNaoAdota) {
    Conversation sem = conversa("sem-dono");
    aguardar(servicos::db().upsertConversation(sem));
    preparar([](Store& s) { aguardar(s.setContaLocal(QStringLiteral("   "))); });
    aguardar(estado().boot());
    EXPECT_EQ(aguardar(servicos::db().getConversation("sem-dono"))->conta, QString());
}

TEST_F(Boot, ListaDeMcpsLegadosFeitaUmaVez) {
    // Just "c1" qualifies for the list: "c2" has no servers, and the last entry has servers but no
    // conversation id.
    preparar([](Store& s) { aguardar(s.setMcpsPorConversa({{"c1", {"srv"}}, {"c2", {}}, {"", {"x"}}})); });
    aguardar(estado().boot());
    girar();
    EXPECT_EQ(servicos::store().mcpConversasLegadas(), QStringList{"c1"});

    // Here an empty list has already been saved. That counts as done, so the boot leaves it empty
    // although "c1" has a server again; otherwise conversations set up later would be taken for
    // legacy ones.
    preparar([](Store& s) {
        aguardar(s.setMcpConversasLegadas({}));
        aguardar(s.setMcpsPorConversa({{"c1", {"srv"}}}));
    });
    aguardar(estado().boot());
    girar();
    EXPECT_EQ(servicos::store().mcpConversasLegadas(), QStringList{});
}

TEST_F(Boot, ProvedorDaCasaRenomeadoSoQuandoDifere) {
    ProviderProfile casa = perfil("casa");
    casa.presetId = QStringLiteral("lumora");
    casa.name = QStringLiteral("Nome velho");
    preparar([&](Store& s) { aguardar(s.saveProviders({casa, perfil("outro")})); });
    aguardar(estado().boot());
    // The expected name is read from the preset, so the test holds when the preset's name changes.
    const QString nome = presets::presetById(QStringLiteral("lumora"))->name;
    EXPECT_EQ(estado().provedores().provedores().first().name, nome);
    // The corrected name must reach the store as well as memory, and the other provider must
    // survive the rewrite of the list.
    EXPECT_EQ(servicos::store().loadProviders().first().name, nome);
    EXPECT_EQ(estado().provedores().provedores().size(), 2);
}

// The results fit 50 conversations a page, rounded up: 120 gives 3, 50 gives 1 and 51 gives 2. A
// zero or negative count falls back to 2 pages, and 10,000, which would need 200, is capped at
// 100.
TEST_F(Boot, PaginasDaPrimeiraSincronia) {
    EXPECT_EQ(app_state::paginasParaSincronizarConta(120), 3);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(0), 2);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(-5), 2);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(10'000), 100);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(1), 1);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(50), 1);
    EXPECT_EQ(app_state::paginasParaSincronizarConta(51), 2);
}

// Follows the account work from the saved snapshot to its last step. The snapshot's 120
// conversations must reach the first sync as 3 pages.
TEST_F(Boot, ContaRestauradaEContinuacaoComAsPaginasDaConta) {
    ProviderProfile zu = perfil("zu");
    zu.zuSync = true;
    preparar([&](Store& s) {
        aguardar(s.saveProviders({zu}));
        aguardar(
            s.setRetratoConta(Json::object({{"id", "1"}, {"email", "ana@x.com"}, {"conversations", 120}})));
        aguardar(s.setContaLocal(QStringLiteral("ana@x.com")));
    });
    QList<int> paginas;
    QStringList passos;
    // The three steps are replaced after `preparar`, on the root that will boot. The lambdas hold
    // references to locals of this test, so they must not be called once it has returned.
    estado().sessaoDaConta().definirCarregarContaParaTeste([&](bool forcar) -> QCoro::Task<> {
        // A true flag is formatted as 1, so "conta 1" below also proves that the boot asks for a
        // forced load.
        passos << QStringLiteral("conta %1").arg(forcar);
        co_return;
    });
    estado().sincronia().substituirSincronizarParaTeste([&](int p) -> QCoro::Task<int> {
        paginas << p;
        passos << "sync";
        co_return 0;
    });
    estado().sessaoDaConta().definirLigarEventosParaTeste([&]() -> QCoro::Task<> {
        passos << "eventos";
        co_return;
    });
    aguardar(estado().boot());
    ASSERT_TRUE(estado().sessaoDaConta().conta().has_value());
    EXPECT_EQ(estado().sessaoDaConta().conta()->conversations, 120);
    // With a saved snapshot there is an account to show at once, so the boot does not leave the
    // loading state on.
    EXPECT_FALSE(estado().sessaoDaConta().carregandoConta());
    // The steps run in the continuation, which may still be going when `boot()` returns.
    ate([&] { return passos.size() == 3; });
    EXPECT_EQ(passos, (QStringList{"conta 1", "sync", "eventos"}));
    EXPECT_EQ(paginas, QList<int>{3});
}

// The account continuation ends by fetching the unread count of the account's inbox.
TEST_F(Boot, ContinuacaoDaContaTerminaBuscandoAsNaoLidas) {
    apoio::ServidorSimulado servidor;
    // Gives other requests under this path an empty but valid answer, so that the inbox reply is
    // the one that carries a count.
    servidor.roteirizar("*", QStringLiteral("/zu/*"), apoio::Roteiro::json(200, "{}"));
    servidor.roteirizar("GET", QStringLiteral("/zu/inbox"), apoio::Roteiro::json(200, R"({"nao_lidas":4})"));
    ProviderProfile zu = perfil("zu");
    zu.baseUrl = servidor.url();
    zu.zuSync = true;
    preparar([&](Store& s) {
        aguardar(s.saveProviders({zu}));
        aguardar(s.setRetratoConta(Json::object({{"id", "1"}, {"email", "ana@x.com"}})));
        aguardar(s.setContaLocal(QStringLiteral("ana@x.com")));
    });
    // Inserted after `preparar`, into the vault the current store owns. The entry name ends in the
    // provider's id, and the key comes back in the Authorization header checked below.
    cofre->itens.insert(QStringLiteral("apikey_zu"), QStringLiteral("chave-zu"));
    QStringList passos;
    estado().sessaoDaConta().definirCarregarContaParaTeste([&](bool) -> QCoro::Task<> {
        passos << "conta";
        co_return;
    });
    estado().sincronia().substituirSincronizarParaTeste([&](int) -> QCoro::Task<int> {
        passos << "sync";
        co_return 0;
    });
    estado().sessaoDaConta().definirLigarEventosParaTeste([&]() -> QCoro::Task<> {
        passos << "eventos";
        co_return;
    });
    aguardar(estado().boot());
    // Waiting for the count and not for the steps matters, since the inbox is fetched after all
    // three have run.
    ate([&] { return estado().sessaoDaConta().naoLidas() == 4; });
    EXPECT_EQ(passos, (QStringList{"conta", "sync", "eventos"}));
    const auto pedidos = servidor.pedidosEm(QStringLiteral("/zu/inbox"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().cabecalho("Authorization"), "Bearer chave-zu");
}

TEST_F(Boot, SemProvedorDeSincroniaNadaDeConta) {
    preparar([](Store&) {});
    bool chamou = false;
    estado().sessaoDaConta().definirCarregarContaParaTeste([&](bool) -> QCoro::Task<> {
        chamou = true;
        co_return;
    });
    // Turned on beforehand, so that finding it off afterwards shows that the boot cleared it. With
    // no provider to sync, nothing else would end the loading state.
    estado().sessaoDaConta().definirCarregandoContaParaTeste(true);
    aguardar(estado().boot());
    ate([&] { return !estado().sessaoDaConta().carregandoConta(); });
    // One more turn of the event loop gives a late account load the chance to show itself before
    // the check.
    girar();
    EXPECT_FALSE(chamou);
}

// The provider is both the house one, whose models are refreshed, and the sync one. The models
// fail, and the account work must still reach the sync; the failure leaves just a log line.
TEST_F(Boot, FalhaNosModelosDaCasaNaoImpedeAConta) {
    ProviderProfile casa = perfil("casa");
    casa.presetId = QStringLiteral("lumora");
    casa.zuSync = true;
    preparar([&](Store& s) { aguardar(s.saveProviders({casa})); });
    transporte->falharModelos = true;
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    bool sincronizou = false;
    estado().sincronia().substituirSincronizarParaTeste([&](int) -> QCoro::Task<int> {
        sincronizou = true;
        co_return 0;
    });
    aguardar(estado().boot());
    EXPECT_TRUE(estado().sessaoDaConta().carregandoConta()) << "a sync provider without a saved snapshot";
    ate([&] { return sincronizou; });
    // The diversion is process-wide and its lambda writes to a local list, so it is removed before
    // the list goes away.
    depuracao::desviarParaTeste(nullptr);
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.first().startsWith(u"[modelos] nao atualizei o contexto no boot: "))
        << linhas.first().toStdString();
}

TEST_F(Boot, AvisoDoFimDaTarefa) {
    // With "fim" added the output has 253 characters. The notice keeps the last 200, so 197 of the
    // x's and the ending, where a command usually tells its result.
    const QString longa(250, QLatin1Char('x'));
    auto a = app_state::avisoDoFimDaTarefa("Build", true, "terminou", longa + "fim", "make");
    EXPECT_EQ(a.titulo, QStringLiteral("Build — pronto"));
    EXPECT_EQ(a.texto.size(), 200);
    EXPECT_TRUE(a.texto.endsWith(u"fim"));
    // With no output the notice shows the command instead, so its text is not blank.
    a = app_state::avisoDoFimDaTarefa("Build", false, "falhou", QString(), "make");
    EXPECT_EQ(a.titulo, QStringLiteral("Build — falhou"));
    EXPECT_EQ(a.texto, QStringLiteral("make"));
    // Exactly 200 characters is the boundary and passes uncut.
    EXPECT_EQ(app_state::avisoDoFimDaTarefa("B", true, "", QString(200, 'y'), "c").texto.size(), 200);

    // Through the boot's callback: only in the background.
    preparar([](Store&) {});
    aguardar(estado().boot());
    Tarefa t;
    t.id = "t";
    t.titulo = "Testes";
    t.saida = "ok";
    servicos::tarefas().definirParaTeste({t});
    // The program is in the foreground here, so the completion reaches the boot's callback but
    // makes no notice.
    servicos::tarefas().terminar("t", models::EstadoTarefa::terminou, 0);
    girar();
    EXPECT_TRUE(servicos::notificacoes().pedidosParaTeste().isEmpty());
    estado().definirEmPrimeiroPlano(false);
    // The same task is ended again after going to the background. The one request found next
    // therefore comes from this call.
    servicos::tarefas().terminar("t", models::EstadoTarefa::terminou, 0);
    girar();
    ASSERT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().first().titulo, QStringLiteral("Testes — pronto"));
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().first().texto, QStringLiteral("ok"));
}

} // namespace

namespace {

// The terminal service learns which conversation is open through a hook set by the boot. With none
// open it gives null; with "c1" open it gives the terminal kept under that conversation's id.
TEST_F(Boot, TheTerminalOfTheOpenConversationIsFoundThroughTheBootsHook) {
    preparar([](Store&) {});
    aguardar(estado().boot());
    estado().conversaAberta().fechar();
    EXPECT_EQ(servicos::terminais().daConversaAberta(), nullptr);
    estado().conversaAberta().mudarAtual(conversa("c1"));
    const auto terminal = servicos::terminais().daConversaAberta();
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal, servicos::terminais().porId("c1"));
    // The terminals belong to a process-wide service and would otherwise outlive this case.
    apoio::aguardar(servicos::terminais().fecharTodos());
}

// A remote task record kept from before tasks carried their server counts against the
// server of its conversation's SSH project: a start there meets that server's task limit,
// a start on another server does not.
TEST_F(Boot, ARemoteTaskWithoutItsServerCountsOnItsConversationsServer) {
    preparar([](Store&) {});
    aguardar(estado().boot());
    Projeto servidor;
    servidor.nome = QStringLiteral("no-servidor");
    servidor.onde = QStringLiteral("ssh");
    servidor.host = QStringLiteral("srv.exemplo");
    servidor.usuario = QStringLiteral("ana");
    servidor.porta = 2222;
    servidor.caminho = QStringLiteral("/srv/app");
    // The conversation carries the project's name and nothing about the server, so the project has
    // to be registered for the host and port to be found.
    servicos::projetos().registrar(servidor);
    Conversation c = conversa("remota");
    c.projeto = servidor.nome;
    estado().conversaAberta().mudarAtual(c);
    // The server is left unset on purpose. The conversation id is the sole way from this record to
    // "srv.exemplo:2222".
    Tarefa antiga;
    antiga.id = QStringLiteral("antiga");
    antiga.conversaId = c.id;
    antiga.remota = true;
    antiga.estado = models::EstadoTarefa::rodando;
    servicos::tarefas().definirParaTeste({antiga});
    // Tries a start on the given server and turns the outcome into text: the message of the
    // refusal, or "aceita" when validation passes.
    const auto iniciarEm = [](const QString& onde) -> QString {
        Tarefas::HostDaTarefa host;
        host.servidor = onde;
        // Two cores and 4 GB: one task per host.
        host.hardware = []() -> QCoro::Task<HardwareTarefaLonga> { co_return HardwareTarefaLonga{}; };
        // One tebibyte free, so that disk space cannot be the reason for a refusal.
        host.espacoLivre = [](QString) -> QCoro::Task<std::optional<qint64>> { co_return 1LL << 40; };
        try {
            aguardar(servicos::tarefas().validarRecursosAntesDeIniciarParaTeste(QStringLiteral("/srv/app"),
                                                                                true, std::move(host)));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QStringLiteral("aceita");
    };
    // The old task fills the single place on this server. The other server has the same hardware
    // and is accepted, so the limit is counted per host and port.
    EXPECT_EQ(iniciarEm(QStringLiteral("srv.exemplo:2222")),
              QStringLiteral("Limite de tarefas do host SSH atingido. Aguarde uma tarefa terminar."));
    EXPECT_EQ(iniciarEm(QStringLiteral("outro.exemplo:22")), QStringLiteral("aceita"));
    // A conversation without an SSH project or terminal names no server.
    EXPECT_EQ(objetosDaRaiz().servidorDaConversa(QStringLiteral("sem-servidor")), QString());
    // The running record is removed, or it would go on taking a place on that server in later
    // cases.
    servicos::tarefas().definirParaTeste({});
}

// The trusted host keys live in the preference "chaves_conhecidas", one entry per
// "<host>:<port>": the boot loads them and every trust made afterwards is written there.
TEST_F(Boot, TrustedHostKeysAreKeptInTheirPreference) {
    preparar([](Store& s) {
        aguardar(s.setChavesConhecidas(QStringLiteral(R"({"antigo.exemplo:2222":{"ssh-ed25519":"SHA256:velha"}})")));
    });
    // Starts from a registry rebuilt before the boot, so the old key found next was loaded from
    // the preference.
    partes_da_raiz::refazerChavesConhecidas();
    aguardar(estado().boot());
    EXPECT_EQ(servicos::chavesConhecidas().guardada(QStringLiteral("antigo.exemplo"), 2222,
                                                    QStringLiteral("ssh-ed25519")),
              QStringLiteral("SHA256:velha"));
    aguardar(servicos::chavesConhecidas().confiar(QStringLiteral("127.0.0.1"), 2200, QStringLiteral("ssh-ed25519"),
                                                  QStringLiteral("SHA256:nova")));
    const std::optional<QString> guardado = servicos::store().preferencias().lerTexto(u"chaves_conhecidas"_qs);
    ASSERT_TRUE(guardado);
    // Trusting a new host adds to the saved object: the earlier entry has to be written back with
    // it, or one new trust would erase the others.
    EXPECT_EQ(json::ler(*guardado), (Json{{"127.0.0.1:2200", {{"ssh-ed25519", "SHA256:nova"}}},
                                          {"antigo.exemplo:2222", {{"ssh-ed25519", "SHA256:velha"}}}}));
    // Drops the keys from the process-wide registry, so a later case does not find these hosts
    // already trusted.
    partes_da_raiz::refazerChavesConhecidas();
}

} // namespace

// The projects opened in an earlier run are back after the boot, the current one too.
TEST_F(Boot, TheProjectsOfTheLastRunComeBack) {
    // This case opens a store before `preparar`, since the project list has to be saved by the
    // service itself in order to get its real format.
    abrirStore();
    QTemporaryDir pasta;
    Projeto app;
    app.nome = QStringLiteral("app");
    app.caminho = pasta.path();
    servicos::projetos().abrir(app);
    // Saving goes on after `abrir` returns; reading the preference earlier could miss the project.
    aguardar(servicos::projetos().gravacoesFeitas());
    const std::optional<QString> lista = servicos::store().projetos();
    ASSERT_TRUE(lista.has_value());
    // Empties the service's memory, as closing the program would. The saved text is then carried
    // into the new store, and the check for an empty list shows that what returns comes from the
    // boot.
    objetosDaRaiz().refazerProjetosParaTeste();
    preparar([&](Store& s) { aguardar(s.setProjetos(*lista)); });
    ASSERT_TRUE(servicos::projetos().recentes().isEmpty());

    aguardar(estado().boot());
    ASSERT_EQ(servicos::projetos().recentes().size(), 1);
    EXPECT_EQ(servicos::projetos().recentes().first().nome, QStringLiteral("app"));
    ASSERT_TRUE(servicos::projetos().atual().has_value());
    EXPECT_EQ(servicos::projetos().atual()->nome, QStringLiteral("app"));
}

// The boot ties the registry to the open conversation: a project the person opens afterwards
// goes to the open, still empty conversation. A second boot replaces the tie: the opening is
// adopted once.
TEST_F(Boot, AProjectOpenedAfterTheBootGoesToTheOpenEmptyConversationOnce) {
    preparar([](Store&) {});
    // Both boots run on the same root, and each is followed to the end of its account work. If the
    // second added a tie instead of replacing the first, one opening would be adopted twice.
    for (int i = 0; i < 2; ++i) {
        aguardar(estado().boot());
        ate([] { return !AppState::instance().continuacaoDoBootEmCurso(); });
    }
    const Conversation vazia = aguardar(estado().conversaAberta().novaConversa());
    ASSERT_TRUE(vazia.projeto.isEmpty());
    // Set after the new conversation is made, so that its creation is not counted as an adoption.
    QSignalSpy adocoes(&estado().conversaAberta(), &ConversaAberta::mudou);
    QTemporaryDir pasta;
    Projeto app;
    app.nome = QStringLiteral("app");
    app.caminho = pasta.path();
    servicos::projetos().abrir(app);
    ate([&] { return adocoes.count() > 0; });
    // The wait ends at the first notice; this extra turn lets a second one arrive before the count
    // is checked.
    girar();
    EXPECT_EQ(adocoes.count(), 1) << "one adoption per opening";
    EXPECT_EQ(estado().conversaAberta().atual()->id, vazia.id);
    EXPECT_EQ(estado().conversaAberta().atual()->projeto, u"app");
    // Adopting the project also marks the conversation as a code one.
    EXPECT_TRUE(estado().conversaAberta().atual()->codigo);
}

// The tasks of an earlier run come back with the boot: a worker, an ended command, and a
// command that ended while the program was closed, recorded from its "exit.code" with no
// notice (the completion hook comes after the tasks load).
TEST_F(Boot, TheTasksOfTheLastRunComeBackAndOneThatEndedMeanwhileIsRecorded) {
    preparar([](Store& s) { aguardar(s.setContaLocal(QStringLiteral("ana@exemplo.com"))); });
    const QString raiz = Tarefas::pastaDasTarefas();
    QDir().mkpath(raiz + QStringLiteral("/tfim"));
    // Stands for a command that ended while the program was closed: its exit code and output are
    // on disk, while its saved record says nothing of an end.
    QFile codigo(raiz + QStringLiteral("/tfim/exit.code"));
    ASSERT_TRUE(codigo.open(QIODevice::WriteOnly));
    codigo.write("0\n");
    codigo.close();
    QFile saida(raiz + QStringLiteral("/tfim/output.log"));
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write("pronto\n");
    saida.close();
    Tarefa comando;
    comando.id = QStringLiteral("tfim");
    comando.titulo = QStringLiteral("Build");
    // The owner key is derived from the same account saved as the local one, so the task counts as
    // belonging to the current account.
    comando.donoLocal = Store::chaveDasTarefasDaConta(QStringLiteral("ana@exemplo.com"));
    comando.inicio = 1'000;
    comando.saidaArquivo = raiz + QStringLiteral("/tfim/output.log");
    comando.estadoArquivo = raiz + QStringLiteral("/tfim/exit.code");
    Tarefa trabalhador;
    trabalhador.id = QStringLiteral("a1");
    trabalhador.tipo = models::TipoTarefa::agente;
    trabalhador.estado = models::EstadoTarefa::terminou;
    trabalhador.inicio = 2'000;
    trabalhador.escrever(QStringLiteral("resumo do trabalhador"));
    // Writes a one-task file in the versioned form the boot reads. A failed assertion here leaves
    // the lambda alone, not the whole test.
    auto gravar = [&](const char* nome, const Tarefa& t) {
        QFile f(raiz + u'/' + QString::fromLatin1(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::bytes(Json{{"versao", 1}, {"tarefas", Json::array({t.toJson()})}}));
    };
    gravar("commands.json", comando);
    gravar("agents.json", trabalhador);
    // A worker is rebuilt from its conversation, which holds its answer.
    Conversation filha(QStringLiteral("a1"), QStringLiteral("Resumo"), QStringLiteral("p1"), QStringLiteral("m"),
                       2'000, 3'000, QStringLiteral("ana@exemplo.com"));
    // These fields mark the conversation as finished background work of a parent. Its id equals
    // the worker's task id, which is how the two are matched.
    filha.segundoPlano = true;
    filha.conversaPaiId = QStringLiteral("pai");
    filha.estadoSegundoPlano = QStringLiteral("concluida");
    aguardar(servicos::db().upsertConversation(filha));
    Message resposta(QStringLiteral("a1-r"), QStringLiteral("a1"), QStringLiteral("assistant"),
                     {ContentPart::text(QStringLiteral("resumo do trabalhador"))}, 2'500, 2'900);
    resposta.status = QStringLiteral("completed");
    aguardar(servicos::db().upsertMessage(resposta));
    // In the background an ended task would raise a notice, so the empty list checked at the end
    // means something.
    estado().definirEmPrimeiroPlano(false);

    aguardar(estado().boot());
    girar();
    ASSERT_EQ(servicos::tarefas().tudo().size(), 2);
    const Tarefa fim = *servicos::tarefas().porId(QStringLiteral("tfim"));
    EXPECT_EQ(fim.estado, models::EstadoTarefa::terminou);
    // The file holds "0" and a line break, which has to be read as the number 0.
    EXPECT_EQ(fim.codigoDeSaida, 0);
    EXPECT_EQ(fim.saida, QStringLiteral("pronto\n"));
    // Hers, so a notice would have been hers to see.
    EXPECT_TRUE(servicos::tarefas().pertenceAContaAtual(fim));
    EXPECT_EQ(servicos::tarefas().porId(QStringLiteral("a1"))->saida, QStringLiteral("resumo do trabalhador"));
    // Newest first.
    EXPECT_EQ(servicos::tarefas().tudo().first().id, QStringLiteral("a1"));
    EXPECT_TRUE(servicos::notificacoes().pedidosParaTeste().isEmpty());
    // The tasks folder is shared by the cases of this process, so its records must not be found by
    // a later boot.
    QDir(raiz).removeRecursively();
}
