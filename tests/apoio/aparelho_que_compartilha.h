#pragma once

// A loopback stand-in of another device that shares one folder on the local network, on
// the system's own HTTP server at 127.0.0.1 over TLS (a test identity): the bearer key on every route, the routes of
// the folder-sharing protocol over a real folder of the test (paths confined to it, links
// resolved, ignored dependency folders in the search) and a few ways to lie (another byte
// count for a write, a read that streams other bytes than the file, a declared length).
// Every request is recorded.

#include "core/base/json.h"
#include "core/pasta_rede/identidade_tls.h"
#include "core/rede/servidor_http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace apoio {

// A TLS identity made once per test process and `qual`: the same for the same `qual`,
// another certificate for another one (a device in the middle, a reinstalled device).
const pasta_rede::IdentidadeTls& identidadeDeTeste(int qual = 0);

struct PedidoAoAparelho {
    QByteArray metodo;
    QString rota;
    QString c; // the "c" parameter, decoded
    QByteArray autorizacao;
};

class AparelhoQueCompartilha {
public:
    // Shares `raiz` (a folder of the test) under the bearer key `chave`.
    AparelhoQueCompartilha(QString raiz, QString chave);
    ~AparelhoQueCompartilha();

    quint16 porta() const;
    // The SHA-256 of the certificate it presents (what a client pins).
    QByteArray impressao() const { return identidadeDeTeste().impressao(); }
    const QString& raiz() const { return _raiz; }
    const QList<PedidoAoAparelho>& pedidos() const { return _pedidos; }
    QList<PedidoAoAparelho> pedidosEm(const QString& rota) const;

    // Lies, off by default.
    // "/gravar" answers this byte count instead of the one received.
    std::optional<qint64> bytesGravadosDeclarados;
    // "/ler" streams these bytes (in 64 KiB pieces, without a length) instead of the file.
    std::function<QByteArray(const QString& caminho)> corpoDaLeitura;
    // "/ler" declares this length (and sends nothing), whatever the file.
    std::optional<qint64> tamanhoDeclarado;
    // "/buscar" answers this many extra made-up items beyond its limit.
    int itensAMaisNaBusca = 0;
    // What "/ola" says of resource snapshots, and the snapshot "/tarefas-recursos" answers
    // (none: 404).
    bool ofereceRecursos = true;
    std::optional<Json> recursosDasTarefas;

private:
    void atender(const servidor_http::PedidoAoServidorHttp& pedido,
                 servidor_http::RespostaDoServidorHttp* resposta);
    // The path of a parameter inside the folder, links resolved (of the parent only for
    // routes that act on the entry itself); none when it leads out.
    std::optional<QString> dentro(const QString& parametro, bool soOPai) const;

    QString _raiz;
    QString _chave;
    std::unique_ptr<servidor_http::ServidorHttp> _servidor;
    QList<PedidoAoAparelho> _pedidos;
};

} // namespace apoio
