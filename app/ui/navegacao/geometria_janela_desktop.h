#pragma once

#include <QList>
#include <QRectF>

namespace geometria_janela_desktop {

// Fits `desejado` into the usable screen area it overlaps most (else the one holding the
// fallback's centre, else the one overlapping the fallback most): size clamped to the
// area, edges moved inside it. Throws ErroDeArgumento for a rectangle that is not finite
// and positive ("Retângulo finito e positivo obrigatório") or without areas ("Nenhuma
// área útil do SO").
QRectF limitarJanelaRestaurada(const QRectF& desejado, const QList<QRectF>& areas, const QRectF& reserva);

} // namespace geometria_janela_desktop
