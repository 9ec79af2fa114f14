#pragma once

// A wake-up a coroutine can wait on: tocar() wakes the waiter on the next event-loop
// turn, or the next wait returns at once when the wake-up came first. The wait is a
// plain awaiter (no coroutine frame of its own), so a waiter destroyed while
// suspended leaves nothing behind: the pending resume dies with this object.

#include <QObject>
#include <coroutine>

class Despertador : public QObject {
public:
    using QObject::QObject;

    void tocar();

    struct Espera {
        Despertador* d;
        bool await_ready() const noexcept { return d->_tocou; }
        void await_suspend(std::coroutine_handle<> h) noexcept { d->_esperando = h; }
        void await_resume() const noexcept { d->_tocou = false; }
    };
    // Resumes after the next tocar() (or at once when one is pending).
    Espera esperar() { return Espera{this}; }

private:
    bool _tocou = false;
    bool _agendado = false;
    std::coroutine_handle<> _esperando;
};
