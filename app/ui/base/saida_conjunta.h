#pragma once

// Pieces that leave the screen together. While a joint leaving lives, the pieces taken off
// the screen (componentes::tirarDaTela) in the window of its box wait in that box, a hidden
// widget of the same window, instead of each leaving the window alone, and go with it once
// the box is taken off the screen: Qt walks the window's whole focus chain for every widget
// that leaves it, which a long answer's thousands of widgets make a slow walk.

#include <QPointer>
#include <QWidget>

namespace componentes {

class SaidaConjunta {
public:
    explicit SaidaConjunta(QWidget* caixa);
    ~SaidaConjunta();
    SaidaConjunta(const SaidaConjunta&) = delete;
    SaidaConjunta& operator=(const SaidaConjunta&) = delete;

    // The box of the innermost joint leaving alive, or none.
    static QWidget* caixaAtual();

private:
    QPointer<QWidget> _anterior;
};

} // namespace componentes
