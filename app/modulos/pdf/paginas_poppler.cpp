// The PDF module: Poppler draws a document's pages. The App library checks the file and its
// page boxes before it calls here, and turns the pictures into its own images. The preview's
// drawing program (pagina_pdf.cpp) is built from this file too.

#include <QtGlobal>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

// Draws up to `maximo` pages of the document at `dpi`, handing each ARGB32 picture (rows of
// width × 4 bytes) to `aoTerPagina`, and stops when `parar` answers true or a picture passes
// `maiorLado` pixels on a side. Answers the pages drawn, or -1 when the document cannot be
// opened (broken, locked, without pages) or the rasteriser is missing.
extern "C" Q_DECL_EXPORT int lumora_pdf_desenhar(const char* dados, int tamanho, double dpi, int maximo,
                                                 int maiorLado,
                                                 void (*aoTerPagina)(void* contexto, const uchar* pixels, int w,
                                                                     int h),
                                                 bool (*parar)(void* contexto), void* contexto) {
    try {
        if (!poppler::page_renderer::can_render()) return -1;
        std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(dados, tamanho));
        if (!doc || doc->is_locked() || doc->pages() < 1) return -1;
        poppler::page_renderer desenhista;
        desenhista.set_render_hint(poppler::page_renderer::antialiasing, true);
        desenhista.set_render_hint(poppler::page_renderer::text_antialiasing, true);
        desenhista.set_image_format(poppler::image::format_argb32);
        int feitas = 0;
        for (int i = 0; i < doc->pages() && feitas < maximo; ++i) {
            if (parar && parar(contexto)) break;
            std::unique_ptr<poppler::page> pagina(doc->create_page(i));
            if (!pagina) break;
            const poppler::image imagem = desenhista.render_page(pagina.get(), dpi, dpi);
            const int w = imagem.width();
            const int h = imagem.height();
            if (!imagem.is_valid() || imagem.format() != poppler::image::format_argb32 || w < 1 || h < 1 ||
                w > maiorLado || h > maiorLado || imagem.bytes_per_row() != w * 4)
                break;
            aoTerPagina(contexto, reinterpret_cast<const uchar*>(imagem.const_data()), w, h);
            ++feitas;
        }
        return feitas;
    } catch (...) {
        return -1;
    }
}
