/*
 * Keeps the task list in memory and moves each task through its states, from creation to end. A
 * delegated worker passes iniciarTrabalhador's limits, joins the front of the list and then runs
 * in the background or waits in the parallel queue; vincularAgente ties it to its own
 * conversation, registrarUsoAgente adds up its tokens and concluirAgente closes it. Methods find a
 * task by id or by worker conversation, edit it in place and emit mudou, and many also start a
 * save without waiting for it. References into the list don't survive a wait, so code that needs a
 * task after a co_await looks it up again or works on a copy. At shutdown encerrarJa ends the
 * local command processes before the shared maps are emptied.
 */
#include "core/tarefas/tarefas.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/nucleo/processo.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>

#include <csignal>
#include <unistd.h>

namespace {

constexpr qsizetype kEventosGuardados = 200;
// Running workers allowed per delegating conversation and on this device.
constexpr int kTrabalhadoresPorConversa = 4;
// Counts agent tasks in state rodando whatever their account, since the loop in iniciarTrabalhador
// doesn't look at the owner.
constexpr int kTrabalhadoresNoAparelho = 8;

// Stamps the event with the current time and drops the oldest ones past the limit: with 200 kept,
// the next append makes 201 and one is removed from the front. The count in resumo therefore stops
// growing at 200.
void adicionarEvento(Tarefa& t, QString tipo, QString rotulo, QString detalhe = {}) {
    t.eventos.append(
        EventoTarefa{std::move(tipo), std::move(rotulo), std::move(detalhe), relogio::agoraMs()});
    if (t.eventos.size() > kEventosGuardados) t.eventos.remove(0, t.eventos.size() - kEventosGuardados);
}

} // namespace

// Copies the profile by value, so a worker keeps the model, tools and prompt it was delegated with
// even when the profile is edited afterwards.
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

Tarefas::Tarefas(AnfitriaoDasTarefas& anfitriao) : _anfitriao(anfitriao) {}

// Answers a copy: changing it doesn't touch the list. Code that edits goes through _porIdEditavel.
std::optional<Tarefa> Tarefas::porId(const QString& id) const {
    for (const Tarefa& t : _tarefas)
        if (t.id == id) return t;
    return std::nullopt;
}

bool Tarefas::pertenceAContaAtual(const Tarefa& tarefa) const {
    // A record kept before tasks had owners is the account's that sees its conversation, or
    // this computer's when it has none.
    if (tarefa.donoLocal.isEmpty()) return tarefa.conversaId.isEmpty() || conversaVisivel(tarefa.conversaId);
    Store& s = _anfitriao.store();
    // Until the preferences are loaded a task with an owner belongs to nobody, so orientar and
    // trocarParadaEPausada refuse it.
    return s.preferenciasCarregadas() && tarefa.donoLocal == s.chaveDoDonoDasTarefas();
}

// Swaps exactly two states: `pausar` true takes parada to pausada, false takes pausada back to
// parada. A task in any other state, such as rodando or terminou, is left alone and the answer is
// false.
bool Tarefas::trocarParadaEPausada(const QString& id, bool pausar) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || t->tipo != models::TipoTarefa::agente || !pertenceAContaAtual(*t)) return false;
    const models::EstadoTarefa de = pausar ? models::EstadoTarefa::parada : models::EstadoTarefa::pausada;
    if (t->estado != de) return false;
    t->estado = pausar ? models::EstadoTarefa::pausada : models::EstadoTarefa::parada;
    Q_EMIT mudou();
    return true;
}

