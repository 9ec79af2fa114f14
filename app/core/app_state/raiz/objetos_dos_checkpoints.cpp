// The root's commands' checkpoints, made here on the root's host (objetos_da_raiz.h), so the
// checkpoints' wing does not reach into another wing for the process object it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/app_state/raiz/partes_da_raiz.h"

#include <memory>

namespace {

// The one a test's remake replaces is kept to the end of the process, not destroyed: a capture
// or restore of the case may still finish on it, and a screen of the case may still name it.
ParteFeitaNoUso<CheckpointsComandos>& checkpointsDaRaiz() {
    static ParteFeitaNoUso<CheckpointsComandos> checkpoints(
        [&raiz = objetosDaRaiz()] { return std::make_unique<CheckpointsComandos>(raiz); }, {},
        RefeitaPor::soPorTeste);
    return checkpoints;
}

// The git points' queues; retiring a root makes fresh ones. The ones it replaces are kept to
// the end of the process: point work a case left waiting in one still runs there, one step at a
// time.
ParteFeitaNoUso<FilasDosPontosGit>& filasDaRaiz() {
    static ParteFeitaNoUso<FilasDosPontosGit> filas([] { return std::make_unique<FilasDosPontosGit>(); });
    return filas;
}

} // namespace

FilasDosPontosGit& ObjetosDaRaiz::filasDosPontosGit() {
    return *filasDaRaiz();
}

// Made on first use and kept for the whole process: the wings that capture commands reach them
// through their host (checkpoints()), at each call, the screens through servicos.h.
CheckpointsComandos& ObjetosDaRaiz::checkpoints() {
    return *checkpointsDaRaiz();
}

void ObjetosDaRaiz::refazerCheckpointsParaTeste() {
    checkpointsDaRaiz().refazer();
}
