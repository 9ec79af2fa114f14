// The root of the central state: the instance and its initial values, the test reset, the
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

AppState& AppState::instance() {
    static AppState a;
    return a;
}

AppState::AppState() : _inicioComSistema(std::make_unique<InicioComSistema>(objetosDaRaiz())) {
    _criarAnfitrioes();
    _criarServicos();
    _valoresIniciais();
    static ContaDoEstado conta;
    app_state::instalarContaDeSync(&conta);
    static PerfisDoEstado perfis;
    atualizacao_provedores::instalarPerfis(&perfis);
    // "contaOficial" profiles are served by the vendors' runtime, a wing above the registry.
    registry::instalarTransporteOficial([] { return RuntimeOficialTransport::instance(); });
    registry::instalarStore(&objetosDaRaiz());
}

// The hosts are made once, with the root: they hold nothing, and the parts made again on them
// by a test reset find them in place.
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

// Every part not in place is made on its host and wired to the root: all of them with the
// root, the ones a test reset took down afterwards. Until every screen listens to the
// services it shows, a change of any of them reaches the central state's listeners too.
void AppState::_criarServicos() {
    if (!_provedores) {
        _provedores = std::make_unique<Provedores>(*_anfitriaoDosProvedores);
        connect(_provedores.get(), &Provedores::mudou, this, &AppState::mudou);
    }
    if (!_sessaoDaConta) {
        _sessaoDaConta = std::make_unique<SessaoDaConta>(*_anfitriaoDaSessaoDaConta);
        connect(_sessaoDaConta.get(), &SessaoDaConta::mudou, this, &AppState::mudou);
    }
    if (!_sincronia) {
        _sincronia = std::make_unique<SincroniaDaConta>(*_anfitriaoDaSincronia);
        connect(_sincronia.get(), &SincroniaDaConta::mudou, this, &AppState::mudou);
    }
    if (!_lista) {
        _lista = std::make_unique<ListaDeConversas>(*_anfitriaoDaLista);
        connect(_lista.get(), &ListaDeConversas::mudou, this, &AppState::mudou);
    }
    if (!_conversaAberta) {
        _conversaAberta = std::make_unique<ConversaAberta>(*_anfitriaoDaConversaAberta);
        connect(_conversaAberta.get(), &ConversaAberta::mudou, this, &AppState::mudou);
    }
    if (!_ajustes) {
        _ajustes = std::make_unique<AjustesDaConversa>(*_anfitriaoDosAjustes);
        connect(_ajustes.get(), &AjustesDaConversa::mudou, this, &AppState::mudou);
    }
    if (!_sessoesDoTurno) {
        _sessoesDoTurno = std::make_unique<SessoesDoTurno>(*_anfitriaoDasSessoes);
        connect(_sessoesDoTurno.get(), &SessoesDoTurno::mudou, this, &AppState::mudou);
    }
    if (!_motor) {
        _motor = std::make_unique<MotorDoTurno>(*_anfitriaoDoMotor);
        connect(_motor.get(), &MotorDoTurno::mudou, this, &AppState::mudou);
    }
    if (!_janelaDoContexto) {
        _janelaDoContexto = std::make_unique<JanelaDoContexto>(*_anfitriaoDaJanelaDoContexto);
        connect(_janelaDoContexto.get(), &JanelaDoContexto::mudou, this, &AppState::mudou);
    }
    if (!_missoes) {
        _missoes = std::make_unique<MissoesDoTurno>(*_anfitriaoDasMissoes);
        connect(_missoes.get(), &MissoesDoTurno::mudou, this, &AppState::mudou);
    }
    if (!_ofertaDeFerramentas)
        _ofertaDeFerramentas = std::make_unique<OfertaDeFerramentas>(*_anfitriaoDaOfertaDeFerramentas);
    if (!_envio) {
        _envio = std::make_unique<FilaDeEnvio>(*_anfitriaoDoEnvio, _geracaoDasFilasAposentadas);
        _envio->ligar();
        connect(_envio.get(), &FilaDeEnvio::mudou, this, &AppState::mudou);
    }
    if (!_religador) {
        _religador = std::make_unique<Religador>(*_anfitriaoDoReligador);
        connect(_religador.get(), &Religador::mudou, this, &AppState::mudou);
    }
    if (!_revisao) {
        _revisao = std::make_unique<RevisaoDeAlteracoes>(*_anfitriaoDaRevisao);
        connect(_revisao.get(), &RevisaoDeAlteracoes::mudou, this, &AppState::mudou);
    }
    if (!_trabalhadores) {
        _trabalhadores = std::make_unique<TrabalhadoresDaConversa>(*_anfitriaoDosTrabalhadores);
        connect(_trabalhadores.get(), &TrabalhadoresDaConversa::mudou, this, &AppState::mudou);
    }
    if (!_plano) {
        _plano = std::make_unique<PlanoDaConversa>(*_anfitriaoDoPlano);
        connect(_plano.get(), &PlanoDaConversa::mudou, this, &AppState::mudou);
    }
    if (!_canalExecutor) _canalExecutor = std::make_unique<CanalDoExecutor>(*_anfitriaoDoCanal);
    if (!_comandosSalvos) _comandosSalvos = std::make_unique<ComandosSalvos>();
    if (!_revisaoDasFixadas) _revisaoDasFixadas = std::make_unique<RevisaoDasMensagensFixadas>();
    if (!_aprender) _aprender = std::make_unique<AprenderLumora>();
}

