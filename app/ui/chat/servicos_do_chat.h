#pragma once

// The services the chat screens read and drive, each the process's own unless a test gives
// another. The chat page and the mosaic's panels hold one and hand it to what they build
// (the composer, the goal chip, the row builders, the checkpoint cards), so no widget below
// them reaches for the process's services.

#include "aprender/aprender_lumora.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/ditado.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "equipe/chat_compartilhado.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/chat/acoes_da_bancada.h"
#include "ui/mensagem/servicos_da_mensagem.h"

struct ServicosDoChat {
    // The open conversation, its messages and project.
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The rows of the conversation list (titles, projects, archive).
    ListaDeConversas& lista = servicos::lista();
    // The settings of a conversation: mode, reasoning, MCP servers.
    AjustesDaConversa& ajustes = servicos::ajustes();
    // Plan mode.
    PlanoDaConversa& plano = servicos::plano();
    // The send queue and what it knows of shared conversations.
    FilaDeEnvio& envio = servicos::envio();
    // The live turns: their entry, titles, isolated work areas.
    MotorDoTurno& motor = servicos::motor();
    // The live sessions: who streams, the live answer and its tools, stopping.
    SessoesDoTurno& sessoes = servicos::sessoesDoTurno();
    // Task resumption and the long missions' own continuation.
    MissoesDoTurno& missoesDoTurno = servicos::missoes();
    // The context meter and the compaction of the history.
    JanelaDoContexto& janelaDoContexto = servicos::janelaDoContexto();
    // The model providers and the labels of their models.
    Provedores& provedores = servicos::provedores();
    // The signed-in account and the local owner.
    SessaoDaConta& sessaoDaConta = servicos::sessaoDaConta();
    // The reconnection of a remote project.
    Religador& religador = servicos::religador();
    // The account sync (it brings the account's MCP servers).
    SincroniaDaConta& sincronia = servicos::sincronia();
    // The review, acceptance and undo of a turn's file changes.
    RevisaoDeAlteracoes& revisao = servicos::revisao();

    // The registries and helpers the screens read: the projects, the tasks and long missions
    // of a conversation, the terminals, the guided tour, dictation and the theme's changes.
    Projetos& projetos = servicos::projetos();
    Tarefas& tarefas = servicos::tarefas();
    MissoesLongas& missoes = servicos::missoesLongas();
    Terminais& terminais = servicos::terminais();
    AprenderLumora& aprender = servicos::aprender();
    Ditado& ditado = servicos::ditado();
    tema::Avisos& avisos = servicos_ui::avisos();
    // The settings store (layout, sending preferences, the local account's generation) and the
    // workspace (the side panels, the mosaic).
    Store& store = servicos::store();
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    // The shared chats' engine: the room of an open shared chat is followed live.
    ChatCompartilhado& compartilhado = servicos::chatCompartilhado();
    // What other applications share in: the main window's page takes it into its composer.
    Compartilhado& recebido = servicos::conteudoCompartilhado();
    // The saved slash commands the composer offers and expands.
    ComandosSalvos& comandos = servicos::comandosSalvos();
    // Whether the desktop asks for less motion (a companion's figure then changes without fading).
    std::function<bool()> movimentoReduzido = [] { return servicos::movimentoReduzido().ativo(); };
    // The local AI (its state on the rail's badge, its page), made when first asked for.
    std::function<IaLocal&()> iaLocal = &servicos::iaLocal;

    // The person's pinned messages: the revision their views follow.
    RevisaoDasMensagensFixadas& revisaoDasFixadas = servicos::revisaoDasFixadas();
    // The local database of conversations and messages, asked for at each read.
    std::function<Db&()> banco = &servicos::db;

    // What the page and its panels drive besides: the screens shown in the layout, the title
    // bar's commands, the requests to open a companion's chat, the companions' state, the
    // inbox's count on the rail, the shell probe and the floating chat windows.
    TelasNoLayout& telasNoLayout = servicos_ui::telasNoLayout();
    ComandosDaBarraDesktop& comandosDaBarra = servicos_ui::comandosDaBarra();
    sinapse_page::PedidoDeAbrirSinapse& pedidoDeAbrirSinapse = servicos_ui::pedidoDeAbrirSinapse();
    SinapsesEstado& sinapses = servicos::sinapses();
    MensagensEstado& mensagensEstado = servicos_ui::mensagensEstado();
    Ambiente& ambiente = servicos::ambiente();
    JanelasFlutuantes& janelasFlutuantes = servicos::janelasFlutuantes();
    // What the panels' buttons show: the recent background failures, the browser sessions and
    // the desktop's less-motion setting (their rings then stay still).
    FalhasRecentes& falhasRecentes = servicos_ui::falhasRecentes();
    Navegadores& navegadores = servicos_ui::navegadores();
    MovimentoReduzido& movimento = servicos::movimentoReduzido();
    // The files of the in-app viewer and the open states of the collapsible cards.
    VisualizadoresDeArquivo& visualizadores = servicos_ui::visualizadoresDeArquivo();
    EstadoDasSanfonas& sanfonas = servicos_ui::sanfonas();
    // The composer's chips and pickers: the permissions, the invitations to a chat, the MCP
    // servers and their states, the tools a mention runs, the file preview server and what a
    // project's mentions are read and mapped through.
    Permissoes& permissoes = servicos::permissoes();
    SugestoesDeChat& sugestoes = servicos::sugestoesDeChat();
    Mcp& mcp = servicos::mcp();
    EstadosMcp& estadosMcp = servicos::estadosMcp();
    Ferramentas& ferramentas = servicos::ferramentas();
    ServidorPrevia& servidorPrevia = servicos::servidorPrevia();
    AnfitriaoDasMencoes& mencoes = servicos::mencoes();

    // The registries the side-panel buttons read.
    acoes_da_bancada::Registros daBancada() const {
        return {tarefas, falhasRecentes, terminais, navegadores, movimento};
    }
    // The part of them the page side of a message uses.
    ServicosDaMensagem daMensagem() const {
        return {conversaAberta, lista, sessaoDaConta, provedores,       projetos,
                compartilhado,  store, banco,         revisaoDasFixadas};
    }
};
