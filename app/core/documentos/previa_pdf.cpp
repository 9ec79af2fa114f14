#include "core/documentos/previa_pdf.h"

#include <QBuffer>
#include <QImage>

#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

namespace previa_pdf {

std::optional<QByteArray> primeiraPaginaPdf(const QByteArray& pdf) {
    if (pdf.isEmpty()) return std::nullopt;
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(pdf.constData(), int(pdf.size())));
    if (!doc || doc->is_locked() || doc->pages() < 1) return std::nullopt;
    std::unique_ptr<poppler::page> pagina(doc->create_page(0));
    if (!pagina) return std::nullopt;
    const poppler::rectf caixa = pagina->page_rect();
    const double maior = std::max(caixa.width(), caixa.height());
    if (maior <= 0) return std::nullopt;
    // Points are 1/72 inch: this resolution gives about 1,024 pixels on the longer side.
    const double dpi = std::clamp(1024.0 * 72.0 / maior, 10.0, 300.0);
    poppler::page_renderer desenhista;
    desenhista.set_render_hint(poppler::page_renderer::antialiasing, true);
    desenhista.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    const poppler::image imagem = desenhista.render_page(pagina.get(), dpi, dpi);
    if (!imagem.is_valid() || imagem.format() != poppler::image::format_argb32) return std::nullopt;
    const QImage vista(reinterpret_cast<const uchar*>(imagem.const_data()), imagem.width(), imagem.height(),
                       imagem.bytes_per_row(), QImage::Format_ARGB32);
    QByteArray png;
    QBuffer saida(&png);
    if (!saida.open(QIODevice::WriteOnly) || !vista.copy().save(&saida, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

} // namespace previa_pdf
