#pragma once

// The one clock of the system: the current time, single-shot and repeating timers
// and awaitable delays. Services never time a duration the system defines with a
// bare QTimer or QDateTime; tests install a manual clock and advance it, so no test
// waits for real time.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace relogio {

qint64 agoraUs();
qint64 agoraMs();
QDateTime agora(); // UTC

// A timer on the system clock. Single-shot unless setRepetir(true).
class Temporizador : public QObject {
    Q_OBJECT
public:
    explicit Temporizador(QObject* pai = nullptr);
    ~Temporizador() override;

    void setRepetir(bool repetir) { _repetir = repetir; }
    bool repetir() const { return _repetir; }
    // (Re)starts the timer; a running timer starts over.
    void iniciar(qint64 ms);
    void parar();
    bool ativo() const { return _ativo; }
    qint64 intervaloMs() const { return _intervaloMs; }

Q_SIGNALS:
    void disparou();

private:
    friend class RelogioManual;
    void disparar();

    bool _repetir = false;
    bool _ativo = false;
    qint64 _intervaloMs = 0;
    std::unique_ptr<QObject> _qtimer; // real clock only
};

// Calls `fn` once after `ms`, unless `contexto` is gone by then.
void depois(qint64 ms, QObject* contexto, std::function<void()> fn);

// Resumes after `ms` on this clock.
QCoro::Task<> esperar(qint64 ms);

// Lets its owner cut short the waits begun on it: a loop told to stop at shutdown resumes at
// once, sees it was stopped and runs to its end, instead of staying suspended on its timer.
class Interrupcao : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Resumes now, inside this call, every wait begun on this object that is still waiting.
    void interromper() { Q_EMIT interrompida(); }

Q_SIGNALS:
    void interrompida();
};

// Resumes after `ms`, or when `interrupcao` is interrupted first.
QCoro::Task<> esperar(qint64 ms, Interrupcao& interrupcao);

// Test clock: time stands still until advanced; due timers fire in due order (ties
// in the order they were started), each seeing the clock at its own due time.
class RelogioManual {
public:
    static RelogioManual& instalar(qint64 inicioMs = 1'700'000'000'000);
    static void desinstalar();
    static RelogioManual* atual();

    qint64 agoraUs() const { return _agoraUs; }
    void avancar(qint64 ms);
    void avancarUs(qint64 us);
    int pendentes() const;
    // Whether a timer falls due exactly `ms` from now (a test steps a poll by its own wait).
    bool venceEm(qint64 ms) const;

private:
    friend class Temporizador;
    struct Entrada {
        qint64 vencimentoUs;
        quint64 ordem;
        Temporizador* temporizador;
    };
    void agendar(Temporizador* t, qint64 vencimentoUs);
    void cancelar(Temporizador* t);

    qint64 _agoraUs = 0;
    quint64 _proximaOrdem = 0;
    std::vector<Entrada> _entradas;
};

} // namespace relogio
