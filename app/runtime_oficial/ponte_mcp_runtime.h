#pragma once

// The MCP bridge of one runtime turn: a small MCP server (JSON-RPC over HTTP POST) on the
// loopback interface that offers the application's tools to a vendor's command-line agent,
// one MCP server per tool group ("mcp__<group>__<tool>"). Every request must name the
// bridge's random path prefix and carry its bearer token; a call runs through the turn's
// own tool executor and its answer also waits in a queue for the turn to show.

#include "core/portas/transport_tipos.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace servidor_http {
class ServidorHttp;
class RespostaDoServidorHttp;
struct PedidoAoServidorHttp;
} // namespace servidor_http

class PonteMcpDoRuntime : public QObject {
    Q_OBJECT
public:
    using Executor = std::function<QCoro::Task<RespostaFerramenta>(PedidoFerramenta)>;
    // Group name and its tools, in first-seen order.
    using Grupos = QList<QPair<QString, QList<FerramentaSpec>>>;

    // Of a request body once the token was right; bodies of requests without it are cut far
    // shorter, before they are read.
    static constexpr qint64 kCorpoMaximo = 8 * 1024 * 1024;
    static constexpr qint64 kCorpoSemToken = 4 * 1024;

    ~PonteMcpDoRuntime() override;

    // Groups the tools; none (and nothing opened) when no tool belongs to a group. Fails when
    // the server cannot listen.
    static QCoro::Task<std::shared_ptr<PonteMcpDoRuntime>> abrir(QList<FerramentaSpec> ferramentas,
                                                                 Executor executor);
    static Grupos agrupar(const QList<FerramentaSpec>& ferramentas);
    // (tool, group) of "mcp__<group>__<tool>", split at the first "__" after "mcp__"; the
    // group is 1 to 60 of A-Z, a-z, 0-9, "_" and "-".
    static std::optional<QPair<QString, QString>> partesDoNome(const QString& nome);

    // "http://127.0.0.1:<port>/<prefix>/<group>".
    QString urlDe(const QString& grupo) const;
    QStringList slugs() const;
    // The answers queued so far, handed over once: the queue is left empty.
    QList<RespostaFerramenta> retirarRespostas();
    // Closes the server at once, dropping open connections; calls in flight are not answered.
    QCoro::Task<> fechar();

    // The bridge carried to an SSH host: requests there name the host's own loopback port in
    // their Host, which is then accepted too.
    void aceitarPortaDoServidor(quint16 porta) { _portaNoServidor = porta; }
    // "http://127.0.0.1:<the host's port>/<prefix>/<group>".
    QString urlNoServidor(const QString& grupo) const;

    const QString& token() const { return _token; }
    const QString& prefixo() const { return _prefixo; }
    quint16 porta() const;

    // The JSON-RPC answer of one message to a group (none for a notification).
    QCoro::Task<std::optional<Json>> responderParaTeste(QString grupo, Json mensagem);

private:
    PonteMcpDoRuntime() = default;
    void _atender(const servidor_http::PedidoAoServidorHttp& pedido,
                  servidor_http::RespostaDoServidorHttp* resposta);
    // The group a request's path names, or the empty text.
    QString _grupoDoCaminho(const QString& caminho) const;
    bool _autorizado(const servidor_http::PedidoAoServidorHttp& pedido) const;
    const QList<FerramentaSpec>* _ferramentasDe(const QString& grupo) const;

    std::unique_ptr<servidor_http::ServidorHttp> _servidor;
    QString _prefixo;
    QString _token;
    Grupos _grupos;
    Executor _executor;
    QList<RespostaFerramenta> _fila;
    qint64 _chamadas = 0;
    quint16 _portaNoServidor = 0;
};
