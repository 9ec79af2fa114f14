/*
 * Decides from a project name whether a conversation is a coding one, asking the store and the
 * registry on every call.
 */
#include "core/conversas/modo_codigo.h"

#include "core/projetos/projeto.h"
#include "data/store.h"

#include <algorithm>

namespace app_state {

bool ehPastaDeChat(const QString& nome, Store& store, Projetos& projetos) {
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty()) return true;
    // Until the preferences are loaded, no name with visible text counts as a chat folder.
    return store.preferenciasCarregadas() && store.pastas().contains(limpo) && !projetos.porNome(limpo);
}

bool codigoCanonico(bool zu, const QString& projeto, Store& store, Projetos& projetos) {
    if (zu) return false;
    const bool temNome = std::any_of(projeto.cbegin(), projeto.cend(), [](QChar c) { return !c.isSpace(); });
    return temNome && !ehPastaDeChat(projeto, store, projetos);
}

} // namespace app_state
