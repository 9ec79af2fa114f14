// Delegated workers: the hidden child conversation a delegation runs in, following it to
// its end, and the boot's hooks that let the tasks service, the team coordinator and the
// automations start workers without knowing the central state object; the end of a task
// (missions, teams, the desktop notice), the long-task policy and the companion fence a
// background worker runs in.

#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/servicos.h"

#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/isolamento/isolamento_git.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "data/db.h"
#include "equipe/coordenador_equipes.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/sinapses_estado.h"

#include <algorithm>

namespace {

// An automation of a companion's routine that talks in this conversation.
bool rotinaDeSinapseNaConversa(const QString& conversaId) {
    // Second sign that a conversation belongs to a companion, for naCercaDaSinapse(): the
    // conversation's own origin may not say so while a routine still points at it.
    for (const Automacao& a : servicos::automacoes().todas())
        if (!a.sinapseId.isEmpty() && a.conversaId == conversaId) return true;
    return false;
}

} // namespace

namespace {

// How often a follower looks whether the worker conversation went idle.
constexpr qint64 kPassoDoAcompanhamentoMs = 60;

// Part of the child's system prompt, placed after the parent's prompt and the profile, and before
// the task's scope and token budget.
const QString kInstrucaoDoTrabalhador = QStringLiteral(
    "Você é um trabalhador interno em segundo plano, delegado pela conversa principal. Execute somente a "
    "instrução recebida, usando as mesmas ferramentas, permissões, projeto e conectores dela. Não crie "
    "outros trabalhadores. Antes de concluir, confira o resultado e responda com um resumo objetivo, "
    "evidências/testes e qualquer bloqueio real. A pessoa acompanha e pode orientar ou cancelar pelo "
    "painel Tarefas.");

} // namespace

// ---- Delegating conversation and snapshot

