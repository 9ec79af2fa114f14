#pragma once

// What ties a conversation's shared queue to the account's devices: its binding on the account
// server (the executor pairing whose secret signs the queue's requests, the executor device and
// the expiry), creating one with this device as executor when allowed, and the key
// synchronisation: this device's queue key pair registered, the key envelopes addressed to it
// opened and stored, and, for every queue it runs, the queue's channel secret and content key
// sealed for each other device of the account and delivered.

#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class ZuSync;

namespace ChavesCompartilhadasDaFila {

// Reads the conversation's binding (and applies the obligation rule with it); without one
// (404) and `podeCriar`, creates a pairing, accepts it as its executor and stores the channel.
// `viva` is the caller's liveness test; nothing is written once it fails. Failures other than
// a missing binding reach the caller.
QCoro::Task<> prepararVinculoDaFila(Conversation conversa, ZuSync cliente, QString aparelhoId,
                                    std::function<bool()> viva, bool podeCriar);
// At most one at a time and once every 10 s (a new pairing lifts the wait). Errors outside
// the handling of one received envelope reach the caller.
QCoro::Task<> sincronizarChavesDaFila();

// The delivery key of one device: channel, device, key digest and expiry (ms), joined by "|".
QString chaveDeEntrega(const QString& canal, const QString& aparelho, const QString& digest, qint64 expiraMs);

} // namespace ChavesCompartilhadasDaFila
