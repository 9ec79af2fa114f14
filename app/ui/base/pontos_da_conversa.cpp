/*
 * Draws three dots whose opacity follows a sine wave, each one lagging the one before. An endless
 * animation runs a phase from 0 to 1 and asks for a repaint at each step; paintEvent reads the
 * phase through valor. _seguirAjuste is the one place that starts or resumes it, called on show
 * and when the reduced-motion setting changes, while hiding pauses it.
 */
#include "ui/base/pontos_da_conversa.h"

#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

PontosDaConversa::PontosDaConversa(QWidget* pai, std::function<MovimentoReduzido&()> movimento)
    : QWidget(pai), _movimento(std::move(movimento)), _animacao(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("pontos-da-conversa"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _animacao->setStartValue(0.0);
    _animacao->setEndValue(1.0);
    _animacao->setDuration(kCicloMs);
    _animacao->setLoopCount(-1);
    connect(_animacao, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&_movimento(), &MovimentoReduzido::mudou, this, &PontosDaConversa::_seguirAjuste);
}

PontosDaConversa::~PontosDaConversa() {
    _animacao->stop();
}

double PontosDaConversa::opacidade(int i, double t) {
    // Ranges from 0.35 to 1, and is the same at t = 0 and t = 1, so the loop has no jump. At t = 0
    // the first dot has 0.675 and the second about 0.44.
    return 0.35 + 0.65 * (std::sin(2 * std::numbers::pi * t - 0.8 * i) + 1) / 2;
}

double PontosDaConversa::valor() const {
    return _animacao->currentValue().isValid() ? _animacao->currentValue().toDouble() : 0.0;
}

bool PontosDaConversa::animando() const {
    return _animacao->state() == QAbstractAnimation::Running;
}

QSize PontosDaConversa::sizeHint() const {
    // Three slots of a dot with its space on both sides, the same step paintEvent uses.
    return {3 * (kLado + 2 * kEspaco), kLado};
}

void PontosDaConversa::_seguirAjuste() {
    if (_movimento().ativo()) {
        // Paused, not stopped: the dots stay drawn at the phase reached and can resume from it.
        if (animando()) _animacao->pause();
        update();
        return;
    }
    // A hidden widget waits for showEvent, which calls this again.
    if (!isVisible()) return;
    // Repeats from where it stood.
    if (_animacao->state() == QAbstractAnimation::Paused)
        _animacao->resume();
    else if (_animacao->state() == QAbstractAnimation::Stopped)
        _animacao->start();
}

void PontosDaConversa::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _seguirAjuste();
}

void PontosDaConversa::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    // Nothing to draw off screen; it goes on from the same value when shown again.
    if (animando()) _animacao->pause();
}

void PontosDaConversa::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange || evento->type() == QEvent::StyleChange) update();
}

void PontosDaConversa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const tema::Cores& cores = tema::atual().cores();
    const QColor cor = cores.naSuperficieVariante.isValid() ? cores.naSuperficieVariante : cores.naSuperficie;
    const double t = valor();
    const double y = (height() - kLado) / 2.0;
    for (int i = 0; i < 3; ++i) {
        p.setOpacity(opacidade(i, t));
        p.setBrush(cor);
        p.drawEllipse(QRectF(i * (kLado + 2 * kEspaco) + kEspaco, y, kLado, kLado));
    }
}
