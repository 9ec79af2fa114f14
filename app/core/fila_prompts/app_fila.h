#pragma once

// The prompt-queue state, as one object the send service (FilaDeEnvio) owns: the local
// queues of the conversations and their stop records, the shared queues with their last
// applied revisions, the claim times written by the drain, the set-up, poll and key
// synchronisation marks of the shared queues, and the generation that drops work of an
// earlier owner. The shared queues reach it, and the central state around them, through
// the host of anfitriao_das_filas.h.

#include "core/base/conjunto_recente.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/fila_prompts/fila_remota.h"
#include "core/fila_prompts/previsao_da_fila.h"
#include "core/registros/models.h"
#include "data/store.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// The outcome of sending a prompt.
enum class ResultadoEnvio {
    enviado,
    vazio,
    enfileirado,
    enfileiradoEmPausa,
    filaCheia,
    internetDesligada,
    internetIndisponivel,
    indisponivel
};

// Why a conversation's local queue is stopped; the declared order is kept.
enum class MotivoDaParada { desativada = 0, interrompida = 1, falhou = 2, reaberta = 3 };

struct ParadaDaFila {
    QString detalhe;
    MotivoDaParada motivo = MotivoDaParada::desativada;
};

// {revision, pending outbox operations} of a shared queue when it was last applied here.
struct AplicacaoDaFila {
    qint64 revisao = 0;
    qsizetype pendentes = 0;
    bool operator==(const AplicacaoDaFila&) const = default;
};

// Local prompt queues; the keys keep the order in which conversations got a queue.
struct FilasLocais {
    QList<QString> ordem;
    QHash<QString, QList<Message>> porConversa;
    bool contains(const QString& id) const { return porConversa.contains(id); }
    // The conversation's queue, made (last in the order) when it has none.
    QList<Message>& operator[](const QString& id);
    void remove(const QString& id);
};

class EstadoFilasPrompts {
public:
    // ---- The local queues
    FilasLocais locais;
    QHash<QString, ParadaDaFila> paradas;
    // Conversations whose running answer was stopped to run a chosen prompt next: that
    // answer's end does not stop the queue the person just asked to go on.
    QSet<QString> redirecionadas;

    // ---- The shared queues
    qint64 geracao = 0;
    QHash<QString, std::shared_ptr<FilaRemota>> compartilhadas;
    // Conversations that run through a shared queue.
    QSet<QString> vinculadas;
    QHash<QString, AplicacaoDaFila> aplicadas;
    // Claim time (ms) by message id.
    QHash<QString, qint64> tomadasEm;
    // Conversations whose shared queue is paused when the running shared item finishes.
    QSet<QString> pausarAoTerminar;
    // Stop-on-error kept on this device (absent: off); a shared queue carries its own.
    QHash<QString, bool> pararEmErroLocal;
    // Opened content of shared items, by item id; may hold "error". On the executor and the
    // following devices also the last published estimate of a waiting or running item.
    QHash<QString, Json> itensAbertos;
    // The local message of each shared item, by item id.
    QHash<QString, Message> mensagensDosItens;
    // The duration samples of `donoDoHistorico` (empty: none loaded).
    EstimadorDaFila estimador;
    QString donoDoHistorico;
    // Shared items running here as executor, by conversation id.
    QHash<QString, std::shared_ptr<MedidaDoPromptDaFila>> medidas;
    // Answers that already gave their sample (the recent ones: an answer gives it as it ends).
    ConjuntoRecente<QString> medidos{1024};
    // The queue channel of each conversation with a shared queue, and the content secrets by
    // channel id.
    QHash<QString, CanalPareado> canais;
    QHash<QString, QString> chavesDeConteudo;
    // Set-ups running, and the signal each completes at its end.
    QSet<QString> emPreparo;
    QHash<QString, std::shared_ptr<SinalDeFim>> preparos;
    // Every item id ever seen in a conversation's shared queue.
    QHash<QString, QSet<QString>> itensRemotos;
    // The last binding read, by conversation.
    QHash<QString, Json> vinculos;
    // Last good heartbeat (or claim) of each leased item, in ms.
    QHash<QString, qint64> ultimoPulso;
    QHash<QString, qint64> ultimaConsulta;
    QSet<QString> consultarLogo;
    qint64 ultimaDescoberta = 0;
    std::unique_ptr<relogio::Temporizador> relogioDeConsulta;
    bool consultando = false;
    bool descobrindo = false;
    // Conversations paused because their shared queue is paused.
    QSet<QString> pausadasNoServidor;
    // Key synchronisation.
    bool sincronizandoChaves = false;
    qint64 ultimaSincroniaDeChaves = 0;
    QSet<QString> envelopesRecebidos;
    QSet<QString> entregasDeChave;
    // Conversations for whose queue the server relayed keys other than the ones kept here
    // (the kept ones stay).
    QSet<QString> conflitosDeChave;
    // Fingerprints of the content keys this device began to use since start, by
    // conversation: the person compares them with the other device's.
    QHash<QString, QString> impressoesNovas;
    // Items of each conversation's shared queue that did not open at the last application.
    QHash<QString, QSet<QString>> itensIlegiveis;

