#pragma once

// A collected run for a worker thread that has no event loop of its own (a probe's pool
// thread): the runner's child (processo.h: own group, clean descriptors and environment),
// waited for on the calling thread in short steps on the real clock, so the program's test
// clock, which lives on the interface thread, never drives it. The child and its whole tree
// are stopped at the ceiling, at the limit of time, and as soon as `desistiu` is set.

#include "core/nucleo/processo.h"

#include <atomic>

namespace nucleo {

// As executar(pedido, limites), blocking. `desistiu` (may be null) gives the run up: it is
// stopped and counted as out of time.
Resultado executarBloqueando(Pedido pedido, Limites limites, const std::atomic<bool>* desistiu = nullptr);

} // namespace nucleo
