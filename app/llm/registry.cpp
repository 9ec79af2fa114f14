#include "llm/registry.h"

#include "llm/openai_compat.h"

#include <QCoreApplication>

namespace registry {

namespace {
std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)>& substituta() {
    static std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> f;
    return f;
}
} // namespace

std::shared_ptr<LlmTransport> transportFor(const ProviderProfile& perfil) {
    if (substituta()) return substituta()(perfil);
    if (!perfil.usaContaOficial() && perfil.kind == ProviderKind::openai)
        return std::make_shared<OpenAiCompat>(QCoreApplication::applicationVersion());
    throw LlmException(QStringLiteral("Este tipo de provedor ainda não está disponível neste aparelho."));
}

void substituirParaTeste(std::function<std::shared_ptr<LlmTransport>(const ProviderProfile&)> fabrica) {
    substituta() = std::move(fabrica);
}

} // namespace registry
