/*
 * Places a single child by hand, without a layout, recomputing its geometry from the current size
 * at each resize.
 */
#include "ui/mensagem/miolo.h"

#include <QResizeEvent>

Miolo::Miolo(QWidget* filho, int larguraMaxima, QWidget* pai)
    : QWidget(pai), _filho(filho), _largura(larguraMaxima) {
    _filho->setParent(this);
}

QSize Miolo::sizeHint() const {
    const QSize s = _filho->sizeHint();
    return {qMin(s.width(), _largura), s.height()};
}

QSize Miolo::minimumSizeHint() const {
    // Width 0 lets a layout make this narrower than the child's own minimum.
    return {0, _filho->minimumSizeHint().height()};
}

void Miolo::resizeEvent(QResizeEvent*) {
    _posicionar();
}

void Miolo::_posicionar() {
    const int largura = qMin(width(), _largura);
    int altura = _filho->hasHeightForWidth() ? _filho->heightForWidth(largura) : _filho->sizeHint().height();
    // A negative height means the child has no preference, so it gets everything.
    altura = qMin(altura < 0 ? height() : altura, height());
    if (_filho->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) altura = height();
    // Given 1000 wide and a maximum of 600, x is 200.
    _filho->setGeometry((width() - largura) / 2, (height() - altura) / 2, largura, altura);
}
