#pragma once

// The simple mascot looks, drawn: a coloured body ("gota", "estrela", "fantasminha", "bloco",
// "nuvem", else an ellipse) with a face whose eyes, brows, cheeks and mouth show the mood and
// whose eyes follow the gaze; and one frame of a sprite sheet. Both draw in a 128 × 128
// design space stretched over any canvas, and say whether a new value needs a repaint.

#include "sinapses/vigia_do_humor.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
struct AparenciaDaSinapse;

namespace aparencia {
// The look's "#RRGGBB" colour; anything else reads as #6574CF.
QColor corDaAparencia(const AparenciaDaSinapse& aparencia);
// The drawn character of a look: a plain colour is the ball "bolinha", any other kind its id.
QString formaDaAparencia(const AparenciaDaSinapse& aparencia);
} // namespace aparencia

struct PersonagemDaSinapse {
    QString forma;
    QColor cor;
    HumorDaSinapse humor = HumorDaSinapse::neutro;
    // Each axis is clamped to -1..1 before use.
    QPointF olhar;

    void paint(QPainter& p, QSizeF tamanho) const;
    bool shouldRepaint(const PersonagemDaSinapse& anterior) const;
};

struct QuadroDaSinapse {
    QImage folha;
    int quadro = 0;
    // At least 1; a smaller count is taken as 1.
    int colunas = 1;
    int lado = 0;

    // The frame's square in the sheet.
    QRect origem() const;
    void paint(QPainter& p, QSizeF tamanho) const;
    bool shouldRepaint(const QuadroDaSinapse& anterior) const;
};
