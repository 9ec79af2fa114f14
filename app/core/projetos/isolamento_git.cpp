/*
 * Makes a detached git worktree of a local project's HEAD and returns it as an area object that
 * stands in for the project. preparar finds the project's canonical folder, asks git whether it is
 * the top level of a clean repository, reads the HEAD commit, then names a folder and adds the
 * worktree there. These git calls go through _git, which turns a failure into a result value, so
 * preparar itself chooses between giving no area and throwing. The area object keeps both paths,
 * so it can offer the area as the project's folder and map text back to the real one.
 */
#include "core/projetos/isolamento_git.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QString AreaIsoladaDeTarefa::rotulo() const {
    return QFileInfo(caminho()).fileName();
}

AreaIsoladaGit::AreaIsoladaGit(Projeto projetoReal, QString raiz, QString caminho, QString commitBase)
    : _projeto(std::move(projetoReal)), _raiz(std::move(raiz)), _caminho(std::move(caminho)),
      _commitBase(std::move(commitBase)) {}

Projeto AreaIsoladaGit::projeto() const {
    // Works on a copy: _projeto must go on describing the real project, since destino reads its
    // name from there.
    Projeto p = _projeto;
    p.caminho = _caminho;
    p.apelido.clear();
    p.pastaEstado.reset();
    return p;
}

QString AreaIsoladaGit::noProjetoReal(const QString& texto) const {
    if (texto.isEmpty()) return texto;
    QString r = texto;
    // Plain, case-sensitive text replacement: with the area at /a/t-1 and the project at /p,
    // "/a/t-1/src/m.c" becomes "/p/src/m.c".
    return r.replace(_caminho, _raiz);
}

namespace IsolamentoGit {

namespace {
// Adding a worktree of a large project takes long.
constexpr qint64 kPrazoDoGitMs = 30 * 60 * 1000;
} // namespace

QString resolverRaiz(const QString& raizWorktrees) {
    const QString raiz = raizWorktrees.trimmed();
    if (raiz.isEmpty()) return pastas::noSuporte(QStringLiteral("areas_de_tarefa"));
    // A folder that does not exist yet has no canonical form: keep it absolute and clean.
    const QString canonica = QFileInfo(raiz).canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(QFileInfo(raiz).absoluteFilePath()) : canonica;
}

QString nomeDaArea(const QString& raizCanonica, const QString& tarefaId, qint64 agoraUs, bool copia) {
    static const QRegularExpression inseguro(QStringLiteral("[^a-zA-Z0-9_-]"));
    QString seguro = tarefaId;
    // Each character outside the set becomes one hyphen, so "nota 7/b" gives "nota-7-b"; an empty
    // id falls back to a fixed word so that the name doesn't start with a hyphen.
    seguro.replace(inseguro, QStringLiteral("-"));
    seguro = seguro.left(32);
    if (seguro.isEmpty()) seguro = QStringLiteral("tarefa");
    // The hash takes the raw id, not the cleaned one: "a/b" and "a b" both clean to "a-b" but
    // still get different folder names. The root is hashed too, so equal ids in two projects
    // differ.
    QString base = raizCanonica + QLatin1Char('|') + tarefaId;
    if (copia) base += QStringLiteral("|copia");
    const QByteArray hash = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex();
    return seguro + QLatin1Char('-') + QString::fromLatin1(hash.left(16)) + QLatin1Char('-') +
           QString::number(agoraUs);
}

QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos) {
    GitResult r;
    const QMap<QString, QString> nada;
    try {
        const ResultadoDeProcesso p =
            co_await git_paralelo::executarGitLocalCom(QStringLiteral("git"), argumentos, pasta, nada, kPrazoDoGitMs);
        r.codigo = p.codigo;
        r.ok = p.codigo == 0;
        // Standard error is joined in, so a caller that tests for empty output also sees warnings
        // from a run that succeeded.
        r.saida = QString(p.saida + p.erro).trimmed();
    } catch (const std::exception& e) {
        // `codigo` stays empty here, which lets a caller tell a git that could not run from one
        // that ran and refused.
        r.saida = QString::fromUtf8(e.what());
    }
    co_return r;
}

QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>> preparar(Projeto projeto, QString tarefaId,
                                                           bool buscarUpstream, qint64 limite,
                                                           bool limpezaAutomatica, QString raizWorktrees) {
    // Fetching remotes and removing old areas are not built yet.
    Q_UNUSED(buscarUpstream);
    Q_UNUSED(limite);
    Q_UNUSED(limpezaAutomatica);
    if (projeto.remoto() || projeto.naRede()) co_return {};
    // Canonical, because it is compared below with the top level git reports; a link in either
    // path would make equal folders look different.
    const QString raiz = QFileInfo(projeto.caminho).canonicalFilePath();
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return {};
    const QString raizDasAreas = resolverRaiz(raizWorktrees);

    // Only the top level of a repository with a clean working tree gets a worktree;
    // anything else would need a copy area.
    const QStringList argsTopo{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const GitResult topo = co_await _git(raiz, argsTopo);
    // A project in a subfolder fails here: for /r/sub git answers /r, and a worktree would then
    // hold the whole of /r instead of the project's folder.
    if (!topo.ok || QFileInfo(topo.saida).canonicalFilePath() != raiz) {
        depuracao::escrever(QStringLiteral("[area-isolada] a pasta não é o topo de um repositório git: ") +
                            raiz);
        co_return {};
    }
    const QStringList argsEstado{QStringLiteral("status"), QStringLiteral("--porcelain=v1")};
    const GitResult estado = co_await _git(raiz, argsEstado);
    // Untracked files show up in the porcelain status as well, so a single new file that is not
    // ignored is enough to get no area.
    if (!estado.ok || !estado.saida.isEmpty()) {
        depuracao::escrever(QStringLiteral("[area-isolada] o repositório tem alterações não registradas: ") +
                            raiz);
        co_return {};
    }
    const QStringList argsHead{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    const GitResult head = co_await _git(raiz, argsHead);
    // A repository without commits ends here, since HEAD names nothing yet.
    if (!head.ok || head.saida.isEmpty()) co_return {};

    const QString area = QDir(raizDasAreas).filePath(nomeDaArea(raiz, tarefaId, relogio::agoraUs()));
    // Makes just the parent folder; git creates the area folder itself.
    if (!QDir().mkpath(raizDasAreas)) co_return {};
    // Passes the commit read above rather than the word HEAD, so the worktree matches commitBase
    // even if HEAD moves in between.
    const QStringList argsAdicao{QStringLiteral("worktree"), QStringLiteral("add"),
                                 QStringLiteral("--detach"), area, head.saida};
    const GitResult adicao = co_await _git(raiz, argsAdicao);
    if (!adicao.ok)
        throw ErroDeEstado(QStringLiteral("Não foi possível criar a área isolada: ") + adicao.saida);
    co_return std::make_shared<AreaIsoladaGit>(std::move(projeto), raiz, area, head.saida);
}

} // namespace IsolamentoGit
