#pragma once

// The one central state object of a process: the root that owns the services (provider
// profiles, account session and sync, conversation list, open conversation, settings, turn
// engine, prompt queues, reconnection, review, workers, plan, executor channel), wires their hosts and relays
// their mudou() to its own, and keeps boot, shutdown and the foreground flag. One root is in use
// at a time: a test makes a fresh one for each case, and the one it replaces is retired whole.
// Screens rebuild on mudou(); every change to conversations that the person sees goes
// through a service.
//
// Concurrency: everything runs on the interface thread. What the root itself guards is the
// shutdown (`_encerrando`, set once before any wait); each service's header says what it
// guards and how.

#include "aprender/aprender_lumora.h"
#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/raiz/objetos_da_memoria_dos_projetos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/avisos/aviso_conversa.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sincronia_coalescida.h"
#include "core/checkpoints/checkpoint.h"
#include "core/conversas/importador.h"
#include "core/conversas/revisao_das_fixadas.h"
#include "core/desktop/compartilhado.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/espelho/espelho.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/fila_prompts/app_fila.h"
#include "core/indice/atalhos_compositor.h"
#include "core/mcp/mcp.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/registros/aviso_mcp.h"
#include "core/registros/leitura_dos_provedores.h"
#include "core/registros/models.h"
#include "core/registros/models_lista.h"
#include "core/registros/models_provedor.h"
#include "core/registros/pesquisa_web.h"
#include "core/registros/zona.h"
#include "core/registros/zu_account.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/conexao_automatica.h"
#include "core/turno/avaliacao_resposta.h"
#include "core/turno/fallback_motor.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Db;
class LlmException;
class ZuSync;
struct ZuDeletedConversation;
struct Turno;
struct PedidoDoLaco;
struct FerramentaSpec;
struct RespostaFerramenta;
struct PedidoFerramenta;
class Projeto;
class Tarefa;
struct FotografiaDelegacao;
struct Automacao;
struct UsoDoContexto;
struct MedidaDoTexto;
struct FracaoDoContexto;
struct OutMessage;
class JanelasFlutuantes;
class Provedores;
class AnfitriaoDosProvedores;
class SessaoDaConta;
class AnfitriaoDaSessaoDaConta;
class SincroniaDaConta;
class AnfitriaoDaSincronia;
class ListaDeConversas;
class AnfitriaoDaLista;
class ConversaAberta;
class AnfitriaoDaConversaAberta;
class AjustesDaConversa;
class AnfitriaoDosAjustes;
class SessoesDoTurno;
class AnfitriaoDasSessoes;
class MotorDoTurno;
class AnfitriaoDoMotor;
class JanelaDoContexto;
class AnfitriaoDaJanelaDoContexto;
class MissoesDoTurno;
class AnfitriaoDasMissoes;
class OfertaDeFerramentas;
class AnfitriaoDaOfertaDeFerramentas;
class FilaDeEnvio;
class AnfitriaoDoEnvio;
class Religador;
class AnfitriaoDoReligador;
class RevisaoDeAlteracoes;
class AnfitriaoDaRevisao;
class TrabalhadoresDaConversa;
class AnfitriaoDosTrabalhadores;
class PlanoDaConversa;
class AnfitriaoDoPlano;
class CanalDoExecutor;
class IaLocal;
class PonteCelularApp;
class AnfitriaoDoCanal;
class PresencaDasSinapses;
class AlertasDaSinapse;
class IntegracoesDasSinapses;
class MascoteDesktop;
class EquipesDaRaiz;
class Ferramentas;
class AnfitriaoDasFerramentas;
class PesquisaWeb;
class CatalogoPluginsLumora;
class CatalogoExecutoresExternos;
class ExecucoesExternas;
class RecursosTarefaLonga;
class MissoesLongas;

class AppState : public QObject {
    Q_OBJECT
public:
    // ==== Raiz: what the root keeps: instance, boot, shutdown, glue.

