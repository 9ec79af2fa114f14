#include "core/projetos/isolamento_git.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroProcess>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

QString AreaIsoladaDeTarefa::rotulo() const {
    return QFileInfo(caminho()).fileName();
}

AreaIsoladaGit::AreaIsoladaGit(Projeto projetoReal, QString raiz, QString caminho, QString commitBase)
    : _projeto(std::move(projetoReal)), _raiz(std::move(raiz)), _caminho(std::move(caminho)),
      _commitBase(std::move(commitBase)) {}

Projeto AreaIsoladaGit::projeto() const {
    Projeto p = _projeto;
    p.caminho = _caminho;
    p.apelido.clear();
    p.pastaEstado.reset();
    return p;
}

QString AreaIsoladaGit::noProjetoReal(const QString& texto) const {
    if (texto.isEmpty()) return texto;
    QString r = texto;
    return r.replace(_caminho, _raiz);
}

namespace IsolamentoGit {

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
    seguro.replace(inseguro, QStringLiteral("-"));
    seguro = seguro.left(32);
    if (seguro.isEmpty()) seguro = QStringLiteral("tarefa");
    QString base = raizCanonica + QLatin1Char('|') + tarefaId;
    if (copia) base += QStringLiteral("|copia");
    const QByteArray hash = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex();
    return seguro + QLatin1Char('-') + QString::fromLatin1(hash.left(16)) + QLatin1Char('-') +
           QString::number(agoraUs);
}

QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos) {
    GitResult r;
    auto processo = std::make_unique<QProcess>();
    processo->setWorkingDirectory(pasta);
    processo->setProcessChannelMode(QProcess::SeparateChannels);
    processo->setStandardInputFile(QProcess::nullDevice());
    // Named values (see core/base/gcc12.h).
    const QString programa = QStringLiteral("git");
    auto coro = qCoro(processo.get());
    const bool comecou = co_await coro.start(programa, argumentos, QIODevice::ReadOnly);
    if (!comecou) {
        r.saida = processo->errorString();
        co_return r;
    }
    // git runs without a time limit here: a worktree of a large project takes long.
    co_await coro.waitForFinished(-1);
    if (processo->exitStatus() != QProcess::NormalExit) {
        r.saida = processo->errorString();
        co_return r;
    }
    const QByteArray bytes = processo->readAllStandardOutput() + processo->readAllStandardError();
    r.saida = QString::fromUtf8(bytes).trimmed();
    r.codigo = processo->exitCode();
    r.ok = *r.codigo == 0;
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
    const QString raiz = QFileInfo(projeto.caminho).canonicalFilePath();
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return {};
    const QString raizDasAreas = resolverRaiz(raizWorktrees);

    // Only the top level of a repository with a clean working tree gets a worktree;
    // anything else would need a copy area.
    const QStringList argsTopo{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const GitResult topo = co_await _git(raiz, argsTopo);
    if (!topo.ok || QFileInfo(topo.saida).canonicalFilePath() != raiz) {
        depuracao::escrever(QStringLiteral("[area-isolada] a pasta não é o topo de um repositório git: ") +
                            raiz);
        co_return {};
    }
    const QStringList argsEstado{QStringLiteral("status"), QStringLiteral("--porcelain=v1")};
    const GitResult estado = co_await _git(raiz, argsEstado);
    if (!estado.ok || !estado.saida.isEmpty()) {
        depuracao::escrever(QStringLiteral("[area-isolada] o repositório tem alterações não registradas: ") +
                            raiz);
        co_return {};
    }
    const QStringList argsHead{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    const GitResult head = co_await _git(raiz, argsHead);
    if (!head.ok || head.saida.isEmpty()) co_return {};

    const QString area = QDir(raizDasAreas).filePath(nomeDaArea(raiz, tarefaId, relogio::agoraUs()));
    if (!QDir().mkpath(raizDasAreas)) co_return {};
    const QStringList argsAdicao{QStringLiteral("worktree"), QStringLiteral("add"),
                                 QStringLiteral("--detach"), area, head.saida};
    const GitResult adicao = co_await _git(raiz, argsAdicao);
    if (!adicao.ok)
        throw ErroDeEstado(QStringLiteral("Não foi possível criar a área isolada: ") + adicao.saida);
    co_return std::make_shared<AreaIsoladaGit>(std::move(projeto), raiz, area, head.saida);
}

} // namespace IsolamentoGit

FalhaGitParalelo::FalhaGitParalelo(QString c, QString d)
    : std::runtime_error((d.isEmpty() ? c : c + QStringLiteral(": ") + d).toStdString()),
      codigo(std::move(c)), detalhe(std::move(d)) {}

namespace GitParalelo {

namespace {

QString canonico(const QString& caminho, const QString& base = {}) {
    QFileInfo info(caminho);
    if (info.isRelative() && !base.isEmpty()) info.setFile(QDir(base).filePath(caminho));
    return info.canonicalFilePath();
}

} // namespace

QCoro::Task<> validar(AreaGitParalela area) {
    auto falhar = [](const QString& detalhe) {
        return FalhaGitParalelo(QStringLiteral("area_invalida"), detalhe);
    };
    const QString pasta = canonico(area.caminho);
    if (pasta.isEmpty()) throw falhar(QStringLiteral("a pasta da área não existe"));

    const QStringList argsTopo{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const GitResult topo = co_await IsolamentoGit::_git(pasta, argsTopo);
    if (!topo.ok || canonico(topo.saida) != pasta)
        throw falhar(QStringLiteral("a pasta não é o topo da área"));

    const QStringList argsComum{QStringLiteral("rev-parse"), QStringLiteral("--git-common-dir")};
    const GitResult daArea = co_await IsolamentoGit::_git(pasta, argsComum);
    const GitResult daOrigem = co_await IsolamentoGit::_git(area.origem, argsComum);
    if (!daArea.ok || !daOrigem.ok || canonico(daArea.saida, pasta).isEmpty() ||
        canonico(daArea.saida, pasta) != canonico(daOrigem.saida, area.origem))
        throw falhar(QStringLiteral("a área não é do repositório de origem"));

    // During a rebase HEAD is detached: the branch being rebased is in the rebase's state.
    const QStringList argsBranch{QStringLiteral("branch"), QStringLiteral("--show-current")};
    const GitResult branch = co_await IsolamentoGit::_git(pasta, argsBranch);
    QString atual = branch.ok ? branch.saida : QString();
    if (atual.isEmpty()) {
        for (const char* estado : {"rebase-merge/head-name", "rebase-apply/head-name"}) {
            const QStringList argsEstado{QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                         QString::fromLatin1(estado)};
            const GitResult caminho = co_await IsolamentoGit::_git(pasta, argsEstado);
            if (!caminho.ok) continue;
            QFile arquivo(QFileInfo(caminho.saida).isRelative() ? QDir(pasta).filePath(caminho.saida)
                                                                : caminho.saida);
            if (!arquivo.open(QIODevice::ReadOnly)) continue;
            atual = QString::fromUtf8(arquivo.readAll()).trimmed();
            atual.remove(QRegularExpression(QStringLiteral("^refs/heads/")));
            break;
        }
    }
    if (atual != area.branch) throw falhar(QStringLiteral("a área saiu da branch ") + area.branch);

    if (!area.commitBase.isEmpty()) {
        const QStringList argsBase{QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"),
                                   area.commitBase, QStringLiteral("HEAD")};
        const GitResult base = co_await IsolamentoGit::_git(pasta, argsBase);
        if (!base.ok) throw falhar(QStringLiteral("a área não contém o commit base"));
    }
}

} // namespace GitParalelo
