#pragma once

// The look of a website chat's window on the owner's site: launcher, window, theme, font,
// margins, corners and colours, with the defaults a chat starts with.

#include "core/base/json.h"

#include <optional>

namespace aparencia_chat_site {

// The ten defaults in their order with every key of `guardada` written over them (its other
// keys kept); `guardada` itself is not changed.
Json aparenciaPadraoDoSite(const std::optional<Json>& guardada);

} // namespace aparencia_chat_site
