// The root's commands' checkpoints, made here on the root's host (objetos_da_raiz.h), so the
// checkpoints' wing does not reach into another wing for the process object it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

// Made on first use and kept for the whole process: the wings that capture commands reach them
// through their host (checkpoints()), the screens through servicos.h.
CheckpointsComandos& ObjetosDaRaiz::checkpoints() {
    static CheckpointsComandos checkpoints(*this);
    return checkpoints;
}
