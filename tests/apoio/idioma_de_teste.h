#pragma once

// The language as the tests reach it: the next case gets a fresh choice from the root, as a fresh
// process has (Portuguese, no preference kept, the system's locales), and Qt's own texts follow.

#include "core/app_state/raiz/partes_refeitas.h"

namespace apoio {

inline void refazerIdioma() {
    partes_da_raiz::refazerIdioma();
}

} // namespace apoio
