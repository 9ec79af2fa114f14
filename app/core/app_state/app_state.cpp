#include "core/app_state/app_state.h"
#include "sync/zu_sync.h"

#include "core/app_state/resumos_automaticos.h"
#include "core/base/relogio.h"
#include "core/conta/conta_de_sync.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"

namespace app_state {

QString normalizarDono(const QString& conta) {
    return conta.trimmed().toLower();
}

bool pertenceAoDono(const QString& conta, const QString& dono) {
    const QString propria = normalizarDono(conta);
    if (propria == dono) return true;
    return propria.isEmpty() && (dono.isEmpty() || dono.endsWith(Store::sufixoDeConvidado()));
}

} // namespace app_state

namespace {

// What the services outside the central state read of the signed-in account.
class ContaDoEstado : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> syncProvider() const override {
        const auto p = AppState::instance().syncProvider();
        if (!p) return std::nullopt;
        return app_state::PerfilDeSync{p->id, p->baseUrl};
    }
    QCoro::Task<QString> keyOf(QString idDoPerfil) override {
        co_return co_await AppState::instance().keyOf(std::move(idDoPerfil));
    }
    QString idDaConta() const override {
        const AppState& estado = AppState::instance();
        return estado.conta ? estado.conta->id : QString();
    }
    QCoro::Task<QString> garantirIdAparelho() override {
        co_return co_await AppState::instance().garantirIdAparelho();
    }
};

} // namespace

QList<Message>& AppState::Filas::operator[](const QString& id) {
    if (!porConversa.contains(id)) ordem.append(id);
    return porConversa[id];
}

void AppState::Filas::remove(const QString& id) {
    if (porConversa.remove(id) > 0) ordem.removeAll(id);
}

AppState& AppState::instance() {
    static AppState a;
    return a;
}

AppState::AppState() {
    _valoresIniciais();
    _ligarEspelho();
    static ContaDoEstado conta;
    app_state::instalarContaDeSync(&conta);
}

void AppState::_valoresIniciais() {
    // The account load and the events stream; tests put stand-ins in their place.
    _carregarContaGancho = [](bool forcar) -> QCoro::Task<> {
        co_await AppState::instance().carregarConta(forcar);
    };
    _ligarEventosGancho = []() -> QCoro::Task<> { co_await AppState::instance().ligarEventos(); };
    _filaMudouPeloEventoGancho = [](QString id) {
        return FilasDePrompts::_filaMudouPeloEvento(std::move(id));
    };
    store = &Store::instance();
    db = &Db::instance();
    ConexaoAutomatica& auto_ = ConexaoAutomatica::instance();
    auto_.contaLocal = [] {
        Store& s = Store::instance();
        return s.preferenciasCarregadas() ? s.contaLocal() : QString();
    };
    auto_.lerEstado = [](QString conta) { return Store::instance().lerConexaoAutomatica(conta); };
    auto_.gravarEstado = [](QString conta, QString texto) -> QCoro::Task<bool> {
        co_return co_await Store::instance().gravarConexaoAutomatica(std::move(conta), std::move(texto));
    };
    auto_.conectar = [](DestinoAutomatico d) -> QCoro::Task<SessaoAutomatica> {
        co_return co_await AppState::instance()._conectarAutomatico(std::move(d));
    };
    auto_.ligadaPorPadrao = [](DestinoAutomatico d) {
        Store& s = Store::instance();
        return s.preferenciasCarregadas() && s.readSshLastConnection(d.host, d.porta, d.usuario).has_value();
    };
    // Every change of the automatic connections reaches this object's listeners.
    disconnect(&auto_, &ConexaoAutomatica::mudou, this, nullptr);
    connect(&auto_, &ConexaoAutomatica::mudou, this, [this] { notificar(); });
    // The task registry sees only conversations of the current local owner.
    Tarefas::instance().definirVisibilidade(
        [](const QString& id) { return AppState::instance().conversaVisivel(id); });
}

bool AppState::conversaVisivel(const QString& id) const {
    const QString dono = contaDasConversas();
    auto visivel = [&](const Conversation& c) {
        return c.id == id && app_state::pertenceAoDono(c.conta, dono);
    };
    if (conversaAtual && visivel(*conversaAtual)) return true;
    for (const Conversation& c : conversas)
        if (visivel(c)) return true;
    return false;
}

QCoro::Task<QString> AppState::keyOf(QString idDoPerfil) {
    if (auto it = chavesDaSessao.constFind(idDoPerfil); it != chavesDaSessao.constEnd()) co_return *it;
    std::optional<QString> guardada;
    try {
        guardada = co_await Store::instance().readKey(idDoPerfil);
    } catch (...) {
        guardada.reset();
    }
    co_return guardada.value_or(QString());
}

std::optional<ProviderProfile> AppState::syncProvider() const {
    for (const ProviderProfile& p : provedores)
        if (p.zuSync) return p;
    return std::nullopt;
}

QString AppState::contaDasConversas() const {
    Store& s = Store::instance();
    if (!s.preferenciasCarregadas()) return QString();
    return app_state::normalizarDono(s.contaLocal());
}

