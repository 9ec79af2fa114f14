#pragma once

// Internal context given to the model and the cleaning of terminal text. So far the
// terminal cleaner and the test for internal notes; the internal-context blocks join it later.

#include <QString>

namespace contexto_interno {

// Removes terminal control sequences (operating-system commands, control
// sequences, character-set selections), turns CR LF and lone CR into LF and
// deletes the other control characters except tab, line feed and escape.
QString limparControlesDeTerminal(const QString& texto);

// Whether a message text is one of the system's internal notes to the model (an
// internal-context block or a recovery, engine-transfer, resume or pending-work note)
// rather than something a person wrote.
bool mensagemDeContextoInterno(const QString& texto);

} // namespace contexto_interno
