#pragma once

// One host for every wing the root makes on the process objects it works with: the task and
// terminal registries, the automatic connections, the project registry, the account memory
// service, the agent profiles, the commands' checkpoints, the project memory, the MCP registry,
// the companions' state, the permissions, the notices and push, the project mentions, and the
// integration wings (objetos_das_integracoes.cpp) and the previews and git credentials the
// screens reach through servicos.h. Each answer is the object of this moment, so a test that
// replaces the store, the database or the permissions is seen by the next call.

#include "core/atualizacoes/updater.h"
#include "core/automacoes/automacoes.h"
#include "core/avisos/anfitriao_dos_avisos.h"
#include "core/avisos/fila_contador_icone.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/documentos/previa.h"
#include "core/git/credenciais_git.h"
#include "core/indice/anfitriao_das_mencoes.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/mcp/mcp.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/objetos_do_processo.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "equipe/anfitriao_da_caixa.h"
#include "equipe/anfitriao_do_coordenador.h"
#include "llm/cerebro.h"
#include "llm/perfis_agente.h"
#include "plataforma/abrir_externo.h"
#include "runtime_oficial/runtime_oficial.h"
#include "sinapses/anfitriao_do_mascote.h"
#include "sinapses/sinapses_estado.h"

#include <QPointer>
#include <memory>

class CofreSeguro;
class PushLumora;
class QWidget;

