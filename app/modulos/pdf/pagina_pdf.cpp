// A child program that draws the first page of a PDF read from its standard input and writes
// it as PNG to its standard output. The preview (core/documentos/previa_pdf) starts it through
// the process runner with a limit of time: the rasteriser cannot be stopped inside a page, so
// a file that keeps it drawing ends with this process instead of holding a thread of the
// program for good.
//
// Arguments: the resolution in dots per inch and the largest side a picture may have, in
// pixels. Exit 0 with the PNG written; 1 when nothing was drawn; 2 for arguments or input it
// refuses.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int lumora_pdf_desenhar(const char* dados, int tamanho, double dpi, int maximo, int maiorLado,
                                   void (*aoTerPagina)(void* contexto, const uchar* pixels, int w, int h),
                                   bool (*parar)(void* contexto), void* contexto);

namespace {

// The preview's own bounds: a file of at most 25 MiB, a picture of at most 2,048 pixels a side.
constexpr qint64 kMaiorArquivo = 26'214'400;
constexpr int kMaiorLado = 4097;

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char* fim = nullptr;
    const double dpi = std::strtod(argv[1], &fim);
    if (!fim || *fim || !std::isfinite(dpi) || dpi <= 0 || dpi > 72.0 * kMaiorLado) return 2;
    const long maiorLado = std::strtol(argv[2], &fim, 10);
    if (!fim || *fim || maiorLado < 1 || maiorLado > kMaiorLado) return 2;

    QByteArray pdf;
    char pedaco[65536];
    while (const std::size_t n = std::fread(pedaco, 1, sizeof pedaco, stdin)) {
        if (pdf.size() + qint64(n) > kMaiorArquivo) return 2;
        pdf.append(pedaco, qsizetype(n));
    }
    if (std::ferror(stdin) || pdf.isEmpty()) return 2;

    QByteArray png;
    lumora_pdf_desenhar(
        pdf.constData(), int(pdf.size()), dpi, 1, int(maiorLado),
        [](void* c, const uchar* pixels, int w, int h) {
            auto* saida = static_cast<QByteArray*>(c);
            QBuffer buffer(saida);
            if (!buffer.open(QIODevice::WriteOnly) ||
                !QImage(pixels, w, h, w * 4, QImage::Format_ARGB32).save(&buffer, "PNG"))
                saida->clear();
        },
        nullptr, &png);
    if (png.isEmpty()) return 1;
    if (std::fwrite(png.constData(), 1, std::size_t(png.size()), stdout) != std::size_t(png.size())) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}
