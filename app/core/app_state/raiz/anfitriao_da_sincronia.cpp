// What SincroniaDaConta reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

namespace {

class AnfitriaoDaSincroniaDaRaiz final : public AnfitriaoDaSincronia {
public:
    explicit AnfitriaoDaSincroniaDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaSincronia> criarAnfitriaoDaSincronia(AppState& raiz) {
    return std::make_unique<AnfitriaoDaSincroniaDaRaiz>(raiz);
}
