#include "core/documentos/documentos.h"

#include "core/base/json.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

#include <memory>
#include <poppler-document.h>
#include <poppler-page.h>
#include <zip.h>

namespace {

const QSet<QString>& bloqueadas() {
    static const QSet<QString> s{
        u"exe"_qs,      u"msi"_qs,    u"msp"_qs,  u"com"_qs,     u"scr"_qs,     u"dll"_qs,      u"so"_qs,
        u"dylib"_qs,    u"apk"_qs,    u"app"_qs,  u"dmg"_qs,     u"pkg"_qs,     u"deb"_qs,      u"rpm"_qs,
        u"iso"_qs,      u"img"_qs,    u"bin"_qs,  u"jar"_qs,     u"class"_qs,   u"bat"_qs,      u"cmd"_qs,
        u"ps1"_qs,      u"vbs"_qs,    u"vbe"_qs,  u"wsf"_qs,     u"wsh"_qs,     u"sh"_qs,       u"bash"_qs,
        u"zsh"_qs,      u"reg"_qs,    u"lnk"_qs,  u"desktop"_qs, u"service"_qs, u"zip"_qs,      u"rar"_qs,
        u"7z"_qs,       u"tar"_qs,    u"gz"_qs,   u"gzip"_qs,    u"bz2"_qs,     u"xz"_qs,       u"cab"_qs,
        u"arj"_qs,      u"tgz"_qs,    u"tbz"_qs,  u"tbz2"_qs,    u"txz"_qs,     u"zst"_qs,      u"lz4"_qs,
        u"ace"_qs,      u"war"_qs,    u"ear"_qs,  u"crx"_qs,     u"xpi"_qs,     u"hta"_qs,      u"pif"_qs,
        u"cpl"_qs,      u"ocx"_qs,    u"sys"_qs,  u"command"_qs, u"run"_qs,     u"appimage"_qs, u"gadget"_qs,
        u"workflow"_qs, u"action"_qs, u"scpt"_qs, u"scptd"_qs,   u"wasm"_qs,    u"elf"_qs};
    return s;
}

// Texts read as plain text.
const QSet<QString>& textuais() {
    static const QSet<QString> s{
        u"txt"_qs,       u"log"_qs, u"py"_qs,     u"js"_qs,     u"ts"_qs,         u"tsx"_qs,
        u"jsx"_qs,       u"c"_qs,   u"h"_qs,      u"cpp"_qs,    u"hpp"_qs,        u"cc"_qs,
        u"java"_qs,      u"kt"_qs,  u"go"_qs,     u"rs"_qs,     u"rb"_qs,         u"php"_qs,
        u"swift"_qs,     u"css"_qs, u"scss"_qs,   u"xml"_qs,    u"yaml"_qs,       u"yml"_qs,
        u"toml"_qs,      u"ini"_qs, u"cfg"_qs,    u"conf"_qs,   u"sql"_qs,        u"dart"_qs,
        u"lua"_qs,       u"r"_qs,   u"tex"_qs,    u"env"_qs,    u"dockerfile"_qs, u"makefile"_qs,
        u"gitignore"_qs, u"vue"_qs, u"svelte"_qs, u"gradle"_qs, u"properties"_qs};
    return s;
}

QString textoDoPdf(const QString& caminho) {
    const QByteArray local = QFile::encodeName(caminho);
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(local.toStdString()));
    if (!doc || doc->is_locked()) throw std::runtime_error("pdf");
    QString r;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> pagina(doc->create_page(i));
        if (!pagina) continue;
        const auto utf8 = pagina->text().to_utf8();
        if (!r.isEmpty()) r += u'\n';
        r += QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    return r;
}

// The paragraphs of word/document.xml.
QString textoDoDocx(const QString& caminho) {
    int erro = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> arquivo(
        zip_open(QFile::encodeName(caminho).constData(), ZIP_RDONLY, &erro), &zip_discard);
    if (!arquivo) throw std::runtime_error("docx");
    zip_stat_t st;
    if (zip_stat(arquivo.get(), "word/document.xml", 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > zip_uint64_t(Documentos::tetoDeTamanho) * 4)
        throw std::runtime_error("docx");
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> dentro(
        zip_fopen(arquivo.get(), "word/document.xml", 0), &zip_fclose);
    if (!dentro) throw std::runtime_error("docx");
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    if (zip_fread(dentro.get(), xml.data(), st.size) != zip_int64_t(st.size))
        throw std::runtime_error("docx");

    QString r;
    QXmlStreamReader leitor(xml);
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement() && leitor.name() == u"t")
            r += leitor.readElementText();
        else if (leitor.isStartElement() && (leitor.name() == u"tab"))
            r += u'\t';
        else if (leitor.isStartElement() && (leitor.name() == u"br"))
            r += u'\n';
        else if (leitor.isEndElement() && leitor.name() == u"p")
            r += u'\n';
    }
    if (leitor.hasError()) throw std::runtime_error("docx");
    return r.trimmed();
}

} // namespace

