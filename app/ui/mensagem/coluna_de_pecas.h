#pragma once

// A column of widgets one under another, each as wide as the column and as tall as it asks
// for that width, with no space between them: the pieces of a long answer, thousands of
// them. The height of every item and its place are kept for the column's width, and so is
// their sum. A piece that tells its column of its changes (`avisaDasMudancas`) is asked
// again only after it did, or after it was shown or hidden; any other item is asked again
// on every pass after the column was invalidated (it answers from its own cache while its
// widget did not change). A pass
// places only the items from the first one whose height changed, and of those only the
// ones whose place or height changed, so adding a piece at the end places that piece alone
// instead of every piece above it. A hidden item takes no place.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QVBoxLayout>

class ColunaDePecas : public QLayout {
    Q_OBJECT
public:
    explicit ColunaDePecas(QWidget* pai = nullptr);
    ~ColunaDePecas() override;

    // From now on `peca` tells the column it sits in whenever its size answers change
    // (`pecaMudou`): its column asks it again only then, or when it is shown or hidden.
    static void avisaDasMudancas(QWidget* peca);
    // The size answers of `peca` changed: the column it sits in asks it again on its next
    // pass. Nothing when it sits in no column.
    static void pecaMudou(QWidget* peca);

    // `w` at `indice` (at the end when out of range), made a child of the column's widget.
    void inserirWidget(int indice, QWidget* w);

    // `w` takes the place of the item at `indice`, which is deleted (its widget is left to
    // the caller); the items around it keep their places until its height moves them.
    void trocarWidget(int indice, QWidget* w);

    // Where `w` sits in the column, -1 when it is not in it.
    int posicaoDe(const QWidget* w) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    int count() const override { return int(_itens.size()); }
    // As wide as its widest item hints until it is placed, then the width it was placed at.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    int minimumHeightForWidth(int largura) const override { return heightForWidth(largura); }
    void setGeometry(const QRect& r) override;
    void invalidate() override;

    // Items placed so far (a geometry set on an item): a pass that places what did not move
    // shows here.
    int colocacoes() const { return _colocacoes; }
    // Items asked their size so far: a pass that asks what did not change shows here.
    int perguntas() const { return _perguntas; }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    // The widths the column keeps heights for: a column is asked at a few widths in turn
    // (its own, and those its enclosing layouts work out on their way), and one kept for a
    // single width would ask every item again at each turn.
    static constexpr int larguras = 3;
    struct Item {
        QLayoutItem* item = nullptr;
        QWidget* widget = nullptr;
        // At each kept width: the height it counts for in that width's sum (none hidden).
        int altura[larguras] = {};
        int larguraDaDica = 0;
        int larguraMinima = 0;
        // Hidden, as each kept width last asked.
        quint8 vazios = 0;
        // To be asked again at each kept width.
        quint8 sujo = (1 << larguras) - 1;
        // Tells the column of its changes: asked only when marked.
        bool avisa = false;
        // Where it was placed last; empty before the first placement, or while hidden.
        QRect posto;
        // Where the last placement put its top, and the height it took there (none hidden).
        int topo = 0;
        int ocupado = 0;
    };
    // A kept width: the sum of the heights there, and the items marked since it was asked.
    struct Medida {
        int largura = -1;
        int total = 0;
        // The marked items lie in [sujoDe, sujoAte).
        int sujoDe = 0;
        int sujoAte = 0;
        // The items that do not tell of their changes are to be asked again (the column was
        // invalidated since).
        bool conferir = true;
        // When it was last asked for, to give the least used one's place to a new width.
        quint64 uso = 0;
    };
    Item _novo(QLayoutItem* item);
    void _soltar(const Item& i);
    void _marcar(const QWidget* w);
    void _marcarIndice(int indice) const;
    // Asks `i` its size for the kept width `m`; whether its height or emptiness changed.
    bool _perguntar(Item& i, int m) const;
    // Brings the heights up to date for `largura`, kept from now on if it was not: every
    // item when the width is a new one, else the marked ones and those that do not tell of
    // their changes. The kept width it is.
    const Medida& _medir(int largura) const;

    mutable QList<Item> _itens;
    mutable Medida _medidas[larguras];
    mutable quint64 _usos = 0;
    // The width last asked for; -1 before the first.
    mutable int _largura = -1;
    mutable int _larguraDaDica = 0;
    mutable int _larguraMinima = 0;
    // The largest widths are looked for again (one that was the largest shrank or left).
    mutable bool _maximosVelhos = false;
    // Items that do not tell of their changes.
    int _naoAvisam = 0;
    // The first item whose place may have changed since the last placement.
    mutable int _aColocarDe = 0;
    QRect _areaPosta;
    int _colocacoes = 0;
    mutable int _perguntas = 0;
};

// The layout of a piece that tells its column of its changes (`avisaDasMudancas`): one
// under another like a vertical box, and any change inside it marks the piece in its
// column.
class CamadaDaPeca : public QVBoxLayout {
    Q_OBJECT
public:
    explicit CamadaDaPeca(QWidget* peca);
    void invalidate() override;
};