class ObjetosDaRaiz final : public AnfitriaoDasTarefas,
                            public AnfitriaoDosTerminais,
                            public AnfitriaoDaConexaoAutomatica,
                            public AnfitriaoDosProjetos,
                            public AnfitriaoDoCerebro,
                            public AnfitriaoDosPerfis,
                            public AnfitriaoDosCheckpoints,
                            public AnfitriaoDaMemoriaDosProjetos,
                            public AnfitriaoDoMcp,
                            public AnfitriaoDasSinapses,
                            public AnfitriaoDasPermissoes,
                            public AnfitriaoDoPush,
                            public AnfitriaoDasMencoes,
                            public AnfitriaoDoCofre,
                            public AnfitriaoDaIntegracaoNavegador,
                            public AnfitriaoDoSsh,
                            public AnfitriaoDasAutomacoes,
                            public AnfitriaoDaAtualizacao,
                            public AnfitriaoDoAtualizadorDeProvedores,
                            public AnfitriaoDoRuntimeOficial,
                            public AnfitriaoDasCredenciaisGit,
                            public AnfitriaoDaPasta,
                            public AnfitriaoDaPrevia,
                            public AnfitriaoDasExecucoesExternas,
                            public AnfitriaoDoMascote,
                            public AnfitriaoDaCaixa,
                            public AnfitriaoDasNotificacoes,
                            public AnfitriaoDoCoordenador,
                            public abrir_externo::AbridorDoProcesso,
                            public virtual DbDoProcesso {
public:
    // Ties the projects' file operations to the registry made here (objetos_dos_projetos.cpp).
    ObjetosDaRaiz();
    Store& store() override;
    Db& db() override;
    Permissoes& permissoes() override;
    CheckpointsComandos& checkpoints() override;
    FilasDosPontosGit& filasDosPontosGit() override;
    LogLocal& log() override;
    PerfisAgente& perfis() override;
    Terminais& terminais() override;
    UsoContaOficial& usoDaContaOficial() override;
    DiarioDeConexoes& diario() override;
    ChavesConhecidas& chavesConhecidas() override;
    Notificacoes& notificacoes() override;
    Projetos& projetos() override;
    Tarefas& tarefas() override;
    RecursosTarefaLonga& recursosDasTarefas() override;
    MissoesLongas& missoesLongas() override;
    InteligenciaProjeto& inteligenciaProjeto() override;
    PastasEmRede& pastasEmRede() override;
    ServidorPrevia& servidorPrevia() override;
    QCoro::Task<std::optional<QSet<QString>>> escopoDaConversa(QString conversaId) override;
    void mcpsEnfileirados() override;
    // The automatic connections' (objetos_das_tarefas.cpp).
    QCoro::Task<SessaoAutomatica> conectarAutomatica(DestinoAutomatico destino) override;
    // The task registry's (objetos_das_tarefas.cpp): what the central state names at its start
    // (the conversations the account sees) and at its boot (the conversations' servers, who
    // hears of a task's end, the workers' runs); nothing is answered before it is named (no
    // visible conversation, no known server, no worker control), and the registry's remake
    // forgets them all. A test names its own the same way (tests/apoio/agentes_de_teste.h).
    bool conversaVisivel(const QString& conversaId) override;
    QString servidorDaConversa(const QString& conversaId) override;
    void tarefaTerminou(const Tarefa& tarefa) override;
    AgentesDasTarefas* agentes() override;
    void definirVisibilidadeDasTarefas(std::function<bool(const QString&)> visivel);
    void definirServidorDasTarefas(std::function<QString(const QString&)> servidor);
    void definirFimDasTarefas(std::function<void(const Tarefa&)> aoTerminar);
    // Kept by whoever names them, alive while they are named.
    void definirAgentesDasTarefas(AgentesDasTarefas* agentes);
    void esquecerRespostasDasTarefas();

    // The automations' (objetos_das_integracoes.cpp): who runs their work and the account sync
    // of them, named by the workers and the account sync at the boot (a test names its own the
    // same way); nothing is answered before (no run starts, no sync), and the automations'
    // remake forgets both.
    AgentesDasAutomacoes* agentesDasAutomacoes() override;
    void sincronizarAutomacoes() override;
    // Kept by whoever names them, alive while they are named.
    void definirAgentesDasAutomacoes(AgentesDasAutomacoes* agentes);
    void definirSincroniaDasAutomacoes(std::function<void()> sincronizar);

    // The companions' state's (objetos_das_sinapses.cpp).
    QString contaAtual() override;
    bool emPrimeiroPlano() override;
    bool temServidor() override;
    QCoro::Task<Json> pedirAoServidor(QByteArray verbo, QString caminho, Json corpo) override;
    Preferencias* loja() override;
    void ouvirEstadoCentral(std::function<void()> aoMudar) override;
    QString donoDasConversas() override;
    std::pair<QString, QString> provedorAtivo() override;
    int fusoAtual() override;
    Automacoes* agendador() override;
    QCoro::Task<> apagarConversa(QString conversaId) override;
    QCoro::Task<> reabrirSeAberta(QString conversaId) override;
    QString falaComparavel(const QString& texto) override;
    const PortasDosLegados& portasDosLegados() override;
    DiarioDeBordo& diarioDeBordo() override;

    // The external executors' runs' (objetos_das_tarefas.cpp).
    std::optional<ClienteExecutorExterno> clienteDe(const ConfiguracaoExecutorExterno& configuracao) override;
    // The desktop mascot's (objetos_das_sinapses.cpp): its requests reach the companions' desktop
    // ties and the main window the window's start names.
    QString programaDoMascote() override;
    QString pastaDoMascote() override;
    void mostrarJanelaPrincipal() override;
    void abrirSinapseDoMascote(QString sinapseId) override;
    void abrirAlertaDoMascote(QString sinapseId, QString alertaId) override;
    void voltarParaConversaDoMascote(std::optional<QString> sinapseId) override;
    void definirJanelaPrincipal(QWidget* janela);
    // The permissions' (objetos_das_permissoes.cpp): who answers the person's prompts, named by
    // the window's start (a test names its own the same way); the current project is the
    // registry's (objetos_dos_projetos.cpp).
    PedidosDasPermissoes* pedidosDasPermissoes() override;
    void definirPedidosDasPermissoes(PedidosDasPermissoes* pedidos);
    // New permissions, with an empty cache and no prompts named (a test's next case).
    void refazerPermissoes();
    QString projetoAtual(const Zona& zona) override;
    QString nomeDoProjetoAtual(const Zona& zona) override;
    // The terminals' (objetos_das_tarefas.cpp): the open conversation once the central state
    // started, the current project's working folder once the start tied it
    // (terminal_e_projetos), the vault through the reconnection service of the moment, and who
    // asks the person, named by the window's start (a test names its own the same way).
    std::optional<QString> conversaDosTerminais() override;
    std::optional<QString> pastaDoShell(const Zona& zona) override;
    QCoro::Task<std::optional<bool>> religarPeloCofre(std::shared_ptr<Terminal> terminal,
                                                      Servidor servidor) override;
    PerguntasDosTerminais* perguntasDosTerminais() override;
    void ligarConversaDosTerminais();
    void ligarPastaDoShell(bool ligada);
    void definirReligador(QObject* religador);
    void definirPerguntasDosTerminais(PerguntasDosTerminais* perguntas);
    // Test-only: a new, empty project registry in place of the one made so far
    // (objetos_dos_projetos.cpp).
    void refazerProjetosParaTeste();
    // Test-only: fresh commands' checkpoints, with no scope and no ticket, in place of the ones
    // in use (objetos_dos_checkpoints.cpp).
    void refazerCheckpointsParaTeste();

    // The team inbox's (objetos_da_equipe.cpp): the process's notices and the team photos.
    QCoro::Task<> notificarNoDesktop(QString texto, QString titulo, int id,
                                     std::optional<RemetenteDoAviso> remetente,
                                     std::function<void()> aoTocar) override;
    QCoro::Task<std::optional<QByteArray>> fotoDoAviso(QString caminho) override;
    void tocarNoDesktop() override;
    // The agent teams' coordinator's (objetos_da_equipe.cpp): a front's worker is a task of the
    // process's registry, with the front's scope, budget and profile and the permissions of now.
    QCoro::Task<Tarefa> iniciarTrabalhadorDaFrente(PlanoEquipeAgentes plano, FrenteAgente frente,
                                                   QString instrucao) override;

    // The desktop notices' (objetos_dos_avisos.cpp): a click shows the tray's window, and the
    // sender of an answer's notice is drawn by whoever the window's start names.
    void tocarNoComputador() override;
    std::optional<RemetenteDoAviso> remetenteDaResposta(const QString& modelo,
                                                        const std::optional<ProviderProfile>& perfil) override;
    void definirRemetentesDasRespostas(RemetentesDasRespostas* remetentes);
    // Test-only: new notices, which keep what they are asked, in place of the ones made so far.
    void refazerNotificacoesParaTeste();

    // The opener of addresses and files (objetos_da_plataforma.cpp): the desktop's, or a test's.
    abrir_externo::Abridor& abridor() override;
    // Test-only: `abridor` (none: the desktop's) opens in place of the opener in use.
    void substituirAbridorParaTeste(std::unique_ptr<abrir_externo::Abridor> abridor);
    // Test-only: a reduced-motion setting that is off and follows no portal in place of the one
    // in use (servicos::movimentoReduzido(), objetos_da_plataforma.cpp).
    void refazerMovimentoReduzidoParaTeste();

private:
    // Over the local database, the scheduler, the tasks and the account mirror of this moment.
    static PortasDosLegados _portasDosLegados();
    const PortasDosLegados _legados = _portasDosLegados();
    QPointer<QWidget> _janelaPrincipal;
    PedidosDasPermissoes* _pedidosDasPermissoes = nullptr;
    bool _conversaDosTerminais = false;
    bool _pastaDoShell = false;
    // The central state's reconnection service (a Religador), gone with it.
    QPointer<QObject> _religador;
    PerguntasDosTerminais* _perguntasDosTerminais = nullptr;
    RemetentesDasRespostas* _remetentesDasRespostas = nullptr;
    std::function<bool(const QString&)> _visibilidadeDasTarefas;
    std::function<QString(const QString&)> _servidorDasTarefas;
    std::function<void(const Tarefa&)> _fimDasTarefas;
    AgentesDasTarefas* _agentesDasTarefas = nullptr;
    AgentesDasAutomacoes* _agentesDasAutomacoes = nullptr;
    std::function<void()> _sincroniaDasAutomacoes;
};

