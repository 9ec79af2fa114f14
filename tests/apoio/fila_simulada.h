#pragma once

// A stand-in of the account server's shared prompt queues on a ServidorSimulado: one queue
// per conversation under "<prefixo>/prompt-queues/{id}" with a revision raised by every
// accepted operation, the limit of waiting items, leases, payload versions (a payload the
// request announced as known is left out), operations applied once by "op_id", and the
// proof checked against the channel secret within a timestamp window. Conflicts can be
// forced on the next operations.
//
// Also the set-up side: executor pairings (created, then accepted by their executor, which
// binds the conversation and creates its queue), bindings, the devices' queue public keys
// and the key envelopes one device delivers (signed with the pairing) for another.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace apoio {

class FilaSimulada {
public:
    FilaSimulada(ServidorSimulado& servidor, QString prefixo = QStringLiteral("/v1/zu"));

    // Creates (or replaces) a conversation's queue; "revision" 0 unless given.
    void criar(const QString& conversaId, Json snapshot);
    Json& fila(const QString& conversaId) { return _filas[conversaId]; }
    // The queue is gone: its reads answer 404.
    void apagar(const QString& conversaId) { _filas.remove(conversaId); }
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
    // Operations received (applied or not), by "action".
    QHash<QString, int> porAcao;
    // Heartbeats answer 503 (a server that cannot be reached for them).
    bool recusarPulsos = false;
    // Refusals of the proof or the timestamp.
    int recusadas = 0;

    // Every signed request must prove the secret of the pairing it names (and a queue
    // request the pairing its queue is bound to); `segredo`, when set, still wins.
    bool exigirProva = false;
    // What a queue created by an accepted pairing announces of its executor.
    QStringList requisitosSuportados{QStringLiteral("plan_readonly_v1")};
    // Seconds a new binding lasts, from this clock.
    qint64 validadeDoVinculoSeg = 3 * 86'400;
    // Pairings by id: {"conversation_id", "device_id", "secret", "state", "expires_at"}.
    QHash<QString, Json> pareamentos;
    // Bindings by conversation server id: {"pairing_id", "conversation_id", "executor_id",
    // "expires_at"}; "has_items", "has_work" and "paused" are computed from the queue.
    QHash<QString, Json> vinculos;
    // Registered queue keys by device id: {"device_id", "public_key", "public_key_digest"}.
    QHash<QString, Json> aparelhos;
    // Delivered envelopes as received (with their "op_id"), in order.
    QList<Json> envelopes;

private:
    Roteiro _atender(const PedidoGravado& pedido);
    Roteiro _atenderPareamento(const PedidoGravado& pedido);
    Roteiro _atenderVinculo(const PedidoGravado& pedido);
    Roteiro _atenderAparelhos(const PedidoGravado& pedido);
    Roteiro _atenderChaves(const PedidoGravado& pedido);
    // None when the signed request proves its pairing's secret; else the refusal.
    std::optional<Roteiro> _conferirProva(const PedidoGravado& pedido, const QString& conversaCanonica);
    Roteiro _operar(const QString& conversaId, const Json& op);
    Json _retratoPara(const QString& conversaId, const Json& conhecidas) const;

    QString _prefixo;
    QHash<QString, Json> _filas;
    // Lease of each running item, by conversation id + "|" + item id.
    QHash<QString, QString> _leases;
    int _proximoLease = 0;
};

} // namespace apoio
