#pragma once

// Work of a screen that outlives an await: a snapshot of what it started with (the
// screen itself, the local-account generation and, when given the screen's open
// conversation service, the conversation open then) and the checks every step after an
// await runs before touching the screen. Awaiting through `depois` gives none when the
// screen is gone or the account or conversation moved meanwhile; failures of the task
// still reach the caller. See core/base/gcc12.h for why the task is a named value before
// it is awaited. The chat page resumes through it after opening a suggested chat, after
// shared content made a fresh conversation, and when dropped files are ready.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "data/store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class GuardaDaTela {
public:
    // With `aberta`, the conversation it has open now must still be the open one. The
    // local-account generation is read in `store`.
    explicit GuardaDaTela(QObject* tela, const ConversaAberta* aberta = nullptr,
                          const Store& store = servicos::store())
        : _tela(tela), _store(&store), _geracao(store.geracaoContaLocal()), _aberta(aberta),
          _conversa(aberta ? aberta->idAberto() : std::nullopt) {}

    // The screen still exists.
    bool telaViva() const { return !_tela.isNull(); }
    // The screen exists, the local account did not change and, when asked, the same
    // conversation is open.
    bool valida() const {
        return telaViva() && _store->geracaoContaLocal() == _geracao &&
               (!_aberta || _aberta->idAberto() == _conversa);
    }
    qint64 geracao() const { return _geracao; }
    const std::optional<QString>& conversa() const { return _conversa; }

    template <typename T> QCoro::Task<std::optional<T>> depois(QCoro::Task<T> tarefa) const {
        const GuardaDaTela guarda = *this;
        T valor = co_await std::move(tarefa);
        if (!guarda.valida()) co_return std::nullopt;
        co_return std::optional<T>(std::move(valor));
    }
    QCoro::Task<bool> depois(QCoro::Task<> tarefa) const {
        const GuardaDaTela guarda = *this;
        co_await std::move(tarefa);
        co_return guarda.valida();
    }

private:
    QPointer<QObject> _tela;
    const Store* _store;
    qint64 _geracao = 0;
    const ConversaAberta* _aberta = nullptr;
    std::optional<QString> _conversa;
};
