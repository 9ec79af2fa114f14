// The report-order check every chat send runs: a long message that starts like a creation
// order and has many spaces, and the folding of a long text.
#include "core/mcp/mcp_eventos.h"

#include <benchmark/benchmark.h>

namespace {

QString mensagemLonga(int palavras) {
    QString t = QStringLiteral("me manda todo dia às 9h com ");
    for (int i = 0; i < palavras; ++i) t += QStringLiteral("relatório ");
    return t + QStringLiteral("?");
}

void BM_OrdemDeCriacaoLonga(benchmark::State& estado) {
    // Without the question mark, so every cut is tried.
    QString t = mensagemLonga(int(estado.range(0)));
    t.chop(1);
    for (auto _ : estado) benchmark::DoNotOptimize(mcp_eventos::reconhecerPedidoDeRelatorio(t));
    estado.SetBytesProcessed(estado.iterations() * t.size() * 2);
}
BENCHMARK(BM_OrdemDeCriacaoLonga)->Arg(100)->Arg(1000);

void BM_OrdemDeCriacaoComNumeros(benchmark::State& estado) {
    // Every cut ends in a digit, so each one is read by the grammar.
    QString t = QStringLiteral("me manda todo dia às 9h com ");
    for (int i = 0; i < int(estado.range(0)); ++i) t += QStringLiteral("item 12 ");
    t = t.trimmed();
    for (auto _ : estado) benchmark::DoNotOptimize(mcp_eventos::reconhecerPedidoDeRelatorio(t));
    estado.SetBytesProcessed(estado.iterations() * t.size() * 2);
}
BENCHMARK(BM_OrdemDeCriacaoComNumeros)->Arg(100)->Arg(1000);

void BM_Normalizar(benchmark::State& estado) {
    const QString t = mensagemLonga(1000);
    for (auto _ : estado)
        benchmark::DoNotOptimize(mcp_eventos::normalizar(t));
    estado.SetBytesProcessed(estado.iterations() * t.size() * 2);
}
BENCHMARK(BM_Normalizar);

} // namespace

BENCHMARK_MAIN();
