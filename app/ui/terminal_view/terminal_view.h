#pragma once

// One conversation's terminal on screen (the chat bench's terminal dock and side panel): a
// header bar with where the shell runs ("bash" here, else user@host) and its commands
// ("Escolher onde rodar", "Limpar", "Encerrar sessão"), a notice when the terminal is
// blocked or closed, and the screen's text, to which typed keys go while a shell is open.
// Rebuilt whenever the terminal tells of a change; the screen's text is re-read while shown.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class SessaoDaConta;
class Terminal;

namespace terminal_view {

// Asks where the terminal runs: "Este computador" (back to a local shell) or "Servidor por
// SSH" (the SSH connection form for it).
QCoro::Task<> escolherDestino(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao);

// The screen's text; keys typed into it go to the shell (the bench's shortcuts first).
class TelaDoTerminal : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TelaDoTerminal(std::shared_ptr<Terminal> terminal, QWidget* pai = nullptr);
    // What a key sends to the shell; empty for a key that sends nothing.
    static QString teclaParaOShell(const QKeyEvent& evento);

Q_SIGNALS:
    // A click (no text selected) on a "path:line" reference of the output.
    void referenciaClicada(QString caminho, int linha);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    std::shared_ptr<Terminal> _terminal;
};

class TerminalView : public QWidget {
    Q_OBJECT
public:
    // The conversation's terminal (none: the one used without a conversation).
    // A clicked "path:line" of the output opens that file of the conversation's project (the
    // current project without a conversation) at that line in the bench's file viewer; a
    // file that cannot be opened is told in a short top notice.
    TerminalView(std::optional<QString> conversaId, SessaoDaConta& sessao, QWidget* pai = nullptr,
                 ConversaAberta& aberta = servicos::conversaAberta(), ListaDeConversas& lista = servicos::lista());
    ~TerminalView() override;

    std::shared_ptr<Terminal> terminal() const { return _terminal; }
    QPushButton* botaoDestino() const { return _destino; }
    QPushButton* botaoLimpar() const { return _limpar; }
    QPushButton* botaoEncerrar() const { return _encerrar; }
    TelaDoTerminal* tela() const { return _tela; }
    // The notice shown, empty when none.
    QString aviso() const;
    // Re-reads the terminal's screen into the view.
    void relerTela();

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

    // Opens the file at the line (see the constructor).
    QCoro::Task<> abrirNaLinha(QString caminho, int linha);

private:
    void _reconstruir();
    std::optional<Projeto> _projetoDaConversa() const;

    std::shared_ptr<Terminal> _terminal;
    QString _conversaId;
    SessaoDaConta& _sessao;
    ConversaAberta& _aberta;
    ListaDeConversas& _lista;
    int _ouvinte = -1;
    QLabel* _icone = nullptr;
    QLabel* _titulo = nullptr;
    QPushButton* _destino = nullptr;
    QPushButton* _limpar = nullptr;
    QPushButton* _encerrar = nullptr;
    QWidget* _faixa = nullptr;
    QLabel* _textoDoAviso = nullptr;
    QPushButton* _acaoDoAviso = nullptr;
    TelaDoTerminal* _tela = nullptr;
    QTimer* _releitura = nullptr;
    QString _ultimoTexto;
};

} // namespace terminal_view
