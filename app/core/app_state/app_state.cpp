// The root of the central state: the root in use, its initial values and its retiring, the
// doors services outside it read the account and the provider profiles through, the theme,
// the one mapping from stored failure texts to the sentences screens show, and the freeze
// watch's figures.

#include "core/app_state/app_state.h"
#include "sync/zu_sync.h"

#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ia_local.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/erro_para_tela.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/equipes_da_raiz.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/conversas/status_na_lista.h"
#include "core/desktop/inicio_com_sistema.h"
#include "core/desktop/janelas_flutuantes.h"
#include "core/documentos/previas_de_link.h"
#include "core/documentos/servidor_previa.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/lsp/lsp.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/projetos/projeto.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/registros/uso_do_contexto.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/executor_externo.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/terminal.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "llm/registry.h"
#include "runtime_oficial/runtime_oficial.h"
#include "sinapses/integracoes_nativas.h"
#include "sinapses/sinapses_estado.h"

namespace {

// A profile's id and address, as the doors below hand them out.
std::optional<app_state::PerfilDeSync> perfilDeSync(const std::optional<ProviderProfile>& p) {
    if (!p) return std::nullopt;
    return app_state::PerfilDeSync{p->id, p->baseUrl, p->zuSync, p->guestAccess};
}

// What the services outside the central state read of the signed-in account and its providers.
class ContaDoEstado : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return perfilDeSync(AppState::instance().provedores().provedorDaSincronia());
    }
    std::optional<app_state::PerfilDeSync> provedorDaCasa() const override {
        return perfilDeSync(AppState::instance().provedores().provedorDaCasa());
    }
    std::optional<app_state::PerfilDeSync> provedorAtivo() const override {
        return perfilDeSync(AppState::instance().provedores().provedorAtivo());
    }
    QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) override {
        co_return co_await AppState::instance().provedores().chaveDoPerfil(std::move(idDoPerfil));
    }
    QString idDaConta() const override { return AppState::instance().sessaoDaConta().idDaConta(); }
    QString nomeDaConta() const override {
        const auto& conta = AppState::instance().sessaoDaConta().conta();
        return conta ? conta->name : QString();
    }
    QCoro::Task<QString> garantirIdAparelho() override {
        co_return co_await AppState::instance().sessaoDaConta().garantirIdAparelho();
    }
    bool contaConectada() const override { return AppState::instance().sessaoDaConta().contaConectada(); }
    qint64 geracaoDaContaLocal() const override { return servicos::store().geracaoContaLocal(); }
    bool metricasCodingSincronizadas() const override {
        return servicos::store().metricasCodingSincronizadas();
    }
    bool sincronizandoMcps() const override { return AppState::instance().sincronia().sincronizandoMcps(); }
    QString erroDosMcps() const override { return AppState::instance().sincronia().erroDosMcps(); }
    QCoro::Task<> sincronizarMcps() override { return AppState::instance().sincronia().sincronizarMcps(); }
    QMetaObject::Connection aoMudarConta(std::function<void()> aoMudar) override {
        SessaoDaConta& sessao = AppState::instance().sessaoDaConta();
        return QObject::connect(&sessao, &SessaoDaConta::mudou, &sessao, std::move(aoMudar));
    }
};

// What the official clients' updater reads and changes of the provider profiles.
class PerfisDoEstado : public atualizacao_provedores::PerfisDoAtualizador {
public:
    QList<ProviderProfile> provedores() const override {
        return AppState::instance().provedores().provedores();
    }
    void substituirPerfil(const ProviderProfile& perfil) override {
        AppState::instance().provedores().substituirPerfil(perfil);
    }
    QCoro::Task<QStringList> buscarModelos(ProviderProfile perfil) override {
        co_return co_await AppState::instance().provedores().buscarModelos(std::move(perfil));
    }
    QCoro::Task<> salvarProvedores() override {
        co_await AppState::instance().provedores().salvarProvedores();
    }
    QString rotuloDoModelo(const QString& modelo) const override {
        return AppState::instance().provedores().rotuloDoModelo(modelo);
    }
    QString contaDasConversas() const override {
        return AppState::instance().sessaoDaConta().contaDasConversas();
    }
    QList<ProviderProfile> perfisGerandoAgora() const override {
        AppState& estado = AppState::instance();
        QList<ProviderProfile> perfis;
        for (const Conversation& c : estado.lista().conversas()) {
            const auto sessao = estado.sessoesDoTurno().sessoes().value(c.id);
            if (!sessao || !sessao->gerando) continue;
            if (auto perfil = estado.provedores().provedorDaConversa(c)) perfis << *perfil;
        }
        return perfis;
    }
};

} // namespace

