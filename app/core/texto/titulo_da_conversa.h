#pragma once

// A conversation title written by a model: one line of plain words. Models often answer in
// markdown ("## Resposta", "**Plano**"); the list, the header and the window show the
// title as text, so the markers go before it is stored.

#include <QString>

namespace titulo_da_conversa {

// `linha` without markdown markers: heading hashes (leading and closing), block-quote and
// list marks at its start, emphasis, strike-through and code marks around words, and links
// and images reduced to their text. Underscores inside words stay. Trimmed.
QString semMarcasDeMarkdown(const QString& linha);

} // namespace titulo_da_conversa
