#pragma once

// Image and video generation. So far only the reading of a generation status that a
// server streams; the generation requests themselves join this module later.

#include "core/json.h"

#include <optional>

namespace geracao_midia {

// A valid status as an object of "kind", "provenance", "state" and, when they apply
// and are in range, "queuePosition" and "estimatedSeconds"; none for anything else.
std::optional<Json> normalizarGeracaoMidia(const Json& valor);

} // namespace geracao_midia
