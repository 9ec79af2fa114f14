#pragma once

// The markdown renderer of the message view: cmark-gfm (tables, strikethrough and task
// lists; its autolink extension stays off, bare addresses are the links module's
// business) parses a text, and its tree is drawn into our own widgets. Runs of
// paragraphs, headings, lists and quotes become one `TextoRico`; fenced code, tables,
// images and display math become widgets of their own. The system replaces how links,
// code spans, fenced code, images and tables are drawn through `GanchosDoMarkdown`.
//
// Math in TeX notation ("$$…$$", "\[…\]", "\(…\)" and "$…$") is taken out before parsing,
// never inside code, and drawn by `Formulas`.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class PecaEmLinha;
class QVBoxLayout;
class TextoRico;

namespace markdown {

// Body and heading styles of one density.
struct EstiloDoMarkdown {
    double tamanhoDoCorpo = 15;
    double alturaDaLinha = 1.5;
    int pesoDoTitulo = 600;
    double alturaDaLinhaDoTitulo = 1.18;
    int espacoAcimaDoTitulo = 10;
    int espacoAbaixoDoTitulo = 5;
    QColor corDoTexto;
    QColor corDeLink;

    static EstiloDoMarkdown daDensidade(bool compacta);
};

// A cell of a table row: its inline content drawn as rich text, its plain text and its
// alignment.
struct CelulaDaTabela {
    QString html;
    QString texto;
    Qt::Alignment alinhamento = Qt::AlignLeft;
};
struct LinhaDaTabela {
    bool cabecalho = false;
    QList<CelulaDaTabela> celulas;
};

// What a link becomes inside a line of text.
struct LinkNaLinha {
    // Rich-text fragment shown for the link (without the anchor, which the renderer adds).
    QString html;
    // "link", "citacao", "arquivo": what the hook made of it.
    QString tipo = QStringLiteral("link");
    // When given, the link is drawn by this piece in running text (inside tables the
    // rich-text fragment stands in).
    std::shared_ptr<const PecaEmLinha> peca;
};

// Texts of a markdown text with its math taken out: each formula becomes a private-use
// mark that the renderer draws.
struct TextoSemMatematica {
    struct Formula {
        QString tex;
        bool exibida = false;
    };
    QString texto;
    QList<Formula> formulas;
};

struct GanchosDoMarkdown {
    // Visible text (plain), visible content as rich text, destination.
    std::function<LinkNaLinha(const QString&, const QString&, const QString&)> link;
    // Destination, title.
    std::function<void(const QString&, const QString&)> aoAtivarLink;
    // Code span text -> rich-text fragment.
    std::function<QString(const QString&)> codigoEmLinha;
    // The components below are made as children of the drawing given last (their place): a
    // component made apart and moved in is styled again, with all its children, as it moves.
    // Language name, code text, parent -> component.
    std::function<QWidget*(const QString&, const QString&, QWidget*)> blocoDeCodigo;
    // Component of an earlier drawing, language name, code text -> whether that component
    // now shows this code (a view drawn again in place reuses its code blocks).
    std::function<bool(QWidget*, const QString&, const QString&)> reaproveitarBlocoDeCodigo;
    // Destination, parent -> component.
    std::function<QWidget*(const QString&, QWidget*)> imagem;
    // Rows, the text's formulas (cells name them "formula:<n>"), parent -> component.
    std::function<QWidget*(const QList<LinhaDaTabela>&, const QList<TextoSemMatematica::Formula>&, QWidget*)>
        tabela;
};

// One link as drawn, for readers of the drawing (tests, accessibility).
struct LinkDesenhado {
    QString visivel;
    QString destino;
    QString tipo;
};

TextoSemMatematica separarMatematica(const QString& texto);

// The drawing of one markdown text: a column of the pieces described above.
class VistaMarkdown : public QWidget {
    Q_OBJECT
public:
    VistaMarkdown(const QString& texto, const EstiloDoMarkdown& estilo, GanchosDoMarkdown ganchos,
                  QWidget* pai = nullptr);
    ~VistaMarkdown() override;

