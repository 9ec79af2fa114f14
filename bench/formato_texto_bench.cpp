// Glob matching of .gitattributes/.editorconfig patterns, which come from the project
// and may be hostile: chained "**", many or nested brace groups, long paths.

#include "core/projetos/formato_texto.h"

#include <benchmark/benchmark.h>

namespace {

QString repetir(const QString& s, int n) {
    QString r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const QString kCaminhoFundo = repetir(QStringLiteral("pasta/"), 200) + QStringLiteral("arquivo.txt");

void BM_PadraoComum(benchmark::State& estado) {
    const QString padrao = QStringLiteral("*.{sh,bash}");
    for (auto _ : estado)
        benchmark::DoNotOptimize(formato_texto::casaParaTeste(padrao, kCaminhoFundo));
}

// "**/" n times then a name the path lacks: a backtracking matcher is exponential here.
void BM_EstrelasDuplasEncadeadas(benchmark::State& estado) {
    const QString padrao = repetir(QStringLiteral("**/"), int(estado.range(0))) + QStringLiteral("z");
    for (auto _ : estado)
        benchmark::DoNotOptimize(formato_texto::casaParaTeste(padrao, kCaminhoFundo));
}

void BM_GruposDeChaves(benchmark::State& estado) {
    const QString padrao = repetir(QStringLiteral("{a,b}"), int(estado.range(0)));
    const QString caminho = QString(int(estado.range(0)), QLatin1Char('b'));
    for (auto _ : estado)
        benchmark::DoNotOptimize(formato_texto::casaParaTeste(padrao, caminho));
}

void BM_ChavesAninhadas(benchmark::State& estado) {
    QString padrao = QStringLiteral("x");
    for (int i = 0; i < estado.range(0); ++i)
        padrao = QStringLiteral("{a,") + padrao + QStringLiteral("}");
    for (auto _ : estado)
        benchmark::DoNotOptimize(formato_texto::casaParaTeste(padrao, QStringLiteral("y")));
}

} // namespace

BENCHMARK(BM_PadraoComum);
BENCHMARK(BM_EstrelasDuplasEncadeadas)->Arg(4)->Arg(32)->Arg(200);
BENCHMARK(BM_GruposDeChaves)->Arg(4)->Arg(8)->Arg(30);
BENCHMARK(BM_ChavesAninhadas)->Arg(4)->Arg(64)->Arg(500);

BENCHMARK_MAIN();
