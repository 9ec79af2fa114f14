#pragma once

// The root's diagnostics as the tests reach them: the next case gets fresh ones, as a fresh
// process has (no tag, the watch not started, no report counted, every selection counter at 0,
// the harness probe of test mode). The old watch stops first.

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/diagnostico/diagnosticos_do_processo.h"

namespace apoio {

inline void refazerDiagnosticos() {
    refazerParteDaRaiz<DiagnosticosDoProcesso>();
}

} // namespace apoio