std::optional<Tarefa> Tarefas::porConversaFilha(const QString& conversaId) const {
    // A worker not linked yet has an empty conversaFilhaId, so an empty search would match the
    // first of those instead of nothing.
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

// Each layer can only take tools away, so a tool must pass all of them: a profile that lists
// git_push still can't use it in a parallel area. An absent ferramentasHerdadas sets no limit,
// while a present but empty one refuses every tool.
bool Tarefa::permiteFerramenta(const QString& nome) const {
    if (areaParalela && (nome == u"git_push" || nome == u"abrir_pr")) return false;
    if (revisaoSoLeitura && !ModoPlano::leituras().contains(nome)) return false;
    if (ferramentasHerdadas && !ferramentasHerdadas->contains(nome)) return false;
    return !perfilAgente || perfilAgente->permiteFerramenta(nome);
}

bool Tarefas::conversaVisivel(const QString& conversaId) const {
    if (conversaId.isEmpty()) return false;
    return _anfitriao.conversaVisivel(conversaId);
}

// The pointer goes into _tarefas and holds only until the list is changed or replaced. After a
// co_await it must be fetched again, as _orientar does.
Tarefa* Tarefas::_porIdEditavel(const QString& id) {
    for (Tarefa& t : _tarefas)
        if (t.id == id) return &t;
    return nullptr;
}

QCoro::Task<bool> Tarefas::orientar(QString id, QString texto) {
    co_return co_await _orientar(std::move(id), std::move(texto), false);
}

QCoro::Task<bool> Tarefas::orientarRevisao(QString id, QString texto) {
    co_return co_await _orientar(std::move(id), std::move(texto), true);
}

// Sends guidance to a worker and answers whether it was accepted. The checks all come before the
// first change, so a refusal there leaves the task untouched; a refusal by the agents is undone
// from the values saved before the call.
QCoro::Task<bool> Tarefas::_orientar(QString id, QString texto, bool revisao) {
    using models::EstadoTarefa;
    Tarefa* t = _porIdEditavel(id);
    const QString aparado = texto.trimmed();
    if (!t || !pertenceAContaAtual(*t)) co_return false;
    AgentesDasTarefas* agentes = _agentes(AgentesDasTarefas::Controle::orientar);
    if (t->tipo != models::TipoTarefa::agente || !agentes || aparado.isEmpty() ||
        t->estado == EstadoTarefa::parada)
        co_return false;
    // A parallel worker takes guidance only between runs, with its conversation and a free
    // slot: a running one is guided through its own run, a waiting one has not started.
    if (t->areaParalela && (t->aguardandoVaga || t->conversaFilhaId.isEmpty() ||
                            t->estado == EstadoTarefa::rodando || !temVagaParalela(*t)))
        co_return false;
    // The panels show the worker running at once; a refusal puts the old state back.
    const EstadoTarefa estadoAntes = t->estado;
    const std::optional<qint64> fimAntes = t->fim;
    const bool revisaoAntes = t->revisaoSoLeitura;
    t->estado = EstadoTarefa::rodando;
    t->fim.reset();
    // Set before the worker sees the text: its first tool call already reads only. The
    // person's own guidance lifts it.
    t->revisaoSoLeitura = revisao;
    // The agents get a copy taken after the state and the read-only flag were set, so it carries
    // both, and it stays valid however the list changes during the wait.
    const Tarefa copia = *t;
    Q_EMIT mudou();
    const bool aceitou = co_await agentes->orientar(copia, aparado);
    // The list may have changed while the agents answered, so the task is looked up again; if it
    // is gone, only the answer is passed on.
    if ((t = _porIdEditavel(id))) {
        if (aceitou) {
            t->saida += u"\n\n[orientação] "_qs + aparado + u"\n"_qs;
            adicionarEvento(*t, QStringLiteral("orientacao"), QStringLiteral("Orientação recebida"), aparado);
            // Saved, so a restart finds the event and a reviewing worker still reading only.
            assincrono::soltar(persistir(), QStringLiteral("[tarefas] falha ao persistir: "));
        } else {
            t->estado = estadoAntes;
            t->fim = fimAntes;
            t->revisaoSoLeitura = revisaoAntes;
        }
    }
    Q_EMIT mudou();
    co_return aceitou;
}

// Moves the tasks of account `de` to account `para` by rewriting their owner key. With a blank
// `de`, records that have no owner are taken along too. When nothing matches, nothing is saved or
// announced.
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
    if (!mudouAlgo) return;
    assincrono::soltar(persistir(), QStringLiteral("[tarefas] falha ao persistir: "));
    Q_EMIT mudou();
}

