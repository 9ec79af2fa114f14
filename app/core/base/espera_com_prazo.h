#pragma once

// Waiting with a limit on the system clock: for a task, or for a signal. The limit is a
// duration the system defines, so it runs on app/core/relogio and tests advance it. Waits on
// child processes are the kernel's (core/nucleo/espera_de_processo.h).

#include "core/base/relogio.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

namespace espera_com_prazo {

// A signal to wait on, fired by whichever event comes first.
class Gatilho : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void disparou();
};

// Awaits the gatilho's next firing. Later firings before the resumption are ignored (QCoro's
// own signal awaiter breaks when a signal fires twice before it resumes), and the resumption
// is a queued call, never a call from inside the code that fired: that code may be walking
// its own lists (a channel failing every waiting request) or be a timer of the waiter's own
// frame, and the waiter running on there would change or destroy them under it.
// The queued call runs in whichever event loop turns next: the one the wait was awaited in,
// or a loop started inside it since (a modal dialog, a menu, a synchronous wait). It is not
// held back until the loop it was awaited in turns again, as deferred deletions are: a
// nested loop that waits for this very waiter (QCoro::waitFor, a dialog waiting for a
// result) would then never end, and every wait would stall while a menu is open.
struct EsperaDoGatilho {
    Gatilho* gatilho;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        Gatilho* g = gatilho;
        QObject::connect(
            g, &Gatilho::disparou, g,
            [g, h] {
                QMetaObject::invokeMethod(
                    g, [h] { h.resume(); }, Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};
inline EsperaDoGatilho proximo(Gatilho& g) {
    return {&g};
}

template <typename T> struct Corrida {
    std::optional<T> valor;
    std::exception_ptr erro;
    bool fim = false;
    Gatilho gatilho;
};

// The task's value, or none when `ms` pass first; the task's failure passes on. A task
// that loses the race runs on and its result is dropped.
template <typename T> QCoro::Task<std::optional<T>> comPrazo(QCoro::Task<T> tarefa, qint64 ms) {
    auto corrida = std::make_shared<Corrida<T>>();
    auto corredor = [](QCoro::Task<T> t, std::shared_ptr<Corrida<T>> c) -> QCoro::Task<> {
        try {
            c->valor = co_await std::move(t);
        } catch (...) {
            c->erro = std::current_exception();
        }
        c->fim = true;
        Q_EMIT c->gatilho.disparou();
    };
    [[maybe_unused]] auto emCurso = corredor(std::move(tarefa), corrida);
    if (!corrida->fim) {
        relogio::Temporizador prazo;
        QObject::connect(&prazo, &relogio::Temporizador::disparou, &corrida->gatilho, &Gatilho::disparou);
        prazo.iniciar(ms);
        co_await proximo(corrida->gatilho);
    }
    if (!corrida->fim) co_return std::nullopt;
    if (corrida->erro) std::rethrow_exception(corrida->erro);
    co_return std::move(corrida->valor);
}

// True when `emissor` emits `sinal` before `ms` pass (or `emissor` is gone).
template <typename Emissor, typename Sinal>
QCoro::Task<bool> sinalOuPrazo(Emissor* emissor, Sinal sinal, qint64 ms) {
    Gatilho gatilho;
    relogio::Temporizador prazo;
    bool veio = false;
    QObject::connect(emissor, sinal, &gatilho, [&veio, &gatilho] {
        veio = true;
        Q_EMIT gatilho.disparou();
    });
    QObject::connect(emissor, &QObject::destroyed, &gatilho, &Gatilho::disparou);
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho, &Gatilho::disparou);
    prazo.iniciar(ms);
    co_await proximo(gatilho);
    co_return veio;
}

} // namespace espera_com_prazo
