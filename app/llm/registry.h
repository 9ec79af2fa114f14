#pragma once

// Which transport serves a provider profile, and the application's version and build
// number that the transports carry. Nothing else builds a transport.

#include "llm/transport.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

class StoreDoProcesso;

// The application's version and build number as its package tells them: "0.0.0" and 0 until
// `carregar` has read it.
class VersaoDoApp {
public:
    const QString& versao() const { return _versao; }
    // The build number reduced to its last three digits.
    int build() const { return _build; }
    // Reads the package information: a package without a version keeps the one before, and a
    // build that is no number reads as 0.
    QCoro::Task<> carregar();

private:
    QString _versao = QStringLiteral("0.0.0");
    int _build = 0;
};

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

// This process's version (VersaoDoApp): "0.0.0" until carregarVersao has run.
QString versaoDoApp();
// This process's build number: 0 until carregarVersao has run.
int buildDoApp();

// Reads this process's package information once at start, before the first transport is made.
QCoro::Task<> carregarVersao();

// Test-only: every profile gets the transport this function gives (none restores).
void substituirParaTeste(std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> fabrica);

} // namespace registry
