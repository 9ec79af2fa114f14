#pragma once

// The screens of the start: the splash that follows the start-up stage, the failure
// screen that takes its place when the start breaks, and the panel shown in place of a
// control that failed to build.

#include "core/app_state/raiz/arranque_da_raiz.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

class TelaArranqueLumora : public QWidget {
    Q_OBJECT
public:
    // Follows `arranque`'s stage.
    explicit TelaArranqueLumora(QWidget* pai = nullptr, ArranqueLumora& arranque = arranqueDaRaiz());
    // The stage as shown (translated).
    QString texto() const;

protected:
    void changeEvent(QEvent* evento) override;

private:
    void _aplicarCores();
    void _atualizar();
    ArranqueLumora& _arranque;
    QLabel* _etapa;
};

// Final for the process: the error and its stack, selectable. Its one action comes only
// when the database is damaged and no backup could replace it: starting with an empty one.
class ArranqueQuebrado : public QWidget {
    Q_OBJECT
public:
    ArranqueQuebrado(const QString& erro, const QString& pilha, QWidget* pai = nullptr);
    QString detalhe() const;

    // Shows the note and the button that offer an empty database (the damaged file is kept).
    void oferecerBancoVazio();

Q_SIGNALS:
    // The person chose to start with an empty database; the button waits disabled.
    void bancoVazioPedido();

private:
    QString _detalhe;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _oferta = nullptr;
};

class ErroNaTela : public QWidget {
    Q_OBJECT
public:
    explicit ErroNaTela(const QString& erro, QWidget* pai = nullptr);
};
