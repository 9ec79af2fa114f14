#pragma once

// Which transport serves a provider profile, and the application's version and build
// number that the transports carry. Nothing else builds a transport.

#include "llm/transport.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class StoreDoProcesso;

namespace registry {

// The shared official runtime for "contaOficial" profiles; else by kind a new Gemini,
// Anthropic or OpenAI-compatible transport (any other kind), made with the version. A
// "contaOficial" profile before the official runtime is installed throws std::logic_error.
std::shared_ptr<LlmTransport> transportFor(const ProviderProfile& perfil);

// The official runtime (the vendors' command-line clients) lives in a wing above this one:
// the central state installs its one transport when it starts (none puts it away).
void instalarTransporteOficial(std::function<std::shared_ptr<LlmTransport>()> oficial);

// The settings store the OpenAI-compatible transports read the device id from, asked at each
// request; the central state installs its port when it starts (before it, none is sent).
void instalarStore(StoreDoProcesso* store);

// The application's version: "0.0.0" until carregarVersao has run.
QString versaoDoApp();
// The build number reduced to its last three digits: 0 until carregarVersao has run.
int buildDoApp();

// Reads the package information once at start, before the first transport is made.
QCoro::Task<> carregarVersao();

// Test-only: back to the values before carregarVersao.
void reiniciarParaTeste();

// Test-only: every profile gets the transport this function gives (none restores).
void substituirParaTeste(std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> fabrica);

} // namespace registry
