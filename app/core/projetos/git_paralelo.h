#pragma once

// The hardened local runner of git and the forges' command lines: a repository's own
// configuration may not run anything (hooks, filters, merge drivers, fsmonitor,
// credential helpers) and nothing may stop to ask (prompts, editors, pagers).

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

// What one program run gave back.
struct ResultadoDeProcesso {
    int codigo = -1;
    QString saida;
    QString erro;
    // Either stream was not valid UTF-8.
    bool textoInvalido = false;
};

// A runner of one program (name, arguments, folder).
using ExecutorDeGit = std::function<QCoro::Task<ResultadoDeProcesso>(QString, QStringList, QString)>;

namespace git_paralelo {

// Limit of one run; beyond it the run is killed and fails with "Prazo do Git esgotado".
constexpr qint64 kPrazoMs = 180'000;

// Runs `programa` (git, gh or glab) in `pasta` on this computer, with a base environment
// instead of the inherited one. Throws FalhaGitParalelo "assinatura_git" before a commit,
// merge, rebase, cherry-pick, revert or am while commit.gpgSign is true, and "config_git"
// when the repository's configuration cannot be read.
QCoro::Task<ResultadoDeProcesso> executarGitLocal(QString programa, QStringList argumentos, QString pasta);

// What one git run gave back as bytes (a blob, a tree listing split at NUL characters).
struct ResultadoBrutoDeGit {
    int codigo = -1;
    QByteArray saida;
    QString erro;
};

// Runs git in `pasta` as executarGitLocal does (base environment, the repository's own
// programs switched off), with `ambiente` added to the environment (GIT_INDEX_FILE, …),
// and answers its output as bytes.
QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta,
                                                 QHash<QString, QString> ambiente);
inline QCoro::Task<ResultadoBrutoDeGit> executarGitBruto(QStringList argumentos, QString pasta) {
    return executarGitBruto(std::move(argumentos), std::move(pasta), QHash<QString, QString>());
}

// The git options that switch off the repository's own programs; `filtros` are the names
// of the repository's filters ("lfs", …) and `drivers` of its merge drivers.
QStringList opcoesSeguras(const QStringList& filtros, const QStringList& drivers);

} // namespace git_paralelo
