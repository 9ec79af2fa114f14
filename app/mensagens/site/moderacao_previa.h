#pragma once

// Whether a website visitor's text is abusive enough to be hidden from previews and bubbles.
// The check sees through capitals, accents, punctuation and spacing, and digits or symbols
// written for letters ("0" o, "1" i, "3" e, "4" a, "@" a, "5" s, "$" s, "7" t).

#include <QString>

namespace moderacao_previa {

bool previaImpropriaDoVisitante(const QString& texto);

} // namespace moderacao_previa