namespace {

AppState* raizEmUso = nullptr;

// The roots retired, never destroyed: work a case left running may still resume on them.
std::vector<AppState*>& raizesAposentadas() {
    static auto* const lista = new std::vector<AppState*>;
    return *lista;
}

} // namespace

AppState& AppState::instance() {
    if (!raizEmUso) {
        static AppState primeira;
        raizEmUso = &primeira;
    }
    return *raizEmUso;
}

// The old root is retired before the fresh one is made: its sessions are cancelled, its queues
// disposed and the process-wide parts it used made again before anything of the fresh one
// starts, and the fresh one starts from what the old one hands it.
AppState& AppState::novaEmUso() {
    Heranca heranca;
    if (raizEmUso) {
        heranca = raizEmUso->_aposentar();
        raizesAposentadas().push_back(raizEmUso);
    }
    raizEmUso = new AppState(heranca);
    return *raizEmUso;
}

AppState::AppState() : AppState(Heranca{}) {}

AppState::AppState(const Heranca& heranca)
    : _geracaoDasFilasAposentadas(heranca.geracaoDasFilas),
      _inicioComSistema(std::make_unique<InicioComSistema>(objetosDaRaiz())),
      _diarioDeBordo(heranca.diarioDeBordo) {
    _criarAnfitrioes();
    _criarServicos();
    // The push session, which outlives the account session, asks this root's from here on.
    if (heranca.pushLigado) _sessaoDaConta->ligarPush();
    _valoresIniciais();
    // The doors outside the central state read the root in use at each call: installed once, by
    // the first root, they serve every one after it (and a test's own door stays in place).
    static const bool portasInstaladas = [] {
        static ContaDoEstado conta;
        app_state::instalarContaDeSync(&conta);
        static PerfisDoEstado perfis;
        atualizacao_provedores::instalarPerfis(&perfis);
        // "contaOficial" profiles are served by the vendors' runtime, a wing above the registry.
        registry::instalarTransporteOficial([] { return RuntimeOficialTransport::instance(); });
        registry::instalarStore(&objetosDaRaiz());
        return true;
    }();
    (void)portasInstaladas;
}

// The hosts are made once, with the root: they hold nothing, and the services made on them
// find them in place.
void AppState::_criarAnfitrioes() {
    _leituraDosProvedores = criarLeituraDosProvedores(*this);
    _anfitriaoDosProvedores = criarAnfitriaoDosProvedores(*this);
    _anfitriaoDaSessaoDaConta = criarAnfitriaoDaSessaoDaConta(*this);
    _anfitriaoDaSincronia = criarAnfitriaoDaSincronia(*this);
    _anfitriaoDaLista = criarAnfitriaoDaLista(*this);
    _anfitriaoDaConversaAberta = criarAnfitriaoDaConversaAberta(*this);
    _anfitriaoDosAjustes = criarAnfitriaoDosAjustes(*this);
    _anfitriaoDasSessoes = criarAnfitriaoDasSessoes(*this);
    _anfitriaoDaJanelaDoContexto = criarAnfitriaoDaJanelaDoContexto(*this);
    _anfitriaoDasMissoes = criarAnfitriaoDasMissoes(*this);
    _anfitriaoDaOfertaDeFerramentas = criarAnfitriaoDaOfertaDeFerramentas(*this);
    _anfitriaoDoEnvio = criarAnfitriaoDoEnvio(*this);
    _anfitriaoDoReligador = criarAnfitriaoDoReligador(*this);
    _anfitriaoDaRevisao = criarAnfitriaoDaRevisao(*this);
    _anfitriaoDosTrabalhadores = criarAnfitriaoDosTrabalhadores(*this);
    _anfitriaoDoPlano = criarAnfitriaoDoPlano(*this);
    _anfitriaoDoCanal = criarAnfitriaoDoCanal(*this);
}

