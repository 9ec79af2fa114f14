#pragma once

// A light text component over a QTextDocument: rich text that wraps to its width, links
// that react to the pointer, selection with the mouse and copying. Much lighter than a
// text editor, so an answer made of many pieces stays cheap. Inline formulas are images
// named "formula:<n>", drawn by `Formulas` and refreshed when their drawing arrives.
// Pieces with a look of their own (a link's box, a file chip) are images named "peca:<n>"
// that become inline objects drawn by their `PecaEmLinha`.

#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QTextObjectInterface>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractTextDocumentLayout;
class QPainter;
class QTextDocument;
namespace relogio {
class Temporizador;
}

// A piece drawn inside the running text by its own painter. It keeps the size it asks
// for on its line and copies as its text.
class PecaEmLinha {
public:
    virtual ~PecaEmLinha() = default;
    // The size for the surrounding `fonte`, in a column `largura` wide, in a window
    // `larguraDaJanela` wide.
    virtual QSizeF tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const = 0;
    virtual void desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte, bool passando) const = 0;
    // What a copy of a selection holding the piece carries.
    virtual QString texto() const = 0;
    // A plain tooltip, empty for none.
    virtual QString dica() const { return {}; }
    // How it sits on its line: by default its bottom on the baseline (a piece that draws
    // text puts that text's baseline there); a chip is centred on the text instead.
    virtual bool centrada() const { return false; }
};

class TextoRico;

// Lays out and paints the pieces of one `TextoRico` for its document.
class DesenhoDePecas : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit DesenhoDePecas(TextoRico* dono);
    QSizeF intrinsicSize(QTextDocument* doc, int posicao, const QTextFormat& formato) override;
    void drawObject(QPainter* p, const QRectF& caixa, QTextDocument* doc, int posicao,
                    const QTextFormat& formato) override;

private:
    TextoRico* _dono;
    // The size each piece gave last, and what it was asked with (the piece held, so another
    // one never takes its place in memory and its answer).
    struct TamanhoDaPeca {
        std::shared_ptr<const PecaEmLinha> peca;
        QFont fonte;
        qreal largura = 0;
        int larguraDaJanela = 0;
        QSizeF tamanho;
    };
    QList<TamanhoDaPeca> _tamanhos;
};

class TextoRico : public QWidget {
    Q_OBJECT
public:
    struct FormulaEmLinha {
        QString tex;
        bool exibida = false;
    };

    // Its formulas are drawn by what `formulas` gives, asked for at each drawing (tests make
    // it again).
    explicit TextoRico(QWidget* pai = nullptr, std::function<Formulas&()> formulas = &servicos_ui::formulas);
    ~TextoRico() override;

    using Pecas = QList<std::shared_ptr<const PecaEmLinha>>;
    // The inline-object type of pieces in the document.
    static constexpr int tipoDePeca = QTextFormat::UserObject + 1;

