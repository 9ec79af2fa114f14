// What RevisaoDeAlteracoes reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDaRevisaoComPortas =
    ComConversaAbertaDaRaiz<ComEdicaoDaRaiz<ComTurnosDaRaiz<ComDonoDaRaiz<AnfitriaoDaRevisao>>>>;

// Adds no answers of its own: what the review needs comes from the four base layers, for the open
// conversation, editing, turns and owner. None of them reads providers, so all four arguments are
// ports.
class AnfitriaoDaRevisaoDaRaiz final : public AnfitriaoDaRevisaoComPortas {
public:
    explicit AnfitriaoDaRevisaoDaRaiz(AppState& raiz)
        : AnfitriaoDaRevisaoComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                      raiz.portasDaRaiz()),
          _raiz(raiz) {}

private:
    AppState& _raiz;
};

} // namespace

// The new host belongs to the caller and depends on the root staying alive.
std::unique_ptr<AnfitriaoDaRevisao> criarAnfitriaoDaRevisao(AppState& raiz) {
    return std::make_unique<AnfitriaoDaRevisaoDaRaiz>(raiz);
}
