#pragma once

// The services the task screens read and drive, each the process's own unless a test gives
// another. The tasks panel and the long-task page hold one and hand it to the cards, panels
// and pages they open.

#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/git/credenciais_git.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/executor_externo.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "ui/base/servicos_da_interface.h"

#include <functional>

struct ServicosDasTarefas {
    // The open conversation: the executions the panel searches, and the project of a task.
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The conversations, for the project of a task's conversation.
    ListaDeConversas& lista = servicos::lista();
    // Whether a conversation's turn is still running.
    MotorDoTurno& motor = servicos::motor();
    // The live sessions: stopping a conversation's answer.
    SessoesDoTurno& sessoes = servicos::sessoesDoTurno();
    // The parallel tasks: starting one, reading an agent's messages.
    TrabalhadoresDaConversa& trabalhadores = servicos::trabalhadores();
    // The account: the profile's owner, the house cloud.
    SessaoDaConta& sessaoDaConta = servicos::sessaoDaConta();
    // The providers: the sync profile, the model labels.
    Provedores& provedores = servicos::provedores();

    // The registries the screens list and act on: the tasks, the long missions, the projects
    // and the terminals of the parallel tasks.
    Tarefas& tarefas = servicos::tarefas();
    MissoesLongas& missoes = servicos::missoesLongas();
    Projetos& projetos = servicos::projetos();
    Terminais& terminais = servicos::terminais();
    // The external executors, their runs and the live resources of a long task; the
    // automations.
    CatalogoExecutoresExternos& executores = servicos::executoresExternos();
    ExecucoesExternas& execucoes = servicos::execucoesExternas();
    RecursosTarefaLonga& recursos = servicos::recursosDasTarefas();
    Automacoes& automacoes = servicos::automacoes();
    // The settings store: the task owner, the long-task profile and the account generation.
    Store& store = servicos::store();
    // The local database: the conversation of a parallel task.
    Db& banco = servicos::db();
    // The permissions a parallel task's git steps ask for (made when first asked for), and the
    // network folders whose projects a long task may run in.
    std::function<Permissoes&()> permissoes = &servicos::permissoes;
    PastasEmRede& pastasEmRede = servicos::pastasEmRede();
    // The agent teams' plans of a conversation.
    CoordenadorEquipes& equipes = servicos::coordenadorEquipes();
    // The recent failures a shown panel marks as seen, the screens in the layout a page
    // closes, and the theme's change signal.
    FalhasRecentes& falhas = servicos_ui::falhasRecentes();
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    tema::Avisos& avisos = servicos_ui::avisos();
    // Where the account's git hosting tokens are kept: a parallel task's push and pull
    // request authenticate with them.
    AnfitriaoDasCredenciaisGit& credenciaisGit = servicos::anfitriaoDasCredenciaisGit();
};
