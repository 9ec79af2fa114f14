#include "ui/base/controles.h"

#include "ui/base/tema.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

Tocavel::Tocavel(std::function<void()> aoTocar, QWidget* pai) : QFrame(pai), _aoTocar(std::move(aoTocar)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void Tocavel::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint())) {
        tocar();
        return;
    }
    QFrame::mouseReleaseEvent(evento);
}

void Tocavel::keyPressEvent(QKeyEvent* evento) {
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter || evento->key() == Qt::Key_Space) {
        tocar();
        return;
    }
    QFrame::keyPressEvent(evento);
}

Interruptor::Interruptor(QWidget* pai) : QAbstractButton(pai) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Interruptor::paintEvent(QPaintEvent*) {
    const tema::Cores& cores = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.4);
    const QRectF trilho = QRectF(rect()).adjusted(1, 2, -1, -2);
    QPainterPath forma;
    forma.addRoundedRect(trilho, trilho.height() / 2, trilho.height() / 2);
    const QColor ligado = _corLigado.isValid() ? _corLigado : cores.primaria;
    p.fillPath(forma, isChecked() ? ligado : cores.superficieVariante);
    p.setPen(QPen(isChecked() ? ligado : cores.contorno, 1));
    p.drawPath(forma);
    const double d = trilho.height() - 6;
    const double x = isChecked() ? trilho.right() - 3 - d : trilho.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? cores.naPrimaria : cores.contorno);
    p.drawEllipse(QRectF(x, trilho.top() + 3, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(cores.primaria, 1.5));
        p.drawPath(forma);
    }
}
