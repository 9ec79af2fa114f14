// The root's task registry, terminal registry and automatic connections, each made here on the
// root's host (objetos_da_raiz.h), so neither the tasks' wing nor the terminals' reaches into
// another wing for the process objects they work with.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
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

// The automatic connections are the root's alone: the reconnection service and the account
// session reach them here, the screens through servicos.h; their attempts are the
// reconnection service's.
ConexaoAutomatica& servicos::conexaoAutomatica() {
    static ConexaoAutomatica conexao(objetosDaRaiz());
    return conexao;
}

QCoro::Task<SessaoAutomatica> ObjetosDaRaiz::conectarAutomatica(DestinoAutomatico destino) {
    co_return co_await AppState::instance().religador().conectarAutomatico(std::move(destino));
}