// Every service is made on its host and wired to the root. Until every screen listens to the
// services it shows, a change of any of them reaches the central state's listeners too.
void AppState::_criarServicos() {
    _provedores = std::make_unique<Provedores>(*_anfitriaoDosProvedores);
    connect(_provedores.get(), &Provedores::mudou, this, &AppState::mudou);
    _sessaoDaConta = std::make_unique<SessaoDaConta>(*_anfitriaoDaSessaoDaConta);
    connect(_sessaoDaConta.get(), &SessaoDaConta::mudou, this, &AppState::mudou);
    _sincronia = std::make_unique<SincroniaDaConta>(*_anfitriaoDaSincronia);
    connect(_sincronia.get(), &SincroniaDaConta::mudou, this, &AppState::mudou);
    _lista = std::make_unique<ListaDeConversas>(*_anfitriaoDaLista);
    connect(_lista.get(), &ListaDeConversas::mudou, this, &AppState::mudou);
    _conversaAberta = std::make_unique<ConversaAberta>(*_anfitriaoDaConversaAberta);
    connect(_conversaAberta.get(), &ConversaAberta::mudou, this, &AppState::mudou);
    _ajustes = std::make_unique<AjustesDaConversa>(*_anfitriaoDosAjustes);
    connect(_ajustes.get(), &AjustesDaConversa::mudou, this, &AppState::mudou);
    _sessoesDoTurno = std::make_unique<SessoesDoTurno>(*_anfitriaoDasSessoes);
    connect(_sessoesDoTurno.get(), &SessoesDoTurno::mudou, this, &AppState::mudou);
    _motor = std::make_unique<MotorDoTurno>(*_anfitriaoDoMotor);
    connect(_motor.get(), &MotorDoTurno::mudou, this, &AppState::mudou);
    _janelaDoContexto = std::make_unique<JanelaDoContexto>(*_anfitriaoDaJanelaDoContexto);
    connect(_janelaDoContexto.get(), &JanelaDoContexto::mudou, this, &AppState::mudou);
    _missoes = std::make_unique<MissoesDoTurno>(*_anfitriaoDasMissoes);
    connect(_missoes.get(), &MissoesDoTurno::mudou, this, &AppState::mudou);
    _ofertaDeFerramentas = std::make_unique<OfertaDeFerramentas>(*_anfitriaoDaOfertaDeFerramentas);
    _envio = std::make_unique<FilaDeEnvio>(*_anfitriaoDoEnvio, _geracaoDasFilasAposentadas);
    _envio->ligar();
    connect(_envio.get(), &FilaDeEnvio::mudou, this, &AppState::mudou);
    _religador = std::make_unique<Religador>(*_anfitriaoDoReligador);
    connect(_religador.get(), &Religador::mudou, this, &AppState::mudou);
    _revisao = std::make_unique<RevisaoDeAlteracoes>(*_anfitriaoDaRevisao);
    connect(_revisao.get(), &RevisaoDeAlteracoes::mudou, this, &AppState::mudou);
    _trabalhadores = std::make_unique<TrabalhadoresDaConversa>(*_anfitriaoDosTrabalhadores);
    connect(_trabalhadores.get(), &TrabalhadoresDaConversa::mudou, this, &AppState::mudou);
    _plano = std::make_unique<PlanoDaConversa>(*_anfitriaoDoPlano);
    connect(_plano.get(), &PlanoDaConversa::mudou, this, &AppState::mudou);
    _canalExecutor = std::make_unique<CanalDoExecutor>(*_anfitriaoDoCanal);
    _comandosSalvos = std::make_unique<ComandosSalvos>();
    _revisaoDasFixadas = std::make_unique<RevisaoDasMensagensFixadas>();
    _aprender = std::make_unique<AprenderLumora>();
}

AppState::~AppState() = default;

JanelasFlutuantes& AppState::janelasFlutuantes() {
    if (!_janelasFlutuantes) _janelasFlutuantes = std::make_unique<JanelasFlutuantes>();
    return *_janelasFlutuantes;
}

