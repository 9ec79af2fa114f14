#pragma once

// The outgoing history through the secret redactor (core/texto/redator) before it reaches a
// provider: it holds the model's own types, which the text layer cannot include.

#include "core/portas/transport_tipos.h"

#include <QList>

namespace RedatorDeSegredos {

// The outgoing history as copies: contents, public texts, tool arguments and results
// redacted; tool results carry no media.
QList<OutMessage> mensagens(const QList<OutMessage>& historico);

} // namespace RedatorDeSegredos
