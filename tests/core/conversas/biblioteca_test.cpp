/*
 * Checks how the library classifies files: where a part of a message came from, and what kind of
 * file it is. The origin tests pass a message together with a part, because the role and the
 * actions of the message count as well as the name, path and source of the part. The kind tests
 * rank the extension above the MIME type, and ItemDaBiblioteca adds the choice between an item's
 * name and its path. The builders fill in only the fields these rules need, and the enum values
 * are compared as text so that a failure is readable.
 */
#include "core/conversas/biblioteca.h"

#include "core/documentos/documentos.h"
#include "core/registros/models.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A new enumerator needs a case here. The tests compare these names and not the enum values, so
// two different values that both fell through to "?" would count as equal.
const char* nomeDa(OrigemImagem o) {
    switch (o) {
    case OrigemImagem::enviada:
        return "enviada";
    case OrigemImagem::gerada:
        return "gerada";
    case OrigemImagem::recebida:
        return "recebida";
    }
    return "?";
}

// As with nomeDa, each enumerator needs its own text for the comparison to tell them apart.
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

// The message has no content: the part under test is passed separately, so only the role and the
// actions vary between rows.
Message mensagemDe(const QString& role, QList<AcaoDaIa> acoes = {}) {
    Message m(u"m1"_s, u"c1"_s, role, {}, 1000, 1000);
    m.acoes = std::move(acoes);
    return m;
}

// The tool name is what the origin rules look at; the label is the same for every action.
AcaoDaIa acao(const QString& ferramenta) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = u"Fez"_s;
    return AcaoDaIa(std::move(c));
}

// The MIME type is fixed, so the result depends on the path, name and source. Leaving out the last
// two keeps them unset, which is different from passing empty text.
ContentPart imagem(const QString& caminho, std::optional<QString> nome = std::nullopt,
                   std::optional<QString> fonte = std::nullopt) {
    models::OpcoesDaImagem o;
    o.nome = std::move(nome);
    o.fonte = std::move(fonte);
    return ContentPart::image(u"image/png"_s, caminho, o);
}

// Has a name but neither a MIME type nor a source, so the rules for fetched images cannot apply to
// it.
ContentPart doc(const QString& caminho, const QString& nome) {
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = caminho;
    c.nome = nome;
    return ContentPart(std::move(c));
}

} // namespace

