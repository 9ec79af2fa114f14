// Storing and reading a map preference of many entries (the deleted conversations' markers,
// the projects' times grow with every item a person ever had): the time per entry must stay
// flat from 1,000 to 32,000 entries. Each store writes the whole preferences file, so the
// figure holds its write too; each read decodes the stored text.

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// `n` markers whose names are not in the order they were made.
MapaDeInteiros marcas(int64_t n) {
    MapaDeInteiros mapa;
    for (int64_t i = 0; i < n; ++i)
        mapa.insert(QStringLiteral("conversa-%1").arg(i * 7919 % 1'000'003), 1'700'000'000'000 + i);
    return mapa;
}

void BM_GravarMapaDeInteiros(benchmark::State& s) {
    const MapaDeInteiros mapa = marcas(s.range(0));
    for (auto _ : s)
        benchmark::DoNotOptimize(esperar(servicos::store().setConversasApagadas(mapa)));
    s.SetComplexityN(s.range(0));
    s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_GravarMapaDeInteiros)
    ->RangeMultiplier(4)
    ->Range(1000, 32'000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_LerMapaDeInteiros(benchmark::State& s) {
    esperar(servicos::store().setConversasApagadas(marcas(s.range(0))));
    for (auto _ : s)
        benchmark::DoNotOptimize(servicos::store().conversasApagadas());
    s.SetComplexityN(s.range(0));
    s.SetItemsProcessed(s.iterations() * s.range(0));
}
BENCHMARK(BM_LerMapaDeInteiros)
    ->RangeMultiplier(4)
    ->Range(1000, 32'000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    qputenv("XDG_DATA_HOME", pasta.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    esperar(servicos::store().init());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
