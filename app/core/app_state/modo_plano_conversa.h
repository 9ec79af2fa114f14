#pragma once

// Plan mode switched on or off for one conversation from a screen.

#include <QCoro/QCoroTask>
#include <QString>

class AppState;

namespace app_state {

// Turns plan mode on or off for a conversation (open or in the list) and notifies. Turning it
// on refuses, with a sentence for the person, a missing, ZU-mode, team-shared or
// "Agentes encontrados" conversation, another account's, and an official client that cannot
// run plans.
QCoro::Task<> definirModoPlano(AppState& estado, QString conversaId, bool ligado);

} // namespace app_state