QString Documentos::extensaoDe(const QString& caminho) {
    const QString nome = QFileInfo(caminho).fileName();
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto >= 0) return nome.mid(ponto + 1).toLower();
    // Names that are their own kind.
    const QString minusculo = nome.toLower();
    if (minusculo == u"dockerfile" || minusculo == u"makefile" || minusculo == u"gitignore") return minusculo;
    return {};
}

QString Documentos::rotuloDe(const QString& nome) {
    const QString e = extensaoDe(nome);
    if (e == u"pdf") return QStringLiteral("PDF");
    if (e == u"docx" || e == u"doc") return QStringLiteral("Word");
    if (e == u"xlsx" || e == u"xls") return QStringLiteral("Excel");
    if (e == u"pptx" || e == u"ppt") return QStringLiteral("PowerPoint");
    if (e == u"csv") return QStringLiteral("CSV");
    return e.toUpper();
}

QString Documentos::tamanhoEscrito(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) return QString::number(qRound64(double(bytes) / 1024.0)) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace(u'.', u',') +
           QStringLiteral(" MB");
}

bool Documentos::permitidoNaBiblioteca(const QString& nome) {
    const QString e = extensaoDe(nome);
    return !e.isEmpty() && !bloqueadas().contains(e);
}

QString Documentos::mimeDe(const QString& nome) {
    const QString e = extensaoDe(nome);
    if (textuais().contains(e)) return QStringLiteral("text/plain");
    static const QHash<QString, QString> tipos{
        {u"pdf"_qs, u"application/pdf"_qs},
        {u"docx"_qs, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_qs},
        {u"xlsx"_qs, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_qs},
        {u"pptx"_qs, u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_qs},
        {u"doc"_qs, u"application/msword"_qs},
        {u"xls"_qs, u"application/vnd.ms-excel"_qs},
        {u"csv"_qs, u"text/csv"_qs},
        {u"json"_qs, u"application/json"_qs},
        {u"html"_qs, u"text/html"_qs},
        {u"htm"_qs, u"text/html"_qs},
        {u"md"_qs, u"text/markdown"_qs},
        {u"dxf"_qs, u"image/vnd.dxf"_qs},
        {u"jpg"_qs, u"image/jpeg"_qs},
        {u"jpeg"_qs, u"image/jpeg"_qs},
        {u"png"_qs, u"image/png"_qs},
        {u"webp"_qs, u"image/webp"_qs},
        {u"gif"_qs, u"image/gif"_qs}};
    return tipos.value(e, QStringLiteral("application/octet-stream"));
}

QString Documentos::guardarDaNuvem(const QByteArray& bytes, const QString& idDaNuvem, const QString& nome) {
    static const QRegularExpression id32(QStringLiteral("^[0-9a-f]{32}$"));
    if (!id32.match(idDaNuvem).hasMatch() || !permitidoNaBiblioteca(nome) || bytes.size() < 2 ||
        bytes.size() > tetoDeTamanho)
        throw json::ErroDeFormato("arquivo da nuvem inválido");
    const QString caminho = QDir(casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("nuvem")))
                                .filePath(idDaNuvem + u'.' + extensaoDe(nome));
    if (QFileInfo(caminho).size() != bytes.size()) {
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw std::runtime_error(json::utf8(u"não gravei "_qs + caminho));
    }
    return caminho;
}

Documentos::Leitura Documentos::ler(const QString& caminho) {
    const QFileInfo info(caminho);
    if (!info.isFile()) return {{}, QStringLiteral("o arquivo sumiu da pasta")};
    if (info.size() > tetoDeTamanho) return {{}, QStringLiteral("passa do teto de tamanho")};
    const QString e = extensaoDe(caminho);
    try {
        if (e == u"pdf") return {textoDoPdf(caminho), std::nullopt};
        if (e == u"docx") return {textoDoDocx(caminho), std::nullopt};
        const QString mime = mimeDe(caminho);
        if (mime.startsWith(u"text/") || mime == u"application/json") {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("abrir");
            return {QString::fromUtf8(f.readAll()), std::nullopt};
        }
    } catch (...) {
        return {{}, QStringLiteral("não consegui abrir o arquivo")};
    }
    // A kind this reader does not know yet: nothing to extract.
    return {{}, std::nullopt};
}

QString Documentos::paraOModelo(const QString& nome, const QString& texto) {
    QStringList linhas{u"["_qs + idioma::t(u"Documento anexado"_qs) + u": "_qs + nome + u"]"_qs,
                       texto.left(kTextoParaOModelo)};
    if (texto.size() > kTextoParaOModelo)
        linhas << u"["_qs + idioma::t(u"documento cortado aqui: é maior que cabe numa mensagem"_qs) + u"]"_qs;
    linhas << u"["_qs + idioma::t(u"fim do documento"_qs) + u": "_qs + nome + u"]"_qs;
    return linhas.join(u'\n');
}
