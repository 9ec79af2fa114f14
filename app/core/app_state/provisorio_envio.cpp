// Temporary until the owner's branch lands: the report through the chat and its
// recogniser. Nothing is recognised and nothing is answered here.

#include "core/app_state/app_state.h"

bool mcp_relatorio_chat::reconhecerPedidoLocalDeRelatorio(const QString& texto) {
    Q_UNUSED(texto)
    return false;
}

QCoro::Task<bool> AppState::_relatorioPeloChat(Conversation conversa, QString texto) {
    Q_UNUSED(conversa)
    Q_UNUSED(texto)
    co_return false;
}
