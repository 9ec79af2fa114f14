// The providers' read port, answered by the central state's provider list.

#include "core/app_state/raiz/leitura_da_raiz.h"

#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"

namespace {

class LeituraDosProvedoresDaRaiz final : public LeituraDosProvedores {
public:
    explicit LeituraDosProvedoresDaRaiz(AppState& raiz) : _raiz(raiz) {}

    QList<ProviderProfile> provedores() const override { return _raiz.provedores().provedores(); }
    std::optional<ProviderProfile> provedorDaSincronia() const override {
        return _raiz.provedores().provedorDaSincronia();
    }
    std::optional<ProviderProfile> provedorAtivo() const override {
        return _raiz.provedores().provedorAtivo();
    }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) override {
        return _raiz.provedores().chaveDoPerfil(std::move(idDoPerfil));
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<LeituraDosProvedores> criarLeituraDosProvedores(AppState& raiz) {
    return std::make_unique<LeituraDosProvedoresDaRaiz>(raiz);
}