AppState::~AppState() = default;

JanelasFlutuantes& AppState::janelasFlutuantes() {
    if (!_janelasFlutuantes) _janelasFlutuantes = std::make_unique<JanelasFlutuantes>();
    return *_janelasFlutuantes;
}

// The hooks and services each block installs, at start and again after a test reset.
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
    // The one the root's test reset replaces watches nothing more and tells no one; it is kept,
    // as a wait for the person a case left open still closes on it.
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

void AppState::reiniciarParaTeste() {
    _refazerServicos();
    refazerPartesDaRaiz();
    refazerMemoriaDosProjetosParaTeste();
    _reiniciarEquipes();
    _reiniciarMcp();
    _reiniciarTarefas();
    _reiniciarRaiz();
    _refazerSinapses();
    _valoresIniciais();
}

// The parts made again: a fresh one takes each place, and the old one leaves the root (it
// tells the root's listeners nothing more) but is kept until the process ends, as work a case
// left running (a store write, a screen's lookup) may still resume on it. Each old part first
// stops, as at shutdown, what would reach a later case on its own (timers, watches, waits); the
// turns' sessions go first, so a cancelled turn finds everything it reads still in place.
void AppState::_refazerServicos() {
    const auto aposentar = [this](auto& parte) {
        disconnect(parte.get(), nullptr, this, nullptr);
        _partesAposentadas.push_back(std::move(parte));
    };
    // Sessions first: each old session's turn is marked cancelled and its repaint and save
    // timers stop, before anything the turn reads is replaced.
    for (const auto& sessao : std::as_const(_sessoesDoTurno->sessoes())) {
        sessao->cancelada = true;
        _sessoesDoTurno->cancelarTemporizadoresDaSessao(sessao);
    }
    aposentar(_sessoesDoTurno);
    // The missions' waits end inside this call, as when their service goes away.
    _missoes->encerrarEsperasDaMissao();
    aposentar(_missoes);
    // The old account session stops as at shutdown: no timer, no events stream, no watch.
    const bool pushLigado = _sessaoDaConta->pushLigado();
    _sessaoDaConta->desligar();
    aposentar(_sessaoDaConta);
    // The old account sync's mirror is retired: a pass under way stops at its next check.
    _sincronia->desligar();
    aposentar(_sincronia);
    aposentar(_janelaDoContexto);
    aposentar(_provedores);
    aposentar(_conversaAberta);
    aposentar(_ajustes);
    aposentar(_plano);
    aposentar(_revisao);
    aposentar(_motor);
    aposentar(_comandosSalvos);
    aposentar(_revisaoDasFixadas);
    // As at shutdown, the old channel's poll and the workers' periodic pass stop first.
    _canalExecutor->parar();
    aposentar(_canalExecutor);
    _trabalhadores->pararPulsos();
    aposentar(_trabalhadores);
    aposentar(_lista);
    // The old send service's queues are disposed, as at shutdown: steps still on their way see a
    // new generation, which the fresh one starts from. It stops hosting the queues first.
    _envio->esquecerFilasCompartilhadas();
    _geracaoDasFilasAposentadas = _envio->geracaoDasFilas();
    _envio->desligar();
    aposentar(_envio);
    // The old reconnection service stops as at shutdown; the automatic connections' service,
    // which outlives it, starts the next case off the store until the fresh one installs its
    // hooks again.
    _religador->desligar();
    aposentar(_religador);
    partes_da_raiz::refazerConexaoAutomatica();
    aposentar(_aprender);
    _criarServicos();
    // The push session, which outlives the account session, asks the fresh one from here on.
    if (pushLigado) _sessaoDaConta->ligarPush();
}

void AppState::refazerMemoriaDosProjetosParaTeste() {
    _partesAposentadas.push_back(std::move(_memoriaDosProjetos));
    _memoriaDosProjetos = std::make_unique<CoordenadorMemoriaProjeto>(objetosDaMemoriaDosProjetos());
}

void AppState::_reiniciarRaiz() {
    app_state::esquecerFrasesLegiveisParaTeste();
    // What a boot wired from the process-wide services to this object goes too: left in place,
    // a mission change in a later case would start a drain that case never asked for.
    disconnect(&servicos::missoesLongas(), &MissoesLongas::mudou, this, nullptr);
    if (_pesquisaWeb) disconnect(_pesquisaWeb, &PesquisaWeb::mudou, this, nullptr);
    _themeMode = QStringLiteral("system");
    _emPrimeiroPlano = true;
    _encerrando = false;
    _trabalhoAtivoParaTeste = -1;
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
