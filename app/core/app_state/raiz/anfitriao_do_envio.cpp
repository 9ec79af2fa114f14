// What FilaDeEnvio reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDoEnvioDaRaiz final : public AnfitriaoDoEnvio {
public:
    explicit AnfitriaoDoEnvioDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoEnvio> criarAnfitriaoDoEnvio(AppState& raiz) {
    return std::make_unique<AnfitriaoDoEnvioDaRaiz>(raiz);
}
