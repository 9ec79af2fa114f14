#pragma once

// Small interactive controls screens share: a row that reacts as a whole to a tap, and an
// on/off switch. Styled by the theme.

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <functional>

// A row or header that reacts as a whole to a click, Enter or Space (menus, lists).
class Tocavel : public QFrame {
public:
    explicit Tocavel(std::function<void()> aoTocar, QWidget* pai = nullptr);
    void tocar() {
        if (_aoTocar) _aoTocar();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    std::function<void()> _aoTocar;
};

// An on/off switch (checkable): a rounded track in the primary colour when on, with a knob.
class Interruptor : public QAbstractButton {
public:
    explicit Interruptor(QWidget* pai = nullptr);
    QSize sizeHint() const override { return {38, 22}; }
    // The track's colour when on, in place of the primary colour.
    void setCorLigado(const QColor& cor) {
        _corLigado = cor;
        update();
    }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor _corLigado;
};