// The root's one, kept for the whole process.
ObjetosDaRaiz& objetosDaRaiz();

// The root's database, made on first use and kept for the whole process (objetos_do_banco.cpp).
Db& bancoDaRaiz();
// Test-only: drops it (its connection is closed, no backup is made); the next use makes one with
// `configuracao`.
void refazerBancoDaRaiz(Db::Configuracao configuracao);
// Test-only: a fresh self-update (servicos::updater()) takes the place of the one in use.
void refazerUpdaterDaRaiz();

// The root's settings store, made on first use with the system's keychain as its vault and kept
// until static destruction (objetos_do_store.cpp).
Store& storeDaRaiz();
// Test-only: a new, unopened store with `cofre` as its vault in place of the one made so far (the
// preferences file stays on disk); a write of the old one still under way ends first.
void refazerStoreDaRaiz(std::unique_ptr<CofreSeguro> cofre);

// Test-only: the root's agent profiles are made again on their next use; the old ones are kept,
// as a save a case left under way still ends on them (raiz/objetos_dos_modelos.cpp).
void refazerPerfisAgenteDaRaiz();

// The root's push session, made on first use on the root's host and kept for the whole
// process; the account session and the window's start wire it (raiz/objetos_dos_avisos.cpp).
PushLumora& pushDaRaiz();
// Test-only: a new push session, with nothing wired, in place of the one made so far.
void refazerPushDaRaizParaTeste();
// Test-only: a new tray, with no window nor side named, in place of the one made so far
// (servicos::bandeja()).
void refazerBandejaParaTeste();
// Test-only: a new icon badge with this apply action (none: the launcher's), serving the badge's
// channel, in place of the one made so far (servicos::contadorIcone()).
void refazerContadorIconeParaTeste(FilaContadorIcone::Aplicar aplicar);