// The hooks and services each block installs, with each root.
void AppState::_valoresIniciais() {
    // The task registry sees only conversations of the current local owner.
    objetosDaRaiz().definirVisibilidadeDasTarefas([this](const QString& id) { return _lista->conversaVisivel(id); });
    _religador->instalarGanchos();
}

namespace servicos {

Provedores& provedores() {
    return AppState::instance().provedores();
}
SessaoDaConta& sessaoDaConta() {
    return AppState::instance().sessaoDaConta();
}
SincroniaDaConta& sincronia() {
    return AppState::instance().sincronia();
}
ListaDeConversas& lista() {
    return AppState::instance().lista();
}
ConversaAberta& conversaAberta() {
    return AppState::instance().conversaAberta();
}
AjustesDaConversa& ajustes() {
    return AppState::instance().ajustes();
}
SessoesDoTurno& sessoesDoTurno() {
    return AppState::instance().sessoesDoTurno();
}
MotorDoTurno& motor() {
    return AppState::instance().motor();
}
JanelaDoContexto& janelaDoContexto() {
    return AppState::instance().janelaDoContexto();
}
MissoesDoTurno& missoes() {
    return AppState::instance().missoes();
}
OfertaDeFerramentas& ofertaDeFerramentas() {
    return AppState::instance().ofertaDeFerramentas();
}
FilaDeEnvio& envio() {
    return AppState::instance().envio();
}
Religador& religador() {
    return AppState::instance().religador();
}
RevisaoDeAlteracoes& revisao() {
    return AppState::instance().revisao();
}
TrabalhadoresDaConversa& trabalhadores() {
    return AppState::instance().trabalhadores();
}
PlanoDaConversa& plano() {
    return AppState::instance().plano();
}
CanalDoExecutor& canalExecutor() {
    return AppState::instance().canalExecutor();
}
IaLocal& iaLocal() {
    return AppState::instance().iaLocal();
}
LogosDaIaLocal& logosDosModelos() {
    return AppState::instance().iaLocal().logos();
}
PonteCelularApp& ponteCelular() {
    return AppState::instance().ponteCelular();
}
EquipeEstado& equipeEstado() {
    return AppState::instance().equipes().estado();
}
CaixaDaEquipe& caixaDaEquipe() {
    return AppState::instance().equipes().caixa();
}

PresencaDasSinapses& presencaDasSinapses() {
    return AppState::instance().presencaDasSinapses();
}

AlertasDaSinapse& alertasDaSinapse() {
    return AppState::instance().alertasDaSinapse();
}

SinapsesEstado& sinapses() {
    return AppState::instance().sinapses();
}

InicioComSistema& inicioComSistema() {
    return AppState::instance().inicioComSistema();
}

ComandosSalvos& comandosSalvos() {
    return AppState::instance().comandosSalvos();
}
AprenderLumora& aprender() {
    return AppState::instance().aprender();
}
Importador& importador() {
    return AppState::instance().importador();
}
RevisaoDasMensagensFixadas& revisaoDasFixadas() {
    return AppState::instance().revisaoDasFixadas();
}
ChatCompartilhado& chatCompartilhado() {
    return AppState::instance().equipes().chat();
}
Compartilhado& conteudoCompartilhado() {
    return AppState::instance().conteudoCompartilhado();
}
Tarefas& tarefas() {
    return objetosDaRaiz().tarefas();
}
QCoro::Task<QList<Message>> lerMensagens(QString conversaId) {
    return servicos::db().listMessages(std::move(conversaId));
}
void abrirSinapse(QString sinapseId) {
    AppState::instance().integracoesDasSinapses().abrir(std::move(sinapseId));
}
Store& store() {
    return storeDaRaiz();
}
StoreDoProcesso& lojaDoProcesso() {
    return objetosDaRaiz();
}
std::optional<Projeto> projetoDosComandos() {
    const std::optional<Conversation>& aberta = AppState::instance().conversaAberta().atual();
    return servicos::projetos().atual(aberta ? Zona{}.comConversa(aberta->id) : Zona{});
}

Projetos& projetos() {
    return objetosDaRaiz().projetos();
}
Terminais& terminais() {
    return objetosDaRaiz().terminais();
}
// The root's language-server client, made on first use and kept for the whole process.
Lsp& lsp() {
    static Lsp lsp;
    return lsp;
}
PastasEmRede& pastasEmRede() {
    return objetosDaRaiz().pastasEmRede();
}
InteligenciaProjeto& inteligenciaProjeto() {
    return objetosDaRaiz().inteligenciaProjeto();
}
ServidorPrevia& servidorPrevia() {
    return objetosDaRaiz().servidorPrevia();
}
Permissoes& permissoes() {
    return objetosDaRaiz().permissoes();
}
CoordenadorMemoriaProjeto& memoriaDosProjetos() {
    return AppState::instance().memoriaDosProjetos();
}
CheckpointsComandos& checkpointsComandos() {
    return objetosDaRaiz().checkpoints();
}
Db& db() {
    return bancoDaRaiz();
}
LogLocal& log() {
    return objetosDaRaiz().log();
}
MissoesLongas& missoesLongas() {
    return objetosDaRaiz().missoesLongas();
}
CatalogoExecutoresExternos& executoresExternos() {
    return AppState::instance().executoresExternos();
}
ExecucoesExternas& execucoesExternas() {
    return AppState::instance().execucoesExternas();
}
RecursosTarefaLonga& recursosDasTarefas() {
    return objetosDaRaiz().recursosDasTarefas();
}
LeituraDosProvedores& leituraDosProvedores() {
    return AppState::instance().leituraDosProvedores();
}
Mcp& mcp() {
    return AppState::instance().mcp();
}
EstadosMcp& estadosMcp() {
    return AppState::instance().estadosMcp();
}
Ferramentas& ferramentas() {
    return AppState::instance().ferramentas();
}
JanelasFlutuantes& janelasFlutuantes() {
    return AppState::instance().janelasFlutuantes();
}
PreviasDeLink& previasDeLink() {
    // Never freed: it outlives every card and tooltip that listens to it.
    static auto* previas =
        new ParteFeitaNoUso<PreviasDeLink>([] { return std::make_unique<PreviasDeLink>(); });
    return **previas;
}
CatalogoPluginsLumora& pluginsLumora() {
    return AppState::instance().pluginsLumora();
}
StatusDasConversas& statusDasConversas() {
    // The one a root's retiring replaces watches nothing more and tells no one; it is kept, as a
    // wait for the person a case left open still closes on it.
    static ParteFeitaNoUso<StatusDasConversas> status([] { return std::make_unique<StatusDasConversas>(); },
                                                      [](StatusDasConversas& aposentado) {
                                                          aposentado.deixarDeVigiar();
                                                          desligarAposentada(aposentado);
                                                      });
    return *status;
}

PesquisaWeb& pesquisaWeb() {
    return AppState::instance().pesquisaWeb();
}

AnfitriaoDasCredenciaisGit& anfitriaoDasCredenciaisGit() {
    return objetosDaRaiz();
}
AnfitriaoDaPrevia& anfitriaoDaPrevia() {
    return objetosDaRaiz();
}
AnfitriaoDasMencoes& mencoes() {
    return objetosDaRaiz();
}

} // namespace servicos

