#pragma once

// The single-writer channel: only the main window process writes the database; a child
// window process reads it through its own read-only connection and hands every write to
// the main process over a loopback TCP connection, one connection per write, guarded by
// a random token.
//
// Wire format (UTF-8): the reader sends one line holding the JSON object {"token",
// "acao", "dados"}; the writer answers one line {"ok": true, "resultado": …} or
// {"ok": false, "erro": "…"} and closes. A line ends at a line feed, a carriage return
// or both.
//
// Main process: `ServidorBancoIpc::iniciar(ServidorBancoIpc::executorDoBanco())`, then
// hand `endpoint()` to the child: the port in the launch argument "--lumora-db-port=",
// the token only through a channel other local users cannot read (an inherited pipe),
// never on the command line. Child process: `db_ipc::usarEscritorRemoto(endpoint)`
// before the first use of the database.

#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;

namespace db_ipc {

// The reader gives up connecting after this long, and waiting for the reply after this long.
inline constexpr qint64 kPrazoDeConexaoMs = 5'000;
inline constexpr qint64 kPrazoDaRespostaMs = 30'000;
// The writer answers a connection that sent no request line within this long with an error.
inline constexpr qint64 kPrazoDoPedidoMs = 20'000;

inline constexpr auto kNaoAutorizado = "nao autorizado";

// A request or reply line longer than this is refused without being decoded: far above the
// largest real request (the "replace_messages" of a long conversation, whose rows hold text
// and file paths, never inline media).
inline constexpr qint64 kMaiorLinhaBytes = 128LL * 1024 * 1024;
// Connections still waiting for their request line; one more is refused at once, so nobody
// makes the writer hold many large partial requests.
inline constexpr int kMaximoEsperandoPedido = 8;

inline constexpr auto kPedidoGrandeDemais = "pedido grande demais";
inline constexpr auto kConexoesDemais = "conexoes demais esperando";

} // namespace db_ipc

// The caps both sides hold a connection to (tests use small ones).
struct LimitesBancoIpc {
    qint64 maiorLinhaBytes = db_ipc::kMaiorLinhaBytes;
    int esperandoPedido = db_ipc::kMaximoEsperandoPedido;
};

// Where a reader reaches the writer: a port on 127.0.0.1 and the token.
struct EndpointBancoIpc {
    quint16 porta = 0;
    // 64 lower-case hexadecimal digits: 32 random bytes.
    QString token;
};

// The channel could not carry a call: no connection, no reply in time, a broken reply.
class ErroDoCanalDoBanco : public std::runtime_error {
public:
    explicit ErroDoCanalDoBanco(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

// What the writer runs for each request: the operation name and its "dados"; the
// "resultado".
using ExecutorBancoIpc = std::function<QCoro::Task<Json>(QString acao, Json dados)>;

// The writer's side, in the main process.
class ServidorBancoIpc {
public:
    // Listens on the IPv4 loopback address at a port the system picks, with a new token;
    // each connection is served on this thread with `executor`. A request line over the cap,
    // or a connection beyond the ones already waiting for their line, gets the refusal at once
    // and nothing is decoded. Throws ErroDoCanalDoBanco when it cannot listen.
    static std::unique_ptr<ServidorBancoIpc> iniciar(ExecutorBancoIpc executor, LimitesBancoIpc limites = {});
    // Db::executarIpc of the database `processo` has at each request.
    static ExecutorBancoIpc executorDoBanco(DbDoProcesso& processo);

    const EndpointBancoIpc& endpoint() const { return _endpoint; }

    // Stops accepting; connections already accepted finish on their own. Also on destruction.
    void fechar();
    ~ServidorBancoIpc();

    ServidorBancoIpc(const ServidorBancoIpc&) = delete;
    ServidorBancoIpc& operator=(const ServidorBancoIpc&) = delete;

private:
    ServidorBancoIpc() = default;
    // Serves one connection: one request line, one reply line, then closes. `esperando`
    // counts the connections still reading their line.
    static QCoro::Task<> _atender(std::shared_ptr<QTcpSocket> socket, QString token,
                                  ExecutorBancoIpc executor, LimitesBancoIpc limites,
                                  std::shared_ptr<int> esperando);
    // Writes one reply line and closes.
    static QCoro::Task<> _responder(std::shared_ptr<QTcpSocket> socket, Json resposta);

    std::unique_ptr<QTcpServer> _servidor;
    EndpointBancoIpc _endpoint;
    ExecutorBancoIpc _executor;
    QMetaObject::Connection _assinatura;
};

// The reader's side: one connection per call, none held between calls.
class ClienteBancoIpc {
public:
    explicit ClienteBancoIpc(EndpointBancoIpc endpoint, LimitesBancoIpc limites = {})
        : _endpoint(std::move(endpoint)), _limites(limites) {}

    // Runs `acao` in the writer; its "resultado". Fails with ErroDoCanalDoBanco when the
    // writer cannot be reached or answers nothing usable, and with a state error
    // "Escritor principal recusou <acao>: <erro>" when it refuses or the operation fails.
    QCoro::Task<Json> executar(QString acao, Json dados = Json::object()) {
        return _executar(std::move(acao), std::move(dados));
    }

    const EndpointBancoIpc& endpoint() const { return _endpoint; }

private:
    QCoro::Task<Json> _executar(QString acao, Json dados);

    EndpointBancoIpc _endpoint;
    LimitesBancoIpc _limites;
};

namespace db_ipc {

// Makes `banco` a reader whose writes go to the writer at `endpoint`. Only before its first
// use (Db::usarEscritorRemoto throws otherwise).
void usarEscritorRemoto(Db& banco, EndpointBancoIpc endpoint);

// The text a failure carries in "erro": the message of the system's own errors, without
// their printed prefix.
QString textoDoErro(std::exception_ptr erro);

} // namespace db_ipc
