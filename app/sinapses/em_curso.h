#pragma once

// The companions' runs that later callers share while in flight (a load per account, a
// conversation guarantee per companion, an upload, a task's finalisation): they wait for its
// end and get its result or its failure.

#include "core/base/assincrono.h"
#include "sinapses/sinapses_estado.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QScopeGuard>
#include <exception>
#include <functional>
#include <memory>

struct SinapsesEstado::EnvioEmCurso {
    QFuture<void> fim;
    std::exception_ptr erro;
    QString resultado;
};

namespace em_curso {

using Envio = std::shared_ptr<SinapsesEstado::EnvioEmCurso>;

inline QCoro::Task<> aguardar(Envio envio) {
    if (!envio->fim.isFinished()) co_await envio->fim;
    if (envio->erro) std::rethrow_exception(envio->erro);
}

inline QCoro::Task<> conduzir(Envio envio, std::shared_ptr<QPromise<void>> promessa,
                              std::function<QCoro::Task<QString>()> trabalho,
                              std::function<void()> aoTerminar) {
    try {
        envio->resultado = co_await trabalho();
    } catch (...) {
        envio->erro = std::current_exception();
    }
    aoTerminar();
    promessa->finish();
}

// Starts `trabalho` at once; `aoTerminar` runs when it ended, before its waiters resume.
inline Envio iniciar(std::function<QCoro::Task<QString>()> trabalho, std::function<void()> aoTerminar) {
    auto envio = std::make_shared<SinapsesEstado::EnvioEmCurso>();
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    envio->fim = promessa->future();
    assincrono::soltar(conduzir(envio, promessa, std::move(trabalho), std::move(aoTerminar)),
                       QStringLiteral("[sinapses] "));
    return envio;
}

inline Envio iniciar(std::function<QCoro::Task<>()> trabalho, std::function<void()> aoTerminar) {
    std::function<QCoro::Task<QString>()> comTexto = [trabalho =
                                                          std::move(trabalho)]() -> QCoro::Task<QString> {
        co_await trabalho();
        co_return QString();
    };
    return iniciar(std::move(comTexto), std::move(aoTerminar));
}

// The run in `mapa` under `chave`, or a new one kept there until it ends.
template <typename Trabalho>
Envio compartilhado(QHash<QString, Envio>& mapa, const QString& chave, Trabalho trabalho) {
    Envio envio = mapa.value(chave);
    if (envio) return envio;
    envio = iniciar(std::move(trabalho), [&mapa, chave] { mapa.remove(chave); });
    // A run that ended at once is no running run.
    if (!envio->fim.isFinished()) mapa.insert(chave, envio);
    return envio;
}

// Steps that run one after the other in call order (starts, stops, writes, offers); a step that
// fails fails to its caller and the next still runs.
class Cadeia {
public:
    template <typename Passo> auto depois(Passo passo) -> decltype(passo()) {
        const QFuture<void> anterior = _fim;
        auto promessa = std::make_shared<QPromise<void>>();
        promessa->start();
        _fim = promessa->future();
        const auto fim = qScopeGuard([promessa] { promessa->finish(); });
        if (anterior.isValid() && !anterior.isFinished()) co_await anterior;
        co_return co_await passo();
    }
    void reiniciar() { _fim = {}; }

private:
    QFuture<void> _fim;
};

} // namespace em_curso
