#include "core/conversas/modo_codigo.h"

#include "core/projetos/projeto.h"
#include "data/store.h"

#include <algorithm>

namespace app_state {

bool ehPastaDeChat(const QString& nome) {
    const QString limpo = nome.trimmed();
    if (limpo.isEmpty()) return true;
    Store& s = Store::instance();
    return s.preferenciasCarregadas() && s.pastas().contains(limpo) && !Projetos::instance().porNome(limpo);
}

bool codigoCanonico(bool zu, const QString& projeto) {
    if (zu) return false;
    const bool temNome = std::any_of(projeto.cbegin(), projeto.cend(), [](QChar c) { return !c.isSpace(); });
    return temNome && !ehPastaDeChat(projeto);
}

} // namespace app_state
