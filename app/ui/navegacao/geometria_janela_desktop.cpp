/*
 * Picks one screen area for a restored window and shrinks and shifts the window to fit it. Every
 * rectangle is validated before any geometry runs, so the overlap helpers work on finite, positive
 * sizes. The fallback rectangle only influences which area is chosen; its size never reaches the
 * result.
 */
#include "ui/navegacao/geometria_janela_desktop.h"

#include "core/base/erros.h"

#include <cmath>

namespace geometria_janela_desktop {

namespace {
bool valido(const QRectF& r) {
    // The right and bottom edges are sums, so they can overflow to infinity even when position and
    // size are finite.
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
           std::isfinite(r.bottom()) && std::isfinite(r.width()) && std::isfinite(r.height()) &&
           r.width() > 0 && r.height() > 0;
}
double sobreposicao(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.isValid() ? i.width() * i.height() : 0;
}
int maiorSobreposicao(const QRectF& r, const QList<QRectF>& areas) {
    int melhor = 0;
    // Starting below zero lets the first area win when nothing overlaps; ties also keep the
    // earlier index.
    double maior = -1;
    for (int i = 0; i < areas.size(); ++i) {
        const double s = sobreposicao(r, areas[i]);
        if (s > maior) {
            maior = s;
            melhor = i;
        }
    }
    return melhor;
}
} // namespace

QRectF limitarJanelaRestaurada(const QRectF& desejado, const QList<QRectF>& areas, const QRectF& reserva) {
    const QString invalido = QStringLiteral("Retângulo finito e positivo obrigatório");
    if (!valido(desejado)) throw ErroDeArgumentoNomeado(QStringLiteral("desejada"), invalido);
    if (!valido(reserva)) throw ErroDeArgumentoNomeado(QStringLiteral("fallback"), invalido);
    for (const QRectF& a : areas)
        if (!valido(a)) throw ErroDeArgumentoNomeado(QStringLiteral("areasUteis"), invalido);
    // Must precede the search, which returns index 0 even for an empty list.
    if (areas.isEmpty())
        throw ErroDeArgumentoNomeado(QStringLiteral("areasUteis"), QStringLiteral("Nenhuma área útil do SO"));
    int escolhida = maiorSobreposicao(desejado, areas);
    if (sobreposicao(desejado, areas[escolhida]) <= 0) {
        escolhida = -1;
        for (int i = 0; i < areas.size() && escolhida < 0; ++i)
            if (areas[i].contains(reserva.center())) escolhida = i;
        if (escolhida < 0) escolhida = maiorSobreposicao(reserva, areas);
    }
    const QRectF area = areas[escolhida];
    const double l = std::min(desejado.width(), area.width());
    const double a = std::min(desejado.height(), area.height());
    // With an area spanning 0 to 1920, a 400-wide window at x 1800 moves to 1520.
    const double x = std::clamp(desejado.x(), area.left(), area.left() + area.width() - l);
    const double y = std::clamp(desejado.y(), area.top(), area.top() + area.height() - a);
    return QRectF(x, y, l, a);
}

} // namespace geometria_janela_desktop
