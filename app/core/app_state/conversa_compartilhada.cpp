// Shared chats as the send path sees them. There is no shared-chat service in this
// build, so no conversation has a room and nothing can be handed to one.

#include "core/app_state/app_state.h"

bool AppState::ehCompartilhada(const std::optional<QString>& conversaId) const {
    Q_UNUSED(conversaId)
    return false;
}

QCoro::Task<ResultadoEnvio> AppState::_enviarCompartilhada(Conversation conversa, QString texto,
                                                           QList<ContentPart> anexos) {
    Q_UNUSED(conversa)
    Q_UNUSED(texto)
    Q_UNUSED(anexos)
    co_return ResultadoEnvio::indisponivel;
}
