// What SessaoDaConta reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDaSessaoDaContaDaRaiz final : public AnfitriaoDaSessaoDaConta {
public:
    explicit AnfitriaoDaSessaoDaContaDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaSessaoDaConta> criarAnfitriaoDaSessaoDaConta(AppState& raiz) {
    return std::make_unique<AnfitriaoDaSessaoDaContaDaRaiz>(raiz);
}
