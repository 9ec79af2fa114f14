// Turn entry and admission: plan mode decided by the triggering message, the shared
// queue's plan lease, a worker's parallel git area checked around every step, and the
// account guard of a checkpoint.

#include "core/app_state/estado_apoio.h"

#include "apoio/repositorio_git.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/pedido_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/isolamento/isolamento_git.h"
#include "core/mcp/mcp.h"
#include "core/projetos/projeto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::git;

namespace {

// Drives turns through the motor with a recording transport in place of a model, and judges
// admission by three traces: the stored assistant message, the session entry and the calls the
// transport saw. A prompt is stored first, gerar runs the turn, and the test then waits until the
// conversation is free. The parallel-area tests build one task whose account, parent, folder,
// project and branch agree, then break one of them at a time. Others hand-build a Turno and call
// the area check or the checkpoint guard directly, so state can change between the snapshot and
// the check.
class Admissao : public TurnoDoDono {
protected:
    // A stored prompt of `c`, with a "plano" part holding `plano` when given.
    Message pedido(const Conversation& c, std::optional<QString> plano = std::nullopt) {
        // Both writes are awaited, so the conversation and its prompt are in the database before
        // the caller starts the turn.
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, u"faça"_s, app_state::nowMs());
        if (plano) m.parts.append(ContentPart::metadado(*plano, u"plano"_s));
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }
    // Reads the system prompt recorded for the model call at that zero-based index and looks for
    // the plan-mode text in it. A call without a system prompt counts as not in plan mode. The
    // index must exist, so callers check the number of recorded prompts first.
    bool emModoPlano(qsizetype chamada) const {
        const auto& s = transporte->sistemas.at(chamada);
        return s && s->contains(app_state::textoDoModoPlano());
    }
    // Polls the busy state instead of trusting the end of gerar, since a conversation also counts
    // as busy while its post-answer steps run.
    void esperarLivre(const QString& id) {
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(id); });
    }
};

TEST_F(Admissao, PlanModeIsOnExactlyWhenTheMessageAsksForAPlan) {
    struct Caso {
        const char* nome;
        std::optional<QString> plano;
        // Plan flag of the zone the turn is started from. Each row sets it opposite to the
        // expected result, so a turn that simply inherited the caller's mode would fail all six
        // rows.
        bool chamadorNoPlano;
        bool retomada; // the message comes as the resumed one, with no triggering message
        bool esperado;
    };
    const Caso casos[] = {
        {"request", uR"({"estado":"pedido"})"_s, false, false, true},
        {"request as the resumed message", uR"({"estado":"pedido"})"_s, false, true, true},
        {"draft from a caller in plan mode", uR"({"estado":"rascunho"})"_s, true, false, false},
        {"approved", uR"({"estado":"aprovado"})"_s, true, false, false},
        {"unreadable plan", u"{estado"_s, true, false, false},
        {"no plan part", std::nullopt, true, false, false},
    };
    // Index of the model call the current case should make. The transport keeps its records across
    // cases, so case n (from zero) must leave exactly n + 1 prompts.
    qsizetype chamada = 0;
    for (const auto& c : casos) {
        const Conversation conversa = nova(QString::fromLatin1(c.nome));
        const Message m = pedido(conversa, c.plano);
        const Zona chamador = Zona().comModoPlano(c.chamadorNoPlano);
        // The same message goes in through one of two arguments: as the resumed message or as the
        // triggering one. Both must lead to the same reading of its plan part.
        if (c.retomada)
            aguardar(estado().motor().gerar(conversa, std::nullopt, m, chamador));
        else
            aguardar(estado().motor().gerar(conversa, m, std::nullopt, chamador));
        esperarLivre(conversa.id);
        // Fatal on purpose: with a missing call, the lookup on the next line would index past the
        // end of the list.
        ASSERT_EQ(transporte->sistemas.size(), chamada + 1) << c.nome;
        EXPECT_EQ(emModoPlano(chamada), c.esperado) << c.nome;
        EXPECT_EQ(assistente(conversa.id)->status, u"completed"_s) << c.nome;
        ++chamada;
    }
}

