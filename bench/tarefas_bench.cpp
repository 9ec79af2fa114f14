// Long command tasks: the monitor's output mirror over a 100 MB "output.log" (the tail it
// reads against reading the whole file), freezing and thawing real process trees of 50, 500
// and 4,000 processes with the focus script (each run has 4 seconds; "falhas" counts the runs
// that did not make it), and 1,000 catalogue writes asked for at once.

#include "core/tarefas/controle_foco_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/saida_de_comando.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>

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
    Tarefas::instance()._definirParaTeste(lista);
    for (auto _ : estado) {
        auto todas = [](int n) -> QCoro::Task<> {
            std::vector<QCoro::Task<>> pedidos;
            for (int i = 0; i < n; ++i)
                pedidos.push_back(Tarefas::instance().persistir());
            for (auto& p : pedidos)
                co_await std::move(p);
        };
        QCoro::waitFor(todas(1000));
    }
    Tarefas::instance().esquecerParaTeste();
}

} // namespace

BENCHMARK(BM_EspelhoDaSaidaPelaCauda)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EspelhoDaSaidaArquivoInteiro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CongelarEDescongelarArvore)->Arg(50)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MilGravacoesDoCatalogo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumora"));
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QDir(Tarefas::pastaDasTarefas()).removeRecursively();
    return 0;
}
