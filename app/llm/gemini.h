#pragma once

// The transport of every provider of kind "gemini": streamGenerateContent with
// server-sent events. It streams answer text and thought summaries and collects the
// function calls, which Gemini sends whole, for the tool loop.

#include "llm/transport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

namespace transport {
class LeitorDeLinhas;
}

class GeminiTransport : public TransporteDeFerramentas {
public:
    explicit GeminiTransport(QString versaoDoApp);

    QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                         ChatOptions opcoes, ProviderProfile perfil,
                                         QList<FerramentaSpec> ferramentas = {},
                                         std::optional<QString> system = std::nullopt,
                                         std::optional<double> temperature = std::nullopt) override;
    // Sorted model names (without "models/") that can generate content.
    QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) override;

    // The profile's base URL, trimmed and without trailing "/".
    static QString _base(const ProviderProfile& perfil);
    // The request body, keys in their fixed order.
    static Json _corpo(const QList<OutMessage>& historico, const QString& modelo, const ChatOptions& opcoes,
                       const QList<FerramentaSpec>& ferramentas, const std::optional<QString>& system,
                       std::optional<double> temperature);

    // The reader of one streamed answer's lines (also the fuzz target's way in).
    static std::unique_ptr<transport::LeitorDeLinhas> leitorDoFluxoParaTeste();

    using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;
    Cabecalhos headersParaTeste(const QString& apiKey) const;

private:
    QString _versao;

    // ".../models/<model>:streamGenerateContent?alt=sse", with or without "models/" in the id.
    static QUrl _urlDoChat(const ProviderProfile& perfil, const QString& modelo);

    // The "contents" array of the history (documents are not sent).
    static Json _conteudos(const QList<OutMessage>& historico);
};