    // The conversation's local queue (empty for none).
    QList<Message> filaDe(const QString& conversaId) const { return locais.porConversa.value(conversaId); }
    // The stop record of a non-empty queue; none otherwise.
    std::optional<ParadaDaFila> paradaDe(const QString& conversaId) const;
    // A non-empty queue without a stop record.
    bool andando(const QString& conversaId) const {
        return !filaDe(conversaId).isEmpty() && !paradas.contains(conversaId);
    }
    // Forgets every shared queue and what was learnt of them, and raises the generation;
    // queues in flight see them disposed. The local queues and stop records stay.
    void limpar();
};

// A failed shared item and the sentence that tells why.
struct FalhaDaFila {
    QString id;
    QString motivo;
    bool operator==(const FalhaDaFila&) const = default;
};

// Services the turn, the drain and the queue panel call; the shared queue's client and
// runner are in fila_compartilhada.cpp.
namespace FilasDePrompts {

std::shared_ptr<FilaRemota> filaCompartilhadaDe(const QString& conversaId);
// The conversation's shared queue when the message is one of its items; else none.
std::shared_ptr<FilaRemota> filaRemotaDoItem(const QString& conversaId, const QString& mensagemId);
// The conversation's shared queue exists, is open, synced, run here, and this device
// holds a lease on that message whose item the queue shows "running".
bool leaseDoPlanoViva(const QString& conversaId, const QString& mensagemId);
// Whether the conversation stops its queue when a turn fails: the shared queue's
// "stop_on_error" when it has one, else this device's flag (off when unset).
bool pararFilaEmErro(const QString& conversaId);
QCoro::Task<> definirPararFilaEmErro(QString conversaId, bool valor);
// The shared queue's "settings" (only `avisar`, the "notify" flag, so far); false without a
// shared queue. Failures of the server reach the caller.
QCoro::Task<bool> configurarFilaCompartilhada(QString conversaId, QString acao,
                                              std::optional<bool> avisar = std::nullopt);
// Moves one entry; `para` counts positions before the move, as a dragged list reports it.
// False, changing nothing, for an index outside the queue or a mix of local and shared
// entries.
QCoro::Task<bool> reordenarFilaEm(QString conversaId, int de, int para);
// The failed, interrupted or expired items of the conversation's shared queue.
QList<FalhaDaFila> falhasDaFila(const QString& conversaId);
QString _motivoDeFalhaDaFila(const Json& item);
// What the queue panel warns about for the conversation's shared queue, translated.
QStringList avisosDaFila(const QString& conversaId);
// The fingerprint of the conversation's queue content key when this device began to use it
// since start (made here or received from the executor); empty otherwise.
QString impressaoDaChaveNova(const QString& conversaId);
// Runs a claimed shared item's turn on this executor device. Nobody waits for it.
QCoro::Task<> executarItemCompartilhado(Conversation conversa, Message mensagem,
                                        std::shared_ptr<FilaRemota> fila);
// Binds the conversation to its shared queue before a send, building its client (from the
// saved state, or a new queue when `criarFila`) when it has none. Only a conversation that
// syncs, is not a shared chat, with an account and a sync provider has one.
QCoro::Task<> prepararFilaCompartilhada(Conversation conversa, bool criarFila = false,
                                        bool atualizar = false);
// Adds the prompt to the conversation's shared queue; `indisponivel` when it has none or
// the queue cannot take items here.
QCoro::Task<ResultadoEnvio> enfileirarCompartilhada(Conversation conversa, QString texto,
                                                    QList<ContentPart> anexos);

} // namespace FilasDePrompts
