#pragma once

// Waiting on children of the runner: the end of a started QProcess within a limit, the end
// of a set of processes seen through their pidfds, and a program run line by line. The
// limits run on app/core/relogio (tests advance it); a process's end is seen as it happens,
// so a wait never costs its whole limit when the processes are already gone.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace nucleo {

// True when the started process ends, or failed to start, before `ms` pass; the process
// is left as it is either way.
QCoro::Task<bool> fimDoProcessoOuPrazo(QProcess* processo, qint64 ms);

// Waits until every one of the pids has ended or `ms` pass, whichever comes first. Each
// end is seen as it happens (a pidfd per pid); a pid that cannot be watched is waited for
// until the limit.
QCoro::Task<> esperarFimDosPids(QList<qint64> pids, qint64 ms);

// What a program run by `rodarPorLinhas` left.
struct SaidaPorLinhas {
    bool iniciou = false;
    bool noPrazo = false;         // ended, or failed to start, before the limit
    bool terminouSozinho = false; // exited normally (not killed, not crashed)
    bool excedeu = false;         // printed more than the ceiling: stopped there
    int codigo = -1;
    QString texto; // every line trimmed and ended by a newline, the unfinished last one as it came
};
// What `rodarPorLinhas` keeps of a program's output at most.
inline constexpr qint64 kTetoPorLinhas = 8 * 1024 * 1024;
// Runs `caminho` with an argument list on the runner, both output channels merged and no
// input; each complete non-empty line goes to `aoLinha` as it comes. Past `ms`, or past
// kTetoPorLinhas bytes of output, its whole tree is stopped. `registrar` receives the
// process while it runs and none after (for cancelling); either function may be empty. (A
// coroutine: no default arguments, see core/base/gcc12.h.)
QCoro::Task<SaidaPorLinhas> rodarPorLinhas(QString caminho, QStringList argumentos, qint64 ms,
                                           std::function<void(QString)> aoLinha,
                                           std::function<void(QProcess*)> registrar);

} // namespace nucleo
