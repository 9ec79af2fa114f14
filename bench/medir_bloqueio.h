#pragma once

// Shared by the benchmarks of work moved off the calling thread.

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

// Time the caller's thread is held: the call up to its return, then waiting off the clock.
// Needs a manual-time benchmark (UseManualTime).
template <typename Chamar> void medirBloqueio(benchmark::State& estado, Chamar chamar) {
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        auto tarefa = chamar();
        const auto fim = std::chrono::steady_clock::now();
        estado.SetIterationTime(std::chrono::duration<double>(fim - inicio).count());
        benchmark::DoNotOptimize(QCoro::waitFor(std::move(tarefa)));
    }
}
