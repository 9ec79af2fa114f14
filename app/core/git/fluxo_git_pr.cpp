// The pull-request side of the guided git flow: reading the current branch's request and
// its checks, the squash merge, a comment on one line, updating from a base branch and
// re-running a failed check. Every argument is checked before anything runs.

#include "core/base/json.h"
#include "core/git/fluxo_git.h"
#include "core/git/git_mensagens.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

ResultadoDoFluxoGit recusaDaPr(const QString& saida) {
    return ResultadoDoFluxoGit{.ok = false, .saida = saida};
}

// The first of `chaves` present and not null, in its text form; empty when none is.
QString textoDaPrimeiraChave(const Json& objeto, std::initializer_list<const char*> chaves) {
    for (const char* chave : chaves)
        if (const Json* v = json::campo(objeto, chave)) return json::formaDeTexto(*v);
    return {};
}

// The programs, as named values: a temporary in a co_await's arguments is unsafe here.
const QString& ghDaPr() {
    static const QString gh = u"gh"_s;
    return gh;
}
const QString& gitDaPr() {
    static const QString git = u"git"_s;
    return git;
}

// A JSON reader for the forge's answers: deep nesting is refused like bad JSON.
constexpr std::size_t kProfundidadeDaPr = 64;

std::optional<Json> objetoDaPr(const QString& texto) {
    const std::optional<Json> lido = json::tentarLer(texto.toUtf8(), kProfundidadeDaPr);
    if (!lido || !lido->is_object()) return std::nullopt;
    return lido;
}

} // namespace

bool CheckPullRequest::terminouBem() const {
    const QString s = situacao.toUpper();
    return s == u"SUCCESS" || s == u"PASS" || s == u"SKIPPING" || s == u"SKIPPED";
}

std::optional<qint64> CheckPullRequest::execucaoId() const {
    static const QRegularExpression execucao(u"/actions/runs/(\\d+)"_s);
    const QRegularExpressionMatch m = execucao.match(url);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 id = m.captured(1).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

bool EstadoPullRequest::ciAprovada() const {
    if (checks.isEmpty()) return false;
    for (const CheckPullRequest& c : checks)
        if (!c.terminouBem()) return false;
    return true;
}

bool FluxoGit::branchBaseValida(const QString& nome) {
    static const QRegularExpression forma(u"^[a-zA-Z0-9][a-zA-Z0-9._/-]{0,127}$"_s);
    return forma.match(nome).hasMatch() && !nome.contains(u".."_s) && !nome.endsWith(u'/') &&
           !nome.endsWith(u".lock"_s);
}

std::optional<EstadoPullRequest> FluxoGit::lerPullRequest(HospedagemGit hospedagem, const QString& texto) {
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty()) return std::nullopt;
    const std::optional<Json> lido = objetoDaPr(limpo);
    if (!lido) return std::nullopt;
    const Json& o = *lido;
    EstadoPullRequest pr;
    pr.existe = true;
    if (hospedagem == HospedagemGit::gitlab) {
        pr.numero = json::inteiroTruncado(o, "iid").value_or(0);
        pr.estadoDaPr = textoDaPrimeiraChave(o, {"state"});
        pr.mesclavel = textoDaPrimeiraChave(o, {"detailed_merge_status", "merge_status"});
        const Json* pipeline = json::campo(o, "head_pipeline");
        if (pipeline && pipeline->is_object())
            pr.checks << CheckPullRequest{u"Pipeline"_s, textoDaPrimeiraChave(*pipeline, {"status"}),
                                          textoDaPrimeiraChave(*pipeline, {"web_url"})};
        return pr;
    }
    if (const Json* rollup = json::campo(o, "statusCheckRollup")) {
        if (!rollup->is_array()) return std::nullopt;
        for (const Json& c : *rollup) {
            if (!c.is_object()) continue;
            QString nome = textoDaPrimeiraChave(c, {"name", "context"});
            if (!json::campo(c, "name") && !json::campo(c, "context")) nome = u"Check"_s;
            pr.checks << CheckPullRequest{nome, textoDaPrimeiraChave(c, {"conclusion", "state", "status"}),
                                          textoDaPrimeiraChave(c, {"detailsUrl", "targetUrl"})};
        }
    }
    pr.numero = json::inteiroTruncado(o, "number").value_or(0);
    pr.estadoDaPr = textoDaPrimeiraChave(o, {"state"});
    pr.decisaoDaRevisao = textoDaPrimeiraChave(o, {"reviewDecision"});
    pr.mesclavel = textoDaPrimeiraChave(o, {"mergeable"});
    return pr;
}

