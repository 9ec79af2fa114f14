// What JanelaDoContexto reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/memoria_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"

namespace {

using AnfitriaoDaJanelaDoContextoComPortas = ComConversaAbertaDaRaiz<
    ComProvedorDaConversaDaRaiz<ComTurnosDaRaiz<ComLeituraDaRaiz<AnfitriaoDaJanelaDoContexto>>>>;

// Gives the context window what it needs to measure and compact a conversation: whose provider it
// is, how many MCPs are active, whether requests wait, and where the new messages and the summary
// go. The open conversation, its provider, the turns and the provider reading come from the base
// layers.
class AnfitriaoDaJanelaDoContextoDaRaiz final : public AnfitriaoDaJanelaDoContextoComPortas {
public:
    // Three ports for the three outer layers, then the provider reading for the innermost one. The
    // root must outlive this object.
    explicit AnfitriaoDaJanelaDoContextoDaRaiz(AppState& raiz)
        : AnfitriaoDaJanelaDoContextoComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                               raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    bool ehDaCasa(const ProviderProfile& perfil) const override {
        return _raiz.provedores().ehDaCasa(perfil);
    }

    void mudarMensagensAbertas(QList<Message> mensagens) override {
        _raiz.conversaAberta().mudarMensagens(std::move(mensagens));
    }
    // Only the count goes out, not the names. An absent conversation is passed on as it is, and
    // the settings decide what counts for it.
    qsizetype mcpsAtivosDe(const std::optional<Conversation>& conversa) const override {
        return _raiz.ajustes().mcpsAtivosDe(conversa).size();
    }

    // The negation matters: an empty queue gives false, one waiting request gives true.
    bool temPedidosNaFila(const QString& conversaId) const override {
        return !_raiz.envio().filaDe(conversaId).isEmpty();
    }

    // Returns before the save has necessarily ended and carries no outcome, so the caller cannot
    // learn from here whether the summary was kept.
    void salvarResumoDoProjeto(const Conversation& conversa, const Message& resumo, qint64 geracao,
                               const std::optional<Projeto>& projeto, const QString& nome,
                               qint64 atualizadaEm) override {
        // The summary joins the project's journal on its own; the compaction does not wait.
        assincrono::soltar(app_state::salvarResumoDoProjeto(
                               _raiz.memoriaDosProjetos(),
                               app_state::anfitriaoDaMemoria(_raiz.lista(), _raiz.sessaoDaConta()), conversa,
                               resumo, geracao, projeto, nome, atualizadaEm),
                           u"[memoria-projeto] "_qs);
    }

private:
    AppState& _raiz;
};

} // namespace

// The caller owns the result and sees only the interface; the root must live longer than it.
std::unique_ptr<AnfitriaoDaJanelaDoContexto> criarAnfitriaoDaJanelaDoContexto(AppState& raiz) {
    return std::make_unique<AnfitriaoDaJanelaDoContextoDaRaiz>(raiz);
}
