// Long command tasks: the monitor's output mirror over a 100 MB "output.log" (the tail it
// reads against reading the whole file), freezing and thawing real process trees of 50, 500
// and 4,000 processes with the focus script (each run has 4 seconds; "falhas" counts the runs
// that did not make it), 1,000 catalogue writes asked for at once, what one resource check of a
// running tree costs (the "ps" listing and its parse: this process's CPU and the listing's own
// in "cpu_ps_ms"), a machine sample: its cost and how long it holds the interface thread, and
// the end-of-task redaction of a 200 MiB output with no line end (progress drawn with "\r"):
// its time and how far it grows this process's resident memory ("pico_MiB").

#include "core/app_state/servicos.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/tarefas/controle_foco_tarefa.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/redator.h"
#include "core/texto/saida_de_comando.h"
#include "medidas_do_processo.h"
#include "medir_bloqueio.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QString arquivoGrande(QTemporaryDir& pasta) {
    const QString caminho = pasta.path() + QStringLiteral("/output.log");
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    const QByteArray linha = QByteArray("compilando módulo 0042 de 9000: ok, 13 avisos\n");
    QByteArray bloco;
    while (bloco.size() < 1 << 20)
        bloco += linha;
    for (int i = 0; i < 100; ++i)
        f.write(bloco);
    return caminho;
}

