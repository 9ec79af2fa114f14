/*
 * Builds Word and PowerPoint packages from plain text and JSON, and edits existing ones by
 * replacing exact text. Creation writes the parts as XML strings whose content types,
 * relationships and ids must agree with one another, then zips them as UTF-8. Editing reads a
 * part, indexes its paragraphs so that text split over several runs can still be found, swaps each
 * requested text that occurs exactly once and hands the changed parts back to the package.
 * Requests apply in order, later ones seeing earlier results. A refused request throws before a
 * package is produced, so the caller gets the whole edit or none.
 */
#include "core/documentos/documentos_office.h"

#include "core/documentos/brancos.h"
#include "core/documentos/pacote_zip.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kDeclaracao = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"_s;
// Must stay above the constants built from it: globals of one source file are initialised in the
// order they are defined, so a namespace placed earlier would be joined to a string not yet
// constructed.
const QString kEsquema = u"http://schemas.openxmlformats.org"_s;
const QString kNsW = kEsquema + u"/wordprocessingml/2006/main"_s;
const QString kNsA = kEsquema + u"/drawingml/2006/main"_s;
const QString kNsP = kEsquema + u"/presentationml/2006/main"_s;
const QString kNsR = kEsquema + u"/officeDocument/2006/relationships"_s;
// Unlike kNsR this ends in a slash, because it is a prefix: a relationship type is made by adding
// its last word, such as "styles" or "slide".
const QString kRelDoc = kEsquema + u"/officeDocument/2006/relationships/"_s;
const QString kTipoCore = u"application/vnd.openxmlformats-package.core-properties+xml"_s;
const QString kTipoApp = u"application/vnd.openxmlformats-officedocument.extended-properties+xml"_s;

// Being noreturn, it lets callers use a value right after the check that refused its absence, as
// editarWord does with the optional part text.
[[noreturn]] void falhar(const QString& mensagem) {
    throw json::ErroDeFormato(mensagem.toStdString());
}

// An absent field and a JSON null both give an empty string. For a replacement request this means
// that a missing "antigo" is refused later as empty, while a missing "novo" deletes the text
// found.
QString textoDe(const Json* v) {
    if (!v || v->is_null()) return {};
    return json::formaDeTexto(*v);
}

using brancos::ehBranco;
using brancos::aparado;

// Defaults by file extension. A part that needs a more exact type than plain XML must also get an
// entry from sobrepor, or readers see it as generic XML.
QString tiposPadrao() {
    return u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"_s;
}

// `parte` is the absolute name inside the package, with a leading slash ("/word/styles.xml"),
// while the zip entry for the same part is named without it. Both values go in unescaped.
QString sobrepor(const QString& parte, const QString& tipo) {
    return u"<Override PartName=\""_s + parte + u"\" ContentType=\""_s + tipo + u"\"/>"_s;
}

// The replacement requests as a list of objects (an absent list is empty).
QList<Json> objetosDe(const Json& lista) {
    QList<Json> r;
    // Anything other than an array counts as no requests. editarPowerPoint then refuses the call,
    // and editarWord accepts it only when there is text to append. The items themselves are not
    // checked here.
    if (lista.is_array())
        for (const Json& item : lista)
            r.append(item);
    return r;
}

// The style ids defined here are the ones _blocosWord writes into paragraphs, so renaming one
// means changing both. Font sizes are in half-points (22 is 11 pt) and spacing is in twentieths of
// a point (160 is 8 pt); a line value of 276 under the "auto" rule is 276/240, or 1.15 lines.
QString estilosWord() {
    auto estilo = [](const QString& id, const QString& nome, const QString& dentro, bool padrao = false) -> QString {
        return u"<w:style w:type=\"paragraph\""_s + (padrao ? u" w:default=\"1\""_s : QString()) +
               u" w:styleId=\""_s + id + u"\"><w:name w:val=\""_s + nome + u"\"/>"_s + dentro + u"</w:style>"_s;
    };
    // Shared by the title and headings: they inherit from Normal, and a paragraph typed after one
    // of them in Word goes back to body text. Normal itself gets neither element, since it is the
    // base.
    const QString normal = u"<w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/>"_s;
    return kDeclaracao + u"<w:styles xmlns:w=\""_s + kNsW +
           u"\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Aptos\" w:hAnsi=\"Aptos\"/>"
           u"<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
           u"<w:spacing w:after=\"160\" w:line=\"276\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"_s +
           estilo(u"Normal"_s, u"Normal"_s, {}, true) +
           estilo(u"Title"_s, u"Title"_s,
                  normal + u"<w:pPr><w:spacing w:after=\"300\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"40\"/>"
                           u"<w:color w:val=\"203864\"/></w:rPr>"_s) +
           estilo(u"Heading1"_s, u"heading 1"_s,
                  normal + u"<w:pPr><w:keepNext/><w:spacing w:before=\"280\" w:after=\"120\"/></w:pPr><w:rPr><w:b/>"
                           u"<w:sz w:val=\"30\"/><w:color w:val=\"2F5597\"/></w:rPr>"_s) +
           estilo(u"Heading2"_s, u"heading 2"_s,
                  normal + u"<w:pPr><w:keepNext/><w:spacing w:before=\"220\" w:after=\"80\"/></w:pPr><w:rPr><w:b/>"
                           u"<w:sz w:val=\"26\"/><w:color w:val=\"4472C4\"/></w:rPr>"_s) +
           estilo(u"ListParagraph"_s, u"List Paragraph"_s,
                  u"<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"_s) +
           u"</w:styles>"_s;
}

