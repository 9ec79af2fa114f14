/*
 * Gives the first size straight to the child and later ones through the timer, which applies the
 * last size offered.
 */
#include "ui/base/tamanho_estavel.h"

#include "core/base/relogio.h"

#include <QResizeEvent>

TamanhoEstavel::TamanhoEstavel(QWidget* filho, qint64 atrasoMs, QWidget* pai)
    : QWidget(pai), _filho(filho), _atrasoMs(atrasoMs), _espera(new relogio::Temporizador(this)) {
    _filho->setParent(this);
    _filho->move(0, 0);
    // A child larger than the wrapper is cut at its edges.
    setAttribute(Qt::WA_NoSystemBackground, false);
    connect(_espera, &relogio::Temporizador::disparou, this, [this] { _aplicar(_oferecido); });
}

void TamanhoEstavel::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _oferecido = evento->size();
    if (!_mostrado) {
        _aplicar(_oferecido);
        return;
    }
    // Going from 800 to 790 and back to 800 wide before the timer fires leaves nothing to apply,
    // so the pending layout is dropped.
    if (_oferecido != *_mostrado)
        _espera->iniciar(_atrasoMs);
    else
        _espera->parar();
}

void TamanhoEstavel::_aplicar(QSize tamanho) {
    _mostrado = tamanho;
    ++_relayouts;
    _filho->setGeometry(QRect(QPoint(0, 0), tamanho));
}