void Tarefas::terminar(const QString& id, models::EstadoTarefa estado, std::optional<int> codigoDeSaida) {
    for (Tarefa& t : _tarefas) {
        if (t.id != id) continue;
        t.estado = estado;
        t.codigoDeSaida = codigoDeSaida;
        // The copy is taken before the save and the signal, because whatever reacts to them may
        // change the list and leave `t` dangling. The return right after keeps the loop from going
        // on over a changed list.
        const Tarefa copia = t;
        assincrono::soltar(persistir(), QStringLiteral("[tarefas] falha ao persistir: "));
        Q_EMIT mudou();
        _anfitriao.tarefaTerminou(copia);
        return;
    }
}

// ---- Command tasks

namespace tarefas {

// The exit code outranks the state: a task in terminou with code 2 reads "falhou (saída 2)", and
// only code 0 or a missing code reads "concluída". A falhou task without a code reads just
// "falhou".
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

// Optional facts are left out rather than written as null, so a reader must test for the key. A
// missing orcamento_tokens means the task has no token limit.
Json Tarefa::resumo() const {
    Json r = Json::object();
    r["id"] = json::js(id);
    r["titulo"] = json::js(titulo);
    r["estado"] = json::js(models::nomeDe(estado));
    // Whole seconds, rounded down: 1999 ms gives 1. A negative duration, possible when the clock
    // is set back, gives 0.
    r["segundos"] = std::max<qint64>(0, duracaoMs() / 1000);
    if (codigoDeSaida) r["codigo_saida"] = *codigoDeSaida;
    r["tipo"] = json::js(models::nomeDe(tipo));
    if (!modelo.isEmpty()) r["modelo"] = json::js(modelo);
    if (pid) r["pid"] = *pid;
    if (!escopo.isEmpty()) r["escopo"] = json::js(escopo);
    if (orcamentoTokens > 0) r["orcamento_tokens"] = orcamentoTokens;
    r["tokens_usados"] = tokensUsados;
    if (perfilAgente) r["perfil_agente"] = json::js(perfilAgente->nome);
    r["eventos"] = qint64(eventos.size());
    r["isolamento"] = json::js(nivelIsolamento);
    r["mecanismo_isolamento"] = json::js(mecanismoIsolamento);
    r["politica_rede"] = json::js(politicaRede);
    return r;
}

// ---- Delegated workers

QCoro::Task<Tarefa> Tarefas::iniciarTrabalhador(QString conversaId, QString instrucao, QString titulo,
                                                OpcoesDoTrabalhador opcoes) {
    Store& store = _anfitriao.store();
    // Taken before the first wait and compared again after it, so the task is filed under the
    // account that asked for it.
    const QString dono = store.chaveDoDonoDasTarefas();
    if (!_agentes(AgentesDasTarefas::Controle::executar))
        throw ErroDeEstado(QStringLiteral("O executor de agentes ainda não foi inicializado."));

    // A parallel task waits in its queue, which has limits of its own.
    const std::optional<AreaGitParalela> area = opcoes.areaParalela;
    // Both counts stay at zero when the new task is a parallel one, so the limits below never stop
    // it. Parallel tasks already running do count against an ordinary new one.
    int naConversa = 0;
    int noAparelho = 0;
    for (const Tarefa& t : std::as_const(_tarefas)) {
        if (area || t.tipo != models::TipoTarefa::agente || t.estado != models::EstadoTarefa::rodando)
            continue;
        ++noAparelho;
        if (t.conversaId == conversaId) ++naConversa;
    }
    if (naConversa >= kTrabalhadoresPorConversa)
        throw ErroDeEstado(QStringLiteral("Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele "
                                          "um deles antes de delegar outro."));
    if (noAparelho >= kTrabalhadoresNoAparelho)
        throw ErroDeEstado(QStringLiteral("O Lumora já tem 8 trabalhadores rodando neste aparelho. Aguarde "
                                          "ou cancele um deles antes de delegar outro."));

    // What the delegating conversation may use at this moment. It stays empty when the agents
    // don't answer this control; then the profile is resolved without account or project and the
    // worker gets no inherited tool limit.
    std::optional<FotografiaDelegacao> fotografia;
    if (AgentesDasTarefas* agentes = _agentes(AgentesDasTarefas::Controle::fotografar))
        fotografia = co_await agentes->fotografar(conversaId);

    std::optional<PerfilAgente> perfil;
    const QString nomeDoPerfil = opcoes.perfil.trimmed();
    if (!nomeDoPerfil.isEmpty()) {
        perfil = _anfitriao.perfis().resolver(nomeDoPerfil, fotografia ? fotografia->conta : QString(),
                                              fotografia ? fotografia->projeto : QString());
        if (!perfil)
            throw ErroDeEstado(u"O perfil de agente \""_qs + nomeDoPerfil +
                               u"\" não existe ou não se aplica ao projeto desta conversa."_qs);
    }
    // The wait above gives the person time to switch accounts. Throwing here comes before anything
    // is added to the list, so nothing has to be undone.
    if (store.chaveDoDonoDasTarefas() != dono)
        throw ErroDeEstado(idioma::t(
            QStringLiteral("A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual.")));

    std::optional<PerfilAgenteSnapshot> snapshot;
    const QString provedorFixo = opcoes.provedorId.trimmed();
    const QString modeloFixo = opcoes.modelo.trimmed();
    // A fixed engine needs both provider and model; one alone is ignored and the profile, if any,
    // decides. With both, they replace the profile's model but its tools, prompt and AGENTS.md
    // choice are kept. Without a profile the snapshot is named after the model.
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
    // Steps forward until the id is free: if a1000 is taken the task becomes a1001. A parallel
    // task takes its id from its area instead.
    while (porId(u"a"_qs + QString::number(instante)))
        ++instante;
    t.id = area ? u"p"_qs + area->id : u"a"_qs + QString::number(instante);
    t.titulo = titulo.trimmed().isEmpty() ? QStringLiteral("Trabalho delegado") : titulo.trimmed();
    t.comando = instrucao.trimmed();
    t.conversaId = conversaId;
    t.donoLocal = dono;
    t.escopo = opcoes.escopo.trimmed().isEmpty() ? instrucao.trimmed() : opcoes.escopo.trimmed();
    // A parallel task starts paused with aguardandoVaga set, so it isn't counted as running until
    // the queue starts it.
    t.estado = area ? models::EstadoTarefa::pausada : models::EstadoTarefa::rodando;
    t.tipo = models::TipoTarefa::agente;
    t.remota = false;
    if (area) {
        t.areaParalela = true;
        t.areaGit = area;
        t.aguardandoVaga = true;
        t.pastaDeTrabalho = area->caminho;
    }
    // A negative budget becomes 0, which registrarUsoAgente reads as no limit.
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
    // Goes to the front, so the list runs newest first. Inserting can move the elements, which
    // makes earlier pointers into the list invalid.
    _tarefas.prepend(t);
    assincrono::soltar(persistir(), QStringLiteral("[tarefas] falha ao persistir: "));
    Q_EMIT mudou();

    if (area)
        _soltarDespacho();
    else
        _executarNoFundo(t);
    co_return t;
}

// Starts the worker without waiting for it. Anything thrown, including the lack of an executor,
// ends in concluirAgente, so the task is marked falhou instead of staying in rodando for good.
void Tarefas::_executarNoFundo(const Tarefa& t) {
    // Parameters, not captures: they live in the coroutine's frame.
    auto rodar = [](Tarefas* tarefas, AgentesDasTarefas* agentes, Tarefa tarefa) -> QCoro::Task<> {
        // Held outside the try because C++ doesn't allow co_await inside a catch block, and
        // recording the failure needs one.
        std::exception_ptr falha;
        try {
            if (!agentes) throw ErroDeEstado(QStringLiteral("O executor de agentes ainda não foi inicializado."));
            co_await agentes->executar(tarefa);
        } catch (...) {
            falha = std::current_exception();
        }
        if (!falha) co_return;
        const QString texto = depuracao::textoDoErro(falha);
        co_await tarefas->concluirAgente(tarefa, models::EstadoTarefa::falhou, texto, std::nullopt, texto);
    };
    assincrono::soltar(rodar(this, _agentes(AgentesDasTarefas::Controle::executar), t),
                       QStringLiteral("[tarefas] trabalhador ") + t.id + u": "_qs);
}

// Null both when there are no agents and when they don't handle this control, so callers need a
// single test.
AgentesDasTarefas* Tarefas::_agentes(AgentesDasTarefas::Controle controle) const {
    AgentesDasTarefas* agentes = _anfitriao.agentes();
    return agentes && agentes->responde(controle) ? agentes : nullptr;
}

void Tarefas::_soltarDespacho() {
    assincrono::soltar(despacharParalelas(), QStringLiteral("[tarefas] fila paralela: "));
}

// Adds tokens to the worker of this conversation and answers whether its budget is reached. With a
// budget of 1000 and 900 used, 150 more makes 1050 and answers true, as does each later call while
// the budget stands. Unknown conversations and counts below 1 answer false and change nothing.
QCoro::Task<bool> Tarefas::registrarUsoAgente(QString conversaId, qint64 tokens) {
    Tarefa* t = nullptr;
    for (Tarefa& x : _tarefas)
        if (!conversaId.isEmpty() && x.conversaFilhaId == conversaId &&
            x.tipo == models::TipoTarefa::agente) {
            t = &x;
            break;
        }
    if (!t || tokens < 1) co_return false;
    // Copied because the save below suspends, and `t` may no longer be valid when pausar needs the
    // id.
    const QString id = t->id;
    t->tokensUsados += tokens;
    const bool atingiu = t->orcamentoTokens >= 1 && t->tokensUsados >= t->orcamentoTokens;
    const bool rodando = t->estado == models::EstadoTarefa::rodando;
    if (atingiu && rodando)
        adicionarEvento(*t, QStringLiteral("orcamento"), QStringLiteral("Orçamento de tokens atingido"),
                        QString::number(t->tokensUsados) + u"/"_qs + QString::number(t->orcamentoTokens));
    Q_EMIT mudou();
    co_await persistir();
    // The pause comes after the save, so the tokens that caused it are handed over for saving
    // first.
    if (atingiu && _agentes(AgentesDasTarefas::Controle::pausar)) co_await pausar(id);
    co_return atingiu;
}

QCoro::Task<> Tarefas::vincularAgente(Tarefa tarefa, QString conversaFilhaId, QString modelo) {
    for (Tarefa& t : _tarefas) {
        if (t.id != tarefa.id) continue;
        // A parallel task can be stopped, or the account changed, between leaving the queue and
        // getting its conversation. Throwing keeps such a task from being linked and tells the
        // caller not to go on.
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
                                      std::optional<QString> modelo, QString causa) {
    using models::EstadoTarefa;
    for (Tarefa& t : _tarefas) {
        if (t.id != tarefa.id) continue;
        // A stop or pause wins over a late result: a worker that finishes after being cancelled
        // arrives with terminou, finds parada and is ignored. Arriving with the same state passes,
        // so the end time and text are still recorded.
        if ((t.estado == EstadoTarefa::parada || t.estado == EstadoTarefa::pausada) && estado != t.estado)
            co_return;
        t.estado = estado;
        t.fim = relogio::agoraMs();
        if (modelo && !modelo->isEmpty()) t.modelo = *modelo;
        if (!texto.isEmpty()) t.escrever(texto);
        if (estado == EstadoTarefa::terminou)
            adicionarEvento(t, QStringLiteral("conclusao"), QStringLiteral("Trabalho concluído"));
        else if (estado == EstadoTarefa::parada)
            adicionarEvento(t, QStringLiteral("falha"), QStringLiteral("Trabalho cancelado"));
        else
            adicionarEvento(t, QStringLiteral("falha"), QStringLiteral("Trabalho falhou"),
                            RedatorDeSegredos::redigir(causa.trimmed()));
        // Used after the save and the signal, which may change the list. The end is announced only
        // when the task belongs to the account in use, but the queue is tried either way, since a
        // slot is free whoever owned it.
        const Tarefa copia = t;
        assincrono::soltar(persistir(), QStringLiteral("[tarefas] falha ao persistir: "));
        Q_EMIT mudou();
        if (pertenceAContaAtual(copia)) _anfitriao.tarefaTerminou(copia);
        // A slot of the parallel queue may have been freed.
        _soltarDespacho();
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

void Tarefas::definirParaTeste(QList<Tarefa> tarefas) {
    // Each record gets a fresh instance number, continuing the count that iniciarTrabalhador uses.
    for (Tarefa& t : tarefas)
        t.instancia = ++_proximaInstancia;
    _tarefas = std::move(tarefas);
    Q_EMIT mudou();
}

// Drops everything held in memory about tasks, without touching what was saved. encerrarJa also
// ends with it, after the processes are gone or their time is up.
void Tarefas::esquecerParaTeste() {
    // Stopped before the maps are emptied, so no monitor fires for a task that is no longer there.
    for (const auto& timer : std::as_const(_monitores))
        timer->parar();
    _monitores.clear();
    // A launcher still running goes on as it would across a restart, until it has ended.
    for (const auto& processo : std::as_const(_processos)) {
        // Disconnected first, so a launcher that ends later can't call back into state already
        // cleared; the next line keeps the object alive until that end.
        QObject::disconnect(processo.get(), nullptr, this, nullptr);
        nucleo::Processo::guardarAteOFim(processo);
    }
    _processos.clear();
    _grupos.clear();
    _codigosProtegidos.clear();
    _conclusaoProtegida.clear();
    _verificando.clear();
    _sendoParadas.clear();
    _codigosRecebidos.clear();
    _ultimaFalhaMonitor.clear();
    _saidaLida.clear();
    _ticketsDeCheckpoint.clear();
    _ultimaMedicaoDisco.clear();
    _ultimaMedicaoMemoria.clear();
    _ultimaMedicaoCpu.clear();
    _ultimaContagemProcessos.clear();
    _excessosDeCpu.clear();
    _leiturasDeCpu.clear();
    _tarefas.clear();
    _redacoesAdiadas.clear();
}

void Tarefas::encerrarJa() {
    // The processes of command tasks end with their tasks: every process of the launcher's
    // tree (a protected task's own group and detached descendants carry its mark), each
    // signalled only while it is still the process seen.
    for (const Tarefa& t : std::as_const(_tarefas)) {
        // Only local command tasks with a pid and still running or paused have processes to end
        // here; remote tasks and workers are passed over.
        if (t.tipo != models::TipoTarefa::comando || t.remota || !t.pid ||
            (t.estado != models::EstadoTarefa::rodando && t.estado != models::EstadoTarefa::pausada))
            continue;
        // A task with its launcher object is stopped through it. One known only by its saved pid
        // has none and goes through the loop below.
        if (const auto processo = _processos.value(t.id)) {
            processo->pararJa(3'000);
            continue;
        }
        // At most 150 rounds with 20 ms between them, about 3 seconds per task. The members are
        // read again each round, so children born after the last signal are caught too, and the
        // loop ends as soon as none is left.
        for (int vez = 0; vez < 150; ++vez) {
            const QList<nucleo::Membro> membros =
                nucleo::membrosDe(*t.pid, t.inicioDoPid.value_or(0), t.marcaDaArvore);
            if (membros.isEmpty()) break;
            for (const nucleo::Membro& m : membros) {
                nucleo::sinalizarSeMesmo(m.pid, m.inicio, SIGKILL);
                nucleo::sinalizarSeMesmo(m.pid, m.inicio, SIGCONT);
            }
            ::usleep(20'000);
        }
    }
    // Waits up to 2 seconds for each launcher before the cleanup below lets go of them. This
    // blocks the calling thread, as the loop above does.
    for (const auto& processo : std::as_const(_processos))
        processo->esperarFimAqui(2'000);
    esquecerParaTeste();
}
