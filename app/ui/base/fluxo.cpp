/*
 * Flows items into rows within the width on offer. One routine both measures the height for a
 * width and places the items, so the two agree on where rows break. The preferred size is a single
 * unbroken row, while the minimum only has to fit the largest item.
 */
#include "ui/base/fluxo.h"

#include <QWidget>
#include <algorithm>

LayoutDeFluxo::LayoutDeFluxo(int espacoH, int espacoV, Qt::Alignment lado, QWidget* pai)
    : QLayout(pai), _espacoH(espacoH), _espacoV(espacoV), _lado(lado) {
    setContentsMargins(0, 0, 0, 0);
}

LayoutDeFluxo::~LayoutDeFluxo() {
    // The layout owns its items; each leaves the list before it is deleted, and the null from an
    // empty list ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void LayoutDeFluxo::addItem(QLayoutItem* item) {
    _itens.append(item);
}

QLayoutItem* LayoutDeFluxo::takeAt(int indice) {
    if (indice < 0 || indice >= _itens.size()) return nullptr;
    return _itens.takeAt(indice);
}

QSize LayoutDeFluxo::sizeHint() const {
    // One row of everything, as wide as it gets.
    int largura = 0;
    int altura = 0;
    for (QLayoutItem* item : _itens) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        largura += s.width() + (largura > 0 ? _espacoH : 0);
        altura = std::max(altura, s.height());
    }
    const QMargins m = contentsMargins();
    return {largura + m.left() + m.right(), altura + m.top() + m.bottom()};
}

QSize LayoutDeFluxo::minimumSize() const {
    QSize s;
    // Width and height grow separately, so the result fits the widest and the tallest item, not
    // the height of wrapped rows.
    for (QLayoutItem* item : _itens)
        if (!item->isEmpty()) s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void LayoutDeFluxo::setGeometry(const QRect& area) {
    QLayout::setGeometry(area);
    _dispor(area, true);
}

int LayoutDeFluxo::_dispor(const QRect& area, bool aplicar) const {
    const QMargins m = contentsMargins();
    const QRect util = area.marginsRemoved(m);
    // Stays at least 1 even when the margins use up the whole width.
    const int largura = std::max(1, util.width());
    // Split into rows first, then place each row (aligned to its side).
    QList<QList<QLayoutItem*>> linhas(1);
    int usado = 0;
    for (QLayoutItem* item : _itens) {
        if (item->isEmpty()) continue;
        const int w = std::min(item->sizeHint().width(), largura);
        // With width 100, spacing 8 and items of 40, 40 and 30, the first two use 88; the third
        // would need 126 and opens a new row. A row's first item is accepted without this test,
        // its width already capped.
        if (!linhas.last().isEmpty() && usado + _espacoH + w > largura) {
            linhas.append(QList<QLayoutItem*>());
            usado = 0;
        }
        usado += (linhas.last().isEmpty() ? 0 : _espacoH) + w;
        linhas.last().append(item);
    }
    int y = util.y();
    bool primeira = true;
    for (const QList<QLayoutItem*>& linha : std::as_const(linhas)) {
        if (linha.isEmpty()) continue;
        if (!primeira) y += _espacoV;
        primeira = false;
        int total = 0;
        int altura = 0;
        for (QLayoutItem* item : linha) {
            total += std::min(item->sizeHint().width(), largura) + (total > 0 ? _espacoH : 0);
            altura = std::max(altura, item->sizeHint().height());
        }
        // Right-aligned rows start after the unused width: 88 used of 100 begins 12 in.
        int x = (_lado & Qt::AlignRight) ? util.x() + largura - total : util.x();
        for (QLayoutItem* item : linha) {
            const QSize s = item->sizeHint();
            const int w = std::min(s.width(), largura);
            // An item aligned to the vertical centre sits in the middle of its row.
            const int dy = (item->alignment() & Qt::AlignVCenter) ? (altura - s.height()) / 2 : 0;
            if (aplicar) item->setGeometry(QRect(x, y + dy, w, s.height()));
            x += w + _espacoH;
        }
        y += altura;
    }
    // The top margin is already in y. An empty layout returns just its top and bottom margins.
    return y - area.y() + m.bottom();
}
