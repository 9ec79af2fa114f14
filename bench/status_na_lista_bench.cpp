// The conversation status watch. Measured: one observation over N conversations with work
// (half of them finishing at every other observation, so the sets change each time), from
// 100 to 100,000 conversations; and a burst of 1,000 notifications from the watched
// sources, which must give a single recomputation.

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/conversas/status_na_lista.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

MapaDeTrabalho trabalho(int n, bool metadeParada) {
    MapaDeTrabalho m;
    m.reserve(n);
    for (int i = 0; i < n; ++i)
        m.insert(QStringLiteral("c%1").arg(i),
                 metadeParada && i % 2 ? TrabalhoNaLista::parado : TrabalhoNaLista::rodando);
    return m;
}

void BM_Observar(benchmark::State& estado) {
    const int n = int(estado.range(0));
    StatusDasConversas status;
    const MapaDeTrabalho todos = trabalho(n, false);
    const MapaDeTrabalho metade = trabalho(n, true);
    const std::optional<QString> aberta = QStringLiteral("c0");
    bool alterna = false;
    for (auto _ : estado) {
        benchmark::DoNotOptimize(status.observar(alterna ? metade : todos, aberta, {}));
        alterna = !alterna;
    }
    estado.SetItemsProcessed(estado.iterations() * n);
    estado.SetComplexityN(n);
}
BENCHMARK(BM_Observar)->RangeMultiplier(10)->Range(100, 100'000)->Complexity()->Unit(benchmark::kMicrosecond);

void BM_RajadaDeAvisos(benchmark::State& estado) {
    const int n = int(estado.range(0));
    StatusDasConversas status;
    const MapaDeTrabalho mapa = trabalho(n, false);
    status.vigiar(
        {&servicos::tarefas()}, [] { return std::optional<QString>(); }, [&mapa] { return mapa; },
        [] {
            return status_na_lista::conversasQuePrecisamDeVoce(servicos::tarefas(),
                                                               servicos::missoesLongas());
        });
    QCoreApplication::processEvents();
    int recalculos = 0;
    for (auto _ : estado) {
        const int antes = status.recalculosParaTeste();
        for (int i = 0; i < 1'000; ++i)
            Q_EMIT servicos::tarefas().mudou();
        QCoreApplication::processEvents();
        recalculos = std::max(recalculos, status.recalculosParaTeste() - antes);
    }
    if (recalculos != 1) estado.SkipWithError("a burst gave more than one recomputation");
    estado.counters["recalculos_por_rajada"] = recalculos;
}
BENCHMARK(BM_RajadaDeAvisos)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    QCoro::waitFor(servicos::store().init());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
