/*
 * Takes a snapshot of the account, its sync provider and the guard's generation, and later
 * compares it with a fresh one; conferir turns a difference into an ErroDeEstado in the interface
 * language.
 */
#include "core/portas/contexto_da_conta_api.h"

#include "core/base/erros.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"

ContextoDaContaApi::Captura ContextoDaContaApi::capturar() const {
    const app_state::ContaDeSync* conta = app_state::contaDeSync();
    // The generation is kept even with nothing installed, so avancarGeracao still makes such a
    // snapshot stale.
    if (!conta) return Captura{{}, {}, {}, _geracao};
    const auto perfil = conta->provedorDaSincronia();
    return Captura{perfil ? perfil->baseUrl : QString(), conta->idDaConta(), perfil ? perfil->id : QString(),
                   _geracao};
}

bool ContextoDaContaApi::atual(const Captura& captura) const {
    // All four fields count: a new base URL under the same account id is already a change.
    return captura == capturar();
}

void ContextoDaContaApi::conferir(const Captura& captura) const {
    if (atual(captura)) return;
    falharContaMudou();
}

void ContextoDaContaApi::falharContaMudou() {
    // Chosen by the language code itself: this text must not depend on the table.
    const QString codigo = Idioma::codigo();
    if (codigo == u"pt") throw ErroDeEstado(QStringLiteral("A conta mudou. Abra a conversa novamente."));
    if (codigo == u"ja")
        throw ErroDeEstado(QStringLiteral("アカウントが変わりました。会話を開き直してください。"));
    if (codigo == u"es")
        throw ErroDeEstado(QStringLiteral("La cuenta cambió. Abre la conversación de nuevo."));
    throw ErroDeEstado(QStringLiteral("The account changed. Open the conversation again."));
}
