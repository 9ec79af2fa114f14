/*
 * Turns a companion's look and mood into pixels. The aparencia functions reduce a stored look to a
 * body name and a colour; PersonagemDaSinapse::paint scales the painter, fills the outline that
 * corpo builds for that name, then lays eyes, brows, cheeks and mouth over it in that order,
 * picking shapes by testing the mood against short lists. QuadroDaSinapse instead copies one
 * square of a sheet, located by origem. Both paint methods save the painter first and restore it
 * last, so scale, pen and hints don't leak to the caller.
 */
#include "sinapses/personagem_da_sinapse.h"

#include "sinapses/zerudad.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

using H = HumorDaSinapse;

// The top byte is alpha: the outline colour is opaque, while the cheeks at 0x88 (about 53%) let
// the body colour show through.
const QColor kTraco = QColor::fromRgba(0xFF253144);
const QColor kBochecha = QColor::fromRgba(0x88F49AA9);

bool um(H h, std::initializer_list<H> lista) {
    return std::find(lista.begin(), lista.end(), h) != lista.end();
}

// A name that matches no branch, such as "bolinha", gets the ellipse.
QPainterPath corpo(const QString& forma) {
    QPainterPath c;
    if (forma == u"gota") {
        c.moveTo(64, 10);
        c.cubicTo(20, 48, 12, 100, 64, 112);
        c.cubicTo(116, 100, 108, 48, 64, 10);
    } else if (forma == u"estrela") {
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart, alternating radius 53 and 28. The -90 starts at the top
            // because y grows downwards: i = 0 gives (64, 12).
            const double a = (i * 36.0 - 90.0) * std::numbers::pi / 180.0;
            const double r = i % 2 == 0 ? 53 : 28;
            const QPointF ponto(64 + r * std::cos(a), 65 + r * std::sin(a));
            if (i == 0)
                c.moveTo(ponto);
            else
                c.lineTo(ponto);
        }
        c.closeSubpath();
    } else if (forma == u"fantasminha") {
        c.moveTo(22, 112);
        c.lineTo(22, 58);
        c.cubicTo(22, 2, 106, 2, 106, 58);
        c.lineTo(106, 112);
        c.lineTo(86, 100);
        c.lineTo(64, 114);
        c.lineTo(42, 100);
        c.closeSubpath();
    } else if (forma == u"bloco") {
        c.addRoundedRect(QRectF(QPointF(18, 24), QPointF(110, 112)), 19, 19);
    } else if (forma == u"nuvem") {
        // The three ellipses overlap; under the default odd-even rule the overlaps would be left
        // as holes.
        c.setFillRule(Qt::WindingFill);
        c.addEllipse(QRectF(QPointF(10, 48), QPointF(118, 110)));
        c.addEllipse(QRectF(QPointF(25, 25), QPointF(83, 93)));
        c.addEllipse(QRectF(QPointF(58, 33), QPointF(108, 101)));
    } else {
        c.addEllipse(QRectF(QPointF(18, 18), QPointF(110, 114)));
    }
    return c;
}

} // namespace

