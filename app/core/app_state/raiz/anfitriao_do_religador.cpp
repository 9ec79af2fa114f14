// What Religador reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "sync/zu_sync.h"

#include <stdexcept>

namespace {

using AnfitriaoDoReligadorComPortas = ComDonoDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDoReligador>>>;

// Lets the reconnection code watch the central state and act on it: it can subscribe to changes,
// ask about the account and the open conversation, and read or resume a stopped queue. It holds a
// reference to the AppState and no state of its own, so each answer is current when given.
class AnfitriaoDoReligadorDaRaiz final : public AnfitriaoDoReligadorComPortas {
public:
    explicit AnfitriaoDoReligadorDaRaiz(AppState& raiz)
        : AnfitriaoDoReligadorComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                        raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // ---- The program
    QMetaObject::Connection aoMudarOEstado(QObject* contexto, std::function<void()> aoMudar) override {
        // With contexto as the receiver, Qt drops the connection when that object is destroyed, so
        // the callback cannot run on a dead owner. The returned handle allows disconnecting
        // sooner.
        return QObject::connect(&_raiz, &AppState::mudou, contexto, std::move(aoMudar));
    }

    // ---- The account session
    bool contaConectada() const override { return _raiz.sessaoDaConta().contaConectada(); }

    // ---- The open conversation
    bool estaAberta(const QString& conversaId) const override {
        return _raiz.conversaAberta().ehAberta(conversaId);
    }

    // ---- The prompt queues
    std::optional<ParadaDaFila> filaParadaDe(const QString& conversaId) const override {
        // Empty when the queue is not stopped, so check this before calling retomarFilaEm.
        return _raiz.envio().filaParadaDe(conversaId);
    }
    void retomarFilaEm(const QString& conversaId) override { _raiz.envio().retomarFilaEm(conversaId); }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoReligador> criarAnfitriaoDoReligador(AppState& raiz) {
    return std::make_unique<AnfitriaoDoReligadorDaRaiz>(raiz);
}
