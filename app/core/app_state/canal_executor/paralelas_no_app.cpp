// The parallel requests of the executor channel: reading and checking a request, the checks
// that stand before every step (validity, pairing, project, mutation), the person's
// confirmation of a writing request, running it at most once and the git operations on a
// task's work area or its origin. Git's own output never reaches the panel through a
// failure: failures become the safe error map.

#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/servicos.h"

#include "core/base/relogio.h"
#include "core/fila_prompts/previsao_paralelas.h"
#include "core/git/credenciais_git.h"
#include "core/git/fluxo_git.h"
#include "core/git/git_mensagens.h"
#include "core/git/git_paralelo.h"
#include "core/git/revisao_nao_confiavel.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/executor_channel.h"
#include "core/permissoes/pedido_paralelo.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/registros/models_lista.h"
#include "core/tarefas/paralelas_execucao_unica.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Throws json::ErroDeFormato with a short code. Inside a request, rodar catches it and hands it to
// the safe error map, so the checks can refuse from any depth without returning a status. As it
// does not return, it can also end a coroutine that has no result left to give.
[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// A missing or non-string field reads as an empty string, so a malformed pairing answer fails its
// comparison instead of throwing.
QString textoDe(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Read from the store at each call, so that validade compares the owner of this moment with the
// one in guarda.
QString donoAtual() {
    return servicos::store().chaveDoDonoDasTarefas();
}

// Falls back to the absolute path when caminhoReal gives nothing, so a path that cannot be
// resolved still compares by its absolute spelling.
QString real(const QString& caminho) {
    const QString r = nucleo::caminhoReal(caminho);
    return r.isEmpty() ? QFileInfo(caminho).absoluteFilePath() : r;
}

// The operations that touch the origin repository.
bool tocaOrigem(const PedidoParalelo& p) {
    // A merge counts even without the "destination" mark, because its result lands in the origin:
    // the conflicts after it are listed there.
    return p.operacao() == u"parallel.git.merge" || p.marcado("destination");
}

Json resultadoDoFluxo(const ResultadoDoFluxoGit& r) {
    return Json{{"ok", r.ok},
                {"output", json::js(git_mensagens::localizarSaidaGit(r.saida))},
                {"truncated", r.truncada}};
}

Json resultadoDoProcesso(const ResultadoDeProcesso& r) {
    return Json{{"ok", r.codigo == 0}, {"output", json::js(r.saida + r.erro)}};
}

} // namespace

// What one parallel request carries through its steps.
struct CanalDoExecutor::Contexto {
    ZuSync cliente;
    CanalPareado canal;
    // In seconds since the epoch, as validade compares it with agoraMs() / 1000.
    qint64 expiraEm = 0;
    QString tarefaId;
    Projeto projeto;
    QString conversaId;
    // The owner key the request was accepted under; a different donoAtual() ends the request.
    QString guarda;
    QString aparelho;
    // The account snapshot.
    QString contaId;
    QString contaDasConversas;
    QString perfilId;
    QString perfilBase;
    // The permissions of the project the request is about.
    Zona zona;
    // Set by the confirmation of a writing request.
    std::optional<AreaGitParalela> areaConfirmada;
    // Signature of the repository state shown to the person. While it is empty, or areaConfirmada
    // is unset, no writing operation goes ahead.
    QString assinaturaConfirmada;

    // Three checks, each one including the one before: validade looks at account, owner and
    // expiry, projetoLocal adds the project, and pareamento runs validade around a question to the
    // server. The first two are synchronous, so nothing else on this thread runs between such a
    // check and the line after it.
    std::function<void()> validade;
    std::function<void()> projetoLocal;
    std::function<QCoro::Task<>()> pareamento;
};

// Takes the snapshot, checks the pairing once, then runs the request: a read goes straight
// through, a write goes through ExecucaoUnicaParalela.
QCoro::Task<Json> CanalDoExecutor::_atenderParalelaUmaVez(ZuSync cliente, CanalPareado canal, qint64 expiraEm,
                                                          QString tarefaId, QString cifrado, Projeto projeto,
                                                          QString conversaId, Json pedido, QString guarda) {
    const PedidoParalelo lido = PedidoParalelo::ler(pedido);

    // The seven values fill the first fields of Contexto in the order they are declared. Three of
    // them are QString, so swapping those fields would still compile and mix up task, conversation
    // and owner.
    auto ctx =
        std::make_shared<Contexto>(Contexto{cliente, canal, expiraEm, tarefaId, projeto, conversaId, guarda});
    ctx->aparelho = servicos::store().idAparelho();
    const auto perfil = _anfitriao.provedorDaSincronia();
    const auto conta = _anfitriao.conta();
    ctx->contaId = conta ? conta->id : QString();
    ctx->contaDasConversas = _anfitriao.contaDasConversas();
    ctx->perfilId = perfil ? perfil->id : QString();
    ctx->perfilBase = perfil ? perfil->baseUrl : QString();
    ctx->zona.donoDasPermissoes = servicos::store().donoDasPermissoes();
    ctx->zona.projetoDasPermissoes = projeto.identidadeNoCatalogo();
    ctx->zona.conversa = conversaId;

    AnfitriaoDoCanal& anfitriao = _anfitriao;
    // The checks are stored inside the context they inspect. A shared pointer in them would form a
    // cycle and the context would not be freed; with the weak one, a check that outlives the
    // request refuses.
    const std::weak_ptr<Contexto> fraco = ctx;
    ctx->validade = [&anfitriao, fraco] {
        const auto c = fraco.lock();
        if (!c) recusar("account_changed");
        const auto perfilAgora = anfitriao.provedorDaSincronia();
        const auto contaAgora = anfitriao.conta();
        // No account or no profile counts as an empty id. A request that began without an account
        // stays valid until one appears, and signing out or changing the profile's base URL in the
        // middle ends it.
        if ((contaAgora ? contaAgora->id : QString()) != c->contaId ||
            anfitriao.contaDasConversas() != c->contaDasConversas ||
            (perfilAgora ? perfilAgora->id : QString()) != c->perfilId ||
            (perfilAgora ? perfilAgora->baseUrl : QString()) != c->perfilBase)
            recusar("account_changed");
        // Whole seconds, rounded down, and the limit itself is already expired: with expiraEm at
        // 1000, 999999 ms gives 999 and passes, 1000000 ms gives 1000 and is refused.
        const qint64 agora = relogio::agoraMs() / 1000;
        if (donoAtual() != c->guarda || servicos::store().idAparelho() != c->aparelho ||
            !servicos::tarefas().conversaVisivel(c->conversaId) || agora >= c->expiraEm ||
            agora >= c->canal.expiraEm || !servicos::store().canalExecutorAtivo(c->canal.id))
            recusar("executor_pairing_expired");
    };
    // Must run again after each suspension, since the project may have stopped being a local one
    // while something was awaited.
    ctx->projetoLocal = [fraco] {
        const auto c = fraco.lock();
        if (!c) recusar("account_changed");
        c->validade();
        if (c->projeto.remoto() || c->projeto.naRede() || !servicos::projetos().daquiMesmo(c->projeto))
            recusar("project_not_local");
    };
    // The locked pointer stays in the coroutine's frame, which keeps the context, and with it this
    // stored function, alive across the awaits. validade follows each await because account, owner
    // or expiry may have changed while the server or the database answered.
    ctx->pareamento = [fraco]() -> QCoro::Task<> {
        const auto c = fraco.lock();
        if (!c) recusar("account_changed");
        c->validade();
        const Json estado = co_await c->cliente.estadoPareamentoExecutor(c->canal.id);
        c->validade();
        const std::optional<Conversation> conversa = co_await servicos::db().getConversation(c->conversaId);
        c->validade();
        const Json* aparelho = json::campo(estado, "device");
        const QString conversaDoPar = textoDe(estado, "conversation_id");
        // The server may know the conversation by its local id or by its remote id, so either
        // matches. An empty id is ruled out first; otherwise it could equal an empty remoteId.
        const bool mesmaConversa =
            conversa && !conversaDoPar.isEmpty() &&
            (conversaDoPar == conversa->id || (conversa->remoteId && conversaDoPar == *conversa->remoteId));
        if (textoDe(estado, "id") != c->canal.id || textoDe(estado, "state") != u"accepted" ||
            !mesmaConversa || !aparelho || !aparelho->is_object() ||
            textoDe(*aparelho, "aparelho_id") != c->aparelho)
            recusar("executor_pairing_mismatch");
    };

    // Done before the single-run step, so a request with a broken pairing is refused without
    // reaching it. This refusal leaves as an exception, because rodar's error map is not around
    // it.
    co_await ctx->pareamento();

    // Runs the request and turns what a failure inside it means into the safe error map.
    auto rodar = [this, ctx, pedido, operacao = lido.operacao()]() -> QCoro::Task<Json> {
        Json resposta;
        try {
            const Json inteira = co_await _atenderParalelaDoCanal(ctx, pedido);
            // The size limit is applied within the operation, so the single-run step receives the
            // answer already limited.
            resposta = paralelas_execucao_unica::limitarRespostaParalela(inteira);
        } catch (const FalhaGitParalelo&) {
            // Just the three expected kinds of failure are mapped. Another exception passes
            // through to the caller.
            co_return canal_executor::erroParaleloSeguro(std::current_exception(), operacao);
        } catch (const SemPermissao&) {
            co_return canal_executor::erroParaleloSeguro(std::current_exception(), operacao);
        } catch (const json::ErroDeFormato&) {
            co_return canal_executor::erroParaleloSeguro(std::current_exception(), operacao);
        }
        // An answer over the limit comes back as an ordinary object with this error code, not as
        // an exception. It is turned into a Git failure here, so that the panel gets it in the
        // same form as the others.
        if (textoDe(resposta, "error") == u"executor_result_too_large")
            co_return canal_executor::erroParaleloSeguro(
                std::make_exception_ptr(FalhaGitParalelo(u"saida_git_incompleta"_s)), operacao);
        co_return resposta;
    };
    // Reads change nothing, so a repeated one simply runs again.
    if (!lido.escreve()) co_return co_await rodar();

    const ExecucaoUnicaParalela unica;
    const ExecucaoUnicaParalela::Operacao operacao = rodar;
    const ExecucaoUnicaParalela::Conferir validade = ctx->validade;
    // The digest is taken from the encrypted text as it arrived, not from the parsed request.
    const QString digest = CanalExecutorCrypto::digestCifrado(cifrado);
    auto unicaVez = unica.executar(operacao, ctx->aparelho, validade, guarda, digest, canal.id, canal.segredo,
                                   tarefaId, expiraEm);
    co_return co_await std::move(unicaVez);
}

// Fills in the steps of the dispatcher and lets it drive them. The steps hold the context
// strongly; that makes no cycle, because the dispatcher lives in this coroutine's frame and not in
// the context.
QCoro::Task<Json> CanalDoExecutor::_atenderParalelaDoCanal(std::shared_ptr<Contexto> ctx, Json pedido) {
    DespachanteParalelasExecutor d;
    d.conferir = ctx->projetoLocal;
    d.validarCanal = [ctx]() -> QCoro::Task<> {
        co_await ctx->pareamento();
        ctx->projetoLocal();
    };
    const QString pedidoDoTexto = idioma::t(u"Git e revisão"_s);
    // Asks for more as the operation reaches further. "parallel.list" needs files alone,
    // "parallel.git.status" files and terminal, "parallel.git.push" and "parallel.git.pr.diff"
    // files, external network and terminal. Each question may wait on the person for long, so
    // projetoLocal runs after each answer. The operation comes by value, so it survives those
    // waits.
    auto permissoes = [ctx, pedidoDoTexto](PedidoParalelo p) -> QCoro::Task<> {
        Permissoes& perm = servicos::permissoes();
        const Zona zona = ctx->zona;
        co_await perm.exigir(zona, Capacidade::arquivos, pedidoDoTexto);
        ctx->projetoLocal();
        if (p.operacao().contains(u".pr."_s) || p.operacao().endsWith(u".push"_s)) {
            co_await perm.exigir(zona, Capacidade::redeExterna, pedidoDoTexto);
            ctx->projetoLocal();
        }
        if (p.operacao() != u"parallel.list") {
            co_await perm.exigir(zona, Capacidade::terminalLocal, pedidoDoTexto);
            ctx->projetoLocal();
        }
    };
    d.autorizarLeitura = permissoes;
    d.confirmar = [this, ctx](PedidoParalelo p) { return _confirmarParalela(ctx, std::move(p)); };
    d.executar = [this, ctx, permissoes](PedidoParalelo p) -> QCoro::Task<Json> {
        if (p.operacao() == u"parallel.create") {
            // Reaching this point without a stored confirmation means there is no state to compare
            // against, so the creation is refused.
            if (!ctx->areaConfirmada || ctx->assinaturaConfirmada.isEmpty())
                recusar("git_changed_after_confirmation");
            // Inside the creation's own lock of the repository: the checks of a confirmed
            // run, then the repository must still be the one the person confirmed.
            const AreaGitParalela area = *ctx->areaConfirmada;
            const QString assinatura = ctx->assinaturaConfirmada;
            // Handed to iniciarTarefaParalela rather than run here: a check made before the lock
            // would leave a gap in which the repository could change.
            std::function<QCoro::Task<>()> revalidarGit = [ctx, permissoes, p, area,
                                                           assinatura]() -> QCoro::Task<> {
                ctx->projetoLocal();
                co_await ctx->pareamento();
                co_await permissoes(p);
                ctx->projetoLocal();
                const GitParalelo git;
                // A fresh picture of the same area. If its signature differs from the confirmed
                // one, the creation stops with destino_mudou, since the person agreed to another
                // state.
                const FotografiaGitParalela agora =
                    co_await git_paralelo::fotografiaGitParalelo(area, git.executor());
                ctx->projetoLocal();
                if (agora.assinatura != assinatura) throw FalhaGitParalelo(u"destino_mudou"_s);
            };
            const QString instrucao = p.texto("instruction");
            const QString titulo = p.texto("title");
            const Tarefa criada =
                co_await _anfitriao.iniciarTarefaParalela(ctx->conversaId, instrucao, titulo, revalidarGit);
            ctx->projetoLocal();
            co_return Json{{"ok", true}, {"taskId", json::js(criada.id)}};
        }
        // The confirmation may have kept the request waiting, so the pairing is asked for again
        // before any work.
        co_await ctx->pareamento();
        ctx->projetoLocal();
        // Answered from the task list in memory; no Git process runs for it.
        if (p.operacao() == u"parallel.list") co_return _estadoParalelasDaConversa(ctx->conversaId);
        // Reads go without a section and without a confirmed signature.
        if (!p.escreve()) co_return co_await _gitParaleloDoCanal(ctx, p);
        if (!ctx->areaConfirmada || ctx->assinaturaConfirmada.isEmpty())
            recusar("git_changed_after_confirmation");
        std::function<QCoro::Task<>()> revalidar = [ctx, permissoes, p]() -> QCoro::Task<> {
            ctx->projetoLocal();
            // An abort leaves out the second question to the server, as pareamento already ran
            // above. Expiry, account and project are still checked by projetoLocal on both sides
            // of the permissions.
            if (p.operacao() != u"parallel.git.abort") co_await ctx->pareamento();
            co_await permissoes(p);
            ctx->projetoLocal();
        };
        // Passes on the section it is given, so that merge, rebase, continue and abort work within
        // it instead of starting without one.
        std::function<QCoro::Task<Json>(SecaoGitParalela)> acao = [this, ctx, p](SecaoGitParalela secao) {
            return _gitParaleloNaSecao(ctx, p, std::move(secao));
        };
        const GitParalelo git;
        co_return co_await git.executarConfirmadoNaSecao<Json>(
            acao, *ctx->areaConfirmada, ctx->assinaturaConfirmada, ctx->projetoLocal, revalidar);
    };
    co_return co_await d.atender(std::move(pedido));
}

// Photographs the repository, keeps the signature and then asks the person. Area and signature are
// stored before the answer, so a refusal is told by the false result alone and not by an empty
// context.
QCoro::Task<bool> CanalDoExecutor::_confirmarParalela(std::shared_ptr<Contexto> ctx, PedidoParalelo p) {
    AreaGitParalela area;
    if (p.operacao() == u"parallel.create") {
        // A creation has no task area yet, so the project's own folder stands as both origin and
        // work area. The names and the zero commit are placeholders that let the same photograph
        // function serve both cases.
        area.id = area.branch = area.branchBase = u"criacao"_s;
        area.origem = area.caminho = ctx->projeto.caminho;
        area.commitBase = QString(40, u'0');
    } else {
        Tarefas& tarefas = servicos::tarefas();
        // An unknown task, one of another conversation or account, and one without a parallel area
        // get the same code, so the answer does not tell which it was.
        const std::optional<Tarefa> t = tarefas.porId(p.tarefaId());
        if (!t || t->conversaId != ctx->conversaId || !tarefas.pertenceAContaAtual(*t) || !t->areaParalela ||
            !t->areaGit)
            recusar("parallel_task_not_found");
        area = *t->areaGit;
    }
    const GitParalelo git;
    const FotografiaGitParalela foto = co_await git_paralelo::fotografiaGitParalelo(area, git.executor());
    // Taking the photograph suspends; the context is checked before its result is kept.
    ctx->projetoLocal();
    ctx->areaConfirmada = area;
    ctx->assinaturaConfirmada = foto.assinatura;

    // The parts are joined by blank lines. For a commit with the message "ajuste" the person reads
    // the operation, the warning that all changes go in, the repository's description if there is
    // one, and "ajuste".
    QStringList partes{p.operacao()};
    if (p.operacao() == u"parallel.git.commit")
        partes << idioma::t(
            u"O commit inclui todas as alterações da área. Confira o diff antes de confirmar."_s);
    if (!foto.descricao.isEmpty()) partes << foto.descricao;
    // Fields that are missing or not strings are skipped. The others are shown as received, so
    // that the person decides on the very text that will be used.
    for (const char* chave : {"title", "instruction", "message", "body", "path"}) {
        const Json* v = json::campo(p.argumentos(), chave);
        if (v && v->is_string()) partes << json::qs(*v);
    }
    if (const Json* v = json::campo(p.argumentos(), "content"); v && v->is_string()) partes << json::qs(*v);

    Permissoes& perm = servicos::permissoes();
    // Confirmed once: the dialog offers no "always" for a change the panel asks for.
    PedidoDeAutorizacao pedido;
    pedido.tipo = TipoDePedido::confirmacao;
    pedido.motivo = u"o painel Web pareado pede esta alteração do Git"_s;
    pedido.pedido = idioma::t(u"Git e revisão"_s) + u'\n' + partes.join(u"\n\n"_s);
    const Zona zona = ctx->zona;
    auto perguntando = perm.perguntarAPessoa(zona, Capacidade::terminalLocal, pedido);
    const bool sim = co_await std::move(perguntando);
    co_return sim;
}

// An empty section marks work outside a confirmed run.
QCoro::Task<Json> CanalDoExecutor::_gitParaleloDoCanal(std::shared_ptr<Contexto> ctx, PedidoParalelo p) {
    return _gitParaleloNaSecao(std::move(ctx), std::move(p), {});
}

// Common path of the Git operations, for reads and confirmed writes. It finds the task, builds the
// check that surrounds each step, settles folder, credentials and host, and then picks the
// operation by name. Outcomes of Git come back as "ok" true or false, while broken conditions are
// thrown.
QCoro::Task<Json> CanalDoExecutor::_gitParaleloNaSecao(std::shared_ptr<Contexto> ctx, PedidoParalelo p,
                                                       SecaoGitParalela secao) {
    Tarefas& tarefas = servicos::tarefas();
    const std::optional<Tarefa> achada = tarefas.porId(p.tarefaId());
    if (!achada || achada->conversaId != ctx->conversaId || !achada->areaGit ||
        !tarefas.pertenceAContaAtual(*achada))
        recusar("parallel_task_not_found");
    // This copy is the reference for mutacao, which later compares the task in the list with it.
    const Tarefa tarefa = *achada;
    const AreaGitParalela area = *tarefa.areaGit;
    AnfitriaoDoCanal& anfitriao = _anfitriao;

    // Goes from general to specific and stops early: context and task identity for all operations,
    // an idle task for writes, an idle project for writes that touch the origin. It is synchronous
    // and is repeated after awaits, since a task may start during any of them.
    const std::function<void()> mutacao = [ctx, tarefa, p, &anfitriao] {
        ctx->projetoLocal();
        Tarefas& ts = servicos::tarefas();
        const std::optional<Tarefa> agora = ts.porId(tarefa.id);
        if (!agora || !Tarefas::mesmaEntrada(*agora, tarefa) || !ts.pertenceAContaAtual(*agora))
            recusar("account_changed");
        if (!p.escreve()) return;
        if (agora->estado == models::EstadoTarefa::rodando || agora->aguardandoVaga ||
            anfitriao.conversaOcupada(tarefa.id))
            throw FalhaGitParalelo(u"tarefa_viva"_s);
        // Tasks whose conversation is this task were started from within it and may work on the
        // same files. A paused one blocks too, because it could resume in the middle of the
        // operation.
        for (const Tarefa& outra : ts.daContaAtual())
            if (outra.conversaId == tarefa.id && (outra.estado == models::EstadoTarefa::rodando ||
                                                  outra.estado == models::EstadoTarefa::pausada))
                throw FalhaGitParalelo(u"tarefa_viva"_s);
        if (!tocaOrigem(p)) return;
        // The origin is shared, so the current conversation and all listed ones with the same
        // project name must be idle.
        QSet<QString> doProjeto{ctx->conversaId};
        for (const Conversation& c : anfitriao.conversasListadas())
            if (c.projeto.trimmed() == ctx->projeto.nome) doProjeto.insert(c.id);
        for (const QString& id : doProjeto)
            if (anfitriao.conversaOcupada(id)) throw FalhaGitParalelo(u"tarefa_viva"_s);
        // A running task with its own Git area does not block the origin; one without it does.
        // With A merging, a running B that has an areaGit is let through, while a running C
        // without one gives tarefa_viva.
        for (const Tarefa& outra : ts.daContaAtual())
            if (outra.id != tarefa.id && !outra.areaGit && doProjeto.contains(outra.conversaId) &&
                outra.estado == models::EstadoTarefa::rodando)
                throw FalhaGitParalelo(u"tarefa_viva"_s);
    };

    mutacao();
    const GitParalelo git;
    co_await git.validar(area);
    mutacao();
    // The task remembers the origin it was made from. If the project now points to another folder,
    // going on would change a repository the request is not about.
    if (real(ctx->projeto.caminho) != real(area.origem)) recusar("project_mismatch");
    mutacao();
    const bool destino = p.marcado("destination");
    if (destino) {
        // Checked before the folder is chosen below, so no command runs in the origin until it has
        // passed.
        co_await git.validarDestino(area);
        mutacao();
    }
    const QString pasta = destino ? area.origem : area.caminho;
    const QString dono = ctx->guarda;
    // Shared because the executor below is copied into each FluxoGit, and all copies must use the
    // same credentials.
    auto credenciais =
        std::make_shared<CredenciaisGit>(CredenciaisGit::daConta(servicos::anfitriaoDasCredenciaisGit()));
    // Wraps each Git command in the check. When the second check throws, the command has already
    // run: its result is withheld, but its effect on the repository stays.
    const ExecutorDeGit conferido = [credenciais, mutacao](QString programa, QStringList args,
                                                           QString onde) -> QCoro::Task<ResultadoDeProcesso> {
        mutacao();
        ResultadoDeProcesso r = co_await credenciais->executar(programa, args, onde);
        mutacao();
        co_return r;
    };
    const QStringList argsDoRemoto{u"remote"_s, u"get-url"_s, u"origin"_s};
    auto lendoRemoto = conferido(u"git"_s, argsDoRemoto, pasta);
    const ResultadoDeProcesso remoto = co_await std::move(lendoRemoto);
    mutacao();
    const std::optional<QString> host = CredenciaisGit::hostDoRemoto(remoto.saida.trimmed());
    // Anything other than the GitLab host, including a remote that is missing or cannot be read,
    // is treated as GitHub.
    const HospedagemGit hospedagem = host && *host == QString::fromUtf16(git_paralelo::kHostGitlab)
                                         ? HospedagemGit::gitlab
                                         : HospedagemGit::github;
    const FluxoGit fluxo(hospedagem, pasta, conferido, true);
    // Leaves the part after the common prefix: "parallel.git.pr.create" becomes "pr.create".
    const QString op = p.operacao().mid(QStringLiteral("parallel.git.").size());

    if (op == u"status") {
        const EstadoGit e = co_await fluxo.estado(false);
        QStringList linhas{e.branch};
        linhas += e.arquivos;
        QStringList nomes;
        // Drops the two state letters and the space before the path: " M src/a.cpp" gives
        // "src/a.cpp".
        for (const QString& l : e.arquivos)
            nomes << l.mid(3).trimmed();
        // Names at most three files and cuts at 240 characters. With a, b, c and d changed, the
        // suggestion is "Atualiza a, b, c", with the first word translated.
        const QString sugestao =
            QString(idioma::t(u"Atualiza"_s) + u' ' + nomes.mid(0, 3).join(u", "_s)).left(240);
        co_return Json{{"ok", e.repositorio},
                       {"output", json::js(linhas.join(u'\n'))},
                       {"suggestedMessage", json::js(sugestao)}};
    }
    if (op == u"diff") co_return resultadoDoFluxo(co_await fluxo.diff(p.marcado("staged")));
    if (op == u"conflicts") {
        Json arquivos = Json::array();
        for (const QString& a : co_await fluxo.conflitos())
            arquivos.push_back(json::js(a));
        co_return Json{{"ok", true}, {"files", arquivos}};
    }
    if (op == u"commit") co_return resultadoDoFluxo(co_await fluxo.commit(p.texto("message")));
    if (op == u"push") co_return resultadoDoFluxo(co_await fluxo.push());
    if (op == u"pr.create")
        co_return resultadoDoFluxo(co_await fluxo.abrirPr(p.texto("title"), p.texto("body")));
    if (op == u"pr.diff") co_return resultadoDoFluxo(co_await fluxo.diffDaPr());
    if (op == u"pr.comment") co_return resultadoDoFluxo(co_await fluxo.comentarPr(p.texto("body")));
    if (op == u"conflict.resolve")
        co_return resultadoDoFluxo(co_await fluxo.resolverConflito(p.texto("path"), p.texto("content")));
    // Holds mutacao by reference, so its task must be awaited within this coroutine, as both uses
    // do; kept for later, it would point to a variable that is gone.
    const auto entregarAoAgente = [&mutacao, tarefa](QString texto) -> QCoro::Task<Json> {
        mutacao();
        // Outside content: the worker then reads only.
        const bool entregue = co_await servicos::tarefas().orientarRevisao(tarefa.id, texto);
        co_return Json{
            {"ok", entregue},
            {"output", json::js(idioma::t(entregue ? u"A revisão está no diário do agente em Tarefas."_s
                                                   : u"Não foi possível iniciar a revisão."_s))}};
    };
    if (op == u"pr.review") {
        const ResultadoDoFluxoGit diff = co_await fluxo.diffDaPr();
        mutacao();
        // A truncated or undecodable diff is not delivered, as the agent would review a part as if
        // it were the whole.
        if (diff.ok && !diff.truncada && !diff.utf8Invalido) {
            const QString texto =
                revisao_nao_confiavel::orientacaoDaRevisao(diff.saida, revisao_nao_confiavel::novaMarca());
            co_return co_await entregarAoAgente(texto);
        }
        const QString saida = diff.ok ? idioma::t(u"A saída do Git está incompleta ou não é texto."_s)
                                      : git_mensagens::localizarSaidaGit(diff.saida);
        co_return Json{{"ok", false}, {"truncated", diff.truncada}, {"output", json::js(saida)}};
    }
    if (op == u"conflict.read" || op == u"conflict.suggest") {
        // Without a value, one of the sides could not be given as complete text, and neither
        // reading nor suggesting goes on.
        const std::optional<ConteudoConflitoGit> lados = co_await fluxo.carregarConflito(p.texto("path"));
        mutacao();
        if (!lados)
            co_return Json{
                {"ok", false},
                {"output", json::js(idioma::t(u"A saída do Git está incompleta ou não é texto."_s))}};
        // "content" starts out equal to "ours", giving the panel a first text to edit before it
        // sends conflict.resolve.
        if (op == u"conflict.read")
            co_return Json{{"ok", true},
                           {"base", json::js(lados->base)},
                           {"ours", json::js(lados->atual)},
                           {"theirs", json::js(lados->recebido)},
                           {"content", json::js(lados->atual)}};
        const QString texto =
            revisao_nao_confiavel::orientacaoDoConflito(*lados, revisao_nao_confiavel::novaMarca());
        co_return co_await entregarAoAgente(texto);
    }
    if (op == u"merge" || op == u"rebase") {
        const bool integrar = op == u"merge";
        // mutacao goes in as well, because these steps do not use the checked executor of fluxo.
        auto passo = integrar ? git.integrar(area, mutacao, secao) : git.rebase(area, mutacao, secao);
        const ResultadoDeProcesso r = co_await std::move(passo);
        mutacao();
        // A merge leaves its conflicts in the origin, a rebase in the task's own area, so the list
        // is read where the operation ran.
        const FluxoGit lista(hospedagem, integrar ? area.origem : area.caminho, conferido, false);
        const QStringList conflitos = co_await lista.conflitos();
        // Stopping on conflicts counts as a success the panel can continue from. Exit code 1 with
        // one conflicted file gives "ok" and "conflicts" true; exit code 1 with none gives both
        // false.
        co_return Json{{"ok", r.codigo == 0 || !conflitos.isEmpty()},
                       {"conflicts", !conflitos.isEmpty()},
                       {"output", json::js(r.saida + r.erro)}};
    }
    if (op == u"continue" || op == u"abort") {
        // The "destination" mark tells which operation is ended: the one in the origin or the one
        // in the task's area.
        const ResultadoDeProcesso r =
            co_await git.finalizarOperacao(area, op == u"abort", mutacao, destino, secao);
        co_return resultadoDoProcesso(r);
    }
    // Reached by names that no branch above handles. Throwing also keeps the coroutine from
    // running off its end without a value.
    recusar("operation_not_allowed");
}

// Lists the tasks of one conversation, but learns the wait from the whole account, because queue
// and limit are shared by its conversations.
Json CanalDoExecutor::_estadoParalelasDaConversa(const QString& conversaId) const {
    Tarefas& tarefas = servicos::tarefas();
    const int limite = tarefas.limiteParalelas();
    const QList<Tarefa> fila = tarefas.filaParalelaDaConta();
    const QList<Tarefa> daConta = tarefas.daContaAtual();
    // What the wait is learnt from: the run times of the account's finished parallel tasks
    // and the elapsed times of its running workers, each from its first "inicio" event.
    const qint64 agora = relogio::agoraMs();
    QList<qint64> finalizadas;
    QList<qint64> decorridos;
    for (const Tarefa& t : daConta) {
        if (t.tipo != models::TipoTarefa::agente) continue;
        std::optional<qint64> inicio;
        for (const EventoTarefa& e : t.eventos)
            if (e.tipo == u"inicio") {
                inicio = e.quando;
                break;
            }
        // A task without an end is measured up to now. A start at 10000 ms and an end at 70000 ms
        // give 60000; a clock set back gives 0 instead of a negative time, and so does a task
        // without a start event.
        const qint64 fim = t.fim.value_or(agora);
        const qint64 duracao = inicio ? std::max<qint64>(0, fim - *inicio) : 0;
        // A running agent counts with or without a parallel area, a finished one just with it.
        if (t.estado == models::EstadoTarefa::rodando)
            decorridos << duracao;
        else if (t.fim && t.areaParalela)
            finalizadas << duracao;
    }
    Json lista = Json::array();
    for (const Tarefa& t : daConta) {
        if (t.conversaId != conversaId || !t.areaParalela || !t.areaGit) continue;
        Json item = Json::object();
        item["id"] = json::js(t.id);
        item["title"] = json::js(t.titulo);
        // Waiting for a slot takes precedence over the stored state.
        item["state"] = t.aguardandoVaga ? Json("waiting") : json::js(models::nomeDe(t.estado));
        item["branch"] = json::js(t.areaGit->branch);
        item["startedAt"] = t.inicio;
        if (t.fim) item["finishedAt"] = *t.fim;
        item["waitingSlot"] = t.aguardandoVaga;
        // Counted from 1, so the first in the queue shows 1; 0 means the task is not waiting or
        // was not found in the queue.
        int posicao = 0;
        Json eta = nullptr;
        if (t.aguardandoVaga) {
            for (qsizetype i = 0; i < fila.size(); ++i)
                if (fila[i].id == t.id) posicao = int(i) + 1;
            // The estimate uses its own position, not the one shown. If the position or the
            // forecast is missing, etaSeconds stays null; 95500 ms becomes 95.
            if (const std::optional<int> estimada = tarefas.posicaoEstimadaNaFilaParalela(t)) {
                if (const std::optional<qint64> ms =
                        previsao_paralelas::preverEsperaParalela(finalizadas, decorridos, *estimada, limite))
                    eta = *ms / 1000;
            }
        }
        item["queuePosition"] = posicao;
        item["etaSeconds"] = eta;
        lista.push_back(item);
    }
    return Json{{"ok", true}, {"limit", limite}, {"tasks", lista}};
}
