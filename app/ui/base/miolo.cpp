/*
 * Places one child by hand, without a layout: size queries are passed to the child with the width
 * capped, and _posicionar centres it on every resize. Since no layout listens to the child, an
 * event filter on it catches layout requests and passes the change up to the page. fundoDePagina
 * wraps a body in such a widget with the page's margins.
 */
#include "ui/base/miolo.h"

#include "ui/base/tema.h"

#include <QResizeEvent>
#include <QVBoxLayout>

Miolo::Miolo(QWidget* filho, int larguraMaxima, QWidget* pai)
    : QWidget(pai), _filho(filho), _largura(larguraMaxima) {
    _filho->setParent(this);
    _filho->installEventFilter(this);
}

bool Miolo::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _filho && evento->type() == QEvent::LayoutRequest) {
        updateGeometry();
        _posicionar();
    }
    return QWidget::eventFilter(alvo, evento);
}

QSize Miolo::sizeHint() const {
    const QSize s = _filho->sizeHint();
    return {qMin(s.width(), _largura), s.height()};
}

QSize Miolo::minimumSizeHint() const {
    // Wrapped text measured at its narrowest would ask for far more height than it ever
    // takes; the height at the widest width is the true least.
    if (_filho->hasHeightForWidth()) return {0, _filho->heightForWidth(_largura)};
    return {0, _filho->minimumSizeHint().height()};
}

bool Miolo::hasHeightForWidth() const {
    return _filho->hasHeightForWidth();
}

int Miolo::heightForWidth(int largura) const {
    return _filho->heightForWidth(qMin(largura, _largura));
}

void Miolo::resizeEvent(QResizeEvent*) {
    _posicionar();
}

void Miolo::_posicionar() {
    const int largura = qMin(width(), _largura);
    int altura = _filho->hasHeightForWidth() ? _filho->heightForWidth(largura) : _filho->sizeHint().height();
    // A negative height means the child states no preference, and it gets all the height there is.
    altura = qMin(altura < 0 ? height() : altura, height());
    if (_filho->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag) altura = height();
    // With a maximum of 720 in a space of 1000 by 600, a child 400 high goes to (140, 100).
    _filho->setGeometry((width() - largura) / 2, (height() - altura) / 2, largura, altura);
}

QWidget* fundoDePagina(QWidget* corpo, int larguraMaxima, int margemDeCima) {
    auto* fundo = new QWidget;
    fundo->setProperty("papel", QStringLiteral("pagina"));
    fundo->setAttribute(Qt::WA_StyledBackground);
    auto* margem = new QVBoxLayout(fundo);
    margem->setContentsMargins(tema::espaco::gg, margemDeCima, tema::espaco::gg, tema::espaco::gg);
    margem->addWidget(new Miolo(corpo, larguraMaxima));
    return fundo;
}
