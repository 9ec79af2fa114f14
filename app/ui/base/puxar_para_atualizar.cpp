/*
 * Turns mouse drags and wheel or touchpad scrolling at the top of a scroll area into a pull
 * distance, and runs an asynchronous action once that distance passes a threshold. Events arrive
 * through the event filter, where the mouse and the wheel keep separate flags but share one
 * distance and one state. Each gesture feeds _puxar and ends in _soltar, which either starts
 * _atualizar or goes back to rest through _voltar. The indicator holds no gesture logic: it draws
 * the fraction it is given, or spins.
 */
#include "ui/base/puxar_para_atualizar.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/base/animacao.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

using namespace Qt::StringLiterals;

// The round indicator over the area's top edge: an arc that grows with the pull (faint until
// the threshold, full from it) and turns while the refresh runs.
class IndicadorDePuxar : public QWidget {
public:
    explicit IndicadorDePuxar(QWidget* pai) : QWidget(pai) {
        setObjectName(u"puxar-para-atualizar"_s);
        // The indicator lies over the viewport, so without this a press or a wheel turn on it
        // would not reach the viewport's event filter.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(PuxarParaAtualizar::kLado, PuxarParaAtualizar::kLado);
        setAccessibleName(idioma::t(u"Atualizar"_s));
        hide();
    }

    // The spinner object exists only while the refresh runs, and its presence is the flag that
    // girando() and the painting read. Repeated calls with `girando` true keep the same spinner,
    // so the arc does not jump back to its start.
    void definir(double fracao, bool girando) {
        _fracao = std::clamp(fracao, 0.0, 1.0);
        if (girando && !_giro) {
            _giro = new GiroNoRelogio(this);
            connect(_giro, &GiroNoRelogio::girou, this, qOverload<>(&QWidget::update));
        } else if (!girando && _giro) {
            delete _giro;
            _giro = nullptr;
        }
        update();
    }
    bool girando() const { return _giro != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF fora = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(c.contornoVariante, 1));
        p.setBrush(c.containerMaisAlto);
        p.drawEllipse(fora);
        const double margem = 9;
        const QRectF arco = QRectF(rect()).adjusted(margem, margem, -margem, -margem);
        const bool cheio = _giro || _fracao >= 1.0;
        QPen traco(cheio ? c.primaria : componentes::comAlfa(c.primaria, 0.55), PuxarParaAtualizar::kTraco);
        traco.setCapStyle(Qt::RoundCap);
        p.setPen(traco);
        p.setBrush(Qt::NoBrush);
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
        if (_giro) {
            // Starts at twelve o'clock and turns clockwise as the angle grows. The negative span
            // draws 270 degrees clockwise, and the open quarter is what makes the turning visible.
            p.drawArc(arco, int((90 - _giro->angulo()) * 16), int(-270 * 16));
        } else if (_fracao > 0) {
            // Half a pull (0.5) draws 150 degrees and a full one 300, so the ring stays open even
            // at the threshold.
            p.drawArc(arco, 90 * 16, int(-300 * 16 * _fracao));
        }
    }

private:
    double _fracao = 0;
    GiroNoRelogio* _giro = nullptr;
};

namespace {

const char* const kPropriedade = "lumora_puxar_para_atualizar";

} // namespace

// `area` must not be null. It owns this object and the indicator, so both go with it. The viewport
// is watched for the mouse and the wheel, the area itself only for its size.
PuxarParaAtualizar::PuxarParaAtualizar(QAbstractScrollArea* area, Acao acao)
    : QObject(area), _area(area), _acao(std::move(acao)) {
    _indicador = new IndicadorDePuxar(area);
    _pausaDaRoda = new relogio::Temporizador(this);
    // Stands in for the release that a wheel without phases lacks. After the pause a new run of
    // notches may pull again, and a pull still short of the threshold springs back.
    connect(_pausaDaRoda, &relogio::Temporizador::disparou, this, [this] {
        _rodaEsgotada = false;
        if (_rodaPuxa) {
            _rodaPuxa = false;
            _soltar();
        }
    });
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
    area->setProperty(kPropriedade, QVariant::fromValue(static_cast<QObject*>(this)));
}

