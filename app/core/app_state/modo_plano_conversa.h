#pragma once

// Plan mode of a conversation: switching it from a screen, and the life of a written plan
// after the turn: editing the draft, approving it (which starts the turn that carries it
// out, with every tool, on this computer), pushing the plan's metadata to the account and
// starting again, after a sync, approved plans assigned to this device that were never
// answered. Every plan write is bound to the same local owner, account, sync provider and
// remote conversation; each is compared again after every wait and nothing is written
// after a mismatch.

#include "core/registros/models.h"
#include "core/registros/plano_do_turno.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QString>

class AppState;

namespace app_state {

// Turns plan mode on or off for a conversation (open or in the list) and notifies. Turning it
// on refuses, with a sentence for the person, a missing, ZU-mode, team-shared or
// "Agentes encontrados" conversation, another account's, and an official client that cannot
// run plans.
QCoro::Task<> definirModoPlano(AppState& estado, QString conversaId, bool ligado);

// What a plan write talks to: the account client (20 s limit) and who it was built for.
struct ClienteDoPlano {
    ZeViru cliente;
    QString conta;
    QString contaId;
    Conversation conversa; // with its remote id
    QString provedorId;
};

// The account's client for the conversation's plans, the conversation linked to its
// remote twin first (a conversation on another provider is mirrored, when it is small
// enough). Refuses "Não foi possível sincronizar o plano." and, when anything it was
// built for changed meanwhile, "A conta mudou durante o envio.".
QCoro::Task<ClienteDoPlano> clienteDoPlano(AppState& estado, QString conversaId);
// Throws "Não foi possível sincronizar o plano." unless everything the record was built for
// still holds.
QCoro::Task<> revalidarSincroniaDoPlano(AppState& estado, ClienteDoPlano cliente);
// Pushes the metadata (plan, mentions, approved-plan marks) of every message that carries
// some and changed since its last push.
QCoro::Task<> sincronizarMetadadosDePlano(AppState& estado, QString conversaId);
// Stores the plan on the answer (replacing its plan part), saves and notifies.
QCoro::Task<> gravarPlano(AppState& estado, Message resposta, PlanoDoTurno plano);
// The plan's revision: SHA-256 of its UTF-8 text, lower-case hex.
QString hashDoPlano(const QString& texto);
// Some assistant message descends (through its parents) from `execucao`.
bool planoJaTemResposta(const QList<Message>& mensagens, const Message& execucao);
// 20 to 180 characters of letters, digits and "._:-".
bool ehIdDeAprovacao(const QString& texto);
// Throws "Referência bloqueada." unless the stored conversation belongs to the owner.
QCoro::Task<> conferirDonoDoPlano(AppState& estado, QString conversaId);

// A new text for a draft plan, on the account and then here. A blank text, one longer
// than 32,000 characters, or a plan operation of the conversation already running: nothing.
QCoro::Task<> editarPlano(AppState& estado, QString conversaId, QString mensagemId, QString texto);
// Approves the answer's draft plan on the account, stores it approved and starts the turn
// that carries it out (plan mode off, every tool), adding the execution request once. A
// conversation with a shared prompt queue names the queue's executor instead and puts the
// plan into the queue as a sealed item, for that device to run.
// With `recuperar` it starts (or queues) again a plan already approved for this device.
QCoro::Task<> aprovarPlano(AppState& estado, QString conversaId, QString mensagemId, bool recuperar);
// After a sync: approves again (with `recuperar`) the plans approved for this device whose
// execution was never answered. Never throws.
QCoro::Task<> recuperarPlanosAprovados(AppState& estado, QString conversaId);

} // namespace app_state
