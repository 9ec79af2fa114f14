// What ListaDeConversas reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDaListaDaRaiz final : public AnfitriaoDaLista {
public:
    explicit AnfitriaoDaListaDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaLista> criarAnfitriaoDaLista(AppState& raiz) {
    return std::make_unique<AnfitriaoDaListaDaRaiz>(raiz);
}