    // -- app_state.cpp: the root in use, its making and retiring, theme, failure texts, freeze figures.
    // The root in use. Until one is put in use (novaEmUso), the first call makes it, and that one
    // goes at static destruction.
    static AppState& instance();
    // A fresh root, made and put in use; a test makes one for each case. The one in use before is
    // retired first, whole: it tells its listeners nothing more, each of its parts stops, as at
    // shutdown, what would reach a later case on its own (timers, watches, waits) and leaves it,
    // and the process-wide parts it used are made again (raiz/partes_da_raiz.h). The retired root
    // is never destroyed, nor its parts: work a case left running (a coroutine, a store write) may
    // still resume on them. Services are not reopened.
    static AppState& novaEmUso();
    // The window is in front (the process start sets it as the application comes and goes).
    bool emPrimeiroPlano() const { return _emPrimeiroPlano; }
    void definirEmPrimeiroPlano(bool emFrente) { _emPrimeiroPlano = emFrente; }
    // Tells the screens that something they show changed.
    void notificar() { Q_EMIT mudou(); }
    // Set by the shutdown and never cleared: no new turn, drain or automatic work starts.
    bool encerrando() const { return _encerrando; }
    // "light", "dark" or "system" (preference "theme").
    QString modoDoTema() const { return _themeMode; }
    QCoro::Task<> definirTema(QString modo);
    // The figures a freeze report carries.
    Json retratoParaVigia() const;
    QString erroParaTela(const std::optional<QString>& erro) const;
    // Test-only: the shutdown's mark without the shutdown.
    void definirEncerrandoParaTeste() { _encerrando = true; }
    // The boot's account work (after the capability review) is still under way: nobody waits
    // for it, but a test waits before the next case's root takes this one's place.
    bool continuacaoDoBootEmCurso() const { return _continuacoesDoBoot > 0; }
    // Test-only: pretends this many conversations are working (negative: count for real).
    void definirTrabalhoAtivoParaTeste(int quantidade) { _trabalhoAtivoParaTeste = quantidade; }

