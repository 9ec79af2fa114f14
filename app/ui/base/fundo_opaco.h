#pragma once

// A widget whose style sheet gives it an opaque background can paint that background itself
// and be marked opaque, so a small child that repaints (a turning spinner) paints the widget
// under it and nothing above it. Its event() passes each event to `manterOpaco` after its
// base class (polishing with a sheet that has a background marks the widget see-through
// again), and its paintEvent() starts with `pintarFundoDaFolha`: what Qt paints for a styled
// widget that is not opaque.

#include <QBackingStore>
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
#include <utility>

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
        t.type() > QTransform::TxScale || t.m11() != escala || t.m22() != escala ||
        t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    return static_cast<QImage*>(motor->paintDevice());
}

// Whether `w`, being painted now, paints on its window's surface (not on the picture of a
// grab or a render, which changes nothing on screen).
struct PinturaNaJanela : QWidget {
    static bool de(const QWidget* w) {
        const QBackingStore* loja = w->backingStore();
        QPoint deslocamento;
        // The device Qt points the widget's painting at (the surface, or the picture).
        return loja && (w->*(&PinturaNaJanela::redirected))(&deslocamento) ==
                           const_cast<QBackingStore*>(loja)->paintDevice();
    }
};

// A small widget that repaints often over a background that seldom changes (a turning
// spinner on a row) keeps a copy of what lies under it and paints that copy before itself. It
// is then opaque: its repaints reach no widget under it. The copy is read back from the
// window's surface in a frame where the widgets under it painted all of its place (until then
// it is see-through, and Qt paints them under it), so taking it costs a few pixels: drawing
// those widgets again apart would first have Qt walk every widget of the window. It is taken
// again when the widget moves or is resized, and when a widget under it paints anything
// touching it (a hover, a theme, a row drawn again); a frame painted meanwhile shows the last
// copy. The widgets it lies in are watched: a sibling overlapping it is not.
class FundoGuardado : public QObject {
public:
    explicit FundoGuardado(QWidget* dono);
    // Paints the copy, taking it first when the widgets under the owner have just painted
    // its place on the window's surface.
    void pintar(QPainter& p);
    // Copies taken since the widget was made.
    int copias() const { return _copias; }
    // The copy painted last (null before the first copy, and once a frame without one was
    // painted after something under it changed).
    const QPixmap& copia() const { return _fundo; }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QWidget* _base() const;
    void _vigiar();
    void _esquecer();

    QWidget* _dono;
    QPixmap _fundo;
    // The copy shows what lies under the owner now (else the owner is see-through).
    bool _valida = false;
    // Since the owner last became see-through, the widgets under it painted all of its place.
    bool _sobPintado = false;
    int _copias = 0;
    QList<QPointer<QWidget>> _vigiados;
};

inline FundoGuardado::FundoGuardado(QWidget* dono) : QObject(dono), _dono(dono) {
    _dono->setAttribute(Qt::WA_OpaquePaintEvent, false);
    _dono->installEventFilter(this);
    _vigiar();
    // A frame that paints all of it, to take the first copy in.
    _dono->update();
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
    _sobPintado = false;
    if (!_valida) return;
    _valida = false;
    // See-through until a new copy: the next frame paints what lies under it.
    _dono->setAttribute(Qt::WA_OpaquePaintEvent, false);
    _dono->update();
}

inline void FundoGuardado::pintar(QPainter& p) {
    const bool sobPintado = std::exchange(_sobPintado, false);
    if (!_valida && sobPintado) {
        // Under a see-through widget Qt has just painted its place on the window's surface
        // (what a picture of a grab or a render gets is no copy of that surface).
        const qreal escala = _dono->devicePixelRatioF();
        QBackingStore* loja = _dono->backingStore();
        QImage* tela = imagemSemTransformar(p, escala);
        if (tela && loja && loja->paintDevice() == tela) {
            const QTransform t = p.deviceTransform();
            const QRect lugar(QPoint(int(t.dx()), int(t.dy())), (QSizeF(_dono->size()) * escala).toSize());
            if (tela->rect().contains(lugar)) {
                _fundo = QPixmap::fromImage(tela->copy(lugar));
                _fundo.setDevicePixelRatio(escala);
                _valida = true;
                ++_copias;
                _dono->setAttribute(Qt::WA_OpaquePaintEvent);
                return;
            }
        }
    }
    if (_fundo.isNull()) return;
    p.drawPixmap(0, 0, _fundo);
    // Over a change under it the last copy shows for one frame only (the widgets under it
    // may not have painted its place in it); the next paints them under it.
    if (!_valida) _fundo = QPixmap();
}

inline bool FundoGuardado::eventFilter(QObject* alvo, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    if (alvo == _dono) {
        switch (tipo) {
        case QEvent::Polish:
        case QEvent::StyleChange:
            // The style's polish, just done, may have changed whether it is opaque.
            _dono->setAttribute(Qt::WA_OpaquePaintEvent, _valida);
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
    auto* w = static_cast<QWidget*>(alvo);
    if (tipo == QEvent::Paint) {
        if (!PinturaNaJanela::de(w)) return false;
        // The region a widget under the owner paints leaves the owner out while it is opaque; a
        // paint that touches its edge may have changed what lies under it.
        const QRect aqui(_dono->mapTo(w, QPoint()), _dono->size());
        const QRegion& regiao = static_cast<QPaintEvent*>(evento)->region();
        if (regiao.intersects(aqui.adjusted(-1, -1, 1, 1))) _esquecer();
        if (!_valida) _sobPintado = QRegion(aqui).subtracted(regiao).isEmpty();
    } else if (tipo == QEvent::Move || tipo == QEvent::Resize || tipo == QEvent::ParentChange) {
        if (tipo == QEvent::ParentChange) _vigiar();
        _esquecer();
    }
    return false;
}

} // namespace tema
