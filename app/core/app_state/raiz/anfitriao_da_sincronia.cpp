// What SincroniaDaConta reaches of its neighbours, answered by the central state.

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
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDaSincroniaComPortas = ComConversaAbertaDaRaiz<ComEdicaoDaRaiz<
    ComRecargaDaRaiz<ComTurnosDaRaiz<ComDonoDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDaSincronia>>>>>>>;

// Connects account sync to what it reads and changes in the root: account state, the open
// conversation, queues, sessions, settings, plans, the list and the synapses. Seven base layers
// bring the shared ports, and the methods here cover the rest. It decides nothing about when to
// sync; it only carries calls to their owners.
class AnfitriaoDaSincroniaDaRaiz final : public AnfitriaoDaSincroniaComPortas {
public:
    // Six ports for the six outer layers and the provider reading for the innermost: seven
    // arguments for seven layers, which must change together.
    explicit AnfitriaoDaSincroniaDaRaiz(AppState& raiz)
        : AnfitriaoDaSincroniaComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                        raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                        raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    std::optional<ZuAccount> conta() const override { return _raiz.sessaoDaConta().conta(); }
    void marcarFalhaDeRede() override { _raiz.sessaoDaConta().marcarFalhaDeRede(); }
    void marcarRedeOk() override { _raiz.sessaoDaConta().marcarRedeOk(); }
    QString erroParaTela(const std::optional<QString>& erro) const override {
        return _raiz.erroParaTela(erro);
    }
    QCoro::Task<> ligarServidorDaCasa() override { return _raiz.sessaoDaConta().ligarServidorDaCasa(); }

    // The id to be matched is wrapped in an optional that is always set, so even an empty string
    // arrives as a value and not as "no condition". The last argument is fixed at false for
    // openings that come from sync.
    QCoro::Task<> abrirConversa(QString id, QString enquantoAberta) override {
        return _raiz.conversaAberta().abrirConversa(std::move(id), std::optional(std::move(enquantoAberta)),
                                                    false);
    }
    bool filaVazia(const QString& id) const override { return _raiz.envio().filaDe(id).isEmpty(); }
    bool sessaoCancelada(const QString& id) const override {
        // An id with no session gives a null pointer, and the answer is then false: only a session
        // that exists and is marked cancelled gives true. The copied shared pointer keeps the
        // session alive while its flag is read.
        const auto s = _raiz.sessoesDoTurno().sessoes().value(id);
        return s && s->cancelada;
    }
    QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) override {
        return _raiz.ajustes().lembrarAvisoMcp(std::move(conversaId), std::move(aviso));
    }
    QCoro::Task<> recuperarPlanosAprovados(QString conversaId) override {
        return _raiz.plano().recuperarPlanosAprovados(std::move(conversaId));
    }
    // Awaited so that `conversa` stays in this frame until the adjustment ends, as the settings
    // may work on it by reference.
    QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) override {
        co_await _raiz.ajustes().acertarMotorDe(conversa, modoCodigo);
    }
    QStringList mcpsAtivosDe(const std::optional<Conversation>& conversa) const override {
        return _raiz.ajustes().mcpsAtivosDe(conversa);
    }

    // Returns a copy, so sync can walk it across awaits while the list itself is reloaded or cut.
    QList<Conversation> conversasDaLista() const override { return _raiz.lista().conversas(); }
    void recalcularLista() override { _raiz.lista().recalcularLista(); }
    QCoro::Task<bool> apagarConversaLocal(QString id) override {
        // The turn is stopped before the deletion, so that it does not go on working on a
        // conversation that is being removed. The order also matters for `id`, which is moved away
        // by the next line.
        _raiz.sessoesDoTurno().pararEm(id);
        return _raiz.lista().excluirConversa(std::move(id), false, QString());
    }
    void definirProjetosUsadosNaConta(QSet<QString> pastas) override {
        _raiz.lista().definirProjetosUsadosNaConta(std::move(pastas));
    }
    // Takes the revision along with the id, so the answer is for that revision of the conversation
    // and not for the conversation in general.
    bool legadoDaSinapseJuntado(const QString& conversaId, qint64 revisao) const override {
        return _raiz.sinapses().legadoJaJuntado(conversaId, revisao);
    }
    void conversaDaSinapseChegou(const QString& conversaId) override {
        _raiz.sinapses().conversaDaContaChegou(conversaId);
    }
    // The function is handed to the root's objects and kept outside this host, so whatever it
    // captures must live as long as it may still be called.
    void ligarSincroniaDasAutomacoes(std::function<void()> sincronizar) override {
        objetosDaRaiz().definirSincroniaDasAutomacoes(std::move(sincronizar));
    }

private:
    AppState& _raiz;
};

} // namespace

// The caller owns the host; the root it refers to must outlive it.
std::unique_ptr<AnfitriaoDaSincronia> criarAnfitriaoDaSincronia(AppState& raiz) {
    return std::make_unique<AnfitriaoDaSincroniaDaRaiz>(raiz);
}
