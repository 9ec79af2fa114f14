#include "core/documentos/documentos.h"

#include "core/base/json.h"
#include "core/documentos/brancos.h"
#include "core/documentos/pacote_zip.h"
#include "core/documentos/pdf_texto.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <iterator>
#include <map>
#include <cmath>
#include <memory>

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


// Texts read as plain text, in the order the library lists them.
const QStringList& textuais() {
    static const QStringList s{
        u"txt"_qs,    u"md"_qs,         u"csv"_qs,       u"tsv"_qs,      u"json"_qs,  u"xml"_qs,   u"yaml"_qs,
        u"yml"_qs,    u"toml"_qs,       u"ini"_qs,       u"conf"_qs,     u"cfg"_qs,   u"env"_qs,   u"log"_qs,
        u"rtf"_qs,    u"srt"_qs,        u"vtt"_qs,       u"html"_qs,     u"htm"_qs,   u"css"_qs,   u"scss"_qs,
        u"less"_qs,   u"svg"_qs,        u"vue"_qs,       u"jsx"_qs,      u"tsx"_qs,   u"php"_qs,   u"py"_qs,
        u"js"_qs,     u"ts"_qs,         u"dart"_qs,      u"java"_qs,     u"kt"_qs,    u"kts"_qs,   u"swift"_qs,
        u"go"_qs,     u"rs"_qs,         u"rb"_qs,        u"c"_qs,        u"h"_qs,     u"cpp"_qs,   u"hpp"_qs,
        u"cs"_qs,     u"lua"_qs,        u"pl"_qs,        u"r"_qs,        u"scala"_qs, u"sql"_qs,   u"dockerfile"_qs,
        u"gradle"_qs, u"properties"_qs, u"gitignore"_qs, u"makefile"_qs, u"patch"_qs, u"diff"_qs};
    return s;
}

using brancos::ehBranco;
using brancos::semBrancoNoFim;
using brancos::aparado;

// Line ends made LF, trailing white space gone, leading blank lines dropped and runs of
// blank lines shrunk to one.
QString enxugar(QString texto) {
    texto.replace(u"\r\n"_qs, u"\n"_qs);
    return brancos::linhasEnxutas(texto);
}

// A package passed one of its reading's ceilings (Documentos::kMaiorTexto, kMaisCelulas): its
// reading stops there and fails with its own reason.
struct LeituraGrandeDemais {};

// Cells of all sheets of one workbook a reading walks.
constexpr qint64 kMaisCelulas = 5'000'000;

// Every part of a package's text goes through here as it grows.
void conferirTeto(const QString& texto) {
    if (texto.size() > Documentos::kMaiorTexto) throw LeituraGrandeDemais{};
}

Documentos::Leitura fim(const QString& texto) {
    if (aparado(texto).isEmpty()) return {{}, QStringLiteral("o arquivo não tem texto dentro")};
    return {texto, std::nullopt};
}

// Word: one line per paragraph, its runs' texts, tabs and breaks in order. Tab stops
// defined in a paragraph's properties are not text.
QString textoDoDocx(PacoteZip& pacote) {
    if (!pacote.tem(u"word/document.xml"_qs)) throw std::runtime_error("sem document.xml");
    QXmlStreamReader leitor(pacote.entrada(u"word/document.xml"_qs));
    QString r;
    QString paragrafo;
    int emPropriedades = 0;
    auto ehPropriedade = [](QStringView nome) { return nome == u"pPr" || nome == u"rPr" || nome == u"tabs"; };
    while (!leitor.atEnd()) {
        leitor.readNext();
        const auto nome = leitor.name();
        if (leitor.isStartElement()) {
            if (ehPropriedade(nome)) ++emPropriedades;
            else if (emPropriedades) continue;
            else if (nome == u"t") paragrafo += leitor.readElementText();
            else if (nome == u"tab") paragrafo += u'\t';
            else if (nome == u"br" || nome == u"cr") paragrafo += u'\n';
            conferirTeto(paragrafo);
        } else if (leitor.isEndElement()) {
            if (ehPropriedade(nome)) --emPropriedades;
            else if (nome == u"p") {
                r += semBrancoNoFim(paragrafo) + u'\n';
                paragrafo.clear();
                conferirTeto(r);
            }
        }
    }
    if (leitor.hasError()) throw std::runtime_error("xml");
    return enxugar(r + paragrafo);
}

