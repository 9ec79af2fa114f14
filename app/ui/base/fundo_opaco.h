#pragma once

// A widget whose style sheet gives it an opaque background can paint that background itself
// and be marked opaque, so a small child that repaints (a turning spinner) paints the widget
// under it and nothing above it. Its event() passes each event to `manterOpaco` after its
// base class (polishing with a sheet that has a background marks the widget see-through
// again), and its paintEvent() starts with `pintarFundoDaFolha`: what Qt paints for a styled
// widget that is not opaque.

#include <QEvent>
#include <QImage>
#include <QList>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <cmath>

namespace tema {

inline void manterOpaco(QWidget* w, const QEvent* evento) {
    if (evento->type() == QEvent::Polish || evento->type() == QEvent::StyleChange)
        w->setAttribute(Qt::WA_OpaquePaintEvent);
}

inline void pintarFundoDaFolha(QWidget* w, QPainter& p) {
    QStyleOption opcao;
    opcao.initFrom(w);
    w->style()->drawPrimitive(QStyle::PE_Widget, &opcao, &p, w);
}

// The picture `p` paints on when it puts pixels there as they are: the raster engine on an
// image, no fading, the default blend, no turn or scale but the screen's `escala`, and moved
// only by whole device pixels. A frame kept for such a painter can be copied in instead of
// drawn; null for any other painter.
inline QImage* imagemSemTransformar(const QPainter& p, qreal escala) {
    QPaintEngine* motor = p.paintEngine();
    if (!motor || motor->type() != QPaintEngine::Raster || !motor->paintDevice() ||
        motor->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const QTransform t = p.deviceTransform();
    if (p.opacity() != 1.0 || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        t.type() > QTransform::TxScale || t.m11() != escala || t.m22() != escala || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return nullptr;
    return static_cast<QImage*>(motor->paintDevice());
}

// A small widget that repaints often over a background that seldom changes (a turning
// spinner on a row) keeps a copy of what lies under it, taken from the nearest opaque widget
// below it, and paints that copy before itself. It is then opaque: its repaints reach no
// widget under it. The copy is taken again when the widget moves or is resized, and when a
// widget under it paints anything touching it (a hover, a theme, a row drawn again). Only
// the widgets it lies in are copied: a sibling overlapping it would not be.
class FundoGuardado : public QObject {
public:
    explicit FundoGuardado(QWidget* dono);
    // Paints the copy, taking it first when there is none. False while the copy is being
    // taken (the owner then paints nothing).
    bool pintar(QPainter& p);
    // Copies taken since the widget was made.
    int copias() const { return _copias; }
    // The copy painted last (null before the first paint, and once something under it changed).
    const QPixmap& copia() const { return _fundo; }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QWidget* _base() const;
    void _vigiar();
    void _esquecer();

    QWidget* _dono;
    QPixmap _fundo;
    bool _tirando = false;
    int _copias = 0;
    QList<QPointer<QWidget>> _vigiados;
};

inline FundoGuardado::FundoGuardado(QWidget* dono) : QObject(dono), _dono(dono) {
    _dono->setAttribute(Qt::WA_OpaquePaintEvent);
    _dono->installEventFilter(this);
    _vigiar();
}

inline QWidget* FundoGuardado::_base() const {
    QWidget* w = _dono->parentWidget();
    while (w && !w->isWindow() && !w->testAttribute(Qt::WA_OpaquePaintEvent) && !w->autoFillBackground())
        w = w->parentWidget();
    return w;
}

// Every widget from the owner's parent down to the opaque one paints under the owner.
inline void FundoGuardado::_vigiar() {
    for (const QPointer<QWidget>& w : std::as_const(_vigiados))
        if (w) w->removeEventFilter(this);
    _vigiados.clear();
    QWidget* base = _base();
    for (QWidget* w = _dono->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        _vigiados.append(w);
        if (w == base) break;
    }
}

inline void FundoGuardado::_esquecer() {
    if (_fundo.isNull()) return;
    _fundo = QPixmap();
    _dono->update();
}

inline bool FundoGuardado::pintar(QPainter& p) {
    if (_tirando) return false;
    const qreal escala = _dono->devicePixelRatioF();
    QWidget* base = _base();
    if (base && (_fundo.isNull() || _fundo.deviceIndependentSize() != QSizeF(_dono->size()) ||
                 _fundo.devicePixelRatio() != escala)) {
        QPixmap fundo((QSizeF(_dono->size()) * escala).toSize());
        fundo.setDevicePixelRatio(escala);
        fundo.fill(base->palette().color(QPalette::Window));
        // Each widget from the opaque one up to the owner's parent draws its own part, alone:
        // drawing their children would reach the owner, which is painting now.
        QList<QWidget*> sob;
        for (QWidget* w = _dono->parentWidget(); w; w = w->parentWidget()) {
            sob.prepend(w);
            if (w == base) break;
        }
        _tirando = true;
        for (QWidget* w : std::as_const(sob))
            w->render(&fundo, QPoint(), QRegion(QRect(_dono->mapTo(w, QPoint()), _dono->size())),
                      w == base ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        _tirando = false;
        _fundo = fundo;
        ++_copias;
    }
    if (!_fundo.isNull()) p.drawPixmap(0, 0, _fundo);
    return true;
}

inline bool FundoGuardado::eventFilter(QObject* alvo, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    if (alvo == _dono) {
        switch (tipo) {
        case QEvent::Polish:
        case QEvent::StyleChange:
            // The style's polish, just done, may have made it see-through again.
            _dono->setAttribute(Qt::WA_OpaquePaintEvent);
            break;
        case QEvent::ParentChange:
            _vigiar();
            _esquecer();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            _esquecer();
            break;
        default:
            break;
        }
        return false;
    }
    if (_tirando) return false;
    auto* w = static_cast<QWidget*>(alvo);
    if (tipo == QEvent::Paint) {
        // The region a widget under the owner paints leaves the owner out; a paint that
        // touches its edge may have changed what lies under it.
        const QRect aqui(_dono->mapTo(w, QPoint()), _dono->size());
        if (static_cast<QPaintEvent*>(evento)->region().intersects(aqui.adjusted(-1, -1, 1, 1))) _esquecer();
    } else if (tipo == QEvent::Move || tipo == QEvent::Resize || tipo == QEvent::ParentChange) {
        if (tipo == QEvent::ParentChange) _vigiar();
        _esquecer();
    }
    return false;
}

} // namespace tema