    // -- app_state.cpp: the services, one accessor each.
    // What every host reads of the providers, made once.
    LeituraDosProvedores& leituraDosProvedores() { return *_leituraDosProvedores; }
    // What every host reads and changes of the open conversation, the turns, the account and
    // the process's life, made with the root.
    PortasDaRaiz& portasDaRaiz() { return *_portasDaRaiz; }
    Provedores& provedores() { return *_provedores; }
    SessaoDaConta& sessaoDaConta() { return *_sessaoDaConta; }
    SincroniaDaConta& sincronia() { return *_sincronia; }
    ListaDeConversas& lista() { return *_lista; }
    ConversaAberta& conversaAberta() { return *_conversaAberta; }
    AjustesDaConversa& ajustes() { return *_ajustes; }
    SessoesDoTurno& sessoesDoTurno() { return *_sessoesDoTurno; }
    MotorDoTurno& motor() { return *_motor; }
    JanelaDoContexto& janelaDoContexto() { return *_janelaDoContexto; }
    MissoesDoTurno& missoes() { return *_missoes; }
    OfertaDeFerramentas& ofertaDeFerramentas() { return *_ofertaDeFerramentas; }
    FilaDeEnvio& envio() { return *_envio; }
    Religador& religador() { return *_religador; }
    RevisaoDeAlteracoes& revisao() { return *_revisao; }
    TrabalhadoresDaConversa& trabalhadores() { return *_trabalhadores; }
    PlanoDaConversa& plano() { return *_plano; }
    CanalDoExecutor& canalExecutor() { return *_canalExecutor; }
    // -- raiz/anfitriao_da_ia_local.cpp: the local AI and the phone bridge, made on first use
    // (the start asks for them when it is their turn) and never destroyed: their engines and
    // servers are stopped by the shutdown, not by static destruction.
    IaLocal& iaLocal();
    PonteCelularApp& ponteCelular();
    // -- raiz/fontes_das_sinapses.cpp: the companions' presence settings, their alerts and their
    // ties to the desktop, made on first use and never destroyed (the desktop mascot calls
    // back into them until the process ends).
    PresencaDasSinapses& presencaDasSinapses();
    AlertasDaSinapse& alertasDaSinapse();
    IntegracoesDasSinapses& integracoesDasSinapses();
    // The desktop mascot's controller, made on first use and never destroyed: its child is
    // stopped by the quit, not by static destruction.
    MascoteDesktop& mascoteDesktop();
    // -- raiz/objetos_das_sinapses.cpp: the companions' state, made on first use on the root's
    // host; the root's retiring makes it again in the same place, for the ties that hold it.
    SinapsesEstado& sinapses();
    // -- raiz/objetos_das_sinapses.cpp: the companions' mission logbooks, made on first use and
    // kept for the whole process: a root made in place of this one takes them over, as an
    // append may still be under way when it comes.
    DiarioDeBordo& diarioDeBordo();
    // -- raiz/anfitriao_das_ferramentas.cpp: the tool executor, made on first use over what
    // its bodies reach of the rest of the program, and never destroyed (a tool call may still
    // be under way while the process ends).
    Ferramentas& ferramentas();
    // The web search servers and their selection, made on first use over the store (the boot
    // loads them) and never destroyed, like the executor that searches through them.
    PesquisaWeb& pesquisaWeb();
    // -- raiz/objetos_do_mcp.cpp: the MCP registry and its servers' states, made on first use
    // on the root's host and never destroyed (a connection or a call may still be under way
    // while the process ends; the shutdown closes the channels). The servers a conversation's
    // tool call may reach are answered once the boot has loaded the registry.
    Mcp& mcp();
    EstadosMcp& estadosMcp();
    QCoro::Task<std::optional<QSet<QString>>> escopoMcpDaConversa(QString conversaId);
    // -- raiz/objetos_dos_plugins.cpp: the installed plugins' catalogue, made on first use on
    // the root's MCP registry and never destroyed (the boot loads it).
    CatalogoPluginsLumora& pluginsLumora();
    // -- raiz/objetos_das_tarefas.cpp: the long-task wing's objects, each made on first use and
    // never destroyed (the runs' periodic pass and a task's checks may still be under way while
    // the process ends); the boot loads them. The external executors' catalogue:
    CatalogoExecutoresExternos& executoresExternos();
    // The runs sent to external executors. Their executors are reached once the boot (or a test
    // driving the screens) has put this root's transport in place.
    ExecucoesExternas& execucoesExternas();
    void ligarTransporteDosExecutores() { _transporteDosExecutores = true; }
    bool transporteDosExecutoresLigado() const { return _transporteDosExecutores; }
    // The resource samples of the long command tasks (kept by the root's host, which the task
    // registry reads them through).
    RecursosTarefaLonga& recursosDasTarefas();
    // The long missions of the conversations (kept by the root's host too).
    MissoesLongas& missoesLongas();
    // The saved slash commands the composers expand and the commands page edits.
    ComandosSalvos& comandosSalvos() { return *_comandosSalvos; }
    // The projects' memory sessions: their proposals, notices and change signal.
    CoordenadorMemoriaProjeto& memoriaDosProjetos() { return *_memoriaDosProjetos; }
    // Test-only: a fresh coordinator in its place; the old one is kept, as the memory sessions a
    // case left open still name it.
    void refazerMemoriaDosProjetosParaTeste();
    // The learning guide: the person's progress through the first steps, per account.
    AprenderLumora& aprender() { return *_aprender; }
    // The reader of conversations other programs left on this computer.
    Importador& importador() { return _importador; }
    // The revision of the person's pinned messages, raised by whatever changes them.
    RevisaoDasMensagensFixadas& revisaoDasFixadas() { return *_revisaoDasFixadas; }
    // What other applications share into this one, held until the chat page listens.
    Compartilhado& conteudoCompartilhado() { return _compartilhado; }
    // Whether the program starts with the session, and the switch that sets it.
    InicioComSistema& inicioComSistema() { return *_inicioComSistema; }
    // The child windows run as processes of this program, made on first use.
    JanelasFlutuantes& janelasFlutuantes();
    // -- raiz/equipes_da_raiz.cpp: the teams' and companions' process objects, made on first
    // use and never destroyed.
    EquipesDaRaiz& equipes();

