#pragma once

// Animations on the system clock (core/base/relogio), all riding one frame clock for the
// interface thread.
//
// `PulsoDeQuadros` is one source of frames: a spinner, a shimmer, the reveal of a streamed
// answer. Every running pulse is served by the same single timer, which runs only while some
// pulse does. A pulse is either exact (it fires on its own grid, start + k × period, as the
// reveal of a streamed answer must) or loose: it may fire up to just under half a period early
// or late so that it shares a frame with the other pulses, and still fires once per period on
// average. So the window paints once for all of them instead of once for each.
//
// `AnimacaoNoRelogio` is a timed animation: its progress is the time passed since it started,
// read from the clock, so a test steps it with the manual clock instead of waiting. With the
// desktop's reduced motion it has no length: it ends as it starts and asks for no frame.

#include "core/app_state/servicos.h"
#include "core/base/relogio.h"

#include <QEasingCurve>
#include <QObject>
#include <functional>

class QWidget;

class PulsoDeQuadros : public QObject {
    Q_OBJECT
public:
    // The shortest period a pulse takes: the clock fires at most about 60 times a second.
    static constexpr qint64 kMenorPeriodoMs = 16;
    enum class Compasso { exato, solto };

    explicit PulsoDeQuadros(qint64 periodoMs, Compasso compasso = Compasso::solto, QObject* pai = nullptr);
    ~PulsoDeQuadros() override;

    // Starts over: the first pulse one period from now. A running pulse starts over too.
    void iniciar();
    void parar();
    bool ativo() const { return _ativo; }
    qint64 periodoMs() const { return _periodoMs; }
    Compasso compasso() const { return _compasso; }

Q_SIGNALS:
    void pulso();

private:
    friend struct RelogioDeQuadrosInterno;

    qint64 _periodoMs;
    Compasso _compasso;
    bool _ativo = false;
    qint64 _devidoMs = 0;
};

// The frame clock itself, as tests and benchmarks see it.
struct RelogioDeQuadros {
    // Its one timer is running.
    static bool ativo();
    // Pulses running now.
    static int pulsos();
    // Times the timer fired since the program started (or since the last reset).
    static qint64 batidas();
    static void zerarBatidas();
    // Runs `fn` in the clock's next beat, before its pulses fire, when a pulse on an exact grid
    // runs (that beat paints a frame anyway, and what `fn` changes is painted in it); else at
    // once. Calls made before one beat run in it in the order made; a call whose `contexto` is
    // gone by then does not run. Returns whether it waited.
    static bool naProximaBatida(QObject* contexto, std::function<void()> fn);

private:
    friend class PulsoDeQuadros;
    static void inscrever(PulsoDeQuadros* p);
    static void desinscrever(PulsoDeQuadros* p);
};

// A spinner's turn on the frame clock: 30 degrees every 60 ms, read from the clock, so a frame
// it shares with the others (a little early or late) keeps the pace. It turns only while the
// widget it belongs to is shown, and tells only when the angle changed.
class GiroNoRelogio : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPassoMs = 60;
    static constexpr int kGrausPorPasso = 30;

    explicit GiroNoRelogio(QWidget* dono);
    // The angle now, in degrees, a multiple of 30.
    int angulo() const { return _angulo; }
    bool ativo() const { return _pulso.ativo(); }

Q_SIGNALS:
    void girou(int angulo);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _passo();

    PulsoDeQuadros _pulso;
    qint64 _inicioMs = 0;
    int _angulo = 0;
};

class AnimacaoNoRelogio : public QObject {
    Q_OBJECT
public:
    // One step per frame, about 60 a second.
    static constexpr qint64 kQuadroMs = PulsoDeQuadros::kMenorPeriodoMs;

    // `essencial`: the animation tells something (a countdown), so reduced motion keeps it.
    // `movimento`: whether the desktop asks for less motion, asked at each start.
    explicit AnimacaoNoRelogio(qint64 duracaoMs, QEasingCurve curva = QEasingCurve::Linear,
                               QObject* pai = nullptr, bool essencial = false,
                               std::function<MovimentoReduzido&()> movimento = &servicos::movimentoReduzido);

    // Starts over from the beginning: a step at once, then one per frame until the end.
    // Without length (reduced motion) the first step is the last.
    void iniciar();
    // Stops where it is; no further step and no end.
    void parar();
    bool ativa() const { return _pulso.ativo(); }
    // The length it runs for now: 0 under reduced motion unless essential.
    qint64 duracaoEfetivaMs() const;
    // Linear progress from 0 to 1, and that progress through the curve.
    double progresso() const { return _progresso; }
    double valor() const { return _curva.valueForProgress(_progresso); }

Q_SIGNALS:
    // The curve's value at this step (0 to 1).
    void passo(double valor);
    // Once, after the step that reached the end.
    void terminou();

private:
    void _passo();

    qint64 _duracaoMs;
    QEasingCurve _curva;
    bool _essencial;
    std::function<MovimentoReduzido&()> _movimento;
    PulsoDeQuadros _pulso;
    qint64 _inicioMs = 0;
    qint64 _duracaoDestaVez = 0;
    double _progresso = 0;
};
