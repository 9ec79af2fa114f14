#include "llm/runtime_oficial.h"

#include "core/idioma.h"

std::shared_ptr<RuntimeOficialTransport> RuntimeOficialTransport::instancia() {
    static const auto unica = std::make_shared<RuntimeOficialTransport>();
    return unica;
}

namespace {

QCoro::AsyncGenerator<LlmEvent> recusar() {
    co_yield LlmEvent::error(idioma::t(QString::fromUtf16(RuntimeOficialTransport::kIndisponivel)));
}

} // namespace

QCoro::AsyncGenerator<LlmEvent> RuntimeOficialTransport::chat(QString, QList<OutMessage>, QString,
                                                              ChatOptions, ProviderProfile,
                                                              QList<FerramentaSpec>, std::optional<QString>,
                                                              std::optional<double>) {
    return recusar();
}

QCoro::Task<QStringList> RuntimeOficialTransport::models(QString, ProviderProfile&) {
    throw LlmException(idioma::t(QString::fromUtf16(kIndisponivel)));
    co_return {};
}
