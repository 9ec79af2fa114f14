#pragma once

// A small tool bar, supplied by the caller, floating next to a component while the pointer
// is over the component or over the bar. The bar lives on the window's overlay, so the
// list holding the component never clips it: just above the component, right edges
// aligned, or just below when there is no room above; it follows the component while
// the list scrolls. Leaving both for 180 ms hides it. Given as a builder, the bar is made
// the first time the pointer comes: a long list of components builds no bar it never shows.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractScrollArea;
class QScrollArea;
namespace relogio {
class Temporizador;
}

namespace ferramentas_ao_passar {
inline constexpr int esperaParaEsconderMs = 180;
// Where the bar of `barra` size goes in an overlay of `area` size next to `filho`
// (overlay coordinates): its width and height limited to the overlay minus 16.
QRect posicaoDasFerramentas(const QSize& area, const QSize& barra, const QRect& filho);
} // namespace ferramentas_ao_passar

class FerramentasAoPassar : public QWidget {
    Q_OBJECT
public:
    FerramentasAoPassar(QWidget* filho, QWidget* ferramentas, QWidget* pai = nullptr);
    FerramentasAoPassar(QWidget* filho, std::function<QWidget*()> construirFerramentas,
                        QWidget* pai = nullptr);
    ~FerramentasAoPassar() override;

    QWidget* filho() const { return _filho; }
    // The bar's frame on the overlay (shown or not); none while a builder given has not run.
    QWidget* barra() const { return _barra; }
    bool mostrada() const;
    // The child's rectangle on the overlay; empty at the origin when not laid out.
    QRect retangulo() const;
    // How many times the rectangle was measured (scroll steps are coalesced).
    int medidas() const { return _medidas; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _montarBarra(QWidget* ferramentas);
    void _seguirRolagem();
    void _posicionar();

    QWidget* _filho;
    QPointer<QWidget> _barra;
    std::function<QWidget*()> _construir;
    QScrollArea* _rolagemDaBarra = nullptr;
    std::unique_ptr<relogio::Temporizador> _esconder;
    QPointer<QAbstractScrollArea> _rolagem;
    QRect _retangulo;
    bool _reposicaoPendente = false;
    int _medidas = 0;

    void _entrar();
    void _sair();
    void _reposicionar();
};
