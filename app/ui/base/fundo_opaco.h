#pragma once

// A widget whose style sheet gives it an opaque background can paint that background itself
// and be marked opaque, so a small child that repaints (a turning spinner) paints the widget
// under it and nothing above it. Its event() passes each event to `manterOpaco` after its
// base class (polishing with a sheet that has a background marks the widget see-through
// again), and its paintEvent() starts with `pintarFundoDaFolha`: what Qt paints for a styled
// widget that is not opaque.

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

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

} // namespace tema
