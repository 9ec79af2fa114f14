#include "core/base/sincronia_coalescida.h"

#include "core/base/assincrono.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

QCoro::Task<> SincroniaCoalescida::executar(Trabalho trabalho) {
    _pedidoDeNovo = true;
    if (_emCurso) {
        const QFuture<void> futuro = *_emCurso;
        co_await futuro;
        co_return;
    }
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    const QFuture<void> futuro = promessa->future();
    _emCurso = futuro;
    // The drain may finish before this line returns when the job never waits.
    assincrono::soltar(_drenar(std::move(trabalho), promessa), QStringLiteral("[sincronia] "));
    co_await futuro;
}

QCoro::Task<> SincroniaCoalescida::_drenar(Trabalho trabalho, std::shared_ptr<QPromise<void>> promessa) {
    while (true) {
        _pedidoDeNovo = false;
        try {
            co_await trabalho();
        } catch (...) {
            // Requests made during the failed run are dropped with it.
            _emCurso.reset();
            promessa->setException(std::current_exception());
            promessa->finish();
            co_return;
        }
        if (!_pedidoDeNovo) break;
    }
    _emCurso.reset();
    promessa->finish();
}
