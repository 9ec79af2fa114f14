#include "llm/registry.h"

#include "llm/anthropic.h"
#include "llm/gemini.h"
#include "llm/openai_compat.h"
#include "plataforma/pacote.h"

#include <stdexcept>

QCoro::Task<> VersaoDoApp::carregar() {
    const plataforma::InformacaoDoPacote pacote = plataforma::informacaoDoPacote();
    if (!pacote.versao.isEmpty()) _versao = pacote.versao;
    bool ok = false;
    qint64 build = pacote.build.trimmed().toLongLong(&ok);
    if (!ok) build = 0;
    if (build >= 1000) build %= 1000;
    _build = int(build);
    co_return;
}

namespace registry {

namespace {

// One per process: the version of the package this program was started from, read once at its
// start (in every kind of process, the ones without the central state included) and read by
// the transports and the wings that name the program to servers.
VersaoDoApp& atual() {
    static VersaoDoApp v;
    return v;
}

std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)>& substituta() {
    static std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> f;
    return f;
}

std::function<std::shared_ptr<LlmTransport>()>& oficialInstalado() {
    static std::function<std::shared_ptr<LlmTransport>()> f;
    return f;
}

StoreDoProcesso*& storeInstalado() {
    static StoreDoProcesso* s = nullptr;
    return s;
}

} // namespace

std::shared_ptr<LlmTransport> transportFor(const ProviderProfile& perfil) {
    if (substituta()) return substituta()(perfil);
    if (perfil.usaContaOficial()) {
        if (!oficialInstalado()) throw std::logic_error("registry: the official runtime is not installed");
        return oficialInstalado()();
    }
    switch (perfil.kind) {
    case ProviderKind::gemini:
        return std::make_shared<GeminiTransport>(versaoDoApp());
    case ProviderKind::anthropic:
        return std::make_shared<AnthropicTransport>(versaoDoApp());
    case ProviderKind::openai:
        break;
    }
    return std::make_shared<OpenAiCompat>(versaoDoApp(), QString::fromUtf16(OpenAiCompat::kClienteId),
                                          storeInstalado());
}

QString versaoDoApp() {
    return atual().versao();
}

int buildDoApp() {
    return atual().build();
}

QCoro::Task<> carregarVersao() {
    return atual().carregar();
}

void instalarTransporteOficial(std::function<std::shared_ptr<LlmTransport>()> oficial) {
    oficialInstalado() = std::move(oficial);
}

void instalarStore(StoreDoProcesso* store) {
    storeInstalado() = store;
}

void substituirParaTeste(std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> fabrica) {
    substituta() = std::move(fabrica);
}

} // namespace registry
