#pragma once

// How companion ("sinapse") conversations meet the account mirror: a companion's own
// conversation id, recognising one, and the local messages of a companion conversation that
// stay when the account's copy arrives.

#include "core/base/json.h"
#include "core/registros/models.h"

#include <QList>
#include <QString>

namespace conversa_da_conta {

// Starts with "sinapse-", at most 300 characters, no white space, "/" or "\".
bool ehConversaDeSinapse(const QString& id);

// "sinapse-" and 1 to 100 letters, digits, "_" or "-": a conversation id the account may give.
bool _idSeguro(const QString& conversaId);
// The companion's conversation id: its `conversa_id` without surrounding blanks when that is
// safe, else "sinapse-" + its id (ids are checked when the record is read).
QString idDaConversaDaSinapse(const QString& sinapseId, const QString& conversaId);
// The same message whatever its id: the JSON text of [role, creation ms, parts].
QString _chave(const Message& m);

// The local messages to keep besides the rebuilt ones: companion reports and legacy
// messages ("sinapse-relatorio-", "sinapse-legado-") the account's copy does not hold
// by id, by its ":"-suffixed id when synced, or by content key.
QList<Message> locaisDaSinapseQueFicam(const QList<Message>& locais, const QList<Message>& daConta);

// An older companion conversation of this account: "sinapse-<account>-<companion>-" and 1 to
// 16 digits, nothing else (both ids non-empty).
bool ehLegadoDaSinapse(const QString& conversaId, const QString& contaId, const QString& sinapseId);
// The id a merged message takes: "sinapse-legado-" + its old id (unless it has it already).
QString idDoLegado(const QString& id);
// The messages of an older conversation to add to the companion's: each one whose id (old or
// merged) is not there and whose content key is not already counted, as a new local message of
// `conversaId` under its merged id, its parent mapped (a copy maps to the message it copies).
QList<Message> legadoParaJuntar(const QList<Message>& atuais, const QString& conversaId,
                                const QList<Message>& legado);
// The import items of the merged messages not synced yet: user or assistant, with text or an
// image or document part ({"id", "papel", "texto", "tem_anexos" when true, "quando" in s}).
Json mensagensParaImportar(const QList<Message>& mensagens);

} // namespace conversa_da_conta
