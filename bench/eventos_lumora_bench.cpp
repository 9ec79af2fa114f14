// The event bus runs around every tool call: what emitting costs with no hooks (details
// sanitised, one listener), with several quick hooks, and with one hook that takes 20 ms,
// the wait a turn sees.

#include "core/eventos_lumora/eventos_lumora.h"

#include "core/base/relogio.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

namespace {

EventoLumora eventoDeFerramenta() {
    EventoLumora e;
    e.tipo = TipoEventoLumora::antesFerramenta;
    e.conversaId = QStringLiteral("c1");
    e.projetoId = QStringLiteral("p1");
    e.dados = Json{{"ferramenta", "ler_arquivo"}, {"modo", "code"}, {"arquivo", "/x/y"}, {"ok", true}};
    return e;
}

void registrarHooks(EventosLumora& bus, int n) {
    for (int i = 0; i < n; ++i) {
        HookLumora h;
        h.id = QStringLiteral("hook-%1").arg(i);
        h.eventos = {TipoEventoLumora::antesFerramenta};
        h.acao = TipoAcaoHookLumora::notificacao;
        bus.registrarHook(h);
    }
}

void BM_EmitirComHooksRapidos(benchmark::State& estado) {
    // Each run's bus of its own.
    EventosLumora bus;
    bus.registrarExecutor(TipoAcaoHookLumora::notificacao, [](HookLumora, EventoLumora) -> QCoro::Task<> { co_return; });
    registrarHooks(bus, int(estado.range(0)));
    int ouvidos = 0;
    QObject contexto;
    QObject::connect(&bus, &EventosLumora::emitido, &contexto, [&] { ++ouvidos; });
    const EventoLumora e = eventoDeFerramenta();
    for (auto _ : estado)
        benchmark::DoNotOptimize(QCoro::waitFor(bus.emitir(Zona{}, e)));
    estado.SetItemsProcessed(ouvidos);
}
BENCHMARK(BM_EmitirComHooksRapidos)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_EmitirComUmHookLento(benchmark::State& estado) {
    // Each run's bus of its own.
    EventosLumora bus;
    bus.registrarExecutor(TipoAcaoHookLumora::notificacao,
                          [](HookLumora, EventoLumora) -> QCoro::Task<> { co_await relogio::esperar(20); });
    registrarHooks(bus, 1);
    const EventoLumora e = eventoDeFerramenta();
    for (auto _ : estado)
        benchmark::DoNotOptimize(QCoro::waitFor(bus.emitir(Zona{}, e)));
}
BENCHMARK(BM_EmitirComUmHookLento)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
