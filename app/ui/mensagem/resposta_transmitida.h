#pragma once

// One stretch of an answer's text (the whole answer, a stretch between two tool groups,
// or the tail after the last group), shown while it streams and after.
//
// While streaming, the received text is revealed a few code units every 30 ms (faster
// the further the display lags), never ending inside a surrogate pair; the shown text is
// cut into settled pieces that are drawn once and a live tail redrawn on each step.
// Of pieces that add up to more than 8,000 characters, those near the view are built and the
// others keep a space of about their height until they come near it. A finished
// stretch is drawn once and kept while nothing it depends on changes. Under the same
// identity the shown text never shrinks while streaming.

#include "core/app_state/servicos.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/texto_assentado.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class ColunaDePecas;
class ReservaDoPedaco;
class QAbstractScrollArea;
class QFontMetrics;
class QVBoxLayout;
class PulsoDeQuadros;

namespace resposta_transmitida {
// Period of the reveal.
inline constexpr int periodoMs = 30;
// Pieces adding up to more than this are built as they come near the view.
inline constexpr qsizetype limiteDeUmQuadro = 8000;
// Views built in one turn of the loop as they come near the view: as many as fit in this time.
inline constexpr qint64 orcamentoDaFatiaUs = 8000;
// Spaces this far above or below the view are built as if in it.
inline constexpr int alcanceDasReservas = 250;
// A finished piece longer than twice this is drawn in views cut at the first block boundary
// at least this far past the last cut: each view is built in a slice of a frame.
inline constexpr qsizetype tamanhoDaVista = texto_assentado::tamanhoDaVista;
// The height a text is guessed to take at a width, before its view is built.
int alturaEstimada(const QString& texto, int largura, const QFontMetrics& fm);
// The fade of a stretch that gains or loses its content.
inline constexpr int esmaecerMs = 140;
} // namespace resposta_transmitida

// The next number of visible code units on the way from `atual` to `alvo`.
qsizetype proximoTamanhoDaTranscricao(qsizetype atual, qsizetype alvo);
// `n` clamped to the text, moved one further when it would split a surrogate pair.
qsizetype limiteSeguroParaTeste(const QString& texto, qsizetype n);

// A column of views, one per text. All are built at once when their texts add up to
// 8,000 characters or fewer; else the last (the end of an answer, which the view follows)
// and those that number the editable blocks after them are built at once, and the others
// are built when they come near the view, the lowest first, as many in a turn of the loop as
// fit in a slice's budget (one at least), so the views that fill the view at the end come
// over the next frames. Each run of texts not built yet keeps one space, as tall as their
// guessed heights together, split where a view inside it is built. While spaces above it
// become views, the view in sight keeps its place on the screen.
class MarkdownEmQuadros : public QWidget {
    Q_OBJECT
public:
    // Builds the view of text `indice`. Every view before it that may number its editable
    // blocks exists by then.
    // The view is made as a child of `pai`, the column it goes in.
    using Fabrica = std::function<QWidget*(int indice, QWidget* pai)>;

