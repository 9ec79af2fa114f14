// The public text of a streamed answer: each small piece must cost the same whatever
// the length of the text so far (total time linear in the number of pieces), with
// and without an internal block in the middle.

#include "core/app_state/turno/texto_publico.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PedacosPequenos(benchmark::State& estado) {
    const int pedacos = int(estado.range(0));
    const bool comBloco = estado.range(1) != 0;
    const QString pedaco = QStringLiteral("palavra ");
    for (auto _ : estado) {
        TextoPublicoProgressivo publico;
        QString bruto;
        for (int i = 0; i < pedacos; ++i) {
            if (comBloco && i == pedacos / 2)
                bruto +=
                    QStringLiteral("<lumora_contexto_interno tipo=\"x\">oculto</lumora_contexto_interno>");
            bruto += pedaco;
            benchmark::DoNotOptimize(publico.atualizar(bruto));
        }
    }
    estado.SetItemsProcessed(estado.iterations() * pedacos);
}

} // namespace

BENCHMARK(BM_PedacosPequenos)
    ->Args({5'000, 0})
    ->Args({50'000, 0})
    ->Args({5'000, 1})
    ->Args({20'000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
