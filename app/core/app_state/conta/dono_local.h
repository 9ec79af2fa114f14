#pragma once

// The local owner of conversations: whose conversations this device shows and keeps.

#include <QString>

namespace app_state {

// The local owner of conversations: trimmed and lower-cased.
QString normalizarDono(const QString& conta);
// Whether a conversation with owner field `conta` belongs to the local owner `dono`
// (already normalised): equal, or ownerless while the owner is empty or a guest.
bool pertenceAoDono(const QString& conta, const QString& dono);

} // namespace app_state
