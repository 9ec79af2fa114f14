// The boot: from initial values to a usable state object. It returns once the open
// conversation is restored; the account work runs afterwards, unawaited.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/importacao.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/arranque_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/terminal_e_projetos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/janela_secundaria.h"
#include "core/base/relogio.h"
#include "core/desktop/arranque.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/diagnostico/log_local.h"
#include "core/espelho/espelho.h"
#include "core/espelho/juncao_de_conversas.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/hooks_lumora/hooks_lumora.h"
#include "core/mcp/mcp.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/projetos/casa_lumora.h"
#include "core/projetos/projeto.h"
#include "core/registros/presets.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/execucoes_interrompidas.h"
#include "core/tarefas/executor_externo.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "llm/perfis_agente.h"
#include "plataforma/instancia_unica.h"
#include "runtime_oficial/runtime_oficial.h"
#include "sinapses/rotinas_no_pc.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"
#include "sync/zu_sync.h"

#include <QPointer>
#include <QScopeGuard>
#include <memory>

namespace {

// The one a test's remake replaces is kept to the end of the process, not destroyed: a splash of
// the case may still follow it. It tells no one of its stage any more.
ParteFeitaNoUso<ArranqueLumora>& arranqueFeitoNoUso() {
    static ParteFeitaNoUso<ArranqueLumora> arranque([] { return std::make_unique<ArranqueLumora>(); },
                                                    desligarAposentada<ArranqueLumora>,
                                                    RefeitaPor::soPorTeste);
    return arranque;
}

} // namespace

ArranqueLumora& arranqueDaRaiz() {
    return *arranqueFeitoNoUso();
}

void refazerArranqueDaRaiz() {
    arranqueFeitoNoUso().refazer();
}

