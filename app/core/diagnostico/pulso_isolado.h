#pragma once

// The heartbeat worker of the freeze watch: a thread of its own that ticks every 250 ms
// and keeps its tick times, so the interface thread can ask, after a freeze, whether the
// whole process stalled (few worker ticks, a long pause) or only the interface thread.
// The two sides share nothing but messages and one monotonic clock.

#include <QCoro/QCoroTask>
#include <QObject>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>

class QThread;
class QTimer;

struct AmostraDoPulsoIsolado {
    qint64 batidas = 0;      // worker ticks inside the window
    qint64 maiorPausaMs = 0; // the longest interval without a tick, rounded up
};

namespace pulso_isolado {
// The shared clock: monotonic microseconds, the same origin on every thread.
qint64 relogioUs();
} // namespace pulso_isolado

// The worker's tick times: about the last 65 s, at most 272 entries, one older entry
// kept as a baseline.
class HistoricoDoPulsoIsolado {
public:
    explicit HistoricoDoPulsoIsolado(qint64 inicioUs) { _batidas.push_back(inicioUs); }
    void registrar(qint64 us);
    // None when the window starts before the history or is empty.
    std::optional<AmostraDoPulsoIsolado> medir(qint64 deUs, qint64 ateUs) const;
    std::size_t tamanho() const { return _batidas.size(); }

private:
    std::deque<qint64> _batidas;
};

// Lives on the worker's thread; only signals and queued calls reach it.
class TrabalhadorDoPulso : public QObject {
    Q_OBJECT
public:
    ~TrabalhadorDoPulso() override;
    void comecar();
    void pedir(qint64 numero, qint64 deUs, qint64 ateUs);
    void encerrar();
    std::atomic<bool> calado{false}; // test-only: a worker that stopped answering

Q_SIGNALS:
    void pronto();
    // -1 for a value that is not there.
    void respondeu(qint64 numero, qint64 batidas, qint64 maiorPausaMs);

private:
    QTimer* _tick = nullptr;
    std::optional<HistoricoDoPulsoIsolado> _historico;
};

class PulsoIsolado : public QObject {
    Q_OBJECT
public:
    ~PulsoIsolado() override;
    // The handle, or none when the worker is not ready within 1 s.
    static QCoro::Task<std::shared_ptr<PulsoIsolado>> iniciar();
    // A sample of the window between two shared-clock values; none when stopped, not
    // ready or already asked. An answer later than 500 ms stops the worker for good.
    QCoro::Task<std::optional<AmostraDoPulsoIsolado>> medir(qint64 deUs, qint64 ateUs);
    // Once only; a stopped worker never starts again.
    void parar();
    bool parado() const { return _parado; }

    // Test-only: the worker keeps ticking but no longer answers.
    void calarParaTeste();

Q_SIGNALS:
    void _ficouPronto();
    void _respostaChegou();

private:
    PulsoIsolado();
    QThread* _linha = nullptr;
    TrabalhadorDoPulso* _trabalhador = nullptr;
    bool _pronto = false;
    bool _parado = false;
    bool _pendente = false;
    qint64 _ultimoPedido = 0;
    std::optional<AmostraDoPulsoIsolado> _resposta;
};