// Each slide part in the order of its number, under "## Slide N" (N its position), one line
// per paragraph that holds text.
QString textoDoPptx(PacoteZip& pacote) {
    static const QRegularExpression slide(u"^ppt/slides/slide\\d+\\.xml$"_qs);
    QString r;
    const QStringList partes = pacote.partes(slide);
    for (qsizetype i = 0; i < partes.size(); ++i) {
        r += u"## "_qs + idioma::t(u"Slide"_qs) + u' ' + QString::number(i + 1) + u'\n';
        conferirTeto(r);
        QXmlStreamReader leitor(pacote.entrada(partes[i]));
        QStringList abertos;
        while (!leitor.atEnd()) {
            leitor.readNext();
            const auto nome = leitor.name();
            if (leitor.isStartElement() && nome == u"p") {
                abertos << QString();
            } else if (leitor.isStartElement() && nome == u"t" && !abertos.isEmpty()) {
                abertos.back() += leitor.readElementText();
                conferirTeto(abertos.back());
            } else if (leitor.isEndElement() && nome == u"p" && !abertos.isEmpty()) {
                const QString texto = abertos.takeLast();
                if (!aparado(texto).isEmpty()) r += texto + u'\n';
                conferirTeto(r);
            }
        }
        if (leitor.hasError()) throw std::runtime_error("xml");
        r += u'\n';
    }
    return enxugar(r);
}

// The texts of the shared strings table, each string's runs joined; phonetic hints are
// not part of a cell's text.
QStringList textosCompartilhados(PacoteZip& pacote) {
    QStringList r;
    if (!pacote.tem(u"xl/sharedStrings.xml"_qs)) return r;
    QXmlStreamReader leitor(pacote.entrada(u"xl/sharedStrings.xml"_qs));
    QString atual;
    bool fonetica = false;
    while (!leitor.atEnd()) {
        leitor.readNext();
        if (leitor.isStartElement() && leitor.name() == u"si") atual.clear();
        else if (leitor.isStartElement() && leitor.name() == u"rPh")
            fonetica = true;
        else if (leitor.isEndElement() && leitor.name() == u"rPh")
            fonetica = false;
        else if (leitor.isStartElement() && leitor.name() == u"t" && !fonetica)
        {
            atual += leitor.readElementText();
            conferirTeto(atual);
        }
        else if (leitor.isEndElement() && leitor.name() == u"si")
            r << atual;
    }
    if (leitor.hasError()) throw std::runtime_error("xlsx");
    return r;
}

// The column of a reference such as "AB12", from 0; -1 without letters or beyond XFD.
int colunaDe(QStringView referencia) {
    int c = 0;
    for (const QChar ch : referencia) {
        if (ch < u'A' || ch > u'Z') break;
        c = c * 26 + (ch.unicode() - u'A' + 1);
        if (c > 16'384) return -1;
    }
    return c - 1;
}

// How a workbook writes its dates: which cell styles show a number as a date, and whether
// serial numbers count from 1904 instead of 1900.
struct DatasDoLivro {
    QSet<int> estilosDeData;
    bool de1904 = false;
};

// A number format shows a date when it is one of the built-in date formats or its code holds
// a day, month or year outside quoted text and brackets.
bool formatoDeData(int id, const QString& codigo) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (codigo.isEmpty()) return false;
    bool aspas = false;
    int colchete = 0;
    for (const QChar c : codigo) {
        if (c == u'"') aspas = !aspas;
        else if (aspas) continue;
        else if (c == u'[') ++colchete;
        else if (c == u']') colchete = std::max(0, colchete - 1);
        else if (!colchete && (c == u'd' || c == u'D' || c == u'y' || c == u'Y' || c == u'm' || c == u'M'))
            return true;
    }
    return false;
}