qint64 AppState::_agoraSeg() {
    return relogio::agoraMs() / 1000;
}

bool AppState::souAdmin() const {
    if (!conta) return false;
    return conta->role.toLower() == u"admin" || conta->plan == u"admin";
}

void AppState::reiniciarParaTeste() {
    for (const auto& s : std::as_const(sessoes)) {
        s->cancelada = true;
        s->cancelarTemporizadores();
    }
    chavesDaSessao.clear();
    frasesJaLegiveis.clear();
    provedoresQueSaemDoAr.clear();
    desvioNaGeracao = nullptr;
    provedores.clear();
    conversas.clear();
    conversaAtual.reset();
    mensagens.clear();
    geracaoDaAbertura = 0;
    busca.clear();
    limiteDaLista = 50;
    temMaisConversas = false;
    filtroDaLista.reset();
    filtroPublicado.reset();
    geracaoDaLista = 0;
    contagemPorProjeto.clear();
    projetosComConversas.reset();
    contaDosProjetosComConversas.reset();
    chatsSoltos = 0;
    agrupamento = models::Agrupamento::nenhum;
    gruposRecolhidos.clear();
    linhas.clear();
    pastasCompletadas.clear();
    projetosDaPagina.clear();
    paginaDosProjetos.clear();
    tamanhoDosProjetosDaPagina = -1;
    projetosUsadosNaConta.clear();
    retratoDosProjetosRemovidos.reset();
    projetosRemovidos.clear();
    modoEscolhido.clear();
    themeMode = QStringLiteral("system");
    sessoes.clear();
    filas = Filas{};
    filasParadas.clear();
    // Steps still on their way see their queues disposed and a new generation.
    const qint64 geracaoDasFilas = filasPrompts.geracao;
    filasPrompts.limpar();
    filasPrompts = EstadoFilasPrompts{};
    filasPrompts.geracao = geracaoDasFilas + 1;
    drenando = false;
    drenagem.reset();
    finalizacoesPendentes.clear();
    areasIsoladasPorMensagem.clear();
    retomadasPendentes.clear();
    encaminhamentosDeAviso.clear();
    retomadasRecusadas.clear();
    regrasDoProjetoAtivas.clear();
    avisosDoMotor.clear();
    conversasEmModoPlano.clear();
    planosEmAprovacao.clear();
    idsRemotosDasMensagens.clear();
    metadadosDePlanoEnviados.clear();
    trabalhadoresAcompanhados.clear();
    fimDeTarefaDaMissaoEmCurso.clear();
    missoesContinuando.clear();
    esperasDeProcessoVigiadas.clear();
    pulsoDasExecucoesExternas.reset();
    pulsoDoCanalExecutor.reset();
    consultandoCanalExecutor = false;
    conta.reset();
    avatarDaConta.reset();
    carregandoConta = false;
    geracaoDaConta = 0;
    saindoDaConta = false;
    sincronizando = false;
    erroDeSincronia.reset();
    conversasSincronizadas = 0;
    paginasSincronizadas = 0;
    paginasASincronizar = 0;
    eventosAoVivo = false;
    ligandoEventos = false;
    temporizadorDosEventos.reset();
    cursorDosEventos = 0;
    freioDoUso = FreioDeRecusa();
    freioDosEventos = FreioDeRecusa();
    if (assinaturaDosEventos) assinaturaDosEventos->disconnect();
    assinaturaDosEventos.reset();
    idAparelhoEmCurso.reset();
    ultimaConsultaDoUso.reset();
    usoNaBandeja.reset();
    naoLidas = 0;
    falhaDeRedeEm.reset();
    pulsoDoAparelho.reset();
    emPrimeiroPlano = true;
    sincronizandoAutomacoes = false;
    sincronizandoImportacoes = false;
    duplicadasJuntadas.clear();
    duplicadasDepoisDaFaxina = 0;
    projetoDaConversaNoEspaco.clear();
    conversasZuNoEspaco.clear();
    conversasCodigoNoEspaco.clear();
    quantidadeDeMemorias = 0;
    erroDasMemorias.clear();
    sincroniaDasMemorias = SincroniaCoalescida();
    compactando = false;
    resumos.clear();
    resumosEmCurso.clear();
    app_state::esquecerSincroniasDeResumo(*this);
    sincronizandoMcps = false;
    erroDosMcps.clear();
    projetosReconectando.clear();
    falhasDeSsh.clear();
    temporizadorDoReligador.reset();
    tentativasDoReligador = 0;
    conversaDoReligador.clear();
    disconnect(this, &AppState::mudou, this, &AppState::_vigiarContaDaAutoConexao);
    donoDaAutoConexao.reset();
    ConexaoAutomatica::instance().reiniciarParaTeste();
    textoOcrDaImagem.clear();
    marcasDeAnexo.clear();
    falhasRecentes.clear();
    encerrando = false;
    automacoesPodemRodar = false;
    _sincronizarGancho = nullptr;
    _ligarEspelho();
    _trabalhoAtivoParaTeste = -1;
    _valoresIniciais();
}