    explicit MarkdownEmQuadros(QWidget* pai = nullptr);
    ~MarkdownEmQuadros() override;
    // Takes the views (which it owns from now on; views it no longer gets are deleted). With
    // a factory, a view may be null: it is built when it is to be shown, so a long text
    // costs the views in sight, not all of them in the event that gave it.
    // With `aVistaAntesDoQuadro` (the end of an answer), a long column in sight builds now only
    // what numbers editable blocks; its last view and the others in sight come before the next
    // frame (`construirAVistaAntesDoQuadro`).
    void definir(const QStringList& textos, const QList<QWidget*>& quadros, Fabrica fabrica = {},
                 bool aVistaAntesDoQuadro = false);
    // Views built.
    int quantos() const;
    // Texts that keep a space for a view not built yet.
    int reservados() const { return _naoConstruidos; }
    // Spaces inside the view now.
    int reservasAVista() const;
    // Spaces in the column (one per run of texts not built yet).
    int espacos() const { return int(_reservas.size()); }
    // The guessed height of texts `de` up to `ate` (not included) at `largura`.
    int alturaEstimadaEntre(int de, int ate, int largura) const;
    // Views the column built with the factory so far.
    int construidas() const { return _construidas; }
    // Places the column looked at again so far (placed or told their neighbour): a place
    // unchanged since the last placing, whose neighbour did not change either, is not.
    qint64 tocadas() const { return _tocadas; }
    // Builds every view not built yet (for what needs every piece drawn).
    void construirTodos();
    // Before the next frame, once the view is laid out, builds every view whose space is in
    // sight, the lowest first (the end of an answer shows whole at once); the rest keep their
    // spaces until they come near the view.
    void construirAVistaAntesDoQuadro();
    // Builds the views whose spaces reach between `de` and `ate` (this column's coordinates).
    void construirEntre(int de, int ate);
    const QStringList& textos() const { return _textos; }
    // One entry per text; null for a view not built yet.
    const QList<QPointer<QWidget>>& quadros() const { return _quadros; }
    // Lays out the column of settled views now (a view just moved into it).
    void disporFixos();
    // The column the tail and the pieces settled from it sit in.
    const ColunaDePecas* coluna() const { return _coluna; }

protected:
    bool event(QEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    // Builds the views at `construir` and places every view and space in its column; the views
    // before text `desde` kept their texts and their place since the last placing.
    void _mostrar(const QList<int>& construir = {}, int desde = 0);
    // Builds the view of text `i`, not built yet, in the place of its share of its space,
    // which keeps the texts before and after it (split in two when it had both).
    void _construirNaReserva(int i);
    // The space that holds text `i`, or null.
    ReservaDoPedaco* _reservaDe(int i) const;
    // The texts of `r` whose share of its height meets `faixa` (this column's coordinates),
    // appended lowest first with `deBaixo`, else top first.
    void _naFaixa(const ReservaDoPedaco* r, const QRect& faixa, bool deBaixo, QList<int>& saida) const;
    // Where the scroll area shows this column, in its coordinates (all of it outside one);
    // empty when unseen.
    QRect _vista() const;
    void _agendar();
    void _passo();
    // Lays out the view where the changes asked for put it (the list's pass, a scroll area's
    // layout requests).
    void _disporAVista();
    void _construirAVista();
    // Builds the views at `indices` (with `orcamentoUs`, while that many microseconds last, one
    // view at least) and lays them out, the view in sight kept in its place.
    void _construirMantendo(const QList<int>& indices, std::optional<qint64> orcamentoUs = std::nullopt);
    void _disporAsFeitas();

    ColunaDePecas* _coluna = nullptr;
    // The views built settled sit in a column of their own, so a new tail relays out a few
    // items instead of every settled piece; the tail and the pieces that settle from it stay
    // in this column, never moved into the other.
    QWidget* _fixos = nullptr;
    ColunaDePecas* _colunaFixa = nullptr;
    QStringList _textos;
    QList<QPointer<QWidget>> _quadros;
    // Each view as a piece view (null for another widget), cast once as it comes: cast on every
    // reveal step, thousands of views would each be looked at again.
    QList<VistaDoPedaco*> _pedacos;
    VistaDoPedaco* _pedacoEm(int i) const { return _quadros.at(i) ? _pedacos.at(i) : nullptr; }
    // The spaces by the first text they hold; together they hold every text not built.
    std::map<int, QPointer<ReservaDoPedaco>> _reservas;
    int _naoConstruidos = 0;
    // The guessed height of each text at `_larguraDasEstimativas` (-1 until asked).
    mutable QList<int> _estimativas;
    mutable int _larguraDasEstimativas = -1;
    // Whether each text may hold an editable block (-1 until asked).
    QList<qint8> _editaveis;
    Fabrica _fabrica;
    // Views built by the current slice, laid out before its frame.
    QList<QPointer<QWidget>> _feitas;
    QPointer<QAbstractScrollArea> _area;
    int _construidas = 0;
    // The views and spaces of the last placing, in order, and whether each was in this
    // column (else in the settled one); emptied when a place changes elsewhere.
    QList<QPointer<QWidget>> _colocados;
    QList<bool> _forasColocados;
    qint64 _tocadas = 0;
    bool _agendado = false;
    bool _aVistaAgendada = false;
    // Views in sight are still to be built by a call queued behind the window's next paint,
    // which is held back until they are.
    bool _esperaOQuadro = false;
    QPointer<QWidget> _janelaEsperada;
};

class RespostaTransmitida : public QWidget {
    Q_OBJECT
public:
    // The reveal follows the desktop's less-motion setting in `movimento`.
    explicit RespostaTransmitida(EntradasDoTrecho entradas, QWidget* pai = nullptr,
                                 const MovimentoReduzido& movimento = servicos::movimentoReduzido());
    ~RespostaTransmitida() override;

    // New inputs for the same component.
    void definir(EntradasDoTrecho entradas);
    const EntradasDoTrecho& entradas() const { return _entradas; }