// The root leaves use, one block at a time: its services, then the process-wide parts it used,
// the teams', MCP's and long tasks' parts, what the boot wired into it, the companions' state;
// last, it tells its listeners nothing more.
AppState::Heranca AppState::_aposentar() {
    Heranca heranca;
    _aposentarServicos(heranca);
    refazerPartesDaRaiz();
    _aposentarEquipes();
    // Until a boot loads the fresh registry, no conversation's servers are answered.
    partes_da_raiz::refazerMcp();
    partes_da_raiz::refazerExecutoresExternos();
    app_state::esquecerFrasesLegiveisParaTeste();
    // What a boot wired from the process-wide services to this object goes too: left in place,
    // a mission change in a later case would start a drain that case never asked for.
    disconnect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, nullptr);
    if (_pesquisaWeb) disconnect(_pesquisaWeb, &PesquisaWeb::mudou, this, nullptr);
    _aposentarSinapses();
    disconnect(this, nullptr, nullptr, nullptr);
    heranca.diarioDeBordo = _diarioDeBordo;
    return heranca;
}

// Each service leaves the root (it tells the root's listeners nothing more) but stays with it, as
// work a case left running (a store write, a screen's lookup) may still resume on it. Each first
// stops, as at shutdown, what would reach a later case on its own (timers, watches, waits); the
// turns' sessions go first, so a cancelled turn finds everything it reads still in place.
void AppState::_aposentarServicos(Heranca& heranca) {
    // Sessions first: each session's turn is marked cancelled and its repaint and save timers
    // stop.
    for (const auto& sessao : std::as_const(_sessoesDoTurno->sessoes())) {
        sessao->cancelada = true;
        _sessoesDoTurno->cancelarTemporizadoresDaSessao(sessao);
    }
    // The missions' waits end inside this call, as when their service goes away.
    _missoes->encerrarEsperasDaMissao();
    // The account session stops as at shutdown: no timer, no events stream, no watch.
    heranca.pushLigado = _sessaoDaConta->pushLigado();
    _sessaoDaConta->desligar();
    // The account sync's mirror is retired: a pass under way stops at its next check.
    _sincronia->desligar();
    // As at shutdown, the channel's poll and the workers' periodic pass stop.
    _canalExecutor->parar();
    _trabalhadores->pararPulsos();
    // The send service's queues are disposed, as at shutdown: steps still on their way see a new
    // generation, which the next root's service starts from. It stops hosting the queues first.
    _envio->esquecerFilasCompartilhadas();
    heranca.geracaoDasFilas = _envio->geracaoDasFilas();
    _envio->desligar();
    // The reconnection service stops as at shutdown; the automatic connections' service, which
    // outlives it, starts the next case off the store until the next root's installs its hooks.
    _religador->desligar();
    partes_da_raiz::refazerConexaoAutomatica();
    const QObject* servicos[] = {_sessoesDoTurno.get(),
                                 _missoes.get(),
                                 _sessaoDaConta.get(),
                                 _sincronia.get(),
                                 _janelaDoContexto.get(),
                                 _provedores.get(),
                                 _conversaAberta.get(),
                                 _ajustes.get(),
                                 _plano.get(),
                                 _revisao.get(),
                                 _motor.get(),
                                 _comandosSalvos.get(),
                                 _revisaoDasFixadas.get(),
                                 _canalExecutor.get(),
                                 _trabalhadores.get(),
                                 _lista.get(),
                                 _envio.get(),
                                 _religador.get(),
                                 _aprender.get()};
    for (const QObject* servico : servicos)
        disconnect(servico, nullptr, this, nullptr);
}

