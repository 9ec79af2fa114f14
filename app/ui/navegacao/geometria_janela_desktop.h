#pragma once

#include "core/base/erros.h"

#include <QList>
#include <QRectF>

namespace geometria_janela_desktop {

// The argument error of the fit, naming the argument refused ("desejada", "fallback",
// "areasUteis").
class ErroDeArgumentoNomeado : public ErroDeArgumento {
public:
    ErroDeArgumentoNomeado(const QString& nome, const QString& mensagem)
        : ErroDeArgumento(mensagem), _nome(nome) {}
    const QString& nome() const { return _nome; }

private:
    QString _nome;
};

// Fits `desejado` into the usable screen area it overlaps most (else the one holding the
// fallback's centre, else the one overlapping the fallback most): size clamped to the
// area, edges moved inside it. Throws ErroDeArgumento for a rectangle that is not finite
// and positive ("Retângulo finito e positivo obrigatório") or without areas ("Nenhuma
// área útil do SO").
QRectF limitarJanelaRestaurada(const QRectF& desejado, const QList<QRectF>& areas, const QRectF& reserva);

} // namespace geometria_janela_desktop
