#pragma once

// Work nobody waits for. The task runs on; whatever it throws is caught and written
// as one tag line, so an exception never escapes a detached task.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <type_traits>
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

// A copy of `valor` for `co_return`. QCoro's promise takes any non-const lvalue through its
// forwarding `return_value(U&&)` and moves from it, so `co_return _membro;` (or a reference
// parameter, `*opcional`, `lista[i]`, `it.value()`, a lambda's captured variable) empties the
// owner behind the caller's back. A local of the coroutine is safe as it is; anything that
// outlives the `co_return` goes through here.
template <typename T> [[nodiscard]] std::remove_cvref_t<T> copia(const T& valor) {
    return valor;
}

} // namespace assincrono
