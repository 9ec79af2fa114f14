#include "ui/mensagem/coluna_de_pecas.h"

#include <QLayoutItem>
#include <QWidget>

ColunaDePecas::ColunaDePecas(QWidget* pai) : QLayout(pai) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

ColunaDePecas::~ColunaDePecas() {
    for (const Item& i : std::as_const(_itens))
        delete i.item;
}

void ColunaDePecas::inserirWidget(int indice, QWidget* w) {
    addChildWidget(w);
    QLayoutItem* item = new QWidgetItemV2(w);
    const int n = int(_itens.size());
    _itens.insert(indice < 0 || indice > n ? n : indice, Item{item});
    invalidate();
}

void ColunaDePecas::trocarWidget(int indice, QWidget* w) {
    if (indice < 0 || indice >= _itens.size()) {
        inserirWidget(indice, w);
        return;
    }
    addChildWidget(w);
    delete std::exchange(_itens[indice], Item{new QWidgetItemV2(w)}).item;
    invalidate();
}

int ColunaDePecas::posicaoDe(const QWidget* w) const {
    for (qsizetype i = 0; i < _itens.size(); ++i)
        if (_itens.at(i).item->widget() == w) return int(i);
    return -1;
}

void ColunaDePecas::addItem(QLayoutItem* item) {
    _itens.append(Item{item});
    invalidate();
}

QLayoutItem* ColunaDePecas::itemAt(int indice) const {
    return indice >= 0 && indice < _itens.size() ? _itens.at(indice).item : nullptr;
}

QLayoutItem* ColunaDePecas::takeAt(int indice) {
    if (indice < 0 || indice >= _itens.size()) return nullptr;
    QLayoutItem* item = _itens.takeAt(indice).item;
    // The items below move up: each is placed again.
    for (qsizetype i = indice; i < _itens.size(); ++i)
        _itens[i].posto = QRect();
    invalidate();
    return item;
}

void ColunaDePecas::invalidate() {
    _conferir = true;
    QLayout::invalidate();
}

void ColunaDePecas::_medir(int largura) const {
    if (!_conferir && largura == _largura) return;
    _conferir = false;
    _largura = largura;
    int total = 0;
    int dica = 0;
    int minima = 0;
    for (Item& i : _itens) {
        QLayoutItem* item = i.item;
        if (item->isEmpty()) {
            i.altura = 0;
            continue;
        }
        // Asked of the item, which keeps the answers of its widget until that widget changes.
        // As a box layout does, the height for the width is both the least and the wanted one.
        i.altura = item->hasHeightForWidth() ? item->heightForWidth(largura) : item->sizeHint().height();
        i.altura = qMin(i.altura, item->maximumSize().height());
        i.larguraDaDica = item->sizeHint().width();
        i.larguraMinima = item->minimumSize().width();
        total += i.altura;
        dica = qMax(dica, i.larguraDaDica);
        minima = qMax(minima, i.larguraMinima);
    }
    _total = total;
    _larguraDaDica = dica;
    _larguraMinima = minima;
}

int ColunaDePecas::heightForWidth(int largura) const {
    const QMargins m = contentsMargins();
    _medir(qMax(0, largura - m.left() - m.right()));
    return _total + m.top() + m.bottom();
}

QSize ColunaDePecas::sizeHint() const {
    const QMargins m = contentsMargins();
    // Never placed yet: the items' own widths say how wide it would like to be.
    if (_largura < 0) {
        _medir(0);
        _medir(_larguraDaDica);
    }
    _medir(_largura);
    return {_larguraDaDica + m.left() + m.right(), _total + m.top() + m.bottom()};
}

QSize ColunaDePecas::minimumSize() const {
    const QMargins m = contentsMargins();
    _medir(qMax(0, _largura));
    return {_larguraMinima + m.left() + m.right(), _total + m.top() + m.bottom()};
}

void ColunaDePecas::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QRect area = contentsRect();
    _medir(area.width());
    int y = area.top();
    for (Item& i : _itens) {
        if (i.item->isEmpty()) {
            // Shown again later, it is placed again.
            i.posto = QRect();
            continue;
        }
        const QRect lugar(area.left(), y, area.width(), i.altura);
        y += i.altura;
        if (lugar == i.posto) continue;
        i.posto = lugar;
        i.item->setGeometry(lugar);
        ++_colocacoes;
    }
}
