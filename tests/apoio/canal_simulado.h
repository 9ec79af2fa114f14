#pragma once

// A stand-in of the account server's executor channel on a ServidorSimulado, and the web
// panel's side of it: pairings accepted by this device (the answer can be scripted), read
// and revoked; the tasks the panel left for the executor, listed only to a poll whose proof
// matches the pairing's secret; the completions, whose result proof is checked too. The
// panel seals requests and opens replies with the same cipher code the desktop uses.

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace apoio {

class CanalSimulado {
public:
    explicit CanalSimulado(ServidorSimulado& servidor, QString prefixo = QStringLiteral("/v1/zu"));

    // The answer of POST /executor-pairings/{id}/accept; "id" is added. Default: accepted,
    // without "expires_at".
    Json respostaDoAceite = Json{{"state", "accepted"}};
    // What GET /executor-pairings/{id} answers, by pairing id (404 when absent).
    QHash<QString, Json> pareamentos;
    // The secrets the proofs are checked with, by pairing id.
    QHash<QString, QString> segredos;
    // Tasks waiting, by pairing id, in the order they are listed; a completed one leaves.
    QHash<QString, QList<Json>> pendentes;

    // A record of one completion, as received.
    struct Conclusao {
        QString pareamento;
        QString tarefa;
        Json corpo;
        bool provaValida = false;
    };
    QList<Conclusao> conclusoes;
    // Pairing ids polled, in order (only polls with a valid proof are listed).
    QStringList consultas;
    // The next polls answer 503 (a server that fails for a while); every poll is counted.
    int falhasDaConsulta = 0;
    int tentativasDeConsulta = 0;
    // Polls refused for a bad proof.
    int provasRecusadas = 0;
    // Buckets seen on polls, in order.
    QList<qint64> baldes;
    QStringList revogados;
    // Accept bodies as received.
    QList<Json> aceites;

    // The panel seals `pedido` under the pairing's secret as a task record
    // {"id", "nonce", "ciphertext", "conversation_id", "expires_at"}; expires_at left out when 0.
    Json tarefa(const QString& pareamento, const QString& id, const Json& pedido, const QString& conversa,
                qint64 expiraEm) const;
    // Appends a task record to the pairing's waiting list.
    void deixar(const QString& pareamento, Json tarefa) { pendentes[pareamento].append(std::move(tarefa)); }
    // The panel opens a completion's reply.
    Json abrir(const Conclusao& c) const;
    // The pairing record GET answers for an accepted pairing of this conversation and device.
    static Json pareamentoAceito(const QString& id, const QString& conversa, const QString& aparelho);

private:
    Roteiro _atender(const PedidoGravado& pedido);
    QString _prefixo;
};

} // namespace apoio
