#pragma once

// The transport of every provider of kind "anthropic": the Messages API with an API
// key or with the access token of a subscription account. It streams text, thinking
// and tool calls, and hands the thinking blocks that precede calls back with them, so
// the next request can send them again.

#include "llm/transport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

namespace transport {
class LeitorDeLinhas;
}

class AnthropicTransport : public TransporteDeFerramentas {
public:
    // Anthropic's prefix for account OAuth access tokens.
    static constexpr char16_t kPrefixoTokenDeConta[] = u"sk-ant-oat";

    explicit AnthropicTransport(QString versaoDoApp);

    QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile perfil,
                                         QList<FerramentaSpec> ferramentas = {},
                                         std::optional<QString> system = std::nullopt,
                                         std::optional<double> temperature = std::nullopt) override;
    // Sorted model ids.
    QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) override;

    // Whether the model takes PDF document blocks (older Claude models do not).
    static bool aceitaDocumento(const QString& modelo);
    // The key is the access token of a subscription account.
    static bool porConta(const QString& apiKey);

    // The reader of one streamed answer's lines (also the fuzz target's way in).
    static std::unique_ptr<transport::LeitorDeLinhas> leitorDoFluxoParaTeste();

    using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;
    Cabecalhos headersParaTeste(const QString& apiKey, bool sse = false) const;
    static QUrl _url(const ProviderProfile& perfil, const QString& caminho);
    // The "messages" array of the history.
    static Json mensagensParaTeste(const QList<OutMessage>& historico);
    // The request body, keys in their fixed order.
    static Json _corpo(const QList<OutMessage>& historico, const QString& modelo, const ChatOptions& opcoes,
                       const QList<FerramentaSpec>& ferramentas, const std::optional<QString>& system,
                       std::optional<double> temperature);

private:
    QString _versao;
};
