// Plan mode as seen from a conversation: the account a plan request is bound to.

#include "core/app_state/modo_plano_conversa.h"

#include "core/app_state/app_state.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "llm/runtime_oficial.h"

// Throws when the current account is not the conversation's, or not `esperada` when one is given.
// The returned account can be passed back as `esperada` in a later call, to notice a switch in
// between.
QString AppState::_conferirContaDoPlano(const Conversation& conversa,
                                        const std::optional<QString>& esperada) const {
    const QString atual = contaDasConversas();
    if (atual != app_state::normalizarDono(conversa.conta) || (esperada && *esperada != atual))
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    return atual;
}

// Turning off skips every check, so it works even where the mode could not be turned on. Turning
// on throws when refused, before the set is changed.
QCoro::Task<> app_state::definirModoPlano(AppState& e, QString conversaId, bool ligado) {
    if (!ligado) {
        if (e.conversasEmModoPlano.remove(conversaId)) e.notificar();
        co_return;
    }
    std::optional<Conversation> conversa;
    // The open conversation wins over the list's copy of the same id.
    if (e.conversaAtual && e.conversaAtual->id == conversaId) conversa = e.conversaAtual;
    for (const Conversation& c : e.conversas)
        if (!conversa && c.id == conversaId) conversa = c;
    if (!conversa || conversa->zu || e.ehCompartilhada(conversa->id) ||
        conversa->origem == u"Agentes encontrados")
        throw ErroDeEstado(idioma::t(
            QStringLiteral("Modo Plano está disponível em conversas individuais com ferramentas locais.")));
    // Called only for its throw; the account it returns is not kept.
    e._conferirContaDoPlano(*conversa);
    if (const auto perfil = e.provedorDaConversa(conversa); perfil && perfil->usaContaOficial()) {
        const bool remoto = e.contextoMcpDe(conversa) == ContextoMcp::projetoRemoto;
        if (!runtime_oficial::runtimeOficialSuportaPlano(perfil->runtimeId, remoto))
            throw ErroDeEstado(runtime_oficial::mensagemRuntimePlanoIndisponivel(perfil->runtimeId));
    }
    // Already on: the checks above ran again, but there is nothing to notify.
    if (e.conversasEmModoPlano.contains(conversaId)) co_return;
    e.conversasEmModoPlano.insert(conversaId);
    e.notificar();
}
