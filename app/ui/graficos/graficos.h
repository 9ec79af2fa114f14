#pragma once

// Small painted charts that report screens share: columns per period with one bar per series
// side by side (a tooltip per column), and a ranking of labelled horizontal bars. Each draws
// only what its values give; labels are plain text.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

struct Coluna {
    QString rotulo;
    QList<double> valores;
    QString dica;
};

class GraficoColunas : public QWidget {
    Q_OBJECT
public:
    GraficoColunas(QStringList series, QList<Coluna> colunas, int altura, QWidget* pai = nullptr);
    const QList<Coluna>& colunas() const { return _colunas; }
    // The column under a point of the chart, -1 when none.
    int colunaEm(QPoint ponto) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    bool event(QEvent* evento) override;

private:
    QRectF _area() const;
    QColor _cor(int serie) const;

    QStringList _series;
    QList<Coluna> _colunas;
    int _altura;
};

struct ItemRanking {
    QString rotulo;
    double valor = 0;
};

class BarrasRanking : public QWidget {
    Q_OBJECT
public:
    // At most `maximo` items are drawn, in the given order.
    BarrasRanking(QList<ItemRanking> itens, int maximo = 10, QWidget* pai = nullptr);
    const QList<ItemRanking>& itens() const { return _itens; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QList<ItemRanking> _itens;
};