    const QString& textoEstavel() const { return _textoEstavel; }
    qsizetype visiveis() const { return _visiveis; }
    bool revelando() const;
    const TextoAssentadoDaResposta& assentado() const { return _assentado; }
    // The texts of the views, top to bottom: the settled pieces and the tail while streaming;
    // once finished, the pieces cut into views of a few blocks.
    const QStringList& textosDasVistas() const { return _quadros->textos(); }
    MarkdownEmQuadros* quadros() const { return _quadros; }
    // The row of chips of a textual bibliography, or null.
    QWidget* bibliografia() const { return _bibliografia; }
    // The piece views now in the column, settled pieces first.
    QList<VistaDoPedaco*> pedacos() const;
    // Builds made so far (a finished stretch whose inputs did not change is not rebuilt).
    int montagens() const { return _montagens; }
    bool temConteudo() const { return _temConteudo; }

Q_SIGNALS:
    void linkAtivado(const QString& destino, const QString& titulo);

private:
    bool _movimentoReduzido() const;
    void _sincronizar();
    void _tique();
    void _pararRevelacao();
    // Lays out the views the last build made, and every level up to the list, before the
    // frame that shows them; `dePasso` for a reveal step.
    void _disporOFeito(bool dePasso = false);
    void _montar();
    // What a build depends on: `aparencia` (below) and the streaming state.
    QString _assinatura(const QString& aparencia) const;
    // What every piece's drawing depends on (the signature without the streaming state).
    QString _aparencia() const;
    // What the appearance was last made of, and the appearance made then.
    struct ChaveDaAparencia {
        QString idDoBloco;
        QString conversaId;
        bool escuro = false;
        bool compacta = false;
        bool linksEmEtiqueta = false;
        bool souAdmin = false;
        bool temaEscuro = false;
        double escala = 0;
        qreal dpr = 0;
        QString idioma;
        bool operator==(const ChaveDaAparencia&) const = default;
    };
    mutable ChaveDaAparencia _chaveDaAparencia;
    mutable QStringList _fontesDaAparencia;
    mutable QString _aparenciaGuardada;
    // A new piece counting its editable blocks on from `contador`, which it then advances.
    VistaDoPedaco* _novoPedaco(const QString& texto, const QString& chave, QHash<QString, int>& contador,
                               QWidget* pai);
    // The view of piece `indice` of `textos` (the settled pieces, then the tail), built when
    // the column is about to show it.
    QWidget* _pedacoSobDemanda(const QStringList& textos, int indice, QWidget* pai);
    // The tail's view becomes the first piece settled since the last build, when it can.
    void _promoverACauda(const QStringList& pedacos);
    // The tail's view drawn with `cauda`, or null when there is none to draw it in.
    VistaDoPedaco* _caudaRedesenhada(const QString& cauda);
    // The texts of the views a finished piece is drawn in (cut again unless `antes` has it); a
    // piece of a text no longer than two views (not `textoLongo`) is one view.
    QStringList _partesParaVer(const QString& pedaco, const QHash<QString, QStringList>& antes,
                               bool textoLongo);

    EntradasDoTrecho _entradas;
    const MovimentoReduzido& _movimento;
    QString _textoEstavel;
    qsizetype _visiveis = 0;
    PulsoDeQuadros* _revelacao = nullptr;
    TextoAssentadoDaResposta _assentado;

    QVBoxLayout* _coluna = nullptr;
    MarkdownEmQuadros* _quadros = nullptr;
    // The row of a lifted textual bibliography, when there is one.
    QPointer<QWidget> _bibliografia;
    // Settled piece views by index, and the inputs they were drawn with.
    QList<QPointer<VistaDoPedaco>> _vistasAssentadas;
    // The tail's view, drawn again in place as the tail changes.
    QPointer<VistaDoPedaco> _vistaDaCauda;
    // Views made or drawn again by the current reveal step, which it lays out before its
    // frame (the others are laid out already).
    QList<QPointer<VistaDoPedaco>> _feitasNoPasso;
    // The tail views that became settled pieces in the last build: they keep static contents
    // until the next one, so the shrink to the piece's text is laid out without painting them
    // again whole.
    QList<QPointer<VistaDoPedaco>> _promovidas;
    // The cuts of the finished pieces, by piece.
    QHash<QString, QStringList> _partesDosPedacos;
    QString _assinaturaDasVistas;
    QString _aparenciaDasVistas;
    // The signature and the text of the last finished build; none while streaming.
    bool _registrado = false;
    QString _assinaturaRegistrada;
    QString _textoRegistrado;
    // While streaming: the signature and the shown text of the last build. A delta that
    // arrives between two reveal steps shows nothing new, so it builds nothing.
    QString _assinaturaDoMostrado;
    QString _ultimoMostrado;
    // The shown part of the text while streaming, grown step by step.
    texto_assentado::PrefixoCrescente _mostradoCrescente;
    bool _temConteudo = false;
    // Inside the build that ends the answer.
    bool _terminando = false;
    int _montagens = 0;
};
