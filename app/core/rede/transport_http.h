#pragma once

// HTTP functions shared by the transports and every other HTTP caller (the account
// client among them). A caller takes a new client from newClient(), sends through
// sendOrThrow() and owns and closes the client when its request is over. Socket, TLS
// and client failures become an LlmException of kind "rede".

#include "core/rede/transport_cancelamento.h"

#include <QByteArray>
#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace transport {

class ConexaoDireta;

// At most this long until the response head.
inline constexpr qint64 kLimiteCabecalhoMs = 120'000;

// The process-wide factory of HTTP clients; by default the platform's client.
using FabricaDeClientes = std::function<std::unique_ptr<QNetworkAccessManager>()>;
FabricaDeClientes& clienteHttp();
std::unique_ptr<QNetworkAccessManager> newClient();

// How far one request got. A request that failed before it was written whole never reached
// the server: for a server that acts only on whole requests, nothing of it was done.
struct RastroDoPedido {
    bool escrito = false;
    QNetworkReply::NetworkError falha = QNetworkReply::NoError;
};

// One request: address and headers, method, body, cancellation and head limit.
struct PedidoHttp {
    PedidoHttp() = default;
    explicit PedidoHttp(const QUrl& url, QByteArray metodo = "GET");

    void definirCabecalho(const QByteArray& nome, const QByteArray& valor) {
        requisicao.setRawHeader(nome, valor);
    }
    QUrl url() const { return requisicao.url(); }

    QNetworkRequest requisicao;
    QByteArray metodo = "GET";
    QByteArray corpo;
    // Cancelling the handle aborts the request, before or after the response head.
    std::shared_ptr<CancelamentoDaResposta> cancelamento;
    qint64 limiteCabecalhoMs = kLimiteCabecalhoMs;
    // When set, the connection (TCP and, over https, the TLS handshake, up to the request
    // written) must be made within this long, on its own clock inside the head limit.
    std::optional<qint64> limiteConexaoMs;
    // The body carries a secret (a password). Like a key in the headers, it is sent over
    // clear http only to this computer (hostDeLoopback), never to another host, private
    // networks included.
    bool levaSegredo = false;
    // TLS with a certificate pinned by its SHA-256 (lower-case hexadecimal of the DER
    // bytes) instead of the system's authorities: any other certificate fails the handshake
    // before a byte of the request is sent. Set but empty: any certificate is taken, for a
    // first contact whose own proof covers the certificate seen
    // (RespostaHttp::impressaoDoCertificado). Only over https.
    std::optional<QByteArray> certificadoFixado;
    // When set, tells the caller how far the request got: written whole to the connection
    // or not, and the connection's failure if it had one.
    std::shared_ptr<RastroDoPedido> rastro;
};

// A response whose head has arrived; the body streams without a limit of its own.
// Dropping it aborts what is still in flight. It must go before its client.
class RespostaHttp {
public:
    ~RespostaHttp();
    RespostaHttp(const RespostaHttp&) = delete;
    RespostaHttp& operator=(const RespostaHttp&) = delete;

    int status() const { return _status; }
    QByteArray cabecalho(const QByteArray& nome) const;
    QUrl url() const;

    // The body in pieces as they arrive; a network failure midway throws LlmException "rede".
    QCoro::AsyncGenerator<QByteArray> pedacos();
    // The whole (rest of the) body.
    QCoro::Task<QByteArray> corpo();
    // The same, at most `teto` bytes (the kernel's bounded reader): a declared length past it,
    // or more bytes than it arriving, aborts the reply and throws nucleo::LeituraExcedida.
    QCoro::Task<QByteArray> corpo(qint64 teto);

    void abortar();
    // Null for an answer read on a direct connection (enviarFluxoOrThrow).
    QNetworkReply* reply() const { return _reply; }
    // Lower-case hexadecimal SHA-256 of the certificate the server presented; empty over
    // clear http.
    QByteArray impressaoDoCertificado() const;

private:
    friend QCoro::Task<std::unique_ptr<RespostaHttp>> sendOrThrow(QNetworkAccessManager&, PedidoHttp);
    friend QCoro::Task<std::unique_ptr<RespostaHttp>> enviarDiretoOrThrow(PedidoHttp);
    friend QCoro::Task<std::unique_ptr<RespostaHttp>> enviarFluxoOrThrow(PedidoHttp);
    RespostaHttp(QNetworkReply* reply, QString host);
    RespostaHttp(std::unique_ptr<ConexaoDireta> direta, QUrl url, QString host);
    QCoro::AsyncGenerator<QByteArray> _pedacosDiretos();
    QCoro::AsyncGenerator<QByteArray> _pedacosDoCliente();

