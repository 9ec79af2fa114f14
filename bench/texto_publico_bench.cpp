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

// An answer of `n` bytes with an internal block near its start, then 1,000 more pieces:
// the time per piece must not grow from 1 KB to 1 MB.
void BM_PedacosDepoisDeUmBloco(benchmark::State& estado) {
    const qsizetype tamanho = qsizetype(estado.range(0));
    QString base = QStringLiteral("Começo da resposta. ") +
                   QStringLiteral("<lumora_contexto_interno tipo=\"x\">oculto</lumora_contexto_interno>");
    while (base.size() < tamanho)
        base += QStringLiteral("texto visível da resposta ");
    constexpr int kPedacos = 1'000;
    for (auto _ : estado) {
        estado.PauseTiming();
        TextoPublicoProgressivo publico;
        QString bruto = base;
        bruto.reserve(base.size() + kPedacos * 16);
        publico.atualizar(bruto);
        estado.ResumeTiming();
        for (int i = 0; i < kPedacos; ++i) {
            bruto += i % 10 == 0 ? QStringLiteral(" se a < b ") : QStringLiteral("palavra ");
            benchmark::DoNotOptimize(publico.atualizar(bruto));
        }
    }
    estado.SetItemsProcessed(estado.iterations() * kPedacos);
}

} // namespace

BENCHMARK(BM_PedacosDepoisDeUmBloco)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PedacosPequenos)
    ->Args({5'000, 0})
    ->Args({50'000, 0})
    ->Args({5'000, 1})
    ->Args({20'000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
