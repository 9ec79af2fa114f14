#include "core/documentos/documentos.h"

#include "core/base/json.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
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

QString textoDoPdf(const QByteArray& bytes) {
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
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

// An Office Open XML package read from memory.
class Pacote {
public:
    explicit Pacote(const QByteArray& bytes) : _bytes(bytes) {
        zip_error_t erro;
        zip_error_init(&erro);
        zip_source_t* fonte =
            zip_source_buffer_create(_bytes.constData(), zip_uint64_t(_bytes.size()), 0, &erro);
        if (fonte) {
            _zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
            if (!_zip) zip_source_free(fonte);
        }
        zip_error_fini(&erro);
        if (!_zip) throw std::runtime_error("zip");
    }
    ~Pacote() { zip_discard(_zip); }
    Pacote(const Pacote&) = delete;
    Pacote& operator=(const Pacote&) = delete;

    bool tem(const QString& nome) const { return zip_name_locate(_zip, nome.toUtf8().constData(), 0) >= 0; }
    // One entry's bytes; a missing or oversized entry is a damaged package.
    QByteArray entrada(const QString& nome) const {
        const QByteArray n = nome.toUtf8();
        zip_stat_t st;
        if (zip_stat(_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > zip_uint64_t(Documentos::tetoDeTamanho) * 4)
            throw std::runtime_error("zip");
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> dentro(zip_fopen(_zip, n.constData(), 0),
                                                                  &zip_fclose);
        if (!dentro) throw std::runtime_error("zip");
        QByteArray dados(qsizetype(st.size), Qt::Uninitialized);
        if (zip_fread(dentro.get(), dados.data(), st.size) != zip_int64_t(st.size))
            throw std::runtime_error("zip");
        return dados;
    }
    QStringList nomes() const {
        QStringList r;
        const zip_int64_t n = zip_get_num_entries(_zip, 0);
        for (zip_int64_t i = 0; i < n; ++i)
            if (const char* nome = zip_get_name(_zip, zip_uint64_t(i), 0)) r << QString::fromUtf8(nome);
        return r;
    }

private:
    QByteArray _bytes;
    zip_t* _zip = nullptr;
};

// The paragraphs of a Word or slide part: runs of "t", tabs, breaks, one line per paragraph.
QString paragrafosDe(const QByteArray& xml) {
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
    if (leitor.hasError()) throw std::runtime_error("xml");
    return r.trimmed();
}

QString textoDoDocx(const Pacote& pacote) {
    return paragrafosDe(pacote.entrada(u"word/document.xml"_qs));
}

// The number in a part name such as "ppt/slides/slide12.xml"; slides sort by it.
int numeroDaParte(const QString& nome) {
    static const QRegularExpression numero(u"(\\d+)\\.xml$"_qs);
    const auto m = numero.match(nome);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Each slide under "Slide N:", its paragraphs in order; slides without text are skipped.
QString textoDoPptx(const Pacote& pacote) {
    static const QRegularExpression slide(u"^ppt/slides/slide\\d+\\.xml$"_qs);
    QStringList partes = pacote.nomes().filter(slide);
    if (partes.isEmpty() && !pacote.tem(u"ppt/presentation.xml"_qs)) throw std::runtime_error("pptx");
    std::sort(partes.begin(), partes.end(),
              [](const QString& a, const QString& b) { return numeroDaParte(a) < numeroDaParte(b); });
    QStringList blocos;
    for (const QString& parte : partes) {
        const QString texto = paragrafosDe(pacote.entrada(parte));
        if (!texto.isEmpty())
            blocos << u"Slide "_qs + QString::number(numeroDaParte(parte)) + u":\n"_qs + texto;
    }
    return blocos.join(u"\n\n"_qs);
}

// The texts of the shared strings table, each string's runs joined.
QStringList textosCompartilhados(const Pacote& pacote) {
    QStringList r;
    if (!pacote.tem(u"xl/sharedStrings.xml"_qs)) return r;
    QXmlStreamReader leitor(pacote.entrada(u"xl/sharedStrings.xml"_qs));
    QString atual;
    bool fonetica = false;
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement() && leitor.name() == u"si") atual.clear();
        // Phonetic hints are not part of the cell's text.
        else if (leitor.isStartElement() && leitor.name() == u"rPh")
            fonetica = true;
        else if (leitor.isEndElement() && leitor.name() == u"rPh")
            fonetica = false;
        else if (leitor.isStartElement() && leitor.name() == u"t" && !fonetica)
            atual += leitor.readElementText();
        else if (leitor.isEndElement() && leitor.name() == u"si")
            r << atual;
    }
    if (leitor.hasError()) throw std::runtime_error("xlsx");
    return r;
}

// The column index of a reference such as "AB12" (A is 0).
int colunaDe(const QString& referencia) {
    int c = 0;
    for (const QChar ch : referencia) {
        if (!ch.isLetter()) break;
        c = c * 26 + (ch.toUpper().unicode() - u'A' + 1);
    }
    return c - 1;
}

// One sheet's rows, cells separated by tabs (empty cells kept in their column).
QString linhasDaAba(const QByteArray& xml, const QStringList& compartilhados) {
    QStringList linhas;
    QStringList linha;
    QXmlStreamReader leitor(xml);
    QString tipo;
    int coluna = -1;
    QString valor;
    bool emCelula = false;
    while (!leitor.atEnd()) {
        leitor.readNext();
        const auto nome = leitor.name();
        if (leitor.isStartElement() && nome == u"row") {
            linha.clear();
        } else if (leitor.isStartElement() && nome == u"c") {
            emCelula = true;
            tipo = leitor.attributes().value(u"t"_qs).toString();
            const QString ref = leitor.attributes().value(u"r"_qs).toString();
            coluna = ref.isEmpty() ? int(linha.size()) : colunaDe(ref);
            valor.clear();
        } else if (emCelula && leitor.isStartElement() && (nome == u"v" || nome == u"t")) {
            valor += leitor.readElementText();
        } else if (leitor.isEndElement() && nome == u"c") {
            emCelula = false;
            QString texto = valor;
            if (tipo == u"s") {
                bool ok = false;
                const int i = valor.toInt(&ok);
                texto = ok && i >= 0 && i < compartilhados.size() ? compartilhados[i] : QString();
            } else if (tipo == u"b") {
                texto = valor == u"1" ? u"VERDADEIRO"_qs : u"FALSO"_qs;
            }
            if (texto.isEmpty() || coluna < 0 || coluna > 16'383) continue;
            while (linha.size() < coluna)
                linha << QString();
            if (linha.size() == coluna)
                linha << texto;
            else
                linha[coluna] = texto;
        } else if (leitor.isEndElement() && nome == u"row") {
            if (!linha.isEmpty()) linhas << linha.join(u'\t');
        }
    }
    if (leitor.hasError()) throw std::runtime_error("xlsx");
    return linhas.join(u'\n');
}

// Each sheet, in the workbook's order, under "Aba <name>:".
QString textoDoXlsx(const Pacote& pacote) {
    // Sheet relation ids to their parts.
    QHash<QString, QString> alvos;
    if (pacote.tem(u"xl/_rels/workbook.xml.rels"_qs)) {
        QXmlStreamReader rels(pacote.entrada(u"xl/_rels/workbook.xml.rels"_qs));
        while (!rels.atEnd()) {
            rels.readNext();
            if (!rels.isStartElement() || rels.name() != u"Relationship") continue;
            QString alvo = rels.attributes().value(u"Target"_qs).toString();
            alvo = alvo.startsWith(u'/') ? alvo.mid(1) : u"xl/"_qs + alvo;
            alvos.insert(rels.attributes().value(u"Id"_qs).toString(), QDir::cleanPath(alvo));
        }
    }
    const QStringList compartilhados = textosCompartilhados(pacote);
    QStringList blocos;
    QXmlStreamReader livro(pacote.entrada(u"xl/workbook.xml"_qs));
    int n = 0;
    while (!livro.atEnd()) {
        livro.readNext();
        if (!livro.isStartElement() || livro.name() != u"sheet") continue;
        ++n;
        const QString nome = livro.attributes().value(u"name"_qs).toString();
        QString parte;
        for (const auto& a : livro.attributes())
            if (a.name() == u"id") parte = alvos.value(a.value().toString());
        if (parte.isEmpty()) parte = u"xl/worksheets/sheet"_qs + QString::number(n) + u".xml"_qs;
        if (!pacote.tem(parte)) continue;
        const QString linhas = linhasDaAba(pacote.entrada(parte), compartilhados);
        if (!linhas.isEmpty()) blocos << u"Aba "_qs + nome + u":\n"_qs + linhas;
    }
    if (livro.hasError()) throw std::runtime_error("xlsx");
    return blocos.join(u"\n\n"_qs);
}

// The text of a document's bytes by its extension; none for a kind that is not extracted.
// Throws when the bytes are not what the extension says.
std::optional<QString> extrair(const QByteArray& bytes, const QString& extensao) {
    if (extensao == u"pdf") return textoDoPdf(bytes);
    if (extensao == u"docx") return textoDoDocx(Pacote(bytes));
    if (extensao == u"xlsx") return textoDoXlsx(Pacote(bytes));
    if (extensao == u"pptx") return textoDoPptx(Pacote(bytes));
    return std::nullopt;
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
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("abrir");
        const QByteArray bytes = f.readAll();
        if (const auto texto = extrair(bytes, e)) return {*texto, std::nullopt};
        const QString mime = mimeDe(caminho);
        if (mime.startsWith(u"text/") || mime == u"application/json")
            return {QString::fromUtf8(bytes), std::nullopt};
    } catch (...) {
        return {{}, QStringLiteral("não consegui abrir o arquivo")};
    }
    // A kind this reader does not know yet: nothing to extract.
    return {{}, std::nullopt};
}

Documentos::Leitura Documentos::lerBytes(const QByteArray& bytes, const QString& nome) {
    const QString e = extensaoDe(nome);
    if (e == u"doc" || e == u"xls" || e == u"ppt")
        return {
            {},
            QStringLiteral("formato antigo do Office — precisa de conta para ler no servidor, ou salve como "
                           ".docx, .xlsx ou PDF")};
    if (bytes.size() > tetoDeTamanho) return {{}, QStringLiteral("passa do teto de tamanho")};
    try {
        if (const auto texto = extrair(bytes, e)) return {*texto, std::nullopt};
    } catch (...) {
        return {{}, QStringLiteral("o arquivo parece danificado")};
    }
    const QString mime = mimeDe(nome);
    if (!mime.startsWith(u"text/") && mime != u"application/json" && !textuais().contains(e))
        return {{}, QStringLiteral("formato que o app não sabe ler")};
    // UTF-8, or Latin-1 when the bytes are not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    return {utf8.hasError() ? QString::fromLatin1(bytes) : texto, std::nullopt};
}

QString Documentos::paraOModelo(const QString& nome, const QString& texto) {
    QStringList linhas{u"["_qs + idioma::t(u"Documento anexado"_qs) + u": "_qs + nome + u"]"_qs,
                       texto.left(kTextoParaOModelo)};
    if (texto.size() > kTextoParaOModelo)
        linhas << u"["_qs + idioma::t(u"documento cortado aqui: é maior que cabe numa mensagem"_qs) + u"]"_qs;
    linhas << u"["_qs + idioma::t(u"fim do documento"_qs) + u": "_qs + nome + u"]"_qs;
    return linhas.join(u'\n');
}
