#pragma once

// JSON-RPC 2.0 over a byte stream, most often a child's standard streams: the envelopes of
// every message, the framing (one message a line, or a "Content-Length" header before each
// body), and the client side of a conversation: ids numbered from 1, the requests waiting
// for their answers, each with its deadline and an optional cancellation, the peer's
// notifications and its own requests. Every read is bounded: a line, a header or a body over
// its ceiling closes the channel with its reason, and nothing past it is kept.
//
// The channel owns no process: its owner writes what it hands over and feeds it what the
// peer sends, and decides what a closed channel does to the peer.

#include "core/base/json.h"
#include "core/nucleo/leitura_limitada.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class CancelamentoDaResposta;
class QIODevice;
namespace nucleo {
class Processo;
}

namespace jsonrpc {

// The envelopes. `marca` puts the version member ("2.0") first; peers of the lighter dialect
// go without.
Json pedido(const Json& id, const QString& metodo, Json params, bool marca = true);
// Without params when none are given.
Json notificacao(const QString& metodo, std::optional<Json> params = std::nullopt, bool marca = true);
Json resultado(const Json& id, Json valor, bool marca = true);
Json erro(const Json& id, int codigo, const QString& mensagem, bool marca = true);

inline constexpr int kMetodoDesconhecido = -32601;
inline constexpr int kErroInterno = -32603;

enum class Enquadramento {
    // One message a line; lines that are not a JSON object (a peer's own log) are passed over
    // and bytes that are not UTF-8 become replacement characters.
    Linhas,
    // "Content-Length: n", other header lines, an empty line, then n bytes of UTF-8 JSON. A
    // header block without a length is passed over; a header with a byte outside ASCII, a
    // length that is no number, or a body that is not JSON breaks the stream.
    ContentLength,
};

struct Opcoes {
    Enquadramento enquadramento = Enquadramento::Linhas;
    // The longest line or body, in bytes (a Content-Length over it is refused unread).
    qint64 tetoDaMensagem = 0;
    // The longest header block, without the empty line that ends it.
    qint64 tetoDoCabecalho = 65'536;
    std::size_t profundidadeMaxima = 128;
    bool marca = true;
    // What is read, as the bounded reader's sentences name it.
    QString origem;
    // The reason given when a message passes its ceiling; empty: the bounded reader's.
    QString fraseDoExcesso;
};

// The messages of a stream, framed and taken apart. Once broken it takes nothing more.
class Leitor {
public:
    explicit Leitor(const Opcoes& opcoes);

    // Every message completed by these bytes, in order (a JSON value each, objects or not);
    // those that came before a break are returned too.
    std::vector<Json> alimentar(QByteArrayView bytes);
    bool quebrado() const { return !_motivo.isEmpty(); }
    const QString& motivo() const { return _motivo; }

private:
    void _linhas(QByteArrayView bytes, std::vector<Json>& saida);
    void _quadros(QByteArrayView bytes, std::vector<Json>& saida);
    // Reads the header block just completed; false when the stream broke on it.
    bool _cabecalhoLido(const QByteArray& bloco);
    void _quebrar(QString motivo) { _motivo = std::move(motivo); }
    // The reason of a header or a message past its ceiling.
    QString _excesso(bool doCabecalho) const;

    Opcoes _opcoes;
    nucleo::Acumulador _parte;
    // Content-Length framing: the body being received and what it still lacks (-1: a header).
    nucleo::Acumulador _corpo;
    qint64 _faltam = -1;
    QString _motivo;
};

// The bytes of one message in a framing.
QByteArray enquadrar(const Json& mensagem, Enquadramento enquadramento);

// A request of the peer refused with this error.
class ErroDoPedido : public std::runtime_error {
public:
    ErroDoPedido(int codigo, const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), codigo(codigo), mensagem(mensagem) {}
    int codigo;
    QString mensagem;
};

// How one request ended.
struct Resposta {
    enum class Fim { Respondido, Prazo, Cancelado, Fechado };
    Fim fim = Fim::Fechado;
    // The whole answer object, when answered.
    Json mensagem;
    // Why the channel closed, when it did (the owner's words, or the stream's break).
    QString motivo;

    // The answer's "error" member, null when it has none (a null one counts as none).
    const Json* erro() const { return json::campo(mensagem, "error"); }
};

class Canal : public QObject {
    Q_OBJECT
public:
    using Escrever = std::function<void(const QByteArray&)>;
    Canal(Opcoes opcoes, Escrever escrever, QObject* pai = nullptr);
    // Requests still waiting end as closed.
    ~Canal() override;

    // A message with a method and no id.
    std::function<void(const Json& mensagem)> aoNotificar;
    // A message with a method and a text or integer id: the answer's "result", none to leave
    // it unanswered, or an ErroDoPedido thrown for its "error". Unset: "method not found".
    // A method with any other id is neither, and is dropped.
    std::function<std::optional<Json>(const QString& metodo, const Json& mensagem)> aoPedido;
    // Once, when the stream broke (a message over its ceiling, a malformed frame): the
    // channel is closed already, its waiting requests ended with `motivo`; the owner stops
    // the peer.
    std::function<void(const QString& motivo)> aoQuebrar;

    // What the peer sent. Once closed, bytes are taken and dropped.
    void receber(QByteArrayView bytes);
    // Everything the device holds now, read in bounded pieces.
    void lerDe(QIODevice& dispositivo);
    // Everything the child's output holds now, read in bounded pieces.
    void lerDe(nucleo::Processo& processo);

    // Sends the request and waits for its answer, at most `prazoMs`; a cancellation ends the
    // wait at once. An answer that comes after the wait ended is an unknown id, dropped.
    QCoro::Task<Resposta> pedir(QString metodo, Json params, qint64 prazoMs,
                                std::shared_ptr<CancelamentoDaResposta> cancelamento = nullptr);
    // Nothing is sent once closed.
    void notificar(const QString& metodo, std::optional<Json> params = std::nullopt);
    // Ends every waiting request with `motivo`; later requests end so at once. The first
    // reason stays.
    void fechar(const QString& motivo);

    bool fechado() const { return _fechado; }
    const QString& motivo() const { return _motivo; }
    qint64 ultimoId() const { return _ultimoId; }
    int pendentes() const { return int(_pendentes.size()); }

private:
    struct Pendente;
    void _lerDe(const std::function<QByteArray(qint64)>& ler);
    void _despachar(Json mensagem);
    void _responderAoPar(const Json& id, const QString& metodo, const Json& mensagem);
    void _mandar(const Json& mensagem);

    Opcoes _opcoes;
    Escrever _escrever;
    Leitor _leitor;
    QHash<qint64, std::shared_ptr<Pendente>> _pendentes;
    qint64 _ultimoId = 0;
    bool _fechado = false;
    QString _motivo;
};

} // namespace jsonrpc