TEST_F(Admissao, WithoutAnyMessageNothingHappens) {
    const Conversation c = nova(u"c"_s);
    aguardar(servicos::db().upsertConversation(c));
    // The caller's zone is in plan mode here, which shows that the flag alone does not start a
    // turn when both messages are absent.
    aguardar(estado().motor().gerar(c, std::nullopt, std::nullopt, Zona().comModoPlano(true)));
    EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(c.id));
    EXPECT_TRUE(mensagensDe(c.id).isEmpty());
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Admissao, AQueuedPlanRunsOnlyWhileThisDeviceHoldsALiveLease) {
    // A queued plan needs three things at once: a lease for the message, an item in state
    // "running", and an executor that is this device. The first row has all three and each later
    // row breaks exactly one.
    struct Caso {
        const char* nome;
        bool lease;
        const char* estadoDoItem;
        const char* executor;
        bool roda;
    };
    const Caso casos[] = {
        {"live lease", true, "running", "eu", true},
        {"lease gone", false, "running", "eu", false},
        {"item no longer running", true, "queued", "eu", false},
        {"another device runs the queue", true, "running", "outro", false},
    };
    for (const auto& c : casos) {
        const Conversation conversa = nova(QString::fromLatin1(c.nome));
        Message m = usuario(conversa.id, u"siga o plano"_s, app_state::nowMs());
        // The part is named "plano_fila", not "plano": this is what marks the message as coming
        // from the shared queue, so an approved plan here is subject to the lease.
        m.parts.append(ContentPart::metadado(uR"({"estado":"aprovado"})"_s, u"plano_fila"_s));
        aguardar(servicos::db().upsertConversation(conversa));
        aguardar(servicos::db().upsertMessage(m));
        auto fila = std::make_shared<FilaRemota>();
        // This device's id. It equals the executor "eu" in three rows; "outro" stands for a queue
        // run by some other device.
        fila->aparelhoId = u"eu"_s;
        fila->pronta = true;
        // The queue item and the lease below both carry the message's id, which ties the queue
        // entry to the message that triggers the turn.
        fila->retrato = Json::object(
            {{"executor_id", c.executor},
             {"items", Json::array({Json::object({{"id", json::js(m.id)}, {"state", c.estadoDoItem}})})}});
        if (c.lease) fila->leases.insert(m.id, u"lease-1"_s);
        // The queue is filed under the conversation's id and put in place before gerar, so the
        // admission finds it when it looks.
        estado().envio().mudarEstadoParaTeste(
            [&](EstadoFilasPrompts& f) { f.compartilhadas.insert(conversa.id, fila); });

        aguardar(estado().motor().gerar(conversa, m));
        esperarLivre(conversa.id);
        // An assistant message in the database is the sign that the turn ran; a refused one leaves
        // none, not even a failed answer.
        EXPECT_EQ(assistente(conversa.id).has_value(), c.roda) << c.nome;
        if (!c.roda)
            EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(conversa.id))
                << c.nome << ": the body never ran";
    }
    // One call over all four cases: the row with the live lease made it, and the three refusals
    // never reached the model.
    EXPECT_EQ(transporte->modelos.size(), 1);
}

TEST_F(Admissao, TheLiveAnswerIsSeenWhileTheTurnIsBusyEvenAfterItsVisualEnd) {
    // The two flags are what makes a session busy: gerando while text streams, finalizando during
    // the steps after it. Either one is enough to keep the live answer visible.
    struct Caso {
        const char* nome;
        bool gerando;
        bool finalizando;
        bool viva;
    };
    const Caso casos[] = {
        {"streaming", true, false, true},
        {"post-answer steps", false, true, true},
        {"body returned", false, false, false},
    };
    Message resposta(u"r1"_s, u"c"_s, u"assistant"_s, {ContentPart::text(u"quase"_s)}, 1, 1);
    // The answer is stored in the session once and not touched again. In the last row it is
    // therefore still there, and respostaVivaDe must hide it because both flags are off.
    estado().sessoesDoTurno().sessaoDe(u"c"_s)->respostaViva = resposta;
    for (const auto& c : casos) {
        // Asking again for the same id must give back the same session, otherwise the stored
        // answer would be lost between cases.
        auto s = estado().sessoesDoTurno().sessaoDe(u"c"_s);
        s->gerando = c.gerando;
        s->finalizando = c.finalizando;
        const auto viva = estado().sessoesDoTurno().respostaVivaDe(u"c"_s);
        EXPECT_EQ(viva.has_value(), c.viva) << c.nome;
        if (viva) EXPECT_EQ(viva->text(), u"quase"_s) << c.nome;
    }
    // An id without a session gives an empty result, not an error.
    EXPECT_FALSE(estado().sessoesDoTurno().respostaVivaDe(u"sem-sessao"_s));
}

