// What AjustesDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDosAjustesDaRaiz final : public AnfitriaoDosAjustes {
public:
    explicit AnfitriaoDosAjustesDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosAjustes> criarAnfitriaoDosAjustes(AppState& raiz) {
    return std::make_unique<AnfitriaoDosAjustesDaRaiz>(raiz);
}
