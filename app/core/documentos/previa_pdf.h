#pragma once

// The picture of a PDF's first page, for a preview: PNG bytes of a requested width, or
// nothing. The page sizes are bounded from the file's plain text before the rasteriser sees
// it; one rendering runs at a time and a caller waits at most 12 seconds.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <chrono>
#include <functional>
#include <optional>

namespace previa_pdf {

constexpr qint64 kMaiorArquivo = 26'214'400;
constexpr int kMenorLargura = 32;
constexpr int kMaiorLargura = 2048;
constexpr std::chrono::milliseconds kEspera{12'000};
// A rendering still running this long after its start is given up for: it can no longer
// keep every later preview from starting.
constexpr std::chrono::milliseconds kAbandono{60'000};
// Renderings run on threads of their own, this many at most: once this many given-up
// renderings still hold theirs, every request gets nothing at once.
constexpr int kRenderizacoesPresas = 2;

struct Caixa {
    double altura = 0;
    double largura = 0;
};

// Never fails; nothing for a file it refuses, while another rendering runs, on a rasteriser
// failure or after `espera`.
QCoro::Task<std::optional<QByteArray>> primeiraPaginaPdf(QByteArray bytes, int largura = 1024,
                                                         std::chrono::milliseconds espera = kEspera);
// The largest side of all page boxes times the largest user unit, or nothing for a file whose
// pages cannot be bounded from its text.
std::optional<Caixa> _maiorCaixaPdf(const QByteArray& bytes);
// The rendering itself, on the calling thread: PNG of the first page at `largura` pixels on
// the page's largest possible side (32..2048).
std::optional<QByteArray> _renderizar(const QByteArray& bytes, int largura);
// True while a rendering runs (and has not been given up for), or while every rendering
// thread is held.
bool ocupado();
// For tests: `antes` runs on the rendering's thread before the rasteriser draws (nothing: no
// call), and a rendering is given up for after `abandono`.
void _paraTestes(std::function<void()> antes, std::chrono::milliseconds abandono = kAbandono);

// A document's pages in order at `dpi` (lowered for a page whose largest side would pass
// kMaiorLadoDaPagina pixels), each handed to `aoTerPagina` as it is drawn; at most `maximo`
// pages, and none after `parar` answers true. Blocking work for a worker thread. False when
// nothing could be drawn: a file the bounds of kMaiorArquivo and of its page boxes refuse, a
// locked or broken document, or a rasteriser failure before the first page.
constexpr int kMaiorLadoDaPagina = 4096;
bool renderizarPaginas(const QByteArray& bytes, double dpi, int maximo,
                       const std::function<void(const QImage&)>& aoTerPagina, const std::function<bool()>& parar);

} // namespace previa_pdf
