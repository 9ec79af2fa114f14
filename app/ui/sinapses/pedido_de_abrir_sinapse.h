#pragma once

// The process-wide request count of opening a companion's chat: 0 at start, one more each
// time a companion is opened. The chat page listens to it and closes the screen shown
// inside the main layout, so the companion's conversation is what the person sees.

#include <QObject>

namespace sinapse_page {

class PedidoDeAbrirSinapse : public QObject {
    Q_OBJECT
public:
    static PedidoDeAbrirSinapse& instance();

    int valor() const { return _valor; }
    // One more request; the listeners hear it.
    void pedir();
    // Test-only: back to 0, with no notice.
    void reiniciarParaTeste() { _valor = 0; }

Q_SIGNALS:
    void mudou();

private:
    int _valor = 0;
};

} // namespace sinapse_page