// The position just past the closing quote-aware ">" of the tag opened at `de`; -1 when none.
qsizetype fimDaTag(QStringView xml, qsizetype de, qsizetype ate) {
    // Holds the quote character that opened the current attribute value, or null outside one. A
    // ">" inside a value, as in val="a>b", is skipped, and an apostrophe inside double quotes does
    // not close them.
    QChar aspas;
    for (qsizetype i = de; i < ate; ++i) {
        const QChar c = xml[i];
        if (!aspas.isNull()) {
            if (c == aspas) aspas = QChar();
        } else if (c == u'"' || c == u'\'') {
            aspas = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return -1;
}

// The body-level section properties of a document: the last "<w:sectPr" that is a direct
// child of the body (after the last paragraph), or -1. In documents of several sections the
// earlier ones sit inside paragraph properties and are not places to append.
qsizetype secaoDoCorpo(const QString& xml) {
    // Searching back from the last closing body tag finds the section nearest the end of the body.
    // A result of -1 does not mean that the document has no section at all: editarWord tells the
    // two cases apart.
    const qsizetype corpo = xml.lastIndexOf(u"</w:body>"_s);
    if (corpo < 0) return -1;
    const qsizetype secao = xml.lastIndexOf(u"<w:sectPr"_s, corpo);
    if (secao < 0) return -1;
    // The searched text is 9 characters long, so this is the character after it. It must end the
    // tag name; otherwise a longer name such as w:sectPrChange would pass for a section.
    const QChar depois = secao + 9 < xml.size() ? xml[secao + 9] : QChar();
    if (depois != u'>' && depois != u' ' && depois != u'/' && !depois.isSpace()) return -1;
    // Inside a paragraph's properties a "</w:p>" still follows before the body ends.
    if (xml.indexOf(u"</w:p>"_s, secao) >= 0 && xml.indexOf(u"</w:p>"_s, secao) < corpo) return -1;
    return secao;
}

// The master carries background, colour map and text styles but no placeholders, so slides bring
// their own text boxes. Its layout reference rId1 must match the relationship criarPowerPoint
// writes for this part, where rId2 is the theme.
QString slideMestre() {
    return kDeclaracao + u"<p:sldMaster xmlns:a=\""_s + kNsA + u"\" xmlns:r=\""_s + kNsR + u"\" xmlns:p=\""_s + kNsP +
           u"\"><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill><a:effectLst/></p:bgPr>"
           u"</p:bg><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
           u"<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
           u"<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr></p:spTree></p:cSld>"
           u"<p:clrMap accent1=\"accent1\" accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" "
           u"accent5=\"accent5\" accent6=\"accent6\" bg1=\"lt1\" bg2=\"lt2\" folHlink=\"folHlink\" hlink=\"hlink\" "
           u"tx1=\"dk1\" tx2=\"dk2\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"1\" r:id=\"rId1\"/></p:sldLayoutIdLst>"
           u"<p:txStyles><p:titleStyle><a:lvl1pPr algn=\"l\"><a:defRPr sz=\"3200\" b=\"1\"/></a:lvl1pPr>"
           u"</p:titleStyle><p:bodyStyle><a:lvl1pPr marL=\"342900\" indent=\"-285750\"><a:defRPr sz=\"2400\"/>"
           u"</a:lvl1pPr></p:bodyStyle><p:otherStyle><a:defPPr><a:defRPr lang=\"pt-BR\"/></a:defPPr></p:otherStyle>"
           u"</p:txStyles></p:sldMaster>"_s;
}

// The head that a shape tree must start with: a root group with id 1 and a transform of zeros,
// which moves and scales nothing. Shapes added after it need other ids; _slide uses 2 and 3.
QString gruposDoSlide() {
    return u"<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>"
           u"<a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/>"
           u"</a:xfrm></p:grpSpPr>"_s;
}

// A blank layout that takes its colours from the master. Slides created here point to it because
// the format ties each slide to a layout, not for any content it gives them.
QString layoutDoSlide() {
    return kDeclaracao + u"<p:sldLayout xmlns:a=\""_s + kNsA + u"\" xmlns:r=\""_s + kNsR + u"\" xmlns:p=\""_s + kNsP +
           u"\" type=\"blank\" preserve=\"1\"><p:cSld name=\"Em branco\"><p:spTree>"_s + gruposDoSlide() +
           u"</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"_s;
}

// The format asks for at least three fills, three lines, three effects and three background fills,
// one per intensity, which is why some entries repeat. The colour phClr stands for whatever colour
// the shape using the style supplies. Line widths are in EMU, 12,700 to a point, so the three
// lines are 0.5, 1 and 1.5 pt.
QString tema() {
    auto cor = [](const QString& slot, const QString& valor) -> QString {
        return u"<a:"_s + slot + u"><a:srgbClr val=\""_s + valor + u"\"/></a:"_s + slot + u'>';
    };
    const QString ph = u"<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"_s;
    auto linha = [&](const QString& w) -> QString { return u"<a:ln w=\""_s + w + u"\">"_s + ph + u"</a:ln>"_s; };
    const QString efeito = u"<a:effectStyle><a:effectLst/></a:effectStyle>"_s;
    return kDeclaracao + u"<a:theme xmlns:a=\""_s + kNsA +
           u"\" name=\"Lumora\"><a:themeElements><a:clrScheme name=\"Lumora\">"
           u"<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           u"<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"_s +
           cor(u"dk2"_s, u"203864"_s) + cor(u"lt2"_s, u"E9EFF7"_s) + cor(u"accent1"_s, u"5067A5"_s) +
           cor(u"accent2"_s, u"2CB5A0"_s) + cor(u"accent3"_s, u"ED7D31"_s) + cor(u"accent4"_s, u"A5A5A5"_s) +
           cor(u"accent5"_s, u"FFC000"_s) + cor(u"accent6"_s, u"70AD47"_s) + cor(u"hlink"_s, u"0563C1"_s) +
           cor(u"folHlink"_s, u"954F72"_s) +
           u"</a:clrScheme><a:fontScheme name=\"Lumora\"><a:majorFont><a:latin typeface=\"Aptos Display\"/>"
           u"<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Aptos\"/>"
           u"<a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Lumora\">"
           u"<a:fillStyleLst>"_s +
           ph +
           u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs>"
           u"<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/></a:schemeClr></a:gs></a:gsLst>"
           u"<a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>"_s +
           ph + u"</a:fillStyleLst><a:lnStyleLst>"_s + linha(u"6350"_s) + linha(u"12700"_s) + linha(u"19050"_s) +
           u"</a:lnStyleLst><a:effectStyleLst>"_s + efeito + efeito + efeito +
           u"</a:effectStyleLst><a:bgFillStyleLst>"_s + ph + ph + ph +
           u"</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>"_s;
}

} // namespace

QString DocumentosOffice::_xml(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // XML 1.0 forbids control characters below 32 except tab, line feed and carriage return,
        // even when escaped. One of them left in the text would make the whole part unreadable, so
        // they are dropped.
        if (u < 32 && u != 9 && u != 10 && u != 13) continue;
        switch (u) {
        case u'&': r += u"&amp;"_s; break;
        case u'<': r += u"&lt;"_s; break;
        case u'>': r += u"&gt;"_s; break;
        case u'"': r += u"&quot;"_s; break;
        case u'\'': r += u"&apos;"_s; break;
        default: r += c;
        }
    }
    return r;
}