    // Replaces the content. `formulas` are the pictures the HTML names "formula:<n>",
    // `pecas` the pieces it names "peca:<n>".
    void definir(const QString& html, const QFont& fonte, const QColor& cor,
                 QList<FormulaEmLinha> formulas = {}, Pecas pecas = {});
    // Replaces the content with `partes`, the markup of blocks one after another (their
    // concatenation is the content, as `definir` takes it). The parts that read as before keep
    // their blocks as laid out: only the parts from the first one that differs are read and
    // written again.
    void definirPorPartes(const QStringList& partes, const QFont& fonte, const QColor& cor,
                          QList<FormulaEmLinha> formulas = {}, Pecas pecas = {});
    // How many parts the last filling read: the parts written again, or all of them when the
    // document was filled anew (0 when the text only grew at its end, or nothing changed).
    int partesLidas() const { return _partesLidas; }
    // Writes plain `texto` after the last character, in its format, as if the markup had been
    // given with it escaped at the end of its last run (the last part's too); false (nothing
    // changed) when the content does not end in text. The caller knows the text reads so.
    bool acrescentarTexto(const QString& texto);
    const QStringList& partes() const { return _partes; }
    const QString& html() const { return _html; }
    QString textoSimples() const;
    QString textoSelecionado() const;
    // The document laid out at the shown width.
    QTextDocument* documento() const;
    // The document's layout as it stands: getting it lays nothing out.
    QAbstractTextDocumentLayout* disposicao() const;
    // The anchor under a point of the widget, empty when none.
    QString ancoraEm(const QPoint& ponto) const;
    // The anchor the pointer rests on, empty when none.
    const QString& ancoraSob() const { return _ancoraSob; }
    const Pecas& pecas() const { return _pecas; }
    // The piece drawn at a point of the widget, or none.
    const PecaEmLinha* pecaEm(const QPoint& ponto) const;
    // Where the piece numbered `indice` is laid out (empty when it is not).
    QRectF caixaDaPeca(int indice) const;
    // A text broken into lines at most `largura` wide (anywhere when a word does not fit);
    // with `maximo`, the last line kept is cut with an ellipsis.
    static QStringList quebrarEmLinhas(const QString& texto, const QFont& fonte, qreal largura,
                                       int maximo = 0);
    // How long a press on a link lasts before it counts as a long press.
    static constexpr int pressaoLongaMs = 500;

    // While one lives, texts filled before they have a width of their own are laid out at
    // `largura` (the width of the column they are about to be placed in) when first measured.
    class LarguraPrevista {
    public:
        explicit LarguraPrevista(int largura);
        ~LarguraPrevista();
        LarguraPrevista(const LarguraPrevista&) = delete;
        LarguraPrevista& operator=(const LarguraPrevista&) = delete;

    private:
        int _antes;
    };
    // The width announced by the `LarguraPrevista` alive now (0 when none).
    static int larguraPrevista() { return _larguraPrevista; }

    // Selection by text positions (0 … tamanho()), as a region spanning pieces sets it.
    int tamanho() const;
    int posicaoEm(const QPoint& ponto) const { return _posicaoEm(ponto); }
    void definirSelecao(int ancora, int posicao);
    void limparSelecao();
    bool temSelecao() const { return _ancora >= 0 && _posicao >= 0 && _ancora != _posicao; }

    // A text that never wraps (code) is laid out once for its content: its height and lines
    // are the same at any width, so no width it gets lays it out again.
    void definirSemQuebra(bool semQuebra);
    // The width of the widest line, laid out as it is now (no width is imposed first).
    qreal larguraIdeal() const;

    // The bottom margin of the last block (a drawing that continues below adds it).
    int margemAbaixoDoFim() const;