// 200 MiB of progress without a line end, with a provider token every 7 MiB and one at the
// very end.
void arquivoSemFimDeLinha(const QString& caminho, const QByteArray& segredo) {
    QFile f(caminho);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray bloco;
    while (bloco.size() < (1 << 20))
        bloco += "baixando 42%\r";
    bloco.truncate(1 << 20);
    for (int i = 0; i < 200; ++i) {
        QByteArray b = bloco;
        if (i % 7 == 0) b.replace(5'000, segredo.size() + 2, QByteArray(" " + segredo + " "));
        f.write(b);
    }
    f.write(" " + segredo);
}

void BM_RedacaoDeSaidaSemFimDeLinha(benchmark::State& estado) {
    QTemporaryDir pasta;
    const QString caminho = pasta.path() + QStringLiteral("/output.log");
    const QByteArray segredo = "ghp_" + QByteArray(36, 'Z');
    double picoMiB = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        arquivoSemFimDeLinha(caminho, segredo);
        zerarPico();
        const qint64 base = memoriaKiB("VmRSS");
        estado.ResumeTiming();
        const bool ok = tarefas::redigirArquivoDeSaidaAgora(caminho);
        picoMiB = std::max(picoMiB, double(memoriaKiB("VmHWM") - base) / 1024.0);
        estado.PauseTiming();
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        bool sobrou = false;
        QByteArray anterior;
        while (!f.atEnd()) {
            const QByteArray pedaco = anterior + f.read(1 << 20);
            sobrou = sobrou || pedaco.contains("ghp_");
            anterior = pedaco.right(segredo.size());
        }
        if (!ok || sobrou) {
            estado.SkipWithError("the output was not redacted whole");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["pico_MiB"] = picoMiB;
    estado.SetBytesProcessed(int64_t(estado.iterations()) * (200LL << 20));
}

void BM_EspelhoDaSaidaPelaCauda(benchmark::State& estado) {
    QTemporaryDir pasta;
    const QString caminho = arquivoGrande(pasta);
    for (auto _ : estado)
        benchmark::DoNotOptimize(tarefas::lerSaidaDoArquivo(caminho));
}

// What reading the whole file every second would cost, for comparison.
void BM_EspelhoDaSaidaArquivoInteiro(benchmark::State& estado) {
    QTemporaryDir pasta;
    const QString caminho = arquivoGrande(pasta);
    for (auto _ : estado) {
        QFile f(caminho);
        f.open(QIODevice::ReadOnly);
        const QString texto = saida_de_comando::decodificarSaidaDeComando(f.readAll());
        benchmark::DoNotOptimize(texto.right(60'000));
    }
}

// A tree shaped like a task's: "/bin/sh <folder>/<id>/run.sh" starting n - 1 sleeps.
void BM_CongelarEDescongelarArvore(benchmark::State& estado) {
    const int n = int(estado.range(0));
    QTemporaryDir pasta;
    const QString id = QStringLiteral("tbench");
    QDir().mkpath(pasta.path() + u'/' + id);
    const QString run = pasta.path() + u'/' + id + QStringLiteral("/run.sh");
    QFile f(run);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("i=1\nwhile [ $i -lt %1 ]; do sleep 1000 & i=$((i+1)); done\nwait\n").arg(n).toUtf8());
    f.close();
    QProcess raiz;
    raiz.start(QStringLiteral("/bin/sh"), {run});
    raiz.waitForStarted();
    // Until every child exists.
    for (int espera = 0; espera < 600; ++espera) {
        QProcess ps;
        ps.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ps -o pid= --ppid %1 | wc -l").arg(raiz.processId())});
        ps.waitForFinished();
        if (ps.readAllStandardOutput().trimmed().toInt() >= n - 1) break;
        QThread::msleep(50);
    }
    int falhas = 0;
    for (auto _ : estado) {
        for (const bool pausar : {true, false}) {
            const ResultadoControleFoco r = QCoro::waitFor(controle_foco_tarefa::controlarFocoLocalComResultado(
                50, 1024, 10, 4, pausar, raiz.processId(), 512, id, QString()));
            if (!r.ok) ++falhas;
        }
    }
    estado.counters["falhas"] = falhas;
    QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-KILL"), QStringLiteral("-P"),
                                               QString::number(raiz.processId())});
    raiz.kill();
    raiz.waitForFinished();
}

// 1,000 writes asked for at once: those asked while one runs are made by the next one.
void BM_MilGravacoesDoCatalogo(benchmark::State& estado) {
    QList<Tarefa> lista;
    for (int i = 0; i < 200; ++i) {
        Tarefa t;
        t.id = QStringLiteral("t%1").arg(i);
        t.titulo = QStringLiteral("tarefa %1").arg(i);
        t.comando = QStringLiteral("make -j8 test");
        lista << t;
    }
    servicos::tarefas().definirParaTeste(lista);
    for (auto _ : estado) {
        auto todas = [](int n) -> QCoro::Task<> {
            std::vector<QCoro::Task<>> pedidos;
            for (int i = 0; i < n; ++i)
                pedidos.push_back(servicos::tarefas().persistir());
            for (auto& p : pedidos)
                co_await std::move(p);
        };
        QCoro::waitFor(todas(1000));
    }
    servicos::tarefas().esquecerParaTeste();
}

// CPU time of this process's ended children, in ms.
double cpuDosFilhosMs() {
    rusage r{};
    ::getrusage(RUSAGE_CHILDREN, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// One check of a running task's tree: the listing the monitor asks "ps" for and its parse, with
// n - 1 extra processes in the table (the tree of a task whose root is this process).
void BM_MedicaoDaArvorePorVerificacao(benchmark::State& estado) {
    const int n = int(estado.range(0));
    QProcess raiz;
    raiz.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"), QStringLiteral("i=1; while [ $i -lt %1 ]; do sleep 1000 & i=$((i+1)); done; wait").arg(n)});
    raiz.waitForStarted();
    QThread::msleep(200 + n / 2);
    const double antes = cpuDosFilhosMs();
    qint64 soma = 0;
    for (auto _ : estado) {
        const auto r = QCoro::waitFor(tarefas::executarProcessoComPrazo(
            QStringLiteral("ps"), {QStringLiteral("-axo"), QStringLiteral("pid=,ppid=,rss=")}, 5'000));
        if (r) soma += tarefas::memoriaArvoreUnixBytes(r->saida, raiz.processId());
    }
    benchmark::DoNotOptimize(soma);
    estado.counters["cpu_ps_ms"] =
        benchmark::Counter((cpuDosFilhosMs() - antes) / double(estado.iterations()));
    QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-KILL"), QStringLiteral("-P"),
                                               QString::number(raiz.processId())});
    raiz.kill();
    raiz.waitForFinished();
}

// A machine sample of this computer (/proc read twice a quarter of a second apart, memory, free
// disk, battery, the host's full-screen answer): this process's CPU per sample.
void BM_AmostraDaMaquina(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(QCoro::waitFor(recursos_tarefa_longa::coletarRecursosLocais()));
}

// How long starting a sample holds the calling (interface) thread: the readings run on a worker.
void BM_AmostraDaMaquinaSeguraOChamador(benchmark::State& estado) {
    medirBloqueio(estado, [] { return recursos_tarefa_longa::coletarRecursosLocais(); });
}

} // namespace

BENCHMARK(BM_MedicaoDaArvorePorVerificacao)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_AmostraDaMaquina)->Unit(benchmark::kMillisecond)->Iterations(8)->MeasureProcessCPUTime();
BENCHMARK(BM_AmostraDaMaquinaSeguraOChamador)->Apply(comoBloqueio)->Iterations(8);
BENCHMARK(BM_EspelhoDaSaidaPelaCauda)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspelhoDaSaidaArquivoInteiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CongelarEDescongelarArvore)->Arg(50)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MilGravacoesDoCatalogo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedacaoDeSaidaSemFimDeLinha)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QDir(Tarefas::pastaDasTarefas()).removeRecursively();
    return 0;
}
