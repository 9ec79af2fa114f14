#pragma once

// The quit confirmation: how many chats are working and what quitting interrupts. Closes
// with true (quit) or false (stay); closing it any other way counts as false.

#include <QDialog>

class QPushButton;

class AlertaSaidaLumora : public QDialog {
    Q_OBJECT
public:
    explicit AlertaSaidaLumora(int quantidade, QWidget* pai = nullptr);
    QPushButton* botaoContinuar() const { return _continuar; }
    QPushButton* botaoSair() const { return _sair; }

private:
    QPushButton* _continuar;
    QPushButton* _sair;
};
