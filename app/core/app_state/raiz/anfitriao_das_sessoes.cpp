// What SessoesDoTurno reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/tarefas/missao_longa.h"

namespace {

// Tells the turn sessions what goes on outside them: which conversation is open, whether a queue
// is moving, and whether finishing work or the account sync is still pending. It keeps just a
// reference to the AppState, which must outlive it, and reads the state afresh on each call.
class AnfitriaoDasSessoesDaRaiz final : public AnfitriaoDasSessoes {
public:
    explicit AnfitriaoDasSessoesDaRaiz(AppState& raiz) : _raiz(raiz) {}

    std::optional<QString> conversaAbertaId() const override {
        const auto& aberta = _raiz.conversaAberta().atual();
        return aberta ? std::optional(aberta->id) : std::nullopt;
    }
    bool filaAndando() const override { return !_raiz.envio().conversasComFilaAndando().isEmpty(); }
    // One unfinished finalisation is enough for true; completed ones still in the list do not
    // count. With two completed entries the loop falls through, and the sync alone decides: idle
    // gives false.
    bool trabalhoPendenteForaDasSessoes() const override {
        for (const auto& f : _raiz.motor().finalizacoesPendentes())
            if (!f->completado()) return true;
        return !_raiz.sincronia().ociosa();
    }
    // The stop is detached, not awaited, so the mission may still be stopping when this returns.
    void pararMissao(const QString& conversaId) override {
        assincrono::soltar(
            servicos::missoesLongas().parar(conversaId, QStringLiteral("A pessoa interrompeu a missão.")),
            QStringLiteral("[missao] não parei a missão: "));
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDasSessoes> criarAnfitriaoDasSessoes(AppState& raiz) {
    return std::make_unique<AnfitriaoDasSessoesDaRaiz>(raiz);
}
