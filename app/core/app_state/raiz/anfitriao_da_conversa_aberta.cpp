// What ConversaAberta reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/anfitrioes.h"

namespace {

class AnfitriaoDaConversaAbertaDaRaiz final : public AnfitriaoDaConversaAberta {
public:
    explicit AnfitriaoDaConversaAbertaDaRaiz(AppState& raiz) : _raiz(raiz) {}

private:
    [[maybe_unused]] AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaConversaAberta> criarAnfitriaoDaConversaAberta(AppState& raiz) {
    return std::make_unique<AnfitriaoDaConversaAbertaDaRaiz>(raiz);
}
