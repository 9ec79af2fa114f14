#pragma once

// What a model reads of a command's output: short enough for its context, with the head,
// the tail and the error lines of what was left out.

#include <QString>

namespace terminal_entrega {

// At most `teto` characters, lines cut to `tetoDaLinha`; a longer output keeps its first
// sixth, a note of what was omitted, up to a quarter of the budget of error and warning
// lines of the omitted part, and the tail.
QString recorteParaOModelo(const QString& saida, qsizetype teto = 16'000, qsizetype tetoDaLinha = 2'000);

} // namespace terminal_entrega
