#pragma once

// A fenced code block of an answer: a framed box with the language (or "código") and the
// preview and copy buttons over the code, which scrolls sideways instead of wrapping and
// is coloured by `codigo_realce` (plain at first, coloured when the highlighter answers).

#include <QFrame>
#include <QScrollArea>
#include <QString>

class QLabel;
class QToolButton;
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
} // namespace bloco_de_codigo

// The code's text in a sideways-scrolling area as tall as the text (plus the scroll bar
// when one shows).
class CorpoDoCodigo : public QScrollArea {
    Q_OBJECT
public:
    explicit CorpoDoCodigo(QWidget* pai = nullptr);
    TextoRico* texto() const { return _texto; }
    // Shows rich text of the code (one run, no wrapping) in `cor`.
    void definir(const QString& html, const QColor& cor);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _medir();
    TextoRico* _texto = nullptr;
};

class BlocoDeCodigo : public QFrame {
    Q_OBJECT
public:
    BlocoDeCodigo(const QString& linguagem, const QString& codigo, bool escuro, QWidget* pai = nullptr);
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

private:
    void _abrirPrevia();
    void _copiarCodigo();
    // Draws the code plain, then coloured (at once when the colours are known). A block that
    // grows colours its whole lines as they come, and its whole code once it stops growing.
    void _colorirCodigo(bool crescendo = false);
    void _pedirCores(const QString& pedido, bool inteiro);

    QString _linguagem;
    QString _codigo;
    bool _escuro = false;
    bool _colorido = false;
    // A growing block asks the highlighter for one text at a time: while an answer is
    // awaited the new lines show plain after the colours of the code coloured last.
    bool _pedindo = false;
    QString _codigoColorido;
    QString _htmlColorido;
    relogio::Temporizador* _assentar = nullptr;
    CorpoDoCodigo* _corpo = nullptr;
    QToolButton* _previa = nullptr;
    QToolButton* _copiar = nullptr;
    QLabel* _nome = nullptr;
};