void PersonagemDaSinapse::paint(QPainter& p, QSizeF tamanho) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(tamanho.width() / 128.0, tamanho.height() / 128.0);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawPath(corpo(forma));

    QPen traco(kTraco, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // At full gaze the eyes shift 3 units sideways and 2 vertically.
    const double gx = std::clamp(olhar.x(), -1.0, 1.0), gy = std::clamp(olhar.y(), -1.0, 1.0);
    const bool fechados = um(humor, {H::dormindo, H::descansando, H::bocejando, H::rindo});
    for (const double x : {48.0, 80.0}) {
        // A wink closes just the eye at x = 48; the other one still follows the gaze.
        if (fechados || (humor == H::piscando && x == 48.0)) {
            p.setPen(traco);
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(x - 5, 60), QPointF(x + 5, 60));
            continue;
        }
        const double largura = um(humor, {H::surpreso, H::alerta}) ? 9 : 7;
        const double altura = um(humor, {H::surpreso, H::alerta, H::curioso}) ? 14 : 10;
        p.setPen(Qt::NoPen);
        p.setBrush(kTraco);
        p.drawEllipse(QPointF(x + 3 * gx, 60 + 2 * gy), largura / 2, altura / 2);
    }

    const bool preocupadas = um(humor, {H::preocupado, H::triste, H::acolhedor});
    if (preocupadas || humor == H::bravo) {
        p.setPen(traco);
        p.setBrush(Qt::NoBrush);
        // A smaller y is higher: worry raises the inner ends (47 against 51), anger lowers them.
        const double dentro = preocupadas ? 47 : 51, fora = preocupadas ? 51 : 47;
        p.drawLine(QPointF(48 - 6, fora), QPointF(48 + 6, dentro));
        p.drawLine(QPointF(80 - 6, dentro), QPointF(80 + 6, fora));
    }

    if (um(humor, {H::timido, H::acolhedor})) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBochecha);
        p.drawEllipse(QRectF(QPointF(31.5, 71), QPointF(44.5, 77)));
        p.drawEllipse(QRectF(QPointF(83.5, 71), QPointF(96.5, 77)));
    }

    // The steps above may leave no pen or a filled brush; the mouths below count on a bare stroke.
    p.setPen(traco);
    p.setBrush(Qt::NoBrush);
    if (um(humor, {H::confuso, H::pensando, H::surpreso, H::alerta, H::bocejando})) {
        const double largura = humor == H::bocejando ? 16 : 10;
        const double altura = um(humor, {H::surpreso, H::alerta}) ? 10 : 7;
        p.drawEllipse(QPointF(64, 81), largura / 2, altura / 2);
    } else if (humor == H::bravo) {
        p.drawLine(QPointF(55, 83), QPointF(73, 83));
    } else if (um(humor, {H::rindo, H::comemorando})) {
        QPainterPath boca;
        const QRectF r(QPointF(51, 72), QPointF(77, 94));
        // Starts at the left end of the arc, halfway down the rectangle; the positive sweep then
        // runs through the bottom, giving a filled half-disc.
        boca.moveTo(51, 83);
        boca.arcTo(r, 180, 180);
        boca.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kTraco);
        p.drawPath(boca);
    } else if (um(humor, {H::triste, H::preocupado})) {
        QPainterPath boca;
        const QRectF r(QPointF(53, 82), QPointF(75, 99));
        // Moves to the arc's start first, since arcTo alone would draw a line from the path's
        // origin. The negative sweep passes over the top, making a frown; the smile below sweeps
        // the other way.
        boca.arcMoveTo(r, 180);
        boca.arcTo(r, 180, -180);
        p.drawPath(boca);
    } else {
        QPainterPath boca;
        const QRectF r(QPointF(53, 70), QPointF(75, 87));
        boca.arcMoveTo(r, 180);
        boca.arcTo(r, 180, 180);
        p.drawPath(boca);
    }
    p.restore();
}

// Compares the four fields paint reads; a field added to the drawing belongs here too, or its
// changes won't show.
bool PersonagemDaSinapse::shouldRepaint(const PersonagemDaSinapse& a) const {
    return forma != a.forma || cor != a.cor || humor != a.humor || olhar != a.olhar;
}

QRect QuadroDaSinapse::origem() const {
    const int n = std::max(colunas, 1);
    // With 4 columns and a side of 32, frame 6 is column 2, row 1, so its square starts at (64,
    // 32). Adding n before the second remainder keeps the column within 0..n-1 for a negative
    // frame too.
    const int coluna = ((quadro % n) + n) % n;
    const int linha = quadro / n;
    return QRect(coluna * lado, linha * lado, lado, lado);
}

void QuadroDaSinapse::paint(QPainter& p, QSizeF tamanho) const {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), tamanho), folha, origem());
    p.restore();
}

bool QuadroDaSinapse::shouldRepaint(const QuadroDaSinapse& a) const {
    // The cache key stands for the image's contents, so copies of one sheet compare equal without
    // reading pixels.
    return folha.cacheKey() != a.folha.cacheKey() || quadro != a.quadro || colunas != a.colunas ||
           lado != a.lado;
}

namespace aparencia {

QColor corDaAparencia(const AparenciaDaSinapse& a) {
    // QColor also accepts names and short forms such as "red" or "#FFF"; the pattern turns those
    // away, and its absolute anchors refuse a trailing newline.
    static const QRegularExpression hex(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    return hex.match(a.cor).hasMatch() ? QColor(a.cor) : QColor(0x65, 0x74, 0xCF);
}

QString formaDaAparencia(const AparenciaDaSinapse& a) {
    return a.tipo == u"cor" ? QStringLiteral("bolinha") : a.id;
}

} // namespace aparencia
