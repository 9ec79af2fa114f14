// What RevisaoDeAlteracoes reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"

namespace {

class AnfitriaoDaRevisaoDaRaiz final : public AnfitriaoDaRevisao {
public:
    explicit AnfitriaoDaRevisaoDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaRevisao> criarAnfitriaoDaRevisao(AppState& raiz) {
    return std::make_unique<AnfitriaoDaRevisaoDaRaiz>(raiz);
}
