// What TrabalhadoresDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/portas/transport_tipos.h"

namespace {

using AnfitriaoDosTrabalhadoresComPortas =
    ComConversaAbertaDaRaiz<ComTurnosDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDosTrabalhadores>>>>;

// Hosts the conversation workers, giving them turns, sending, queues, settings and tool names from
// the root's services. The shared port classes answer for the open conversation, busy state,
// process life and providers. Most of the work is a direct hand-over: methods that return a task
// give back the service's own task, with no coroutine of their own in between. Two methods work
// the other way, registering agents the workers supply with the root's process objects.
class AnfitriaoDosTrabalhadoresDaRaiz final : public AnfitriaoDosTrabalhadoresComPortas {
public:
    // Three ports go to the three outer layers (open conversation, turns, process life) and the
    // providers' reading to the innermost, so the count must follow the alias above.
    explicit AnfitriaoDosTrabalhadoresDaRaiz(AppState& raiz)
        : AnfitriaoDosTrabalhadoresComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                             raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // ---- Providers and settings
    QSet<QString> mcpsCravadosDe(const Conversation& conversa) const override {
        return _raiz.ajustes().mcpsCravadosDe(conversa);
    }
    QStringList nomesDasFerramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                        const Conversation& conversa) const override {
        // Only the names are kept, in the order the offer gives them and with no removal of
        // duplicates; no tools offered gives an empty list.
        QStringList nomes;
        for (const FerramentaSpec& oferecida :
             _raiz.ofertaDeFerramentas().ferramentasPara(perfil, modelo, conversa))
            nomes << oferecida.nome;
        return nomes;
    }

    // ---- Turns
    QCoro::Task<> gerar(Conversation conversa, Message pedido, Zona zona) override {
        // The message travels as the second argument and the third stays empty, the reverse of how
        // the settings' host answers a stored request. All the values are moved, as this method
        // does not use them again.
        return _raiz.motor().gerar(std::move(conversa), std::move(pedido), std::nullopt, std::move(zona));
    }
    void pararConversa(const QString& conversaId) override { _raiz.sessoesDoTurno().pararEm(conversaId); }
    QCoro::Task<bool> esperarRespostaEncerrar(QString conversaId) override {
        return _raiz.motor().esperarRespostaEncerrar(std::move(conversaId));
    }

    // ---- Sending and the queues
    bool temFilaAndando(const QString& conversaId) const override {
        return _raiz.envio().temFilaAndando(conversaId);
    }
    void limparParadaDe(const QString& conversaId) override { _raiz.envio().limparParadaDe(conversaId); }
    // The messages taken out are handed to the caller by value, so it is the caller that holds
    // them from then on.
    QList<Message> tirarFilaDe(const QString& conversaId) override {
        return _raiz.envio().tirarFilaDe(conversaId);
    }
    QCoro::Task<ResultadoEnvio> enviarEm(QString conversaId, QString texto) override {
        return _raiz.envio().enviarEm(std::move(conversaId), std::move(texto));
    }
    void agendarFila() override { _raiz.envio().agendarFila(); }
    // A reference to the root's own object, so what the workers change there is seen by everyone
    // else who reads it.
    SinapsesEstado& sinapses() override { return _raiz.sinapses(); }
    // Only the address is passed on. Ownership stays with the caller, and the agents must live for
    // as long as they can be reached through objetosDaRaiz().
    void instalarAgentesDasTarefas(AgentesDasTarefas& agentes) override {
        objetosDaRaiz().definirAgentesDasTarefas(&agentes);
    }
    void instalarAgentesDasAutomacoes(AgentesDasAutomacoes& agentes) override {
        objetosDaRaiz().definirAgentesDasAutomacoes(&agentes);
    }

private:
    // The root must outlive this host, since each call goes through this reference.
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosTrabalhadores> criarAnfitriaoDosTrabalhadores(AppState& raiz) {
    return std::make_unique<AnfitriaoDosTrabalhadoresDaRaiz>(raiz);
}
