#pragma once

// The requests of a vendor transport that answers in server-sent events: the freeze
// watch marked, the body encoded (off the interface thread when large), one POST sent as
// a stream (transport::enviarFluxoOrThrow), an HTTP failure as the provider's readable
// text, then the lines read into events by the vendor's reader; and the GET of its model
// listing on a client of its own. The connection closes when the request ends, fails or
// is dropped.

#include "llm/transport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <memory>

namespace transport {

// Turns the lines of one answer into events.
class LeitorDeLinhas {
public:
    virtual ~LeitorDeLinhas() = default;
    // The events of one line; throws LlmException for an error inside the stream.
    virtual QList<LlmEvent> linha(const QString& linha) = 0;
    // The answer said it is over; later lines are not read.
    virtual bool terminou() const { return false; }
    // What the answer leaves at its end (assembled calls, "done").
    virtual QList<LlmEvent> fechar() = 0;
};

// The events of the lines one read brought, as `leitor` gives them, with neighbouring text
// pieces (and neighbouring reasoning pieces) joined into one: a read that brought several
// deltas costs the listener one event, not one each. Stops after the line that ends the
// answer. An error inside the stream is not lost and does not lose what came before it: the
// events before it are returned and `falha` holds it, for the caller to throw after them.
QList<LlmEvent> eventosDaLeitura(LeitorDeLinhas& leitor, const QStringList& linhas, std::exception_ptr& falha);

using CabecalhosHttp = QList<QPair<QByteArray, QByteArray>>;

// An HTTP status of 400 and above fails with LlmTransport::humanError (as another
// provider's answer, not the house's) and the status.
QCoro::AsyncGenerator<LlmEvent> fluxoDeEventosDoProvedor(CabecalhosHttp cabecalhos, QUrl url, Json corpo,
                                                         ChatOptions opcoes,
                                                         std::unique_ptr<LeitorDeLinhas> leitor);

// A GET of another provider's listing: its JSON object. An HTTP status of 400 and above
// fails like the event stream; a body that is not a JSON object fails with
// "Resposta não reconhecida do provedor.".
QCoro::Task<Json> objetoDoProvedor(QUrl url, CabecalhosHttp cabecalhos);

// The base URL trimmed and without trailing "/".
QString baseSemBarra(const QString& baseUrl);

} // namespace transport
