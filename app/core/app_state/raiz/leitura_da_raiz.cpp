// The providers' read port, answered by the central state's provider list, and the open
// conversation's ports, answered by the services that hold it.

#include "core/app_state/raiz/leitura_da_raiz.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

// Answers the read ports that the root's hosts share, through two small objects: one for the
// provider list and one for the open conversation, turns, account and process life. Neither keeps
// a copy of anything; a call goes to the root and from there to the service that has the answer.
// The port classes in the header hand these answers on to each host, so a change here reaches
// every host built on them.
class LeituraDosProvedoresDaRaiz final : public LeituraDosProvedores {
public:
    explicit LeituraDosProvedoresDaRaiz(AppState& raiz) : _raiz(raiz) {}

    QList<ProviderProfile> provedores() const override { return _raiz.provedores().provedores(); }
    std::optional<ProviderProfile> provedorDaSincronia() const override {
        return _raiz.provedores().provedorDaSincronia();
    }
    std::optional<ProviderProfile> provedorAtivo() const override {
        return _raiz.provedores().provedorAtivo();
    }
    // The service's own task is returned and the id moved into it, so no coroutine frame is made
    // here.
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) override {
        return _raiz.provedores().chaveDoPerfil(std::move(idDoPerfil));
    }

private:
    AppState& _raiz;
};

// The open conversation's ports and the process's life, read from the root's services on each
// call (the services are made after this object).
class PortasDaRaizDoEstado final : public PortasDaRaiz {
public:
    // Only binds the reference. Calling a service from this constructor would reach for it before
    // it is made.
    explicit PortasDaRaizDoEstado(AppState& raiz) : _raiz(raiz) {}

    std::optional<Conversation> conversaAberta() const override { return _raiz.conversaAberta().atual(); }
    // Returned by value, so a host can keep or walk the messages while the open conversation
    // changes.
    QList<Message> mensagensAbertas() const override { return _raiz.conversaAberta().mensagens(); }

    // The id is passed on unchecked, together with the edit; this port does not compare it with
    // the open conversation.
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        _raiz.conversaAberta().editarAtual(id, mudar);
    }
    void substituirMensagemAberta(const Message& mensagem) override {
        _raiz.conversaAberta().substituirMensagem(mensagem);
    }

    QCoro::Task<> recarregarConversas() override { return _raiz.lista().recarregarConversas(); }

    bool conversaOcupada(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().conversaOcupada(conversaId);
    }
    bool streaming() const override { return _raiz.sessoesDoTurno().streaming(); }

    QString contaDasConversas() const override { return _raiz.sessaoDaConta().contaDasConversas(); }
    QString idDaConta() const override { return _raiz.sessaoDaConta().idDaConta(); }

    std::optional<ProviderProfile>
    provedorDaConversa(const std::optional<Conversation>& conversa) const override {
        // An empty conversation is passed on as it is, so the answer for that case is the
        // providers service's to give.
        return _raiz.provedores().provedorDaConversa(conversa);
    }

    // These two come from the root itself and not from one of its services.
    bool emPrimeiroPlano() const override { return _raiz.emPrimeiroPlano(); }
    bool encerrando() const override { return _raiz.encerrando(); }

private:
    AppState& _raiz;
};

} // namespace

// Safe to call while the root is still being built, as the object made here stores the reference
// and reads nothing yet.
std::unique_ptr<PortasDaRaiz> criarPortasDaRaiz(AppState& raiz) {
    return std::make_unique<PortasDaRaizDoEstado>(raiz);
}

std::unique_ptr<LeituraDosProvedores> criarLeituraDosProvedores(AppState& raiz) {
    return std::make_unique<LeituraDosProvedoresDaRaiz>(raiz);
}
