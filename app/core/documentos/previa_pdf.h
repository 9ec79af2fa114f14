#pragma once

// The picture of a PDF's first page, for a preview: PNG bytes of a requested width, or
// nothing. The page sizes are bounded from the file's plain text before the rasteriser sees
// it; one rendering runs at a time, in a child program of its own (lumora-pagina-pdf, beside
// the optional modules) that the process runner ends at the caller's limit of 12 seconds: the
// rasteriser cannot be stopped inside a page, and a file that keeps it drawing must never
// hold a thread of this program, nor keep later previews from starting.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace previa_pdf {

constexpr qint64 kMaiorArquivo = 26'214'400;
constexpr int kMenorLargura = 32;
constexpr int kMaiorLargura = 2048;
constexpr std::chrono::milliseconds kEspera{12'000};
// What the drawing program may write: the PNG of a picture of at most 2,048 pixels a side.
constexpr qint64 kMaiorPng = 2048LL * 2048 * 4 + 1'048'576;

struct Caixa {
    double altura = 0;
    double largura = 0;
};

// Never fails; nothing for a file it refuses, while another rendering runs, on a rasteriser
// failure or after `espera` (the drawing program is then ended, its whole tree with it).
QCoro::Task<std::optional<QByteArray>> primeiraPaginaPdf(QByteArray bytes, int largura = 1024,
                                                         std::chrono::milliseconds espera = kEspera);
// The largest side of all page boxes times the largest user unit, or nothing for a file whose
// pages cannot be bounded from its text.
std::optional<Caixa> maiorCaixaPdfParaTeste(const QByteArray& bytes);
// True while a rendering runs: its file scanned for page boxes, then its drawing program.
bool ocupado();
// The drawing program: "lumora-pagina-pdf" in the optional modules' folder.
QString programaDoDesenhoParaTeste();
// For tests: `programa` with `argumentos` runs in place of the drawing program (which still
// gets its own arguments after those); an empty `programa` restores the real one.
void paraTestesParaTeste(QString programa, QStringList argumentos = {});

// A document's pages in order at `dpi` (lowered for a page whose largest side would pass
// kMaiorLadoDaPagina pixels), each handed to `aoTerPagina` as it is drawn; at most `maximo`
// pages, and none after `parar` answers true. Blocking work for a worker thread. False when
// nothing could be drawn: a file the bounds of kMaiorArquivo and of its page boxes refuse, a
// locked or broken document, or a rasteriser failure before the first page.
constexpr int kMaiorLadoDaPagina = 4096;
bool renderizarPaginas(const QByteArray& bytes, double dpi, int maximo,
                       const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar);

} // namespace previa_pdf
