#pragma once

// What the prompt queues reach outside themselves. The service that owns the queue state
// (FilaDeEnvio) installs itself here as their host; the rest of the central state around
// them is VizinhosDasFilas, which the central state answers and the host hands on.

#include "core/base/json.h"
#include "core/fila_prompts/app_fila.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/zu_account.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class Db;
class MissoesLongas;
class Store;

// The central state the queues read and act on: the account, the open conversation, the
// turns and the plan's server copy.
class VizinhosDasFilas : public LeituraDosProvedores {
public:
    virtual ~VizinhosDasFilas() = default;

    // ---- Account
    // This device's stable id, made and stored on first use.
    virtual QCoro::Task<QString> garantirIdAparelho() = 0;
    virtual std::optional<ZuAccount> conta() const = 0;
    // The local owner of conversations, trimmed and lower-cased.
    virtual QString contaDasConversas() const = 0;

    // ---- Conversations
    virtual std::optional<Conversation> conversaAberta() const = 0;
    bool estaAberta(const QString& conversaId) const {
        const auto aberta = conversaAberta();
        return aberta && aberta->id == conversaId;
    }
    virtual QList<Message> mensagensAbertas() const = 0;
    // The open conversation shows `guardadas` (its live answer in place), when it is `conversaId`.
    virtual void mostrarMensagensGuardadas(const QString& conversaId, QList<Message> guardadas) = 0;
    // The conversations of the list's page.
    virtual QList<Conversation> conversasDaLista() const = 0;
    virtual bool modoCodigoDe(const Conversation& conversa) const = 0;

    // ---- Turns
    // Marked busy, or its live turn is generating or finishing.
    virtual bool conversaOcupada(const QString& conversaId) const = 0;
    virtual bool conversaGerando(const QString& conversaId) const = 0;
    virtual std::optional<Message> respostaVivaDe(const QString& conversaId) const = 0;
    // Stops the conversation's answer and any mission it runs.
    virtual void pararConversa(const QString& conversaId) = 0;
    // The turn of `mensagem` in the conversation.
    virtual QCoro::Task<> gerar(Conversation conversa, Message mensagem) = 0;
    // The sentence people see for a stored failure text.
    virtual QString erroParaTela(const std::optional<QString>& erro) const = 0;

    // ---- An approved plan run from the queue
    // The plan record of the conversation's server copy for that server message, read with
    // the plan's account checks before and after.
    virtual QCoro::Task<Json> lerPlanoDoServidor(QString conversaId, QString mensagemRemota) = 0;
    virtual QString hashDoPlano(const QString& texto) const = 0;
    // Some assistant message descends (through its parents) from `execucao`.
    virtual bool planoJaTemResposta(const QList<Message>& mensagens, const Message& execucao) const = 0;

    // ---- The process objects the queues work with, as they are at each call
    // The preferences, the queues' keys and the owner key of the tasks.
    virtual Store& store() const = 0;
    // The conversations and their messages.
    virtual Db& db() const = 0;
    // The long missions, whose state holds a queue's next prompt back.
    virtual MissoesLongas& missoesLongas() const = 0;
};

// The owner of the queue state.
class AnfitriaoDasFilas {
public:
    virtual ~AnfitriaoDasFilas() = default;

    virtual EstadoFilasPrompts& estadoDasFilas() = 0;
    virtual VizinhosDasFilas& vizinhosDasFilas() = 0;
    // Starts the drain unless it runs (or the program is closing).
    virtual void agendarFila() = 0;
    // Something the queue panel shows changed.
    virtual void filasMudaram() = 0;
    // True when the queues change before `ms` pass.
    virtual QCoro::Task<bool> aguardarMudancaDasFilas(qint64 ms) = 0;
    // Stores the local queue's order (see FilaDeEnvio::persistirOrdemDaFila).
    virtual QCoro::Task<> persistirOrdemDaFila(QString conversaId) = 0;
    // Whether the conversation is a shared chat, whose prompts wait on the chat's server.
    virtual bool ehCompartilhada(const std::optional<QString>& conversaId) const = 0;
};

namespace FilasDePrompts {

// The host the queues run under; none until FilaDeEnvio::ligar, and none after it goes.
bool temAnfitriao();
AnfitriaoDasFilas& anfitriao();
// Installs `anfitriao` (none: nobody); the host it replaces.
AnfitriaoDasFilas* instalarAnfitriao(AnfitriaoDasFilas* anfitriao);
// Shorthands of the host's state and neighbours.
EstadoFilasPrompts& estadoDasFilas();
VizinhosDasFilas& vizinhos();

} // namespace FilasDePrompts
