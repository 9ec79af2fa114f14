#pragma once

// The message view's rules about an answer's visual state that the chat screens share.

#include "core/registros/models.h"

namespace message_view {

// Status "completed", "failed" or "cancelled", or a task run whose stage is "concluida".
bool mensagemTemEstadoVisualFinal(const Message& mensagem);
// With `transmitindo`: an assistant message that is not "blocked" nor in a final
// visual state.
bool respostaEstaVisualmenteEmStreaming(const Message& mensagem, bool transmitindo);

} // namespace message_view
