#pragma once

// The diagnostics as the tests reach them: the next case gets fresh ones, as a fresh process
// has (no tag, the watch not started, no report counted, every selection counter at 0, the
// harness probe of test mode). The old watch stops first.

#include "core/diagnostico/diagnostico_de_selecao.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/diagnostico/vigia_de_travamento.h"

namespace apoio {

inline void refazerDiagnosticos() {
    VigiaDeTravamento::reiniciarParaTeste();
    RelatoAutomatico::reiniciarParaTeste();
    DiagnosticoDeSelecao::reiniciarParaTeste();
}

} // namespace apoio
