// Plan mode as seen from a conversation: switching it, and the account a plan request is
// bound to.

#include "core/app_state/app_state.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/base/erros.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "llm/runtime_oficial.h"

QString AppState::_conferirContaDoPlano(const Conversation& conversa,
                                        const std::optional<QString>& esperada) const {
    const QString atual = contaDasConversas();
    if (atual != app_state::normalizarDono(conversa.conta) || (esperada && *esperada != atual))
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    return atual;
}

QCoro::Task<> AppState::definirModoPlano(QString conversaId, bool ligado) {
    const QString dono = contaDasConversas();
    if (ligado) {
        std::optional<Conversation> conversa;
        if (conversaAtual && conversaAtual->id == conversaId)
            conversa = conversaAtual;
        else
            conversa = co_await Db::instance().getConversation(conversaId);
        if (!conversa || conversa->zu || ehCompartilhada(conversa->id) ||
            conversa->origem == QStringView(app_state::kOrigemAgentesEncontrados))
            throw ErroDeEstado(idioma::t(QStringLiteral(
                "Modo Plano está disponível em conversas individuais com ferramentas locais.")));
        _conferirContaDoPlano(*conversa, dono);
        // Official vendor runtimes have no authenticated read bridge for plan mode.
        const std::optional<ProviderProfile> perfil = provedorDaConversa(conversa);
        if (perfil && perfil->usaContaOficial()) {
            const QString nome = conversa->projeto.trimmed();
            const auto projeto = nome.isEmpty() ? std::nullopt : Projetos::instance().porNome(nome);
            const bool ssh = projeto && projeto->remoto();
            if (ssh)
                throw ErroDeEstado(
                    idioma::t(QStringLiteral("O Plano deste cliente por SSH ainda não tem uma ponte "
                                             "interna de leitura autenticada. Use uma API ou IA local.")));
            throw ErroDeEstado(runtime_oficial::mensagemRuntimePlanoIndisponivel(perfil->runtimeId));
        }
        _conferirContaDoPlano(*conversa, dono);
        conversasEmModoPlano.insert(conversaId);
    } else {
        conversasEmModoPlano.remove(conversaId);
    }
    notificar();
}
