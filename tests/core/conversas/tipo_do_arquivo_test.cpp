/*
 * Tests how a file's kind is chosen and how its extension is read. tipoDoArquivo goes by the
 * extension first and uses the MIME type only when the extension decides nothing; tipoDoItem
 * applies the same choice to a library item, starting from its name. Documentos::extensaoDe is
 * checked on its own, with names that act as their own extension.
 */
#include "core/conversas/tipo_do_arquivo.h"

#include "core/documentos/documentos.h"
#include "core/registros/biblioteca.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lets a failed comparison print a readable kind instead of a number. With no default case, the
// compiler can warn when a new kind is not listed here.
const char* nomeDo(TipoDoArquivo t) {
    switch (t) {
    case TipoDoArquivo::imagem:
        return "imagem";
    case TipoDoArquivo::video:
        return "video";
    case TipoDoArquivo::audio:
        return "audio";
    case TipoDoArquivo::modelo3d:
        return "modelo3d";
    case TipoDoArquivo::codigo:
        return "codigo";
    case TipoDoArquivo::documento:
        return "documento";
    case TipoDoArquivo::outro:
        return "outro";
    }
    return "?";
}

} // namespace

TEST(TipoDoArquivo, ByExtensionThenByMimeType) {
    struct Caso {
        const char* caminho;
        const char* mime;
        TipoDoArquivo esperado;
    };
    // A known extension wins over a contradicting MIME type: foto.webp stays an image despite
    // "application/pdf". Without one, the MIME type is trimmed and lowered, so " Image/PNG "
    // works. SVG is the exception among the image types and counts as a document.
    const Caso casos[] = {
        {"/a/foto.JPG", "", TipoDoArquivo::imagem},
        {"/a/foto.webp", "application/pdf", TipoDoArquivo::imagem},
        {"/a/clipe.m4v", "", TipoDoArquivo::video},
        {"/a/som.opus", "", TipoDoArquivo::audio},
        {"/a/peca.3mf", "", TipoDoArquivo::modelo3d},
        {"/a/analise.R", "", TipoDoArquivo::codigo},
        {"/a/app.svelte", "", TipoDoArquivo::codigo},
        {"/a/Makefile", "", TipoDoArquivo::documento},
        {"/a/.gitignore", "", TipoDoArquivo::documento},
        {"/a/relatorio.pdf", "image/png", TipoDoArquivo::documento},
        {"/a/sem-extensao", " Image/PNG ", TipoDoArquivo::imagem},
        {"/a/sem-extensao", "image/svg+xml", TipoDoArquivo::documento},
        {"/a/sem-extensao", "video/quicktime", TipoDoArquivo::video},
        {"/a/sem-extensao", "audio/x-wav", TipoDoArquivo::audio},
        {"/a/sem-extensao", "model/gltf-binary", TipoDoArquivo::modelo3d},
        {"/a/sem-extensao", "text/plain", TipoDoArquivo::documento},
        {"/a/sem-extensao", "application/octet-stream", TipoDoArquivo::outro},
        {"/a/sem-extensao", "", TipoDoArquivo::outro},
    };
    for (const Caso& c : casos)
        EXPECT_STREQ(
            nomeDo(biblioteca::tipoDoArquivo(QString::fromUtf8(c.caminho), QString::fromUtf8(c.mime))),
            nomeDo(c.esperado))
            << c.caminho << " " << c.mime;
}

TEST(TipoDoArquivo, AnItemsKindComesFromItsNameOrElseItsPath) {
    ItemDaBiblioteca item;
    item.caminho = u"/a/9f1c"_s;
    item.mime = u"application/octet-stream"_s;
    item.nome = u"planilha.csv"_s;
    // The name's "csv" decides, although the path has no extension and the MIME type is generic.
    EXPECT_EQ(biblioteca::tipoDoItem(item), TipoDoArquivo::documento);
    // A name of only spaces counts as no name, so the path is used instead.
    item.nome = u"  "_s;
    EXPECT_EQ(biblioteca::tipoDoItem(item), TipoDoArquivo::outro);
    item.caminho = u"/a/clipe.mp4"_s;
    EXPECT_EQ(biblioteca::tipoDoItem(item), TipoDoArquivo::video);
}

TEST(Documentos, ExtensionIsLowerCasedAndSomeNamesAreTheirOwn) {
    // Only the last part of the path matters: the dot in the folder "b.d" gives nothing, and
    // "x.tar.gz" gives just "gz". Names such as Dockerfile return themselves in lower case, while
    // README returns nothing.
    const std::pair<const char*, const char*> casos[] = {
        {"/a/b/Foto.PNG", "png"},
        {"/a/b.d/arquivo", ""},
        {"/a/Dockerfile", "dockerfile"},
        {"/a/MAKEFILE", "makefile"},
        {"/a/gitignore", "gitignore"},
        {"/a/x.tar.gz", "gz"},
        {"/a/README", ""},
        {"", ""},
    };
    for (const auto& [caminho, esperada] : casos)
        EXPECT_EQ(Documentos::extensaoDe(QString::fromUtf8(caminho)), QString::fromUtf8(esperada)) << caminho;
}
