#pragma once

// The close guard of the messages window: the window no longer closes by itself; every
// close request (the close button, Ctrl+W, a lost main process) runs one close action,
// exactly once, after the current event.

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
#include <QWindow>
template <typename T> class QPromise;

class FechamentoJanelaMensagens : public QObject {
    Q_OBJECT
public:
    using Acao = std::function<QCoro::Task<>()>;

    explicit FechamentoJanelaMensagens(Acao acao, QObject* pai = nullptr);
    ~FechamentoJanelaMensagens() override;

    // Installs the guard on `janela`; nothing when installed already or closing. Fails, leaving
    // nothing installed, without a window.
    void proteger(QWindow* janela);
    // Removes the guard's registration (the close prevention stays: only destroying the
    // window ends it).
    void soltar();
    // The one close: completes when the action has finished (or failed); every call
    // answers the same operation.
    QFuture<void> encerrar();
    // `raiz` with Ctrl+W closing through the guard.
    QWidget* comAtalhos(QWidget* raiz);

    bool instalado() const { return _instalado; }
    bool fechando() const { return _pendente.has_value(); }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    Acao _acao;
    QPointer<QWindow> _janela;
    bool _instalado = false;
    bool _impedindo = false;
    std::optional<QFuture<void>> _pendente;
};
