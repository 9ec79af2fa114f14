#pragma once

// Heavy work off the interface thread: copying, hashing, walking folders, fsync and reads of
// more than a small file run on the kernel's own small pool of worker threads ("trabalho").
// The caller awaits the answer as a QCoro::Task and is resumed on its own thread; whatever the
// work throws is thrown there.
//
// - Cancellation: the work polls its Andamento (`conferir()` throws TrabalhoCancelado); any
//   thread may cancel through the Cancelamento the caller passed in.
// - Progress: the work reports how far it got as often as it likes; the caller's `aoProgresso`
//   runs on the caller's thread, at most once per `intervaloMs` (the last value always arrives,
//   before the answer).
// - Owner: when `dono` goes away before the work ends, the work is cancelled, no further
//   progress is delivered and the awaiting caller gets TrabalhoCancelado instead of the answer,
//   so nothing of the work ever reaches a freed object.
//
// The caller is always resumed after the work itself has returned: nothing the work captured
// by reference is still in use once the await ends.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace nucleo {

// A work that was cancelled, or whose owner went away, before it gave its answer.
class TrabalhoCancelado : public std::runtime_error {
public:
    TrabalhoCancelado() : std::runtime_error("trabalho_cancelado") {}
};

// The cancellation of one or more works; any thread may cancel it, once and for good.
class Cancelamento {
public:
    void cancelar() noexcept { _cancelado.store(true); }
    bool cancelado() const noexcept { return _cancelado.load(); }

private:
    std::atomic<bool> _cancelado{false};
};

// How far a work got: `total` 0 when the work does not know its size.
struct Progresso {
    qint64 feito = 0;
    qint64 total = 0;
    bool operator==(const Progresso&) const = default;
};

// What a work sees on its worker thread.
class Andamento {
public:
    bool cancelado() const;
    // Throws TrabalhoCancelado once the work was cancelled.
    void conferir() const;
    // The work's progress so far; cheap enough for every block of a copy.
    void informar(qint64 feito, qint64 total = 0);

    struct Estado;
    explicit Andamento(std::shared_ptr<Estado> estado) : _estado(std::move(estado)) {}

private:
    std::shared_ptr<Estado> _estado;
};

struct OpcoesDoTrabalho {
    // The object the answer is for; none: the work is owned by nobody and runs to its end.
    QObject* dono = nullptr;
    // Shared with whoever may cancel; none: only the owner's going away cancels.
    std::shared_ptr<Cancelamento> cancelamento;
    // Runs on the caller's thread, never after the answer and never once the owner is gone.
    std::function<void(const Progresso&)> aoProgresso;
    // The least time between two progress deliveries.
    qint64 intervaloMs = 100;
};

// The untyped form every work goes through.
QCoro::Task<void> executarSemResposta(std::function<void(Andamento&)> trabalho, OpcoesDoTrabalho opcoes);

// Runs `trabalho` on a worker and answers what it returns.
template <typename F>
auto executar(F trabalho, OpcoesDoTrabalho opcoes = {}) -> QCoro::Task<std::invoke_result_t<F&, Andamento&>> {
    using T = std::invoke_result_t<F&, Andamento&>;
    // Shared, so a work that captures something move-only still fits a std::function.
    auto f = std::make_shared<F>(std::move(trabalho));
    if constexpr (std::is_void_v<T>) {
        std::function<void(Andamento&)> corpo = [f](Andamento& a) { (*f)(a); };
        co_await executarSemResposta(std::move(corpo), std::move(opcoes));
    } else {
        auto resposta = std::make_shared<std::optional<T>>();
        std::function<void(Andamento&)> corpo = [f, resposta](Andamento& a) { resposta->emplace((*f)(a)); };
        co_await executarSemResposta(std::move(corpo), std::move(opcoes));
        co_return std::move(**resposta);
    }
}

} // namespace nucleo
