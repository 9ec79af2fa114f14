#pragma once

// How companion ("sinapse") conversations meet the account mirror. So far only what the
// mirror asks: recognising a companion conversation id and the local messages of a
// companion conversation that stay when the account's copy arrives.

#include "core/registros/models.h"

#include <QList>
#include <QString>

namespace conversa_da_conta {

// Starts with "sinapse-", at most 300 characters, no white space, "/" or "\".
bool ehConversaDeSinapse(const QString& id);

// The local messages to keep besides the rebuilt ones: companion reports and legacy
// messages ("sinapse-relatorio-", "sinapse-legado-") the account's copy does not hold
// by id, by its ":"-suffixed id when synced, or by content.
QList<Message> locaisDaSinapseQueFicam(const QList<Message>& locais, const QList<Message>& daConta);

} // namespace conversa_da_conta
