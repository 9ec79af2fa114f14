// The root's task registry, made here on a host that answers with the process objects it
// works with, so the tasks' wing never reaches into another wing for them.

#include "core/checkpoints/checkpoints_comandos.h"
#include "core/diagnostico/log_local.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/perfis_agente.h"

namespace {

// Each answer below is the object of this moment: a test that replaces the store, the
// database or the permissions is seen by the next call.

class AnfitriaoDasTarefasDaRaiz final : public AnfitriaoDasTarefas {
public:
    Store& store() override { return Store::instance(); }
    Db& db() override { return Db::instance(); }
    Permissoes& permissoes() override { return Permissoes::instance(); }
    CheckpointsComandos& checkpoints() override { return CheckpointsComandos::instance(); }
    LogLocal& log() override { return LogLocal::instance(); }
    PerfisAgente& perfis() override { return PerfisAgente::instance(); }
    Terminais& terminais() override { return Terminais::instance(); }
};

} // namespace

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's registry.

Tarefas& Tarefas::instance() {
    static AnfitriaoDasTarefasDaRaiz anfitriao;
    static Tarefas tarefas(anfitriao);
    return tarefas;
}
