#pragma once

// Shared by the benchmarks of work moved off the calling thread.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

// How many runs a held-time benchmark makes. The library repeats a benchmark until its
// measured time reaches a minimum; here that time is only the moment the caller is held,
// while each run still waits for the whole work, so without a fixed count a 5 MB decode
// (held 0.1 ms, done in 80 ms) would run thousands of times, for many minutes.
inline constexpr benchmark::IterationCount kVoltasDoBloqueio = 50;

// Registers a benchmark of held time: manual time in microseconds, kVoltasDoBloqueio runs.
inline void comoBloqueio(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kVoltasDoBloqueio);
}

// Time the caller's thread is held: the call up to its return, then waiting off the clock.
// One run first, off the books, so a payload built on first use or a worker started on
// first use is not counted as held time. Register with comoBloqueio.
template <typename Chamar> void medirBloqueio(benchmark::State& estado, Chamar chamar) {
    QCoro::waitFor(chamar());
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        auto tarefa = chamar();
        const auto fim = std::chrono::steady_clock::now();
        estado.SetIterationTime(std::chrono::duration<double>(fim - inicio).count());
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(tarefa)));
    }
}

// The longest gap between two turns of the event loop while `feito()` does not hold: the
// longest the thread was held at once by work running on it meanwhile.
inline double maiorParadaMs(const std::function<bool()>& feito) {
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = relogio.nsecsElapsed();
    double maior = 0;
    QTimer batida;
    batida.setInterval(0);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        maior = std::max(maior, double(agora - ultimo) / 1e6);
        ultimo = agora;
    });
    batida.start();
    while (!feito())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return std::max(maior, double(relogio.nsecsElapsed() - ultimo) / 1e6);
}

// What the calling thread bore while a task ran on its event loop: the call up to its return
// (`chamadaMs`), and the longest single hold after it, until the task ended (`paradaMs`).
struct BloqueioDaTarefa {
    double chamadaMs = 0;
    double paradaMs = 0;
    double maiorMs() const { return std::max(chamadaMs, paradaMs); }
};

// Starts `chamar()` (a QCoro::Task<> that must not throw) and runs the event loop until it ends.
template <typename Chamar> BloqueioDaTarefa rodarMedindoBloqueio(Chamar chamar) {
    BloqueioDaTarefa b;
    const auto inicio = std::chrono::steady_clock::now();
    QCoro::Task<> tarefa = chamar();
    b.chamadaMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    b.paradaMs = maiorParadaMs([&tarefa] { return tarefa.isReady(); });
    QCoro::waitFor(std::move(tarefa));
    return b;
}