void AppState::refazerMemoriaDosProjetosParaTeste() {
    _partesAposentadas.push_back(std::move(_memoriaDosProjetos));
    _memoriaDosProjetos = std::make_unique<CoordenadorMemoriaProjeto>(objetosDaMemoriaDosProjetos());
}

QCoro::Task<> AppState::definirTema(QString modo) {
    _themeMode = modo;
    co_await servicos::store().setThemeMode(modo);
    notificar();
}

Json AppState::retratoParaVigia() const {
    int cartoes = 0;
    qint64 maiorTokens = 0;
    const QList<Message>& mensagens = _conversaAberta->mensagens();
    for (const Message& m : mensagens) {
        cartoes += int(m.acoes.size());
        // The context meter's own measure: the mentions of a prompt count too.
        maiorTokens = std::max(maiorTokens, _janelaDoContexto->medidaDoTexto(m).tokens);
    }
    Json o = Json::object();
    o["gerando"] = _sessoesDoTurno->streaming();
    o["mensagens"] = mensagens.size();
    o["cartoes"] = cartoes;
    o["maior_tokens"] = maiorTokens;
    o["conversas"] = _lista->conversas().size();
    o["tarefas"] = servicos::tarefas().tudo().size();
    o["missoes"] = servicos::missoesLongas().totalRegistradas();
    o["linhas"] = _lista->linhas().size();
    o["sessoes"] = _sessoesDoTurno->sessoes().size();
    return o;
}

QString AppState::erroParaTela(const std::optional<QString>& erro) const {
    return app_state::erroParaTela(erro, _sessaoDaConta->souAdmin());
}
