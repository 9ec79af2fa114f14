// What Provedores reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDosProvedoresDaRaiz final : public AnfitriaoDosProvedores {
public:
    explicit AnfitriaoDosProvedoresDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosProvedores> criarAnfitriaoDosProvedores(AppState& raiz) {
    return std::make_unique<AnfitriaoDosProvedoresDaRaiz>(raiz);
}
