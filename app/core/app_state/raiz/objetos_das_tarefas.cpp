// The root's task registry, terminal registry and automatic connections, each made here on the
// root's host (objetos_da_raiz.h), so neither the tasks' wing nor the terminals' reaches into
// another wing for the process objects they work with; and the long-task wing's other objects,
// which the central state makes and hands down.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/tarefas/executor_externo.h"
#include "core/terminal/conexao_automatica.h"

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

CatalogoExecutoresExternos& AppState::executoresExternos() {
    if (!_executoresExternos) _executoresExternos = new CatalogoExecutoresExternos;
    return *_executoresExternos;
}

// Emptied, not made again: the runs' periodic pass holds the catalogue it was started with.
void AppState::_reiniciarTarefas() {
    if (_executoresExternos) _executoresExternos->reiniciarParaTeste();
}
