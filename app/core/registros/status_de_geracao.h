#pragma once

// The status of a media generation that a server streams (image or video): what a
// transport reads from its events and the live answer keeps beside the message.

#include "core/base/json.h"

#include <optional>

namespace geracao_midia {

// A valid status as an object of "kind", "provenance", "state" and, when they apply
// and are in range, "queuePosition" and "estimatedSeconds"; none for anything else.
std::optional<Json> normalizarGeracaoMidia(const Json& valor);

} // namespace geracao_midia
