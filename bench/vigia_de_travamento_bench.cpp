// The activity tag sits on hot paths: nanoseconds per call and allocations per call.

#include "core/vigia_de_travamento.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> alocacoes{0};
} // namespace

void* operator new(std::size_t n) {
    alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

static void BM_Marcar(benchmark::State& estado) {
    VigiaDeTravamento::iniciarCronometro();
    const QString etapas[] = {QStringLiteral("markdown:montar"), QStringLiteral("cartao:montar"),
                              QStringLiteral("streaming")};
    VigiaDeTravamento::marcar(etapas[0]);
    const long antes = alocacoes.load();
    std::size_t i = 0;
    for (auto _ : estado) {
        VigiaDeTravamento::marcar(etapas[i++ % 3]);
        benchmark::ClobberMemory();
    }
    estado.counters["alocacoes_por_chamada"] =
        benchmark::Counter(double(alocacoes.load() - antes) / double(estado.iterations()));
}
BENCHMARK(BM_Marcar);

BENCHMARK_MAIN();
