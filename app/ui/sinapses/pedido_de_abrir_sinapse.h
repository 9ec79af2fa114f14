#pragma once

// The request count of opening a companion's chat: 0 at start, one more each time a companion
// is opened. The window root makes the one its screens share; the chat page listens to it and
// closes the screen shown inside the main layout, so the companion's conversation is what the
// person sees.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

class SinapsesEstado;

namespace sinapse_page {

class PedidoDeAbrirSinapse : public QObject {
    Q_OBJECT
public:
    int valor() const { return _valor; }
    // One more request; the listeners hear it.
    void pedir();

Q_SIGNALS:
    void mudou();

private:
    int _valor = 0;
};

// Opens a companion wherever it is asked from (the list, a notice, a mascot, an alert): with
// nobody signed in nothing; a companion not known yet loads the state first, and one the
// account no longer has opens nothing. Its conversation is made sure of (its title and
// instruction brought up to date), opened with `abrirConversa`, and one more request is
// counted so the chat page shows it; then `mostrarPagina` shows the companion's page (which
// gives way to the conversation after its first frame). Failures of the guarantee or of the
// opening reach the caller.
QCoro::Task<> abrirSinapse(SinapsesEstado& estado, QString sinapseId,
                           std::function<QCoro::Task<>(QString conversaId)> abrirConversa,
                           PedidoDeAbrirSinapse& pedido,
                           std::function<void(const QString& sinapseId)> mostrarPagina = {});

} // namespace sinapse_page
