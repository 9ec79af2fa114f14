#pragma once

// A layout that places its items in rows, wrapping to a new row when the width runs out
// (chips, thumbnails). Rows align to the start or the end.

#include <QLayout>
#include <QList>

class LayoutDeFluxo : public QLayout {
public:
    LayoutDeFluxo(int espacoH, int espacoV, Qt::Alignment lado = Qt::AlignLeft, QWidget* pai = nullptr);
    ~LayoutDeFluxo() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_itens.size()); }
    QLayoutItem* itemAt(int indice) const override { return _itens.value(indice); }
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override { return _dispor(QRect(0, 0, largura, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& area) override;

private:
    int _dispor(const QRect& area, bool aplicar) const;

    QList<QLayoutItem*> _itens;
    int _espacoH;
    int _espacoV;
    Qt::Alignment _lado;
};
