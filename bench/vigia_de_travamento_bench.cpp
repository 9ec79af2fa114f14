// The activity tag sits on hot paths: nanoseconds per call and allocations per call.
// The 250 ms tick costs arithmetic only while nothing froze; the heartbeat worker's
// round trip must stay well inside its 500 ms limit.

#include "core/app_state/diagnosticos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/diagnostico/diagnosticos_do_processo.h"
#include "core/diagnostico/pulso_isolado.h"
#include "core/diagnostico/vigia_de_travamento.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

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
    // As the program does at start-up: the tag and the watch are the root's diagnostics.
    diagnosticos_da_raiz::ligar();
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

static void BM_TickEmDia(benchmark::State& estado) {
    diagnosticos_da_raiz::ligar();
    refazerParteDaRaiz<DiagnosticosDoProcesso>();
    VigiaDeTravamento::iniciarSemTickParaTeste();
    const long antes = alocacoes.load();
    for (auto _ : estado)
        VigiaDeTravamento::baterParaTeste(); // a tick on time: no freeze to diagnose
    estado.counters["alocacoes_por_chamada"] =
        benchmark::Counter(double(alocacoes.load() - antes) / double(estado.iterations()));
}
BENCHMARK(BM_TickEmDia);

static void BM_PulsoIdaEVolta(benchmark::State& estado) {
    static int argc = 1;
    static char nome[] = "bench";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);
    const std::shared_ptr<PulsoIsolado> pulso = QCoro::waitFor(PulsoIsolado::iniciar());
    if (!pulso) {
        estado.SkipWithError("o pulso não ficou pronto");
        return;
    }
    const qint64 de = pulso_isolado::relogioUs();
    for (auto _ : estado) {
        const qint64 ate = pulso_isolado::relogioUs();
        benchmark::DoNotOptimize(QCoro::waitFor(pulso->medir(de, ate)));
    }
    pulso->parar();
}
BENCHMARK(BM_PulsoIdaEVolta)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
