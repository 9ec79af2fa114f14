#pragma once

// Which transport serves a provider profile. So far only the OpenAI-compatible
// transport exists; the vendor-runtime, Anthropic and Gemini transports are still
// missing, and a profile of those kinds gets no transport.

#include "llm/transport.h"

#include <functional>
#include <memory>

namespace registry {

// Throws LlmException for a profile whose transport is not available.
std::shared_ptr<LlmTransport> transportFor(const ProviderProfile& perfil);

// Test-only: every profile gets the transport this function gives (none restores).
void substituirParaTeste(std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> fabrica);

} // namespace registry
