#pragma once

// One lasting session with one MCP server: a process started from the server's command line
// that speaks JSON-RPC lines on its standard streams, or streamable HTTP to its address. Both
// greet the server ("initialize", with one fall-back to the older protocol version), number
// their requests from 1, match answers by id while several are in flight, give every method
// its time limit and pass the server's notifications on. The process channel's requests,
// answers and line framing are the JSON-RPC channel's (core/rede/canal_jsonrpc.h).

#include "core/base/json.h"
#include "core/mcp/mcp.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class CancelamentoDaResposta;
class QNetworkAccessManager;
namespace jsonrpc {
class Canal;
}
namespace nucleo {
class Processo;
}

namespace mcp {

inline constexpr char kVersaoAtual[] = "2025-06-18";
inline constexpr char kVersaoAntiga[] = "2024-11-05";
// A whole HTTP answer may not pass this.
inline constexpr qint64 kTetoDaResposta = 4'194'304;
// No server answer is a process output line longer than this: one that passes it ends the
// session with that reason, and the rest of the line is never read.
inline constexpr qsizetype kTetoDaLinha = 2 * kTetoDaResposta;

// tools/call, resources/read and prompts/get: the server's limit clamped to 30 .. 1,800 s;
// every other method 30 s. In milliseconds.
qint64 timeoutMcpPara(const QString& metodo, int segundosDoServidor);
Json _paramsInitialize(const char* versao = kVersaoAtual);
// The server refused the protocol version: the failure names the protocol or the version.
bool recusouVersaoParaTeste(const QString& falha);

// A failure of a request that ran out of time.
class TempoEsgotadoMcp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace mcp

class CanalMcp : public QObject {
    Q_OBJECT
public:
    explicit CanalMcp(ServidorMcp servidor) : _servidor(std::move(servidor)) {}

    // The server's "capabilities" and "protocolVersion" of its initialize answer.
    Json capacidades = Json::object();
    QString versaoProtocolo;
    // Called with the method of every notification the server sends.
    std::function<void(const QString&)> aoNotificar;

    // The handshake; fails with the reason.
    virtual QCoro::Task<> abrir() = 0;
    // The answer's "result" object; fails with the server's error message, the channel's
    // failure or a time-out.
    virtual QCoro::Task<Json> chamar(QString metodo, Json params) = 0;
    // Ends the session (and the process); waiting requests fail.
    virtual QCoro::Task<> fechar() = 0;

    const ServidorMcp& servidor() const { return _servidor; }

protected:
    // Keeps the capabilities and the version of an initialize answer.
    void _guardarAperto(const Json& resposta);
    // The result of one answer object: its error's message thrown, its "result" as a map.
    static Json _resultadoDe(Json resposta);
    void _notificar(const QString& metodo) {
        if (aoNotificar) aoNotificar(metodo);
    }

    const ServidorMcp _servidor;
};

class CanalProcessoMcp : public CanalMcp {
    Q_OBJECT
public:
    explicit CanalProcessoMcp(ServidorMcp servidor);
    ~CanalProcessoMcp() override;

    QCoro::Task<> abrir() override;
    QCoro::Task<Json> chamar(QString metodo, Json params) override { return _chamarCru(metodo, params); }
    QCoro::Task<> fechar() override;

    // The process id of the shell, 0 when none was started.
    qint64 pid() const;
    // The server's process tree (the shell and everything below it); null before abrir().
    const nucleo::Processo* processo() const { return _processo.get(); }

private:
    void _lerSaida();
    void _lerErros();
    void _terminou();
    // Ends the session for `motivo` (the waiting requests fail with it) and kills the tree.
    void _cortar(const QString& motivo);

    // Shared with a stop that outlives the channel.
    std::shared_ptr<nucleo::Processo> _processo;
    // Lines of JSON-RPC on the server's standard streams, never one longer than kTetoDaLinha.
    std::unique_ptr<jsonrpc::Canal> _rpc;
    QString _motivoDoFim;
    bool _acabou = false;

    QCoro::Task<Json> _chamarCru(QString metodo, Json params);
};

class CanalHttpMcp : public CanalMcp {
    Q_OBJECT
public:
    explicit CanalHttpMcp(ServidorMcp servidor);
    ~CanalHttpMcp() override;

    QCoro::Task<> abrir() override;
    QCoro::Task<Json> chamar(QString metodo, Json params) override { return _post(metodo, params); }
    QCoro::Task<> fechar() override;

    const QString& sessao() const { return _sessao; }

private:
    QCoro::Task<Json> _mandar(Json mensagem);
    QCoro::Task<Json> _trocar(Json mensagem, std::shared_ptr<CancelamentoDaResposta> cancelamento,
                              qint64 limite);

    std::unique_ptr<QNetworkAccessManager> _cliente;
    // Every exchange hangs under it: closing aborts them all.
    std::shared_ptr<CancelamentoDaResposta> _todos;
    QString _sessao;
    qint64 _ultimoId = 0;
    bool _fechado = false;

    QCoro::Task<Json> _post(QString metodo, Json params);
};
