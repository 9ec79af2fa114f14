// Cost of one pairing key derivation (PBKDF2-HMAC-SHA-256, 210,000 iterations): each
// code costs two on each side and each QR one, all in worker threads. The second case
// measures how long the interface thread is held while a derivation runs beside it.

#include "core/conta/pareamento.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void derivacao(benchmark::State& estado) {
    const QByteArray sal(16, '\x2a');
    for (auto _ : estado)
        benchmark::DoNotOptimize(Pareamento::derivarAqui("ABCD2345", sal, Pareamento::kIteracoes));
    estado.SetLabel("ms por derivação no tempo real");
}
BENCHMARK(derivacao)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest gap between two turns of the event loop while one box identifier is derived.
void esperaDaInterface(benchmark::State& estado) {
    qint64 maiorUs = 0;
    for (auto _ : estado) {
        bool pronto = false;
        // Captureless: the coroutine outlives the lambda object.
        auto tarefa = [](bool* feito) -> QCoro::Task<> {
            co_await Pareamento::idDaCaixa(QStringLiteral("ABCD2345"));
            *feito = true;
        }(&pronto);
        QElapsedTimer relogio;
        relogio.start();
        qint64 anterior = 0;
        while (!pronto) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 agora = relogio.nsecsElapsed() / 1000;
            maiorUs = std::max(maiorUs, agora - anterior);
            anterior = agora;
        }
    }
    estado.counters["maior_pausa_da_interface_us"] = double(maiorUs);
}
BENCHMARK(esperaDaInterface)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
