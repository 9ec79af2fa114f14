// What Religador reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/religador/religador.h"

namespace {

class AnfitriaoDoReligadorDaRaiz final : public AnfitriaoDoReligador {
public:
    explicit AnfitriaoDoReligadorDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoReligador> criarAnfitriaoDoReligador(AppState& raiz) {
    return std::make_unique<AnfitriaoDoReligadorDaRaiz>(raiz);
}
