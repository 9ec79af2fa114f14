#pragma once

// The line numbers a file read shows ("     1<TAB>…") and their removal when a model copies
// them back into a write or an edit.

#include <QString>
#include <QStringList>
#include <optional>

namespace numero_de_linha {

// Each line preceded by its number, right-aligned in a field of six characters (or of the
// last number's digits when more), and a tab; lines joined with "\n".
QString numerarLinhas(const QStringList& linhas, qint64 primeira = 1);

// The text without read-out numbers, or none when it does not carry them: every line
// begins with optional spaces, digits and a tab, the numbers are consecutive and at least
// one line begins with a space.
std::optional<QString> semNumeroDeLinha(const QString& texto);

// At least three lines (trailing empty ones dropped) that all carry read-out numbers.
bool pareceNumeracaoDeLeitura(const QString& texto);

} // namespace numero_de_linha
