// Temporary until the owner's branch lands: the least forms the message actions call.

#include "core/app_state/app_state.h"

// Answers the message actions with fixed results. `send` drops its text and attachments and
// completes with `indisponivel`; `sendEm` ignores the conversation id and ends the same way,
// through `send`. Archiving completes without touching the conversation, so a finished task here
// does not mean that work was done.
QCoro::Task<ResultadoEnvio> AppState::send(QString texto, QList<ContentPart> anexos, bool enfileirar,
                                           bool aguardarConclusao) {
    Q_UNUSED(texto)
    Q_UNUSED(anexos)
    Q_UNUSED(enfileirar)
    Q_UNUSED(aguardarConclusao)
    co_return ResultadoEnvio::indisponivel;
}

QCoro::Task<ResultadoEnvio> AppState::sendEm(QString conversaId, QString texto, QList<ContentPart> anexos,
                                             bool enfileirar, bool aguardarConclusao) {
    Q_UNUSED(conversaId)
    co_return co_await send(std::move(texto), std::move(anexos), enfileirar, aguardarConclusao);
}

// An absent id and a present one get the same answer: no conversation counts as shared.
bool AppState::ehCompartilhada(const std::optional<QString>& conversaId) const {
    Q_UNUSED(conversaId)
    return false;
}

QCoro::Task<> AppState::_arquivarLocalmente(Conversation conversa) {
    Q_UNUSED(conversa)
    co_return;
}
