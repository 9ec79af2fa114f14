// What the kernel's runners cost per run, beside the rest of the machine: the search of a
// tree's members once its child ended (every collected run makes it, and a stop makes it after
// each step), a whole collected run of /bin/true, and one git command in the same repository
// again and again (its configuration query in front). The counter "processos" says how many
// processes the machine had: the search used to read every one of them.

#include "core/base/relogio.h"
#include "core/nucleo/git.h"
#include "core/nucleo/processo.h"
#include "projeto_de_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

double processosNaMaquina() {
    const QStringList nomes = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    double n = 0;
    for (const QString& nome : nomes) {
        bool ok = false;
        nome.toLongLong(&ok);
        n += ok ? 1 : 0;
    }
    return n;
}

nucleo::Pedido sh(const QString& script) {
    nucleo::Pedido p;
    p.programa = u"/bin/sh"_s;
    p.argumentos = {u"-c"_s, script};
    return p;
}

// A child that ended and was collected: what a collected run looks for right after.
void BM_MembrosDeUmaArvoreQueAcabou(benchmark::State& s) {
    nucleo::Processo p(sh(u"exit 0"_s));
    esperar(p.iniciar());
    esperar(p.esperarFim(10'000));
    for (auto _ : s)
        benchmark::DoNotOptimize(nucleo::membrosDe(p.pid(), p.inicio(), p.marca()));
    s.counters["processos"] = processosNaMaquina();
}
BENCHMARK(BM_MembrosDeUmaArvoreQueAcabou)->Unit(benchmark::kMicrosecond);

// A live tree of three members (a shell, a background sleeper, a sleeper that forked twice).
void BM_MembrosDeUmaArvoreViva(benchmark::State& s) {
    nucleo::Processo p(sh(u"( sleep 600 & ); sleep 600 & sleep 600"_s));
    esperar(p.iniciar());
    while (p.membrosVivos().size() < 4)
        QCoro::waitFor(relogio::esperar(10));
    for (auto _ : s)
        benchmark::DoNotOptimize(nucleo::membrosDe(p.pid(), p.inicio(), p.marca()));
    s.counters["processos"] = processosNaMaquina();
    esperar(p.parar(200, 3000));
}
BENCHMARK(BM_MembrosDeUmaArvoreViva)->Unit(benchmark::kMicrosecond);

void BM_ExecutarTrue(benchmark::State& s) {
    for (auto _ : s)
        benchmark::DoNotOptimize(esperar(nucleo::executar(sh(u"true"_s), nucleo::Limites{4096, 10'000})));
    s.counters["processos"] = processosNaMaquina();
}
BENCHMARK(BM_ExecutarTrue)->Unit(benchmark::kMillisecond);

void BM_GitNoMesmoRepositorio(benchmark::State& s) {
    const QString r = repositorioDeBench(pastaDoBench() + u"/custos"_s, 1, 100, u"f"_s,
                                         [](int) { return QByteArray("a\n"); });
    for (auto _ : s) {
        nucleo::PedidoGit p;
        p.pasta = r;
        p.argumentos = {u"rev-parse"_s, u"HEAD"_s};
        p.limites = nucleo::Limites{4096, 10'000};
        benchmark::DoNotOptimize(esperar(nucleo::executarGit(std::move(p))));
    }
}
BENCHMARK(BM_GitNoMesmoRepositorio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    nucleo::tornarColhedor();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
