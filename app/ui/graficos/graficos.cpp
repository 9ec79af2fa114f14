/*
 * Paints two read-only charts from values handed over at construction: grouped columns with a
 * legend and tooltips, and a ranking of horizontal bars. Neither class has a setter, so the data
 * stays as built and each repaint derives its scale and geometry again from the current width, the
 * fixed values and the theme's current colours. Both scales start their maximum at 1, which keeps
 * the divisions defined when the values are all zero. In the column chart, hit testing and
 * painting both divide the width by the number of columns, so the two must change together for a
 * tooltip to match the bar under the mouse.
 */
#include "ui/graficos/graficos.h"

#include "ui/base/tema.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Pixels per ranking row; the widget's height and the painting both multiply by it, so rows fill
// the widget exactly.
constexpr int kLinhaDoRanking = 26;
// Strips kept free above and below the bars, for the legend and the column labels.
constexpr int kLegenda = 18;
constexpr int kRotulos = 16;

// Rounds halves away from zero: 2.5 is shown as "3".
QString semDecimais(double v) {
    return QString::number(std::llround(v));
}

} // namespace

GraficoColunas::GraficoColunas(QStringList series, QList<Coluna> colunas, int altura, QWidget* pai)
    : QWidget(pai), _series(std::move(series)), _colunas(std::move(colunas)), _altura(altura) {
    setMinimumHeight(_altura);
    // The width may grow, while the height is held at the one sizeHint returns.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

QSize GraficoColunas::sizeHint() const {
    return {400, _altura};
}

// Series from the third on share one colour.
QColor GraficoColunas::_cor(int serie) const {
    const tema::Cores& c = tema::atual().cores();
    return serie == 0 ? c.primaria : serie == 1 ? c.terciaria : c.secundaria;
}

QRectF GraficoColunas::_area() const {
    // At a height of 160 the bars get 160 - 18 - 16 = 126 pixels; the floor of 10 keeps the area
    // positive in a very low widget.
    return QRectF(0, kLegenda, width(), std::max(10, height() - kLegenda - kRotulos));
}

// Looks at x alone, so the legend and label strips count as part of the column too. With 6 columns
// over 300 pixels a slot is 50 wide: x = 120 gives column 2, and x = 300 gives 6, which is out of
// range and becomes -1.
int GraficoColunas::colunaEm(QPoint ponto) const {
    if (_colunas.isEmpty()) return -1;
    const double passo = width() / double(_colunas.size());
    const int i = int(ponto.x() / passo);
    return i >= 0 && i < _colunas.size() ? i : -1;
}

bool GraficoColunas::event(QEvent* evento) {
    if (evento->type() == QEvent::ToolTip) {
        auto* ajuda = static_cast<QHelpEvent*>(evento);
        const int i = colunaEm(ajuda->pos());
        // Moving onto a column without a hint must also hide the hint still showing from its
        // neighbour.
        if (i < 0 || _colunas[i].dica.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ajuda->globalPos(), _colunas[i].dica.toHtmlEscaped(), this);
        return true;
    }
    return QWidget::event(evento);
}

void GraficoColunas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    // The legend: a dot and the name of each series.
    double x = 0;
    for (int s = 0; s < _series.size(); ++s) {
        p.setPen(Qt::NoPen);
        p.setBrush(_cor(s));
        p.drawEllipse(QRectF(x, 4, 9, 9));
        p.setPen(c.naSuperficieVariante);
        const QString nome = _series[s];
        const int largura = p.fontMetrics().horizontalAdvance(nome);
        p.drawText(QRectF(x + 13, 0, largura + 2, 16), Qt::AlignVCenter | Qt::AlignLeft, nome);
        // Dot and gap take 13 pixels and 16 separate the entries: a name 40 wide puts the next dot
        // 69 further right.
        x += 13 + largura + 16;
    }
    // The legend is drawn even without data; leaving here avoids dividing by zero columns below.
    if (_colunas.isEmpty()) return;
    double maior = 1;
    for (const Coluna& col : _colunas)
        for (double v : col.valores)
            maior = std::max(maior, v);
    const QRectF area = _area();
    p.setPen(QPen(c.divisor, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    const double passo = area.width() / _colunas.size();
    // Without series names one bar per column is still drawn, from its first value.
    const int n = std::max<int>(1, int(_series.size()));
    // Slim bars centred in their slot, however few the columns.
    const double larguraDaBarra = std::clamp((passo * 0.7) / n, 1.0, 18.0);
    const double grupo = larguraDaBarra * n;
    // Labels only as often as they fit.
    const int cabem = std::max(1, int(area.width() / 24));
    // A label is granted 24 pixels: 300 pixels fit 12, so 30 columns label every third one,
    // starting at the first.
    const int cada = std::max(1, int(std::ceil(double(_colunas.size()) / cabem)));
    for (int i = 0; i < _colunas.size(); ++i) {
        const Coluna& col = _colunas[i];
        const double inicio = area.left() + i * passo + (passo - grupo) / 2;
        for (int s = 0; s < col.valores.size() && s < n; ++s) {
            const double v = std::max(0.0, col.valores[s]);
            const double h = area.height() * v / maior;
            // Zero and negative values leave a gap instead of a bar.
            if (h <= 0) continue;
            QPainterPath barra;
            barra.addRoundedRect(
                QRectF(inicio + s * larguraDaBarra, area.bottom() - h, larguraDaBarra - 1, h), 2, 2);
            p.fillPath(barra, _cor(s));
        }
        if (i % cada == 0) {
            p.setPen(c.naSuperficieVariante);
            // The box reaches 12 pixels past the slot on both sides, so a label may be wider than
            // its column.
            p.drawText(QRectF(area.left() + i * passo - 12, area.bottom() + 2, passo + 24, kRotulos),
                       Qt::AlignHCenter | Qt::AlignTop, col.rotulo);
        }
    }
}

BarrasRanking::BarrasRanking(QList<ItemRanking> itens, int maximo, QWidget* pai)
    : QWidget(pai), _itens(itens.mid(0, std::max(0, maximo))) {
    setMinimumHeight(int(_itens.size()) * kLinhaDoRanking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize BarrasRanking::sizeHint() const {
    return {400, int(_itens.size()) * kLinhaDoRanking};
}

void BarrasRanking::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    double maior = 1;
    for (const ItemRanking& i : _itens)
        maior = std::max(maior, i.valor);
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    const double rotulo = std::min(220.0, width() * 0.38);
    const double numero = 48;
    // At width 600 the label takes 220 (38% would be 228), the number 48 and the gaps 16, leaving
    // a track of 316.
    const double trilho = std::max(10.0, width() - rotulo - numero - 16);
    for (int k = 0; k < _itens.size(); ++k) {
        const ItemRanking& i = _itens[k];
        const double y = k * kLinhaDoRanking;
        p.setPen(c.naSuperficie);
        p.drawText(QRectF(0, y, rotulo - 8, kLinhaDoRanking), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(i.rotulo, Qt::ElideRight, int(rotulo - 8)));
        QPainterPath fundo;
        fundo.addRoundedRect(QRectF(rotulo, y + 8, trilho, kLinhaDoRanking - 16), 4, 4);
        p.fillPath(fundo, c.containerMaisAlto);
        QPainterPath barra;
        barra.addRoundedRect(
            QRectF(rotulo, y + 8, trilho * std::max(0.0, i.valor) / maior, kLinhaDoRanking - 16), 4, 4);
        p.fillPath(barra, c.primaria);
        p.setPen(c.naSuperficieVariante);
        p.drawText(QRectF(rotulo + trilho + 8, y, numero, kLinhaDoRanking), Qt::AlignVCenter | Qt::AlignRight,
                   semDecimais(i.valor));
    }
}
