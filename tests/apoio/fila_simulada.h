#pragma once

// A stand-in of the account server's shared prompt queues on a ServidorSimulado: one queue
// per conversation under "<prefixo>/prompt-queues/{id}" with a revision raised by every
// accepted operation, the limit of waiting items, leases, payload versions (a payload the
// request announced as known is left out), operations applied once by "op_id", and the
// proof checked against the channel secret within a timestamp window. Conflicts can be
// forced on the next operations.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace apoio {

class FilaSimulada {
public:
    FilaSimulada(ServidorSimulado& servidor, QString prefixo = QStringLiteral("/v1/zu"));

    // Creates (or replaces) a conversation's queue; "revision" 0 unless given.
    void criar(const QString& conversaId, Json snapshot);
    Json& fila(const QString& conversaId) { return _filas[conversaId]; }
    // Appends an item as another device's addition would (raises the revision).
    void adicionarItem(const QString& conversaId, const QString& itemId,
                       const QString& estado = QStringLiteral("queued"));

    // The channel secret the proof is checked against; empty: not checked.
    QString segredo;
    // Accepted distance between a request's timestamp and this clock.
    qint64 janelaMs = 300'000;
    // The next operations answer "conflict" without being applied (the revision is raised
    // first, as if another device had changed the queue).
    int conflitosForcados = 0;
    // Operations applied, by "op_id" (a repeated op_id is not applied twice).
    QSet<QString> aplicadas;
    int operacoesAplicadas = 0;
    // Refusals of the proof or the timestamp.
    int recusadas = 0;

private:
    Roteiro _atender(const PedidoGravado& pedido);
    Roteiro _operar(const QString& conversaId, const Json& op);
    Json _retratoPara(const QString& conversaId, const Json& conhecidas) const;

    QString _prefixo;
    QHash<QString, Json> _filas;
    // Lease of each running item, by conversation id + "|" + item id.
    QHash<QString, QString> _leases;
    int _proximoLease = 0;
};

} // namespace apoio
