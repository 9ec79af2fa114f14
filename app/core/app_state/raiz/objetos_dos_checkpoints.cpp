// The root's commands' checkpoints, made here on a host that answers with the process object
// they work with, so the checkpoints' wing does not reach into another wing for it.

#include "core/checkpoints/checkpoints_comandos.h"
#include "core/permissoes/permissoes.h"

namespace {

// The answer is the object of this moment, so a test that replaces the permissions is seen
// by the next call.
class ObjetosDosCheckpoints final : public AnfitriaoDosCheckpoints {
public:
    Permissoes& permissoes() override { return Permissoes::instance(); }
};

ObjetosDosCheckpoints& objetosDosCheckpoints() {
    static ObjetosDosCheckpoints objetos;
    return objetos;
}

} // namespace

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
CheckpointsComandos& CheckpointsComandos::instance() {
    static CheckpointsComandos checkpoints(objetosDosCheckpoints());
    return checkpoints;
}
