// What MotorDoTurno reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDoMotorComPortas = ComVidaDaRaiz<AnfitriaoDoMotor>;

// Gives the turn engine its working set: references to the services it uses throughout a turn,
// plus a few direct calls for account sync, workers and long tasks. The engine then calls those
// services itself, so this host adds no logic between them. All of it is looked up through _raiz
// at the time of the call, and the AppState has to outlive both this object and the references it
// hands out.
class AnfitriaoDoMotorDaRaiz final : public AnfitriaoDoMotorComPortas {
public:
    // A single layer, ComVidaDaRaiz, means a single port argument; adding a layer to the alias
    // calls for another one here.
    explicit AnfitriaoDoMotorDaRaiz(AppState& raiz)
        : AnfitriaoDoMotorComPortas(raiz.portasDaRaiz()), _raiz(raiz) {}

    // ---- The program
    void guardarFraseLegivel(const QString& frase) override { app_state::guardarFraseLegivel(frase); }

    // ---- The services a turn works with throughout
    Provedores& provedores() override { return _raiz.provedores(); }
    // These accessors return the live objects, not copies, so a change the engine makes is seen at
    // once by the other hosts, which reach the same members.
    SessaoDaConta& sessaoDaConta() override { return _raiz.sessaoDaConta(); }
    ListaDeConversas& lista() override { return _raiz.lista(); }
    ConversaAberta& conversaAberta() override { return _raiz.conversaAberta(); }
    AjustesDaConversa& ajustes() override { return _raiz.ajustes(); }
    FilaDeEnvio& envio() override { return _raiz.envio(); }
    PlanoDaConversa& plano() override { return _raiz.plano(); }
    JanelaDoContexto& janelaDoContexto() override { return _raiz.janelaDoContexto(); }
    MissoesDoTurno& missoes() override { return _raiz.missoes(); }
    OfertaDeFerramentas& ofertaDeFerramentas() override { return _raiz.ofertaDeFerramentas(); }
    SessoesDoTurno& sessoes() override { return _raiz.sessoesDoTurno(); }
    CoordenadorMemoriaProjeto& memoriaDosProjetos() override { return _raiz.memoriaDosProjetos(); }

    // ---- Account sync
    QCoro::Task<> contarMemorias() override { return _raiz.sincronia().contarMemorias(); }
    QCoro::Task<int> sincronizarMemorias() override { return _raiz.sincronia().sincronizarMemorias(); }
    // Profile, conversation and answer are moved into the task, which therefore works on its own
    // copies even if the turn that started it has ended.
    QCoro::Task<> finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa,
                                         Message resposta) override {
        return _raiz.sincronia().finalizarEspelhoRemoto(std::move(perfil), std::move(conversa),
                                                        std::move(resposta));
    }

    // ---- Workers and long tasks
    bool acompanhandoTrabalhadores(const QString& conversaId) const override {
        return _raiz.trabalhadores().acompanhando(conversaId);
    }
    PoliticaTarefasLongas politicaTarefasLongas() const override {
        return _raiz.trabalhadores().politicaTarefasLongas();
    }
    SinapsesEstado& sinapses() override { return _raiz.sinapses(); }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoMotor> criarAnfitriaoDoMotor(AppState& raiz) {
    return std::make_unique<AnfitriaoDoMotorDaRaiz>(raiz);
}
