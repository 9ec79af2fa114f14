#pragma once

// An animation on the system clock (core/base/relogio): its progress is the time passed
// since it started, read from that clock, so a test steps it with the manual clock instead
// of waiting. With the desktop's reduced motion it has no length: it ends as it starts.

#include "core/base/relogio.h"

#include <QEasingCurve>
#include <QObject>

class AnimacaoNoRelogio : public QObject {
    Q_OBJECT
public:
    // One step per frame, about 60 a second.
    static constexpr qint64 kQuadroMs = 16;

    // `essencial`: the animation tells something (a countdown), so reduced motion keeps it.
    explicit AnimacaoNoRelogio(qint64 duracaoMs, QEasingCurve curva = QEasingCurve::Linear,
                               QObject* pai = nullptr, bool essencial = false);

    // Starts over from the beginning: a step at once, then one per frame until the end.
    // Without length (reduced motion) the first step is the last.
    void iniciar();
    // Stops where it is; no further step and no end.
    void parar();
    bool ativa() const { return _relogio.ativo(); }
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
    relogio::Temporizador _relogio;
    qint64 _inicioMs = 0;
    qint64 _duracaoDestaVez = 0;
    double _progresso = 0;
};
