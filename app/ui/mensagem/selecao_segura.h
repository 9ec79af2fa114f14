#pragma once

// One selection across the pieces of an answer. An answer is drawn as many text pieces
// (paragraph runs, table cells, code) that appear over several frames and come and go
// while the person selects. `DelegadoDeSelecaoSeguro` keeps them in screen order (pieces
// not laid out yet go after the measured ones, and the order is fixed once every piece
// is measured and nothing is selected), clears them from a copy of the list (a piece
// that leaves meanwhile is skipped, one that joins is not visited) and tells its
// listeners once per outermost clear. `SelecaoSegura` is the selectable region around an
// answer body; `EscopoDeSelecaoSegura` a nested group around a code block's text.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class TextoRico;
namespace relogio {
class Temporizador;
}

class DelegadoDeSelecaoSeguro : public QObject {
    Q_OBJECT
public:
    explicit DelegadoDeSelecaoSeguro(QObject* pai = nullptr);
    ~DelegadoDeSelecaoSeguro() override;

    // A piece is a widget with text to select: a `TextoRico` or a nested region.
    static bool temMedida(QWidget* peca);

    // Adds the pieces not yet known, in screen order where it can be told.
    void registrar(const QList<QWidget*>& pecas);
    // Drops pieces that left (and any that was destroyed).
    void retirar(const QList<QWidget*>& pecas);
    QList<QWidget*> pecas() const;
    bool ordemProvisoria() const { return _ordemProvisoria; }
    bool reordenacaoAgendada() const { return _reordenacaoAgendada; }
    bool descartado() const { return _descartado; }

    // The first and last piece of the current selection, -1 when none.
    int inicio() const { return _inicio; }
    int fim() const { return _fim; }
    void definirSelecao(int inicio, int fim);

    // Clears the selection of every piece. `aoLimparPeca` replaces how one piece is
    // cleared (tests make pieces come and go there).
    void limpar();
    std::function<void(QWidget*)> aoLimparPeca;

    // Tells listeners now, or once after the outermost clear when one is under way.
    void notificar();
    // Runs the deferred reorder now, as the end of a frame would.
    void fimDeQuadro();

    void descartar();

Q_SIGNALS:
    void mudou();

private:
    int _comparar(QWidget* a, QWidget* b);
    // Where a new piece goes in the list.
    qsizetype _lugarDe(QWidget* p);
    void _listaMudou();
    void _agendarReordenacao();
    void _limparPecas();

    QList<QPointer<QWidget>> _pecas;
    // The same pieces, to tell a known one at once.
    QSet<QWidget*> _conhecidas;
    int _inicio = -1;
    int _fim = -1;
    bool _ordemProvisoria = false;
    bool _reordenacaoAgendada = false;
    bool _descartado = false;
    int _limpezasEmCurso = 0;
    bool _avisoPendente = false;
    relogio::Temporizador* _quadro = nullptr;
};

// A nested group of pieces (the code of a code block) that the enclosing region clears
// and orders as one piece. It governs the widget it is made on.
class EscopoDeSelecaoSegura : public QObject {
    Q_OBJECT
public:
    explicit EscopoDeSelecaoSegura(QWidget* area);
    ~EscopoDeSelecaoSegura() override;
    QWidget* area() const { return _area; }
    DelegadoDeSelecaoSeguro* delegado() const { return _delegado; }
    QList<TextoRico*> textos() const;
    void atualizarPecas();
    // The escopo that governs `area`, if any.
    static EscopoDeSelecaoSegura* de(QWidget* area);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QWidget* _area = nullptr;
    DelegadoDeSelecaoSeguro* _delegado = nullptr;
};

// The selectable region of an answer body (the widget it is made on): a drag that starts
// in one piece selects across every piece up to the pointer, and copying takes the
// selected text of all of them in order.
class SelecaoSegura : public QObject {
    Q_OBJECT
public:
    explicit SelecaoSegura(QWidget* area);
    ~SelecaoSegura() override;
    DelegadoDeSelecaoSeguro* delegado() const { return _delegado; }
    // The selected text of every piece, in order, one line between pieces.
    QString textoSelecionado() const;
    // Takes every piece now inside the region, walking all of it. New texts are otherwise
    // taken as they come: a text tells its region when it is made or moved (`anunciar`), and
    // a widget put into the region brings the texts inside it, so an answer that gains a
    // piece looks at that piece's texts only.
    void atualizarPecas();
    // Called by a text when it is made or gets another parent: the region around it (found
    // after the current event, when the text has its place) takes it.
    static void anunciar(TextoRico* texto);
    // Texts looked at so far to bring the pieces up to date.
    int textosExaminados() const { return _examinados; }
    // Selects from a point of the piece `de` to a global point, as a drag does; false
    // when the point lies in that same piece.
    bool arrastar(TextoRico* de, const QPoint& inicioLocal, const QPoint& global);
    // Builds the pieces of `area` not built yet whose places reach between the global
    // heights `de` and `ate`, so a drag across them takes their text too. The answer's column,
    // which builds its pieces on demand and sits above this region, fills it in.
    using ConstrutorEntre = std::function<void(QWidget* area, int de, int ate)>;
    static ConstrutorEntre& construirPecasEntre();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // Brings the pieces up to date after the current event, once however often it is asked.
    void _agendarAtualizacao();
    // Brings them up to date now when an update is pending.
    void _emDia();
    // Takes the texts and the texts inside the widgets that joined since the last update,
    // and lets go of those that left.
    void _atualizarNovos();
    // Takes `t` as a piece (or its nested region), when it is not known yet.
    void _acrescentar(TextoRico* t, QList<QWidget*>& pecas);
    static void _distribuirAnunciados();

    QWidget* _area = nullptr;
    DelegadoDeSelecaoSeguro* _delegado = nullptr;
    // The texts met so far and the piece each belongs to (itself or its nested region).
    struct Conhecido {
        QPointer<TextoRico> texto;
        QWidget* peca = nullptr;
    };
    QHash<TextoRico*, Conhecido> _conhecidos;
    // A text met for the first time: its piece, the filter that follows its mouse, and its
    // end watched (dropped by its address once destroyed).
    Conhecido _conhecer(TextoRico* t);
    // Since the last update: texts announced in the region, widgets that joined it and left it.
    QList<QPointer<TextoRico>> _novos;
    QList<QPointer<QWidget>> _entraram;
    QList<QPointer<QWidget>> _sairam;
    // Known texts destroyed since (their addresses, to look them up).
    QList<TextoRico*> _perdidos;
    int _examinados = 0;
    bool _atualizacaoAgendada = false;
    QPointer<TextoRico> _origem;
    QPoint _pontoDeOrigem;
};
