#pragma once

// Internal context given to the model and the cleaning of terminal text. Only the
// terminal cleaner lives here so far; the internal-context blocks join it later.

#include <QString>

namespace contexto_interno {

// Removes terminal control sequences (operating-system commands, control
// sequences, character-set selections), turns CR LF and lone CR into LF and
// deletes the other control characters except tab, line feed and escape.
QString limparControlesDeTerminal(const QString& texto);

} // namespace contexto_interno