DatasDoLivro datasDoLivro(PacoteZip& pacote) {
    DatasDoLivro r;
    if (pacote.tem(u"xl/workbook.xml"_qs)) {
        QXmlStreamReader livro(pacote.entrada(u"xl/workbook.xml"_qs));
        while (!livro.atEnd()) {
            livro.readNext();
            if (livro.isStartElement() && livro.name() == u"workbookPr") {
                const auto v = livro.attributes().value(u"date1904"_qs);
                r.de1904 = v == u"1" || v == u"true";
            }
        }
    }
    if (!pacote.tem(u"xl/styles.xml"_qs)) return r;
    QXmlStreamReader estilos(pacote.entrada(u"xl/styles.xml"_qs));
    QHash<int, QString> codigos;
    bool emCelulas = false;
    int indice = 0;
    while (!estilos.atEnd()) {
        estilos.readNext();
        const auto nome = estilos.name();
        if (estilos.isStartElement() && nome == u"numFmt") {
            codigos.insert(estilos.attributes().value(u"numFmtId"_qs).toInt(),
                           estilos.attributes().value(u"formatCode"_qs).toString());
        } else if (estilos.isStartElement() && nome == u"cellXfs") {
            emCelulas = true;
        } else if (estilos.isEndElement() && nome == u"cellXfs") {
            emCelulas = false;
        } else if (emCelulas && estilos.isStartElement() && nome == u"xf") {
            const int id = estilos.attributes().value(u"numFmtId"_qs).toInt();
            if (formatoDeData(id, codigos.value(id))) r.estilosDeData.insert(indice);
            ++indice;
        }
    }
    // A style sheet that does not parse leaves the numbers as they are.
    if (estilos.hasError()) r.estilosDeData.clear();
    return r;
}