// A Code turn's completion audit starts from an execution record unless the conversation is
// in ZU mode and the account allows it: an account with ZU mode does not take the record away
// from its conversations that are not in ZU mode.
TEST_F(Admissao, TheExecutionRecordFollowsTheConversationsZuModeNotTheAccountsAlone) {
    ZuAccount conta;
    // The account has ZU mode on in both rows, so the conversation's own flag is the one thing
    // that changes the outcome.
    conta.zu_mode = true;
    estado().sessaoDaConta().definirContaParaTeste(conta);
    struct Caso {
        const char* nome;
        bool zu;
        bool comRegistro;
    };
    const Caso casos[] = {{"not in ZU mode", false, true}, {"in ZU mode", true, false}};
    for (const Caso& c : casos) {
        // A closed gate placed before the first delta. It holds the turn at its placeholder long
        // enough for the test to read it; a fresh gate is needed per case because the old one is
        // already open.
        auto portao = std::make_shared<Portao>();
        transporte->passos = {espera(portao), evento(LlmEvent::delta(u"feito"_s)),
                              evento(LlmEvent::done(std::nullopt))};
        Conversation conversa = nova(QString::fromLatin1(c.nome));
        conversa.codigo = true;
        conversa.zu = c.zu;
        conversa.segundoPlano = true;
        aguardar(servicos::db().upsertConversation(conversa));
        const Message m = usuario(conversa.id, u"crie um teste para o parser"_s, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(m));
        // Started without waiting: the turn cannot end until the gate opens, and the gate is
        // opened further down by this same test, so awaiting here would hang.
        assincrono::soltar(estado().motor().gerar(conversa, m), u"[teste] "_s);
        // The placeholder as stored before anything streams.
        ate([&] {
            const auto a = assistente(conversa.id);
            return a && a->status == u"streaming"_s;
        });
        const auto placeholder = assistente(conversa.id);
        ASSERT_TRUE(placeholder) << c.nome;
        // The record must exist already in the placeholder, before any text has arrived, and not
        // merely in the finished answer.
        EXPECT_EQ(placeholder->execucao.has_value(), c.comRegistro) << c.nome;
        // A new record: the turn may already have moved it from analysing to planning while
        // the test read it (the route goes on while the test waits for the database).
        if (placeholder->execucao)
            EXPECT_TRUE(
                (QStringList{u"analisando"_s, u"planejando"_s}).contains(placeholder->execucao->etapa()))
                << c.nome << " " << placeholder->execucao->etapa().toStdString();
        // Must come before the wait for a free conversation, which would otherwise wait on a
        // stream that cannot move.
        portao->completar();
        esperarLivre(conversa.id);
    }
}

// Correcting the house engine for the mode and pinning the conversation's active MCP servers
// start in plan mode too (after the account check), as in every other turn.
TEST_F(Admissao, EveryTurnCorrectsTheHouseEngineAndPinsTheActiveServers) {
    ServidorMcp jira;
    // Registered with a capital letter, while the conversation's choice and the expected pin both
    // use "jira": the lists hold the lower-case form.
    jira.nome = u"Jira"_s;
    servicos::mcp().registrar(jira);
    struct Caso {
        const char* nome;
        bool plano;
    };
    const Caso casos[] = {{"plan", true}, {"chat", false}};
    for (const Caso& c : casos) {
        Conversation conversa = nova(QString::fromLatin1(c.nome));
        conversa.codigo = true;
        conversa.segundoPlano = true;
        conversa.model = u"Lumora"_s;
        // The setter takes the whole map, so the current one is read, extended and written back.
        // Writing a map with just this conversation would drop the choices of the others.
        MapaDeListas escolhas = servicos::store().mcpsPorConversa();
        escolhas.insert(conversa.id, {u"jira"_s});
        ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa(escolhas)));
        const Message m =
            pedido(conversa, c.plano ? std::optional(uR"({"estado":"pedido"})"_s) : std::nullopt);
        aguardar(estado().motor().gerar(conversa, m));
        esperarLivre(conversa.id);
        // Reads the stored row, not the local copy, which keeps the model it was given above. The
        // correction and the pin are polled because the test does not assume they are finished
        // when the turn ends.
        ate([&] { return aguardar(servicos::db().getConversation(conversa.id))->model == u"Tesku"_s; });
        ate([&] { return servicos::store().mcpsCravados().value(conversa.id) == QStringList{u"jira"_s}; });
    }
}

