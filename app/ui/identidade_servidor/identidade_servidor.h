#pragma once

// The question put to the person about an SSH server's host identity: a first contact
// ("Primeira vez neste servidor") or a changed one ("A identidade deste servidor mudou"),
// with the server, the key type, the fingerprint stored before and the one presented now,
// each as plain, selectable text with a copy button. Only a button answers: closing the
// dialog in any other way refuses the key, and a changed one never passes by default.

#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QPushButton;

namespace identidade_servidor {

class DialogoDeIdentidade : public QDialog {
    Q_OBJECT
public:
    explicit DialogoDeIdentidade(const DesafioDeIdentidade& desafio, QWidget* pai = nullptr);
    QPushButton* botaoRecusar() const { return _recusar; }
    QPushButton* botaoConfiar() const { return _confiar; }

private:
    QPushButton* _recusar = nullptr;
    QPushButton* _confiar = nullptr;
};

// Asks over `janela` (modal); true trusts and remembers the key. Without a window: true for
// a first contact, false for a changed identity.
QCoro::Task<bool> perguntarIdentidade(QPointer<QWidget> janela, DesafioDeIdentidade desafio);

} // namespace identidade_servidor
