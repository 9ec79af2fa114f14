// The shutdown of the central state object, the usage counters it reports, the reading of
// usage maps, the task-end notice and the matching of server messages to local ones.

#include "core/app_state/estado_apoio.h"

#include "apoio/chamadas_lentas.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/diagnostico/log_local.h"
#include "core/projetos/projeto.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

using namespace estado_teste;

namespace {

// Set for the second process of the missions' write test.
constexpr char kVarDoFilho[] = "LUMORA_ENCERRAMENTO_FILHO";
// The call a write of the missions' file makes on its folder before the file (the folder made
// if missing), and how long it is held there in the missions' tests: well past what the rest of
// the shutdown takes.
const QString kAntesDaGravacao = QStringLiteral("mkdir");
constexpr qint64 kAtrasoDaGravacaoUs = 2'000'000;

QList<Json> linhasDoLog() {
    servicos::log().esperarTudoParaTeste();
    QFile f(QDir(LogLocal::_pasta()).filePath(QStringLiteral("lumora.jsonl")));
    QList<Json> r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.isEmpty()) r.append(json::ler(l));
    return r;
}

QStringList eventosDoEncerramento() {
    QStringList r;
    for (const Json& l : linhasDoLog()) {
        const QString e = json::qs(l.value("evento", Json("")));
        if (e.startsWith(u"encerramento_")) r << e;
    }
    return r;
}

class Encerramento : public EstadoTeste {};

TEST_F(Encerramento, RunsOnceLogsItsStartAndEndAndStopsTheAccountsTasks) {
    abrirStore();
    const QString dono = servicos::store().chaveDoDonoDasTarefas();
    Tarefa rodando;
    rodando.id = "t1";
    rodando.donoLocal = dono;
    rodando.estado = models::EstadoTarefa::rodando;
    Tarefa terminada;
    terminada.id = "t2";
    terminada.donoLocal = dono;
    terminada.estado = models::EstadoTarefa::terminou;
    servicos::tarefas().definirParaTeste({rodando, terminada});
    // A database opened by the session, so the shutdown has something to close.
    aguardar(servicos::db().upsertConversation(conversa("c1")));

    aguardar(estado().encerrar());
    EXPECT_TRUE(estado().encerrando());
    EXPECT_EQ(servicos::tarefas().porId("t1")->estado, models::EstadoTarefa::parada);
    EXPECT_EQ(servicos::tarefas().porId("t2")->estado, models::EstadoTarefa::terminou);
    EXPECT_EQ(eventosDoEncerramento(), (QStringList{"encerramento_inicio", "encerramento_concluido"}));

    // A second call returns at once and writes nothing.
    aguardar(estado().encerrar());
    EXPECT_EQ(eventosDoEncerramento(), (QStringList{"encerramento_inicio", "encerramento_concluido"}));
}

