#pragma once

// The bounded private git of an isolated area's preparation: git runs against the person's
// repository and configuration under the preparation's deadline, so each run is bounded in
// time and in the output it keeps, and a git that overruns is killed. Beside it, the refresh
// of a worktree's private index after its files were aligned with the project's bytes: the
// files are staged with hooks, the file-system monitor and every content filter of the
// repository switched off, in command lines of bounded length, and the index must then
// still describe exactly HEAD's tree.

#include "core/isolamento/isolamento_git.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace IsolamentoGit {

// Bytes of standard output and of standard error one run keeps.
inline constexpr qint64 kLimiteDaSaidaPrivada = 8'388'608;
inline constexpr qint64 kLimiteDosErrosPrivados = 65'536;
// Characters of the shared option prefix (joined with single spaces).
inline constexpr qsizetype kLimiteDoPrefixoPrivado = 8'000;
// Budget of one staging command: the prefix plus, per path, its length plus 4.
inline constexpr qsizetype kLimiteDoLoteDeAdicao = 16'000;

// Runs "git --literal-pathspecs <argumentos>" through the kernel's git executor in `pasta`
// (its base environment and fixed options, no input) until `prazoMs` (milliseconds since the epoch on app/core/relogio). `ok` for exit
// code 0, `codigo` the exit code, `saida` the standard output as UTF-8 (standard error is
// read and capped but never returned). A deadline already past starts nothing; a run past
// the deadline, over a cap, with output that is not UTF-8 or that could not start gives
// `ok` false, no code and empty `saida` (a started git's whole tree is stopped). Throws only
// "checkpoint_private_git_not_terminated", when a stopped tree was not seen gone.
QCoro::Task<GitResult> _gitPrivadoLimitado(QString pasta, QStringList argumentos, qint64 prazoMs);
// As above, with the options that switch the configured programs off already known (the
// index refresh asks for its filters itself): no query before the run.
QCoro::Task<GitResult> _gitPrivadoLimitadoSemConsulta(QString pasta, QStringList argumentos, qint64 prazoMs,
                                                      QStringList neutralizadores);

// The staging batches of `entradas` after a prefix of `tamanhoDoPrefixo` characters: in
// order, each within kLimiteDoLoteDeAdicao by the budget above (a path too long for any
// batch goes alone).
QList<QStringList> lotesDeAdicao(qsizetype tamanhoDoPrefixo, const QStringList& entradas);

// Stages the aligned `entradas` (paths relative to `worktree`, in order) into the
// worktree's own index and proves the index writes HEAD's tree. `conferir` runs between
// steps (it throws when the preparation was cancelled or its deadline passed). Throws
// "checkpoint_private_index_unavailable", "checkpoint_filter_config_unavailable",
// "checkpoint_filter_config_limit", "checkpoint_private_index_changed" or the runner's
// error. No entries: nothing runs.
QCoro::Task<> refrescarIndicePrivado(QString worktree, QStringList entradas, std::function<void()> conferir,
                                     qint64 prazoMs);

} // namespace IsolamentoGit
