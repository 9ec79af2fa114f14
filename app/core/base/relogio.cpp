#include "core/base/relogio.h"

#include <QThread>

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <limits>

namespace relogio {

namespace {
std::unique_ptr<RelogioManual>& manual() {
    static std::unique_ptr<RelogioManual> m;
    return m;
}
} // namespace

qint64 agoraUs() {
    if (auto& m = manual()) return m->agoraUs();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

qint64 agoraMs() {
    const qint64 us = agoraUs();
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

QDateTime agora() {
    return QDateTime::fromMSecsSinceEpoch(agoraMs(), Qt::UTC);
}

Temporizador::Temporizador(QObject* pai) : QObject(pai) {}

Temporizador::~Temporizador() {
    if (auto& m = manual()) m->cancelar(this);
}

void Temporizador::iniciar(qint64 ms) {
    parar();
    _intervaloMs = std::max<qint64>(0, ms);
    _ativo = true;
    auto& m = manual();
    // A zero delay still goes through the event loop, so awaiting it never needs the clock advanced.
    if (m && _intervaloMs > 0) {
        m->agendar(this, m->agoraUs() + _intervaloMs * 1000);
        return;
    }
    if (!_qtimer) {
        auto* t = new QTimer();
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, this, [this] { disparar(); });
        _qtimer.reset(t);
    }
    auto* t = static_cast<QTimer*>(_qtimer.get());
    t->setSingleShot(!_repetir);
    t->start(int(std::min<qint64>(_intervaloMs, std::numeric_limits<int>::max())));
}

void Temporizador::parar() {
    _ativo = false;
    if (auto& m = manual()) m->cancelar(this);
    if (_qtimer) static_cast<QTimer*>(_qtimer.get())->stop();
}

void Temporizador::disparar() {
    if (!_repetir) {
        _ativo = false;
        if (_qtimer) static_cast<QTimer*>(_qtimer.get())->stop();
    }
    Q_EMIT disparou();
}

void depois(qint64 ms, QObject* contexto, std::function<void()> fn) {
    // A context of this thread owns the timer: its end takes the timer with it at once, not
    // through a deferred deletion that a loop which stops right after would never run.
    const bool filho = contexto && contexto->thread() == QThread::currentThread();
    auto* t = new Temporizador(filho ? contexto : nullptr);
    QPointer<QObject> ctx(contexto);
    const bool temContexto = contexto != nullptr;
    QObject::connect(t, &Temporizador::disparou, t, [t, ctx, temContexto, fn = std::move(fn)] {
        t->deleteLater();
        if (temContexto && !ctx) return;
        fn();
    });
    if (contexto && !filho)
        QObject::connect(contexto, &QObject::destroyed, t, [t] {
            t->parar();
            t->deleteLater();
        });
    t->iniciar(ms);
}

namespace {
QCoro::Task<> esperarAte(qint64 ms, Interrupcao* interrupcao) {
    // The timer resumes us from inside its own signal, so it is deleted later, not here.
    auto* t = new Temporizador();
    struct Apagar {
        Temporizador* t;
        ~Apagar() {
            t->parar();
            t->deleteLater();
        }
    } apagar{t};
    t->iniciar(ms);
    // Resumed straight from the timer's signal, so under the manual clock the awaiting
    // code runs inside avancar() at its own due time, before later timers fire.
    struct Espera {
        Temporizador* t;
        Interrupcao* interrupcao;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            QObject::connect(
                t, &Temporizador::disparou, t, [h] { h.resume(); }, Qt::SingleShotConnection);
            // An interruption fires the timer early, once: a timer that fired or was stopped
            // is no longer active, so a late interruption resumes nothing twice.
            if (interrupcao)
                QObject::connect(interrupcao, &Interrupcao::interrompida, t, [t = t] {
                    if (!t->ativo()) return;
                    t->parar();
                    Q_EMIT t->disparou();
                });
        }
        void await_resume() const noexcept {}
    };
    co_await Espera{t, interrupcao};
}
} // namespace

QCoro::Task<> esperar(qint64 ms) {
    return esperarAte(ms, nullptr);
}

QCoro::Task<> esperar(qint64 ms, Interrupcao& interrupcao) {
    return esperarAte(ms, &interrupcao);
}

RelogioManual& RelogioManual::instalar(qint64 inicioMs) {
    auto& m = manual();
    m = std::make_unique<RelogioManual>();
    m->_agoraUs = inicioMs * 1000;
    return *m;
}

void RelogioManual::desinstalar() {
    manual().reset();
}

RelogioManual* RelogioManual::atual() {
    return manual().get();
}

int RelogioManual::pendentes() const {
    return int(_entradas.size());
}

bool RelogioManual::venceEm(qint64 ms) const {
    return std::any_of(_entradas.cbegin(), _entradas.cend(),
                       [&](const Entrada& e) { return e.vencimentoUs == _agoraUs + ms * 1000; });
}

void RelogioManual::agendar(Temporizador* t, qint64 vencimentoUs) {
    _entradas.push_back({vencimentoUs, _proximaOrdem++, t});
}

void RelogioManual::cancelar(Temporizador* t) {
    std::erase_if(_entradas, [t](const Entrada& e) { return e.temporizador == t; });
}

void RelogioManual::avancar(qint64 ms) {
    avancarUs(ms * 1000);
}

void RelogioManual::avancarUs(qint64 us) {
    const qint64 alvo = _agoraUs + std::max<qint64>(0, us);
    for (;;) {
        auto menor =
            std::min_element(_entradas.begin(), _entradas.end(), [](const Entrada& a, const Entrada& b) {
                return a.vencimentoUs != b.vencimentoUs ? a.vencimentoUs < b.vencimentoUs : a.ordem < b.ordem;
            });
        if (menor == _entradas.end() || menor->vencimentoUs > alvo) break;
        const Entrada e = *menor;
        _entradas.erase(menor);
        _agoraUs = std::max(_agoraUs, e.vencimentoUs);
        Temporizador* t = e.temporizador;
        if (t->_repetir && t->_intervaloMs > 0) agendar(t, e.vencimentoUs + t->_intervaloMs * 1000);
        // Firing may delete the timer or start others; the loop looks afresh each turn.
        t->disparar();
    }
    _agoraUs = alvo;
}

} // namespace relogio
