#include "core/tarefas/tarefas.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <algorithm>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <csignal>
#include <unistd.h>

namespace {

// Ends the process group of a command task: a polite signal first, then a hard one.
QCoro::Task<> encerrarGrupo(std::shared_ptr<QProcess> processo) {
    if (processo->state() == QProcess::NotRunning) co_return;
    const pid_t grupo = pid_t(processo->processId());
    ::kill(-grupo, SIGTERM);
    const std::chrono::milliseconds prazo(3'000);
    auto proc = qCoro(processo.get());
    if (!co_await proc.waitForFinished(prazo)) {
        ::kill(-grupo, SIGKILL);
        co_await proc.waitForFinished(prazo);
    }
}

constexpr qsizetype kEventosGuardados = 200;
// Running workers allowed per delegating conversation and on this device.
constexpr int kTrabalhadoresPorConversa = 4;
constexpr int kTrabalhadoresNoAparelho = 8;

void adicionarEvento(Tarefa& t, QString tipo, QString rotulo, QString detalhe = {}) {
    t.eventos.append(
        EventoTarefa{std::move(tipo), std::move(rotulo), std::move(detalhe), relogio::agoraMs()});
    if (t.eventos.size() > kEventosGuardados) t.eventos.remove(0, t.eventos.size() - kEventosGuardados);
}

} // namespace

PerfilAgenteSnapshot PerfilAgenteSnapshot::doPerfil(const PerfilAgente& p) {
    PerfilAgenteSnapshot s;
    s.id = p.id;
    s.nome = p.nome;
    s.cor = p.cor;
    s.descricao = p.descricao;
    s.modoModelo = p.modoModelo;
    s.provedorId = p.provedorId;
    s.modelo = p.modelo;
    s.ferramentasPermitidas = p.ferramentasPermitidas;
    s.systemPrompt = p.systemPrompt;
    s.injetarAgentsMd = p.injetarAgentsMd;
    return s;
}

Tarefas& Tarefas::instance() {
    static Tarefas t;
    return t;
}

std::optional<Tarefa> Tarefas::porId(const QString& id) const {
    for (const Tarefa& t : _tarefas)
        if (t.id == id) return t;
    return std::nullopt;
}

bool Tarefas::pertenceAContaAtual(const Tarefa& tarefa) const {
    Store& s = Store::instance();
    return s.preferenciasCarregadas() && tarefa.donoLocal == s.chaveDoDonoDasTarefas();
}

QList<Tarefa> Tarefas::daContaAtual() const {
    QList<Tarefa> r;
    for (const Tarefa& t : _tarefas)
        if (pertenceAContaAtual(t)) r << t;
    return r;
}

QList<Tarefa> tarefas::tarefasParaAcompanhar(const QList<Tarefa>& lista, int limite, bool incluirAgentes) {
    QList<Tarefa> rodando, pausadas, outras;
    for (const Tarefa& t : lista) {
        if (!incluirAgentes && t.tipo != models::TipoTarefa::comando) continue;
        (t.estado == models::EstadoTarefa::rodando   ? rodando
         : t.estado == models::EstadoTarefa::pausada ? pausadas
                                                     : outras) << t;
    }
    QList<Tarefa> r = rodando + pausadas + outras;
    r.resize(std::min<qsizetype>(r.size(), std::clamp(limite, 0, 50)));
    return r;
}

std::optional<Tarefa> Tarefas::porConversaFilha(const QString& conversaId) const {
    if (conversaId.isEmpty()) return std::nullopt;
    for (const Tarefa& t : _tarefas)
        if (t.conversaFilhaId == conversaId) return t;
    return std::nullopt;
}

QCoro::Task<> Tarefas::registrarEventoDaConversaFilha(QString conversaId, QString tipo, QString rotulo,
                                                      QString detalhe) {
    if (conversaId.isEmpty()) co_return;
    for (Tarefa& t : _tarefas) {
        if (t.conversaFilhaId != conversaId) continue;
        adicionarEvento(t, std::move(tipo), std::move(rotulo), std::move(detalhe));
        Q_EMIT mudou();
        co_return;
    }
}

bool Tarefa::permiteFerramenta(const QString& nome) const {
    if (areaParalela && (nome == u"git_push" || nome == u"abrir_pr")) return false;
    if (ferramentasHerdadas && !ferramentasHerdadas->contains(nome)) return false;
    return !perfilAgente || perfilAgente->permiteFerramenta(nome);
}

bool Tarefas::conversaVisivel(const QString& conversaId) const {
    if (conversaId.isEmpty() || !_visivel) return false;
    return _visivel(conversaId);
}

Tarefa* Tarefas::_porIdEditavel(const QString& id) {
    for (Tarefa& t : _tarefas)
        if (t.id == id) return &t;
    return nullptr;
}

QCoro::Task<bool> Tarefas::parar(QString id) {
    using models::EstadoTarefa;
    Tarefa* t = _porIdEditavel(id);
    if (!t || (t->estado != EstadoTarefa::rodando && t->estado != EstadoTarefa::pausada)) co_return false;
    if (t->tipo == models::TipoTarefa::agente && cancelarAgente) {
        if (!pertenceAContaAtual(*t)) co_return false;
        const bool cancelou = co_await cancelarAgente(*t);
        // The list may have changed while the worker stopped.
        t = _porIdEditavel(id);
        if (!cancelou || !t) co_return false;
        t->estado = EstadoTarefa::parada;
        t->fim = relogio::agoraMs();
        t->saida += QStringLiteral("\n[agente cancelado por você]\n");
        adicionarEvento(*t, QStringLiteral("cancelamento"), QStringLiteral("Trabalho cancelado pela pessoa"));
        Q_EMIT mudou();
        co_return true;
    }
    // The state changes first, so the end of the process reads as a stop, not a failure.
    t->estado = EstadoTarefa::parada;
    if (t->tipo == models::TipoTarefa::comando) {
        t->fim = relogio::agoraMs();
        t->saida += QStringLiteral("\n[parada por você]\n");
    }
    Q_EMIT mudou();
    if (const auto processo = _processos.take(id)) co_await encerrarGrupo(processo);
    co_return true;
}

QCoro::Task<bool> Tarefas::orientar(QString id, QString texto) {
    using models::EstadoTarefa;
    Tarefa* t = _porIdEditavel(id);
    const QString aparado = texto.trimmed();
    if (!t || !pertenceAContaAtual(*t)) co_return false;
    if (t->tipo != models::TipoTarefa::agente || !orientarAgente || aparado.isEmpty() ||
        t->estado == EstadoTarefa::parada || t->areaParalela)
        co_return false;
    // The panels show the worker running at once; a refusal puts the old state back.
    const EstadoTarefa estadoAntes = t->estado;
    const std::optional<qint64> fimAntes = t->fim;
    t->estado = EstadoTarefa::rodando;
    t->fim.reset();
    const Tarefa copia = *t;
    Q_EMIT mudou();
    const bool aceitou = co_await orientarAgente(copia, aparado);
    if ((t = _porIdEditavel(id))) {
        if (aceitou) {
            t->saida += u"\n\n[orientação] "_qs + aparado + u"\n"_qs;
            adicionarEvento(*t, QStringLiteral("orientacao"), QStringLiteral("Orientação recebida"), aparado);
        } else {
            t->estado = estadoAntes;
            t->fim = fimAntes;
        }
    }
    Q_EMIT mudou();
    co_return aceitou;
}

QCoro::Task<bool> Tarefas::pausar(QString id) {
    using models::EstadoTarefa;
    Tarefa* t = _porIdEditavel(id);
    if (!t || !pertenceAContaAtual(*t)) co_return false;
    if (t->tipo != models::TipoTarefa::agente || t->estado != EstadoTarefa::rodando || !pausarAgente)
        co_return false;
    // Paused before the hook runs, so the worker's follower sees it and does not conclude.
    t->estado = EstadoTarefa::pausada;
    t->fim.reset();
    const bool pausou = co_await pausarAgente(*t);
    if ((t = _porIdEditavel(id))) {
        if (pausou)
            adicionarEvento(*t, QStringLiteral("pausa"), QStringLiteral("Trabalho pausado"));
        else
            t->estado = EstadoTarefa::rodando;
    }
    Q_EMIT mudou();
    co_return pausou;
}

QCoro::Task<bool> Tarefas::retomar(QString id) {
    using models::EstadoTarefa;
    Tarefa* t = _porIdEditavel(id);
    if (!t || !pertenceAContaAtual(*t)) co_return false;
    if (t->tipo != models::TipoTarefa::agente || t->estado != EstadoTarefa::pausada || !retomarAgente ||
        t->areaParalela)
        co_return false;
    const bool retomou = co_await retomarAgente(*t);
    if (!retomou || !(t = _porIdEditavel(id))) co_return false;
    t->estado = EstadoTarefa::rodando;
    t->fim.reset();
    adicionarEvento(*t, QStringLiteral("retomada"), QStringLiteral("Trabalho retomado"));
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<> Tarefas::pararTudo() {
    QStringList ids;
    for (const Tarefa& t : std::as_const(_tarefas))
        if (t.estado == models::EstadoTarefa::rodando && pertenceAContaAtual(t)) ids << t.id;
    for (const QString& id : std::as_const(ids))
        co_await parar(id);
}

void Tarefas::adotarTarefasConvidadas(const QString& de, const QString& para) {
    const QString chaveDe = Store::chaveDasTarefasDaConta(de);
    const QString chavePara = Store::chaveDasTarefasDaConta(para);
    const bool semDono = de.trimmed().isEmpty();
    bool mudouAlgo = false;
    for (Tarefa& t : _tarefas) {
        if (t.donoLocal != chaveDe && !(semDono && t.donoLocal.isEmpty())) continue;
        t.donoLocal = chavePara;
        mudouAlgo = true;
    }
    if (mudouAlgo) Q_EMIT mudou();
}

void Tarefas::terminar(const QString& id, models::EstadoTarefa estado, std::optional<int> codigoDeSaida) {
    for (Tarefa& t : _tarefas) {
        if (t.id != id) continue;
        t.estado = estado;
        t.codigoDeSaida = codigoDeSaida;
        const Tarefa copia = t;
        Q_EMIT mudou();
        if (_aoTerminar) _aoTerminar(copia);
        return;
    }
}

// ---- Command tasks

namespace tarefas {

QString rotuloDaConsultaDeTarefa(const Tarefa& t) {
    using models::EstadoTarefa;
    const int codigo = t.codigoDeSaida.value_or(0);
    QString estado;
    switch (t.estado) {
    case EstadoTarefa::rodando:
        estado = QStringLiteral("rodando");
        break;
    case EstadoTarefa::pausada:
        estado = QStringLiteral("pausada");
        break;
    case EstadoTarefa::terminou:
        estado = codigo != 0 ? QStringLiteral("falhou (saída %1)").arg(codigo) : QStringLiteral("concluída");
        break;
    case EstadoTarefa::falhou:
        estado = codigo != 0 ? QStringLiteral("falhou (saída %1)").arg(codigo) : QStringLiteral("falhou");
        break;
    case EstadoTarefa::parada:
        estado = QStringLiteral("parada");
        break;
    }
    return t.titulo + QStringLiteral(" — ") + estado;
}

} // namespace tarefas

Json Tarefa::resumo() const {
    Json r = Json::object();
    r["id"] = json::js(id);
    r["titulo"] = json::js(titulo);
    r["estado"] = json::js(models::nomeDe(estado));
    r["segundos"] = std::max<qint64>(0, (fim.value_or(relogio::agoraMs()) - inicio) / 1000);
    if (codigoDeSaida) r["codigo_saida"] = *codigoDeSaida;
    r["tipo"] = json::js(models::nomeDe(tipo));
    if (!modelo.isEmpty()) r["modelo"] = json::js(modelo);
    if (pid) r["pid"] = *pid;
    if (!escopo.isEmpty()) r["escopo"] = json::js(escopo);
    if (orcamentoTokens > 0) r["orcamento_tokens"] = orcamentoTokens;
    r["tokens_usados"] = 0;
    if (perfilAgente) r["perfil_agente"] = json::js(perfilAgente->nome);
    r["eventos"] = qint64(eventos.size());
    r["isolamento"] = json::js(nivelIsolamento);
    r["mecanismo_isolamento"] = json::js(mecanismoIsolamento);
    r["politica_rede"] = json::js(QString());
    return r;
}

QCoro::Task<Tarefa> Tarefas::iniciar(Zona zona, QString comando, QString conversaId, QString titulo,
                                     OpcoesDoComando opcoes) {
    if (opcoes.execucaoBasicaDeRevisao && !opcoes.protegerConclusao)
        throw ErroDeEstado(QStringLiteral("A execução básica de revisão exige conclusão protegida."));
    // A folder that is gone is no reason to run the command somewhere else.
    if (opcoes.pasta && !opcoes.pasta->trimmed().isEmpty() && !QFileInfo(*opcoes.pasta).isDir())
        throw ErroDeEstado(idioma::t(QStringLiteral("A pasta de trabalho não existe mais: ")) + *opcoes.pasta);
    // The same door as the terminal: a long command is no way around the command check.
    co_await Permissoes::instance().exigirComando(zona, Capacidade::terminalLocal, comando, opcoes.escopo);

    Tarefa t;
    t.id = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.conversaId = conversaId;
    t.donoLocal =
        Store::instance().preferenciasCarregadas() ? Store::instance().chaveDoDonoDasTarefas() : QString();
    t.tipo = models::TipoTarefa::comando;
    t.estado = models::EstadoTarefa::rodando;
    t.titulo = titulo.trimmed().isEmpty() ? comando : titulo.trimmed();
    t.comando = comando;
    t.comEscopo = !opcoes.escopo.isEmpty();
    t.escopo = opcoes.escopo;
    t.inicio = relogio::agoraMs();
    t.instancia = ++_proximaInstancia;
    t.duracaoEstimadaSegundos = opcoes.duracaoEstimadaSegundos;
    t.protegerConclusao = opcoes.protegerConclusao;
    t.execucaoBasicaDeRevisao = opcoes.execucaoBasicaDeRevisao;
    t.pastaDeTrabalho = opcoes.pasta && QFileInfo(*opcoes.pasta).isDir() ? *opcoes.pasta : pastas::inicio();

    // Released from the event loop: the last holder may be one of its own signal handlers.
    std::shared_ptr<QProcess> processo(new QProcess, [](QProcess* p) { p->deleteLater(); });
    processo->setProcessChannelMode(QProcess::MergedChannels);
    processo->setWorkingDirectory(t.pastaDeTrabalho);
    processo->setStandardInputFile(QProcess::nullDevice());
    // Its own process group: stopping the task ends every child it started.
    processo->setChildProcessModifier([] { ::setpgid(0, 0); });
    const QString id = t.id;
    QObject::connect(processo.get(), &QProcess::readyRead, this, [this, id, p = processo.get()] {
        const QByteArray lido = p->readAll();
        Tarefa* alvo = _porIdEditavel(id);
        if (!alvo || lido.isEmpty()) return;
        alvo->saida += QString::fromUtf8(lido);
        constexpr qsizetype kMaiorSaida = 4'000'000;
        if (alvo->saida.size() > kMaiorSaida) alvo->saida = alvo->saida.right(kMaiorSaida);
        alvo->ultimaSaida = relogio::agoraMs();
        Q_EMIT mudou();
    });
    QObject::connect(processo.get(), &QProcess::finished, this,
                     [this, id](int codigo, QProcess::ExitStatus status) {
                         const auto processo = _processos.take(id);
                         Tarefa* alvo = _porIdEditavel(id);
                         if (!alvo || alvo->estado != models::EstadoTarefa::rodando) return;
                         if (processo) alvo->saida += QString::fromUtf8(processo->readAll());
                         alvo->fim = relogio::agoraMs();
                         const bool normal = status == QProcess::NormalExit;
                         terminar(id, normal ? models::EstadoTarefa::terminou : models::EstadoTarefa::falhou,
                                  normal ? std::optional<int>(codigo) : std::nullopt);
                     });
    const QString shell = QFileInfo::exists(QStringLiteral("/bin/bash")) ? QStringLiteral("/bin/bash")
                                                                         : QStringLiteral("/bin/sh");
    processo->start(shell, {QStringLiteral("-c"), comando});
    if (!processo->waitForStarted(10'000))
        throw ErroDeEstado(QStringLiteral("A tarefa não começou: ") + processo->errorString());
    t.pid = processo->processId();
    adicionarEvento(t, QStringLiteral("inicio"), QStringLiteral("Comando iniciado"), comando);
    _processos.insert(id, processo);
    _tarefas.prepend(t);
    Q_EMIT mudou();
    co_return t;
}

// ---- Delegated workers

QCoro::Task<Tarefa> Tarefas::iniciarTrabalhador(QString conversaId, QString instrucao, QString titulo,
                                                OpcoesDoTrabalhador opcoes) {
    Store& store = Store::instance();
    const QString dono = store.chaveDoDonoDasTarefas();
    if (!executarAgente)
        throw ErroDeEstado(QStringLiteral("O executor de agentes ainda não foi inicializado."));

    int naConversa = 0;
    int noAparelho = 0;
    for (const Tarefa& t : std::as_const(_tarefas)) {
        if (t.tipo != models::TipoTarefa::agente || t.estado != models::EstadoTarefa::rodando) continue;
        ++noAparelho;
        if (t.conversaId == conversaId) ++naConversa;
    }
    if (naConversa >= kTrabalhadoresPorConversa)
        throw ErroDeEstado(QStringLiteral("Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele "
                                          "um deles antes de delegar outro."));
    if (noAparelho >= kTrabalhadoresNoAparelho)
        throw ErroDeEstado(QStringLiteral("O Lumora já tem 8 trabalhadores rodando neste aparelho. Aguarde "
                                          "ou cancele um deles antes de delegar outro."));

    std::optional<FotografiaDelegacao> fotografia;
    if (fotografarDelegacao) fotografia = co_await fotografarDelegacao(conversaId);

    std::optional<PerfilAgente> perfil;
    const QString nomeDoPerfil = opcoes.perfil.trimmed();
    if (!nomeDoPerfil.isEmpty()) {
        perfil = PerfisAgente::instance().resolver(nomeDoPerfil, fotografia ? fotografia->conta : QString(),
                                                   fotografia ? fotografia->projeto : QString());
        if (!perfil)
            throw ErroDeEstado(u"O perfil de agente \""_qs + nomeDoPerfil +
                               u"\" não existe ou não se aplica ao projeto desta conversa."_qs);
    }
    if (store.chaveDoDonoDasTarefas() != dono)
        throw ErroDeEstado(idioma::t(
            QStringLiteral("A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual.")));

    std::optional<PerfilAgenteSnapshot> snapshot;
    const QString provedorFixo = opcoes.provedorId.trimmed();
    const QString modeloFixo = opcoes.modelo.trimmed();
    if (!provedorFixo.isEmpty() && !modeloFixo.isEmpty()) {
        PerfilAgenteSnapshot s;
        s.id = perfil ? perfil->id : QStringLiteral("motor-da-automacao");
        s.nome = perfil ? perfil->nome : modeloFixo;
        s.cor = perfil ? perfil->cor : 0;
        s.descricao = perfil ? perfil->descricao : QString();
        s.modoModelo = ModeloPerfilAgente::fixo;
        s.provedorId = provedorFixo;
        s.modelo = modeloFixo;
        if (perfil) {
            s.ferramentasPermitidas = perfil->ferramentasPermitidas;
            s.systemPrompt = perfil->systemPrompt;
            s.injetarAgentsMd = perfil->injetarAgentsMd;
        }
        snapshot = s;
    } else if (perfil) {
        snapshot = PerfilAgenteSnapshot::doPerfil(*perfil);
    }

    Tarefa t;
    // Ids name the worker conversation too, so two delegations in one microsecond must
    // still get two.
    qint64 instante = relogio::agoraUs();
    while (porId(u"a"_qs + QString::number(instante)))
        ++instante;
    t.id = u"a"_qs + QString::number(instante);
    t.titulo = titulo.trimmed().isEmpty() ? QStringLiteral("Trabalho delegado") : titulo.trimmed();
    t.comando = instrucao.trimmed();
    t.conversaId = conversaId;
    t.donoLocal = dono;
    t.escopo = opcoes.escopo.trimmed().isEmpty() ? instrucao.trimmed() : opcoes.escopo.trimmed();
    t.estado = models::EstadoTarefa::rodando;
    t.tipo = models::TipoTarefa::agente;
    t.orcamentoTokens = std::max<qint64>(opcoes.orcamentoTokens, 0);
    t.perfilAgente = snapshot;
    if (fotografia) {
        QStringList unicas;
        for (const QString& f : std::as_const(fotografia->ferramentas))
            if (!unicas.contains(f)) unicas << f;
        t.ferramentasHerdadas = unicas;
    }
    t.permissoesHerdadas = opcoes.permissoesHerdadas;
    t.inicio = relogio::agoraMs();
    adicionarEvento(t, QStringLiteral("delegacao"), QStringLiteral("Trabalho delegado"), titulo.trimmed());
    t.instancia = ++_proximaInstancia;
    _tarefas.prepend(t);
    Q_EMIT mudou();

    // Parameters, not captures: they live in the coroutine's frame.
    auto rodar = [](Tarefas* tarefas, std::function<QCoro::Task<>(Tarefa)> executar,
                    Tarefa tarefa) -> QCoro::Task<> {
        std::exception_ptr falha;
        try {
            co_await executar(tarefa);
        } catch (...) {
            falha = std::current_exception();
        }
        if (!falha) co_return;
        const QString texto = depuracao::textoDoErro(falha);
        co_await tarefas->concluirAgente(tarefa, models::EstadoTarefa::falhou, texto);
    };
    assincrono::soltar(rodar(this, executarAgente, t),
                       QStringLiteral("[tarefas] trabalhador ") + t.id + u": "_qs);
    co_return t;
}

QCoro::Task<> Tarefas::vincularAgente(Tarefa tarefa, QString conversaFilhaId, QString modelo) {
    for (Tarefa& t : _tarefas) {
        if (t.id != tarefa.id) continue;
        if (t.areaParalela && (t.estado != models::EstadoTarefa::rodando || !pertenceAContaAtual(t)))
            throw ErroDeEstado(QStringLiteral("Tarefa interrompida antes de iniciar o executor."));
        t.conversaFilhaId = conversaFilhaId;
        t.modelo = modelo;
        adicionarEvento(t, QStringLiteral("inicio"), QStringLiteral("Executor iniciado"), modelo);
        Q_EMIT mudou();
        co_return;
    }
}

QCoro::Task<> Tarefas::concluirAgente(Tarefa tarefa, models::EstadoTarefa estado, QString texto,
                                      std::optional<QString> modelo) {
    using models::EstadoTarefa;
    for (Tarefa& t : _tarefas) {
        if (t.id != tarefa.id) continue;
        if ((t.estado == EstadoTarefa::parada || t.estado == EstadoTarefa::pausada) && estado != t.estado)
            co_return;
        t.estado = estado;
        t.fim = relogio::agoraMs();
        if (modelo && !modelo->isEmpty()) t.modelo = *modelo;
        if (!texto.isEmpty()) t.saida += texto;
        if (estado == EstadoTarefa::terminou)
            adicionarEvento(t, QStringLiteral("conclusao"), QStringLiteral("Trabalho concluído"));
        else
            adicionarEvento(t, QStringLiteral("falha"),
                            estado == EstadoTarefa::parada ? QStringLiteral("Trabalho cancelado")
                                                           : QStringLiteral("Trabalho falhou"));
        const Tarefa copia = t;
        Q_EMIT mudou();
        if (_aoTerminar && pertenceAContaAtual(copia)) _aoTerminar(copia);
        co_return;
    }
}

void Tarefas::definirIsolamento(const QString& id, QString pasta, QString alvo, QString nivel,
                                QString mecanismo) {
    for (Tarefa& t : _tarefas) {
        if (t.id != id) continue;
        t.pastaDeTrabalho = std::move(pasta);
        t.alvoIsolamento = std::move(alvo);
        t.nivelIsolamento = std::move(nivel);
        t.mecanismoIsolamento = std::move(mecanismo);
        Q_EMIT mudou();
        return;
    }
}

void Tarefas::_definirParaTeste(QList<Tarefa> tarefas) {
    for (Tarefa& t : tarefas)
        t.instancia = ++_proximaInstancia;
    _tarefas = std::move(tarefas);
    Q_EMIT mudou();
}

void Tarefas::reiniciarParaTeste() {
    // The processes of command tasks end with their tasks.
    for (const auto& processo : std::as_const(_processos))
        if (processo->state() != QProcess::NotRunning) ::kill(-pid_t(processo->processId()), SIGKILL);
    _processos.clear();
    _tarefas.clear();
    _visivel = nullptr;
    _aoTerminar = nullptr;
    executarAgente = nullptr;
    fotografarDelegacao = nullptr;
    orientarAgente = nullptr;
    pausarAgente = nullptr;
    retomarAgente = nullptr;
    cancelarAgente = nullptr;
    _protegendo = false;
    _protecoes = 0;
}

QCoro::Task<> Tarefas::protegerPcPorTravamento() {
    if (_protegendo) co_return;
    QStringList conversas;
    for (const MissaoLonga& m : MissoesLongas::instance().tudo())
        if (m.emAndamento()) conversas << m.conversaId;
    if (conversas.isEmpty()) co_return;
    _protegendo = true;
    ++_protecoes;
    const QString motivo = idioma::t(QStringLiteral("Modo foco ativado para proteger este computador."));
    try {
        for (const QString& c : conversas)
            co_await MissoesLongas::instance().pausar(c, motivo);
    } catch (...) {
    }
    _protegendo = false;
}
