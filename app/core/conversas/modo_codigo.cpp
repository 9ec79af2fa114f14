#include "core/conversas/modo_codigo.h"

#include <algorithm>

namespace app_state {

bool codigoCanonico(bool zu, const QString& projeto) {
    if (zu) return false;
    return std::any_of(projeto.cbegin(), projeto.cend(), [](QChar c) { return !c.isSpace(); });
}

} // namespace app_state
