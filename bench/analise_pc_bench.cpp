// The walk of a companion's picture of this computer over a generated tree of 100,000 files
// (1,000 folders of 100, a link back to the root and a link out in every folder): it must stop
// within milliseconds, never follow a link, and look at no more than 1,200 entries.
// BM_ListarArvore/0: every file new, so the walk stops at 300 lines.
// BM_ListarArvore/1: every file older than the "desde" date (the Downloads case), so no line
// comes and the walk stops only at its entry cap.
//   examinadas   entries looked at (never above 1200)
//   linhas       file lines given (never above 300)

#include "sinapses/analise_pc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir* gArvore = nullptr;

void montar(const QString& raiz) {
    for (int p = 0; p < 1000; ++p) {
        const QString pasta = raiz + u"/p"_s + QString::number(p);
        QDir().mkpath(pasta);
        for (int f = 0; f < 100; ++f) {
            QFile arquivo(pasta + u"/f"_s + QString::number(f) + u".txt"_s);
            if (arquivo.open(QIODevice::WriteOnly)) arquivo.write("x");
        }
        QFile::link(raiz, pasta + u"/volta"_s);
        QFile::link(u"/usr"_s, pasta + u"/fora"_s);
    }
}

void BM_ListarArvore(benchmark::State& state) {
    const std::optional<QDateTime> desde =
        state.range(0) ? std::optional(QDateTime::currentDateTime().addDays(1)) : std::nullopt;
    AnaliseDoPc::Listagem r;
    for (auto _ : state) {
        r = AnaliseDoPc::listarAqui(gArvore->path(), desde);
        benchmark::DoNotOptimize(r);
    }
    state.counters["examinadas"] = r.examinadas;
    state.counters["linhas"] = double(r.linhas.size());
}
BENCHMARK(BM_ListarArvore)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir arvore;
    gArvore = &arvore;
    montar(arvore.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
