#pragma once

// Asked once per server (and owner) before Lumora writes anything in the server's home:
// its folder ~/.lumora and a line per connection in ~/.lumora/logs/conexoes.log with the
// date and this computer's name. Closes with accept (allow) or reject; any other way of
// closing counts as a refusal.

#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QPushButton;

namespace terminal_view {

class ConfirmacaoDaCasaRemota : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmacaoDaCasaRemota(const Servidor& servidor, QWidget* pai = nullptr);
    QPushButton* botaoRecusar() const { return _recusar; }
    QPushButton* botaoPermitir() const { return _permitir; }

private:
    QPushButton* _recusar;
    QPushButton* _permitir;
};

// Asks over `janela`; without a window nothing is allowed.
QCoro::Task<bool> permitirCasaRemota(QPointer<QWidget> janela, Servidor servidor);

// Asked once per server (and owner) before the answers of the conversations that work there
// are appended to ~/.lumora/chats on it. Closes like the question above.
class ConfirmacaoDoArquivoRemoto : public QDialog {
    Q_OBJECT
public:
    explicit ConfirmacaoDoArquivoRemoto(const Servidor& servidor, QWidget* pai = nullptr);
    QPushButton* botaoRecusar() const { return _recusar; }
    QPushButton* botaoPermitir() const { return _permitir; }

private:
    QPushButton* _recusar;
    QPushButton* _permitir;
};

QCoro::Task<bool> permitirArquivoRemoto(QPointer<QWidget> janela, Servidor servidor);

} // namespace terminal_view
