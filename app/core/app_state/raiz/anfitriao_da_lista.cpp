// What ListaDeConversas reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/dono_local.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDaListaComPortas =
    ComEdicaoDaRaiz<ComDonoDaRaiz<ComProvedorDaConversaDaRaiz<ComLeituraDaRaiz<AnfitriaoDaLista>>>>;

// Lets the conversation list act on its neighbours without including them: sync and its mirror,
// the open conversation, the running sessions and the queue. Removing a conversation touches
// several of these, and each is a separate method here; the order of the calls is left to the
// list.
class AnfitriaoDaListaDaRaiz final : public AnfitriaoDaListaComPortas {
public:
    // One port each for the edit, owner and conversation-provider layers, then the provider
    // reading. The count must match the alias above.
    explicit AnfitriaoDaListaDaRaiz(AppState& raiz)
        : AnfitriaoDaListaComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                    raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // The `app_state::` prefix is needed here and in the next method: without it the name would
    // find the method itself, which would then call itself without end.
    QString normalizarDono(const QString& conta) const override { return app_state::normalizarDono(conta); }
    bool pertenceAoDono(const QString& conta, const QString& dono) const override {
        return app_state::pertenceAoDono(conta, dono);
    }

    EspelhoDaConta& espelho() override { return _raiz.sincronia().espelho(); }
    QCoro::Task<> sincronizarEspaco() override { co_await _raiz.sincronia().sincronizarEspaco(); }
    // A conversation with no entry in the workspace map gives a null string, so no separate lookup
    // is needed to tell that it has no project.
    QString projetoNoEspaco(const QString& conversaId) const override {
        return _raiz.sincronia().projetoDaConversaNoEspaco().value(conversaId);
    }
    void definirErroDeSincronia(QString erro) override {
        _raiz.sincronia().mostrarErroDeSincronia(std::move(erro));
    }

    // A reference to the root's own optional, so closing or switching the conversation shows
    // through it. Copy the value if it must survive such a change.
    const std::optional<Conversation>& conversaAberta() const override {
        return _raiz.conversaAberta().atual();
    }
    // Stops through the sessions and leaves the conversation open; closing it is the separate step
    // below.
    void pararConversaAberta() override { _raiz.sessoesDoTurno().parar(); }
    void fecharConversaAberta() override { _raiz.conversaAberta().fechar(); }

    // The table is the live one and not a copy, so a caller walking it must not change the
    // sessions midway.
    const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes() const override {
        return _raiz.sessoesDoTurno().sessoes();
    }
    // The shared pointer keeps the session alive in the caller's hands, so it can still be given
    // to the two methods below that end its tools and timers.
    std::shared_ptr<SessaoDeConversa> tirarSessao(const QString& conversaId) override {
        return _raiz.sessoesDoTurno().tirarSessao(conversaId);
    }
    void encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>& sessao) override {
        _raiz.sessoesDoTurno().encerrarFerramentasSemEsperar(sessao);
    }
    void cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>& sessao) override {
        _raiz.sessoesDoTurno().cancelarTemporizadoresDaSessao(sessao);
    }
    bool filaAndando(const QString& conversaId) const override {
        return _raiz.envio().temFilaAndando(conversaId);
    }
    // The queue and the stop mark are separate records under the same id. Clearing only the first
    // would leave a mark behind for a conversation whose queue is forgotten.
    void esquecerFila(const QString& conversaId) override {
        _raiz.envio().tirarFilaDe(conversaId);
        _raiz.envio().limparParadaDe(conversaId);
    }

private:
    AppState& _raiz;
};

} // namespace

// Handed over as the interface; the reference inside requires the root to outlive it.
std::unique_ptr<AnfitriaoDaLista> criarAnfitriaoDaLista(AppState& raiz) {
    return std::make_unique<AnfitriaoDaListaDaRaiz>(raiz);
}