// A date serial as text: "2024-03-01", with the time when it has one.
std::optional<QString> dataDoSerial(const QString& valor, bool de1904) {
    bool ok = false;
    double serial = valor.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(serial) || serial < 0 || serial > 2'958'465) return std::nullopt;
    // The 1900 system counts a 29 February 1900 that never was.
    QDate base = de1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 31);
    if (!de1904 && serial >= 61) serial -= 1;
    const qint64 dias = qint64(std::floor(serial));
    const qint64 segundos = qint64(std::llround((serial - double(dias)) * 86'400.0));
    const QDate data = base.addDays(dias);
    if (!data.isValid()) return std::nullopt;
    QString r = data.toString(u"yyyy-MM-dd"_qs);
    if (segundos > 0 && segundos < 86'400)
        r += u' ' + QTime(0, 0).addSecs(int(segundos)).toString(segundos % 60 ? u"HH:mm:ss"_qs : u"HH:mm"_qs);
    return r;
}

// One sheet's rows, appended to `r`: cells joined with " | " in their columns (a cell the sheet
// leaves out stands as an empty one), trailing blank cells dropped, a row of blank cells left
// out. A row's cells are kept by column, so a cell far to the right costs its text, not the
// empty cells before it; `celulas` counts the cells of the whole workbook.
void linhasDaAba(const QByteArray& xml, const QStringList& compartilhados, const DatasDoLivro& datas, QString& r,
                 qint64& celulas) {
    std::map<int, QString> linha;
    QXmlStreamReader leitor(xml);
    QString tipo;
    int coluna = -1;
    QString valor;
    QString embutido;
    bool emCelula = false;
    bool emEmbutido = false;
    bool ehData = false;
    while (!leitor.atEnd()) {
        leitor.readNext();
        const auto nome = leitor.name();
        if (leitor.isStartElement() && nome == u"row") {
            linha.clear();
        } else if (leitor.isStartElement() && nome == u"c") {
            if (++celulas > kMaisCelulas) throw LeituraGrandeDemais{};
            emCelula = true;
            tipo = leitor.attributes().value(u"t"_qs).toString();
            bool temEstilo = false;
            const int estilo = leitor.attributes().value(u"s"_qs).toInt(&temEstilo);
            ehData = temEstilo && datas.estilosDeData.contains(estilo);
            const auto ref = leitor.attributes().value(u"r"_qs);
            coluna = !ref.isEmpty() ? colunaDe(ref) : linha.empty() ? 0 : linha.rbegin()->first + 1;
            // A cell without a reference past the last column a sheet can have is not one.
            if (coluna >= 16'384) coluna = -1;
            valor.clear();
            embutido.clear();
        } else if (emCelula && leitor.isStartElement() && nome == u"is") {
            emEmbutido = true;
        } else if (emCelula && leitor.isEndElement() && nome == u"is") {
            emEmbutido = false;
        } else if (emCelula && leitor.isStartElement() && nome == u"v") {
            valor = leitor.readElementText();
        } else if (emEmbutido && leitor.isStartElement() && nome == u"t") {
            embutido += leitor.readElementText();
            conferirTeto(embutido);
        } else if (leitor.isEndElement() && nome == u"c") {
            emCelula = false;
            QString texto = valor;
            if (tipo == u"s") {
                bool ok = false;
                const int i = valor.trimmed().toInt(&ok);
                texto = ok && i >= 0 && i < compartilhados.size() ? compartilhados[i] : QString();
            } else if (tipo == u"inlineStr") {
                texto = embutido;
            } else if (ehData && (tipo.isEmpty() || tipo == u"n")) {
                // A number shown as a date reads as that date, not its serial.
                if (const auto data = dataDoSerial(valor, datas.de1904)) texto = *data;
            }
            if (coluna < 0) continue;
            linha.insert_or_assign(coluna, std::move(texto));
        } else if (leitor.isEndElement() && nome == u"row") {
            while (!linha.empty() && aparado(linha.rbegin()->second).isEmpty())
                linha.erase(std::prev(linha.end()));
            if (linha.empty()) continue;
            // The row's length is known before it is joined: one past the ceiling is never built.
            const int colunas = linha.rbegin()->first + 1;
            qsizetype tamanho = 3 * qsizetype(colunas - 1) + 1;
            for (const auto& [c, texto] : linha)
                tamanho += texto.size();
            if (r.size() + tamanho > Documentos::kMaiorTexto) throw LeituraGrandeDemais{};
            auto it = linha.cbegin();
            for (int c = 0; c < colunas; ++c) {
                if (c) r += u" | "_qs;
                if (it != linha.cend() && it->first == c) r += (it++)->second;
            }
            r += u'\n';
        }
    }
    if (leitor.hasError()) throw std::runtime_error("xlsx");
}

// Each sheet part in the order of its number under "## <name>": the name the workbook gives
// that part, else the workbook's name at the same position when it relates no parts, else
// "Planilha N".
QString textoDoXlsx(PacoteZip& pacote) {
    QStringList nomes;
    QStringList ids;
    if (pacote.tem(u"xl/workbook.xml"_qs)) {
        QXmlStreamReader livro(pacote.entrada(u"xl/workbook.xml"_qs));
        while (!livro.atEnd()) {
            livro.readNext();
            if (!livro.isStartElement() || livro.name() != u"sheet") continue;
            nomes << livro.attributes().value(u"name"_qs).toString();
            QString id;
            for (const auto& a : livro.attributes())
                if (a.name() == u"id") id = a.value().toString();
            ids << id;
        }
        if (livro.hasError()) throw std::runtime_error("xlsx");
    }
    QHash<QString, QString> nomeDaParte;
    if (pacote.tem(u"xl/_rels/workbook.xml.rels"_qs)) {
        QHash<QString, QString> alvos;
        QXmlStreamReader rels(pacote.entrada(u"xl/_rels/workbook.xml.rels"_qs));
        while (!rels.atEnd()) {
            rels.readNext();
            if (!rels.isStartElement() || rels.name() != u"Relationship") continue;
            QString alvo = rels.attributes().value(u"Target"_qs).toString();
            alvo = alvo.startsWith(u'/') ? alvo.mid(1) : u"xl/"_qs + alvo;
            alvos.insert(rels.attributes().value(u"Id"_qs).toString(), QDir::cleanPath(alvo));
        }
        if (rels.hasError()) throw std::runtime_error("xlsx");
        for (qsizetype i = 0; i < ids.size(); ++i)
            if (alvos.contains(ids[i])) nomeDaParte.insert(alvos.value(ids[i]), nomes[i]);
    }
    static const QRegularExpression folha(u"^xl/worksheets/sheet\\d+\\.xml$"_qs);
    const QStringList compartilhados = textosCompartilhados(pacote);
    const DatasDoLivro datas = datasDoLivro(pacote);
    const QStringList partes = pacote.partes(folha);
    QString r;
    qint64 celulas = 0;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        QString nome;
        if (nomeDaParte.contains(partes[i])) nome = nomeDaParte.value(partes[i]);
        else if (nomeDaParte.isEmpty() && i < nomes.size()) nome = nomes[i];
        else nome = u"Planilha "_qs + QString::number(i + 1);
        r += u"## "_qs + nome + u'\n';
        linhasDaAba(pacote.entrada(partes[i]), compartilhados, datas, r, celulas);
        r += u'\n';
        conferirTeto(r);
    }
    return enxugar(r);
}

// Plain text: strict UTF-8, or Latin-1 when the bytes are not valid UTF-8.
QString comoTexto(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    return enxugar(utf8.hasError() ? QString::fromLatin1(bytes) : texto);
}

} // namespace

QString Documentos::extensaoDe(const QString& caminho) {
    const QString nome = QFileInfo(caminho).fileName();
    const qsizetype ponto = nome.lastIndexOf(u'.');
    // A name whose only dot is its first character (".env") has no extension.
    if (ponto > 0) return nome.mid(ponto + 1).toLower();
    if (ponto == 0) return {};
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

bool Documentos::ehImagemRaster(const QString& nome) {
    static const QSet<QString> raster{u"jpg"_qs, u"jpeg"_qs, u"png"_qs, u"webp"_qs, u"gif"_qs};
    return raster.contains(extensaoDe(nome));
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
        {u"dxf"_qs, u"image/vnd.dxf"_qs},
        {u"jpg"_qs, u"image/jpeg"_qs},
        {u"jpeg"_qs, u"image/jpeg"_qs},
        {u"png"_qs, u"image/png"_qs},
        {u"webp"_qs, u"image/webp"_qs},
        {u"gif"_qs, u"image/gif"_qs}};
    return tipos.value(e, QStringLiteral("application/octet-stream"));
}

QString Documentos::guardarDaNuvem(const QByteArray& bytes, const QString& idDaNuvem, const QString& nome) {
    static const QRegularExpression id32(QStringLiteral("^[a-f0-9]{32}$"));
    if (!id32.match(idDaNuvem).hasMatch() || !permitidoNaBiblioteca(nome) || bytes.isEmpty() ||
        bytes.size() > tetoDeTamanho)
        throw json::ErroDeFormato("arquivo da nuvem inválido");
    const QString caminho = QDir(casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("nuvem")))
                                .filePath(idDaNuvem + u'.' + extensaoDe(nome));
    if (!QFileInfo(caminho).isFile() || QFileInfo(caminho).size() != bytes.size()) {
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
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("não consegui abrir o arquivo")};
    QByteArray bytes;
    try {
        // A file that grew after its size was looked at is still read only to the ceiling.
        bytes = nucleo::lerDispositivo(f, tetoDeTamanho, caminho);
    } catch (const nucleo::LeituraExcedida&) {
        return {{}, QStringLiteral("passa do teto de tamanho")};
    } catch (const std::exception&) {
        return {{}, QStringLiteral("não consegui abrir o arquivo")};
    }
    if (f.error() != QFileDevice::NoError) return {{}, QStringLiteral("não consegui abrir o arquivo")};
    return lerBytes(bytes, caminho);
}

