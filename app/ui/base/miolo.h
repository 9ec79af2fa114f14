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
    // A child whose height follows its width (wrapped text) is measured at the width it
    // gets, so a scrolling page gives it its whole height instead of squeezing it.
    bool hasHeightForWidth() const override;
    int heightForWidth(int largura) const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    // The child's content changed size (a line shown, text rewrapped): the page lays out again.
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _posicionar();
    QWidget* _filho;
    int _largura;
};

// A page's scrolling content: `corpo` in a Miolo of `larguraMaxima` on the theme's page
// background, with the page's side and bottom margins and `margemDeCima` above.
QWidget* fundoDePagina(QWidget* corpo, int larguraMaxima, int margemDeCima);