// Decodes only the five named entities; numeric references stay as written. The ampersand must
// come last: "&amp;lt;" has to become "&lt;", and decoding the ampersand first would let a later
// step turn it into "<".
QString DocumentosOffice::desxml(const QString& texto) {
    QString r = texto;
    r.replace(u"&lt;"_s, u"<"_s)
        .replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s)
        .replace(u"&apos;"_s, u"'"_s)
        .replace(u"&amp;"_s, u"&"_s);
    return r;
}

// Decodes named and numeric references in one pass from left to right. Decoded characters are
// appended and not scanned again, so "&amp;lt;" yields "&lt;". Whatever is not a known reference
// stays as it is, which keeps a stray "&" in a badly escaped document.
QString DocumentosOffice::_textoDeXml(const QString& texto) {
    if (!texto.contains(u'&')) return texto;
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'&') {
            r += texto[i];
            continue;
        }
        const qsizetype fim = texto.indexOf(u';', i + 1);
        // A semicolon more than 12 characters away is taken as ordinary punctuation, not the end
        // of a reference. Only the "&" is copied then, and the scan goes on with the next
        // character.
        if (fim < 0 || fim - i > 12) {
            r += texto[i];
            continue;
        }
        const QStringView nome = QStringView(texto).mid(i + 1, fim - i - 1);
        QString valor;
        if (nome == u"lt") valor = u"<"_s;
        else if (nome == u"gt") valor = u">"_s;
        else if (nome == u"quot") valor = u"\""_s;
        else if (nome == u"apos") valor = u"'"_s;
        else if (nome == u"amp") valor = u"&"_s;
        else if (nome.startsWith(u'#')) {
            bool ok = false;
            const bool hex = nome.size() > 1 && (nome[1] == u'x' || nome[1] == u'X');
            const uint codigo = nome.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            // Zero, values above the Unicode range and lone surrogates are not characters, so such
            // references stay as text. "&#x41;" reads as hexadecimal 41 and gives "A". Refusing
            // zero also keeps a reference from producing the NUL that ParagrafosIndexados uses as
            // separator.
            if (ok && codigo > 0 && codigo <= 0x10FFFF && !(codigo >= 0xD800 && codigo <= 0xDFFF)) {
                const char32_t c = char32_t(codigo);
                valor = QString::fromUcs4(&c, 1);
            }
        }
        // A null string, as opposed to an empty one, marks that no branch above recognised the
        // name.
        if (valor.isNull()) {
            r += texto[i];
            continue;
        }
        r += valor;
        i = fim;
    }
    return r;
}

// Each entry is id, type and target. They are written unescaped, so they must already be valid
// attribute text. Targets are relative to the folder of the part that owns the relationships,
// hence "../slideLayouts/..." from a slide but "slides/..." from the presentation.
QString DocumentosOffice::_relacoes(const QList<std::array<QString, 3>>& relacoes) {
    QString r = kDeclaracao + u"<Relationships xmlns=\""_s + kEsquema + u"/package/2006/relationships\">"_s;
    for (const auto& [id, tipo, alvo] : relacoes)
        r += u"<Relationship Id=\""_s + id + u"\" Type=\""_s + tipo + u"\" Target=\""_s + alvo + u"\"/>"_s;
    return r + u"</Relationships>"_s;
}

QString DocumentosOffice::_propriedadesPrincipais(const QString& titulo) {
    // The clock is read once, so the created and modified times of a new file are identical. It is
    // UTC because the W3CDTF value must state its zone.
    const QString agora = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Starts in the middle of a tag: this text completes the opening of both date elements below,
    // which are left without their ">" until it is joined.
    const QString data = u" xsi:type=\"dcterms:W3CDTF\">"_s + agora;
    return kDeclaracao + u"<cp:coreProperties xmlns:cp=\""_s + kEsquema +
           u"/package/2006/metadata/core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           u"xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>"_s +
           _xml(aparado(titulo)) +
           u"</dc:title><dc:creator>Lumora</dc:creator><cp:lastModifiedBy>Lumora</cp:lastModifiedBy>"
           u"<dcterms:created"_s +
           data + u"</dcterms:created><dcterms:modified"_s + data + u"</dcterms:modified></cp:coreProperties>"_s;
}

QString DocumentosOffice::_propriedadesDoAplicativo(const QString& aplicativo, std::optional<int> slides) {
    QString r = kDeclaracao + u"<Properties xmlns=\""_s + kEsquema +
                u"/officeDocument/2006/extended-properties\" xmlns:vt=\""_s + kEsquema +
                u"/officeDocument/2006/docPropsVTypes\"><Application>"_s + _xml(aplicativo) +
                u"</Application><AppVersion>16.0000</AppVersion>"_s;
    // The slide fields belong to presentations. Word files pass no count and leave them out.
    if (slides)
        r += u"<PresentationFormat>Widescreen</PresentationFormat><Slides>"_s + QString::number(*slides) +
             u"</Slides><Notes>0</Notes><HiddenSlides>0</HiddenSlides>"_s;
    return r + u"</Properties>"_s;
}

// Encodes the texts as UTF-8, which is what kDeclaracao promises at the top of the XML parts, and
// keeps the order of the list.
QByteArray DocumentosOffice::zip(const QList<std::pair<QString, QString>>& partes) {
    QList<std::pair<QString, QByteArray>> entradas;
    for (const auto& [nome, texto] : partes)
        entradas.append({nome, texto.toUtf8()});
    return PacoteZip::escrever(entradas);
}

// Runs before the package is opened, so an empty or oversized file is refused with a clear message
// instead of a failure while unzipping. `tipo` is the word put into that message.
void DocumentosOffice::_validarOriginal(const QByteArray& bytes, const QString& tipo) {
    if (bytes.isEmpty() || bytes.size() > kMaiorArquivo)
        falhar(u"O "_s + tipo + u" está vazio ou passa de 20 MB."_s);
}

