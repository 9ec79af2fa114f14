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
// A text up to this long is one piece; longer ones are cut into pieces of at least
// `pedacoMinimo`.
inline constexpr qsizetype pedacoMaximo = 8000;
inline constexpr qsizetype pedacoMinimo = 4000;

// The fence marker of a line ("```", "~~~~", …), or none. With no fence open, a backtick
// run followed later on the same line by another backtick is no opening.
std::optional<QString> _marcadorValidoDeCerca(QStringView linha, const std::optional<QString>& cercaAberta);

// Whether a reference-style link definition stands on a line outside fenced code.
bool _temReferenciaForaDeCodigo(QStringView texto);

// The ascending safe boundaries of the text; an offset may appear twice in a row.
QList<qsizetype> _fronteirasSeguras(QStringView texto);

// The offset up to which the text may be settled: the last safe boundary at or past
// `minimoParaAssentar`, 0 when there is none or the text is shorter.
qsizetype fronteiraDoTextoAssentado(QStringView texto);

// Cuts a text into pieces that spell it: one piece up to `pedacoMaximo`, else cuts at
// safe boundaries at least `pedacoMinimo` past the previous cut.
QStringList _segmentar(const QString& texto);

// The line-walk state of the boundary scan, kept so that a growing text is scanned
// from its settled end instead of from the start.
struct EstadoDaVarredura {
    std::optional<QString> cerca;
    std::optional<QString> fechoMatematico;
    bool dentroDeLista = false;
    std::optional<QString> anteriorNaoVazia;
};

class TextoAssentadoDaResposta {
public:
    // Brings pieces and tail up to date with the whole current text; the same text and
    // flag twice in a row do nothing the second time.
    void atualizar(const QString& texto, bool emTransmissao);
    // Forgets pieces, tail and the last text.
    void limpar();

    const QStringList& pedacos() const { return _assentados; }
    const QString& cauda() const { return _cauda; }
    qsizetype tamanhoAssentado() const { return _tamanhoAssentado; }

private:
    void _acrescentar(const QStringList& pedacos);

    QStringList _assentados;
    // The settled pieces joined, so the prefix check is one comparison.
    QString _prefixo;
    qsizetype _tamanhoAssentado = 0;
    QString _cauda;
    std::optional<QString> _ultimoTexto;
    std::optional<bool> _ultimoEmTransmissao;
    // The scan state at the settled end (the start of a line).
    EstadoDaVarredura _estadoNoAssentado;
};

} // namespace texto_assentado

using texto_assentado::TextoAssentadoDaResposta;