QCoro::Task<> AppState::boot() {
    objetosDaRaiz().ligarConversaDosTerminais();
    terminal_e_projetos::ligarPastaDoShell();
    RuntimeOficialTransport::ganchoConversaDeExecucao() = [](const QString& id) {
        return servicos::ferramentas().conversaDeExecucao(id);
    };
    // The web-search tool reaches the account's house search through the central state.
    servicos::ferramentas().pesquisarNaCasa = [](QString consulta, int limite) {
        return AppState::instance().sessaoDaConta().pesquisarInternetNaCasa(std::move(consulta), limite);
    };
    servicos::ferramentas().aoEntregarEmOutroChat = [](QString chat, QString mensagem, QString origem) {
        return AppState::instance().envio().entregarEmOutroChat(std::move(chat), std::move(mensagem),
                                                                std::move(origem));
    };
    arranqueDaRaiz().mostrar(QStringLiteral("Abrindo suas preferências"));
    Store& s = servicos::store();
    co_await s.init();
    Idioma::iniciar(s.preferenciaDeIdioma());
    // The person's search servers; a change of them repaints like any other state.
    co_await pesquisaWeb().carregar();
    disconnect(&pesquisaWeb(), &PesquisaWeb::mudou, this, nullptr);
    connect(&pesquisaWeb(), &PesquisaWeb::mudou, this, [this] { Q_EMIT mudou(); });
    // Worker profiles are in memory before the first turn.
    servicos::perfisAgente().carregar();
    arranqueDaRaiz().mostrar(QStringLiteral("Restaurando tarefas salvas"));

    co_await servicos::missoesLongas().carregar();
    co_await executoresExternos().carregar();
    // Runs sent to external executors: their client reads its credential from the vault,
    // and every unfinished run is kept in step with its executor from now on.
    ligarTransporteDosExecutores();
    co_await execucoesExternas().carregar();
    execucoesExternas().iniciarReconciliacaoPeriodica(executoresExternos());
    // Removed first, so a second boot never adds it twice.
    disconnect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, nullptr);
    connect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, [this] {
        Q_EMIT mudou();
        // Prompts held back for a mission slot start when one frees.
        if (!_encerrando) envio().agendarFila();
    });

    // The projects the person opened before, and a look at whether their folders are still there.
    co_await servicos::projetos().carregar();
    assincrono::soltar(servicos::projetos().conferirPastas(), u"[projetos] pastas: "_qs);
    lista().restaurarResumos();
    // Answers a stopped run left streaming are closed before any list or task reads them.
    co_await execucoes_interrompidas::recuperar(servicos::db(), partes_da_plataforma::instanciaUnica());

    servicos::chavesConhecidas().carregarDaLoja();

    const QString dono = s.contaLocal().trimmed();
    if (!dono.isEmpty()) co_await servicos::db().adotarSemDono(dono.toLower());

    ligarFontesDasSinapses(*this, s.preferencias());
    co_await _trabalhadores->instalarGanchosDeTarefas();
    // A remote task record from before tasks carried their server counts with its
    // conversation's server.
    objetosDaRaiz().definirServidorDasTarefas([this](const QString& conversaId) {
        QString projeto;
        if (const std::optional<Conversation>& aberta = conversaAberta().atual();
            aberta && aberta->id == conversaId)
            projeto = aberta->projeto;
        else
            for (const Conversation& c : lista().conversas())
                if (c.id == conversaId) {
                    projeto = c.projeto;
                    break;
                }
        return terminal_e_projetos::servidorDaConversa(conversaId, projeto);
    });
    // The tasks kept across restarts (running commands are recovered from their files);
    // the completion hook comes after, so a task that ended while the program was closed
    // is recorded without a new notice.
    co_await servicos::tarefas().carregarComandos();
    co_await servicos::tarefas().carregarAgentes();
    objetosDaRaiz().definirFimDasTarefas([this](const Tarefa& t) {
        _trabalhadores->aoTerminarTarefa(t);
        // The mission the task belongs to follows up; what it records never holds a secret the
        // command or its output printed.
        Tarefa limpa = t;
        limpa.titulo = RedatorDeSegredos::redigir(limpa.titulo);
        limpa.comando = RedatorDeSegredos::redigir(limpa.comando);
        limpa.saida = RedatorDeSegredos::redigir(limpa.saida);
        assincrono::soltar(_missoes->aoTerminarTarefaDaMissao(std::move(limpa)),
                           QStringLiteral("[missoes-longas] fim de tarefa: "));
    });
    // The visible home folder, its areas and default files; not waited for.
    assincrono::soltar(CasaLumora::preparar(), u"[casa-lumora] "_qs);

    if (!s.mcpConversasLegadas()) {
        QStringList legadas;
        const MapaDeListas escolhas = s.mcpsPorConversa();
        for (auto it = escolhas.begin(); it != escolhas.end(); ++it)
            if (!it.key().isEmpty() && !it.value().isEmpty()) legadas << it.key();
        assincrono::soltar(
            [](QStringList ids) -> QCoro::Task<> {
                co_await servicos::store().setMcpConversasLegadas(ids);
            }(legadas),
            QStringLiteral("[mcp] "));
    }

    // The installed plugins first, then the hooks' executors, then the hooks.
    co_await pluginsLumora().carregar();
    // Before any hook can run.
    _sessaoDaConta->registrarExecutoresDeHook();
    // The person's hooks reach the bus once their executors are there.
    co_await servicos::hooksLumora().carregar();
    _sessaoDaConta->ligarPush();
    sincronia().ligarEspelhosDeMcpEAutomacoes();
    // The automations got their run hooks with the tasks' hooks; now this device's id and
    // their file (nothing runs until the end of the boot).
    const QString idAparelho = co_await _sessaoDaConta->garantirIdAparelho();
    servicos::automacoes().definirIdAparelho(idAparelho);
    co_await servicos::automacoes().carregar();
    // The configured MCP servers, the scope a tool call of a conversation may reach, and
    // their connections.
    mcp().carregar();
    _escopoMcpLigado = true;
    mcp().acordar();
    // The note vault's link; its tools answer every "obsidian_" call of the executor.
    servicos::cofreObsidian().carregar();

    _themeMode = s.modoDoTema();
    provedores().definirProvedores(s.loadProviders());

    _sessaoDaConta->restaurarDoRetrato();

    if (auto casa = provedores().provedorDaCasa()) {
        const Preset* preset = presets::presetById(QStringLiteral("lumora"));
        const QString nome = preset ? preset->name : QStringLiteral("Lumora (Talvex)");
        if (casa->name != nome) {
            casa->name = nome;
            provedores().substituirPerfil(*casa);
            const bool ok = co_await s.saveProviders(provedores().provedores());
            if (!ok) throw ErroDeEstado(idioma::t(QStringLiteral("Não consegui salvar os provedores.")));
        }
    }

    co_await lista().restaurarAgrupamento();
    // The registry asks for the workspace mirror after its own changes, and a project
    // opened from it goes to the open, still empty conversation. A later boot replaces what
    // an earlier one listened with.
    Projetos& registro = servicos::projetos();
    disconnect(&registro, &Projetos::espelhoPedido, this, nullptr);
    disconnect(&registro, &Projetos::aberto, this, nullptr);
    connect(&registro, &Projetos::espelhoPedido, this,
            [this] { assincrono::soltar(sincronia().sincronizarEspaco(), u"[espaco] "_qs); });
    connect(&registro, &Projetos::aberto, this, [this](QString nome) {
        assincrono::soltar(conversaAberta().adotarProjetoAberto(std::move(nome)), u"[projetos] "_qs);
    });
    lista().restaurarGruposRecolhidos();

    arranqueDaRaiz().mostrar(QStringLiteral("Abrindo suas conversas"));
    co_await sincronia().contarMemorias();
    // The first page only: its counts read every conversation of the history, so the window's
    // start asks for them once its first frame is drawn (ListaDeConversas::completarContagens).
    co_await lista().recarregarPaginaSemContagens();
    // Histories of other assistants kept in sync: their changes come in without asking.
    assincrono::soltar(
        [](AppState* estado) -> QCoro::Task<> {
            co_await app_state::sincronizarImportacoesExternas(*estado);
        }(this),
        QStringLiteral("[importador] "));

    if (const auto ativa = s.activeConversationId()) {
        const auto guardada = co_await servicos::db().getConversation(*ativa);
        if (guardada) co_await conversaAberta().abrirConversa(*ativa, std::nullopt, false);
    }
    _trabalhadores->definirAutomacoesPodemRodar(true);
    notificar();
    // The companions' runs that a restart cut short are finished or taken up again before
    // anything new is dispatched; one that cannot be taken up waits for the next start.
    for (const Zerudad& sinapse : sinapses().todas()) {
        try {
            co_await RotinasNoPc::recuperar(sinapses(), sinapse);
        } catch (...) {
            servicos::log().registrar(
                QStringLiteral("sinapse_recuperacao_pendente"), QStringLiteral("aviso"),
                Json{{"sinapse", json::js(sinapse.id)},
                     {"erro", json::utf8(depuracao::textoDoErro(std::current_exception()))}});
        }
    }
    // What came due while the computer was off runs once now; the 20-second check follows.
    co_await servicos::automacoes().verificarVencidas();

    auto revisarEContinuar = [](AppState* estado) -> QCoro::Task<> {
        ++estado->_continuacoesDoBoot;
        const auto contada = qScopeGuard([estado] { --estado->_continuacoesDoBoot; });
        std::exception_ptr falha;
        try {
            co_await estado->provedores().revisarCapacidades();
            co_await estado->_continuarContaDoBoot();
        } catch (...) {
            falha = std::current_exception();
        }
        if (!falha) co_return;
        estado->sessaoDaConta().pararCarregamentoDaConta();
        depuracao::escrever(QStringLiteral("[conta] não concluí a restauração no boot: ") +
                            depuracao::textoDoErro(falha));
        // The account key stayed in a vault that did not answer: the person is told, nothing was sent.
        if (falha_de_sync::cofreNaoRespondeu(falha))
            estado->sincronia().mostrarErroDeSincronia(falha_de_sync::fraseDoCofreQueNaoRespondeu());
    };
    assincrono::soltar(revisarEContinuar(this), QStringLiteral("[conta] "));
    // The missions that were in progress when the program stopped; not waited for. A child
    // window leaves them to the main one.
    if (!janela_secundaria::janelaSecundaria())
        assincrono::soltar(_missoes->recuperarMissoesLongas(),
                           QStringLiteral("[missoes-longas] recuperação: "));
}

