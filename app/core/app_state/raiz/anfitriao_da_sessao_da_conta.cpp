// What SessaoDaConta reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "sync/zu_sync.h"

namespace {

using AnfitriaoDaSessaoDaContaComPortas = ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDaSessaoDaConta>>;

// Gives the account session its reach over the rest of the root: providers to save and activate,
// sync to run, and the conversation, turns, queues and list to clear. Each method is a single step
// that waits for no other, so the order of a sign-in or sign-out is the session's to keep.
class AnfitriaoDaSessaoDaContaDaRaiz final : public AnfitriaoDaSessaoDaContaComPortas {
public:
    // Just two layers here, so one port for the lifetime layer and the provider reading for the
    // other.
    explicit AnfitriaoDaSessaoDaContaDaRaiz(AppState& raiz)
        : AnfitriaoDaSessaoDaContaComPortas(raiz.portasDaRaiz(), raiz.leituraDosProvedores()), _raiz(raiz) {}

    std::optional<ProviderProfile> provedorDaCasa() const override {
        return _raiz.provedores().provedorDaCasa();
    }
    // An absent key is passed on as absent, which the providers can tell apart from an empty one.
    // Both arguments are moved, so this frame keeps nothing that the returned task could depend
    // on.
    QCoro::Task<> salvarProvedor(ProviderProfile perfil, std::optional<QString> apiKey) override {
        return _raiz.provedores().salvarProvedor(std::move(perfil), std::move(apiKey));
    }
    QCoro::Task<> definirProvedorAtivo(QString id) override {
        return _raiz.provedores().definirProvedorAtivo(std::move(id));
    }
    QCoro::Task<> removerProvedor(QString id) override {
        return _raiz.provedores().removerProvedor(std::move(id));
    }
    QCoro::Task<QStringList> buscarModelos(ProviderProfile perfil) override {
        return _raiz.provedores().buscarModelos(std::move(perfil));
    }

    QCoro::Task<> sincronizarEspaco() override { return _raiz.sincronia().sincronizarEspaco(); }
    QCoro::Task<> sincronizarMcps() override { return _raiz.sincronia().sincronizarMcps(); }
    QCoro::Task<> sincronizarAutomacoesConta() override {
        return _raiz.sincronia().sincronizarAutomacoesConta();
    }
    // The profile, the client and the remote id are moved into the pull. The session can drop its
    // own copies at once, and the returned task is the sync's own.
    QCoro::Task<> puxarConversaDaConta(ProviderProfile perfil, ZuSync cliente, QString idRemoto,
                                       qint64 revisao) override {
        return _raiz.sincronia().puxarUma(std::move(perfil), std::move(cliente), std::move(idRemoto),
                                          revisao);
    }
    QCoro::Task<bool> aplicarExclusaoRemota(ZuDeletedConversation registro) override {
        return _raiz.sincronia().aplicarExclusaoRemota(std::move(registro));
    }
    void esquecerNovaSync() override { _raiz.sincronia().esquecerNovaSync(); }
    QCoro::Task<> contarMemorias() override { return _raiz.sincronia().contarMemorias(); }

    // This step and those below act on the part named in each call and return at once. None calls
    // another, so a full clearing takes them all.
    void fecharConversaAberta() override { _raiz.conversaAberta().fechar(); }
    // Reaches all the sessions, not just the open conversation's.
    void cancelarTurnos() override { _raiz.sessoesDoTurno().cancelarTodasAsSessoes(); }
    // Concerns the queues held in memory; nothing in this call asks for stored ones to be erased.
    void esquecerFilasNaMemoria() override { _raiz.envio().limparFilasDaMemoria(); }
    void esquecerProjetosDoEspaco() override { _raiz.sincronia().esquecerProjetosDoEspaco(); }
    void esquecerListaDoDono() override { _raiz.lista().esquecerDono(); }
    QCoro::Task<> recarregarLista() override { return _raiz.lista().recarregarConversas(); }
    void pararReligador() override { _raiz.religador().pararReligador(); }
    void esquecerFalhasDeSsh() override { _raiz.religador().esquecerFalhasDeSsh(); }
    void iniciarCanalExecutor() override { _raiz.canalExecutor().iniciarCanalExecutor(); }

    // A reference to the list's own data: it shows later changes, and a reload during a walk over
    // it would pull the data from under the caller. Take a copy before awaiting anything.
    const QList<Conversation>& conversas() const override { return _raiz.lista().conversas(); }
    qint64 geracaoDasFilas() const override { return _raiz.envio().geracaoDasFilas(); }
    // Awaited here, so the task handed back ends only when the queue has dealt with the event.
    QCoro::Task<> filaMudouPeloEvento(QString id) override {
        co_await _raiz.envio().filaMudouPeloEvento(std::move(id));
    }
    // Comes from a free function and not from `_raiz`, so it does not depend on which root this
    // host was made for.
    PushLumora& push() override { return pushDaRaiz(); }

private:
    AppState& _raiz;
};

} // namespace

// Returned as the interface and owned by the caller. The root is only borrowed and must live
// longer.
std::unique_ptr<AnfitriaoDaSessaoDaConta> criarAnfitriaoDaSessaoDaConta(AppState& raiz) {
    return std::make_unique<AnfitriaoDaSessaoDaContaDaRaiz>(raiz);
}
