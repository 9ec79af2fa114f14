#pragma once

// The main of a benchmark whose files go to a data folder of its own, on the manual clock.

#include "core/base/relogio.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

inline int rodarComCasaPropria(int argc, char** argv, qint64 agoraMs) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    relogio::RelogioManual::instalar(agoraMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    relogio::RelogioManual::desinstalar();
    return 0;
}
