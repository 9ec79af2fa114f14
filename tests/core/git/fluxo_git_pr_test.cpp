// The pull-request operations of the guided git flow against real git repositories and
// fake gh and glab programs that record what they were asked and answer canned JSON.

#include "core/git/fluxo_git.h"
#include "core/git/git_mensagens.h"

#include "apoio/forja_falsa.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::git;

// Nine checks in gh's shapes: names from "name" or "context" (or neither), situations
// from "conclusion", else "state", else "status", addresses from "detailsUrl" or "targetUrl".
const QByteArray kNoveChecks = R"({"number": 42, "url": "https://github.com/d/r/pull/42", "state": "OPEN",
 "reviewDecision": "REVIEW_REQUIRED", "mergeable": "MERGEABLE", "baseRefName": "main", "headRefName": "main",
 "statusCheckRollup": [
  {"name": "build", "conclusion": "SUCCESS", "detailsUrl": "https://github.com/d/r/actions/runs/11/job/1"},
  {"context": "ci/legado", "state": "success", "targetUrl": "https://ci.exemplo.invalid/1"},
  {"name": "lint", "conclusion": null, "status": "IN_PROGRESS", "detailsUrl": "https://github.com/d/r/actions/runs/13/job/3"},
  {"name": "docs", "conclusion": "skipped"},
  {"name": "vazia", "conclusion": "", "status": "COMPLETED"},
  {"conclusion": "PASS"},
  {"name": "e2e", "conclusion": "FAILURE", "detailsUrl": "https://github.com/d/r/actions/runs/17/job/7"},
  "não é objeto",
  {"name": 8, "conclusion": "SKIPPING"},
  {"name": "fim", "conclusion": "FAILURE", "detailsUrl": "https://ci.exemplo.invalid/sem-numero"}
 ]})";

class FluxoPr : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo;
    apoio::ForjaFalsa forja;

    void SetUp() override {
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
    }
    // The empty ExecutorDeGit leaves the flow to its own runner, so these tests also cover real
    // process starts. A new flow is built on each call, and no state passes from one operation to
    // the next through it.
    FluxoGit fluxo(HospedagemGit h = HospedagemGit::github) const { return FluxoGit(h, repo, ExecutorDeGit()); }
};

