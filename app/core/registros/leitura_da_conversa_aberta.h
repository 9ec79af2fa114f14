#pragma once

// What the central state's services ask of the open conversation and of what surrounds it:
// the conversation and its messages, the edits made to them in place, the list's reload, the
// turns that run, the account the conversations belong to and a conversation's provider
// profile. Small ports by meaning, so a host derives only from what it uses; the root answers
// each once and every host that derives from one hands the root's answer on.

#include "core/registros/models.h"
#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class LeituraDaConversaAberta {
public:
    virtual ~LeituraDaConversaAberta() = default;
    // The conversation on screen; none when nothing is open.
    virtual std::optional<Conversation> conversaAberta() const = 0;
    // The open conversation's messages, in their order.
    virtual QList<Message> mensagensAbertas() const = 0;
    bool estaAberta(const QString& conversaId) const {
        const auto aberta = conversaAberta();
        return aberta && aberta->id == conversaId;
    }
    // The open conversation, and its messages, when it is `conversaId`; none otherwise.
    std::optional<Conversation> conversaSeAberta(const QString& conversaId) const {
        auto aberta = conversaAberta();
        if (!aberta || aberta->id != conversaId) return std::nullopt;
        return aberta;
    }
    std::optional<QList<Message>> mensagensSeAberta(const QString& conversaId) const {
        if (!estaAberta(conversaId)) return std::nullopt;
        return mensagensAbertas();
    }
};

class EdicaoDaConversaAberta {
public:
    virtual ~EdicaoDaConversaAberta() = default;
    // Applies `mudar` to the open conversation when `id` is the open one.
    virtual void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) = 0;
    // `mensagem` takes the place of the open message with its id (nothing when there is none).
    virtual void substituirMensagemAberta(const Message& mensagem) = 0;
};

class RecargaDasConversas {
public:
    virtual ~RecargaDasConversas() = default;
    // Reads the conversation list again from the database.
    virtual QCoro::Task<> recarregarConversas() = 0;
};

class LeituraDosTurnos {
public:
    virtual ~LeituraDosTurnos() = default;
    // Marked busy, or its live turn is generating or finishing.
    virtual bool conversaOcupada(const QString& conversaId) const = 0;
    // The open conversation's live turn is generating and was not cancelled.
    virtual bool streaming() const = 0;
};

class DonoDasConversas {
public:
    virtual ~DonoDasConversas() = default;
    // The local owner of conversations, trimmed and lower-cased.
    virtual QString contaDasConversas() const = 0;
    // The signed-in account's id, empty when signed out.
    virtual QString idDaConta() const = 0;
};

class LeituraDoProvedorDaConversa {
public:
    virtual ~LeituraDoProvedorDaConversa() = default;
    // The profile that answers the conversation (its own, else the active one); none without
    // profiles.
    virtual std::optional<ProviderProfile>
    provedorDaConversa(const std::optional<Conversation>& conversa) const = 0;
};

// The open conversation read and changed, the list reloaded, the turns and the account: the
// whole of the ports above but the provider, for a host that works with all of them.
class ConversaAbertaEVizinhos : public LeituraDaConversaAberta,
                                public EdicaoDaConversaAberta,
                                public RecargaDasConversas,
                                public LeituraDosTurnos,
                                public DonoDasConversas {};
