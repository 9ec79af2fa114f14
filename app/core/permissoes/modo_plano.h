#pragma once

// Plan mode: a turn that may only read. It is a property of the work's zone.

#include "core/permissoes/zona.h"

namespace ModoPlano {

// On only when the zone's value is exactly true.
inline bool ativo(const Zona& zona) {
    return zona.modoPlano.value_or(false);
}

} // namespace ModoPlano
