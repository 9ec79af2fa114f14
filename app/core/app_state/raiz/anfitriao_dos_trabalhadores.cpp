// What TrabalhadoresDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"

namespace {

class AnfitriaoDosTrabalhadoresDaRaiz final : public AnfitriaoDosTrabalhadores {
public:
    explicit AnfitriaoDosTrabalhadoresDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosTrabalhadores> criarAnfitriaoDosTrabalhadores(AppState& raiz) {
    return std::make_unique<AnfitriaoDosTrabalhadoresDaRaiz>(raiz);
}
