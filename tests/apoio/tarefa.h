#pragma once

// Runs a QCoro task to completion inside a test, with the event loop turning.
// A task that never ends stops the test program with a clear message instead of
// hanging until ctest's limit; a task that throws throws from here. The limits are real
// time and only catch hangs: they are generous, because a busy machine (two test programs
// on two cores, or other builds beside them) makes a healthy test many times slower.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QtGlobal>
#include <exception>
#include <optional>

namespace apoio {

// How often a wait on a condition looks at it again when no event wakes it first.
constexpr int kDespertarMs = 5;

template <typename T> T aguardar(QCoro::Task<T>&& tarefa, int limiteMs = 120'000) {
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout,
                     [limiteMs] { qFatal("a tarefa do teste não terminou em %d ms", limiteMs); });
    guarda.start(limiteMs);
    // QCoro 0.8's waitFor never returns when the task throws: catch the error inside a
    // wrapper and throw it again here, so a test can expect it.
    std::exception_ptr erro;
    if constexpr (std::is_void_v<T>) {
        auto envolta = [](QCoro::Task<> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(envolta(std::move(tarefa), erro));
        if (erro) std::rethrow_exception(erro);
    } else {
        auto envolta = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
            co_return std::nullopt;
        };
        std::optional<T> valor = QCoro::waitFor(envolta(std::move(tarefa), erro));
        if (erro) std::rethrow_exception(erro);
        return std::move(*valor);
    }
}

// Turns the event loop until `pronto()` holds or `limiteMs` of real time pass. Between looks
// the thread sleeps until an event comes, or a few milliseconds pass: a condition no event
// announces (a file, another process) is looked at again that often, and a wait on another
// process or a socket leaves the processors to them instead of spinning.
// Each turn also deletes what was let go with deleteLater() from the test's own level: a test
// runs outside any event loop, so nothing else would, and a widget a screen replaced (hidden,
// its deletion left for later) would stay among the window's children for good, found by name
// before the one that took its place. The running program's loop deletes it on return.
template <typename F> bool girarAte(F&& pronto, int limiteMs = 60'000) {
    QElapsedTimer t;
    t.start();
    QTimer despertador;
    despertador.start(kDespertarMs);
    while (!pronto()) {
        if (t.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Counts the layout requests delivered to the objects it filters.
struct ContadorDeLayouts : QObject {
    int pedidos = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++pedidos;
        return false;
    }
};

// Turns the event loop until a whole turn runs no layout: the layouts a change sets off (each
// level's request reaches its parent on the next turn) have all been made, however long each
// turn takes on the machine. False if they never settle.
inline bool layoutsAssentados() {
    ContadorDeLayouts contador;
    QCoreApplication::instance()->installEventFilter(&contador);
    bool assentou = false;
    for (int volta = 0; volta < 1'000 && !assentou; ++volta) {
        contador.pedidos = 0;
        QCoreApplication::processEvents();
        assentou = contador.pedidos == 0;
    }
    QCoreApplication::instance()->removeEventFilter(&contador);
    return assentou;
}

} // namespace apoio
