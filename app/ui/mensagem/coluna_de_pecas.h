#pragma once

// A column of widgets one under another, each as wide as the column and as tall as it asks
// for that width, with no space between them: the pieces of a long answer, thousands of
// them. The height of every item and its place are kept for the column's width; a pass asks
// each item its height again (an unchanged item answers from its own cache) and places
// only the items whose place or height changed, so adding a piece at the end places that
// piece alone instead of every piece above it. A hidden item takes no place.

#include <QLayout>
#include <QList>
#include <QRect>

class ColunaDePecas : public QLayout {
    Q_OBJECT
public:
    explicit ColunaDePecas(QWidget* pai = nullptr);
    ~ColunaDePecas() override;

    // `w` at `indice` (at the end when out of range), made a child of the column's widget.
    void inserirWidget(int indice, QWidget* w);

    // `w` takes the place of the item at `indice`, which is deleted (its widget is left to
    // the caller); the items around it keep their places until its height moves them.
    void trocarWidget(int indice, QWidget* w);

    // Where `w` sits in the column, -1 when it is not in it.
    int posicaoDe(const QWidget* w) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    int count() const override { return int(_itens.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    int minimumHeightForWidth(int largura) const override { return heightForWidth(largura); }
    void setGeometry(const QRect& r) override;
    void invalidate() override;

    // Items placed so far (a geometry set on an item): a pass that places what did not move
    // shows here.
    int colocacoes() const { return _colocacoes; }

private:
    struct Item {
        QLayoutItem* item = nullptr;
        int altura = 0;
        int larguraDaDica = 0;
        int larguraMinima = 0;
        // Where it was placed last; empty before the first placement.
        QRect posto;
    };
    // Brings the heights up to date for `largura` (every item asked again when the column
    // changed since the last pass, or when the width is another).
    void _medir(int largura) const;

    mutable QList<Item> _itens;
    mutable int _largura = -1;
    mutable int _total = 0;
    mutable int _larguraDaDica = 0;
    mutable int _larguraMinima = 0;
    mutable bool _conferir = true;
    int _colocacoes = 0;
};
