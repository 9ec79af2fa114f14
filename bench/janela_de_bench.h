#pragma once

// The start shared by the benchmarks of widgets: an application on the off-screen platform
// (unless another is asked for), the test paths and the light theme; `preparar` runs once
// those are set, before the benchmarks.

#include "ui/base/tema.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QWidget>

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

// One keystroke per run, typed into `campo` through the event loop as a person would: a letter,
// then at the next run Backspace taking it back, so the text keeps its length. `pintar`, when
// given, is repainted at once, so the paint the key asked for counts in its own run.
inline void teclarEDesfazer(benchmark::State& estado, QWidget* campo, QWidget* pintar = nullptr) {
    bool apagar = false;
    for (auto _ : estado) {
        const int tecla = apagar ? Qt::Key_Backspace : Qt::Key_A;
        const QString letra = apagar ? QString() : QStringLiteral("a");
        QKeyEvent premida(QEvent::KeyPress, tecla, Qt::NoModifier, letra);
        QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, letra);
        QCoreApplication::sendEvent(campo, &premida);
        QCoreApplication::sendEvent(campo, &solta);
        if (pintar) pintar->repaint();
        QCoreApplication::processEvents();
        apagar = !apagar;
    }
}
