#pragma once

// The common page body: centres its child in the space the page gives it, both ways, and
// limits its width to a maximum and to the space given; its height is not limited.

#include <QWidget>

// Centres `filho` and limits its width to `larguraMaxima` and to the space given.
class Miolo : public QWidget {
    Q_OBJECT
public:
    Miolo(QWidget* filho, int larguraMaxima, QWidget* pai = nullptr);
    QWidget* filho() const { return _filho; }
    int larguraMaxima() const { return _largura; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void _posicionar();
    QWidget* _filho;
    int _largura;
};
