#pragma once

// A fresh root for the case. Whatever a case keeps of the root (a reference, a screen built on
// it) is taken after this, never before.

#include "core/app_state/app_state.h"

namespace apoio {

inline AppState& raizNova() {
    AppState::instance().reiniciarParaTeste();
    return AppState::instance();
}

} // namespace apoio
