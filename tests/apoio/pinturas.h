#pragma once

// Paints are counted: installed as an event filter (on the application, or on one widget),
// it counts the paint events each object receives; and the manual clock is stepped a frame at
// a time, so what turns on the window's frame clock (a spinner) moves as on screen.

#include "core/base/relogio.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>

namespace apoio {

class PinturasContadas : public QObject {
public:
    QHash<const QObject*, int> n;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() == QEvent::Paint) ++n[alvo];
        return false;
    }
};

// `n` frames of the manual clock, 16 ms apart, each followed by the events it sets off.
inline void quadrosDoRelogio(int n) {
    for (int i = 0; i < n; ++i) {
        relogio::RelogioManual::atual()->avancar(16);
        QCoreApplication::processEvents();
    }
}

} // namespace apoio