QCoro::Task<EstadoPullRequest> FluxoGit::pullRequestAtual() const {
    const std::optional<QString> branch = co_await _branchAtualDaPr();
    if (!branch) co_return EstadoPullRequest{};
    const QStringList args =
        _hospedagem == HospedagemGit::gitlab
            ? QStringList{u"mr"_s, u"view"_s, *branch, u"--output"_s, u"json"_s}
            : QStringList{u"pr"_s, u"view"_s, *branch, u"--json"_s,
                          u"number,url,state,reviewDecision,mergeable,baseRefName,headRefName,statusCheckRollup"_s};
    const QString cli = _cli();
    const ResultadoDoFluxoGit r = co_await rodar(cli, args, 120'000);
    if (!r.ok || r.truncada || r.utf8Invalido) co_return EstadoPullRequest{};
    try {
        co_return lerPullRequest(_hospedagem, r.saida).value_or(EstadoPullRequest{});
    } catch (const std::exception&) {
        // A value of the wrong type ("number" as text): nothing is known of the request.
        co_return EstadoPullRequest{};
    }
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::mesclarPr() const {
    const QString squash = u"squash"_s;
    co_return co_await mesclarPr(squash);
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::mesclarPr(QString estrategia) const {
    const QString e = estrategia.trimmed().toLower();
    if (e != u"merge" && e != u"squash" && e != u"rebase") co_return recusaDaPr(u"Estratégia de merge inválida."_s);
    const std::optional<QString> branch = co_await _branchAtualDaPr();
    if (!branch) co_return recusaDaPr(u"Confira a branch antes de confirmar."_s);
    const QStringList args{u"pr"_s, u"merge"_s, *branch, u"--"_s + e};
    co_return co_await rodar(ghDaPr(), args);
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::comentarLinhaPr(QString caminho, QString comentario,
                                                           qint64 linha) const {
    QString c = caminho.trimmed();
    c.replace(u'\\', u'/');
    const QString texto = comentario.trimmed();
    const bool segmentoPai = c.split(u'/').contains(u".."_s);
    if (c.isEmpty() || c.startsWith(u'/') || segmentoPai || linha < 1 || texto.size() < 3 || texto.size() > 10'000)
        co_return recusaDaPr(u"Arquivo, linha ou comentário inválido."_s);
    const std::optional<QString> branch = co_await _branchAtualDaPr();
    if (!branch) co_return recusaDaPr(u"Confira a branch antes de confirmar."_s);
    const QStringList perguntaPr{u"pr"_s, u"view"_s, *branch, u"--json"_s, u"number,headRefOid"_s};
    const ResultadoDoFluxoGit pr = co_await rodar(ghDaPr(), perguntaPr, 8'000);
    if (!pr.ok) co_return pr;
    const QStringList perguntaRepo{u"repo"_s, u"view"_s, u"--json"_s, u"nameWithOwner"_s};
    const ResultadoDoFluxoGit repo = co_await rodar(ghDaPr(), perguntaRepo, 8'000);
    if (!repo.ok) co_return repo;
    qint64 numero = 0;
    QString commit;
    QString repositorio;
    try {
        const std::optional<Json> oPr = objetoDaPr(pr.saida);
        const std::optional<Json> oRepo = objetoDaPr(repo.saida);
        if (!oPr || !oRepo) throw json::ErroDeFormato("a resposta do gh não é um objeto JSON");
        numero = json::inteiroTruncado(*oPr, "number").value_or(0);
        commit = textoDaPrimeiraChave(*oPr, {"headRefOid"});
        repositorio = textoDaPrimeiraChave(*oRepo, {"nameWithOwner"});
    } catch (const std::exception& e) {
        co_return recusaDaPr(QString::fromUtf8(e.what()));
    }
    if (numero <= 0 || commit.isEmpty() || !repositorio.contains(u'/'))
        co_return recusaDaPr(git_mensagens::textoDaPrSemIdentidade());
    const QStringList comentar{u"api"_s,
                               u"repos/"_s + repositorio + u"/pulls/"_s + QString::number(numero) + u"/comments"_s,
                               u"--method"_s,
                               u"POST"_s,
                               u"-f"_s,
                               u"body="_s + texto,
                               u"-f"_s,
                               u"commit_id="_s + commit,
                               u"-f"_s,
                               u"path="_s + c,
                               u"-F"_s,
                               u"line="_s + QString::number(linha),
                               u"-f"_s,
                               u"side=RIGHT"_s};
    co_return co_await rodar(ghDaPr(), comentar, 12'000);
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::atualizarComBase(QString base) const {
    const QString b = base.trimmed();
    if (!branchBaseValida(b)) co_return recusaDaPr(u"Branch base inválida."_s);
    const QStringList buscar{u"fetch"_s, u"origin"_s, b};
    const ResultadoDoFluxoGit buscado = co_await rodar(gitDaPr(), buscar);
    if (!buscado.ok) co_return buscado;
    const QStringList rebase{u"rebase"_s, u"origin/"_s + b};
    co_return co_await rodar(gitDaPr(), rebase, 20'000);
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::reexecutarCheck(CheckPullRequest check) const {
    const std::optional<qint64> id = check.execucaoId();
    if (!id || check.terminouBem())
        co_return recusaDaPr(u"Este check não possui uma execução falha reexecutável."_s);
    const QStringList args{u"run"_s, u"rerun"_s, QString::number(*id), u"--failed"_s};
    co_return co_await rodar(ghDaPr(), args);
}
