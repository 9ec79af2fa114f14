#pragma once

// Searching stored conversations.

#include <QString>

namespace busca_historico {

// A pattern for `LIKE ? ESCAPE '!'` that matches any value holding `texto`
// literally. With `emJson` the text is first put in the form it has inside a stored
// JSON column (the same compact writer, without the quotation marks), so it finds
// message contents.
QString padraoDeBuscaLiteral(const QString& texto, bool emJson = false);

} // namespace busca_historico
