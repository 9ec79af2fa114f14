#pragma once

// A fresh root for the case, put in use in place of the one before (which is retired whole and
// kept, see AppState::novaEmUso). Whatever a case keeps of the root (a reference, a screen built
// on it) is taken after this, never before.

#include "core/app_state/app_state.h"

namespace apoio {

inline AppState& raizNova() {
    return AppState::novaEmUso();
}

} // namespace apoio
