#pragma once

// Steps that must run one at a time, in the order they were asked for: each starts
// only after the previous one ended, whether it succeeded or failed, and its caller gets
// its own result or failure.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>

class FilaSerial {
public:
    template <typename T> QCoro::Task<T> executar(std::function<QCoro::Task<T>()> passo) {
        const QFuture<void> anterior = _cauda;
        auto promessa = std::make_shared<QPromise<void>>();
        promessa->start();
        _cauda = promessa->future();
        struct Fim {
            std::shared_ptr<QPromise<void>> p;
            ~Fim() { p->finish(); }
        } fim{promessa};
        if (!anterior.isFinished()) co_await anterior;
        co_return co_await passo();
    }

    // True when no step is waiting or running.
    bool ociosa() const { return _cauda.isFinished(); }

private:
    QFuture<void> _cauda;
};