// The shutdown closes the current project and the saved list keeps the recent ones.
// The automations' check stops and a change still being written reaches the file before the
// shutdown ends.
TEST_F(Encerramento, StopsTheAutomationsCheckAndWaitsForTheirWrites) {
    abrirStore();
    Automacoes& automacoes = servicos::automacoes();
    aguardar(automacoes.carregar());
    ASSERT_TRUE(automacoes.relogioLigado());
    const Automacao a = aguardar(automacoes.criar(u"c1"_qs, FrequenciaAutomacao::diariamente, u"Resuma"_qs, {}, {},
                                                  relogio::agoraMs() + 60'000, {}, {}));
    auto mudanca = automacoes.definirAtiva(a.id, false);
    aguardar(estado().encerrar());
    EXPECT_FALSE(automacoes.relogioLigado());
    QFile f(automacoes.arquivoParaTeste());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(json::ler(f.readAll())["automacoes"][0]["ativa"].get<bool>());
    aguardar(std::move(mudanca));
}

// The missions hold one active mission, m1 of conversation c1.
void comUmaMissaoAtiva() {
    MissaoLonga m;
    m.id = u"m1"_qs;
    m.conversaId = u"c1"_qs;
    m.pedido = u"migrar o banco"_qs;
    m.estado = EstadoMissaoLonga::ativa;
    m.iniciadaEm = m.atualizadaEm = relogio::agoraMs();
    servicos::missoesLongas().definirParaTeste({m});
}

// A mission change still waiting for its write when the shutdown starts is in the missions'
// file once the shutdown ends, as the next start reads it: the write is held on the disk (its
// rename made slow for real) well past what the rest of the shutdown takes.
TEST_F(Encerramento, WaitsForTheMissionsPendingWrite) {
    abrirStore();
    comUmaMissaoAtiva();
    const QString arquivo = MissoesLongas::caminhoDoArquivo();
    QFile::remove(arquivo);
    apoio::ChamadasLentas lento(kAntesDaGravacao, kAtrasoDaGravacaoUs, QFileInfo(arquivo).path());
    ASSERT_TRUE(lento.ativa()) << lento.erro.toStdString();
    auto mudanca = servicos::missoesLongas().pausar(u"c1"_qs, u"pausada no encerramento"_qs);
    // The write is under way, held on the disk, as the shutdown starts.
    ASSERT_TRUE(
        apoio::girarAte([] { return apoio::ChamadasLentas::algumaThreadNaChamada(SYS_mkdir); }, 30'000));
    aguardar(estado().encerrar());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the write was not made";
    const Json guardado = json::ler(f.readAll());
    ASSERT_EQ(guardado["missoes"].size(), 1u);
    EXPECT_EQ(guardado["missoes"][0]["estado"], "pausada");
    aguardar(std::move(mudanca));
    partes_da_raiz::refazerMissoesLongas();
}

// Run as a second process by the test below: a mission change is pending as the shutdown
// starts, and the process ends the moment the shutdown has, without another turn of its event
// loop or any exit handler, as a program that quits does at most.
class EncerramentoFilho : public EstadoTeste {};

TEST_F(EncerramentoFilho, EndsAsSoonAsTheShutdownHasWithAMissionChangePending) {
    if (qEnvironmentVariableIsEmpty(kVarDoFilho)) GTEST_SKIP() << "só como segundo processo";
    abrirStore();
    comUmaMissaoAtiva();
    const QString arquivo = MissoesLongas::caminhoDoArquivo();
    QFile::remove(arquivo);
    // The process's own home (a fresh one per test program) is left for the first to remove.
    std::printf("casa:%s\narquivo:%s\n", qgetenv("HOME").constData(), QFile::encodeName(arquivo).constData());
    std::fflush(stdout);
    // The write held on the disk well past the rest of the shutdown.
    apoio::ChamadasLentas lento(kAntesDaGravacao, kAtrasoDaGravacaoUs, QFileInfo(arquivo).path());
    if (!lento.ativa()) {
        std::printf("sem-strace:%s\n", qPrintable(lento.erro));
        std::fflush(stdout);
        ::_exit(3);
    }
    auto mudanca = servicos::missoesLongas().pausar(u"c1"_qs, u"pausada no encerramento"_qs);
    if (!apoio::girarAte([] { return apoio::ChamadasLentas::algumaThreadNaChamada(SYS_mkdir); }, 30'000)) {
        std::fputs("a gravação não começou\n", stdout);
        std::fflush(stdout);
        ::_exit(4);
    }
    aguardar(estado().encerrar());
    std::fputs("encerrado\n", stdout);
    std::fflush(stdout);
    ::_exit(0);
}

// The same pending change, read from the file by someone else once the process that shut down
// is gone, as the next start reads it.
TEST_F(Encerramento, TheMissionsPendingWriteIsOnDiskOnceTheProcessHasEnded) {
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QString::fromLatin1(kVarDoFilho), u"1"_qs);
    filho.setProcessEnvironment(ambiente);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=EncerramentoFilho.EndsAsSoonAsTheShutdownHasWithAMissionChangePending"_qs});
    ASSERT_TRUE(filho.waitForStarted());
    ASSERT_TRUE(apoio::girarAte([&] { return filho.state() == QProcess::NotRunning; }, 240'000));
    const QString saida = QString::fromLocal8Bit(filho.readAllStandardOutput());
    QString casa, arquivo;
    for (const QString& linha : saida.split(u'\n')) {
        if (linha.startsWith(u"casa:")) casa = linha.mid(5);
        if (linha.startsWith(u"arquivo:")) arquivo = linha.mid(8);
    }
    const auto limpar = qScopeGuard([casa] {
        if (casa.startsWith(QDir::tempPath() + u"/lumora-teste-"_qs)) QDir(casa).removeRecursively();
    });
    ASSERT_EQ(filho.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(filho.exitCode(), 0) << saida.toStdString() << filho.readAllStandardError().constData();
    ASSERT_TRUE(saida.contains(u"encerrado\n"_qs)) << saida.toStdString();
    ASSERT_FALSE(arquivo.isEmpty()) << saida.toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the write was not made";
    const Json guardado = json::ler(f.readAll());
    ASSERT_EQ(guardado["missoes"].size(), 1u);
    EXPECT_EQ(guardado["missoes"][0]["estado"], "pausada");
    EXPECT_EQ(guardado["missoes"][0]["id"], "m1");
}

TEST_F(Encerramento, ClosesTheCurrentProjectAndKeepsTheList) {
    abrirStore();
    QTemporaryDir pasta;
    Projeto app;
    app.nome = QStringLiteral("app");
    app.caminho = pasta.path();
    servicos::projetos().abrir(app);
    aguardar(estado().encerrar());
    EXPECT_FALSE(servicos::projetos().atual().has_value());
    const Json guardado = json::ler(servicos::store().projetos().value_or(QString()));
    EXPECT_TRUE(guardado.value("atual", Json()).is_null());
    ASSERT_TRUE(guardado.value("recentes", Json()).is_array());
    ASSERT_EQ(guardado["recentes"].size(), 1u);
    EXPECT_EQ(guardado["recentes"][0].value("nome", std::string()), "app");
}

TEST_F(Encerramento, ATurnStillGeneratingIsReportedAfterTenSecondsAndTheShutdownGoesOn) {
    abrirStore();
    auto presa = std::make_shared<SessaoDeConversa>(QStringLiteral("c1"));
    presa->gerando = true;
    estado().sessoesDoTurno().definirSessaoParaTeste(presa->conversaId, presa);

    auto terminou = std::make_shared<bool>(false);
    auto rodar = [](std::shared_ptr<bool> fim) -> QCoro::Task<> {
        co_await AppState::instance().encerrar();
        *fim = true;
    };
    auto tarefa = rodar(terminou);
    // The streams' wait starts right after the turns were asked to stop.
    ate([&] { return presa->cancelada; });
    auto* relogio = relogio::RelogioManual::atual();
    for (int passo = 0; passo < 199; ++passo) {
        relogio->avancar(50);
        girar(1);
    }
    EXPECT_FALSE(*terminou) << "the shutdown waited less than 10 s for the stream";
    EXPECT_FALSE(eventosDoEncerramento().contains(QStringLiteral("encerramento_stream_pendente")));
    // Past the streams' 10 s (and the saves' own wait), the shutdown ends.
    ate([&] {
        relogio->avancar(50);
        return *terminou;
    });
    EXPECT_TRUE(presa->cancelada) << "the turn was asked to stop";

    QList<Json> pendentes;
    for (const Json& l : linhasDoLog())
        if (l.value("evento", Json("")) == "encerramento_stream_pendente") pendentes << l;
    ASSERT_EQ(pendentes.size(), 1);
    EXPECT_EQ(pendentes.first().value("nivel", Json("")), "aviso");
    EXPECT_EQ(json::compacto(pendentes.first().value("dados", Json())), "{\"quantidade\":1}");
    EXPECT_EQ(eventosDoEncerramento().last(), QStringLiteral("encerramento_concluido"));
    presa->gerando = false;
}

TEST(NumeroDoUso, TakesTheFirstNumericKeyTruncatedTowardZero) {
    const QList<std::tuple<const char*, std::optional<qint64>>> casos{
        {R"({"input_tokens":12.9})", 12},
        {R"({"input_tokens":-3.7})", -3},
        {R"({"prompt_tokens":"12"})", std::nullopt},
        {R"({"prompt_tokens":"12","promptTokenCount":7})", 7},
        {R"({"prompt_tokens":5,"input_tokens":9})", 5},
        {R"({"prompt_tokens":true})", std::nullopt},
        {R"({"prompt_tokens":1e300})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& [uso, esperado] : casos)
        EXPECT_EQ(MotorDoTurno::num(json::ler(std::string_view(uso)),
                                    {"prompt_tokens", "input_tokens", "promptTokenCount"}),
                  esperado)
            << uso;
    EXPECT_EQ(MotorDoTurno::num(std::nullopt, {"prompt_tokens"}), std::nullopt);
}

class UsoContado : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        servidor.roteirizar("POST", "/zu/uso-modo", apoio::Roteiro::json(200, "{}"));
        servidor.roteirizar("POST", "/zu/uso", apoio::Roteiro::json(200, "{}"));
    }
};

TEST_F(UsoContado, LocalAiUsageGoesOnlyWhenSignedInAndTheSwitchIsOn) {
    // Signed out: nothing, whatever the switch says.
    aguardar(servicos::store().setContarUsoIaLocal(true));
    aguardar(estado().sessaoDaConta().contarUsoDaIaLocal(10, 20));
    EXPECT_TRUE(servidor.pedidosEm("/zu/uso-modo").isEmpty());

    estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "eu@x.com"));
    aguardar(servicos::store().setContarUsoIaLocal(false));
    aguardar(estado().sessaoDaConta().contarUsoDaIaLocal(10, 20));
    EXPECT_TRUE(servidor.pedidosEm("/zu/uso-modo").isEmpty());

    aguardar(servicos::store().setContarUsoIaLocal(true));
    aguardar(estado().sessaoDaConta().contarUsoDaIaLocal(10, 20));
    const auto pedidos = servidor.pedidosEm("/zu/uso-modo");
    ASSERT_EQ(pedidos.size(), 1);
    const Json corpo = json::ler(pedidos.first().corpo);
    EXPECT_EQ(corpo.value("modo", Json("")), "ia_local");
    EXPECT_EQ(corpo.value("entrada", Json(0)), 10);
    EXPECT_EQ(corpo.value("saida", Json(0)), 20);
    EXPECT_EQ(corpo.value("chamadas", Json(0)), 1);
    EXPECT_EQ(pedidos.first().cabecalho("authorization"), QByteArray("Bearer chave-1"));
}

TEST_F(UsoContado, ASavedCommandCountsWithoutAnAccountSnapshotAndFailuresAreSwallowed) {
    aguardar(estado().sessaoDaConta().contarUsoDeRecurso());
    const auto pedidos = servidor.pedidosEm("/zu/uso");
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(json::ler(pedidos.first().corpo), lj(R"({"recurso":"comando_salvo"})"));

    servidor.roteirizar("POST", "/zu/uso", apoio::Roteiro::json(500, R"({"error":"x"})"));
    aguardar(estado().sessaoDaConta().contarUsoDeRecurso());
    estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "eu@x.com"));
    aguardar(servicos::store().setContarUsoIaLocal(true));
    servidor.roteirizar("POST", "/zu/uso-modo", apoio::Roteiro::json(500, R"({"error":"x"})"));
    aguardar(estado().sessaoDaConta().contarUsoDaIaLocal(1, 2));
    EXPECT_EQ(servidor.pedidosEm("/zu/uso").size(), 2);
}

class FimDaTarefa : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().definirEmPrimeiroPlano(false);
    }
    static Tarefa tarefa(models::TipoTarefa tipo, bool comEscopo, models::EstadoTarefa estado,
                         std::optional<int> codigo) {
        Tarefa t;
        t.id = "t";
        t.titulo = "Build";
        t.comando = "make";
        t.tipo = tipo;
        t.comEscopo = comEscopo;
        t.estado = estado;
        t.codigoDeSaida = codigo;
        return t;
    }
};

TEST_F(FimDaTarefa, WhichTasksGiveANotice) {
    using models::EstadoTarefa;
    using models::TipoTarefa;
    struct Caso {
        const char* nome;
        Tarefa tarefa;
        bool primeiroPlano;
        bool daRotina;
        bool avisa;
    };
    const QList<Caso> casos{
        {"finished command", tarefa(TipoTarefa::comando, false, EstadoTarefa::terminou, 0), false, false,
         true},
        {"scoped command, exit 0", tarefa(TipoTarefa::comando, true, EstadoTarefa::terminou, 0), false, false,
         true},
        {"scoped command failed", tarefa(TipoTarefa::comando, true, EstadoTarefa::falhou, 1), false, false,
         false},
        {"scoped command, exit 2", tarefa(TipoTarefa::comando, true, EstadoTarefa::terminou, 2), false, false,
         false},
        {"unscoped command failed", tarefa(TipoTarefa::comando, false, EstadoTarefa::falhou, 1), false, false,
         true},
        {"scoped worker failed", tarefa(TipoTarefa::agente, true, EstadoTarefa::falhou, std::nullopt), false,
         false, true},
        {"in the foreground", tarefa(TipoTarefa::comando, false, EstadoTarefa::terminou, 0), true, false,
         false},
        {"a companion's routine", tarefa(TipoTarefa::agente, false, EstadoTarefa::terminou, 0), false, true,
         false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(app_state::deveAvisarFimDaTarefa(c.tarefa, c.primeiroPlano, c.daRotina), c.avisa) << c.nome;
}

TEST_F(FimDaTarefa, TheNoticeHidesSecretsAndACompanionsLastTaskGivesNone) {
    Tarefa t = tarefa(models::TipoTarefa::comando, false, models::EstadoTarefa::terminou, 0);
    t.saida = QString(60, QLatin1Char('x')) + " token sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123456789 fim";
    servicos::tarefas().definirParaTeste({t});
    estado().trabalhadores().aoTerminarTarefa(*servicos::tarefas().porId("t"));
    girar();
    ASSERT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 1);
    const auto aviso = servicos::notificacoes().pedidosParaTeste().first();
    EXPECT_EQ(aviso.titulo, QStringLiteral("Build — pronto"));
    EXPECT_FALSE(aviso.texto.contains(u"abcdefghijklmnopqrstuvwxyz0123456789")) << aviso.texto.toStdString();
    EXPECT_TRUE(aviso.texto.endsWith(u"fim"));

    // A task without a title is titled by its command, and one without output shows its
    // command: neither reaches the notice with the secrets it holds.
    Tarefa semSaida = tarefa(models::TipoTarefa::comando, false, models::EstadoTarefa::falhou, 1);
    semSaida.id = "t2";
    semSaida.comando = "deploy --token ghp_abcdefghijklmnopqrstuvwxyz0123 password=hunter2hunter2";
    semSaida.titulo = semSaida.comando;
    semSaida.saida.clear();
    servicos::tarefas().definirParaTeste({semSaida});
    estado().trabalhadores().aoTerminarTarefa(*servicos::tarefas().porId("t2"));
    girar();
    ASSERT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 2);
    const auto segundo = servicos::notificacoes().pedidosParaTeste().last();
    for (const QString& texto : {segundo.titulo, segundo.texto}) {
        EXPECT_FALSE(texto.contains(u"ghp_abcdefghijklmnopqrstuvwxyz0123")) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"hunter2hunter2")) << texto.toStdString();
        EXPECT_TRUE(texto.startsWith(u"deploy")) << texto.toStdString();
    }
    servicos::tarefas().definirParaTeste({t});

    // The automation of a companion whose last task this is reports it itself: the one notice
    // is the companion's, under the routine's title, and none is the task's.
    Automacao a;
    a.id = u"a1"_qs;
    a.titulo = u"Rotina"_qs;
    a.sinapseId = u"s1"_qs;
    a.ultimaTarefaId = u"t"_qs;
    aguardar(servicos::automacoes().adicionarDaSinapse(a));
    estado().trabalhadores().aoTerminarTarefa(*servicos::tarefas().porId("t"));
    girar();
    ASSERT_EQ(servicos::notificacoes().pedidosParaTeste().size(), 3)
        << "no notice for the companion's own task beside the companion's report";
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().last().titulo, u"Rotina"_qs);
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().last().texto, u"Concluída"_qs);
    partes_da_raiz::refazerAutomacoes();
}

