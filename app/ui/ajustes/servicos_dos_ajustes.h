#pragma once

// The settings and registries the settings pages read and change, each the process's own
// unless a test gives another. The settings page holds one and hands it to the pages it
// opens.

#include "core/app_state/servicos.h"
#include "core/conversas/importador.h"
#include "core/indice/atalhos_compositor.h"
#include "core/projetos/projeto.h"
#include "data/store.h"

#include <functional>

struct ServicosDosAjustes {
    // The person's settings: the work areas' root and limits, the memory switch, the
    // personality, the imports' sync, the language.
    Store& store = servicos::store();
    // The conversations found on this computer that can be imported.
    Importador& importador = servicos::importador();
    // The saved slash commands the commands page edits, and the project whose shared ones it
    // lists too.
    ComandosSalvos& comandos = servicos::comandosSalvos();
    std::function<std::optional<Projeto>()> projetoDosComandos = &servicos::projetoDosComandos;
    // The local AI, whose local API server the page opens; made when first asked for.
    std::function<IaLocal&()> iaLocal = &servicos::iaLocal;
    // The local database: the memories the memory page lists and writes.
    Db& banco = servicos::db();
    // The notes vault and the browser extension's bridge the connections page switches, made
    // when first asked for.
    std::function<CofreObsidian&()> cofre = &servicos::cofreObsidian;
    std::function<IntegracaoNavegador&()> integracaoNavegador = &servicos::integracaoNavegador;
};
