#pragma once

// A fenced code block of an answer: a framed box with the language (or "código") and the
// preview and copy buttons over the code, which scrolls sideways instead of wrapping and
// is coloured by `codigo_realce` (plain at first, coloured when the highlighter answers).
// An answer holds many: the box, the language and the buttons draw their own colours
// instead of each block carrying a style sheet (a sheet of its own makes every part of the
// block be styled again through it).

#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QWidget>
#include <QLabel>
#include <QString>
#include <QToolButton>

class QPainter;
class QScrollBar;
class TextoRico;

namespace relogio {
class Temporizador;
}

namespace bloco_de_codigo {
// Background of the box on a dark and on a light answer.
inline constexpr QRgb fundoEscuro = 0xFF11151C;
inline constexpr QRgb fundoClaro = 0xFFF6F8FA;
// A growing block is coloured whole once its code has stayed the same this long.
inline constexpr int esperaParaAssentarMs = 150;
// A rounded box filled with `fundo` (none when transparent) under a one-pixel outline of
// `contorno`.
void desenharCaixa(QPainter& p, const QRect& caixa, int raio, const QColor& fundo, const QColor& contorno);
// The same box, pixel for pixel, put together from the colours of its straight edges and
// inside (read once per radius and colours from a small box drawn as above) filled as plain
// rectangles, and its four corners drawn as above from a small box. Drawn whole where it
// cannot be put so: a see-through edge or inside, a box smaller than its corners, a painter
// that scales, fades or blends otherwise, or pieces that did not match the whole drawing the
// first time they were used (checked once per radius and colours). With `exposta` (the paint's
// area), the pieces outside it are left out.
void desenharCaixaEmPedacos(QPainter& p, const QRect& caixa, int raio, const QColor& fundo,
                            const QColor& contorno, const QRect& exposta = {});
// Makes ahead, a step at a time in the loop's free moments, what the first block of a brightness
// would make on the interface thread as it is built and first painted: its fonts and the
// glyphs of common code, its icons, the pieces of its box. Starts nothing else (the
// highlighter's engine starts with the first block that needs colours). Once per brightness;
// interface thread only.
void prepararPrimeiroBloco(bool escuro);
// Whether that work is done for the brightness.
bool primeiroBlocoPreparado(bool escuro);
// Boxes drawn whole by `desenharCaixaEmPedacos` (falling back, or checking its pieces) since
// the program started.
int caixasDesenhadasInteiras();
} // namespace bloco_de_codigo

// The language's name in its muted colour, drawn by the label itself: the application's
// style sheet gives every widget the text colour, over any palette.
class NomeDaLinguagem : public QLabel {
    Q_OBJECT
public:
    NomeDaLinguagem(const QString& texto, const QColor& cor, QWidget* pai);
    const QColor& cor() const { return _cor; }

protected:
    // Paints itself in its colour and font: out of the application style sheet's reach.
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    QColor _cor;
};

// A button of the block's top row: its icon only, with no hover or focus background.
class BotaoDoBloco : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    // Paints only its icon: out of the application style sheet's reach.
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
};

// The code's text, as tall as the text, moved sideways by a scroll bar that is made only
// once a line is wider than the block (most code fits, and a scroll area of its own per
// block would cost more to build and style than the code's text).
class CorpoDoCodigo : public QWidget {
    Q_OBJECT
public:
    explicit CorpoDoCodigo(QWidget* pai = nullptr);
    TextoRico* texto() const { return _texto; }
    // Shows rich text of the code (one run, no wrapping) in `cor`.
    void definir(const QString& html, const QColor& cor);
    // The sideways bar; null until the code was once wider than the block, hidden while it fits.
    QScrollBar* barra() const { return _barra; }

protected:
    // Only places its text and bar: out of the application style sheet's reach.
    bool event(QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void wheelEvent(QWheelEvent* evento) override;

private:
    void _medir();
    void _posicionar();
    TextoRico* _texto = nullptr;
    QScrollBar* _barra = nullptr;
    int _larguraDoTexto = 0;
    int _alturaDoTexto = 0;
};

class BlocoDeCodigo : public QWidget {
    Q_OBJECT
public:
    // The whole code's colours are kept in `memoria`.
    BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai = nullptr,
                  codigo_realce::MemoriaDoRealce& memoria = servicos_ui::memoriaDoRealce());
    // Shows another code in this block (a streaming answer's block grows line by line);
    // false, leaving the block as it was, when the block would look otherwise than one made
    // for it (another language or theme, a preview button gained or lost). A block without a
    // language takes the one given.
    bool redefinir(const QString& linguagem, const QString& codigo, bool escuro);
    // The language as used: trimmed and in lower case.
    const QString& linguagem() const { return _linguagem; }
    const QString& codigo() const { return _codigo; }
    bool escuro() const { return _escuro; }
    TextoRico* texto() const { return _corpo->texto(); }
    // Whether the coloured spans are drawn (false while the highlighter works).
    bool colorido() const { return _colorido; }
    QToolButton* botaoDePrevia() const { return _previa; }
    QToolButton* botaoDeCopia() const { return _copiar; }

Q_SIGNALS:
    void copiado(const QString& codigo);
    // The preview file written for the code.
    void previaGravada(const QString& arquivo);
    void colorir();

protected:
    // Paints its own box: out of the application style sheet's reach, as its name and
    // buttons are.
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _abrirPrevia();
    void _copiarCodigo();
    // Draws the code plain, then coloured (at once when the colours are known). A block that
    // grows colours its whole lines as they come, and its whole code once it stops growing.
    void _colorirCodigo(bool crescendo = false);
    void _pedirCores(const QString& pedido, bool inteiro);

    codigo_realce::MemoriaDoRealce& _memoria;
    QString _linguagem;
    QString _codigo;
    bool _escuro = false;
    bool _colorido = false;
    // A growing block asks the highlighter for one text at a time: while an answer is
    // awaited the new lines show plain after the colours of the code coloured last.
    bool _pedindo = false;
    QString _codigoColorido;
    QString _htmlColorido;
    // Line feeds of `_codigoColorido`, and of the code.
    qsizetype _quebrasColoridas = 0;
    qsizetype _quebras = 0;
    // The code shown plain after the coloured lines, escaped: from `_planoDe` up to the end of
    // `_planoAte` (the code when it was escaped). A growing block escapes only what it adds.
    QString _planoHtml;
    QString _planoAte;
    qsizetype _planoDe = -1;
    relogio::Temporizador* _assentar = nullptr;
    CorpoDoCodigo* _corpo = nullptr;
    QToolButton* _previa = nullptr;
    QToolButton* _copiar = nullptr;
    NomeDaLinguagem* _nome = nullptr;
};