    // The client the reply came from, when the response holds it (enviarFluxoOrThrow).
    std::unique_ptr<QNetworkAccessManager> _cliente;
    std::unique_ptr<ConexaoDireta> _direta;
    QUrl _url;
    QPointer<QNetworkReply> _reply;
    QString _host;
    int _status = 0;
    std::shared_ptr<CancelamentoDaResposta> _cancelamento;
    quint64 _idOuvinte = 0;
};

// Sends and waits for the response head (at most pedido.limiteCabecalhoMs). An HTTP
// status of 400 and above is returned like any other; the caller reads it. A request that
// carries a key or a password (levaSegredo, an Authorization or API-key header, a "key="
// query) never follows a redirect: the client would send the same headers to whatever host
// the answer names; its 3xx comes back as the answer.
// Fails with LlmException: the head-timeout text (no status, no kind); the
// connection-timeout text of kind "rede" when pedido.limiteConexaoMs passes first; a network
// failure as _throwSocket maps it; a key or password bound for another computer over
// clear http, or a pinned certificate over clear http, is refused before anything is sent.
QCoro::Task<std::unique_ptr<RespostaHttp>> sendOrThrow(QNetworkAccessManager& client, PedidoHttp pedido);

// A request whose answer is read as it streams (a model's event stream), with the promises of
// sendOrThrow. When vaiDireto lets it, it goes on a connection of its own read on this thread
// (ConexaoDireta): the platform's client would hand every piece of the answer across its
// network thread. Else it goes on a new client of the platform's, which the response holds. A
// direct request that carries no key and is answered with a redirect is sent again on the
// platform's client, which follows redirects as it always did.
QCoro::Task<std::unique_ptr<RespostaHttp>> enviarFluxoOrThrow(PedidoHttp pedido);
// Whether a request may go straight to its server: the platform's own client is in use (a
// factory set in its place, such as a test's trust, is used as set), no proxy is set for the
// program or in the environment, no certificate is pinned, and it is http or https.
bool vaiDireto(const PedidoHttp& pedido);
// Sends on a direct connection, whatever vaiDireto says (a pinned request excepted, which
// goes on the platform's client): what enviarFluxoOrThrow does when vaiDireto lets it. A
// header that could end early and smuggle another into the request is refused before
// anything is sent.
QCoro::Task<std::unique_ptr<RespostaHttp>> enviarDiretoOrThrow(PedidoHttp pedido);

// The text lines of an event stream: UTF-8 with malformed bytes turned into U+FFFD,
// split at "\n", "\r\n" or a lone "\r"; a last line without an end is delivered too.
QCoro::AsyncGenerator<QString> sseLines(QCoro::AsyncGenerator<QByteArray> bytes);
// The same lines, together as each read gave them (never an empty list): a reader that
// turns several lines of one read into events hands them on in one pass.
QCoro::AsyncGenerator<QStringList> sseLinhasPorLeitura(QCoro::AsyncGenerator<QByteArray> bytes);

// Characters one line of an event stream may have (an image's base64 fits many times): past
// it the stream fails with LlmException instead of holding an endless line in memory.
inline constexpr qsizetype kMaiorLinhaDeEventos = 64 * 1024 * 1024;

// The same, fed piece by piece; alimentar throws LlmException for a line past
// kMaiorLinhaDeEventos.
class DivisorDeLinhas {
public:
    QStringList alimentar(const QByteArray& pedaco);
    QStringList terminar();

private:
    void dividir(const QString& texto, QStringList& linhas);
    QByteArray _bytesPendentes; // an incomplete UTF-8 sequence at the end of a piece
    QString _linha;
    bool _depoisDeCr = false;
};

// Maps a failed reply to LlmException and throws it: a socket failure "Sem conexão com
// <host>: <message>", a TLS handshake failure, or a client failure "<message> (<host>)";
// all of kind "rede".
[[noreturn]] void _throwSocket(QNetworkReply::NetworkError erro, const QString& mensagem,
                               const QString& host);

// Whether the host is this computer or on a private network: "localhost", "0.0.0.0",
// "host.docker.internal", and address literals of loopback, 10/8, 172.16/12,
// 192.168/16, "::1" and IPv6 unique-local (fc00::/7).
bool hostLocal(const QString& host);
// Whether the host is this computer itself: "localhost", "0.0.0.0", 127/8, "::1" and
// their IPv4-mapped forms. Only these receive a secret over clear http.
bool hostDeLoopback(const QString& host);

} // namespace transport
