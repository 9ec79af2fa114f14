#pragma once

// Work nobody waits for. The task runs on; whatever it throws is caught and written
// as one tag line, so an exception never escapes a detached task.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace assincrono {

// `tag` is the bracketed prefix, e.g. "[banco] backup falhou: ".
void soltar(QCoro::Task<> tarefa, const QString& tag);

// A task with an answer nobody reads.
template <typename T> QCoro::Task<> _semResposta(QCoro::Task<T> tarefa) {
    co_await std::move(tarefa);
}
template <typename T> void soltar(QCoro::Task<T> tarefa, const QString& tag) {
    soltar(_semResposta(std::move(tarefa)), tag);
}

// One named step of a sequence that must run to its end (a shutdown).
using Passo = std::pair<QString, std::function<QCoro::Task<>()>>;

// Runs the steps in order, each even when an earlier one failed; every failure is written
// as "<tag><name> falhou: <error>", and the first one is thrown once all have run.
QCoro::Task<> executarPassos(std::vector<Passo> passos, QString tag);

} // namespace assincrono