TEST(Biblioteca, OriginOfAPartFollowsTheFirstRuleThatApplies) {
    // Exactly 32 hexadecimal digits. The rows below cut it to 31 to show that the length is part
    // of the rule.
    const QString hash32 = u"0123456789abcdef0123456789abcdef"_s;
    struct Caso {
        const char* nome;
        Message mensagem;
        ContentPart parte;
        OrigemImagem esperada;
    };
    // The order of the rules shows in the first row: the role user decides before the
    // generated-looking name and folder are considered. The 32-digit name counts only for images,
    // so the same name on a document is received. Folder rules work without any image action, and
    // a gerar_imagem action is found even when another action comes before it.
    const Caso casos[] = {
        {"a user message sends even a generated-looking file", mensagemDe(u"user"_s),
         imagem(u"/x/imagens/geradas/a.png"_s, u"imagem-gerada-1.png"_s), OrigemImagem::enviada},
        {"a server file is generated", mensagemDe(u"assistant"_s),
         ContentPart::metadado(u"ref"_s, u"arquivo_remoto"_s), OrigemImagem::gerada},
        {"a fetched image has a source", mensagemDe(u"assistant"_s),
         imagem(u"/x/a.png"_s, std::nullopt, u"https://site/a.png"_s), OrigemImagem::gerada},
        {"a name beginning imagem-gerada-, any case", mensagemDe(u"assistant"_s),
         doc(u"/x/a.pdf"_s, u"Imagem-Gerada-7.pdf"_s), OrigemImagem::gerada},
        {"the house image service's file name", mensagemDe(u"assistant"_s),
         imagem(u"/x/a"_s, hash32 + u".JPEG"_s), OrigemImagem::gerada},
        {"that name on a document does not count", mensagemDe(u"assistant"_s),
         doc(u"/x/a"_s, hash32 + u".png"_s), OrigemImagem::recebida},
        {"a 31-digit name does not count", mensagemDe(u"assistant"_s),
         imagem(u"/x/a"_s, hash32.left(31) + u".png"_s), OrigemImagem::recebida},
        {"the generated folder, in an answer without image actions", mensagemDe(u"assistant"_s),
         imagem(u"/home/u/.lumora/imagens/geradas/a.png"_s), OrigemImagem::gerada},
        {"Windows separators are read as slashes", mensagemDe(u"assistant"_s),
         imagem(u"C:\\u\\biblioteca-privada\\a.png"_s), OrigemImagem::gerada},
        {"the private images folder", mensagemDe(u"assistant"_s), imagem(u"/u/imagens/privadas/a.png"_s),
         OrigemImagem::gerada},
        {"an answer that generated images",
         mensagemDe(u"assistant"_s, {acao(u"ler_arquivo"_s), acao(u"gerar_imagem"_s)}), imagem(u"/x/a.png"_s),
         OrigemImagem::gerada},
        {"any other answer received it", mensagemDe(u"assistant"_s, {acao(u"ler_arquivo"_s)}),
         imagem(u"/x/a.png"_s), OrigemImagem::recebida},
    };
    for (const Caso& c : casos)
        EXPECT_STREQ(nomeDa(biblioteca::origemDaParte(c.mensagem, c.parte)), nomeDa(c.esperada)) << c.nome;
}

TEST(Biblioteca, OriginOfAMessage) {
    // This function sees the message and no part. The role again comes first: a user message
    // counts as sent even with a gerar_imagem action.
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"user"_s, {acao(u"gerar_imagem"_s)})),
              OrigemImagem::enviada);
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"assistant"_s, {acao(u"gerar_imagem"_s)})),
              OrigemImagem::gerada);
    EXPECT_EQ(biblioteca::origemDaImagem(mensagemDe(u"assistant"_s)), OrigemImagem::recebida);
}

TEST(Biblioteca, FileKindByExtensionThenByMimeType) {
    struct Caso {
        const char* caminho;
        const char* mime;
        TipoDoArquivo esperado;
    };
    // A known extension wins over the MIME type in both directions: foto.webp stays an image
    // beside application/pdf, and relatorio.pdf stays a document beside image/png. The MIME type
    // decides only when the path gives no kind, and it is trimmed and lower-cased first, so "
    // Image/PNG " is an image. SVG is an exception among the image types and reads as a document.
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

TEST(Biblioteca, AnItemsKindComesFromItsNameOrElseItsPath) {
    // The name planilha.csv decides although the path has no extension. A name of spaces counts as
    // no name, so the path is used next: 9f1c says nothing and the octet-stream type gives outro,
    // while clipe.mp4 gives video under that same MIME type.
    ItemDaBiblioteca item;
    item.caminho = u"/a/9f1c"_s;
    item.mime = u"application/octet-stream"_s;
    item.nome = u"planilha.csv"_s;
    EXPECT_EQ(item.tipo(), TipoDoArquivo::documento);
    item.nome = u"  "_s;
    EXPECT_EQ(item.tipo(), TipoDoArquivo::outro);
    item.caminho = u"/a/clipe.mp4"_s;
    EXPECT_EQ(item.tipo(), TipoDoArquivo::video);
}

TEST(Documentos, ExtensionIsLowerCasedAndSomeNamesAreTheirOwn) {
    // Only the last path component is examined, so the dot in the folder b.d yields nothing, and
    // only the text after its last dot counts, so x.tar.gz gives gz. Certain names without a dot,
    // such as Dockerfile, serve as their own extension; README does not.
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
