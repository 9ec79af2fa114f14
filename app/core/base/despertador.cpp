#include "core/base/despertador.h"

void Despertador::tocar() {
    _tocou = true;
    if (_agendado) return;
    _agendado = true;
    // Queued, so the waiter never runs inside the signal that woke it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _agendado = false;
            if (_tocou && _esperando) std::exchange(_esperando, {}).resume();
        },
        Qt::QueuedConnection);
}
