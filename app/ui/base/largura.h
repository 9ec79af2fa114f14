#pragma once

// Panels over the current window: a dim layer over the whole window with the content
// centred within a maximum width and height. A panel closes with a value, or with none
// when it is dismissed (a click outside or Escape, unless it is not dismissible).

#include "core/app_state/servicos.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QEasingCurve;
class QFrame;

namespace largura {

struct OpcoesDoPainel {
    int largura = 560;
    int altura = 620;
    bool dispensavel = true;
    std::optional<QColor> corDeFundo;
    // A sheet from below: the frame stands on the window's bottom margin instead of in the
    // middle, so a change of its height moves only its top edge.
    bool aoFundo = false;
    // A side panel: the frame stands at the window's right edge, as high as the window and
    // `largura` wide at most; it slides in from the right (kDeslizeLateralMs, on the program's
    // clock, none under reduced motion) and back out before the panel answers.
    bool lateral = false;
};
inline constexpr qint64 kDeslizeLateralMs = 180;

// What a panel and a dropdown share: a layer over the whole window holding a frame with
// the content, closed once with a value (none: dismissed) by Escape or a click outside
// the frame when dismissible.
class Sobreposicao : public QWidget {
    Q_OBJECT
public:
    ~Sobreposicao() override;

    // Places the content; the overlay owns it.
    void definirConteudo(QWidget* conteudo);
    QWidget* conteudo() const { return _conteudo; }
    QFrame* moldura() const { return _moldura; }

    // Closes with `valor` (none: dismissed). Only the first call counts; the overlay answers
    // once its exit (if it has one) is over.
    void fechar(std::optional<QVariant> valor = std::nullopt);
    bool fechado() const { return _fechado; }

Q_SIGNALS:
    // Once, when the overlay closes or is destroyed unclosed.
    void fechou(std::optional<QVariant> valor);

protected:
    Sobreposicao(QWidget* janela, const QString& nome);
    // Lays the frame out over the window's present size.
    virtual void posicionar() = 0;
    virtual bool dispensavel() const { return true; }
    // Leaving: `fim` takes the overlay off the window and answers; at once unless the overlay
    // plays an exit first.
    virtual void sair(std::function<void()> fim) { fim(); }

    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;

private:
    void _concluir();

    QFrame* _moldura = nullptr;
    QPointer<QWidget> _conteudo;
    bool _fechado = false;
    // The answer went out (fechou was emitted).
    bool _respondido = false;
    std::optional<QVariant> _valor;
};

class Painel : public Sobreposicao {
    Q_OBJECT
public:
    // `avisos`: the theme's changes, which the panel's colours follow.
    Painel(QWidget* janela, OpcoesDoPainel opcoes, tema::Avisos& avisos = servicos_ui::avisos());
    const OpcoesDoPainel& opcoes() const { return _opcoes; }
    // A side panel sliding in or out.
    bool deslizando() const { return _deslize != nullptr; }

protected:
    void posicionar() override;
    bool dispensavel() const override { return _opcoes.dispensavel; }
    void sair(std::function<void()> fim) override;
    void showEvent(QShowEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    // The panel's colours follow the theme.
    void _estilizar();
    // Slides a side panel from its present place to `fora` (0: in place, 1: off the window).
    void _deslizar(double fora, QEasingCurve curva, std::function<void()> fim);

    OpcoesDoPainel _opcoes;
    // The share of a side panel's width still off the window's right edge.
    double _fora = 0;
    bool _entrou = false;
    QPointer<QObject> _deslize;
};

// Shows the content `construir` makes over the window that holds `contexto` and
// completes with the value the panel closes with (none when dismissed, or when the
// window goes away). With no window it completes at once with none.
QCoro::Task<std::optional<QVariant>>
abrirPainel(QWidget* contexto, std::function<QWidget*(Painel&)> construir, OpcoesDoPainel opcoes);

// The panel currently open over the window of `contexto`, the topmost one; none when none.
Painel* painelAberto(QWidget* contexto);

// Whether a page asked to show embedded (`embutida`) really sits inside a surface of the
// window (a panel, another page's pane) and so draws a plain page with its own title; a
// page of a navigator, or a window of its own, draws its top bar. Asked once the page is
// placed.
bool embutidaComMoldura(const QWidget* contexto, bool embutida);

} // namespace largura

namespace largura {

// Where a dropdown goes in an overlay of `tamanho`, anchored at `ancora` (overlay
// coordinates): below when there are 180 free below or at least as much as above, else
// above; pinned to the top margin when the side has under 96; 8 from the sides. A content
// that cannot shrink below `alturaMinima` goes to the side that holds it (below first), and
// is pinned to the top margin when neither does: it is never squeezed over itself.
struct GeometriaDoDropdown {
    int esquerda = 0;
    int largura = 0;
    int alturaLimite = 0;
    bool abaixo = true;
    bool fixadoNoTopo = false;
    int topo = 0; // below or pinned: the top edge; above: the bottom edge is `base`
    int base = 0;
    // The panel's rectangle for a content of `altura` (limited to alturaLimite).
    QRect retangulo(int altura) const;
};
GeometriaDoDropdown geometriaDoDropdown(QRect ancora, QSize tamanho, QMargins areaSegura, int tecladoAbaixo,
                                        int largura, int alturaMax, int alturaMinima = 0);

class Dropdown : public Sobreposicao {
    Q_OBJECT
public:
    // `movimento`: under reduced motion the dropdown shows without its entrance (asked when
    // it shows).
    Dropdown(QWidget* janela, QRect ancoraNaJanela, int largura, int alturaMax,
             std::function<MovimentoReduzido&()> movimento = &servicos::movimentoReduzido);
    const GeometriaDoDropdown& geometria() const { return _geometria; }
    // Places the panel again for its content's present height.
    void reposicionar() { posicionar(); }
    // The entrance under way (140 ms: a fade and a scale from 0.97 at the anchored corner).
    bool entrando() const { return _entrada != nullptr; }

protected:
    void posicionar() override;
    void showEvent(QShowEvent* evento) override;

private:
    void _passoDaEntrada(double t);
    std::function<MovimentoReduzido&()> _movimento;
    QPointer<QObject> _entrada;
    QRect _ancora;
    int _largura, _alturaMax;
    GeometriaDoDropdown _geometria;
};

// A panel anchored at `ancora` (400 wide and at most 480 high by default), closing with a
// value or none (a click outside or Escape).
QCoro::Task<std::optional<QVariant>>
abrirDropdown(QWidget* ancora, std::function<QWidget*(Dropdown&)> construir, int largura, int alturaMax);
// The dropdown open now over the window of `contexto`, or none.
Dropdown* dropdownAberto(QWidget* contexto);

// The bottom-sheet-like panel: abrirPainel 680 wide and at most 720 high, the content in a
// vertical scroll view when `rolarConteudo`.
QCoro::Task<std::optional<QVariant>> mostrarPainel(std::function<QWidget*(Painel&)> construir,
                                                   QWidget* contexto, std::optional<QColor> corDeFundo,
                                                   bool dispensavel, bool rolarConteudo);

} // namespace largura
