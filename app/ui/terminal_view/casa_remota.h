#pragma once

// Questions asked once per server (and owner) before Lumora writes anything on that server.
// Each closes with accept (allow) or reject; any other way of closing counts as a refusal.

#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QPushButton;

namespace terminal_view {

// The shared form: a title, a text naming user@host:port, a refusal and "Permitir".
class PerguntaAoServidor : public QDialog {
    Q_OBJECT
public:
    QPushButton* botaoRecusar() const { return _recusar; }
    QPushButton* botaoPermitir() const { return _permitir; }

protected:
    // `texto` holds one %1 for where the server is.
    PerguntaAoServidor(const Servidor& servidor, const QString& nome, const QString& titulo, const QString& texto,
                       const QString& recusa, QWidget* pai);

private:
    QPushButton* _recusar;
    QPushButton* _permitir;
};

// Before the server's folder ~/.lumora and a line per connection in ~/.lumora/logs/conexoes.log
// with the date and this computer's name.
class ConfirmacaoDaCasaRemota : public PerguntaAoServidor {
    Q_OBJECT
public:
    explicit ConfirmacaoDaCasaRemota(const Servidor& servidor, QWidget* pai = nullptr);
};

// Asks over `janela`; without a window nothing is allowed.
QCoro::Task<bool> permitirCasaRemota(QPointer<QWidget> janela, Servidor servidor);

// Before the answers of the conversations that work there are appended to ~/.lumora/chats on it.
class ConfirmacaoDoArquivoRemoto : public PerguntaAoServidor {
    Q_OBJECT
public:
    explicit ConfirmacaoDoArquivoRemoto(const Servidor& servidor, QWidget* pai = nullptr);
};

QCoro::Task<bool> permitirArquivoRemoto(QPointer<QWidget> janela, Servidor servidor);

} // namespace terminal_view
