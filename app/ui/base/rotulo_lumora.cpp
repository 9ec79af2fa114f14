/*
 * Paints a fixed brand word followed by the current mode's word on a coloured band, shortening
 * them to the width available. partesVisiveis decides which text fits and coresDo picks the band
 * and word colours, both asked anew at each paint. Measuring and drawing share _fonte, so the
 * hints match what is drawn.
 */
#include "ui/base/rotulo_lumora.h"

#include "ui/base/tema.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QString marcaDoRotulo = QStringLiteral("Lumora ");

QColor corDoModo(ContextoVisual contexto) {
    switch (contexto) {
    case ContextoVisual::zuSuporte:
        return QColor::fromRgb(tema::fixas::modoZu);
    case ContextoVisual::chatAgent:
        return QColor::fromRgb(tema::fixas::modoChat);
    case ContextoVisual::vibeCoding:
        break;
    }
    return QColor::fromRgb(tema::fixas::modoCode);
}

} // namespace

RotuloLumora::RotuloLumora(ContextoVisual contexto, double tamanho, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _contexto(contexto), _tamanho(tamanho) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A repaint is enough when the theme changes, because the colours are read while painting and
    // not stored.
    connect(&avisos, &tema::Avisos::mudou, this, [this] { update(); });
}

QString RotuloLumora::palavraDo(ContextoVisual contexto) {
    switch (contexto) {
    case ContextoVisual::zuSuporte:
        return QStringLiteral("ZU");
    case ContextoVisual::chatAgent:
        return QStringLiteral("Chat");
    case ContextoVisual::vibeCoding:
        break;
    }
    return QStringLiteral("Code");
}

RotuloLumora::Cores RotuloLumora::coresDo(ContextoVisual contexto, bool escuro) {
    const QColor modo = corDoModo(contexto);
    if (!escuro) return {modo, QColor::fromRgb(tema::fixas::palavraDoModo)};
    // In the dark the word carries the colour, so the modes stay apart by the word too.
    QColor fundo = modo;
    // The band keeps 28 percent of the mode's colour, and the window shows through.
    fundo.setAlphaF(0.28f);
    return {fundo, modo};
}

QFont RotuloLumora::_fonte() const {
    QFont f = font();
    f.setPointSizeF(_tamanho);
    f.setWeight(QFont::Bold);
    return f;
}

// The mode's word gives way first. With a brand 60 wide and a mode 50 wide, 110 shows both whole,
// 90 elides the mode into the remaining 30, and 60 or less leaves only the brand, elided if
// needed.
RotuloLumora::Partes RotuloLumora::partesVisiveis(int largura) const {
    const QFontMetrics m(_fonte());
    const QString modo = u' ' + palavraDo(_contexto) + u' ';
    const int larguraDaMarca = m.horizontalAdvance(marcaDoRotulo);
    if (larguraDaMarca + m.horizontalAdvance(modo) <= largura) return {marcaDoRotulo, modo};
    if (larguraDaMarca >= largura) return {m.elidedText(marcaDoRotulo, Qt::ElideRight, largura), QString()};
    return {marcaDoRotulo, m.elidedText(modo, Qt::ElideRight, largura - larguraDaMarca)};
}

QSize RotuloLumora::sizeHint() const {
    const QFontMetrics m(_fonte());
    // The two parts are measured and drawn apart, so their widths add up.
    return {m.horizontalAdvance(marcaDoRotulo) + m.horizontalAdvance(u' ' + palavraDo(_contexto) + u' '),
            m.height()};
}

QSize RotuloLumora::minimumSizeHint() const {
    const QFontMetrics m(_fonte());
    // Room for an ellipsis alone, so a layout may squeeze the label and the text shortens.
    return {m.horizontalAdvance(QStringLiteral("…")), m.height()};
}

void RotuloLumora::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(_fonte());
    const QFontMetrics m(p.font());
    const Partes partes = partesVisiveis(width());
    const int base = (height() - m.height()) / 2;
    const QRect marca(0, base, m.horizontalAdvance(partes.marca), m.height());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(marca, Qt::AlignLeft | Qt::AlignVCenter, partes.marca);
    if (partes.modo.isEmpty()) return;
    const Cores cores = coresDo(_contexto, tema::atual().escuro());
    // QRect::right() is the last pixel inside the rectangle, so the + 1 makes the band start
    // exactly where the brand's width ends.
    const QRect modo(marca.right() + 1, base, m.horizontalAdvance(partes.modo), m.height());
    p.fillRect(modo, cores.fundo);
    p.setPen(cores.palavra);
    p.drawText(modo, Qt::AlignLeft | Qt::AlignVCenter, partes.modo);
}
