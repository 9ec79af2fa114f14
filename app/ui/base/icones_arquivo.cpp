/*
 * Picks an icon name and an optional colour for a file by looking its name up in two constant hash
 * tables, one of whole names and one of extensions. visualDoArquivo first reduces its input to a
 * trimmed, lower-case last path segment, so table keys have to be written in that form. Each table
 * is built on its first use and then shared. A type without a colour gets one only when it is
 * drawn, from the theme passed to corNo.
 */
#include "ui/base/icones_arquivo.h"

#include "ui/base/tema.h"

#include <QHash>

// The type's own colour wins under any scheme. The last fallback serves a scheme that leaves
// naSuperficieVariante unset, since a default-built QColor is not valid.
QColor TipoDeArquivoVisual::corNo(const tema::Cores& cores) const {
    if (cor) return *cor;
    return cores.naSuperficieVariante.isValid() ? cores.naSuperficieVariante : cores.naSuperficie;
}

namespace icones_arquivo {

namespace {

// A null `cor` becomes an empty optional, not an invalid QColor, because corNo tests only whether
// the optional holds something.
TipoDeArquivoVisual tipo(const char16_t* icone, const char* cor = nullptr) {
    return {QString::fromUtf16(icone),
            cor ? std::optional<QColor>(QColor(QLatin1String(cor))) : std::nullopt};
}

// Names whose only dot comes first, such as ".gitignore", have to be listed here: the extension
// step turns them down.
const QHash<QString, TipoDeArquivoVisual>& nomesInteiros() {
    static const QHash<QString, TipoDeArquivoVisual> t{
        {u"dockerfile"_qs, tipo(u"pacote", "#2496ED")},
        {u"docker-compose.yml"_qs, tipo(u"pacote", "#2496ED")},
        {u"docker-compose.yaml"_qs, tipo(u"pacote", "#2496ED")},
        {u".gitignore"_qs, tipo(u"commit", "#F05033")},
        {u".gitattributes"_qs, tipo(u"commit", "#F05033")},
        {u"makefile"_qs, tipo(u"ferramenta", "#607D8B")},
        {u".env"_qs, tipo(u"chave", "#B7791F")},
        {u"lumora.md"_qs, tipo(u"cerebro", "#7E57C2")},
        {u"readme.md"_qs, tipo(u"livro", "#607D8B")},
    };
    return t;
}

// Keys carry no dot. insert replaces, so an extension listed twice would keep the later look.
const QHash<QString, TipoDeArquivoVisual>& extensoes() {
    static const QHash<QString, TipoDeArquivoVisual> t = [] {
        QHash<QString, TipoDeArquivoVisual> h;
        const auto por = [&h](std::initializer_list<const char16_t*> exts, TipoDeArquivoVisual v) {
            for (const char16_t* e : exts)
                h.insert(QString::fromUtf16(e), v);
        };
        por({u"html", u"htm"}, tipo(u"codigo", "#E56B24"));
        por({u"css", u"scss", u"less"}, tipo(u"paleta", "#2965F1"));
        por({u"js", u"mjs", u"cjs", u"jsx"}, tipo(u"js", "#C49A00"));
        por({u"ts", u"tsx"}, tipo(u"codigo", "#3178C6"));
        por({u"vue", u"svelte"}, tipo(u"blocos", "#41B883"));
        por({u"dart"}, tipo(u"codigo", "#1683D8"));
        por({u"py"}, tipo(u"chaves", "#3776AB"));
        por({u"php"}, tipo(u"codigo", "#777BB4"));
        por({u"go"}, tipo(u"codigo", "#00ADD8"));
        por({u"rs"}, tipo(u"codigo", "#CE422B"));
        por({u"rb"}, tipo(u"codigo", "#CC342D"));
        por({u"java", u"kt", u"kts"}, tipo(u"xicara", "#E76F00"));
        por({u"swift"}, tipo(u"codigo", "#F05138"));
        por({u"cs"}, tipo(u"codigo", "#68217A"));
        por({u"c"}, tipo(u"chip", "#5C6BC0"));
        por({u"h", u"cpp", u"cc", u"cxx", u"hpp"}, tipo(u"chip", "#00599C"));
        por({u"json", u"yaml", u"yml", u"toml", u"ini", u"xml", u"properties", u"gradle"},
            tipo(u"chaves", "#8D6E63"));
        por({u"sh", u"bash", u"zsh", u"ps1", u"bat"}, tipo(u"terminal", "#4CAF50"));
        por({u"sql", u"db", u"sqlite"}, tipo(u"servidor", "#336791"));
        // No colour on purpose of the lookup: these types follow the scheme through corNo.
        por({u"md", u"markdown", u"txt", u"log", u"rtf"}, tipo(u"texto"));
        por({u"pdf"}, tipo(u"pdf", "#E53935"));
        por({u"doc", u"docx"}, tipo(u"texto", "#2B579A"));
        por({u"xls", u"xlsx", u"csv", u"tsv"}, tipo(u"tabela", "#217346"));
        por({u"ppt", u"pptx"}, tipo(u"apresentacao", "#D24726"));
        por({u"png", u"jpg", u"jpeg", u"gif", u"webp", u"svg", u"bmp", u"ico"}, tipo(u"imagem", "#8E24AA"));
        por({u"mp4", u"mov", u"webm", u"mkv"}, tipo(u"filme", "#C2185B"));
        por({u"zip", u"rar", u"7z", u"tar", u"gz"}, tipo(u"caixaArquivo", "#795548"));
        por({u"exe", u"apk", u"deb", u"dmg"}, tipo(u"instalar", "#607D8B"));
        por({u"patch", u"diff"}, tipo(u"commit", "#F05033"));
        return h;
    }();
    return t;
}

} // namespace

TipoDeArquivoVisual visualDoArquivo(const QString& nome, bool pasta) {
    if (pasta) return tipo(u"pasta");
    const QString limpo = nome.trimmed().toLower();
    // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0. "src\Main.CPP"
    // becomes "main.cpp"; a path ending in a separator leaves an empty segment and gets the plain
    // document.
    const QString segmento = limpo.mid(qMax(limpo.lastIndexOf(u'/'), limpo.lastIndexOf(u'\\')) + 1);
    const TipoDeArquivoVisual documento = tipo(u"documento");
    if (segmento.isEmpty()) return documento;
    // Whole names go first, or "docker-compose.yml" would take the look of "yml".
    if (const auto it = nomesInteiros().constFind(segmento); it != nomesInteiros().cend()) return *it;
    const qsizetype ponto = segmento.lastIndexOf(u'.');
    // Covers no dot (-1) and a leading dot only (0). "a.tar.gz" goes on and looks up "gz".
    if (ponto <= 0) return documento;
    return extensoes().value(segmento.mid(ponto + 1), documento);
}

} // namespace icones_arquivo
