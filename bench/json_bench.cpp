// Reading an object with many keys (a workspace record can hold 10,000): the time per key
// must stay flat from 100 to 100,000 keys. The library's own reading, which looks each key
// up member by member, runs beside it for comparison.

#include "core/base/json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string objeto(int64_t chaves) {
    std::string s = "{";
    for (int64_t i = 0; i < chaves; ++i) {
        if (i) s += ',';
        s += "\"pasta-" + std::to_string(i * 7919 % 1'000'003) + "\":{\"nome\":\"Projeto " +
             std::to_string(i) + "\",\"rev\":" + std::to_string(i) + "}";
    }
    return s + "}";
}

void BM_LerObjeto(benchmark::State& estado) {
    const std::string texto = objeto(estado.range(0));
    for (auto _ : estado)
        benchmark::DoNotOptimize(json::ler(std::string_view(texto)));
    estado.SetComplexityN(estado.range(0));
    estado.SetItemsProcessed(estado.iterations() * estado.range(0));
    estado.SetBytesProcessed(estado.iterations() * int64_t(texto.size()));
}

void BM_LerObjetoPelaBiblioteca(benchmark::State& estado) {
    const std::string texto = objeto(estado.range(0));
    for (auto _ : estado)
        benchmark::DoNotOptimize(Json::parse(texto));
    estado.SetComplexityN(estado.range(0));
    estado.SetItemsProcessed(estado.iterations() * estado.range(0));
}

} // namespace

BENCHMARK(BM_LerObjeto)
    ->RangeMultiplier(10)
    ->Range(100, 100'000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerObjetoPelaBiblioteca)
    ->RangeMultiplier(10)
    ->Range(100, 10'000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