// An absent part gives nullopt, which callers turn into their own message. A part that is not
// valid UTF-8 throws instead: decoding it loosely would put replacement characters in place of the
// bad bytes, and the edit would write them back.
std::optional<QString> DocumentosOffice::textoDaParte(PacoteZip& pacote, const QString& nome) {
    if (!pacote.tem(nome)) return std::nullopt;
    const QByteArray bytes = pacote.entrada(nome);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError()) throw std::runtime_error("a parte " + nome.toStdString() + " não é UTF-8 válido");
    // A byte-order mark is not part of the XML text.
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    return texto;
}

// Finds elements by text search, without parsing the document. Positions are relative to the start
// of `xml` even when `de` and `ate` narrow the search, so they can be used directly to cut or
// replace. A negative `ate` means up to the end. Cut-off markup ends the scan, and the elements
// found before it are still returned.
QList<ElementoXml> DocumentosOffice::_elementos(QStringView xml, QStringView tag, qsizetype de, qsizetype ate) {
    if (ate < 0 || ate > xml.size()) ate = xml.size();
    const QString abre = u'<' + tag.toString();
    const QString fecha = u"</"_s + tag.toString() + u'>';
    QList<ElementoXml> r;
    qsizetype i = de;
    while (true) {
        i = xml.indexOf(abre, i);
        if (i < 0 || i >= ate) break;
        const qsizetype depois = i + abre.size();
        // The name must end here. Without this check a search for a:p would also stop at a:pPr,
        // and w:t at w:tab or w:tbl.
        const QChar c = depois < ate ? xml[depois] : QChar();
        if (c != u'>' && c != u'/' && !c.isSpace()) {
            i = depois;
            continue;
        }
        const qsizetype fimAbertura = fimDaTag(xml, depois, ate);
        if (fimAbertura < 0) break;
        ElementoXml e;
        e.inicio = i;
        e.fimDaAbertura = fimAbertura;
        // The end lies just past the ">", so two back is the character before it: a slash there
        // means that the element closes itself. Both end positions then equal the end of the
        // opening tag, which makes its content zero characters long for callers that cut it out.
        if (xml[fimAbertura - 2] == u'/') {
            e.vazio = true;
            e.inicioDoFecho = e.fim = fimAbertura;
        } else {
            const qsizetype f = xml.indexOf(fecha, fimAbertura);
            if (f < 0 || f + fecha.size() > ate) break;
            e.inicioDoFecho = f;
            e.fim = f + fecha.size();
        }
        r.append(e);
        // Continuing after the whole element keeps the results in document order and free of
        // overlap. ParagrafosIndexados::xml and the backward rewrite in _substituirNosDeTexto
        // depend on that.
        i = e.fim;
    }
    return r;
}

// Replaces the first occurrence of `antigo` even when it is spread over several text elements. The
// new text goes into the element where the match starts and so takes that run's formatting. With
// the pieces "to", "t", "al: 5", replacing "total" by "soma" leaves "soma", "", ": 5". Whether the
// match is unique is for the caller to check.
QString DocumentosOffice::_substituirNosDeTexto(const QString& fragmento, const QString& tagTexto,
                                                const QString& antigo, const QString& novo) {
    const QList<ElementoXml> elementos = _elementos(fragmento, tagTexto);
    QStringList pedacos;
    QString juntos;
    for (const ElementoXml& e : elementos) {
        pedacos << _textoDeXml(fragmento.mid(e.fimDaAbertura, e.inicioDoFecho - e.fimDaAbertura));
        juntos += pedacos.back();
    }
    // `a` and `b` bound the match in the joined text, `b` excluded. In the example they are 0 and
    // 5. Without a match `b` means nothing, so the search for pieces below is skipped.
    const qsizetype a = juntos.indexOf(antigo);
    const qsizetype b = a + antigo.size();
    qsizetype primeiro = -1;
    qsizetype ultimo = -1;
    if (a >= 0) {
        qsizetype inicio = 0;
        for (qsizetype i = 0; i < pedacos.size(); ++i) {
            const qsizetype fim = inicio + pedacos[i].size();
            // True for pieces that share a stretch with the match. Both comparisons are strict, so
            // a piece that merely ends where the match starts, or starts where it ends, is left
            // alone. An empty `antigo` touches no piece and ends in the failure below.
            if (inicio < b && fim > a) {
                if (primeiro < 0) primeiro = i;
                ultimo = i;
            }
            inicio = fim;
        }
    }
    if (primeiro < 0) falhar(u"Não consegui mapear o texto no documento."_s);
    qsizetype inicioPrimeiro = 0;
    for (qsizetype i = 0; i < primeiro; ++i)
        inicioPrimeiro += pedacos[i].size();
    // Where the last piece starts in the joined text: 2 + 1 = 3 in the example. The last piece
    // then loses its first 5 - 3 = 2 characters, "al", and keeps ": 5".
    qsizetype inicioUltimo = inicioPrimeiro;
    for (qsizetype i = primeiro; i < ultimo; ++i)
        inicioUltimo += pedacos[i].size();
    if (primeiro == ultimo) {
        // A reference into the list being assigned to: the right-hand side is built in full before
        // the assignment replaces the piece.
        const QString& p = pedacos[primeiro];
        pedacos[primeiro] = p.left(a - inicioPrimeiro) + novo + p.mid(b - inicioPrimeiro);
    } else {
        pedacos[primeiro] = pedacos[primeiro].left(a - inicioPrimeiro) + novo;
        for (qsizetype i = primeiro + 1; i < ultimo; ++i)
            pedacos[i].clear();
        pedacos[ultimo] = pedacos[ultimo].mid(b - inicioUltimo);
    }
    QString r = fragmento;
    // Goes backwards because a rewrite changes the length of what follows it: the positions of
    // earlier elements stay right. Non-empty elements are escaped again even when the match did
    // not touch them, so a numeric reference in one comes back as the character itself.
    for (qsizetype i = elementos.size() - 1; i >= 0; --i) {
        const ElementoXml& e = elementos[i];
        if (e.vazio) continue;
        r.replace(e.fimDaAbertura, e.inicioDoFecho - e.fimDaAbertura, _xml(pedacos[i]));
        // A Word text element drops its outer spaces unless it is told to keep them.
        const QString abertura = r.mid(e.inicio, e.fimDaAbertura - e.inicio);
        // Read after the content was replaced, which is fine because the opening tag lies before
        // it. An attribute already there is kept, as a second xml:space would make the tag
        // invalid. The insertion point is just past the name: for w:t, 3 + 1 characters from the
        // start.
        const QString& t = pedacos[i];
        if (tagTexto == u"w:t" && !t.isEmpty() && (ehBranco(t.front()) || ehBranco(t.back())) &&
            !abertura.contains(u"xml:space"_s))
            r.insert(e.inicio + tagTexto.size() + 1, u" xml:space=\"preserve\""_s);
    }
    return r;
}

