#pragma once

// The closing of an engine route's runtime tools: one action, run once, whose end every caller
// shares, and the wait for the tool runs still in progress, no longer than a few seconds.

#include <QCoro/QCoroTask>
#include <QList>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>

class SinalDeFim;

namespace app_state {
// How long the closing of a route's tools waits for the runs in progress.
inline constexpr qint64 kEsperaDoFechamentoMs = 5'000;
} // namespace app_state

// The closing of a route's runtime tools: one action, run once; every caller gets the
// result of that one run. Any failure comes out as CheckpointRuntimeIncompleto.
class EncerramentoFerramentasRuntime {
public:
    using Acao = std::function<QCoro::Task<>()>;
    explicit EncerramentoFerramentasRuntime(Acao acao = {}) : _acao(std::move(acao)) {}

    // Waits until every run has ended; still waiting after five seconds it gives up with
    // CheckpointRuntimeIncompleto "task_drain_timeout".
    static QCoro::Task<> drenar(QList<std::shared_ptr<SinalDeFim>> rastreadas);
    // Runs the action on the first call; later calls wait for that run and share its end.
    QCoro::Task<> concluir();

private:
    QCoro::Task<> _concluir();

    Acao _acao;
    std::shared_ptr<SinalDeFim> _fim;
    std::exception_ptr _erro;
};
