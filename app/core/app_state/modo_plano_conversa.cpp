// Plan mode as seen from a conversation: the account a plan request is bound to.

#include "core/app_state/app_state.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"

QString AppState::_conferirContaDoPlano(const Conversation& conversa,
                                        const std::optional<QString>& esperada) const {
    const QString atual = contaDasConversas();
    if (atual != app_state::normalizarDono(conversa.conta) || (esperada && *esperada != atual))
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    return atual;
}
