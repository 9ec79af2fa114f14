#pragma once

// The cloud terminal page: a title bar with who and where (user@host, as written) and the
// session's state under it ("Sessão na nuvem", "Caiu — tentando de novo", "Anexando..."; a
// session that stopped asking offers "Tentar de novo"), a banner saying the session lives
// on the server, and the screen of the session, whose keys go to the server. The screen
// sits in a TamanhoEstavel of 150 ms, so the server hears of a new size once the window
// has held still. Closing the page detaches (the session goes on on the server).

#include "ui/terminal_view/tela_do_emulador.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class NuvemTerminal;
class QLabel;
class QPushButton;
class QToolButton;
class TamanhoEstavel;

namespace terminal_view {

// The session's screen (see TelaDoEmulador): typed keys go to the session; the block cursor
// shows while the session is attached.
class TelaDaNuvem : public TelaDoEmulador {
    Q_OBJECT
public:
    explicit TelaDaNuvem(NuvemTerminal& nuvem, QWidget* pai = nullptr);
};

class NuvemTerminalPage : public QWidget {
    Q_OBJECT
public:
    NuvemTerminalPage(QString urlBase, QString apiKey, QString conexaoId, QString titulo, QWidget* pai = nullptr);
    ~NuvemTerminalPage() override;

    NuvemTerminal& nuvem() const { return *_nuvem; }
    TelaDaNuvem* tela() const { return _tela; }
    TamanhoEstavel* estavel() const { return _estavel; }
    QString status() const;
    QPushButton* botaoTentarDeNovo() const { return _tentar; }
    QToolButton* botaoVoltar() const { return _voltar; }

Q_SIGNALS:
    // The back button: the opener closes the page.
    void fecharPedido();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();

    std::unique_ptr<NuvemTerminal> _nuvem;
    QLabel* _ponto = nullptr;
    QLabel* _status = nullptr;
    QPushButton* _tentar = nullptr;
    QToolButton* _voltar = nullptr;
    TelaDaNuvem* _tela = nullptr;
    TamanhoEstavel* _estavel = nullptr;
};

} // namespace terminal_view
