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
#include "llm/cerebro.h"
#include "llm/perfis_agente.h"
#include "runtime_oficial/runtime_oficial.h"
#include "sinapses/anfitriao_do_mascote.h"
#include "sinapses/sinapses_estado.h"

#include <QPointer>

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
                            public virtual DbDoProcesso {
public:
    Store& store() override;
    Db& db() override;
    Permissoes& permissoes() override;
    CheckpointsComandos& checkpoints() override;
    LogLocal& log() override;
    PerfisAgente& perfis() override;
    Terminais& terminais() override;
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
    QString projetoAtual(const Zona& zona) override;
    QString nomeDoProjetoAtual(const Zona& zona) override;

    // The team inbox's (objetos_da_equipe.cpp): the process's notices and the team photos.
    QCoro::Task<> notificarNoDesktop(QString texto, QString titulo, int id,
                                     std::optional<RemetenteDoAviso> remetente,
                                     std::function<void()> aoTocar) override;
    QCoro::Task<std::optional<QByteArray>> fotoDoAviso(QString caminho) override;
    void tocarNoDesktop() override;

private:
    // Over the local database, the scheduler, the tasks and the account mirror of this moment.
    static PortasDosLegados _portasDosLegados();
    const PortasDosLegados _legados = _portasDosLegados();
    QPointer<QWidget> _janelaPrincipal;
    PedidosDasPermissoes* _pedidosDasPermissoes = nullptr;
};

// The root's one, kept for the whole process.
ObjetosDaRaiz& objetosDaRaiz();

// The root's database, made on first use and kept for the whole process (objetos_do_banco.cpp).
Db& bancoDaRaiz();
// Test-only: drops it (its connection is closed, no backup is made); the next use makes one with
// `configuracao`.
void refazerBancoDaRaiz(Db::Configuracao configuracao);

// The root's push session, made on first use on the root's host and kept for the whole
// process; the account session and the window's start wire it (raiz/objetos_dos_avisos.cpp).
PushLumora& pushDaRaiz();
