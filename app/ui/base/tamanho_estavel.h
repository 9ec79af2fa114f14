#pragma once

// A wrapper that keeps its child (a terminal view) at one size while the window is being
// resized: the child takes the new size once the size has stayed put for the delay, so
// its lines are laid out again once per pause instead of at every step. Meanwhile the
// child keeps its old size from the top-left corner, clipped to the wrapper.

#include <QSize>
#include <QWidget>
#include <optional>

namespace relogio {
class Temporizador;
}

class TamanhoEstavel : public QWidget {
    Q_OBJECT
public:
    TamanhoEstavel(QWidget* filho, qint64 atrasoMs = 150, QWidget* pai = nullptr);
    QWidget* filho() const { return _filho; }
    // The size the child is shown at; none before the first layout.
    std::optional<QSize> tamanhoMostrado() const { return _mostrado; }
    // Layouts of the child since it was made (each a new size handed to it).
    int relayouts() const { return _relayouts; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _aplicar(QSize tamanho);

    QWidget* _filho;
    qint64 _atrasoMs;
    std::optional<QSize> _mostrado;
    QSize _oferecido;
    relogio::Temporizador* _espera;
    int _relayouts = 0;
};
