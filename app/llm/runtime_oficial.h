#pragma once

// The transport of official vendor accounts: the vendors' command-line agents run as
// providers. Partial: only the shared instance the registry hands out, which refuses
// every turn until the runtime itself is built.

#include "core/texto/texto_traduzivel.h"
#include "llm/transport.h"

#include <QString>
#include <memory>

class RuntimeOficialTransport : public LlmTransport {
public:
    // The one shared, stateless instance.
    static std::shared_ptr<RuntimeOficialTransport> instance();

    // Ends with one "error" event: no vendor agent can run here yet.
    QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile perfil,
                                         QList<FerramentaSpec> ferramentas = {},
                                         std::optional<QString> system = std::nullopt,
                                         std::optional<double> temperature = std::nullopt) override;
    // Fails with the runtime's state text.
    QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) override;

    static constexpr char16_t kIndisponivel[] =
        TEXTO_TRADUZIVEL(u"Este cliente oficial ainda não pode rodar neste aparelho.");
};

namespace runtime_oficial {

// No official client offers a read-only plan mode yet, local or remote.
bool runtimeOficialSuportaPlano(const QString& runtimeId, bool projetoRemoto);
// Why plan mode is unavailable with that client.
QString mensagemRuntimePlanoIndisponivel(const QString& runtimeId);
// The clients that reach the application's tools through the MCP bridge.
bool runtimeOficialRecebeMcp(const QString& runtimeId);
// The clients that take the person's attached images.
bool runtimeOficialRecebeImagem(const QString& runtimeId);
// The label of a model of the Claude account table ("sonnet", "opus", …); empty for
// any other model.
QString rotuloDoModeloDaContaClaude(const QString& modelo);
// The reported model is the one asked for (an alias of its family, a dated or tagged
// form of the same name, or no particular model asked).
bool modeloRodouComoPedido(const QString& pedido, const QString& rodou);

} // namespace runtime_oficial
