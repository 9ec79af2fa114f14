#pragma once

// Shared by the benchmarks of work moved off the calling thread.

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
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
