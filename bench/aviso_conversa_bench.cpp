// Every prompt sent in a notice conversation is classified before it is forwarded; a
// pasted log of 10 KB must not make the send wait. The text has no question mark, so all
// three patterns and the word split run over the whole of it.

#include "core/avisos/aviso_conversa.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ClassificarFala(benchmark::State& estado) {
    QString texto;
    while (texto.size() < estado.range(0))
        texto += QStringLiteral("linha de log 2026-12-17 ação concluída em 35 ms; próximo passo: ");
    texto.truncate(estado.range(0));
    for (auto _ : estado)
        benchmark::DoNotOptimize(aviso_conversa::classificarFalaNoAviso(texto));
}

} // namespace

BENCHMARK(BM_ClassificarFala)->Arg(200)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
