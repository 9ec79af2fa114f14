/*
 * A worker thread stamps a monotonic clock at a steady pace, and the owning thread asks it how
 * many stamps fell in a window and how long the longest gap was. The object is handed out only
 * after the worker has reported ready. Each measurement is a numbered request posted to the
 * worker, and the coroutine waits for the matching answer. Stopping is final: it wakes a waiting
 * measurement, ends the thread and only then frees the worker.
 */
#include "core/diagnostico/pulso_isolado.h"

#include "core/base/espera_com_prazo.h"

#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace {

constexpr int periodoMs = 250;
// At 250 ms a beat, 65 s holds about 260 beats, so the time window normally trims the history
// before this cap does.
constexpr std::size_t maximoDeBatidas = 272;
constexpr qint64 janelaDoHistoricoUs = 65'000'000;
constexpr qint64 prontoEmMs = 1'000;
constexpr qint64 respostaEmMs = 500;

} // namespace

namespace pulso_isolado {

qint64 relogioUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace pulso_isolado

void HistoricoDoPulsoIsolado::registrar(qint64 us) {
    // Times must strictly increase, since the measurement stops at the first beat past its window.
    if (!_batidas.empty() && us <= _batidas.back()) return;
    _batidas.push_back(us);
    for (;;) {
        if (_batidas.size() > maximoDeBatidas) {
            _batidas.pop_front();
            continue;
        }
        // The oldest beat goes only when the next one is also outside the window. With the cutoff
        // at 35 s and beats at 34.6, 34.9 and 35.1 s, 34.6 goes and 34.9 stays as the baseline.
        if (_batidas.size() <= 1 || _batidas[1] > us - janelaDoHistoricoUs) break;
        _batidas.pop_front();
    }
}

std::optional<AmostraDoPulsoIsolado> HistoricoDoPulsoIsolado::medir(qint64 deUs, qint64 ateUs) const {
    if (_batidas.empty() || deUs < _batidas.front() || deUs >= ateUs) return std::nullopt;
    // The gaps before the first beat and after the last one count too. For a window from 1,000 to
    // 2,000 ms with beats at 1,200 and 1,450, the result is 2 beats and a longest pause of 550 ms.
    qint64 ultima = deUs, contagem = 0, maior = 0;
    for (const qint64 b : _batidas) {
        if (b <= deUs) continue;
        if (b > ateUs) break;
        ++contagem;
        maior = std::max(maior, b - ultima);
        ultima = b;
    }
    maior = std::max(maior, ateUs - ultima);
    return AmostraDoPulsoIsolado{contagem, (maior + 999) / 1000};
}

TrabalhadorDoPulso::~TrabalhadorDoPulso() = default;

void TrabalhadorDoPulso::comecar() {
    // Both the history and the timer are created here, on the worker's thread, because a timer
    // must be started in the thread it belongs to.
    _historico.emplace(pulso_isolado::relogioUs());
    // Its own clock on purpose: it measures how the real time passed on this thread
    // while the interface thread may be stalled.
    _tick = new QTimer(this);
    _tick->setTimerType(Qt::PreciseTimer);
    connect(_tick, &QTimer::timeout, this, [this] { _historico->registrar(pulso_isolado::relogioUs()); });
    _tick->start(periodoMs);
    Q_EMIT pronto();
}

void TrabalhadorDoPulso::pedir(qint64 numero, qint64 deUs, qint64 ateUs) {
    if (calado || !_historico) return;
    std::optional<AmostraDoPulsoIsolado> a;
    // A window that ends in the future is not measured, as beats could still fall into it.
    if (ateUs <= pulso_isolado::relogioUs()) a = _historico->medir(deUs, ateUs);
    Q_EMIT respondeu(numero, a ? a->batidas : -1, a ? a->maiorPausaMs : -1);
}

void TrabalhadorDoPulso::encerrar() {
    delete _tick;
    _tick = nullptr;
}

PulsoIsolado::PulsoIsolado() : _linha(new QThread), _trabalhador(new TrabalhadorDoPulso) {
    _linha->setObjectName(QStringLiteral("pulso"));
    _trabalhador->moveToThread(_linha);
    connect(_linha, &QThread::started, _trabalhador, &TrabalhadorDoPulso::comecar);
    // Run on the worker's own thread as it ends, so its timer stops where it lives.
    connect(_linha, &QThread::finished, _trabalhador, &TrabalhadorDoPulso::encerrar, Qt::DirectConnection);
    // With this object as the receiver, the worker's signals are handled on its thread, so the
    // state flags need no lock.
    connect(_trabalhador, &TrabalhadorDoPulso::pronto, this, [this] {
        if (_parado) return;
        _pronto = true;
        Q_EMIT _ficouPronto();
    });
    connect(_trabalhador, &TrabalhadorDoPulso::respondeu, this, [this](qint64 numero, qint64 b, qint64 p) {
        // An answer counts only while its request is pending and the numbers match.
        if (_parado || !_pendente || numero != _ultimoPedido) return;
        _resposta = b >= 0 && p >= 0 ? std::optional(AmostraDoPulsoIsolado{b, p}) : std::nullopt;
        _pendente = false;
        Q_EMIT _respostaChegou();
    });
}

PulsoIsolado::~PulsoIsolado() {
    parar();
}

QCoro::Task<std::shared_ptr<PulsoIsolado>> PulsoIsolado::iniciar() {
    std::shared_ptr<PulsoIsolado> p(new PulsoIsolado);
    p->_linha->start();
    const bool pronto = p->_pronto || co_await espera_com_prazo::sinalOuPrazo(
                                          p.get(), &PulsoIsolado::_ficouPronto, prontoEmMs);
    if (!pronto || p->_parado) {
        p->parar();
        co_return std::shared_ptr<PulsoIsolado>();
    }
    co_return p;
}

QCoro::Task<std::optional<AmostraDoPulsoIsolado>> PulsoIsolado::medir(qint64 deUs, qint64 ateUs) {
    if (_parado || !_pronto || _pendente) co_return std::nullopt;
    const qint64 numero = ++_ultimoPedido;
    _pendente = true;
    _resposta.reset();
    QMetaObject::invokeMethod(
        _trabalhador, [t = _trabalhador, numero, deUs, ateUs] { t->pedir(numero, deUs, ateUs); },
        Qt::QueuedConnection);
    // The object may be destroyed while the coroutine is suspended, so no member is touched before
    // this pointer is checked.
    QPointer<PulsoIsolado> eu(this);
    const bool veio =
        co_await espera_com_prazo::sinalOuPrazo(this, &PulsoIsolado::_respostaChegou, respostaEmMs);
    if (!eu) co_return std::nullopt;
    if (!veio) {
        parar(); // a worker that does not answer in time is not asked again
        co_return std::nullopt;
    }
    co_return _resposta;
}

void PulsoIsolado::parar() {
    if (_parado) return;
    _parado = true;
    _pronto = false;
    // A measurement still waiting is woken with an empty answer instead of running into its time
    // limit.
    if (_pendente) {
        _pendente = false;
        _resposta.reset();
        Q_EMIT _respostaChegou();
    }
    // Ends its event loop directly (no posted message), so this also works at exit.
    _linha->quit();
    // Blocks until the worker's current handler has returned; deleting the worker earlier could
    // free it while in use.
    _linha->wait();
    delete _trabalhador;
    _trabalhador = nullptr;
    delete _linha;
    _linha = nullptr;
}

void PulsoIsolado::calarParaTeste() {
    if (_trabalhador) _trabalhador->calado = true;
}
