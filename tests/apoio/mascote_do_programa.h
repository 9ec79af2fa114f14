#pragma once

// The desktop mascot's controller a test program works with: one for the whole program, as
// the process has, never destroyed (a child a case started is stopped by its reset, not by
// static destruction). Each case starts over with `reiniciarParaTeste`.

#include "sinapses/mascote_desktop.h"

namespace apoio {

inline MascoteDesktop& mascoteDoPrograma() {
    static MascoteDesktop* const m = new MascoteDesktop;
    return *m;
}

} // namespace apoio
