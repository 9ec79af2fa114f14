// What OfertaDeFerramentas reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"

namespace {

// Tells the tool offer which tools a conversation may have, from the settings, the providers and
// the account. It derives straight from the interface, with no shared layers, so what it answers
// is all written here.
class AnfitriaoDaOfertaDeFerramentasDaRaiz final : public AnfitriaoDaOfertaDeFerramentas {
public:
    explicit AnfitriaoDaOfertaDeFerramentasDaRaiz(AppState& raiz) : _raiz(raiz) {}

    bool modoCodigoDe(const Conversation& conversa, const Zona& zona) const override {
        return _raiz.ajustes().modoCodigoDe(conversa, zona);
    }
    QStringList mcpsAtivosDe(const Conversation& conversa) const override {
        return _raiz.ajustes().mcpsAtivosDe(conversa);
    }
    QSet<QString> mcpsOferecidosEm(const Conversation& conversa) const override {
        return _raiz.ajustes().mcpsOferecidosEm(conversa);
    }
    // Both must hold: the search turned on for this conversation and the web permitted in it.
    // Turned on but not permitted gives false.
    bool pesquisaNaWebEm(const Conversation& conversa) const override {
        return _raiz.ajustes().pesquisaLigadaEm(conversa) && _raiz.ajustes().webPermitidaEm(conversa);
    }

    std::optional<ProviderProfile> provedorDaConversa(const Conversation& conversa) const override {
        return _raiz.provedores().provedorDaConversa(conversa);
    }
    // Needs a sync provider and a signed-in account together; either one alone gives false. Only
    // their presence is tested, with no request made here.
    bool buscaDaContaDisponivel() const override {
        return _raiz.provedores().provedorDaSincronia() && _raiz.sessaoDaConta().conta();
    }
    // Passes true explicitly, where the sync host calls the same method with its default argument.
    QCoro::Task<> ligarServidorDaCasa() override { return _raiz.sessaoDaConta().ligarServidorDaCasa(true); }

private:
    AppState& _raiz;
};

} // namespace

// The caller owns the host, which must not outlive the root.
std::unique_ptr<AnfitriaoDaOfertaDeFerramentas> criarAnfitriaoDaOfertaDeFerramentas(AppState& raiz) {
    return std::make_unique<AnfitriaoDaOfertaDeFerramentasDaRaiz>(raiz);
}
