#pragma once

// The settled text of a streamed answer: prefix pieces that end at safe markdown
// boundaries and never change again, and the live tail after them. Rendering the
// settled pieces once and only the tail on every delta keeps a growing answer cheap.
//
// A safe boundary is an offset where a new top-level block starts and where cutting the
// text cannot change how either side renders: never inside a fence, math or a list,
// never at 0 or the end, never before the last line for a heading or fence (that line
// may still be incomplete), and none at all while a reference-style link definition
// stands outside code. Lengths and offsets are UTF-16 code units.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace texto_assentado {

// Settled pieces are cut only from this offset on while streaming.
inline constexpr qsizetype minimoParaAssentar = 400;
// A finished text longer than twice this is drawn in views cut at the first safe boundary at
// least this far past the last cut, while the text goes on at least half as far after it. A
// streamed text settles at those same cuts, so the answer it ends as is cut where a fresh
// drawing of the stored answer is (each view rounds its height apart: more cuts, other places).
inline constexpr qsizetype tamanhoDaVista = 600;
// Whether a view of a text of `tamanho` units is cut at `f`, the last cut being at `desde`.
constexpr bool corteDaVista(qsizetype desde, qsizetype f, qsizetype tamanho) {
    return tamanho > 2 * tamanhoDaVista && f - desde >= tamanhoDaVista && tamanho - f >= tamanhoDaVista / 2;
}
// A text up to this long is one piece; longer ones are cut into pieces of at least
// `pedacoMinimo` (a finished text's, where its views are cut; see `tamanhoDaVista`).
inline constexpr qsizetype pedacoMaximo = 8000;
inline constexpr qsizetype pedacoMinimo = 4000;

// The fence marker of a line ("```", "~~~~", …), or none. With no fence open, a backtick
// run followed later on the same line by another backtick is no opening.
std::optional<QString> marcadorValidoDeCerca(QStringView linha, const std::optional<QString>& cercaAberta);

// Whether a reference-style link definition stands on a line outside fenced code.
bool temReferenciaForaDeCodigoParaTeste(QStringView texto);

// The ascending safe boundaries of the text; an offset may appear twice in a row.
QList<qsizetype> fronteirasSeguras(QStringView texto);

// The offset up to which the text may be settled: the last safe boundary at or past
// `minimoParaAssentar`, 0 when there is none or the text is shorter.
qsizetype fronteiraDoTextoAssentado(QStringView texto);

// Cuts a text into pieces that spell it: one piece up to `pedacoMaximo`, else cuts at
// safe boundaries at least `pedacoMinimo` past the previous cut.
QStringList segmentarParaTeste(const QString& texto);

// The line-walk state of the boundary scan, kept so that a growing text is scanned
// from where the last scan stopped instead of from the start.
struct EstadoDaVarredura {
    std::optional<QString> cerca;
    std::optional<QString> fechoMatematico;
    bool dentroDeLista = false;
    // The last non-blank line was a list item.
    bool anteriorEhItem = false;
    // A reference-style link definition stood outside code since the walk began.
    bool referencia = false;
};

// A safe boundary and the walk's state there (at the start of the line it begins).
struct Fronteira {
    qsizetype pos = 0;
    EstadoDaVarredura estado;
};

// Whether `texto` begins with `inicio`. With `soOFim` (a streaming text, which only grows at its
// end) only the length and the last characters of `inicio` are compared, so the check costs
// the same however long the text is.
bool comecaCom(QStringView texto, QStringView inicio, bool soOFim);

// The first `n` code units of a text that grows, as a text of their own. A copy of the prefix
// made on every reveal step would write the whole answer each time; instead the prefix moves
// between two buffers, and the one it left, once nobody holds it, gets only what it lacks.
class PrefixoCrescente {
public:
    // With `continua` the text goes on from the one given last (its start unchanged).
    const QString& de(const QString& texto, qsizetype n, bool continua);
    // Code units written into the buffers so far.
    qint64 unidadesCopiadas() const { return _copiadas; }

private:
    QString _atual;
    QString _reserva;
    // How many code units of each buffer spell the start of the text.
    qsizetype _validasNoAtual = 0;
    qsizetype _validasNaReserva = 0;
    qint64 _copiadas = 0;
};

class TextoAssentadoDaResposta {
public:
    // Brings pieces and tail up to date with the whole current text; the same text and
    // flag twice in a row do nothing the second time. A text that grows is walked only
    // from where the last call stopped (its last two lines again), whatever its length.
    // While streaming the text is taken to go on from the last one when its length and the
    // last characters of the settled part and of the lines walked agree; a finished text is
    // compared whole.
    void atualizar(const QString& texto, bool emTransmissao);
    // Forgets pieces, tail and the last text.
    void limpar();
    // While streaming: walks the lines of the whole text received so far (which the shown text
    // lags behind) as it comes, from where the last call stopped. When the answer ends with
    // that text, the walk is not made again over what the reveal had not shown yet.
    void adiantar(const QString& recebido);
    // Code units walked ahead so far (the lines walked for good of the received text).
    qsizetype adiantado() const { return _adiantado.varrido; }
    // Lines the updates walked so far (those walked ahead not counted).
    qint64 linhasVarridas() const { return _linhasVarridas; }

    const QStringList& pedacos() const { return _assentados; }
    const QString& cauda() const { return _cauda; }
    qsizetype tamanhoAssentado() const { return _tamanhoAssentado; }

private:
    // Settles the text up to `fim` (a boundary, with the state there) as one piece.
    void _acrescentar(const QString& texto, qsizetype fim, const EstadoDaVarredura& estado);
    // Walks again from the settled end.
    void _voltarAoAssentado();

    QStringList _assentados;
    // Whether the settled pieces still begin `texto`: each compared at its place, or with
    // `soOFim` only the length and the last characters (no joined copy of the pieces is kept).
    bool _assentadosComecam(QStringView texto, bool soOFim) const;
    qsizetype _tamanhoAssentado = 0;
    QString _cauda;
    std::optional<QString> _ultimoTexto;
    std::optional<bool> _ultimoEmTransmissao;
    // The scan state at the settled end (the start of a line).
    EstadoDaVarredura _estadoNoAssentado;
    // The lines before `_varrido` (a line start at or past the settled end) are walked for
    // good: the state there and the boundaries found after the settled end are kept.
    qsizetype _varrido = 0;
    EstadoDaVarredura _estadoVarrido;
    QList<Fronteira> _fronteirasVarridas;
    // The walk of the received text: the text, the line start it reached, the state there
    // and every boundary before it.
    struct Adiantado {
        QString texto;
        qsizetype varrido = 0;
        EstadoDaVarredura estado;
        QList<Fronteira> fronteiras;
    };
    Adiantado _adiantado;
    qint64 _linhasVarridas = 0;
    // Takes the walk of the received text as this one's when it walked `texto` further.
    void _adotarOAdiantado(const QString& texto);
};

} // namespace texto_assentado

using texto_assentado::TextoAssentadoDaResposta;
