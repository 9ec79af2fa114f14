#pragma once

// The services and registries the project panel reads and drives, each the process's own
// unless a test gives another.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"

struct ServicosDoProjeto {
    // The open conversation, whose mission the panel follows when it is the panel's own.
    const ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The registered projects, the tasks running in them and the terminals of remote ones.
    Projetos& projetos = Projetos::instance();
    Tarefas& tarefas = Tarefas::instance();
    Terminais& terminais = Terminais::instance();
};