TrabalhadoresDaConversa::TrabalhadoresDaConversa(AnfitriaoDosTrabalhadores& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

TrabalhadoresDaConversa::~TrabalhadoresDaConversa() = default;

void TrabalhadoresDaConversa::pararPulsos() {
    servicos::execucoesExternas().pararReconciliacaoPeriodica();
}

QCoro::Task<Conversation> TrabalhadoresDaConversa::_conversaQueDelegou(QString id) {
    // The open conversation's copy in memory wins over the stored one. A conversation found in
    // neither place throws, so callers get a real conversation and need no empty case.
    if (const std::optional<Conversation> aberta = _anfitriao.conversaSeAberta(id)) co_return *aberta;
    const std::optional<Conversation> guardada = co_await servicos::db().getConversation(id);
    if (!guardada)
        throw ErroDeEstado(QStringLiteral("A conversa que delegou este trabalho não existe mais."));
    co_return *guardada;
}

QCoro::Task<FotografiaDelegacao> TrabalhadoresDaConversa::_fotografarDelegacao(QString conversaId) {
    const Conversation conversa = co_await _conversaQueDelegou(conversaId);
    std::optional<ProviderProfile> provedor;
    const QList<ProviderProfile> perfis = _anfitriao.provedores();
    for (const ProviderProfile& p : perfis)
        if (p.id == conversa.providerId) provedor = p;
    // The conversation's own model comes first, then the default of its provider. With model "a"
    // in the conversation and "b" in the provider the result is "a"; with the conversation's empty
    // it is "b"; with no provider found either, it is empty.
    const QString modelo = (!conversa.model.isEmpty() ? conversa.model
                            : provedor                ? provedor->model
                                                      : QString())
                               .trimmed();
    FotografiaDelegacao f;
    // A ZU conversation, or one whose provider is no longer listed, gets an empty tool list.
    // Repeated names are dropped and the first occurrence keeps its place.
    if (provedor && !conversa.zu)
        for (const QString& oferecida : _anfitriao.nomesDasFerramentasPara(*provedor, modelo, conversa))
            if (!f.ferramentas.contains(oferecida)) f.ferramentas << oferecida;
    const QString conta = conversa.conta.trimmed();
    // Trimmed and lowercased so that the same account written in two ways compares equal. A
    // conversation without an account counts as the local one.
    f.conta = (conta.isEmpty() ? servicos::store().contaLocal() : conta).trimmed().toLower();
    f.projeto = conversa.projeto.trimmed();
    co_return f;
}

// ---- Running a worker

QCoro::Task<> TrabalhadoresDaConversa::_executarTrabalhador(Tarefa tarefa, Zona zona) {
    // Turns a task into a hidden child conversation and follows it to its end. Everything that can
    // refuse the work (a ZU parent, another account, a lost work area, a missing provider) comes
    // before the first write, so a refusal leaves no child behind.
    const Conversation pai = co_await _conversaQueDelegou(tarefa.conversaId);
    if (pai.zu)
        throw ErroDeEstado(
            QStringLiteral("A ZU usa o ciclo próprio da VPS e não abre trabalhadores locais."));
    Tarefas& tarefas = servicos::tarefas();
    if (!tarefas.pertenceAContaAtual(tarefa)) throw FalhaGitParalelo(QStringLiteral("conta"));
    // A parallel task runs only once the queue started it, in a work area that still holds.
    if (tarefa.areaParalela) {
        // The queue's current record decides, not the copy received. A task that is gone, is not
        // running or has no work area ends quietly here, without an error.
        const std::optional<Tarefa> agora = tarefas.porId(tarefa.id);
        if (!agora || agora->estado != models::EstadoTarefa::rodando || !agora->areaGit) co_return;
        const GitParalelo git;
        const AreaGitParalela area = *agora->areaGit;
        co_await git.validar(area);
        // Validating the area suspends, and meanwhile the task may have been stopped or the
        // account switched. So it is read a second time: a missing task or another account throws,
        // while a task that merely left the running state returns quietly.
        const std::optional<Tarefa> depois = tarefas.porId(tarefa.id);
        if (!depois || !tarefas.pertenceAContaAtual(*depois)) throw FalhaGitParalelo(QStringLiteral("conta"));
        if (depois->estado != models::EstadoTarefa::rodando) co_return;
        // From here on the fresh record is used, including its work area, its scope and its
        // profile.
        tarefa = *depois;
    }

    const QString projeto = pai.projeto;
    // With a Git area the worker's folder is the area's path; without one it is the parent's
    // project, which may be empty. The isolation key next to it falls back to the parent's id, so
    // two conversations without a project do not share a key.
    const QString pasta = tarefa.areaGit ? tarefa.areaGit->caminho : projeto;
    tarefas.definirIsolamento(tarefa.id, pasta, projeto.isEmpty() ? pai.id : projeto,
                              projeto.isEmpty() ? QStringLiteral("conversa técnica isolada")
                                                : QStringLiteral("projeto isolado por conversa"),
                              tarefa.areaGit       ? QStringLiteral("worktree Git persistente")
                              : projeto.isEmpty() ? QStringLiteral("conversa filha persistente")
                                                  : QStringLiteral("checkpoint e worktree quando disponível"));

    QString provedorId = pai.providerId;
    QString modelo = pai.model;
    const std::optional<PerfilAgenteSnapshot>& perfil = tarefa.perfilAgente;
    // Just a profile with a fixed model replaces the provider and model; with any other mode the
    // child keeps the parent's.
    if (perfil && perfil->modoModelo == ModeloPerfilAgente::fixo) {
        const QList<ProviderProfile> perfis = _anfitriao.provedores();
        // Checked before the child is stored, so a profile whose provider was removed fails with a
        // readable sentence rather than halfway through a turn.
        const bool configurado = std::any_of(perfis.cbegin(), perfis.cend(), [&](const ProviderProfile& p) {
            return p.id == perfil->provedorId;
        });
        if (!configurado)
            throw ErroDeEstado(u"O provedor fixado no perfil \""_qs + perfil->nome +
                               u"\" não está mais configurado neste aparelho."_qs);
        provedorId = perfil->provedorId;
        modelo = perfil->modelo;
    }

    // Order of the child's prompt: parent's prompt, profile name and description, profile prompt,
    // the worker instruction, scope, budget. Parts that do not apply are left out or come in
    // empty.
    QStringList partes{pai.systemPrompt.trimmed()};
    if (perfil) {
        QString aplicado = u"Perfil de agente aplicado: "_qs + perfil->nome + u"."_qs;
        if (!perfil->descricao.trimmed().isEmpty()) aplicado += u" "_qs + perfil->descricao.trimmed();
        partes << aplicado << perfil->systemPrompt.trimmed();
    }
    partes << kInstrucaoDoTrabalhador;
    if (!tarefa.escopo.trimmed().isEmpty())
        partes << u"Escopo obrigatório desta delegação: "_qs + tarefa.escopo.trimmed();
    if (tarefa.orcamentoTokens > 0)
        partes
            << u"Orçamento máximo desta delegação: "_qs + QString::number(tarefa.orcamentoTokens) +
                   u" tokens. Ao alcançar o limite, pare no próximo checkpoint seguro e relate o que falta."_qs;
    // Drops the empty parts, such as a parent without a prompt, which would otherwise leave blank
    // paragraphs after the join.
    partes.removeAll(QString());

    const qint64 agora = app_state::nowMs();
    // The task's id doubles as the child conversation's id, so running the same task again writes
    // over the same conversation instead of adding another.
    Conversation filha(tarefa.id, tarefa.titulo, provedorId, modelo, agora, agora, pai.conta);
    filha.tituladaPorIa = true;
    filha.systemPrompt = partes.join(u"\n\n"_qs);
    filha.temperature = pai.temperature;
    filha.thinking = pai.thinking;
    filha.web = pai.web;
    filha.webMode = pai.webMode;
    filha.vision = pai.vision;
    filha.projeto = pai.projeto;
    // A parallel task works in a Git area, so its child is in code mode even when the parent is
    // not.
    filha.codigo = tarefa.areaParalela || pai.codigo;
    filha.zu = false;
    filha.sincroniza = false;
    // This flag and conversaPaiId below are what mensagensDoTrabalhador() checks before it shows
    // the messages; a child stored without them would look empty there.
    filha.segundoPlano = true;
    filha.origem = pai.origem == u"sinapse" ? pai.origem : QString();
    filha.conversaPaiId = pai.id;
    filha.estadoSegundoPlano = QStringLiteral("rodando");
    co_await servicos::db().upsertConversation(filha);

    // The command becomes the child's first user message and has to be stored before the follower
    // starts, since the follower reads the request to answer back from the database.
    Message primeira(app_state::newId(), filha.id, QStringLiteral("user"),
                     {ContentPart::text(tarefa.comando)}, agora, agora);
    co_await servicos::db().upsertMessage(primeira);

    Store& store = servicos::store();
    // The MCP choice is kept per conversation, so the parent's is copied under the child's id.
    // When the parent has none, no entry is written for the child.
    MapaDeListas escolhidos = store.mcpsPorConversa();
    if (!escolhidos.value(pai.id).isEmpty()) {
        escolhidos.insert(filha.id, escolhidos.value(pai.id));
        co_await store.setMcpsPorConversa(escolhidos);
    }
    const QSet<QString> cravados = _anfitriao.mcpsCravadosDe(pai);
    if (!cravados.isEmpty()) {
        // A QSet has no fixed iteration order; sorting makes the stored list the same for the same
        // servers.
        QStringList lista(cravados.cbegin(), cravados.cend());
        lista.sort();
        MapaDeListas todos = store.mcpsCravados();
        todos.insert(filha.id, lista);
        co_await store.setMcpsCravados(todos);
    }

    // Linking comes first because the follower returns only when the worker is idle; linked
    // afterwards, the task would have no worker conversation for as long as the work lasts.
    co_await tarefas.vincularAgente(tarefa, filha.id, filha.model);
    co_await _acompanharTrabalhador(std::move(tarefa), std::move(filha), true, std::move(zona));
}

// ---- Following a worker

QCoro::Task<> TrabalhadoresDaConversa::_acompanharTrabalhador(Tarefa tarefa, Conversation trabalhador, bool gerar,
                                                              Zona zona) {
    // One follower per worker. There is no await between the test and the insert, so two calls
    // cannot both get in. A second one returns at once, which is what happens when a person guides
    // a worker still being followed, and the first goes on to conclude the task once.
    const QString id = trabalhador.id;
    if (_trabalhadoresAcompanhados.contains(id)) co_return;
    _trabalhadoresAcompanhados.insert(id);
    std::exception_ptr falha;
    try {
        // True for a new worker, whose request is answered right here. Guiding and resuming pass
        // false, because enviarEm() has already taken their prompt.
        if (gerar) {
            std::optional<Message> pedido;
            const QList<Message> mensagens = co_await servicos::db().listMessages(id);
            // The loop keeps the last match, so the latest user message that is not still waiting
            // in the queue is the one answered.
            for (const Message& m : mensagens)
                if (m.role == u"user" && m.status != QLatin1String(models::statusNaFila)) pedido = m;
            if (pedido) co_await _anfitriao.gerar(trabalhador, *pedido, zona);
        }
        // Both conditions are needed: between two queued prompts the conversation may be free for
        // a moment while its queue is still moving, and concluding then would report an unfinished
        // worker.
        while (_anfitriao.conversaOcupada(id) || _anfitriao.temFilaAndando(id))
            co_await relogio::esperar(kPassoDoAcompanhamentoMs);

        const std::optional<Tarefa> agora = servicos::tarefas().porId(tarefa.id);
        // A paused task is left open: no final state is written and concluirAgente() is not
        // called, and the follower started on resuming closes it later. A task no longer in the
        // list still gets its conversation closed.
        if (!agora || agora->estado != models::EstadoTarefa::pausada) {
            std::optional<Message> resposta;
            const QList<Message> mensagens = co_await servicos::db().listMessages(id);
            for (const Message& m : mensagens)
                if (m.role == u"assistant") resposta = m;
            const QString status = resposta ? resposta->status : QString();
            // Failure is the starting point, so a missing answer or a status other than the two
            // below ends as failed. For example, a completed answer gives "concluida", a cancelled
            // one "cancelada", and one cut off in between stays "falhou".
            models::EstadoTarefa estado = models::EstadoTarefa::falhou;
            QString estadoDaConversa = QStringLiteral("falhou");
            if (status == QLatin1String(models::statusConcluida)) {
                estado = models::EstadoTarefa::terminou;
                estadoDaConversa = QStringLiteral("concluida");
            } else if (status == QLatin1String(models::statusCancelada)) {
                estado = models::EstadoTarefa::parada;
                estadoDaConversa = QStringLiteral("cancelada");
            }

            // Read again because the turn may have changed the stored conversation; writing back
            // the copy received at the start would undo those changes. That copy serves just when
            // the conversation can no longer be read.
            const std::optional<Conversation> lida = co_await servicos::db().getConversation(id);
            Conversation atualizada = lida.value_or(trabalhador);
            atualizada.estadoSegundoPlano = estadoDaConversa;
            atualizada.updatedAt = app_state::nowMs();
            co_await servicos::db().upsertConversation(atualizada);

            QStringList partes;
            if (resposta) {
                partes << resposta->text().trimmed();
                const QString erro = resposta->error.value_or(QString()).trimmed();
                if (!erro.isEmpty()) partes << u"Falha: "_qs + erro;
            }
            // An answer "Feito" with the error "sem rede" becomes "Feito", a blank line and
            // "Falha: sem rede". With no text and no error nothing is left, and the fixed sentence
            // below takes its place.
            partes.removeAll(QString());
            QString texto = partes.join(u"\n\n"_qs);
            if (texto.isEmpty()) texto = QStringLiteral("O trabalhador terminou sem resultado.");
            // Built apart: a conditional inside an awaited call's arguments is not safe here.
            std::optional<QString> modeloDaResposta;
            if (resposta) modeloDaResposta = resposta->model;
            // Why it failed, as the answer keeps it (an answer with none ended without one).
            QString causa = resposta ? resposta->error.value_or(QString()).trimmed() : QString();
            // The two fallbacks tell a missing answer from one that failed without giving an
            // error. A completed or cancelled answer without an error keeps an empty cause.
            if (causa.isEmpty() && !resposta) causa = QStringLiteral("O trabalhador terminou sem resultado.");
            if (causa.isEmpty() && resposta && estado == models::EstadoTarefa::falhou)
                causa = QStringLiteral("resposta_vazia: o trabalhador terminou sem resposta");
            co_await servicos::tarefas().concluirAgente(tarefa, estado, texto, modeloDaResposta, causa);
        }
    } catch (...) {
        // The failure is held so that the id leaves the set on both paths before it is thrown on.
        // An id left behind would make every later follow of this worker return at once, and its
        // task would not be concluded.
        falha = std::current_exception();
    }
    _trabalhadoresAcompanhados.remove(id);
    if (falha) std::rethrow_exception(falha);
}

// Messages are returned when the task is an agent's and the conversation it names is a background
// child of the task's own conversation. Anything else gives an empty list, so a stale or wrong
// child id does not show some other chat.
QCoro::Task<QList<Message>> TrabalhadoresDaConversa::mensagensDoTrabalhador(Tarefa tarefa) {
    const QString id = tarefa.conversaFilhaId.trimmed();
    if (tarefa.tipo != models::TipoTarefa::agente || id.isEmpty()) co_return {};
    const std::optional<Conversation> c = co_await servicos::db().getConversation(id);
    if (!c || !c->segundoPlano || c->conversaPaiId != tarefa.conversaId) co_return {};
    co_return co_await servicos::db().listMessages(id);
}

// ---- A person's controls of a worker

namespace {

// A prompt queued while the queue is paused counts as accepted too, since it is kept and will be
// sent later.
bool envioAceito(ResultadoEnvio r) {
    return r == ResultadoEnvio::enviado || r == ResultadoEnvio::enfileirado ||
           r == ResultadoEnvio::enfileiradoEmPausa;
}

// The task comes by reference and must outlive the await; the four controls below hold it as a
// parameter of their own coroutine.
QCoro::Task<std::optional<Conversation>> conversaDoTrabalhador(const Tarefa& tarefa) {
    const QString id = tarefa.conversaFilhaId;
    if (id.isEmpty()) co_return std::nullopt;
    co_return co_await servicos::db().getConversation(id);
}

// Stores the whole conversation, not just its state. A caller that has waited for a turn to end
// must therefore read the conversation again first, or it would put old fields back.
QCoro::Task<> gravarEstado(Conversation conversa, QString estado) {
    conversa.estadoSegundoPlano = std::move(estado);
    conversa.updatedAt = app_state::nowMs();
    co_await servicos::db().upsertConversation(std::move(conversa));
}

} // namespace

// A cancelled worker takes no more guidance, while a finished or failed one can be set going again
// by a new prompt. The state is written before sending, so that a quick answer's final state is
// not overwritten by "rodando".
QCoro::Task<bool> TrabalhadoresDaConversa::_orientarTrabalhador(Tarefa tarefa, QString texto) {
    const std::optional<Conversation> conversa = co_await conversaDoTrabalhador(tarefa);
    if (!conversa || !servicos::tarefas().pertenceAContaAtual(tarefa) ||
        conversa->estadoSegundoPlano == u"cancelada")
        co_return false;
    co_await gravarEstado(*conversa, QStringLiteral("rodando"));
    _anfitriao.limparParadaDe(conversa->id);
    const ResultadoEnvio r = co_await _anfitriao.enviarEm(conversa->id, texto);
    if (!envioAceito(r)) co_return false;
    _anfitriao.agendarFila();
    // Let go rather than awaited, so the person gets the reply as soon as the prompt is accepted.
    // If a follower is already running for this worker, this one ends at once.
    assincrono::soltar(_acompanharTrabalhador(tarefa, *conversa, false),
                       QStringLiteral("[tarefas] trabalhador orientado: "));
    co_return true;
}

QCoro::Task<bool> TrabalhadoresDaConversa::_pausarTrabalhador(Tarefa tarefa) {
    const std::optional<Conversation> conversa = co_await conversaDoTrabalhador(tarefa);
    if (!conversa || conversa->estadoSegundoPlano == u"cancelada") co_return false;
    // The order matters: ask for the stop, wait until the answer has closed, then read and write.
    // Written earlier, "pausada" would go on top of a conversation the turn was still changing.
    _anfitriao.pararConversa(conversa->id);
    co_await _anfitriao.esperarRespostaEncerrar(conversa->id);
    const std::optional<Conversation> atual = co_await servicos::db().getConversation(conversa->id);
    const Conversation guardada = atual.value_or(*conversa);
    co_await gravarEstado(guardada, QStringLiteral("pausada"));
    Q_EMIT mudou();
    co_return true;
}

// Just a worker in the state "pausada" resumes, so a second request finds "rodando" and returns
// false instead of sending the prompt twice.
QCoro::Task<bool> TrabalhadoresDaConversa::_retomarTrabalhador(Tarefa tarefa) {
    const std::optional<Conversation> conversa = co_await conversaDoTrabalhador(tarefa);
    if (!conversa || !servicos::tarefas().pertenceAContaAtual(tarefa) ||
        conversa->estadoSegundoPlano != u"pausada")
        co_return false;
    co_await gravarEstado(*conversa, QStringLiteral("rodando"));
    _anfitriao.limparParadaDe(conversa->id);
    const ResultadoEnvio r = co_await _anfitriao.enviarEm(
        conversa->id, QStringLiteral("Continue exatamente do último checkpoint confirmado. "
                                     "Não repita ações já concluídas; verifique o estado "
                                     "atual antes de alterar algo."));
    // A refused prompt puts the state back to "pausada", on a fresh copy of the conversation. Left
    // as "rodando", the test at the top would turn down every further attempt to resume.
    if (!envioAceito(r)) {
        const std::optional<Conversation> atual = co_await servicos::db().getConversation(conversa->id);
        const Conversation guardada = atual.value_or(*conversa);
        co_await gravarEstado(guardada, QStringLiteral("pausada"));
        co_return false;
    }
    _anfitriao.agendarFila();
    assincrono::soltar(_acompanharTrabalhador(tarefa, *conversa, false),
                       QStringLiteral("[tarefas] trabalhador retomado: "));
    co_return true;
}

// The state "cancelada" written at the end is final for the other controls: guiding, pausing and
// resuming all refuse it. Cancelling itself does not look at the state, so it can be repeated.
QCoro::Task<bool> TrabalhadoresDaConversa::_cancelarTrabalhador(Tarefa tarefa) {
    const std::optional<Conversation> conversa = co_await conversaDoTrabalhador(tarefa);
    if (!conversa) co_return false;
    const QString id = conversa->id;
    // Its queued prompts go too, so nothing starts the worker again.
    const QList<Message> enfileiradas = _anfitriao.tirarFilaDe(id);
    // Taking the prompts off the queue does not by itself delete their stored messages, so each
    // one is deleted here.
    for (const Message& m : enfileiradas)
        co_await servicos::db().excluirMensagem(m.id);
    _anfitriao.limparParadaDe(id);
    _anfitriao.pararConversa(id);
    // Waits for the running answer to close before reading the conversation, so that the state
    // goes onto what the turn finally stored.
    co_await _anfitriao.esperarRespostaEncerrar(id);
    const std::optional<Conversation> atual = co_await servicos::db().getConversation(id);
    const Conversation guardada = atual.value_or(*conversa);
    co_await gravarEstado(guardada, QStringLiteral("cancelada"));
    Q_EMIT mudou();
    co_return true;
}

// ---- Parallel tasks

QCoro::Task<Tarefa> TrabalhadoresDaConversa::iniciarTarefaParalela(QString conversaId, QString instrucao,
                                                                  QString titulo) {
    // A plain wrapper: coroutines take no default arguments (core/base/gcc12.h).
    return iniciarTarefaParalela(std::move(conversaId), std::move(instrucao), std::move(titulo), {});
}

// Creations form a chain: each takes the signal of the one before and leaves its own. With A, B
// and C asked in a row, B waits for A and C waits for B.
QCoro::Task<Tarefa> TrabalhadoresDaConversa::iniciarTarefaParalela(QString conversaId, QString instrucao,
                                                                  QString titulo,
                                                                  std::function<QCoro::Task<>()> revalidarGit) {
    Store& store = servicos::store();
    // The owner is noted before waiting in line and compared after it. A switch of account in the
    // meantime ends the request, so the task is not created for somebody else.
    const QString dono = store.preferenciasCarregadas() ? store.chaveDoDonoDasTarefas() : QString();
    // One creation at a time, in the order asked.
    const std::shared_ptr<SinalDeFim> anterior = _criacaoParalela;
    const auto minha = std::make_shared<SinalDeFim>();
    _criacaoParalela = minha;
    std::exception_ptr falha;
    Tarefa criada;
    try {
        if (anterior) co_await anterior->aguardar();
        if (store.chaveDoDonoDasTarefas() != dono) throw FalhaGitParalelo(QStringLiteral("conta"));
        criada = co_await _criarTarefaParalela(conversaId, instrucao, titulo, std::move(revalidarGit));
    } catch (...) {
        falha = std::current_exception();
    }
    // Completed on failure as well, since the next creation waits on this signal and would hang
    // without it.
    minha->completar();
    // Cleared just when no later creation has put its own signal there; otherwise that one would
    // drop out of the chain and a new request would not wait for it.
    if (_criacaoParalela == minha) _criacaoParalela.reset();
    if (falha) std::rethrow_exception(falha);
    co_return criada;
}

// The refusals shared by the check alone and by the real creation, so both give the same answer.
// The owner is compared again after each await, because the account can change while it is
// suspended. The exceptions carry a short key: "conta", "projeto_local" or "fila_cheia".
QCoro::Task<Projeto> TrabalhadoresDaConversa::_projetoDaParalela(QString conversaId, QString instrucao,
                                                                 QString titulo, QString dono) {
    Tarefas& tarefas = servicos::tarefas();
    auto conferirDono = [dono] {
        if (servicos::store().chaveDoDonoDasTarefas() != dono) throw FalhaGitParalelo(QStringLiteral("conta"));
    };
    const std::optional<Conversation> conversa = co_await servicos::db().getConversation(conversaId);
    conferirDono();
    // ZU and companion conversations are refused, as are those not visible to the current account
    // and requests whose instruction or title is blank after trimming.
    if (!conversa || !tarefas.conversaVisivel(conversa->id) || conversa->zu || conversa->origem == u"sinapse" ||
        instrucao.trimmed().isEmpty() || titulo.trimmed().isEmpty())
        throw FalhaGitParalelo(QStringLiteral("projeto_local"));
    const std::optional<Projeto> projeto = servicos::projetos().porNome(conversa->projeto);
    // The work area is made from a folder on this computer, so a project on SSH, on a network
    // location or registered for another machine is turned down.
    if (!projeto || projeto->remoto() || projeto->naRede() || !servicos::projetos().daquiMesmo(*projeto))
        throw FalhaGitParalelo(QStringLiteral("projeto_local"));
    // The limit counts the tasks already in the queue: with exactly kFilaParalelaMaxima there, one
    // more is refused.
    if (tarefas.filaParalelaDaConta().size() >= Tarefas::kFilaParalelaMaxima)
        throw FalhaGitParalelo(QStringLiteral("fila_cheia"));
    conferirDono();
    // The origin's state before any question: a project with uncommitted changes would refuse
    // the work area only after the person had answered for it.
    const GitParalelo git;
    co_await git.conferirOrigem(projeto->caminho);
    conferirDono();
    co_return *projeto;
}

// Runs the checks and drops the project. Returning means the task could be created now and a
// refusal arrives as an exception; nothing is created or reserved, so creation checks everything
// again.
QCoro::Task<> TrabalhadoresDaConversa::conferirTarefaParalela(QString conversaId, QString instrucao,
                                                              QString titulo) {
    Store& store = servicos::store();
    const QString dono = store.preferenciasCarregadas() ? store.chaveDoDonoDasTarefas() : QString();
    co_await _projetoDaParalela(std::move(conversaId), std::move(instrucao), std::move(titulo), dono);
}

// Checks the project, asks for the permissions, makes the Git area and hands the task over, in
// this order, so that a refusal or a denied permission comes before anything is written to disk.
QCoro::Task<Tarefa>
TrabalhadoresDaConversa::_criarTarefaParalela(QString conversaId, QString instrucao, QString titulo,
                                              std::function<QCoro::Task<>()> revalidarGit) {
    Store& store = servicos::store();
    Tarefas& tarefas = servicos::tarefas();
    const QString dono = store.chaveDoDonoDasTarefas();
    auto conferirDono = [dono] {
        if (servicos::store().chaveDoDonoDasTarefas() != dono)
            throw FalhaGitParalelo(QStringLiteral("conta"));
    };
    const std::optional<Projeto> projeto = co_await _projetoDaParalela(conversaId, instrucao, titulo, dono);
    const QString detalhe = titulo.trimmed();
    // Every value of an awaited call is named first (core/base/gcc12.h).
    const Zona zona;
    const QList<Capacidade> capacidades{Capacidade::agentes, Capacidade::terminalLocal, Capacidade::arquivos};
    // Asked one by one, and a denial throws and ends the creation. The owner is compared after
    // each, since a question may stay open long enough for the account to change.
    for (const Capacidade c : capacidades) {
        co_await servicos::permissoes().exigir(zona, c, detalhe);
        conferirDono();
    }
    // The suffix gives parallel areas a root of their own beside the ordinary worktrees:
    // "/dados/wt" becomes "/dados/wt-paralelas".
    const QString raiz = IsolamentoGit::resolverRaiz(store.raizWorktrees()) + QStringLiteral("-paralelas");
    conferirDono();
    const GitParalelo git;
    const QString origem = projeto->caminho;
    // The owner check goes along into the Git work as a callback, and is repeated once the area
    // exists and before the task is started on it.
    const GitParalelo::Conferir conferir = conferirDono;
    const AreaGitParalela area = co_await git.criar(conferir, detalhe, origem, raiz, std::move(revalidarGit));
    conferirDono();
    Tarefas::OpcoesDoTrabalhador opcoes;
    opcoes.areaParalela = area;
    // Taken after the questions above, so the snapshot the worker inherits is the state of the
    // permissions once the person has answered.
    opcoes.permissoesHerdadas = servicos::permissoes().fotografia(Zona{});
    opcoes.escopo = QStringLiteral(
        "Trabalhe apenas na branch da tarefa. Preserve o projeto original. Não faça push, publicação, merge "
        "ou "
        "rebase. A pessoa revisa e confirma essas ações no painel Git. Registre o resultado com testes e "
        "evidências.");
    co_return co_await tarefas.iniciarTrabalhador(conversaId, instrucao, titulo, std::move(opcoes));
}

// ---- Automations run as workers

QCoro::Task<QString> TrabalhadoresDaConversa::iniciarAutomacao(Automacao automacao) {
    // The text sent to the worker is derived from the automation and the companions' state, while
    // profile, provider and model are passed on as the automation has them. The result is the id
    // of the task started, the kind of id aoTerminarTarefa() compares with ultimaTarefaId.
    const QString instrucao = co_await MissoesDaSinapse::instrucao(_anfitriao.sinapses(), automacao);
    Tarefas::OpcoesDoTrabalhador opcoes;
    opcoes.perfil = automacao.perfil;
    opcoes.provedorId = automacao.provedorId;
    opcoes.modelo = automacao.modelo;
    const Tarefa t = co_await servicos::tarefas().iniciarTrabalhador(automacao.conversaId, instrucao,
                                                                     automacao.titulo, opcoes);
    co_return t.id;
}

// ---- The boot's hooks

QCoro::Task<> TrabalhadoresDaConversa::AgentesDaConversa::executar(Tarefa tarefa) {
    // The fence decides whether the worker may run and in which zone, then calls the action. The
    // task is captured by value, because the action may run after this function has returned; the
    // service is captured by reference and must outlive the run.
    TrabalhadoresDaConversa& t = _trabalhadores;
    return t.naCercaDaSinapse(tarefa, Zona{}, [&t, tarefa](Zona zona) {
        return t._executarTrabalhador(tarefa, std::move(zona));
    });
}

// Guidance and resuming only hand a prompt to the worker conversation's queue.
QCoro::Task<bool> TrabalhadoresDaConversa::AgentesDaConversa::orientar(Tarefa tarefa, QString texto) {
    return _trabalhadores._orientarTrabalhador(std::move(tarefa), std::move(texto));
}

QCoro::Task<bool> TrabalhadoresDaConversa::AgentesDaConversa::retomar(Tarefa tarefa) {
    return _trabalhadores._retomarTrabalhador(std::move(tarefa));
}

QCoro::Task<bool> TrabalhadoresDaConversa::AgentesDaConversa::pausar(Tarefa tarefa) {
    return _trabalhadores._pausarTrabalhador(std::move(tarefa));
}

QCoro::Task<bool> TrabalhadoresDaConversa::AgentesDaConversa::cancelar(Tarefa tarefa) {
    return _trabalhadores._cancelarTrabalhador(std::move(tarefa));
}

QCoro::Task<FotografiaDelegacao> TrabalhadoresDaConversa::AgentesDaConversa::fotografar(QString conversaId) {
    return _trabalhadores._fotografarDelegacao(std::move(conversaId));
}

// Called by the boot. The gate for automations is closed before their hooks are installed, so an
// automation that asks at once is already refused by permiteExecutar(). The teams are loaded last,
// when tasks can already reach their workers.
QCoro::Task<> TrabalhadoresDaConversa::instalarGanchosDeTarefas() {
    _anfitriao.instalarAgentesDasTarefas(_agentes);

    // Nothing runs until the boot has restored the open conversation.
    _automacoesPodemRodar = false;
    _anfitriao.instalarAgentesDasAutomacoes(_agentesDasAutomacoes);

    co_await servicos::coordenadorEquipes().carregar();
}

// The boot's gate comes before any other rule. After it, a companion's routine also needs the
// companion's consent, while an ordinary automation has no further condition here.
bool TrabalhadoresDaConversa::AgentesDasAutomacoesDaConversa::permiteExecutar(const Automacao& a) {
    if (!_trabalhadores._automacoesPodemRodar) return false;
    if (!a.sinapseId.isEmpty()) return _trabalhadores._anfitriao.sinapses().podeExecutarRotina(a);
    return true;
}

QCoro::Task<QString> TrabalhadoresDaConversa::AgentesDasAutomacoesDaConversa::iniciarExecucao(Automacao a) {
    return _trabalhadores.iniciarAutomacao(std::move(a));
}

// A run another device asked for sends an unattended prompt with tools on this computer: the
// person confirms each one, whatever the level of background agents.
QCoro::Task<bool> TrabalhadoresDaConversa::AgentesDasAutomacoesDaConversa::confirmarPedidoRemoto(Automacao a) {
    // The question shows the whole instruction under the title, so the person sees what will be
    // sent: "Automação: Backup" on the first line and the instruction on the next.
    const QString pedido = idioma::t(QStringLiteral("Automação")) + QStringLiteral(": ") + a.titulo +
                           QStringLiteral("\n") + a.instrucao;
    const QString motivo = idioma::t(QStringLiteral("Execução pedida pela conta, de outro aparelho"));
    const Zona zona;
    try {
        // A denial comes as SemPermissao and turns into false; any other exception goes on to the
        // caller instead of passing for a refusal.
        co_await servicos::permissoes().exigirConfirmacao(zona, Capacidade::agentes, pedido, motivo, true);
    } catch (const SemPermissao&) {
        co_return false;
    }
    co_return true;
}

void TrabalhadoresDaConversa::aoTerminarTarefa(const Tarefa& tarefa) {
    // What a task's end tells others (the mission, the team, the desktop notice) never holds
    // a secret its command or output printed.
    Tarefa t = tarefa;
    // Just the copy is redacted and the task received keeps its text. All the steps below must use
    // t, since using tarefa would carry the original output into a team or a notice.
    t.titulo = RedatorDeSegredos::redigir(t.titulo);
    t.comando = RedatorDeSegredos::redigir(t.comando);
    t.saida = RedatorDeSegredos::redigir(t.saida);
    // The mission a command task belongs to follows up through the turn engine (boot installs it).
    assincrono::soltar(servicos::coordenadorEquipes().sincronizarTarefa(t), QStringLiteral("[equipes] "));
    // A companion reports its own routine's task.
    bool daRotina = t.daRotinaDeSinapse;
    // A task counts as a routine's either by its own flag or because a companion's automation
    // names it as its last run. The test for an empty id keeps a task without one from matching
    // automations that have not run yet.
    for (const Automacao& a : servicos::automacoes().todas())
        if (!a.sinapseId.trimmed().isEmpty() && !t.id.isEmpty() && a.ultimaTarefaId.trimmed() == t.id) daRotina = true;
    // The automation whose run started this task stops running with the task's state; a
    // companion's routine first closes its mission round and reports itself.
    if (!t.id.isEmpty())
        assincrono::soltar(_anfitriao.sinapses().finalizarTarefaDaRotina(t),
                           QStringLiteral("[automacoes] conclusão: "));
    // Stays below the team and automation steps, which must happen even when no notice is shown.
    if (!app_state::deveAvisarFimDaTarefa(t, _anfitriao.emPrimeiroPlano(), daRotina)) return;
    const auto aviso = app_state::avisoDoFimDaTarefa(t.titulo, t.estado == models::EstadoTarefa::terminou,
                                                     models::nomeDe(t.estado), t.saida, t.comando);
    assincrono::soltar(servicos::notificacoes().avisar(aviso.texto, aviso.titulo),
                       QStringLiteral("[tarefas] não avisei o fim da tarefa: "));
}

// Until the preferences are loaded the policy's own defaults are returned, so an early caller does
// not act on settings that have not been read yet.
PoliticaTarefasLongas TrabalhadoresDaConversa::politicaTarefasLongas() const {
    PoliticaTarefasLongas p;
    Store& s = servicos::store();
    if (!s.preferenciasCarregadas()) return p;
    p.ativas = s.tarefasLongasAtivas();
    p.continuarAutomaticamente = s.continuarTarefaLongaAutomaticamente();
    p.duracaoMaximaMinutos = s.duracaoMaximaTarefaLongaMinutos();
    p.simultaneas = s.maxTarefasLongasSimultaneas();
    p.orcamentoCentavos = s.orcamentoTarefaLongaCentavos();
    // Just the exact value "pausar" pauses the mission when a connection is lost; an empty or
    // unknown value means waiting.
    const auto perda = [](const QString& valor) {
        return valor == u"pausar" ? ComportamentoPerdaMissao::pausar : ComportamentoPerdaMissao::aguardar;
    };
    p.perdaRede = perda(s.perdaRedeTarefaLonga());
    p.perdaSsh = perda(s.perdaSshTarefaLonga());
    return p;
}

// Chooses the limits a worker runs in: those of a parallel task, none beyond the given zone, or
// the companion's folders. The action is called in one of the three or, when the companion is
// absent or paused, not at all.
QCoro::Task<> TrabalhadoresDaConversa::naCercaDaSinapse(Tarefa tarefa, Zona zona,
                                                        std::function<QCoro::Task<>(Zona)> acao) {
    // Decided first and without looking for a companion, because _projetoDaParalela() already
    // refuses companion conversations as the source of a parallel task.
    if (tarefa.areaParalela) {
        co_await Permissoes::rodarNaTarefaParalela(std::move(zona), std::move(acao));
        co_return;
    }
    const std::optional<Conversation> conversa = co_await servicos::db().getConversation(tarefa.conversaId);
    const std::optional<Zerudad> sinapse = _anfitriao.sinapses().daConversa(tarefa.conversaId);
    if (!sinapse) {
        // A companion's conversation whose companion is not here must not run unfenced.
        const bool daSinapse =
            (conversa && conversa->origem == u"sinapse") || rotinaDeSinapseNaConversa(tarefa.conversaId);
        if (daSinapse)
            throw ErroDeEstado(idioma::t(QStringLiteral("Abra a Zerudad na sua conta antes de continuar.")));
        co_await acao(std::move(zona));
        co_return;
    }
    // Thrown before the action is called, so a paused companion's task ends without creating a
    // worker conversation.
    if (sinapse->estado == u"pausada")
        throw ErroDeEstado(idioma::t(QStringLiteral("Esta Zerudad está pausada.")));
    // The folders are read at the moment of running, so a change made to them since the task was
    // created is taken into account.
    co_await Permissoes::rodarNaCercaDaSinapse(std::move(zona), _anfitriao.sinapses().pastasDe(sinapse->id),
                                               std::move(acao));
}

namespace app_state {

AvisoDeTarefa avisoDoFimDaTarefa(const QString& tituloDaTarefa, bool terminou, const QString& nomeDoEstado,
                                 const QString& saida, const QString& comando) {
    AvisoDeTarefa a;
    a.titulo = tituloDaTarefa + QStringLiteral(" — ") +
               (terminou ? idioma::t(QStringLiteral("pronto")) : nomeDoEstado);
    // A long output is cut to its last 200 characters, where the result usually is: 201 characters
    // lose the first one and 200 stay whole. Without output the command is shown, so the notice
    // still says what ended.
    if (saida.size() >= 201)
        a.texto = saida.right(200);
    else if (!saida.isEmpty())
        a.texto = saida;
    else
        a.texto = comando;
    return a;
}

bool deveAvisarFimDaTarefa(const Tarefa& t, bool emPrimeiroPlano, bool daRotinaDeSinapse) {
    // No notice while the app is in the foreground, nor for a companion's routine, which gives its
    // own report.
    if (emPrimeiroPlano || daRotinaDeSinapse) return false;
    // A scoped command gives notice just when it finished with exit code 0. One that ended with
    // code 2, or was stopped, stays silent, while agent tasks and commands without a scope give
    // notice however they end.
    if (t.tipo == models::TipoTarefa::comando && t.comEscopo &&
        !(t.estado == models::EstadoTarefa::terminou && t.codigoDeSaida == 0))
        return false;
    return true;
}

} // namespace app_state