namespace {

// The paragraphs of a part indexed once: each one's place in the part and the text a reader
// sees in it, all joined in one text (kSeparador between paragraphs) so that a replacement
// is one search of that text. Only the paragraphs a replacement touched are scanned again.
class ParagrafosIndexados {
public:
    // Walks the part once. For paragraphs "ab" and "c" the joined text becomes "ab", separator,
    // "c", separator, with starts 0 and 3 and lengths 2 and 1. Self-closed paragraphs are left out
    // since they hold no text; others without text stay with length 0.
    ParagrafosIndexados(const QString& xml, const QString& tagParagrafo, const QString& tagTexto)
        : xml_(xml), tagTexto_(tagTexto) {
        for (const ElementoXml& p : DocumentosOffice::_elementos(xml, tagParagrafo)) {
            if (p.vazio) continue;
            // The start is taken before the paragraph's text is appended, and the length is filled
            // in once the appending is done.
            Paragrafo par{.inicio = p.inicio, .fim = p.fim, .noTexto = juntos_.size(), .fragmento = {}};
            for (const ElementoXml& t : DocumentosOffice::_elementos(xml, tagTexto, p.fimDaAbertura, p.inicioDoFecho))
                juntos_ += DocumentosOffice::_textoDeXml(xml.mid(t.fimDaAbertura, t.inicioDoFecho - t.fimDaAbertura));
            par.tamanho = juntos_.size() - par.noTexto;
            juntos_ += kSeparador;
            paragrafos_.append(std::move(par));
        }
    }

    // `antigo` replaced where it is found once in all the paragraphs; the same failures, in
    // the same order, as searching the part again after every replacement.
    void substituirUnico(const QString& antigo, const QString& novo) {
        if (antigo.isEmpty()) falhar(u"O texto antigo não pode ser vazio."_s);
        qsizetype total = 0;
        qsizetype primeiro = -1;
        if (antigo.contains(kSeparador)) {
            // Such a text could span two paragraphs of the joined text: each is searched alone.
            for (qsizetype k = 0; k < paragrafos_.size(); ++k) {
                const QStringView texto = QStringView(juntos_).mid(paragrafos_[k].noTexto, paragrafos_[k].tamanho);
                // The search resumes after the whole match, so overlapping occurrences count once:
                // "aa" is found one time in "aaa". The other branch counts in the same way.
                for (qsizetype i = texto.indexOf(antigo); i >= 0; i = texto.indexOf(antigo, i + antigo.size())) {
                    if (primeiro < 0) primeiro = k;
                    ++total;
                }
            }
        } else {
            qsizetype achadoEm = -1;
            for (qsizetype i = juntos_.indexOf(antigo); i >= 0; i = juntos_.indexOf(antigo, i + antigo.size())) {
                if (achadoEm < 0) achadoEm = i;
                ++total;
            }
            if (achadoEm >= 0) primeiro = paragrafoEm(achadoEm);
        }
        // These checks come before anything is changed. Past them there is exactly one occurrence,
        // so `primeiro` is a valid index and the first match in that paragraph is the one wanted.
        if (total == 0) falhar(u"Não achei o texto exato \""_s + antigo + u"\"."_s);
        if (total > 1)
            falhar(u"O texto \""_s + antigo + u"\" aparece "_s + QString::number(total) +
                   u" vezes; envie mais contexto."_s);
        Paragrafo& p = paragrafos_[primeiro];
        // Starts from the already changed fragment when there is one, so a second replacement in
        // the same paragraph builds on the first.
        p.fragmento = DocumentosOffice::_substituirNosDeTexto(fragmentoDe(p), tagTexto_, antigo, novo);
        p.mudou = true;
        // The text is read back from the new fragment instead of being patched with `novo`,
        // because escaping drops control characters. What later searches see is therefore what the
        // file will hold.
        QString texto;
        for (const ElementoXml& t : DocumentosOffice::_elementos(p.fragmento, tagTexto_))
            texto += DocumentosOffice::_textoDeXml(p.fragmento.mid(t.fimDaAbertura, t.inicioDoFecho - t.fimDaAbertura));
        juntos_.replace(p.noTexto, p.tamanho, texto);
        // Only positions in the joined text move. If the paragraph grew from 5 to 8 characters,
        // later ones start 3 further on. `inicio` and `fim` refer to the original part, which is
        // not modified, and stay put.
        const qsizetype diferenca = texto.size() - p.tamanho;
        p.tamanho = texto.size();
        if (diferenca != 0)
            for (qsizetype k = primeiro + 1; k < paragrafos_.size(); ++k)
                paragrafos_[k].noTexto += diferenca;
    }

    // The part with the replaced paragraphs in place; the rest is the original text.
    QString xml() const {
        // Copies the original between changed paragraphs and puts each new fragment where the old
        // paragraph stood. It relies on the paragraphs being in document order.
        QString r;
        qsizetype depois = 0;
        for (const Paragrafo& p : paragrafos_) {
            if (!p.mudou) continue;
            r += QStringView(xml_).mid(depois, p.inicio - depois);
            r += p.fragmento;
            depois = p.fim;
        }
        // A changed paragraph ends past position 0, so zero here means that none changed and the
        // original goes back as it is.
        if (depois == 0) return xml_;
        r += QStringView(xml_).mid(depois);
        return r;
    }

private:
    // Keeps a match from running from the end of one paragraph into the next. Since it takes up
    // one position, even an empty paragraph starts before the one after it.
    static constexpr QChar kSeparador = QChar(u'\0');
    struct Paragrafo {
        qsizetype inicio = 0;
        qsizetype fim = 0;
        // Start of the paragraph in the joined text, whereas `inicio` and `fim` are positions in
        // the part's XML.
        qsizetype noTexto = 0;
        // The paragraph's XML after replacement; empty and unused until `mudou` is set.
        QString fragmento;
        qsizetype tamanho = 0;
        bool mudou = false;
    };

