// What MissoesDoTurno reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDasMissoesComPortas = ComConversaAbertaDaRaiz<ComEdicaoDaRaiz<
    ComTurnosDaRaiz<ComProvedorDaConversaDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDasMissoes>>>>>>;

// Carries each question from the missions code to the AppState member that owns the answer, so the
// missions need no direct link to those members. The answers shared with other hosts come from the
// layers wrapped around AnfitriaoDasMissoes in the alias above, and the overrides here add what is
// particular to missions. Nothing is cached: each call goes through _raiz again, so the AppState
// must outlive this object.
class AnfitriaoDasMissoesDaRaiz final : public AnfitriaoDasMissoesComPortas {
public:
    // One argument goes to each layer of the alias, outermost first, with the provider reader for
    // the innermost ComLeituraDaRaiz. The bases are built before _raiz is set, so they must be fed
    // from the parameter.
    explicit AnfitriaoDasMissoesDaRaiz(AppState& raiz)
        : AnfitriaoDasMissoesComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                       raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    bool conversaGerando(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().conversaGerando(conversaId);
    }
    // The second argument of gerar, where the sending host puts the message, stays empty, and
    // origem goes third instead.
    QCoro::Task<> responderDeNovo(Conversation conversa, Message origem) override {
        return _raiz.motor().gerar(std::move(conversa), std::nullopt, std::move(origem));
    }

    bool modoCodigoDe(const std::optional<Conversation>& conversa) const override {
        return _raiz.ajustes().modoCodigoDe(conversa);
    }
    void limparParadaDe(const QString& conversaId) override { _raiz.envio().limparParadaDe(conversaId); }

    PoliticaTarefasLongas politicaTarefasLongas() const override {
        return _raiz.trabalhadores().politicaTarefasLongas();
    }
    // The last argument is fixed to true here, so a caller cannot choose it.
    QCoro::Task<bool> reconectarProjetoSsh(QString conversaId, QString nomeDoProjeto) override {
        return _raiz.religador().conectarProjetoRemoto(std::move(conversaId), std::move(nomeDoProjeto), true);
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDasMissoes> criarAnfitriaoDasMissoes(AppState& raiz) {
    return std::make_unique<AnfitriaoDasMissoesDaRaiz>(raiz);
}