// Pinning the active servers is the turn's side errand: when its write fails (the preferences
// file can no longer be replaced), the turn, in a plain chat or in a project, still answers.
TEST_F(Admissao, AFailingPinNeverFailsTheTurn) {
    ServidorMcp jira;
    jira.nome = u"Jira"_s;
    servicos::mcp().registrar(jira);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    Projeto app;
    app.nome = u"app"_s;
    app.caminho = pasta.path();
    servicos::projetos().registrar(app);
    struct Caso {
        const char* nome;
        QString projeto;
    };
    // The two ways a turn can run here: with an empty project name it is a plain chat, with "app"
    // it works in the registered folder.
    const Caso casos[] = {{"chat", QString()}, {"project", u"app"_s}};
    const QString caminho = Store::caminhoDasPreferencias();
    for (const Caso& c : casos) {
        Conversation conversa = nova(QString::fromLatin1(c.nome));
        conversa.projeto = c.projeto;
        MapaDeListas escolhas = servicos::store().mcpsPorConversa();
        escolhas.insert(conversa.id, {u"jira"_s});
        // Has to succeed, so it comes before the preferences file is blocked. In the second case
        // this also relies on the clean-up at the end of the first.
        ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa(escolhas)));
        // Guards against an empty pass: if no server were active there would be nothing to pin,
        // and the turn would succeed without trying the failing write.
        ASSERT_EQ(estado().ajustes().mcpsAtivosDe(conversa), QStringList{u"jira"_s}) << c.nome;
        // A folder where the file should be: every later write of the preferences fails.
        QFile::remove(caminho);
        // The file is removed first because no folder can be made under a path that is a regular
        // file. The child folder leaves the path occupied by a folder that is not empty, so a new
        // file cannot take its place.
        ASSERT_TRUE(QDir().mkpath(caminho + u"/ocupado"_s));
        const std::optional<Message> resposta = rodar(conversa, u"oi"_s);
        // Runs before the assertions, since a fatal one leaves the function at once and the
        // blocked path would stay behind for whatever runs next.
        QDir(caminho).removeRecursively();
        ASSERT_TRUE(resposta.has_value()) << c.nome;
        EXPECT_EQ(resposta->status, u"completed"_s) << c.nome;
        EXPECT_EQ(resposta->text(), u"feito"_s) << c.nome;
        // The pin was tried: the servers are pinned in memory, only their write failed.
        EXPECT_EQ(servicos::store().mcpsCravados().value(conversa.id), QStringList{u"jira"_s}) << c.nome;
    }
    // The registered project points into the temporary folder, which is deleted when this test
    // ends.
    servicos::projetos().esquecerTudo();
}

// ---- A worker conversation's parallel git area

class AreaParalela : public Admissao {
protected:
    // The origin repository, its worktree, and a plain folder that belongs to neither and serves
    // as the wrong place in the failing cases.
    QString repo, area, outra;
    Tarefa tarefa;
    Conversation filha = nova(u"p-filha"_s);

    void SetUp() override {
        Admissao::SetUp();
        repo = pasta.path() + u"/repo"_s;
        apoio::criarRepositorio(repo);
        // Resolved after creation, because the canonical path of something that does not exist is
        // empty. The checks compare paths as text, so links in the temporary path must already be
        // resolved.
        repo = QFileInfo(repo).canonicalFilePath();
        git(repo, {u"worktree"_s, u"add"_s, u"-q"_s, u"-b"_s, u"tarefa/t1"_s, pasta.path() + u"/area"_s});
        area = QFileInfo(pasta.path() + u"/area"_s).canonicalFilePath();
        outra = pasta.path() + u"/outra"_s;
        QDir().mkpath(outra);
        registrarProjeto(repo);

        filha.segundoPlano = true;
        // Must equal the task's conversaId below, just as the task's conversaFilhaId must equal
        // this conversation's id. The admission treats a different parent as a diverging area.
        filha.conversaPaiId = u"pai"_s;
        filha.projeto = u"app"_s;
        filha.codigo = true;

        tarefa.id = u"t1"_s;
        tarefa.conversaId = u"pai"_s;
        tarefa.conversaFilhaId = filha.id;
        tarefa.tipo = models::TipoTarefa::agente;
        // The key of the current local account. A task whose key differs is refused with "conta".
        tarefa.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        tarefa.areaParalela = true;
        // Describes the worktree made above: origin folder, area folder, the branch checked out in
        // it, and the origin's current commit. The admission compares this with what is on disk,
        // so the values come from the same repository and not from constants.
        tarefa.areaGit = AreaGitParalela{u"a1"_s,        repo,      area,
                                         u"tarefa/t1"_s, u"main"_s, git(repo, {u"rev-parse"_s, u"HEAD"_s})};
        tarefa.pastaDeTrabalho = area;
    }
    // Registering again under the name "app" changes the folder that name leads to. Tests use this
    // to swap the project and to put it back.
    static void registrarProjeto(const QString& caminho) {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = caminho;
        servicos::projetos().registrar(p);
    }
    // Installs the task list immediately before the run, so a test may edit the fixture's task
    // first.
    std::optional<Message> rodarFilha() {
        servicos::tarefas().definirParaTeste({tarefa});
        return rodar(filha, u"Analise o código e faça um resumo."_s);
    }
};