    QString fragmentoDe(const Paragrafo& p) const {
        return p.mudou ? p.fragmento : xml_.mid(p.inicio, p.fim - p.inicio);
    }
    // The paragraph whose text holds the joined text's position `i`.
    qsizetype paragrafoEm(qsizetype i) const {
        // Finds the first paragraph that starts after `i` and steps back one. With starts 0 and 3,
        // position 1 gives paragraph 0 and position 3 gives paragraph 1. Starts are strictly
        // increasing, so there are no ties.
        const auto depois = std::upper_bound(paragrafos_.cbegin(), paragrafos_.cend(), i,
                                             [](qsizetype v, const Paragrafo& p) { return v < p.noTexto; });
        return (depois - paragrafos_.cbegin()) - 1;
    }

    QString xml_;
    QString tagTexto_;
    QList<Paragrafo> paragrafos_;
    QString juntos_;
};

} // namespace

QString DocumentosOffice::_substituirUnicosEmParagrafos(const QString& xml,
                                                        const QList<std::pair<QString, QString>>& trocas,
                                                        const QString& tagParagrafo, const QString& tagTexto) {
    // One index serves the whole list, so a text inserted by one replacement can be found, or
    // counted as a repeat, by the next. With an empty list the part comes back unchanged.
    ParagrafosIndexados indice(xml, tagParagrafo, tagTexto);
    for (const auto& [antigo, novo] : trocas)
        indice.substituirUnico(antigo, novo);
    return indice.xml();
}

// Turns text with light Markdown into Word paragraphs, one per line. "# " gives the title, "## "
// the first heading level and "### " the second, so "## Prazo" becomes "Prazo" in Heading1. A
// bullet is written as an ordinary character, not as a Word list. Only style ids are written: in
// an edited document their look comes from its own style sheet.
QString DocumentosOffice::_blocosWord(const QString& texto) {
    static const QRegularExpression marcador(u"^[-*]\\s+"_s);
    QString normalizado = texto;
    normalizado.replace(u"\r\n"_s, u"\n"_s);
    QString r;
    for (const QString& bruta : normalizado.split(u'\n')) {
        // Trimming removes indentation, so nested bullets end up at one level. It also means that
        // a lone "-" or "#" has no space after it and stays ordinary text.
        const QString linha = aparado(bruta);
        if (linha.isEmpty()) {
            r += u"<w:p/>"_s;
            continue;
        }
        QString estilo;
        QString escrito = linha;
        if (linha.startsWith(u"### "_s)) {
            estilo = u"Heading2"_s;
            escrito = linha.mid(4);
        } else if (linha.startsWith(u"## "_s)) {
            estilo = u"Heading1"_s;
            escrito = linha.mid(3);
        } else if (linha.startsWith(u"# "_s)) {
            estilo = u"Title"_s;
            escrito = linha.mid(2);
        } else if (const auto m = marcador.match(linha); m.hasMatch()) {
            estilo = u"ListParagraph"_s;
            // The whole marker with its spaces is replaced: for "-   item" the match is 4
            // characters long and the result is "• item".
            escrito = u"• "_s + linha.mid(m.capturedLength(0));
        }
        r += u"<w:p>"_s;
        if (!estilo.isEmpty()) r += u"<w:pPr><w:pStyle w:val=\""_s + estilo + u"\"/></w:pPr>"_s;
        r += u"<w:r><w:t xml:space=\"preserve\">"_s + _xml(escrito) + u"</w:t></w:r></w:p>"_s;
    }
    return r;
}

