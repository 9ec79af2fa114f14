#pragma once

// Internal context given to the model and the cleaning of terminal text: the terminal
// cleaner, the private context blocks, the test for internal notes and the short
// summary of a tool output, and the public text of a model answer.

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
// The same for a text held elsewhere; a long one is told by its opening alone.
bool mensagemDeContextoInterno(QStringView texto);

// Wraps a text the model may use but must never show: "<lumora_contexto_interno
// tipo=…>", a fixed warning line, the text cleaned and trimmed, "</lumora_contexto_interno>".
// The kind is lower-cased and anything but a-z, 0-9, "_" and "-" becomes "_".
QString blocoDeContextoInterno(const QString& texto, const QString& tipo);

// A tool output on one line: terminal controls removed, whitespace runs made one
// space, trimmed, and cut to `limite` characters followed by "…".
QString resumirSaidaInterna(const QString& texto, int limite = 480);

// The part of a model's text that may be shown: terminal controls and internal
// blocks removed (an unclosed block cuts the text at its start), a half-streamed
// opening tag at the end dropped; empty for a history-truncation marker and for a text
// that begins with an internal note.
QString textoPublicoDoModelo(const QString& texto);

} // namespace contexto_interno