TEST_F(AreaParalela, TheWorkerWorksInItsAreaOnlyWhenEverythingStillMatches) {
    const auto ok = rodarFilha();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, u"completed"_s) << ok->error.value_or(QString()).toStdString();
    // Fatal because the prompt is read next; the count also shows that one model call was enough.
    ASSERT_EQ(transporte->sistemas.size(), 1);
    EXPECT_TRUE(transporte->sistemas.first()->contains(u"Pasta de trabalho: "_s + area));
    EXPECT_FALSE(transporte->sistemas.first()->contains(u"Pasta de trabalho: "_s + repo));

    // Each case on its own worker conversation and task; the last one moves the area's branch.
    struct Caso {
        const char* nome;
        std::function<void(Tarefa&)> mudar;
        // Expected ending of the stored error, compared with endsWith so that a prefix in front of
        // the code does not matter.
        QString erro;
    };
    const Caso casos[] = {
        {"task of another account", [](Tarefa& t) { t.donoLocal = u"outro"_s; }, u"conta"_s},
        {"task of another parent", [](Tarefa& t) { t.conversaId = u"outro-pai"_s; }, u"area_divergente"_s},
        {"task working elsewhere", [this](Tarefa& t) { t.pastaDeTrabalho = outra; }, u"area_divergente"_s},
        {"parallel conversation without an area", [](Tarefa& t) { t.areaGit.reset(); }, u"area_divergente"_s},
        {"project folder is not the origin", [this](Tarefa&) { registrarProjeto(outra); },
         u"projeto_local"_s},
        {"area left its branch",
         [this](Tarefa&) {
             // Leaves the worktree on a new branch while the task still names "tarefa/t1". Nothing
             // switches it back, which is why this case has to be the last.
             git(area, {u"checkout"_s, u"-q"_s, u"-b"_s, u"outra-branch"_s});
         },
         u"area_divergente"_s},
    };
    int n = 0;
    for (const auto& c : casos) {
        Conversation f = filha;
        f.id = u"p-"_s + QString::number(++n);
        Tarefa t = tarefa;
        t.id = u"t-"_s + QString::number(n);
        // The copied task must follow the new conversation id, or the lookup by child conversation
        // would miss it and the case would test something else.
        t.conversaFilhaId = f.id;
        // The change is made before the task is installed and the turn starts, so the admission
        // sees it from its first check.
        c.mudar(t);
        servicos::tarefas().definirParaTeste({t});
        const auto m = rodar(f, u"Analise o código e faça um resumo."_s);
        // Undoes the case that points "app" at another folder. It is done after each run, before
        // the assertions, so a failure cannot carry the wrong project into the next case.
        registrarProjeto(repo);
        ASSERT_TRUE(m) << c.nome;
        EXPECT_EQ(m->status, u"failed"_s) << c.nome;
        EXPECT_TRUE(m->error.value_or(QString()).endsWith(c.erro))
            << c.nome << ": " << m->error.value_or(QString()).toStdString();
    }
    EXPECT_EQ(transporte->modelos.size(), 1) << "no failed admission reached the model";
}

