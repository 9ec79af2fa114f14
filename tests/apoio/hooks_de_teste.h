#pragma once

// The root's event bus and hooks' catalogue made again for the next case: a new catalogue on a
// new bus, neither holding what an earlier case registered.

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/hooks_lumora/hooks_lumora.h"

namespace apoio {

inline void refazerHooksDaRaiz() {
    refazerParteDaRaiz<CatalogoHooksLumora>();
    refazerParteDaRaiz<EventosLumora>();
}

} // namespace apoio