PuxarParaAtualizar::~PuxarParaAtualizar() = default;

PuxarParaAtualizar* PuxarParaAtualizar::de(const QAbstractScrollArea* area) {
    // An area without the property yields a null object, which the cast passes on as null.
    return area ? qobject_cast<PuxarParaAtualizar*>(area->property(kPropriedade).value<QObject*>()) : nullptr;
}

QWidget* PuxarParaAtualizar::indicador() const {
    return _indicador;
}

bool PuxarParaAtualizar::noTopo() const {
    const QScrollBar* barra = _area->verticalScrollBar();
    // Content shorter than the view has an empty scroll range, so it counts as being at the top.
    return !barra || barra->value() <= barra->minimum();
}

// Returning true keeps the event from the viewport, so the content neither scrolls nor sees the
// drag. Events of the area itself are only observed and always pass on.
bool PuxarParaAtualizar::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _area) {
        if (evento->type() == QEvent::Resize) _posicionar();
        return false;
    }
    switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return _mouse(evento);
    case QEvent::Wheel:
        return _roda(evento);
    default:
        return false;
    }
}

bool PuxarParaAtualizar::_mouse(QEvent* evento) {
    auto* e = static_cast<QMouseEvent*>(evento);
    const double y = e->globalPosition().y();
    if (evento->type() == QEvent::MouseButtonPress) {
        // A pull starts only from the top, and never over a refresh that runs.
        _arrastando = e->button() == Qt::LeftButton && noTopo() && _estado == Estado::parado;
        _arrastoPuxa = false;
        _inicioY = y;
        return false;
    }
    if (!_arrastando) return false;
    if (evento->type() == QEvent::MouseMove) {
        // The button came up without a release arriving here. The pull is dropped and no refresh
        // runs.
        if (!(e->buttons() & Qt::LeftButton)) {
            _arrastando = false;
            if (_arrastoPuxa) _voltar();
            _arrastoPuxa = false;
            return false;
        }
        const double descida = y - _inicioY;
        if (!_arrastoPuxa) {
            if (descida <= kFolgaDoArrasto) return false;
            _arrastoPuxa = true;
            // The slack is taken out of the distance so the indicator starts from the edge without
            // a jump: pressed at 100 and moved to 110, the start becomes 108 and the pull is (110
            // - 108) * 0.5 = 1. Reaching 64 therefore takes 8 + 128 = 136 pixels of pointer
            // travel.
            _inicioY += kFolgaDoArrasto;
        }
        _puxar(std::max(0.0, y - _inicioY) * kResistencia);
        return true;
    }
    // Release.
    _arrastando = false;
    if (!_arrastoPuxa || e->button() != Qt::LeftButton) return false;
    _arrastoPuxa = false;
    _soltar();
    return true;
}