TEST_F(FluxoPr, TheRequestOfTheBranchWithItsChecks) {
    forja.responder(u"gh"_s, u"pr view"_s, kNoveChecks);
    const EstadoPullRequest pr = aguardar(fluxo().pullRequestAtual());
    ASSERT_EQ(forja.chamadas(u"gh"_s).size(), 1);
    // The branch is named explicitly, and the field list asks for exactly what the reader below
    // needs.
    EXPECT_EQ(forja.chamadas(u"gh"_s).first(),
              (QStringList{u"pr"_s, u"view"_s, u"main"_s, u"--json"_s,
                           u"number,url,state,reviewDecision,mergeable,baseRefName,headRefName,statusCheckRollup"_s}));
    ASSERT_TRUE(pr.existe);
    EXPECT_EQ(pr.numero, 42);
    EXPECT_EQ(pr.estadoDaPr, u"OPEN"_s);
    EXPECT_EQ(pr.decisaoDaRevisao, u"REVIEW_REQUIRED"_s);
    EXPECT_EQ(pr.mesclavel, u"MERGEABLE"_s);
    // The canned list has ten elements, one of them a bare string. Skipping it moves the later
    // ones up, so the check named 8 is at index 7.
    ASSERT_EQ(pr.checks.size(), 9) << "the element that is no object is left out";
    // One row per check, in the order of the answer; execucao is empty when the address holds no
    // run number.
    struct Esperado {
        const char16_t* nome;
        const char16_t* situacao;
        bool bem;
        std::optional<qint64> execucao;
    };
    // A null conclusion falls back to the status, as for lint, but an empty one counts as given:
    // vazia stays empty and does not become COMPLETED. A check without a name is called "Check"
    // and a numeric name becomes text. Success, skipped, skipping and pass count as ended well in
    // either case of letters. The run number is taken from the part after /runs/, so build gives
    // 11, not the job number 1.
    const Esperado esperados[] = {
        {u"build", u"SUCCESS", true, 11}, {u"ci/legado", u"success", true, std::nullopt},
        {u"lint", u"IN_PROGRESS", false, 13}, {u"docs", u"skipped", true, std::nullopt},
        {u"vazia", u"", false, std::nullopt}, {u"Check", u"PASS", true, std::nullopt},
        {u"e2e", u"FAILURE", false, 17}, {u"8", u"SKIPPING", true, std::nullopt},
        {u"fim", u"FAILURE", false, std::nullopt},
    };
    for (int i = 0; i < 9; ++i) {
        const CheckPullRequest& c = pr.checks[i];
        EXPECT_EQ(c.nome, QString::fromUtf16(esperados[i].nome)) << i;
        EXPECT_EQ(c.situacao, QString::fromUtf16(esperados[i].situacao)) << i;
        EXPECT_EQ(c.terminouBem(), esperados[i].bem) << i;
        EXPECT_EQ(c.execucaoId(), esperados[i].execucao) << i;
    }
    // This entry has no detailsUrl, so its address comes from targetUrl.
    EXPECT_EQ(pr.checks[1].url, u"https://ci.exemplo.invalid/1"_s);
    // One check still running, one without a result or one failure is enough to withhold approval;
    // this list has all three.
    EXPECT_FALSE(pr.ciAprovada());

    // All nine ended well: only then is CI approved; no checks at all is not approved.
    EstadoPullRequest todos = pr;
    for (CheckPullRequest& c : todos.checks)
        c.situacao = u"success"_s;
    EXPECT_TRUE(todos.ciAprovada());
    todos.checks.clear();
    EXPECT_FALSE(todos.ciAprovada());
}

TEST_F(FluxoPr, AMergeRequestHasOnePipelineCheckAndNoReviewDecision) {
    forja.responder(u"glab"_s, u"mr view"_s,
                    R"({"iid": 5, "state": "opened", "reviewDecision": "APPROVED", "merge_status": "can_be_merged",
                        "head_pipeline": {"status": "success", "web_url": "https://gitlab.com/d/r/-/pipelines/9"}})");
    const EstadoPullRequest mr = aguardar(fluxo(HospedagemGit::gitlab).pullRequestAtual());
    // Unlike gh, glab is asked for the whole JSON and gets no field list.
    EXPECT_EQ(forja.chamadas(u"glab"_s).value(0),
              (QStringList{u"mr"_s, u"view"_s, u"main"_s, u"--output"_s, u"json"_s}));
    ASSERT_TRUE(mr.existe);
    EXPECT_EQ(mr.numero, 5);
    EXPECT_EQ(mr.estadoDaPr, u"opened"_s);
    // The answer does contain a reviewDecision, but for GitLab the field is ignored, so a review
    // state never appears here.
    EXPECT_EQ(mr.decisaoDaRevisao, QString());
    // The older merge_status is used because the answer has no detailed_merge_status; the direct
    // reading below shows the detailed one winning when both are present.
    EXPECT_EQ(mr.mesclavel, u"can_be_merged"_s);
    ASSERT_EQ(mr.checks.size(), 1);
    // The head pipeline is turned into a single check with a fixed name, its status as the
    // situation and web_url as the address. That lets ciAprovada work the same way for both
    // services.
    EXPECT_EQ(mr.checks[0].nome, u"Pipeline"_s);
    EXPECT_EQ(mr.checks[0].url, u"https://gitlab.com/d/r/-/pipelines/9"_s);
    EXPECT_TRUE(mr.ciAprovada());

    // Reads the text directly, without starting a program. It returns an optional, so a failed
    // reading can be told from a request with few fields.
    const auto lido = FluxoGit::lerPullRequest(
        HospedagemGit::gitlab, uR"({"iid": 6, "detailed_merge_status": "mergeable", "merge_status": "x"})"_s);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->mesclavel, u"mergeable"_s);
    // No head_pipeline means no check at all, not a check with an empty situation.
    EXPECT_TRUE(lido->checks.isEmpty());
}

