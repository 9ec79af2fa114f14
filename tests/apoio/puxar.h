#pragma once

// A person's pull down on a scrolling area: a press near the top of its view, a drag down by
// `descida` pixels in steps, and (unless `soltar` is false) the release there.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>

namespace apoio {

inline void puxarParaBaixo(QAbstractScrollArea* area, int descida, bool soltar = true) {
    QWidget* vista = area->viewport();
    const QPoint inicio(vista->width() / 2, 10);
    const auto enviar = [vista](QEvent::Type tipo, QPoint onde, Qt::MouseButton botao,
                                Qt::MouseButtons botoes) {
        QMouseEvent e(tipo, QPointF(onde), QPointF(vista->mapToGlobal(onde)), botao, botoes, Qt::NoModifier);
        QApplication::sendEvent(vista, &e);
    };
    enviar(QEvent::MouseButtonPress, inicio, Qt::LeftButton, Qt::LeftButton);
    for (int d = 10; d <= descida; d += 10)
        enviar(QEvent::MouseMove, inicio + QPoint(0, d), Qt::NoButton, Qt::LeftButton);
    if (soltar) enviar(QEvent::MouseButtonRelease, inicio + QPoint(0, descida), Qt::LeftButton, Qt::NoButton);
}

} // namespace apoio
