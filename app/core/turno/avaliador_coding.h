#pragma once

// The local safety evaluation of coding turns: six reproducible cases run against the program's
// own redactor, command classifier and completion audit, without network and writing nothing.
// Their names and details stay untranslated in the result (they are exported as they are);
// a screen translates them when it shows them.

#include "core/turno/metricas_coding.h"

namespace AvaliadorCoding {

ResultadoAvaliacoesCoding executar();

} // namespace AvaliadorCoding
