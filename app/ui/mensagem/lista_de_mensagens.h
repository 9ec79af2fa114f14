#pragma once

// The scrolling list of a conversation's messages, built lazily: only the rows in view and
// a margin around it exist as widgets, so a conversation of thousands of messages opens
// at once. Rows are measured when built; the others count with an estimated height until
// then. A row out of range is discarded unless it wants to stay alive (MensagemViva).
// When rows above the view change height, the first row in view keeps its place.
// Beyond the range, on the side the person last scrolled to, rows are prepared ahead in
// idle turns of the event loop, one row a turn, so that a wheel step finds the rows it
// brings into range already built and measured instead of building them itself.

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class MensagemViva;

class ListaDeMensagens : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Builds the row at an index (its content shown); the list takes it.
    using Construtor = std::function<MensagemViva*(int indice)>;
    // The height a row is thought to take, at a width, before it is built.
    using Estimativa = std::function<int(int indice, int largura)>;

    // Rows are built up to this many pixels beyond each edge of the view (and prepared
    // ahead one view's height further, on one side), unless the list sets its own.
    static constexpr int alcanceExtra = 250;
    // Rows that do not fill the view stand at its top (a list of items), not at its bottom (a
    // conversation, which grows toward its newest message).
    void definirAoTopo(bool aoTopo) {
        _aoTopo = aoTopo;
        _agendar();
    }
    // A list of light rows in a small panel builds fewer at once: its own margin beyond the view.
    void definirAlcanceExtra(int pixels) {
        _alcanceExtra = std::max(0, pixels);
        _agendar();
    }

    explicit ListaDeMensagens(QWidget* pai = nullptr);
    ~ListaDeMensagens() override;
    // The list a widget is shown in (among its parents), or none.
    static ListaDeMensagens* daqueMostra(const QWidget* w);

    void definirConstrutor(Construtor construtor) { _construtor = std::move(construtor); }
    void definirEstimativa(Estimativa estimativa) { _estimativa = std::move(estimativa); }
    void definirMargens(const QMargins& margens);
    void definirEspacamento(int espacamento);
    // Asked at every layout: while it answers true the view stays at the end of the list
    // as rows are measured and grow (an answer that streams).
    void definirPresoAoFim(std::function<bool()> preso) { _presoAoFim = std::move(preso); }
    // Shown at the bottom of the view while the list has no row (the list takes it).
    void definirVazio(QWidget* vazio);
    // The solid colour behind the rows, painted by the view itself: a row that changes then
    // repaints the list's part of the window alone, not every widget under the list. None
    // (the default): the view is see-through and what lies under it shows.
    void definirFundo(const std::optional<QColor>& cor);
    const std::optional<QColor>& fundo() const { return _fundo; }

    // The rows' identities, in order. Rows whose identity is gone are discarded; built
    // rows keep their widgets and measured heights (the caller updates their content).
    void definirChaves(const QStringList& chaves);
    const QStringList& chaves() const { return _chaves; }
    int quantidade() const { return int(_chaves.size()); }
    // The place of an identity among the keys, or -1.
    int indiceDe(const QString& chave) const { return _indice.value(chave, -1); }

    // The built row of an identity, or none.
    MensagemViva* linha(const QString& chave) const { return _construidas.value(chave); }
    // Built rows (in range or kept alive), in list order.
    QList<MensagemViva*> construidas() const;
    // Rows inside the laid-out range now.
    int primeiraNoAlcance() const { return _primeira; }
    int ultimaNoAlcance() const { return _ultima; }
    // The side rows are prepared on: -1 above the range (the person last scrolled toward
    // the start; also after opening at the end), 1 below it.
    int sentidoDoPreparo() const { return _sentido; }
    // Rows ahead are still to be prepared in the next idle turns.
    bool preparando() const { return _preparo.isActive(); }
    // Top of a row in content coordinates (estimated rows included).
    int topo(int indice) const;
    int alturaTotal() const;

    // Lays the rows out now (the list also does it on scroll, resize and row changes); the
    // layouts from `mudou` (as in agendarDisposicao) are brought up to date in this pass. Rows
    // that all move by the same amount are moved with the pixels already drawn, so a pass made
    // before anything inside the rows was placed anew repaints only what changed.
    void disporAgora(QWidget* mudou = nullptr);
    // Asks for one layout pass in this turn of the event loop, before its frame is painted,
    // however many changes ask for it: the layouts from `mudou` (a widget inside a row whose
    // content changed, when given) up to its row are brought up to date first, bottom to
    // top, so the frame never shows a change halfway (the text grown, its row not yet).
    // With `adiante` the pass goes ahead of the layout requests already posted (a text that grew
    // in place): laid out first, a grown widget would mark its old place dirty, and the view
    // could not move the rows above with the pixels already drawn.
    void agendarDisposicao(QWidget* mudou = nullptr, bool adiante = false);
    // Layout passes made so far.
    int disposicoes() const { return _disposicoes; }
    // Scrolls so that the row is in view (built when needed); false without it.
    bool mostrarLinha(const QString& chave);
    void rolarParaOFim();

protected:
    bool event(QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    // Home and End go to the start and the end of the conversation (the scroll area itself
    // only knows the page and arrow keys).
    void keyPressEvent(QKeyEvent* evento) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    bool viewportEvent(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _agendar(bool adiante = false);
    void _dispor();
    void _prepararUma();
    MensagemViva* _construir(int indice);
    // The range widened by the rows prepared ahead.
    std::pair<int, int> _comAdiante(int a, int b, int valor) const;
    void _recalcularTopos();
    int _medir(MensagemViva* linha, int largura) const;
    int _larguraDasLinhas() const;
    void _atualizarBarra();
    void _descartar(const QString& chave);
    // Whether a built row asks for another height than it has (a pass would change something).
    bool _algumaLinhaMudou() const;
    bool _linhaMudou(MensagemViva* linha) const;
    std::pair<int, int> _alcance(int valor) const;

    int _alcanceExtra = alcanceExtra;
    bool _aoTopo = false;
    Construtor _construtor;
    Estimativa _estimativa;
    std::function<bool()> _presoAoFim;
    QMargins _margens;
    int _espacamento = 0;
    QPointer<QWidget> _vazio;
    std::optional<QColor> _fundo;

    QStringList _chaves;
    QHash<QString, int> _indice;
    // Heights per row (measured at `_larguraMedida`, or estimated; -1 until estimated).
    std::vector<int> _alturas;
    std::vector<char> _medida;
    std::vector<int> _topos; // one more than the rows: the end of the last
    // Rows from here on have tops (and their ends) to count again; those above are in place.
    int _toposDesde = 0;
    QHash<QString, MensagemViva*> _construidas;
    int _larguraMedida = -1;
    int _primeira = 0;
    int _ultima = -1;
    int _deslocamento = 0; // rows pushed down when they do not fill the view
    int _sentido = -1;
    // Laid-out rows: the range and the rows prepared ahead of it.
    int _dispostaDe = 0;
    int _dispostaAte = -1;
    QTimer _preparo;
    bool _dispondo = false;
    bool _agendado = false;
    int _disposicoes = 0;
    // Widgets whose layouts the next pass brings up to date first.
    QList<QPointer<QWidget>> _mudaram;
    // Where the rows were placed last: the scroll value and the push down.
    std::optional<int> _origemPosta;
};
