#pragma once

// The shared prompt queues of the signed-in account, as the send service runs them:
// setting up each synced conversation's queue client (its binding, channel and content key),
// the 3-second poll with its lease watcher, the discovery of the account's queues and the
// reaction to "prompt_queue.updated"; sending prompts as sealed items; following every queue
// (heartbeats, synchronisation, applying snapshots to the local messages); and running the
// claimed items on the executor device. The local queue and the state the screens read are
// app_fila's; the keys and their delivery are app_chaves'.
//
// Every step that waits notes the queue generation and the local owner (and, where it
// writes account data, the account id) and stops without writing once one of them changed.

#include "core/base/json.h"
#include "core/fila_prompts/fila_remota.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ZuSync;
struct PlanoDoTurno;
enum class ResultadoEnvio;

// The fixed labels of the shared queue's sealed values: the key text of a queue is the key
// label followed by its content secret; items carry the prompt domain, results and
// estimates the result domain.
inline constexpr char16_t kRotuloDaChaveDaFila[] = u"lumora-fila-chv|";
inline constexpr char16_t kDominioDoPedidoDaFila[] = u"lumora-filas-prompt/v1";
inline constexpr char16_t kDominioDoResultadoDaFila[] = u"lumora-fila-resultado-selo/v1";
// The one requirement an item may carry: the executor runs read-only plan mode from the queue.
inline constexpr char16_t kRequisitoPlanoDaFila[] = u"plan_readonly_v1";
// The largest payload JSON a sealed item may hold, in UTF-8 bytes.
inline constexpr qsizetype kMaximoDoPayloadDaFila = 262'128;

namespace FilasDePrompts {

// What a step noted before it waited: the queue generation, the local owner and the account.
struct VidaDaFila {
    qint64 geracao = 0;
    QString dono;
    QString conta;
    // All three unchanged.
    bool viva() const;
    // Without the account (discovery and the account event).
    bool vivaSemConta() const;
    static VidaDaFila agora();
};

// ---- Set-up, poll, discovery

bool atualizarObrigatoriedadeDaFila(const Conversation& conversa,
                                    std::shared_ptr<FilaRemota> remota = nullptr,
                                    std::optional<Json> vinculo = std::nullopt);
QCoro::Task<> _migrarEsperaLocalDaFila(Conversation conversa, std::shared_ptr<FilaRemota> fila);
void _lembrarItensRemotosDaFila(const QString& conversaId, const FilaRemota& fila);
bool _itemFoiRemotoDaFila(const QString& conversaId, const QString& itemId);
// Starts the 3-second poll when it is not running and a consult pass at once.
void iniciarFilasCompartilhadas();
// Stops turns whose lease has had no good heartbeat for more than 60 s.
void vigiarLeasesDaFilaParaTeste();
QCoro::Task<> descobrirFilasCompartilhadasParaTeste();
QCoro::Task<> filaMudouPeloEvento(QString conversaId);
// The queue id the account server knows the conversation by.
QString idDaFila(const Conversation& conversa);
// The mode a queued prompt and its duration samples are filed under: "code" for a coding
// conversation (the chat's own rule), else "zu" or "chat".
QString modoDaConversa(const Conversation& conversa);
// Item ids are used in file names: letters, digits and "._:-", up to 180 (an approval id may be
// that long), never "." or "..".
bool idDeItemSeguro(const QString& id);

// Resumes a stopped queue; a shared queue that must carry the conversation's prompts resumes
// on the server first. Failures reach the caller and the stop record stays.
QCoro::Task<> retomarFila(QString conversaId);

// ---- Sending

QCoro::Task<ResultadoEnvio> enfileirarMensagemCompartilhadaParaTeste(Conversation conversa, Message mensagem);
QCoro::Task<Json> selarItemDaFilaParaTeste(Conversation conversa, Message mensagem);
QStringList _requisitosDaMensagemNaFila(const Message& mensagem);
// ErroDeEstado when the executor does not announce plan support.
void _conferirSuporteAoPlanoNaFila(const FilaRemota& fila);
QCoro::Task<std::shared_ptr<FilaRemota>> prepararFilaDoPlano(Conversation conversa);
void conferirFilaDoPlano(const Conversation& conversa, const std::shared_ptr<FilaRemota>& fila);
QCoro::Task<> enfileirarPlanoCompartilhado(Conversation conversa, PlanoDoTurno plano,
                                           std::optional<Message> mensagem, QString mensagemId,
                                           QString revisao);
QCoro::Task<bool> editarMensagemCompartilhada(QString conversaId, QString itemId, QString texto);
// The key text sealed values of the conversation's queue use; empty without channel or key.
QString chaveDeTextoDaFila(const QString& conversaId);
// Seals a payload under a queue's key text. One that may be longer than 65,535 characters is
// encoded, measured and sealed on a worker thread, so the interface keeps drawing. Over
// 262,128 UTF-8 bytes it fails with json::ErroDeFormato `excesso`.
QCoro::Task<Json> selarPayloadDaFilaParaTeste(Json payload, QString chave, QString excesso);
// Opens a sealed box {"nonce", "ciphertext"} of a queue; a large one on a worker thread.
QCoro::Task<Json> abrirCaixaDaFilaParaTeste(Json caixa, QString chave);
// The worker threads' name.
inline constexpr char16_t kThreadDoSeloDaFila[] = u"fila-selo";

// ---- Following

QCoro::Task<> consultarFilasCompartilhadasParaTeste();
QCoro::Task<> aplicarFilaCompartilhada(QString conversaId, std::shared_ptr<FilaRemota> fila);
QCoro::Task<Json> _abrirItemDaFila(Conversation conversa, QString itemId, Json payload);

// ---- Running on the executor

// The queued plan reference: exactly "message_id", "revision"
// and "executor", with this device as executor.
bool planoDaFilaValido(const Json& plano, const QString& aparelhoId);

} // namespace FilasDePrompts
