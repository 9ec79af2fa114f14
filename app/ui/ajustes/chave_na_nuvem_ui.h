#pragma once

// The switch that sends the SSH key of a connection made by hand to the account's vault, and
// the way back: switching it off offers to delete from the vault the keys this device put
// there, after a confirmation, and tells how many went.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QDialog;
class QLabel;

class InterruptorChaveNaNuvem : public QWidget {
    Q_OBJECT
public:
    // The choice is kept in `loja`.
    explicit InterruptorChaveNaNuvem(Religador& religador = servicos::religador(), QWidget* pai = nullptr,
                                     Store& loja = servicos::store());

    // The confirmation shown after switching off, while it is open.
    QDialog* confirmacao() const { return _confirmacao; }
    // A deletion is running.
    bool apagando() const { return _apagando; }

private:
    void _redesenhar();
    QCoro::Task<> _trocar(bool ligar);
    void _perguntarSeApaga();
    QCoro::Task<> _apagar();

    Religador& _religador;
    Store& _loja;
    QCheckBox* _chave = nullptr;
    QLabel* _resultado = nullptr;
    QPointer<QDialog> _confirmacao;
    bool _gravando = false;
    bool _apagando = false;
};