QCoro::Task<> AppState::_continuarContaDoBoot() {
    if (const auto ativo = provedores().provedorAtivo(); ativo && provedores().ehDaCasa(*ativo)) {
        try {
            co_await provedores().buscarModelos(*ativo);
        } catch (...) {
            depuracao::escrever(QStringLiteral("[modelos] nao atualizei o contexto no boot: ") +
                                depuracao::textoDoErro(std::current_exception()));
        }
    }
    if (!provedores().provedorDaSincronia()) {
        _sessaoDaConta->pararCarregamentoDaConta();
        co_return;
    }
    co_await _sessaoDaConta->carregarContaPeloGancho(true);
    co_await sincronia().sincronizarMcps();
    assincrono::soltar(_sessaoDaConta->registrarAparelho(), QStringLiteral("[sessao] "));
    assincrono::soltar(_sessaoDaConta->ligarServidorDaCasa(), QStringLiteral("[mcp] casa: "));
    Store& s = servicos::store();
    if (s.autoSync()) {
        const auto& conta = _sessaoDaConta->conta();
        co_await sincronia().sincronizar(
            app_state::paginasParaSincronizarConta(conta ? conta->conversations : 0));
    } else if (!s.autoSync()) {
        co_await sincronia().sincronizarEspaco();
    }
    co_await sincronia().sincronizarMemorias();
    // The store is read again after the waits.
    if (servicos::store().tempoReal()) co_await _sessaoDaConta->ligarEventosPeloGancho();
    co_await _sessaoDaConta->atualizarNaoLidas();
}
