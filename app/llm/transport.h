#pragma once

// The contract between the system and every language-model transport: a transport
// takes a history and the options of one turn and returns a stream of events.

#include "core/portas/transport_tipos.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class LlmTransport {
public:
    virtual ~LlmTransport() = default;

    // The event stream of one request. Nothing is sent before the stream is first
    // advanced. It ends after "done" or "error", or throws LlmException; dropping the
    // generator (at an event) ends the request and closes its client. Everything it
    // needs is copied in, so the transport object may go before the stream does.
    virtual QCoro::AsyncGenerator<LlmEvent> chat(QString apiKey, QList<OutMessage> historico, QString modelo,
                                                 ChatOptions opcoes, ProviderProfile perfil,
                                                 QList<FerramentaSpec> ferramentas = {},
                                                 std::optional<QString> system = std::nullopt,
                                                 std::optional<double> temperature = std::nullopt) = 0;

    // The ids of the models the provider offers. May update the profile's model
    // information; the caller keeps the profile alive until the task ends and stores it.
    virtual QCoro::Task<QStringList> models(QString apiKey, ProviderProfile& perfil) = 0;

    // Readable text of an HTTP failure. `daCasa`: the answer came from the house server
    // (only there does a 402 mean the house balance ran out).
    static QString humanError(int status, const QString& corpo, bool daCasa = true) {
        return transport::textoHumanoDoErro(status, corpo, daCasa);
    }
};

// The vendor transports that can be offered tools.
class TransporteDeFerramentas : public LlmTransport {
public:
    virtual bool suportaFerramentas(const ProviderProfile& perfil, const QString& modelo) const;
};

namespace transport {

// A POST to `url` with an empty body, abortable through the options' cancellation handle.
// The caller adds the headers and the body.
PedidoHttp pedidoHttpDeChat(const QUrl& url, const ChatOptions& opcoes);

} // namespace transport