QByteArray DocumentosOffice::criarWord(const QString& conteudo, const QString& titulo) {
    if (aparado(conteudo).isEmpty()) falhar(u"O conteúdo do documento está vazio."_s);
    const QString blocos = _blocosWord(conteudo);
    // Content types, relationship targets and entry names below describe the same set of parts. A
    // part added to the package needs its type here and a relationship that leads to it, or Word
    // will not use it.
    const QString tipos =
        kDeclaracao + u"<Types xmlns=\""_s + kEsquema + u"/package/2006/content-types\">"_s + tiposPadrao() +
        sobrepor(u"/word/document.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"_s) +
        sobrepor(u"/word/styles.xml"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"_s) +
        sobrepor(u"/docProps/core.xml"_s, kTipoCore) + sobrepor(u"/docProps/app.xml"_s, kTipoApp) + u"</Types>"_s;
    // The page is A4 with one-inch margins, in twentieths of a point. The section properties must
    // be the last child of the body; editarWord later finds this element and inserts appended text
    // before it.
    const QString documento =
        kDeclaracao + u"<w:document xmlns:w=\""_s + kNsW + u"\"><w:body>"_s + blocos +
        u"<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        u"w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>"
        u"</w:body></w:document>"_s;
    return zip({
        {u"[Content_Types].xml"_s, tipos},
        {u"_rels/.rels"_s,
         _relacoes({{u"rId1"_s, kRelDoc + u"officeDocument"_s, u"word/document.xml"_s},
                    {u"rId2"_s, kEsquema + u"/package/2006/relationships/metadata/core-properties"_s,
                     u"docProps/core.xml"_s},
                    {u"rId3"_s, kRelDoc + u"extended-properties"_s, u"docProps/app.xml"_s}})},
        {u"word/document.xml"_s, documento},
        {u"word/_rels/document.xml.rels"_s, _relacoes({{u"rId1"_s, kRelDoc + u"styles"_s, u"styles.xml"_s}})},
        {u"word/styles.xml"_s, estilosWord()},
        {u"docProps/core.xml"_s, _propriedadesPrincipais(titulo)},
        {u"docProps/app.xml"_s, _propriedadesDoAplicativo(u"Microsoft Office Word"_s)},
    });
}

QByteArray DocumentosOffice::editarWord(const QByteArray& original, const Json& substituicoes,
                                        const QString& acrescentar) {
    _validarOriginal(original, u"documento"_s);
    const QList<Json> trocas = objetosDe(substituicoes);
    if (trocas.isEmpty() && aparado(acrescentar).isEmpty())
        falhar(u"Informe uma substituição ou um conteúdo para acrescentar."_s);
    PacoteZip pacote(original);
    std::optional<QString> texto = textoDaParte(pacote, u"word/document.xml"_s);
    if (!texto) falhar(u"DOCX sem document.xml."_s);
    QList<std::pair<QString, QString>> pares;
    for (const Json& t : trocas)
        pares.append({textoDe(json::campo(t, "antigo")), textoDe(json::campo(t, "novo"))});
    // Replacements run before the append, so the added text is not searched and cannot make an old
    // text count as repeated.
    QString xml = _substituirUnicosEmParagrafos(*texto, pares, u"w:p"_s, u"w:t"_s);
    if (!aparado(acrescentar).isEmpty()) {
        qsizetype onde = secaoDoCorpo(xml);
        // Sections exist but the last one sits inside a paragraph's properties, so the text goes
        // at the very end of the body. A document without any section properties is refused.
        if (onde < 0 && xml.contains(u"<w:sectPr"_s)) onde = xml.lastIndexOf(u"</w:body>"_s);
        if (onde < 0) falhar(u"DOCX sem seção editável."_s);
        xml.insert(onde, _blocosWord(acrescentar));
    }
    return pacote.reescrito({{u"word/document.xml"_s, xml.toUtf8()}});
}

// A "topicos" array wins even when it is empty; "conteudo" is read only when there is no such
// array. Array items are used as they are, while lines of "conteudo" lose a leading bullet, since
// _slide draws its own. Blank entries go first and the list is then cut to kMaisTopicos.
QStringList DocumentosOffice::_topicos(const Json& slide) {
    static const QRegularExpression marcador(u"^[-•]\\s*"_s);
    QStringList r;
    const Json* topicos = json::campo(slide, "topicos");
    if (topicos && topicos->is_array()) {
        for (const Json& t : *topicos) {
            const QString s = aparado(t.is_null() ? QString() : json::formaDeTexto(t));
            if (!s.isEmpty()) r << s;
        }
    } else {
        QString conteudo = textoDe(json::campo(slide, "conteudo"));
        conteudo.replace(u"\r\n"_s, u"\n"_s);
        for (const QString& bruta : conteudo.split(u'\n')) {
            QString linha = aparado(bruta);
            // The space after the marker is optional: both "- item" and "•item" give "item". A
            // line holding only a marker becomes empty here and is dropped by the next check.
            if (const auto m = marcador.match(linha); m.hasMatch()) linha = linha.mid(m.capturedLength(0));
            if (!linha.isEmpty()) r << linha;
        }
    }
    return r.mid(0, kMaisTopicos);
}

// Positions are in EMU, 914,400 to an inch. The box is centred across the slide: 685,800 on each
// side plus 10,820,400 makes the 12,192,000 set in criarPowerPoint. It ends at 1,600,200, above
// the content box that starts at 1,828,800. Changing the slide size means changing both boxes.
QString DocumentosOffice::_caixaDeTexto(const QString& titulo) {
    return u"<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Título\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
           u"<p:spPr><a:xfrm><a:off x=\"685800\" y=\"457200\"/><a:ext cx=\"10820400\" cy=\"1143000\"/></a:xfrm>"
           u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></p:spPr>"
           u"<p:txBody><a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"ctr\"/>"
           u"<a:lstStyle/><a:p><a:r><a:rPr lang=\"pt-BR\" sz=\"3200\" b=\"1\"/><a:t>"_s +
           _xml(titulo) + u"</a:t></a:r><a:endParaRPr lang=\"pt-BR\" sz=\"3200\"/></a:p></p:txBody></p:sp>"_s;
}

QString DocumentosOffice::_slide(const QString& titulo, const QStringList& topicos) {
    QString paragrafos;
    for (const QString& t : topicos)
        paragrafos += u"<a:p><a:pPr marL=\"342900\" indent=\"-285750\"><a:buChar char=\"•\"/></a:pPr><a:r>"
                      u"<a:rPr lang=\"pt-BR\" sz=\"2400\"/><a:t>"_s +
                      _xml(t) + u"</a:t></a:r><a:endParaRPr lang=\"pt-BR\" sz=\"2400\"/></a:p>"_s;
    // A text body must hold at least one paragraph, so a slide without topics gets an empty one.
    if (topicos.isEmpty()) paragrafos = u"<a:p><a:endParaRPr lang=\"pt-BR\" sz=\"2400\"/></a:p>"_s;
    return kDeclaracao + u"<p:sld xmlns:a=\""_s + kNsA + u"\" xmlns:r=\""_s + kNsR + u"\" xmlns:p=\""_s + kNsP +
           u"\"><p:cSld><p:spTree>"_s + gruposDoSlide() + _caixaDeTexto(titulo) +
           u"<p:sp><p:nvSpPr><p:cNvPr id=\"3\" name=\"Conteúdo\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
           u"<p:spPr><a:xfrm><a:off x=\"914400\" y=\"1828800\"/><a:ext cx=\"10363200\" cy=\"4114800\"/></a:xfrm>"
           u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/><a:ln><a:noFill/></a:ln></p:spPr>"
           u"<p:txBody><a:bodyPr wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"t\"/>"
           u"<a:lstStyle/>"_s +
           paragrafos + u"</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>"_s;
}

QByteArray DocumentosOffice::criarPowerPoint(const Json& slides, const QString& titulo) {
    // The array check comes first because size and emptiness are only meaningful for a list of
    // slides.
    if (!slides.is_array() || slides.empty() || slides.size() > size_t(kMaisSlides))
        falhar(u"Informe entre 1 e 200 slides."_s);
    QList<std::pair<QString, QString>> partes;
    QString listaDeSlides;
    QList<std::array<QString, 3>> relacoes{
        {u"rId1"_s, kRelDoc + u"slideMaster"_s, u"slideMasters/slideMaster1.xml"_s}};
    QString sobreposicoes;
    const QString relacoesDoSlide =
        _relacoes({{u"rId1"_s, kRelDoc + u"slideLayout"_s, u"../slideLayouts/slideLayout1.xml"_s}});
    // Counts from 1 and names everything that belongs to a slide. After the loop it holds the
    // number of slides, which goes into the application properties.
    int n = 0;
    for (const Json& slide : slides) {
        ++n;
        const QString num = QString::number(n);
        const Json* t = json::campo(slide, "titulo");
        // Only a missing or null title gets the "Slide N" default; a blank one given on purpose
        // leaves the title box empty.
        const QString tituloDoSlide = aparado(!t || t->is_null() ? u"Slide "_s + num : json::formaDeTexto(*t));
        partes.append({u"ppt/slides/slide"_s + num + u".xml"_s, _slide(tituloDoSlide, _topicos(slide))});
        partes.append({u"ppt/slides/_rels/slide"_s + num + u".xml.rels"_s, relacoesDoSlide});
        // rId1 is taken by the master, so slides start at rId2, and the format requires slide ids
        // of 256 or more. Slide 3 is therefore slide3.xml with rId4 and id 258.
        const QString rid = u"rId"_s + QString::number(n + 1);
        listaDeSlides += u"<p:sldId id=\""_s + QString::number(255 + n) + u"\" r:id=\""_s + rid + u"\"/>"_s;
        relacoes.append({rid, kRelDoc + u"slide"_s, u"slides/slide"_s + num + u".xml"_s});
        sobreposicoes += sobrepor(u"/ppt/slides/slide"_s + num + u".xml"_s,
                                  u"application/vnd.openxmlformats-officedocument.presentationml.slide+xml"_s);
    }
    const QString tipos =
        kDeclaracao + u"<Types xmlns=\""_s + kEsquema + u"/package/2006/content-types\">"_s + tiposPadrao() +
        sobrepor(u"/ppt/presentation.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"_s) +
        sobrepor(u"/ppt/slideMasters/slideMaster1.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml"_s) +
        sobrepor(u"/ppt/slideLayouts/slideLayout1.xml"_s,
                 u"application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml"_s) +
        sobrepor(u"/ppt/theme/theme1.xml"_s, u"application/vnd.openxmlformats-officedocument.theme+xml"_s) +
        sobrepor(u"/docProps/core.xml"_s, kTipoCore) + sobrepor(u"/docProps/app.xml"_s, kTipoApp) + sobreposicoes +
        u"</Types>"_s;
    const QString apresentacao =
        kDeclaracao + u"<p:presentation xmlns:a=\""_s + kNsA + u"\" xmlns:r=\""_s + kNsR + u"\" xmlns:p=\""_s + kNsP +
        u"\"><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst><p:sldIdLst>"_s +
        listaDeSlides +
        u"</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\" type=\"screen16x9\"/>"
        u"<p:notesSz cx=\"6858000\" cy=\"9144000\"/><p:defaultTextStyle><a:defPPr><a:defRPr lang=\"pt-BR\"/>"
        u"</a:defPPr></p:defaultTextStyle></p:presentation>"_s;
    partes.append({u"[Content_Types].xml"_s, tipos});
    partes.append({u"_rels/.rels"_s,
                   _relacoes({{u"rId1"_s, kRelDoc + u"officeDocument"_s, u"ppt/presentation.xml"_s},
                              {u"rId2"_s, kEsquema + u"/package/2006/relationships/metadata/core-properties"_s,
                               u"docProps/core.xml"_s},
                              {u"rId3"_s, kRelDoc + u"extended-properties"_s, u"docProps/app.xml"_s}})});
    partes.append({u"ppt/presentation.xml"_s, apresentacao});
    partes.append({u"ppt/_rels/presentation.xml.rels"_s, _relacoes(relacoes)});
    partes.append({u"ppt/slideMasters/slideMaster1.xml"_s, slideMestre()});
    partes.append({u"ppt/slideMasters/_rels/slideMaster1.xml.rels"_s,
                   _relacoes({{u"rId1"_s, kRelDoc + u"slideLayout"_s, u"../slideLayouts/slideLayout1.xml"_s},
                              {u"rId2"_s, kRelDoc + u"theme"_s, u"../theme/theme1.xml"_s}})});
    partes.append({u"ppt/slideLayouts/slideLayout1.xml"_s, layoutDoSlide()});
    partes.append({u"ppt/slideLayouts/_rels/slideLayout1.xml.rels"_s,
                   _relacoes({{u"rId1"_s, kRelDoc + u"slideMaster"_s, u"../slideMasters/slideMaster1.xml"_s}})});
    partes.append({u"ppt/theme/theme1.xml"_s, tema()});
    partes.append({u"docProps/core.xml"_s, _propriedadesPrincipais(titulo)});
    partes.append({u"docProps/app.xml"_s, _propriedadesDoAplicativo(u"Microsoft Office PowerPoint"_s, n)});
    return zip(partes);
}

QByteArray DocumentosOffice::editarPowerPoint(const QByteArray& original, const Json& substituicoes) {
    _validarOriginal(original, u"apresentação"_s);
    const QList<Json> trocas = objetosDe(substituicoes);
    if (trocas.isEmpty()) falhar(u"Informe ao menos uma substituição."_s);
    PacoteZip pacote(original);
    // Each slide's paragraphs indexed once, by the first replacement aimed at it.
    std::map<QString, ParagrafosIndexados> slides;
    for (const Json& t : trocas) {
        // The number picks the part slideN.xml by its name, which need not match the slide's
        // position in the presentation.
        const Json* s = json::campo(t, "slide");
        if (!s || !s->is_number()) falhar(u"O número do slide precisa começar em 1."_s);
        const double numero = std::trunc(s->get<double>());
        // Written as a negated range so that a value that is not a number is refused too. Checking
        // before the conversion to an integer keeps it in range; a fraction has already been cut,
        // so 2.7 means slide 2.
        if (!(numero >= 1 && numero <= kMaisSlides)) falhar(u"O número do slide precisa começar em 1."_s);
        const QString num = QString::number(qint64(numero));
        const QString parte = u"ppt/slides/slide"_s + num + u".xml"_s;
        auto it = slides.find(parte);
        if (it == slides.end()) {
            const std::optional<QString> lido = textoDaParte(pacote, parte);
            if (!lido) falhar(u"Não achei o slide "_s + num + u"."_s);
            // The index is built inside the map and stays there, so later replacements on this
            // slide see the earlier ones and the part is not read from the package again.
            it = slides.try_emplace(parte, *lido, u"a:p"_s, u"a:t"_s).first;
        }
        it->second.substituirUnico(textoDe(json::campo(t, "antigo")), textoDe(json::campo(t, "novo")));
    }
    QList<std::pair<QString, QByteArray>> editadas;
    // Holds only slides that some replacement named. This is reached once every request has
    // succeeded.
    for (const auto& [parte, indice] : slides)
        editadas.append({parte, indice.xml().toUtf8()});
    return pacote.reescrito(editadas);
}
