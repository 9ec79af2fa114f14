#pragma once

// The language as the tests reach it: the next case gets a fresh choice, as a fresh process has
// (Portuguese, no preference kept, the system's locales), and Qt's own texts follow.

#include "core/texto/idioma.h"

namespace apoio {

inline void refazerIdioma() {
    Idioma::reiniciarParaTeste();
}

} // namespace apoio
