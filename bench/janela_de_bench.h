#pragma once

// The start shared by the benchmarks of widgets: an application on the off-screen platform
// (unless another is asked for), the test paths and the light theme; `preparar` runs once
// those are set, before the benchmarks.

#include "ui/base/tema.h"

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <functional>

inline int rodarBenchsDeJanela(int argc, char** argv, const std::function<void()>& preparar = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    if (preparar) preparar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