    const QList<LinkDesenhado>& links() const { return _links; }
    // The rich-text runs, in order.
    QList<TextoRico*> textos() const;
    // The plain text as drawn (math as its TeX), for copying and tests.
    QString textoSimples() const;

    // Draws another text in this view: its text runs are filled again in order (a streaming
    // tail changes a little at a time), the components between them are made anew. A text that
    // goes on from the one drawn keeps the blocks that cannot have changed as drawn (with
    // `inteiro`, every block is drawn again).
    void redefinir(const QString& texto, const EstiloDoMarkdown& estilo, bool inteiro = false);
    // How many top-level blocks (paragraphs, lists, quotes, code, tables…) the last drawing
    // drew; the others were kept as they were. None when the text only went on with plain
    // words at the end of its last paragraph (written into its run as they are), or was cut
    // back at the start of one of its blocks (the blocks after it taken away).
    int blocosDesenhados() const { return _blocosDesenhados; }

    // Activates the link numbered `indice` in `links()` as a click would.
    void ativarLink(int indice);

    // The space that follows this drawing when `seguinte` is drawn after it (a text cut into
    // pieces at block boundaries), the same as inside one drawing of the whole text: text
    // followed by text keeps the last block's bottom margin, anything else the column's
    // spacing.
    int espacoAntes(const VistaMarkdown& seguinte) const;
    // This drawing follows `acima` (null: nothing) in a text cut into pieces: when both meet
    // in text, its first text goes on from the last text of `acima` (`TextoRico::continuarDe`).
    void continuarDe(const VistaMarkdown* acima);

protected:
    // Draws nothing of its own: out of the application style sheet's reach, its children take
    // the palette and font of the piece around it, which are the sheet's.
    bool event(QEvent* evento) override;

private:
    friend struct Desenhista;
    // Draws `texto` into the empty column, filling the given runs first; answers the runs
    // left over.
    QList<TextoRico*> _desenhar(const TextoSemMatematica& semMatematica, const EstiloDoMarkdown& estilo,
                                QList<TextoRico*> reaproveitaveis, QList<QWidget*>* componentes = nullptr,
                                qsizetype mantidos = 0);
    // A top-level block of the last drawing: where its first line starts in the text without
    // math, and what the drawing held once it was drawn (links so far; the column's place of
    // the next component, and whether a text run was open there, with its parts and pieces).
    struct BlocoDesenhado {
        qsizetype inicio = 0;
        qsizetype linha = 0;
        qsizetype links = 0;
        int posto = 0;
        bool emTexto = false;
        qsizetype partes = 0;
        qsizetype pecas = 0;
        // The block ends in a paragraph (alone, or the last of a list or a quote) whose last
        // inline is plain text.
        bool fimEmTexto = false;
    };
    // Words that `texto` adds to the last paragraph of the text drawn, written into its run
    // without reading the text again; false (nothing changed) unless the text goes on so.
    bool _acrescentarPalavras(const QString& texto, const EstiloDoMarkdown& estilo);
    // The text drawn cut back at the start of one of its blocks: the blocks from there on taken
    // away; false (nothing changed) otherwise.
    bool _cortarNoBloco(const QString& texto, const EstiloDoMarkdown& estilo);
    // The text given last, as given.
    QString _fonte;
    void _lembrarFonte(const QString& texto);
    // Neither a link reference nor a carriage return stands in it: what a text adds at its end
    // cannot change the blocks before.
    bool _semReferencias = false;
    // The first block of the last drawing that a drawing of `semMatematica` must draw again
    // (0: all of them).
    qsizetype _primeiroQuePodeMudar(const TextoSemMatematica& semMatematica, const EstiloDoMarkdown& estilo) const;
    QList<BlocoDesenhado> _blocos;
    // Whether `_blocos` says where each block starts (false: the next drawing draws them all).
    bool _blocosSeguros = true;
    TextoSemMatematica _desenhado;
    QString _estiloDesenhado;
    int _blocosDesenhados = 0;
    QVBoxLayout* _coluna = nullptr;
    GanchosDoMarkdown _ganchos;
    QList<LinkDesenhado> _links;
    QList<QString> _titulosDosLinks;
};

} // namespace markdown