TEST_F(FimDaTarefa, ACommandTasksEndIsRecordedWithTheMissionThatWaitsForIt) {
    using models::EstadoTarefa;
    using models::TipoTarefa;
    struct Caso {
        const char* nome;
        TipoTarefa tipo;
        EstadoTarefa estado;
        std::optional<int> codigo;
        QString saida;
        bool registra;
        bool ok;
        QString resumo;
    };
    const QList<Caso> casos{
        {"exit 0", TipoTarefa::comando, EstadoTarefa::terminou, 0, "pronto\n", true, true, "pronto\n"},
        // Without output the summary names the task and how it ended.
        {"exit 2, silent", TipoTarefa::comando, EstadoTarefa::terminou, 2, "", true, false,
         "Build: terminou"},
        {"failed", TipoTarefa::comando, EstadoTarefa::falhou, std::nullopt, "erro", true, false, "erro"},
        {"stopped", TipoTarefa::comando, EstadoTarefa::parada, std::nullopt, "", true, false,
         "Build: parada"},
        // A worker's end is the worker's business, not a command the mission waits for.
        {"worker", TipoTarefa::agente, EstadoTarefa::terminou, 0, "feito", false, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MissaoLonga m;
        m.id = "m1";
        m.conversaId = "c1";
        m.estado = EstadoMissaoLonga::aguardandoTarefa;
        TarefaDaMissao vinculada;
        vinculada.id = "t";
        m.tarefas = {vinculada};
        servicos::missoesLongas().definirParaTeste({m});
        Tarefa t = tarefa(c.tipo, true, c.estado, c.codigo);
        t.conversaId = " c1 ";
        t.saida = c.saida;
        assincrono::soltar(estado().missoes().aoTerminarTarefaDaMissao(t), QStringLiteral("[teste] "));
        // The follow-up looks for the mission's answer (none here) 20 times, 100 ms apart.
        for (int i = 0; i < 25; ++i) {
            relogio::RelogioManual::atual()->avancar(100);
            girar(2);
        }
        const TarefaDaMissao fim = servicos::missoesLongas().daConversa("c1")->tarefas.first();
        EXPECT_EQ(fim.terminouEm.has_value(), c.registra);
        EXPECT_EQ(fim.ok.value_or(false), c.ok);
        EXPECT_EQ(fim.resumo, c.resumo);
    }
}

TEST(MedidoLocalTeste, MatchesByIdThenByPositionMovingOnceForEveryQuestion) {
    auto msg = [](const char* id, const char* papel) {
        return Message(QString::fromLatin1(id), "c", QString::fromLatin1(papel), {ContentPart::text("x")}, 1,
                       1);
    };
    MedidoLocal medido({msg("srv:1", "user"), msg("local-b", "assistant"), msg("local-c", "user")});
    // The first matches by id; the second is compared with position 1, not 0.
    EXPECT_EQ(medido.casar("srv:1", "user")->id, QStringLiteral("srv:1"));
    EXPECT_EQ(medido.casar("srv:2", "assistant")->id, QStringLiteral("local-b"));
    // Position 2 holds a "user": an assistant question gets nothing, and the cursor still moves.
    EXPECT_FALSE(medido.casar("srv:3", "assistant").has_value());
    EXPECT_FALSE(medido.casar("srv:4", "user").has_value()) << "past the end";
    // An id match still answers after the cursor passed it.
    EXPECT_EQ(medido.casar("local-b", "user")->id, QStringLiteral("local-b"));
}

} // namespace
