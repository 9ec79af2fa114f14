#pragma once

// Beside the central state, as a free function over its services: a generated-video card
// writes what it learnt of its job back into the stored message.

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <optional>

class ConversaAberta;
class Provedores;

namespace app_state {

// Replaces the message's "video_gerado" part of the same job by `parte` (nothing when it
// has none). A video with a file and a cover that is not sensitive also becomes a medium
// of the tool action that produced it; `copia` (the video as a "doc" part) is added when
// the conversation is not synced with the account and no "doc" of that name exists.
// Saves the message (also in the open conversation) and notifies through `aberta`; the
// account sync is the one of `provedores`.
QCoro::Task<> atualizarVideoGerado(const Provedores& provedores, ConversaAberta& aberta, Message mensagem,
                                   ContentPart parte, std::optional<QString> capa,
                                   std::optional<ContentPart> copia);

} // namespace app_state
