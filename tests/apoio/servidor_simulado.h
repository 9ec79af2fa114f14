#pragma once

// The loopback stand-in for peers we do not have (the account server, the model
// providers), on the system's own HTTP server, at 127.0.0.1 on a free port.
// Tests script each route: status, headers, body, a body sent in timed chunks
// (SSE), a head held back, a connection dropped mid-body; every request is recorded.
// Delays run on the system clock, so a test with the manual clock advances it.

#include "core/base/json.h"
#include "core/rede/servidor_http.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace apoio {

struct PedidoGravado {
    QByteArray metodo;
    QString caminho;
    QString consulta; // the raw query, without "?"
    servidor_http::Cabecalhos cabecalhos;
    QByteArray corpo;
    QByteArray alvo; // the request target as sent, still percent-encoded

    QByteArray cabecalho(QByteArrayView nome) const;
};

// A gate a streamed body waits at: the chunks behind it go out once the test opens it,
// so "while the answer still streams" holds for as long as the test needs, on any load.
class Comporta : public QObject {
    Q_OBJECT
public:
    void abrir();
    bool aberta() const { return _aberta; }

Q_SIGNALS:
    void abriu();

private:
    bool _aberta = false;
};

struct Pedaco {
    qint64 atrasoMs = 0; // after the previous chunk (or the head)
    QByteArray dados;
    // When set, this chunk waits (after its delay) until the gate is open.
    std::shared_ptr<Comporta> comporta;
};

struct Roteiro {
    int status = 200;
    servidor_http::Cabecalhos cabecalhos;
    QByteArray tipo = "application/json";
    QByteArray corpo;            // a whole body, unless there are chunks
    QList<Pedaco> pedacos;       // a streamed body, chunk by chunk
    qint64 segurarCabecaMs = 0;  // the head waits this long
    // After the chunks (their length promised with one byte more) or half the body, the
    // connection drops.
    bool derrubarNoMeio = false;
    bool cortar = false;         // the head goes, then the connection closes before the body
    // A long poll: while the head is held, it also goes as soon as this gate opens; with
    // `refazer` the answer is computed again at that moment (what changed meanwhile).
    std::shared_ptr<Comporta> acordar;
    std::function<Roteiro()> refazer;

    static Roteiro json(int status, const QByteArray& corpo);
    // An SSE body: each event "data: …\n\n" sent `intervaloMs` after the previous one.
    static Roteiro eventos(const QList<QByteArray>& dados, qint64 intervaloMs = 0);
};

class ServidorSimulado : public QObject {
    Q_OBJECT
public:
    // On a free port unless one is given.
    explicit ServidorSimulado(quint16 porta = 0);
    ~ServidorSimulado() override;

    // Every call of this method and path gets this answer ("*" matches any method; a
    // path ending in "*" matches every path that begins with the rest).
    void roteirizar(const QByteArray& metodo, const QString& caminho, Roteiro roteiro);
    // Successive calls get successive answers; the last one repeats.
    void roteirizarEmSequencia(const QByteArray& metodo, const QString& caminho, QList<Roteiro> roteiros);
    // The answer is computed from the request.
    void roteirizar(const QByteArray& metodo, const QString& caminho,
                    std::function<Roteiro(const PedidoGravado&)> gerar);

    QString url() const; // "http://127.0.0.1:<port>"
    quint16 porta() const;
    const QList<PedidoGravado>& pedidos() const { return _pedidos; }
    QList<PedidoGravado> pedidosEm(const QString& caminho) const;
    void limparPedidos() { _pedidos.clear(); }
    servidor_http::ServidorHttp& servidor() { return *_servidor; }

    // A pairing rendezvous under prefixo + "/zu/pareamento": POST {"id", "token"} keeps a
    // box (409 "pairing_id_taken" when the id is taken), GET …/{id} answers {"token"}
    // (404 "pairing_not_found"), DELETE …/{id} removes it. Scripted routes of the same
    // method and path win, so a test can still force an answer.
    void servirPareamento(const QString& prefixo = {});
    // The boxes kept: id -> envelope.
    QMap<QString, QString> caixasDePareamento;

private:
    struct Entrada {
        QByteArray metodo;
        QString caminho;
        std::function<Roteiro(const PedidoGravado&)> gerar;
    };
    void atender(const servidor_http::PedidoAoServidorHttp& pedido,
                 servidor_http::RespostaDoServidorHttp* resposta);
    Roteiro atenderPareamento(const PedidoGravado& pedido, const QString& resto);

    std::unique_ptr<servidor_http::ServidorHttp> _servidor;
    QList<Entrada> _entradas;
    QList<PedidoGravado> _pedidos;
    std::optional<QString> _prefixoDoPareamento;
};

// The account's MCP list on a stand-in: GET <prefixo>/mcps answers {"data", "revision"};
// PUT and DELETE <prefixo>/mcps/<slug> need If-Match equal to the revision (else 409),
// change the list and bump the revision. `conflitos` forces that many 409 answers first.
class McpsDaConta {
public:
    McpsDaConta(ServidorSimulado& servidor, const QString& prefixo = QStringLiteral("/zu"));
    Json lista = Json::array();
    qint64 revisao = 1;
    int conflitos = 0;
    // Called after every accepted write, with the number of writes so far.
    std::function<void(int)> aoEscrever;

private:
    int _escritas = 0;
};

} // namespace apoio
