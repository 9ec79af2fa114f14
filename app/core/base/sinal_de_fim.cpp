#include "core/base/sinal_de_fim.h"

#include <QCoro/QCoroSignal>

void SinalDeFim::completar() {
    if (_completado) return;
    _completado = true;
    // Waiters resume on the next turn of the event loop, never inside the caller: the
    // stop action returns before the turn closes the answer.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT completou(); }, Qt::QueuedConnection);
}

QCoro::Task<> SinalDeFim::aguardar() {
    if (_completado) co_return;
    co_await qCoro(this, &SinalDeFim::completou);
}