    // This text goes on from `acima` (null: from nothing), as the next piece of one text cut
    // in pieces: its height is what the two would take together less what `acima` took, so
    // a text cut in pieces, each rounded up to whole pixels, is as tall as drawn whole, and
    // what follows it sits where it would.
    void continuarDe(TextoRico* acima);
    // The part of a pixel its height at `largura` rounded up past where its last line ends
    // (what the text that goes on from it takes back).
    qreal sobraAbaixo(int largura) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void linkAtivado(const QString& ancora);
    // The anchor under the pointer changed (empty when it left every anchor), with the
    // pointer's global position.
    void ancoraSobOPonteiro(const QString& ancora, const QPoint& global);
    // A press held on a link for `pressaoLongaMs` without moving; its release opens nothing.
    void pressaoLonga(const QString& ancora, const QPoint& global);

protected:
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private:
    class Documento;
    friend class DesenhoDePecas;
    int _posicaoEm(const QPoint& ponto) const;
    void _recarregar();
    // Fills `html` by appending to the document in place when it only extends the last run of
    // text of the current content with plain text; false (nothing changed) otherwise.
    bool _acrescentarNoFim(const QString& html, const QFont& fonte, const QColor& cor,
                           const QList<FormulaEmLinha>& formulas, Pecas& pecas);
    // Writes `novo` after the last character with its format, and has what grew laid out
    // and painted.
    void _escreverNoFim(const QString& novo);
    // Fills `html` by writing again only the blocks at the end that differ from what the document
    // holds (a new paragraph, list item, heading or line after unchanged ones; the lines of code
    // whose colours came): the blocks before them keep their layout. False (nothing changed) when no leading block is kept or the text
    // holds frames (tables).
    bool _trocarOsBlocosDoFim(const QString& html, const QFont& fonte, const QColor& cor,
                              QList<FormulaEmLinha>& formulas, Pecas& pecas);
    // Fills `partes` by reading only the parts from the first one that differs from `_partes`
    // and writing their blocks in place of the blocks of the parts they replace. False (nothing
    // changed) when the first part differs, the text holds frames (tables) or a formula shown
    // before changed.
    bool _trocarAsPartesDoFim(const QStringList& partes, const QString& html, const QFont& fonte,
                              const QColor& cor, QList<FormulaEmLinha>& formulas, Pecas& pecas);
    // After blocks from `primeiroBloco` on were written again: the heights known and what is
    // painted again.
    void _mostrarATroca(qreal alturaAntes, int primeiroBloco);
    // The content's whole markup read anew.
    void _preencher(const QString& html, const QFont& fonte, const QColor& cor, QList<FormulaEmLinha> formulas,
                    Pecas pecas);
    // A formula's picture arrived: the blocks that show it take its size.
    void _formulaPronta(const QString& tex, bool exibida);
    // Turns the "peca:<n>" images into inline objects drawn by their piece.
    void _marcarPecas();
    // The handler that draws pieces, made and registered the first time a text holds some.
    void _registrarDesenho();
    // The text between two positions, pieces as their text.
    QString _textoEntre(int de, int ate) const;

    static int _larguraPrevista;
    std::function<Formulas&()> _desenhoDasFormulas;
    std::unique_ptr<Documento> _doc;
    QString _html;
    // The parts the content was given in (one, the whole markup, when given by `definir`), and
    // how many document blocks the parts from `_partesContadasDesde` on fill (-1: not known).
    QStringList _partes;
    qsizetype _partesContadasDesde = -1;
    int _blocosContados = 0;
    int _partesLidas = 0;
    QColor _cor;
    // What paints the text: its palette with `_cor` as the text's colour, and the key of the
    // palette it was made from.
    QPalette _paletaDoDesenho;
    qint64 _chaveDaPaleta = 0;
    QList<FormulaEmLinha> _formulas;
    Pecas _pecas;
    DesenhoDePecas* _desenho = nullptr;
    relogio::Temporizador* _esperaLonga = nullptr;
    QPoint _pontoPressionado;
    bool _foiLonga = false;
    int _ancora = -1;
    int _posicao = -1;
    bool _arrastou = false;
    QString _ancoraPressionada;
    QString _ancoraSob;
    // The document laid out at the shown width (measuring may have left it at another).
    void _larguraDaTela() const;

    // Lays the document out at `largura` (-1: lines never wrap) unless it already is.
    void _disporEm(qreal largura) const;
    // The width to measure at: the shown one once it has one, else the one announced when it
    // was filled, else the one it has.
    int _larguraDeMedida() const;

    // Layouts ask the same widths many times; the answers are kept until the content changes.
    struct Altura {
        int largura = 0;
        // The document's own height there.
        qreal exata = 0;
        // What the text above left over at that width, -1 until asked; and the height it gives.
        qreal sobraDeCima = -1;
        int altura = 0;
    };
    mutable QList<Altura> _alturas;
    // The kept answer at `largura`, laid out there when there is none.
    Altura& _medida(int largura) const;
    // The content changed: no height is known, nor any the texts that go on from it gave.
    void _esquecerAlturas();
    // What the text above left over changed: the heights this one gave with it are asked again.
    void _esquecerSobra();
    QPointer<TextoRico> _acima;
    QPointer<TextoRico> _abaixo;
    // The content is laid out only when first measured or drawn, at the width asked then.
    mutable bool _disposto = false;
    // The width announced when the content was filled, 0 for none.
    int _larguraDeInicio = 0;
    bool _semQuebra = false;
};
