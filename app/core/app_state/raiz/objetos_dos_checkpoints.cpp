// The root's commands' checkpoints, made here on the root's host (objetos_da_raiz.h), so the
// checkpoints' wing does not reach into another wing for the process object it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
CheckpointsComandos& CheckpointsComandos::instance() {
    static CheckpointsComandos checkpoints(objetosDaRaiz());
    return checkpoints;
}
