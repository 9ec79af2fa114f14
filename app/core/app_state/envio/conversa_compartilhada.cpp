// Shared chats as the send path sees them. There is no shared-chat service in this
// build, so no conversation has a room and nothing can be handed to one.

#include "core/app_state/envio/fila_de_envio.h"

bool FilaDeEnvio::ehCompartilhada(const std::optional<QString>& conversaId) const {
    Q_UNUSED(conversaId)
    return false;
}

QCoro::Task<ResultadoEnvio> FilaDeEnvio::_enviarCompartilhada(Conversation conversa, QString texto,
                                                              QList<ContentPart> anexos) {
    Q_UNUSED(conversa)
    Q_UNUSED(texto)
    Q_UNUSED(anexos)
    co_return ResultadoEnvio::indisponivel;
}