bool PuxarParaAtualizar::_roda(QEvent* evento) {
    auto* e = static_cast<QWheelEvent*>(evento);
    if (e->modifiers() != Qt::NoModifier) return false;
    // Upward (towards the top) is positive. A touchpad gives pixels, a wheel notches.
    const bool emPixels = !e->pixelDelta().isNull();
    // One notch gives 120 / 120 * 24 = 24, and a finer wheel step of 60 units gives 12. Forty
    // touchpad pixels give 20.
    const double passo =
        emPixels ? e->pixelDelta().y() * kResistencia : e->angleDelta().y() / 120.0 * kPorEntalhe;
    switch (e->phase()) {
    case Qt::ScrollBegin:
        _rodaEsgotada = false;
        return false;
    case Qt::ScrollEnd:
        if (!_rodaPuxa) return false;
        _rodaPuxa = false;
        _soltar();
        return true;
    case Qt::ScrollMomentum:
        // The glide after the fingers left adds nothing to a pull.
        return _rodaPuxa;
    case Qt::ScrollUpdate:
    case Qt::NoScrollPhase:
        break;
    }
    const bool semFases = e->phase() == Qt::NoScrollPhase;
    if (semFases) _pausaDaRoda->iniciar(kPausaDaRodaMs);
    // Upward steps at the top are swallowed while a refresh runs or the run of notches is spent.
    // Steps downward still scroll the content.
    if (_estado == Estado::atualizando || _rodaEsgotada) return noTopo() && passo > 0;
    if (!_rodaPuxa) {
        if (passo <= 0 || !noTopo() || _estado != Estado::parado) return false;
        _rodaPuxa = true;
    }
    // A step downward shrinks the pull instead of scrolling. When it reaches zero the gesture is
    // over and the next upward step starts a new one.
    _puxar(std::max(0.0, _puxado + passo));
    if (_puxado <= 0) {
        _rodaPuxa = false;
        _voltar();
        return true;
    }
    // A wheel has no release: the notch that passes the threshold refreshes, and the rest of
    // that run of notches is spent.
    if (semFases && _puxado >= kLimiar) {
        // Three notches add up to 24, 48, 72, and 72 passes 64. The pull flag is cleared first so
        // that the pause timer finds nothing left to release.
        _rodaPuxa = false;
        _rodaEsgotada = true;
        _soltar();
    }
    return true;
}

void PuxarParaAtualizar::_puxar(double distancia) {
    _puxado = std::min(distancia, double(kMaximo));
    _estado = Estado::puxando;
    // The fraction is measured against the threshold, not the maximum: a pull of 32 gives 0.5, and
    // 100 gives about 1.56, which definir cuts to 1.
    _indicador->definir(_puxado / kLimiar, false);
    _posicionar();
    _indicador->show();
    _indicador->raise();
    Q_EMIT mudou();
}

void PuxarParaAtualizar::_soltar() {
    // Only a pull under way can be released, so a second call during a refresh does not start
    // another. An empty action springs back whatever the distance.
    if (_estado != Estado::puxando) return;
    if (_puxado >= kLimiar && _acao) {
        assincrono::soltar(_atualizar(), u"[puxar] "_s);
        return;
    }
    _voltar();
}

void PuxarParaAtualizar::_voltar() {
    _estado = Estado::parado;
    _puxado = 0;
    _indicador->definir(0, false);
    _indicador->hide();
    Q_EMIT mudou();
}

QCoro::Task<> PuxarParaAtualizar::_atualizar() {
    // The area may be destroyed while the action runs, taking this object along. After the await
    // no member may be touched until this pointer has been checked.
    QPointer<PuxarParaAtualizar> eu(this);
    _estado = Estado::atualizando;
    // Held a little below the top edge while it turns.
    _puxado = kLado / 2.0 + kLimiar / 2.0;
    _indicador->definir(1, true);
    _posicionar();
    _indicador->show();
    _indicador->raise();
    Q_EMIT mudou();
    // Covers both a throw from the call itself and one from the awaited task, so the state cannot
    // stay at atualizando while the control lives.
    try {
        auto fazendo = _acao();
        co_await std::move(fazendo);
    } catch (...) {
        // The action tells its own failures; the indicator only has to stop.
    }
    if (!eu) co_return;
    _voltar();
}

void PuxarParaAtualizar::_posicionar() {
    const QRect vista = _area->viewport()->geometry();
    // The indicator is a child of the area, so the viewport's geometry is already in its
    // coordinates. A pull of 0 puts it 36 pixels up, just out of view, and a pull of 64 puts its
    // top 28 pixels below the edge.
    const int y = vista.top() + int(_puxado) - kLado;
    _indicador->move(vista.left() + (vista.width() - kLado) / 2, std::max(y, vista.top() - kLado));
}
