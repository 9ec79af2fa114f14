// What PlanoDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDoPlanoDaRaiz final : public AnfitriaoDoPlano {
public:
    explicit AnfitriaoDoPlanoDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoPlano> criarAnfitriaoDoPlano(AppState& raiz) {
    return std::make_unique<AnfitriaoDoPlanoDaRaiz>(raiz);
}
