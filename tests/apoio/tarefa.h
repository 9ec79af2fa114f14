#pragma once

// Runs a QCoro task to completion inside a test, with the event loop turning.
// A task that never ends stops the test program with a clear message instead of
// hanging until ctest's limit.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QtGlobal>

namespace apoio {

template <typename T> T aguardar(QCoro::Task<T>&& tarefa, int limiteMs = 30'000) {
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout,
                     [limiteMs] { qFatal("a tarefa do teste não terminou em %d ms", limiteMs); });
    guarda.start(limiteMs);
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(std::move(tarefa));
    } else {
        return QCoro::waitFor(std::move(tarefa));
    }
}

// Turns the event loop until `pronto()` holds or `limiteMs` of real time pass.
template <typename F> bool girarAte(F&& pronto, int limiteMs = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace apoio
