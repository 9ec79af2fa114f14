#pragma once

// Runs one asynchronous job at most once at a time. Requests made while a run is in
// flight cause exactly one more run after it, and every caller's awaitable completes
// after a run that began after its request (or fails with that run's failure).

#include <QCoro/QCoroTask>
#include <QFuture>
#include <functional>
#include <optional>

class SincroniaCoalescida {
public:
    using Trabalho = std::function<QCoro::Task<>()>;

    // While a run is in flight `trabalho` is not used: the run in flight repeats its own job.
    QCoro::Task<> executar(Trabalho trabalho);
    bool emCurso() const { return _emCurso.has_value(); }

private:
    QCoro::Task<> _drenar(Trabalho trabalho, std::shared_ptr<QPromise<void>> promessa);

    std::optional<QFuture<void>> _emCurso;
    bool _pedidoDeNovo = false;
};
