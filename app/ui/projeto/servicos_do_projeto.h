#pragma once

// The services and registries the project screens read and drive, each the process's own
// unless a test gives another.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

class Lsp;
class PastasEmRede;
class InteligenciaProjeto;
class ServidorPrevia;
class Permissoes;
class Store;

struct ServicosDoProjeto {
    // The open conversation, whose mission the panel follows when it is the panel's own.
    const ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The registered projects, the tasks running in them and the terminals of remote ones.
    Projetos& projetos = servicos::projetos();
    Tarefas& tarefas = servicos::tarefas();
    Terminais& terminais = servicos::terminais();
    // The local store: the local account and its generation, which a late answer checks.
    Store& loja = servicos::store();
    // Code problems of a file, the folders of a paired device, the project's code map, the
    // preview of a document and the file permission of this computer.
    Lsp& lsp = servicos::lsp();
    PastasEmRede& pastasEmRede = servicos::pastasEmRede();
    InteligenciaProjeto& inteligencia = servicos::inteligenciaProjeto();
    ServidorPrevia& previa = servicos::servidorPrevia();
    Permissoes& permissoes = servicos::permissoes();
    // The explorer's width, and the file viewer's and tasks' panels it opens.
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    // The file viewer's tabs a file opens in, and the theme's change signal.
    VisualizadoresDeArquivo& visualizadores = servicos_ui::visualizadoresDeArquivo();
    tema::Avisos& avisos = servicos_ui::avisos();
};

// What the project chooser and its follow-ups (a new local project, an SSH folder, a moved
// folder) read and drive.
struct ServicosDoSeletorDeProjeto {
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    ListaDeConversas& lista = servicos::lista();
    Projetos& projetos = servicos::projetos();
    Terminais& terminais = servicos::terminais();
    Store& loja = servicos::store();
};
