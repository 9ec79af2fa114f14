#pragma once

// What a conversation takes along when it is shared into a room: its user and assistant
// messages as {"papel", "texto", "cid"}, with internal blocks, terminal controls and secrets
// left out, and the model the room names.

#include "core/base/json.h"
#include "core/registros/models_provedor.h"

#include <QList>
#include <QString>
#include <optional>

class Conversation;
class Message;

namespace historico_compartilhado {

// In the order given; other roles and messages with no text left are skipped.
QList<Json> historicoParaCompartilhar(const QList<Message>& mensagens);
// The conversation's own model (trimmed) when it runs on the account's sync provider, else
// "Lumora".
QString modeloDoCompartilhar(const Conversation& conversa, const std::optional<ProviderProfile>& sincronia);

} // namespace historico_compartilhado