TEST_F(FluxoPr, AnAnswerThatCannotBeReadIsNoRequest) {
    // In order: a failed command, blank output, an array instead of an object, a number given as
    // text, a check list that is an object, and a well-formed answer of more than 130,000
    // characters.
    const std::pair<QByteArray, int> respostas[] = {
        {"no pull requests found for branch \"main\"", 1},
        {"   ", 0},
        {"[1, 2]", 0},
        {R"({"number": "42"})", 0},
        {R"({"number": 1, "statusCheckRollup": {"name": "x"}})", 0},
        {"{\"number\": 1, \"x\": \"" + QByteArray(130'000, 'a') + "\"}", 0},
    };
    for (const auto& [saida, codigo] : respostas) {
        // Registering the same command again replaces the previous answer, so each round sees its
        // own.
        forja.responder(u"gh"_s, u"pr view"_s, saida, codigo);
        const EstadoPullRequest pr = aguardar(fluxo().pullRequestAtual());
        EXPECT_FALSE(pr.existe) << saida.left(60).toStdString();
        // Two of the answers carry the number 1, yet the result is 0: an answer refused in one
        // part leaves nothing half filled.
        EXPECT_EQ(pr.numero, 0);
        EXPECT_TRUE(pr.checks.isEmpty());
    }
    // A detached head has no branch to ask about: gh never runs.
    const int antes = int(forja.chamadas(u"gh"_s).size());
    git(repo, {u"checkout"_s, u"-q"_s, u"--detach"_s});
    EXPECT_FALSE(aguardar(fluxo().pullRequestAtual()).existe);
    EXPECT_EQ(forja.chamadas(u"gh"_s).size(), antes);
}

TEST_F(FluxoPr, RefusalsRunNothing) {
    // A runner that fails the test when anything starts.
    const ExecutorDeGit nuncaRoda = [](QString p, QStringList a, QString) -> QCoro::Task<ResultadoDeProcesso> {
        ADD_FAILURE() << "ran " << p.toStdString() << ' ' << a.join(u' ').toStdString();
        co_return ResultadoDeProcesso{};
    };
    const FluxoGit f(HospedagemGit::github, repo, nuncaRoda);
    // Has a run number but ended well, so there is nothing to run again.
    const CheckPullRequest passou{u"build"_s, u"SUCCESS"_s, u"https://github.com/d/r/actions/runs/11"_s};
    // Failed, but its address holds no run number that could be passed to gh.
    const CheckPullRequest semExecucao{u"ci"_s, u"FAILURE"_s, u"https://ci.exemplo.invalid/2"_s};
    const std::vector<std::pair<std::function<QCoro::Task<ResultadoDoFluxoGit>()>, QString>> casos = {
        {[&] { return f.atualizarComBase(u"-x"_s); }, u"Branch base inválida."_s},
        {[&] { return f.atualizarComBase(u"a/"_s); }, u"Branch base inválida."_s},
        {[&] { return f.atualizarComBase(u"x.lock"_s); }, u"Branch base inválida."_s},
        {[&] { return f.atualizarComBase(u"a..b"_s); }, u"Branch base inválida."_s},
        {[&] { return f.atualizarComBase(QString(129, u'a')); }, u"Branch base inválida."_s},
        {[&] { return f.atualizarComBase(u" "_s); }, u"Branch base inválida."_s},
        {[&] { return f.comentarLinhaPr(u"/x"_s, u"bom ponto"_s, 3); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.comentarLinhaPr(u"a/../b"_s, u"bom ponto"_s, 3); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.comentarLinhaPr(u"a.txt"_s, u"bom ponto"_s, 0); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.comentarLinhaPr(u"a.txt"_s, u" ab "_s, 1); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.comentarLinhaPr(u"a.txt"_s, QString(10'001, u'c'), 1); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.comentarLinhaPr(u" "_s, u"bom ponto"_s, 1); },
         u"Arquivo, linha ou comentário inválido."_s},
        {[&] { return f.mesclarPr(u"fast-forward"_s); }, u"Estratégia de merge inválida."_s},
        {[&] { return f.reexecutarCheck(passou); },
         u"Este check não possui uma execução falha reexecutável."_s},
        {[&] { return f.reexecutarCheck(semExecucao); },
         u"Este check não possui uma execução falha reexecutável."_s},
    };
    for (const auto& [operacao, frase] : casos) {
        const ResultadoDoFluxoGit r = aguardar(operacao());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.saida, frase);
        EXPECT_TRUE(r.url.isEmpty());
    }
    // Shows that the flow did not go around the given runner and start gh by another way.
    EXPECT_TRUE(forja.chamadas(u"gh"_s).isEmpty());
}

TEST_F(FluxoPr, ALineCommentGoesToTheHeadCommitWithForwardSlashes) {
    // A line comment needs two lookups: this one for the number and head commit, the next for the
    // owner and name that form the API address.
    forja.responder(u"gh"_s, u"pr view"_s, R"({"number": 42, "headRefOid": "abc123"})");
    forja.responder(u"gh"_s, u"repo view"_s, R"({"nameWithOwner": "dona/repo"})");
    // The path and the text have blanks around them and the path uses backslashes. The request
    // below has both trimmed and the path with forward slashes, while the line break inside the
    // text is kept.
    const ResultadoDoFluxoGit r =
        aguardar(fluxo().comentarLinhaPr(u" src\\app\\main.c "_s, u" olhe isto\naqui "_s, 12));
    EXPECT_TRUE(r.ok) << r.saida.toStdString();
    EXPECT_EQ(r.saida, u"ok"_s);
    const QList<QStringList> c = forja.chamadas(u"gh"_s);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], (QStringList{u"pr"_s, u"view"_s, u"main"_s, u"--json"_s, u"number,headRefOid"_s}));
    EXPECT_EQ(c[1], (QStringList{u"repo"_s, u"view"_s, u"--json"_s, u"nameWithOwner"_s}));
    // The line goes with -F, which makes gh send 12 as a JSON number; the -f fields are sent as
    // text. The commit is the headRefOid from the first lookup, and RIGHT selects the new side of
    // the diff.
    EXPECT_EQ(c[2], (QStringList{u"api"_s, u"repos/dona/repo/pulls/42/comments"_s, u"--method"_s, u"POST"_s, u"-f"_s,
                                 u"body=olhe isto\naqui"_s, u"-f"_s, u"commit_id=abc123"_s, u"-f"_s,
                                 u"path=src/app/main.c"_s, u"-F"_s, u"line=12"_s, u"-f"_s, u"side=RIGHT"_s}));

    // A request without its full identity, or an answer that is no JSON object, posts nothing.
    const std::pair<QByteArray, QByteArray> incompletos[] = {
        {R"({"number": 0, "headRefOid": "abc"})", R"({"nameWithOwner": "dona/repo"})"},
        {R"({"number": 4, "headRefOid": ""})", R"({"nameWithOwner": "dona/repo"})"},
        {R"({"number": 4, "headRefOid": "abc"})", R"({"nameWithOwner": "semdona"})"},
    };
    for (const auto& [pr, repositorio] : incompletos) {
        forja.responder(u"gh"_s, u"pr view"_s, pr);
        forja.responder(u"gh"_s, u"repo view"_s, repositorio);
        const ResultadoDoFluxoGit falha = aguardar(fluxo().comentarLinhaPr(u"a.txt"_s, u"bom ponto"_s, 1));
        EXPECT_FALSE(falha.ok);
        EXPECT_EQ(falha.saida, git_mensagens::textoDaPrSemIdentidade()) << pr.toStdString();
    }
    // Here the command succeeds but its output is not JSON, which gives a reading error instead of
    // the message about a missing identity.
    forja.responder(u"gh"_s, u"pr view"_s, "não é json");
    const ResultadoDoFluxoGit ilegivel = aguardar(fluxo().comentarLinhaPr(u"a.txt"_s, u"bom ponto"_s, 1));
    EXPECT_FALSE(ilegivel.ok);
    EXPECT_TRUE(ilegivel.saida.startsWith(u"FormatException"_s)) << ilegivel.saida.toStdString();
    // When the command itself fails, its own output becomes the answer unchanged.
    forja.responder(u"gh"_s, u"pr view"_s, "no pull requests found", 1);
    EXPECT_EQ(aguardar(fluxo().comentarLinhaPr(u"a.txt"_s, u"bom ponto"_s, 1)).saida, u"no pull requests found"_s);
    // Counted over the whole test: the first comment was posted, and none of the five failed
    // attempts after it added another to that address.
    EXPECT_EQ(forja.chamadas(u"gh"_s, u"api repos/dona/repo/pulls/42/comments"_s).size(), 1);
}

TEST_F(FluxoPr, MergeAndRerunAskGhExactly) {
    // Without an argument the strategy is squash, as the first recorded command shows.
    EXPECT_TRUE(aguardar(fluxo().mesclarPr()).ok);
    // Blanks and capitals are tolerated; the option passed on is --rebase.
    EXPECT_TRUE(aguardar(fluxo().mesclarPr(u" REBASE "_s)).ok);
    // The situation is in lower case and still counts as a failure. Of the two numbers in the
    // address, the run 987654 is used and not the job 1.
    const CheckPullRequest falhou{u"e2e"_s, u"failure"_s, u"https://github.com/d/r/actions/runs/987654/job/1"_s};
    EXPECT_TRUE(aguardar(fluxo().reexecutarCheck(falhou)).ok);
    const QList<QStringList> c = forja.chamadas(u"gh"_s);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], (QStringList{u"pr"_s, u"merge"_s, u"main"_s, u"--squash"_s}));
    EXPECT_EQ(c[1], (QStringList{u"pr"_s, u"merge"_s, u"main"_s, u"--rebase"_s}));
    EXPECT_EQ(c[2], (QStringList{u"run"_s, u"rerun"_s, u"987654"_s, u"--failed"_s}));
    git(repo, {u"checkout"_s, u"-q"_s, u"--detach"_s});
    // With a detached head there is no branch to name, so the merge is refused before gh is
    // started and the count stays at three.
    EXPECT_EQ(aguardar(fluxo().mesclarPr()).saida, u"Confira a branch antes de confirmar."_s);
    EXPECT_EQ(forja.chamadas(u"gh"_s).size(), 3);
}