    // -- bandeja_e_encerramento.cpp: mirrored preferences, the count of working conversations.
    // Conversations with a live turn or a prompt queue that is not stopped.
    int quantidadeConversasComTrabalhoAtivo() const;
    // Re-reads the preferences the screens mirror (theme, providers) once the settings
    // store is open; notifies when anything changed.
    void recarregar();

    // -- encerramento.cpp: the shutdown.
    // Shuts the central state down once: stops turns (waiting up to 10 s for their streams),
    // flushes their saves, stops tasks and terminals and closes the database last. Every
    // step runs even when one fails; the first failure reaches the caller at the end.
    QCoro::Task<> encerrar();

    // -- boot.cpp: the boot.
    QCoro::Task<> boot();

Q_SIGNALS:
    void mudou();

private:
    bool _emPrimeiroPlano = true;
    bool _encerrando = false;
    // A run still under way ends and counts itself out on the root it started on.
    int _continuacoesDoBoot = 0;
    int _trabalhoAtivoParaTeste = -1;
    // "system", "light" or "dark".
    QString _themeMode = QStringLiteral("system");

    // The providers' read port and the services' hosts come first, so they outlive the
    // services that hold them.
    std::unique_ptr<PortasDaRaiz> _portasDaRaiz = criarPortasDaRaiz(*this);
    std::unique_ptr<LeituraDosProvedores> _leituraDosProvedores;
    std::unique_ptr<AnfitriaoDosProvedores> _anfitriaoDosProvedores;
    std::unique_ptr<AnfitriaoDaSessaoDaConta> _anfitriaoDaSessaoDaConta;
    std::unique_ptr<AnfitriaoDaSincronia> _anfitriaoDaSincronia;
    std::unique_ptr<AnfitriaoDaLista> _anfitriaoDaLista;
    std::unique_ptr<AnfitriaoDaConversaAberta> _anfitriaoDaConversaAberta;
    std::unique_ptr<AnfitriaoDosAjustes> _anfitriaoDosAjustes;
    std::unique_ptr<AnfitriaoDasSessoes> _anfitriaoDasSessoes;
    std::unique_ptr<AnfitriaoDoMotor> _anfitriaoDoMotor = criarAnfitriaoDoMotor(*this);
    std::unique_ptr<AnfitriaoDaJanelaDoContexto> _anfitriaoDaJanelaDoContexto;
    std::unique_ptr<AnfitriaoDasMissoes> _anfitriaoDasMissoes;
    std::unique_ptr<AnfitriaoDaOfertaDeFerramentas> _anfitriaoDaOfertaDeFerramentas;
    std::unique_ptr<AnfitriaoDoEnvio> _anfitriaoDoEnvio;
    std::unique_ptr<AnfitriaoDoReligador> _anfitriaoDoReligador;
    std::unique_ptr<AnfitriaoDaRevisao> _anfitriaoDaRevisao;
    std::unique_ptr<AnfitriaoDosTrabalhadores> _anfitriaoDosTrabalhadores;
    std::unique_ptr<AnfitriaoDoPlano> _anfitriaoDoPlano;
    std::unique_ptr<AnfitriaoDoCanal> _anfitriaoDoCanal;
    std::unique_ptr<Provedores> _provedores;
    std::unique_ptr<SessaoDaConta> _sessaoDaConta;
    std::unique_ptr<SincroniaDaConta> _sincronia;
    std::unique_ptr<ListaDeConversas> _lista;
    std::unique_ptr<ConversaAberta> _conversaAberta;
    std::unique_ptr<AjustesDaConversa> _ajustes;
    std::unique_ptr<SessoesDoTurno> _sessoesDoTurno;
    std::unique_ptr<MotorDoTurno> _motor;
    std::unique_ptr<JanelaDoContexto> _janelaDoContexto;
    std::unique_ptr<MissoesDoTurno> _missoes;
    std::unique_ptr<OfertaDeFerramentas> _ofertaDeFerramentas;
    std::unique_ptr<FilaDeEnvio> _envio;
    std::unique_ptr<Religador> _religador;
    std::unique_ptr<RevisaoDeAlteracoes> _revisao;
    std::unique_ptr<TrabalhadoresDaConversa> _trabalhadores;
    std::unique_ptr<PlanoDaConversa> _plano;
    std::unique_ptr<CanalDoExecutor> _canalExecutor;
    // The project memory coordinators a test replaced, kept as long as this root.
    std::vector<std::unique_ptr<QObject>> _partesAposentadas;
    // The queue generation the send service of the root retired before this one reached; this
    // root's starts there.
    qint64 _geracaoDasFilasAposentadas = 0;
    std::unique_ptr<ComandosSalvos> _comandosSalvos;
    std::unique_ptr<CoordenadorMemoriaProjeto> _memoriaDosProjetos =
        std::make_unique<CoordenadorMemoriaProjeto>(objetosDaMemoriaDosProjetos());
    std::unique_ptr<AprenderLumora> _aprender;
    Importador _importador;
    std::unique_ptr<RevisaoDasMensagensFixadas> _revisaoDasFixadas;
    Compartilhado _compartilhado;
    // Made on the root's host (app_state.cpp).
    std::unique_ptr<InicioComSistema> _inicioComSistema;
    std::unique_ptr<JanelasFlutuantes> _janelasFlutuantes;
    IaLocal* _iaLocal = nullptr;
    PresencaDasSinapses* _presencaDasSinapses = nullptr;
    AlertasDaSinapse* _alertasDaSinapse = nullptr;
    IntegracoesDasSinapses* _integracoesDasSinapses = nullptr;
    MascoteDesktop* _mascoteDesktop = nullptr;
    std::optional<SinapsesEstado> _sinapses;
    DiarioDeBordo* _diarioDeBordo = nullptr;
    PonteCelularApp* _ponteCelular = nullptr;
    EquipesDaRaiz* _equipes = nullptr;
    AnfitriaoDasFerramentas* _anfitriaoDasFerramentas = nullptr;
    Ferramentas* _ferramentas = nullptr;
    PesquisaWeb* _pesquisaWeb = nullptr;
    bool _escopoMcpLigado = false;
    bool _transporteDosExecutores = false;

    // -- app_state.cpp: construction, the hooks every block installs, the retiring.
    // What a retired root hands the one made in its place.
    struct Heranca {
        qint64 geracaoDasFilas = 0;
        bool pushLigado = false;
        DiarioDeBordo* diarioDeBordo = nullptr;
    };
    AppState();
    explicit AppState(const Heranca& heranca);
    ~AppState() override;
    void _criarAnfitrioes();
    void _criarServicos();
    void _valoresIniciais();
    // This root leaves use: what it hands the next one.
    Heranca _aposentar();
    // Its services stop and leave it (app_state.cpp).
    void _aposentarServicos(Heranca& heranca);
    // -- raiz/objetos_das_sinapses.cpp: the companions' state made again in the same place.
    void _aposentarSinapses();
    // -- raiz/equipes_da_raiz.cpp: the teams' objects made so far stop and are retired.
    void _aposentarEquipes();

    // -- boot.cpp: the boot's account work, after the capability review; nobody waits for it.
    QCoro::Task<> _continuarContaDoBoot();
};
