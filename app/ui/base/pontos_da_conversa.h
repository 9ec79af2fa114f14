#pragma once

// Someone is typing: three small dots that pulse one after another, each a little behind the
// one on its left. It stands still when the desktop asks for fewer animations.

#include "core/app_state/servicos.h"

#include <QWidget>
#include <functional>

class QVariantAnimation;

class PontosDaConversa : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCicloMs = 1100;
    static constexpr int kLado = 5;   // each dot, in points
    static constexpr int kEspaco = 2; // on each side of a dot

    // `movimento`: whether the desktop asks for fewer animations (followed from the object it
    // answers at construction, asked again at each change).
    explicit PontosDaConversa(QWidget* pai = nullptr,
                              std::function<MovimentoReduzido&()> movimento = &servicos::movimentoReduzido);
    ~PontosDaConversa() override;

    // The opacity of dot `i` (0, 1, 2 from the left) at the animation value `t` (0 to 1):
    // between 0.35 and 1.0, dot i running 0.8 radians behind dot i - 1.
    static double opacidade(int i, double t);
    // The animation's current value.
    double valor() const;
    bool animando() const;
    QVariantAnimation* animacao() const { return _animacao; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    // Runs or stops the animation as the desktop's setting asks.
    void _seguirAjuste();

    std::function<MovimentoReduzido&()> _movimento;
    QVariantAnimation* _animacao;
};
