// The root's commands' checkpoints, made here on the root's host (objetos_da_raiz.h), so the
// checkpoints' wing does not reach into another wing for the process object it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

#include <memory>
#include <vector>

namespace {

std::unique_ptr<CheckpointsComandos>& checkpointsAtuais() {
    static std::unique_ptr<CheckpointsComandos> checkpoints;
    return checkpoints;
}

} // namespace

// Made on first use and kept for the whole process: the wings that capture commands reach them
// through their host (checkpoints()), at each call, the screens through servicos.h.
CheckpointsComandos& ObjetosDaRaiz::checkpoints() {
    auto& c = checkpointsAtuais();
    if (!c) c = std::make_unique<CheckpointsComandos>(*this);
    return *c;
}

// The one it replaces is kept to the end of the process, not destroyed: a capture or restore of
// the case may still finish on it, and a screen of the case may still name it.
void ObjetosDaRaiz::refazerCheckpointsParaTeste() {
    static std::vector<std::unique_ptr<CheckpointsComandos>> antigos;
    auto& c = checkpointsAtuais();
    if (c) antigos.push_back(std::move(c));
    c = std::make_unique<CheckpointsComandos>(*this);
}
