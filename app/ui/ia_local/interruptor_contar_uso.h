#pragma once

// The switch that lets the person count local AI use in the account's statistics (only amounts
// and the kind of device are sent, never the conversation's text). It shows the stored
// preference as it stands at each build and writes the person's choice to it.

#include <QCoro/QCoroTask>
#include <QWidget>

class Interruptor;
class Store;

class InterruptorContarUsoIaLocal : public QWidget {
    Q_OBJECT
public:
    explicit InterruptorContarUsoIaLocal(Store* store = nullptr, QWidget* pai = nullptr);
    Interruptor* interruptor() const { return _chave; }
    // Shows the stored preference again (a change made elsewhere shows here).
    void reconstruir();
    // Writes the choice, then shows what the store holds.
    QCoro::Task<> mudar(bool contar);

private:
    Store& _store;
    Interruptor* _chave;
};
