// The root's task registry, terminal registry and automatic connections, each made here on a
// host that answers with the process objects it works with, so neither the tasks' wing nor
// the terminals' reaches into another wing for them.

#include "core/avisos/notificacoes.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/diagnostico/log_local.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/perfis_agente.h"

namespace {

// One host answers both wings with the root's process objects; each answer is the object of
// this moment, so a test that replaces the store, the database or the permissions is seen by
// the next call.
class ObjetosDaRaiz final : public AnfitriaoDasTarefas, public AnfitriaoDosTerminais {
public:
    Store& store() override { return Store::instance(); }
    Db& db() override { return Db::instance(); }
    Permissoes& permissoes() override { return Permissoes::instance(); }
    CheckpointsComandos& checkpoints() override { return CheckpointsComandos::instance(); }
    LogLocal& log() override { return LogLocal::instance(); }
    PerfisAgente& perfis() override { return PerfisAgente::instance(); }
    Terminais& terminais() override { return Terminais::instance(); }
    DiarioDeConexoes& diario() override { return DiarioDeConexoes::instance(); }
    ChavesConhecidas& chavesConhecidas() override { return ChavesConhecidas::instance(); }
    Notificacoes& notificacoes() override { return Notificacoes::instance(); }
};

ObjetosDaRaiz& objetosDaRaiz() {
    static ObjetosDaRaiz objetos;
    return objetos;
}

} // namespace

// Each is made on first use (as before) and kept for the whole process. Transitional: the
// wings that still ask for them by name reach them here until each is handed the root's.

Tarefas& Tarefas::instance() {
    static Tarefas tarefas(objetosDaRaiz());
    return tarefas;
}

Terminais& Terminais::instance() {
    static Terminais terminais(objetosDaRaiz());
    return terminais;
}

ConexaoAutomatica& ConexaoAutomatica::instance() {
    static ConexaoAutomatica conexao(objetosDaRaiz());
    return conexao;
}
