// A mission that goes on by itself: the back-off of its network waits and the probe against a
// real loopback listener and a closed port, one continuation per mission and cycle, a pause
// that ends a pending continuation, the end of a linked task turned into a resumed turn, the
// watch over silent tasks, the recovery at start, and the wait for an SSH host that comes back.

#include "core/app_state/estado_apoio.h"

#include "apoio/raiz_nova.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

#include <QPointer>
#include <QTcpServer>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A port nothing listens on (taken from a listener that is closed again).
quint16 portaFechada() {
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

class MissaoAutomatica : public CodigoNoProjeto {
protected:
    void TearDown() override {
        MissoesDoTurno::definirDestinoPublicoParaTeste(std::nullopt);
        CodigoNoProjeto::TearDown();
    }
    // The mission of "c" at cycle 1, its last answer "r0".
    static MissaoLonga missao(EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m"_s;
        m.conversaId = u"c"_s;
        m.pedido = u"migrar o banco"_s;
        m.estado = estado;
        m.ciclo = 1;
        m.ultimaMensagemId = u"r0"_s;
        m.provedorId = u"p1"_s;
        m.iniciadaEm = app_state::nowMs() - 1'000;
        m.atualizadaEm = app_state::nowMs();
        return m;
    }
    // "p0" and its interrupted answer "r0", which offers a resume.
    void guardarTurno() {
        const qint64 agora = app_state::nowMs();
        Message pedido = usuario(c.id, u"migrar o banco"_s, agora - 20);
        pedido.id = u"p0"_s;
        aguardar(servicos::db().upsertMessage(pedido));
        Message r(u"r0"_s, c.id, u"assistant"_s, {ContentPart::text(u"começando"_s)}, agora - 10, agora - 10);
        r.parentId = u"p0"_s;
        r.status = QString::fromLatin1(models::statusBloqueada);
        r.execucao = ExecucaoDaTarefa::fromJson(json::texto(Json{
            {"etapa", "interrompida"},
            {"pedido", "migrar o banco"},
            {"retomada_disponivel", true},
            {"diario", Json::array({{{"estado", "concluida"}, {"ok", true}, {"rotulo", "Leu schema.sql"}}})}}));
        aguardar(servicos::db().upsertMessage(r));
    }
    void provedorEm(quint16 porta) {
        ProviderProfile p = perfil(u"p1"_s);
        p.baseUrl = u"http://127.0.0.1:"_s + QString::number(porta) + u"/v1"_s;
        estado().provedores().definirProvedores({p});
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
};

} // namespace

TEST_F(MissaoAutomatica, TheNetworkProbeConnectsToTheProvidersHostAndPort) {
    QTcpServer ouvinte;
    ASSERT_TRUE(ouvinte.listen(QHostAddress::LocalHost, 0));
    provedorEm(ouvinte.serverPort());
    const MissaoLonga m = missao(EstadoMissaoLonga::aguardandoRede);
    EXPECT_TRUE(aguardar(estado().missoes().redeDaMissaoDisponivelParaTeste(m)));
    provedorEm(portaFechada());
    EXPECT_FALSE(aguardar(estado().missoes().redeDaMissaoDisponivelParaTeste(m)));
    // Without the mission's provider or an account server: the fixed public address.
    estado().provedores().definirProvedores({});
    MissoesDoTurno::definirDestinoPublicoParaTeste(
        std::pair<QString, int>{u"127.0.0.1"_s, ouvinte.serverPort()});
    EXPECT_TRUE(aguardar(estado().missoes().redeDaMissaoDisponivelParaTeste(m)));
    // The address rule: 443 for https and 80 for http when none is given.
    EXPECT_EQ(app_state::destinoDaSondaDeRede(u"https://api.exemplo.com/v1"_s),
              (std::pair<QString, int>{u"api.exemplo.com"_s, 443}));
    EXPECT_EQ(app_state::destinoDaSondaDeRede(u"http://exemplo.com"_s), (std::pair<QString, int>{u"exemplo.com"_s, 80}));
}

TEST_F(MissaoAutomatica, AWaitForTheNetworkBacksOffEightFifteenThirtyThenSixtySeconds) {
    const QList<qint64> esperas{8'000, 15'000, 30'000, 60'000, 60'000};
    for (int falhas = 1; falhas <= esperas.size(); ++falhas) {
        SCOPED_TRACE(falhas);
        servicos::missoesLongas().definirParaTeste({missao(EstadoMissaoLonga::aguardandoRede)});
        const quint16 porta = portaFechada();
        provedorEm(porta);
        auto continuacao = estado().missoes().continuarMissaoAutomaticamente(u"c"_s, u"r0"_s, 0, 1, u"m"_s);
        girar();
        // The first probe failed at once; every later wait fails too until the last one.
        for (int i = 0; i + 1 < falhas; ++i) {
            avancar(esperas[i]);
            girar();
        }
        QTcpServer ouvinte;
        ASSERT_TRUE(ouvinte.listen(QHostAddress::LocalHost, porta));
        avancar(esperas[falhas - 1] - 1);
        girar();
        EXPECT_FALSE(ouvinte.hasPendingConnections()) << "too early";
        EXPECT_FALSE(continuacao.isReady());
        avancar(1);
        ate([&] { return continuacao.isReady(); });
        EXPECT_TRUE(ouvinte.hasPendingConnections() || ouvinte.waitForNewConnection(0));
        // The network is back: the resume found no answer to resume and paused the mission.
        EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::pausada);
        EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso,
                  u"O ponto de retomada desta tarefa não foi encontrado na conversa."_s);
    }
    EXPECT_EQ(MissoesDoTurno::esperaDaTentativa(7), 60'000);
}

TEST_F(MissaoAutomatica, OneContinuationPerMissionAndCycleAndAPauseDuringTheDelayEndsIt) {
    guardarTurno();
    servicos::missoesLongas().definirParaTeste({missao(EstadoMissaoLonga::ativa)});
    auto primeira = estado().missoes().continuarMissaoAutomaticamente(u"c"_s, u"r0"_s, 5'000, 1, u"m"_s);
    auto segunda = estado().missoes().continuarMissaoAutomaticamente(u"c"_s, u"r0"_s, 5'000, 1, u"m"_s);
    EXPECT_TRUE(segunda.isReady()) << "the same mission and cycle runs once";
    auto outroCiclo = estado().missoes().continuarMissaoAutomaticamente(u"c"_s, u"r0"_s, 5'000, 2, u"m"_s);
    EXPECT_FALSE(outroCiclo.isReady()) << "the next cycle runs on its own";

    aguardar(servicos::missoesLongas().pausar(u"c"_s, u"pausada pela pessoa"_s));
    avancar(5'000);
    ate([&] { return primeira.isReady() && outroCiclo.isReady(); });
    girar();
    EXPECT_TRUE(transporte->historicos.isEmpty()) << "no resume after the person's pause";
    EXPECT_FALSE(estado().missoes().recusaDaRetomada(u"c"_s));
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso, u"pausada pela pessoa"_s);
    EXPECT_EQ(guardada(c.id, u"r0"_s)->execucao->etapa(), u"interrompida"_s);
}

TEST_F(MissaoAutomatica, ALinkedTaskThatEndsWithCodeTwoIsRecordedAndTheMissionResumes) {
    guardarTurno();
    MissaoLonga m = missao(EstadoMissaoLonga::aguardandoTarefa);
    m.tarefas = {TarefaDaMissao{u"t1"_s, 1}};
    servicos::missoesLongas().definirParaTeste({m});
    Tarefa t;
    t.id = u"t1"_s;
    t.conversaId = u"c"_s;
    t.titulo = u"testes"_s;
    t.comando = u"make test"_s;
    t.estado = models::EstadoTarefa::terminou;
    t.codigoDeSaida = 2;
    t.saida = u"2 falhas"_s;
    t.inicio = 10;
    t.fim = 20;
    // Without automatic continuation the record shows what the end left to check.
    ASSERT_TRUE(aguardar(servicos::store().setContinuarTarefaLongaAutomaticamente(false)));
    aguardar(estado().missoes().aoTerminarTarefaDaMissao(t));
    std::optional<Message> r = guardada(c.id, u"r0"_s);
    ASSERT_TRUE(r && r->execucao);
    EXPECT_EQ(r->error, u"verificacao_pendente: Tarefa t1 terminou com código 2."_s);
    EXPECT_TRUE(r->execucao->evidencias().contains(u"Tarefa t1 terminou com código 2."_s));
    bool noDiario = false;
    for (const RegistroDoDiario& d : r->execucao->diario())
        if (d.id == u"tarefa:t1" && d.estado == u"falhou" && d.ok == false) noDiario = true;
    EXPECT_TRUE(noDiario);
    EXPECT_EQ(r->execucao->etapa(), u"verificando"_s);
    EXPECT_EQ(r->execucao->pendencias(),
              QStringList{u"A tarefa t1 falhou; diagnosticar a saída persistida sem repetir efeitos já confirmados."_s});
    EXPECT_TRUE(r->execucao->retomadaDisponivel());
    EXPECT_TRUE(transporte->historicos.isEmpty());

    // With it, the record goes on in a resumed turn of the mission's next cycle.
    ASSERT_TRUE(aguardar(servicos::store().setContinuarTarefaLongaAutomaticamente(true)));
    guardarTurno();
    servicos::missoesLongas().definirParaTeste({m});
    aguardar(estado().missoes().aoTerminarTarefaDaMissao(t));
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
    r = guardada(c.id, u"r0"_s);
    EXPECT_EQ(r->execucao->etapa(), u"transferida"_s);
    ASSERT_EQ(transporte->historicos.size(), 1);
    const MissaoLonga depois = *servicos::missoesLongas().daConversa(u"c"_s);
    EXPECT_EQ(depois.ciclo, 2);
    ASSERT_EQ(depois.tarefas.size(), 0) << "the ended task left the mission at the new cycle";

    // The same end again appends no second diary entry and starts nothing.
    aguardar(estado().missoes().aoTerminarTarefaDaMissao(t));
    girar();
    EXPECT_EQ(transporte->historicos.size(), 1);
}

TEST_F(MissaoAutomatica, ATaskSilentForThreeMinutesEndsTheWaitPausesTheMissionAndIsStopped) {
    MissaoLonga m = missao(EstadoMissaoLonga::aguardandoTarefa);
    m.tarefas = {TarefaDaMissao{u"t1"_s, 1}};
    servicos::missoesLongas().definirParaTeste({m});
    Tarefa t;
    t.id = u"t1"_s;
    t.conversaId = u"c"_s;
    t.titulo = u"compilar"_s;
    t.estado = models::EstadoTarefa::rodando;
    const qint64 inicio = app_state::nowMs();
    t.inicio = inicio - 60'000;
    t.ultimaSaida = inicio + 1'000;
    servicos::tarefas().definirParaTeste({t});

    auto vigia = estado().missoes().vigiarEsperaDeProcesso(u"c"_s, u"m"_s);
    auto outra = estado().missoes().vigiarEsperaDeProcesso(u"c"_s, u"m"_s);
    EXPECT_TRUE(outra.isReady()) << "one watch per conversation";
    EXPECT_TRUE(estado().missoes().esperasVigiadas().contains(u"c"_s));
    // The twelfth pass sees 2 min 59 s of silence: untouched.
    for (int i = 0; i < 12; ++i) {
        avancar(15'000);
        girar(3);
    }
    EXPECT_EQ(app_state::nowMs() - *t.ultimaSaida, 179'000);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_FALSE(servicos::missoesLongas().daConversa(u"c"_s)->tarefas.first().terminouEm);
    EXPECT_FALSE(vigia.isReady());
    // The next pass sees exactly 3 minutes: concluded as failed, paused, stopped.
    t.ultimaSaida = inicio + 15'000;
    servicos::tarefas().definirParaTeste({t});
    avancar(15'000);
    ate([&] { return vigia.isReady(); });
    const MissaoLonga depois = *servicos::missoesLongas().daConversa(u"c"_s);
    const QString texto =
        u"Um processo ficou minutos sem nenhuma saída e foi encerrado. Revise e retome quando quiser."_s;
    EXPECT_EQ(depois.estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(depois.proximoPasso, texto);
    ASSERT_TRUE(depois.tarefas.first().terminouEm);
    EXPECT_EQ(depois.tarefas.first().ok, false);
    EXPECT_EQ(depois.tarefas.first().resumo, texto);
    EXPECT_FALSE(estado().missoes().esperasVigiadas().contains(u"c"_s));
    EXPECT_NE(servicos::tarefas().porId(u"t1"_s)->estado, models::EstadoTarefa::rodando) << "stopped";
}

TEST_F(MissaoAutomatica, RecoveryAtStartPausesWhatCannotGoOnAndContinuesANetworkLoss) {
    // A linked task that is gone, and a mission without any resumable answer.
    MissaoLonga comTarefa = missao(EstadoMissaoLonga::aguardandoTarefa);
    comTarefa.tarefas = {TarefaDaMissao{u"sumiu"_s, 1}};
    Conversation d = nova(u"d"_s);
    d.projeto = u"app"_s;
    d.codigo = true;
    aguardar(servicos::db().upsertConversation(d));
    MissaoLonga semResposta = missao(EstadoMissaoLonga::ativa);
    semResposta.id = u"m2"_s;
    semResposta.conversaId = u"d"_s;
    servicos::missoesLongas().definirParaTeste({comTarefa, semResposta});
    aguardar(estado().missoes().recuperarMissoesLongas());
    EXPECT_EQ(
        servicos::missoesLongas().daConversa(u"c"_s)->proximoPasso,
        u"Uma tarefa durável vinculada não foi encontrada no reinício. Revise o diagnóstico antes de repetir "
        u"qualquer comando."_s);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"d"_s)->proximoPasso,
              u"Nenhum checkpoint recuperável foi encontrado no reinício."_s);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"d"_s)->estado, EstadoMissaoLonga::pausada);

    // A network loss with "aguardar": back to waiting for the network, then on once the probe succeeds.
    guardarTurno();
    std::optional<Message> r = guardada(c.id, u"r0"_s);
    r->error = u"connection reset by peer"_s;
    aguardar(servicos::db().upsertMessage(*r));
    QTcpServer ouvinte;
    ASSERT_TRUE(ouvinte.listen(QHostAddress::LocalHost, 0));
    provedorEm(ouvinte.serverPort());
    servicos::missoesLongas().definirParaTeste({missao(EstadoMissaoLonga::ativa)});
    aguardar(estado().missoes().recuperarMissoesLongas());
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::aguardandoRede);
    avancar(8'000);
    ate([&] {
        return transporte->historicos.size() == 1 && !estado().sessoesDoTurno().conversaOcupada(c.id);
    });
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->ciclo, 2);
}

TEST_F(MissaoAutomatica, AResetEndsEveryWaitingContinuationAndWatchAtOnceWithoutTouchingTheMission) {
    guardarTurno();
    MissaoLonga m = missao(EstadoMissaoLonga::aguardandoTarefa);
    m.tarefas = {TarefaDaMissao{u"t1"_s, 1}};
    MissaoLonga outra = missao(EstadoMissaoLonga::ativa);
    outra.id = u"m2"_s;
    outra.conversaId = u"c2"_s;
    servicos::missoesLongas().definirParaTeste({m, outra});
    const int timersAntes = relogio::RelogioManual::atual()->pendentes();
    // A continuation in its delay, a watch between two passes, a service that goes on.
    auto continuacao =
        estado().missoes().continuarMissaoAutomaticamente(u"c2"_s, u"r0"_s, 60'000, 1, u"m2"_s);
    auto vigia = estado().missoes().vigiarEsperaDeProcesso(u"c"_s, u"m"_s);
    girar();
    ASSERT_FALSE(continuacao.isReady());
    ASSERT_FALSE(vigia.isReady());
    EXPECT_EQ(estado().missoes().esperasDaMissaoEmCurso(), 2);

    // Both end inside the old root's retiring, on the service it stops: nothing is left
    // suspended on a timer that may never fire.
    const QPointer<MissoesDoTurno> antigas = &estado().missoes();
    apoio::raizNova();
    EXPECT_TRUE(continuacao.isReady());
    EXPECT_TRUE(vigia.isReady());
    ASSERT_TRUE(antigas);
    EXPECT_NE(antigas.data(), &estado().missoes());
    EXPECT_EQ(antigas->esperasDaMissaoEmCurso(), 0);
    EXPECT_FALSE(antigas->esperasVigiadas().contains(u"c"_s));
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), timersAntes) << "their timers are gone";
    avancar(120'000);
    girar();
    EXPECT_TRUE(transporte->historicos.isEmpty()) << "no turn starts on the fresh root";
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c"_s)->estado, EstadoMissaoLonga::aguardandoTarefa);
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c2"_s)->estado, EstadoMissaoLonga::ativa);

    // The fresh service's later waits are not ended by the earlier retiring.
    auto depois = estado().missoes().continuarMissaoAutomaticamente(u"c2"_s, u"r0"_s, 5'000, 1, u"m2"_s);
    girar();
    EXPECT_FALSE(depois.isReady());
    aguardar(servicos::missoesLongas().pausar(u"c2"_s, u"pausada pela pessoa"_s));
    avancar(5'000);
    ate([&] { return depois.isReady(); });
}

TEST_F(MissaoAutomatica, ACodePromptWaitsQueuedWhenEveryMissionSlotIsTakenUnlessItsOwnMissionRuns) {
    ASSERT_NO_FATAL_FAILURE(aguardar(servicos::store().setMaxTarefasLongasSimultaneas(4)));
    QList<MissaoLonga> outras;
    for (int i = 0; i < 4; ++i) {
        MissaoLonga m = missao(EstadoMissaoLonga::ativa);
        m.id = u"m"_s + QString::number(i);
        m.conversaId = u"outra"_s + QString::number(i);
        outras << m;
    }
    servicos::missoesLongas().definirParaTeste(outras);

    // Four missions of other conversations run: the prompt stays queued at the head of its queue.
    const std::optional<Message> resposta = rodar(c, u"migrar o banco"_s);
    EXPECT_TRUE(transporte->historicos.isEmpty()) << "no turn ran";
    EXPECT_FALSE(resposta && resposta->status == QLatin1String(models::statusConcluida));
    const QList<Message> fila = estado().envio().filaDe(c.id);
    ASSERT_FALSE(fila.isEmpty());
    EXPECT_EQ(fila.first().text(), u"migrar o banco"_s);
    EXPECT_EQ(fila.first().status, QLatin1String(models::statusNaFila));
    EXPECT_FALSE(servicos::missoesLongas().daConversa(c.id)) << "no fifth mission";

    // A conversation whose own mission is in progress always starts its next cycle. The prompt
    // left waiting is taken away first: drained after the next turn, it would open a mission of
    // its own (the cycle below ends it), sooner or later than the check depending on the load.
    ASSERT_TRUE(aguardar(estado().envio().removerDaFilaEm(c.id, fila.first().id)));
    MissaoLonga propria = missao(EstadoMissaoLonga::ativa);
    outras.replace(3, propria);
    servicos::missoesLongas().definirParaTeste(outras);
    const std::optional<Message> depois = rodar(c, u"seguir com a migração"_s);
    ASSERT_TRUE(depois);
    EXPECT_FALSE(transporte->historicos.isEmpty()) << "its turn ran";
    EXPECT_EQ(servicos::missoesLongas().daConversa(c.id)->ciclo, 2);
}

// A mission of the conversation "c1" on the project "remoto" of a real sshd, waiting for its host.
class MissaoEmSsh : public EstadoComSshd {
protected:
    void SetUp() override {
        EstadoComSshd::SetUp();
        ASSERT_TRUE(aguardar(servicos::store().setTarefasLongasAtivas(true)));
        Conversation c = conversa(u"c1"_s);
        c.projeto = kProjeto;
        c.codigo = true;
        aguardar(servicos::db().upsertConversation(c));
        MissaoLonga m;
        m.id = u"m"_s;
        m.conversaId = u"c1"_s;
        m.estado = EstadoMissaoLonga::aguardandoSsh;
        m.ciclo = 1;
        m.ultimaMensagemId = u"r0"_s;
        m.iniciadaEm = app_state::nowMs() - 1'000;
        m.atualizadaEm = app_state::nowMs();
        servicos::missoesLongas().definirParaTeste({m});
    }
    void TearDown() override {
        partes_da_raiz::refazerMissoesLongas();
        EstadoComSshd::TearDown();
    }
    static MissaoLonga daConversa() { return *servicos::missoesLongas().daConversa(u"c1"_s); }
};

TEST_F(MissaoEmSsh, TheWaitReconnectsTheProjectsHostWhenItIsBackAndPausesWithoutARemoteProject) {
    // The host is down: the check fails and the mission keeps waiting.
    EXPECT_FALSE(aguardar(estado().missoes().sshDaMissaoDisponivelParaTeste(daConversa())));
    EXPECT_EQ(daConversa().estado, EstadoMissaoLonga::aguardandoSsh);

    // The continuation waits 8 s after that failure; the host comes back meanwhile and is reconnected.
    auto continuacao = estado().missoes().continuarMissaoAutomaticamente(u"c1"_s, u"r0"_s, 0, 1, u"m"_s);
    ate([&] { return estado().missoes().esperasDaMissaoEmCurso() == 1; });
    ASSERT_TRUE(sshd.iniciar());
    avancar(8'000);
    ate([&] { return continuacao.isReady(); });
    const auto terminal = servicos::terminais().porId(u"c1"_s);
    ASSERT_TRUE(terminal);
    EXPECT_TRUE(terminal->emSsh() && terminal->conectado());
    // Connected again, it went on to the resume, which found no answer "r0" to take up.
    EXPECT_EQ(daConversa().estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(daConversa().proximoPasso, u"O ponto de retomada desta tarefa não foi encontrado na conversa."_s);

    // Once connected, the check answers at once.
    EXPECT_TRUE(aguardar(estado().missoes().sshDaMissaoDisponivelParaTeste(daConversa())));

    // A conversation without a remote project cannot be reconnected safely: paused, with the reason.
    Conversation solta = conversa(u"c2"_s);
    aguardar(servicos::db().upsertConversation(solta));
    MissaoLonga m = daConversa();
    m.id = u"m2"_s;
    m.conversaId = u"c2"_s;
    m.estado = EstadoMissaoLonga::aguardandoSsh;
    servicos::missoesLongas().definirParaTeste({m});
    EXPECT_FALSE(aguardar(estado().missoes().sshDaMissaoDisponivelParaTeste(m)));
    EXPECT_EQ(servicos::missoesLongas().daConversa(u"c2"_s)->estado, EstadoMissaoLonga::pausada);
    EXPECT_EQ(
        servicos::missoesLongas().daConversa(u"c2"_s)->proximoPasso,
        u"O SSH caiu e a conversa não tem um projeto remoto vinculado para reconectar com segurança."_s);
}

TEST_F(MissaoAutomatica, AFinishedCodeTurnStopsTheProcessesItForgotButNotTheOnesItsMissionWaitsFor) {
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    // Three tasks run at once on this computer.
    aguardar(servicos::store().setMaxProcessosLocaisTarefaLonga(3));
    OpcoesDoComando doTurno;
    doTurno.escopo = u"r1"_s;
    OpcoesDoComando deOutro;
    deOutro.escopo = u"r0"_s;
    const Tarefa esquecida = aguardar(servicos::tarefas().iniciar(Zona{}, u"sleep 300"_s, c.id, u"servidor"_s, doTurno));
    const Tarefa daMissao = aguardar(servicos::tarefas().iniciar(Zona{}, u"sleep 300"_s, c.id, u"build"_s, doTurno));
    const Tarefa anterior = aguardar(servicos::tarefas().iniciar(Zona{}, u"sleep 300"_s, c.id, u"antes"_s, deOutro));
    MissaoLonga m = missao(EstadoMissaoLonga::ativa);
    m.tarefas = {TarefaDaMissao{daMissao.id, app_state::nowMs()}};
    servicos::missoesLongas().definirParaTeste({m});
    const auto estadoDe = [](const QString& id) { return servicos::tarefas().porId(id)->estado; };
    ASSERT_EQ(estadoDe(esquecida.id), models::EstadoTarefa::rodando);

    const QStringList parados = aguardar(estado().missoes().soltarProcessosDoTurno(c.id, u"r1"_s));
    EXPECT_EQ(parados, QStringList{esquecida.id});
    EXPECT_NE(estadoDe(esquecida.id), models::EstadoTarefa::rodando);
    EXPECT_EQ(estadoDe(daMissao.id), models::EstadoTarefa::rodando) << "the mission waits for it";
    EXPECT_FALSE(servicos::missoesLongas().daConversa(c.id)->tarefas.first().terminouEm);
    EXPECT_EQ(estadoDe(anterior.id), models::EstadoTarefa::rodando) << "another answer's task";
    aguardar(servicos::tarefas().pararTudo());
}