TEST_F(AreaParalela, APlanRequestIsRefusedInAParallelArea) {
    // The task is the consistent one, so the refusal can come from nothing but the plan request.
    servicos::tarefas().definirParaTeste({tarefa});
    const auto m = rodar(filha, u"planeje"_s, true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error.value_or(QString()).endsWith(
        u"Modo Plano está disponível em conversas individuais com ferramentas locais."_s))
        << m->error.value_or(QString()).toStdString();
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

// The admission check itself, as the turn calls it between its steps.
TEST_F(AreaParalela, EachCheckSeesAccountTaskAndProjectChangesMadeMeanwhile) {
    // Builds a turn that has taken its snapshot of task, area, project and account. Each block
    // below changes the world after this point, and the check must notice the difference from the
    // snapshot.
    auto turno = [this] {
        servicos::tarefas().definirParaTeste({tarefa});
        Turno t(filha);
        t.sessao = std::make_shared<SessaoDeConversa>(filha.id);
        t.tarefa = servicos::tarefas().porConversaFilha(filha.id);
        t.areaParalela = tarefa.areaGit;
        t.projetoNomeado = servicos::projetos().porNome(u"app"_s);
        t.geracaoDaConta = servicos::store().geracaoContaLocal();
        t.donoDasTarefas = servicos::store().chaveDoDonoDasTarefas();
        return t;
    };
    // Turns the outcome into text: the code of a git failure, "encerrada" for a closed edit, or
    // "ok". An exception of another kind is not caught and fails the test.
    auto codigo = [](const Turno& t) -> QString {
        try {
            app_state::validarAdmissaoDaArea(t);
        } catch (const FalhaGitParalelo& f) {
            EXPECT_TRUE(f.detalhe.isEmpty());
            return f.codigo;
        } catch (const EdicaoEncerrada&) {
            return u"encerrada"_s;
        }
        return u"ok"_s;
    };
    EXPECT_EQ(codigo(turno()), u"ok"_s);
    {
        Turno t = turno();
        t.sessao->cancelada = true;
        // A cancelled session ends as a closed edit, not as a git failure, although the area
        // itself is still valid.
        EXPECT_EQ(codigo(t), u"encerrada"_s);
    }
    {
        // The local account switches while the area is being validated.
        Turno t = turno();
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
        EXPECT_EQ(codigo(t), u"conta"_s);
        // The account is put back for the following blocks, which build new turns from the current
        // account.
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
    }
    {
        // The task list was reloaded: same values, another entry.
        Turno t = turno();
        servicos::tarefas().definirParaTeste({tarefa});
        // The turn still points to the entry of the old list, so equal values do not help: the
        // check wants the very entry that was admitted.
        EXPECT_EQ(codigo(t), u"area_divergente"_s);
    }
    {
        // Another project now answers to the conversation's project name.
        Turno t = turno();
        registrarProjeto(outra);
        EXPECT_EQ(codigo(t), u"area_divergente"_s);
        registrarProjeto(repo);
        // The project was registered anew, yet the same turn passes again. Unlike the task, the
        // project is judged by its values and not by which entry holds them.
        EXPECT_EQ(codigo(t), u"ok"_s);
    }
}

TEST_F(Admissao, TheCheckpointGuardPassesOnlyForTheSameLocalAccount) {
    struct Caso {
        const char* nome;
        QString contaDaConversa;
        bool trocarConta;
        bool passa;
    };
    const Caso casos[] = {
        {"same account", u"eu"_s, false, true},
        {"case and blanks differ", u"  EU "_s, false, true},
        {"conversation of another account", u"outra"_s, false, false},
        {"local account switched meanwhile", u"eu"_s, true, false},
    };
    for (const auto& c : casos) {
        // Resets the account before the turn takes its generation, so a switch made in an earlier
        // case cannot leak into this one.
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
        Conversation conversa = nova(u"c"_s);
        conversa.conta = c.contaDaConversa;
        Turno t(conversa);
        t.geracaoDaConta = servicos::store().geracaoContaLocal();
        if (c.trocarConta) {
            // Switches away and back, so the account's name is again the one the turn started
            // with. The generation number has moved on, and that is what the guard must catch.
            ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra"_s)));
            ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu"_s)));
        }
        bool passou = true;
        try {
            // The guard reports by exception: returning normally means the checkpoint may go on.
            app_state::conferirIdentidadeDoCheckpoint(t);
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), u"checkpoint_identity_changed"_s) << c.nome;
            passou = false;
        }
        EXPECT_EQ(passou, c.passa) << c.nome;
    }
}

} // namespace
