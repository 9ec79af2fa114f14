/*
 * Sorts library files into kinds by exact lookup of the extension, and turns to the MIME type only
 * when the name yields no extension. tipoDoItem() picks which name of an item to judge and passes
 * it to tipoDoArquivo().
 */
#include "core/conversas/tipo_do_arquivo.h"

#include "core/documentos/documentos.h"
#include "core/registros/biblioteca.h"

#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Entries are lower case and without the dot, because the lookup compares them exactly.
const QSet<QString> kImagens{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s};
const QSet<QString> kVideos{u"mp4"_s, u"mov"_s, u"webm"_s, u"mkv"_s, u"avi"_s, u"m4v"_s};
const QSet<QString> kAudios{u"mp3"_s, u"wav"_s, u"ogg"_s, u"m4a"_s, u"aac"_s, u"flac"_s, u"opus"_s};
const QSet<QString> kModelos3d{u"glb"_s, u"gltf"_s, u"stl"_s, u"obj"_s,
                               u"fbx"_s, u"3mf"_s,  u"ply"_s, u"usdz"_s};
const QSet<QString> kCodigo{u"py"_s,   u"js"_s,  u"ts"_s,    u"tsx"_s,  u"jsx"_s,  u"dart"_s,  u"php"_s,
                            u"java"_s, u"kt"_s,  u"swift"_s, u"c"_s,    u"h"_s,    u"cpp"_s,   u"cs"_s,
                            u"go"_s,   u"rs"_s,  u"rb"_s,    u"sh"_s,   u"ps1"_s,  u"sql"_s,   u"html"_s,
                            u"htm"_s,  u"css"_s, u"scss"_s,  u"json"_s, u"yaml"_s, u"yml"_s,   u"xml"_s,
                            u"toml"_s, u"ini"_s, u"lua"_s,   u"r"_s,    u"vue"_s,  u"svelte"_s};
const QSet<QString> kMimesDeImagem{u"image/jpeg"_s, u"image/png"_s, u"image/webp"_s, u"image/gif"_s};

} // namespace

namespace biblioteca {

TipoDoArquivo tipoDoArquivo(const QString& caminho, const QString& mime) {
    QString extensao = Documentos::extensaoDe(caminho);
    // A file named by a dot and a word (".gitignore", ".env") has no extension to be read
    // by, but the library still lists it by that word.
    if (const QString base = QFileInfo(caminho).fileName(); extensao.isEmpty() && base.lastIndexOf(u'.') == 0)
        extensao = base.mid(1).toLower();
    // Any extension settles the kind and the MIME type is not read: "bmp" is in no set, so it
    // gives documento even with image/png.
    if (!extensao.isEmpty()) {
        if (kImagens.contains(extensao)) return TipoDoArquivo::imagem;
        if (kVideos.contains(extensao)) return TipoDoArquivo::video;
        if (kAudios.contains(extensao)) return TipoDoArquivo::audio;
        if (kModelos3d.contains(extensao)) return TipoDoArquivo::modelo3d;
        if (kCodigo.contains(extensao)) return TipoDoArquivo::codigo;
        return TipoDoArquivo::documento;
    }
    const QString tipo = mime.trimmed().toLower();
    // Images are matched against a fixed list, unlike the prefixes below, so image/bmp goes on to
    // documento.
    if (kMimesDeImagem.contains(tipo)) return TipoDoArquivo::imagem;
    if (tipo.startsWith(u"video/"_s)) return TipoDoArquivo::video;
    if (tipo.startsWith(u"audio/"_s)) return TipoDoArquivo::audio;
    if (tipo.startsWith(u"model/"_s)) return TipoDoArquivo::modelo3d;
    // application/octet-stream says only that the content is bytes, so it ends as outro, just like
    // an empty type.
    if (!tipo.isEmpty() && tipo != u"application/octet-stream"_s) return TipoDoArquivo::documento;
    return TipoDoArquivo::outro;
}

TipoDoArquivo tipoDoItem(const ItemDaBiblioteca& item) {
    // The path stands in only for a blank name. A name without an extension is still the one
    // judged, and the MIME type then decides.
    return tipoDoArquivo(item.nome.trimmed().isEmpty() ? item.caminho : item.nome, item.mime);
}

} // namespace biblioteca