TEST_F(FluxoPr, UpdatingFromTheBaseRebasesAndStopsOnAConflict) {
    // The rebase writes commits through the flow's own runner: the repository names them.
    git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
    git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
    // A bare repository in a local folder plays the part of origin, so the fetch inside the update
    // is real but needs no network.
    const QString remoto = pasta.path() + u"/remoto.git"_s;
    const QString outro = pasta.path() + u"/outro"_s;
    git(pasta.path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    git(repo, {u"remote"_s, u"add"_s, u"origin"_s, remoto});
    git(repo, {u"push"_s, u"-q"_s, u"origin"_s, u"main"_s});
    // A second working copy stands for someone else who pushes to the same base.
    git(pasta.path(), {u"clone"_s, u"-q"_s, remoto, outro});
    // The base moves on elsewhere; the local branch has a commit of its own.
    apoio::escreverArquivo(outro + u"/base.txt"_s, "da base\n");
    git(outro, {u"add"_s, u"."_s});
    git(outro, {u"commit"_s, u"-qm"_s, u"base"_s});
    git(outro, {u"push"_s, u"-q"_s, u"origin"_s, u"main"_s});
    // The branch starts at the old main, before the commit just pushed from the other copy, so the
    // two histories have diverged.
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"tarefa"_s});
    apoio::escreverArquivo(repo + u"/meu.txt"_s, "meu\n");
    git(repo, {u"add"_s, u"meu.txt"_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"meu"_s});
    // The blanks around the name are removed before it is used.
    const ResultadoDoFluxoGit r = aguardar(fluxo().atualizarComBase(u" main "_s));
    ASSERT_TRUE(r.ok) << r.saida.toStdString();
    // After a rebase, the parent of the local commit is the tip of the remote main. After a merge,
    // HEAD~1 would be the local commit itself and the comparison would fail.
    EXPECT_EQ(git(repo, {u"rev-parse"_s, u"HEAD~1"_s}), git(remoto, {u"rev-parse"_s, u"main"_s}));

    // Both sides change one file: the rebase stops there and stays for the conflicts dialog.
    apoio::escreverArquivo(outro + u"/src/main.c"_s, "deles\n");
    // The -a option stages changes to tracked files only, so this relies on src/main.c being part
    // of the repository that criarRepositorio set up.
    git(outro, {u"commit"_s, u"-qam"_s, u"deles"_s});
    git(outro, {u"push"_s, u"-q"_s, u"origin"_s, u"main"_s});
    apoio::escreverArquivo(repo + u"/src/main.c"_s, "nosso\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"nosso"_s});
    const ResultadoDoFluxoGit parou = aguardar(fluxo().atualizarComBase(u"main"_s));
    EXPECT_FALSE(parou.ok);
    EXPECT_TRUE(parou.saida.contains(u"CONFLICT"_s)) << parou.saida.toStdString();
    // Git keeps an unfinished rebase in one of these two folders, depending on which of its
    // methods it used; either one proves that it was not aborted.
    EXPECT_TRUE(QFileInfo::exists(repo + u"/.git/rebase-merge"_s) || QFileInfo::exists(repo + u"/.git/rebase-apply"_s));
    EXPECT_EQ(aguardar(fluxo().conflitos()), QStringList{u"src/main.c"_s});

    // A base that origin does not have: the fetch's failure is the answer.
    const ResultadoDoFluxoGit semBase = aguardar(fluxo().atualizarComBase(u"nao-existe"_s));
    EXPECT_FALSE(semBase.ok);
    EXPECT_FALSE(semBase.saida.isEmpty());
}

TEST_F(FluxoPr, ACommitOfARepositoryThatSignsIsRefusedBeforeStaging) {
    git(repo, {u"config"_s, u"commit.gpgSign"_s, u"true"_s});
    // A new, untracked file, so it can appear in the index only if the flow stages it.
    apoio::escreverArquivo(repo + u"/novo.txt"_s, "n");
    try {
        // This refusal arrives as an exception, not as a result with ok set to false, so a caller
        // has to handle both ways of failing.
        aguardar(fluxo().commit(u"mensagem boa"_s));
        ADD_FAILURE() << "expected the signing refusal";
    } catch (const FalhaGitParalelo& f) {
        EXPECT_EQ(f.codigo, u"assinatura_git"_s);
    }
    // Lists the names of staged files. Had the signing check come after the staging, novo.txt
    // would be listed here and the user's index would have changed despite the refusal.
    EXPECT_EQ(git(repo, {u"diff"_s, u"--cached"_s, u"--name-only"_s}), QString()) << "nothing staged";
}

} // namespace