Documentos::Leitura Documentos::lerBytes(const QByteArray& bytes, const QString& nome) {
    const QString e = extensaoDe(nome);
    // Bytes read by a caller that did not look at the size first still stay bounded.
    if (bytes.size() > tetoDeTamanho) return {{}, QStringLiteral("passa do teto de tamanho")};
    try {
        if (e == u"pdf") {
            const ResultadoPdf pdf = PdfTexto::extrair(bytes);
            if (pdf.ok()) return {pdf.texto, std::nullopt};
            return {{}, pdf.erro.value_or(u"o arquivo parece danificado"_qs)};
        }
        if (e == u"docx") {
            PacoteZip pacote(bytes);
            return fim(textoDoDocx(pacote));
        }
        if (e == u"xlsx") {
            PacoteZip pacote(bytes);
            return fim(textoDoXlsx(pacote));
        }
        if (e == u"pptx") {
            PacoteZip pacote(bytes);
            return fim(textoDoPptx(pacote));
        }
        if (textuais().contains(e)) return fim(comoTexto(bytes));
    } catch (const LeituraGrandeDemais&) {
        return {{}, QStringLiteral("o documento passa do teto do que o app lê de uma vez")};
    } catch (...) {
        return {{}, QStringLiteral("o arquivo parece danificado")};
    }
    if (e == u"doc" || e == u"xls" || e == u"ppt")
        return {
            {},
            QStringLiteral("formato antigo do Office — precisa de conta para ler no servidor, ou salve como "
                           ".docx, .xlsx ou PDF")};
    return {{}, QStringLiteral("formato que o app não sabe ler")};
}

QString Documentos::paraOModelo(const QString& nome, const QString& texto) {
    QStringList linhas{u"["_qs + idioma::t(u"Documento anexado"_qs) + u": "_qs + nome + u"]"_qs,
                       texto.left(kTextoParaOModelo)};
    if (texto.size() > kTextoParaOModelo)
        linhas << u"["_qs + idioma::t(u"documento cortado aqui: é maior que cabe numa mensagem"_qs) + u"]"_qs;
    linhas << u"["_qs + idioma::t(u"fim do documento"_qs) + u": "_qs + nome + u"]"_qs;
    return linhas.join(u'\n');
}

namespace documentos {

Documentos::Leitura lerDocumentoNoFundo(std::pair<QByteArray, QString> documento) {
    return Documentos::lerBytes(documento.first, documento.second);
}

} // namespace documentos
