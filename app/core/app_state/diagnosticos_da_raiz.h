#pragma once

// The process's diagnostics (core/diagnostico/diagnosticos_do_processo.h) are the root's: made on
// first use, made again when a root is retired (the old watch stops first).

namespace diagnosticos_da_raiz {

// The activity tag, the freeze watch, the automatic reports and the selection counters reach the
// root's diagnostics from now on. Called once at start-up, before any tag is set or failure
// counted (the tests' main does the same).
void ligar();

} // namespace diagnosticos_da_raiz
