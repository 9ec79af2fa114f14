#pragma once

// The hardened local runner of git and the forges' command lines: a repository's own
// configuration may not run anything (hooks, filters, merge drivers, fsmonitor,
// credential helpers) and nothing may stop to ask (prompts, editors, pagers).

#include <QCoro/QCoroTask>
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

// The git options that switch off the repository's own programs; `filtros` are the names
// of the repository's filters ("lfs", …) and `drivers` of its merge drivers.
QStringList opcoesSeguras(const QStringList& filtros, const QStringList& drivers);

} // namespace git_paralelo
