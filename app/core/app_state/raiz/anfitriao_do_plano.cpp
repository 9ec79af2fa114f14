// What PlanoDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDoPlanoComPortas = ComEdicaoDaRaiz<
    ComTurnosDaRaiz<ComDonoDaRaiz<ComProvedorDaConversaDaRaiz<ComLeituraDaRaiz<AnfitriaoDoPlano>>>>>;

// Answers the plan code from the account session, the settings, the open conversation, the list,
// the account mirror, the queues and the engine. Reads of a conversation prefer the open one over
// the list, and messages are added to the screen only when their conversation is open. The rest is
// forwarded as it comes, through a reference to an AppState that must live longer than this
// object.
class AnfitriaoDoPlanoDaRaiz final : public AnfitriaoDoPlanoComPortas {
public:
    // Five layers in the alias, five arguments in the same order, the provider reader last.
    explicit AnfitriaoDoPlanoDaRaiz(AppState& raiz)
        : AnfitriaoDoPlanoComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                    raiz.portasDaRaiz(), raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // ---- The account session
    bool contaConectada() const override { return _raiz.sessaoDaConta().contaConectada(); }

    // ---- Conversation settings
    bool mcpEmProjetoRemoto(const Conversation& conversa) const override {
        // True for the remote project context alone; any other context counts as not remote.
        return _raiz.ajustes().contextoMcpDe(conversa) == ContextoMcp::projetoRemoto;
    }

    // ---- The open conversation and the list
    std::optional<Conversation> conversaNaTela(const QString& conversaId) const override {
        // The open conversation comes first because edits reach it directly, while the entry in
        // the list may be behind. The list is searched next, and a conversation in neither place
        // gives an empty result.
        if (_raiz.conversaAberta().ehAberta(conversaId)) return _raiz.conversaAberta().atual();
        for (const Conversation& c : _raiz.lista().conversas())
            if (c.id == conversaId) return c;
        return std::nullopt;
    }
    void editarConversaAberta(const QString& conversaId,
                              const std::function<void(Conversation&)>& mudar) override {
        _raiz.conversaAberta().editarAtual(conversaId, mudar);
    }
    // Unlike acrescentarMensagemAberta in the sending host, an id already on screen is left as it
    // is. Showing b again over a, b changes nothing, neither its text nor its place.
    void mostrarMensagemAberta(const Message& mensagem) override {
        ConversaAberta& aberta = _raiz.conversaAberta();
        if (aberta.ehAberta(mensagem.conversationId) && !aberta.mensagemPorId(mensagem.id))
            aberta.mudarMensagens([&](QList<Message>& l) { l.append(mensagem); });
    }

    // ---- The account mirror
    QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const override {
        return _raiz.sincronia().espelho().idRemotoDaMensagem(conversa, mensagem);
    }
    // How many remote ids the sync remembers. Together with the two calls below it lets the plan
    // code decide when to clear that memory; no limit is applied here.
    qsizetype idsRemotosLembrados() const override {
        return _raiz.sincronia().idsRemotosDasMensagens().size();
    }
    void esquecerIdsRemotos() override { _raiz.sincronia().esquecerIdsRemotosDasMensagens(); }
    void lembrarIdRemoto(const QString& chave, const QString& idRemoto) override {
        _raiz.sincronia().lembrarIdRemotoDaMensagem(chave, idRemoto);
    }

    // ---- Sending and the queues
    bool ehCompartilhada(const QString& conversaId) const override {
        return _raiz.envio().ehCompartilhada(conversaId);
    }
    bool filaVinculada(const QString& conversaId) const override {
        return _raiz.envio().vinculada(conversaId);
    }
    // Looks at the local queue only; whether the queue is linked is a separate question, answered
    // by filaVinculada.
    bool filaLocalVazia(const QString& conversaId) const override {
        return _raiz.envio().filaDe(conversaId).isEmpty();
    }
    QCoro::Task<> arquivarLocalmente(Conversation conversa) override {
        return _raiz.envio().arquivarLocalmente(std::move(conversa));
    }

    // ---- Turns
    QCoro::Task<> gerar(Conversation conversa, Message mensagem, Zona zona) override {
        // The third argument, used when answering again from an existing message, stays empty, so
        // the zone lands in the fourth place where gerar expects it.
        return _raiz.motor().gerar(std::move(conversa), std::move(mensagem), std::nullopt, std::move(zona));
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoPlano> criarAnfitriaoDoPlano(AppState& raiz) {
    return std::make_unique<AnfitriaoDoPlanoDaRaiz>(raiz);
}
