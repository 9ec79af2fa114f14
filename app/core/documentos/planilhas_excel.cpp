/*
 * Writes XLSX workbooks from JSON: criar builds a one-sheet file out of rows of values, and editar
 * changes single cells of an existing one. Both paths turn values into cell XML through
 * celulaParaTeste, so formulas pass the same check, foraDaPastaDeTrabalho, before they are
 * written. When editing, _caminhoDaAba finds the part that holds the sheet, _editarFolha rebuilds
 * its row grid as a new string, and the package is written again with that part replaced. Errors
 * found here leave through falhar as json::ErroDeFormato, before any result is returned. State
 * kept between calls is limited to constant tables and a per-thread cache of attribute patterns.
 */
#include "core/documentos/planilhas_excel.h"

#include "core/documentos/documentos_office.h"
#include "core/documentos/pacote_zip.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kDeclaracao = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"_s;
const QString kNsPlanilha = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"_s;
// Ends with a slash because criar appends the kind of relationship to it, such as "worksheet" or
// "styles".
const QString kRelDoc = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"_s;

// Being noreturn, it lets callers read an optional right after the check that calls it, and lets
// _caminhoDaAba end without a return value.
[[noreturn]] void falhar(const QString& mensagem) {
    throw json::ErroDeFormato(mensagem.toStdString());
}

// The functions a formula written here may call: arithmetic, statistics, text, dates, logic,
// lookups and finance inside the workbook. Anything else (a function that fetches from the
// network, runs a program, builds a reference from text or reads the file's path) is not one.
const QSet<QString>& funcoesPermitidas() {
    // Built on the first call and then shared. The lookup is exact, so names here are in upper
    // case and without the file-format prefixes; the caller converts its name to that form first.
    static const QSet<QString> nomes = [] {
        // Each piece of the literal but the last ends with a space, since adjacent pieces are
        // joined as they stand. Losing the one after CHOOSE would give CHOOSECLEAN, and both
        // CHOOSE and CLEAN would then be refused.
        const QString todos =
            u"ABS AGGREGATE AND AVERAGE AVERAGEA AVERAGEIF AVERAGEIFS CEILING CEILING.MATH CHAR CHOOSE "
            u"CLEAN CODE COLUMN COLUMNS CONCAT CONCATENATE CORREL COUNT COUNTA COUNTBLANK COUNTIF "
            u"COUNTIFS DATE DATEDIF DATEVALUE DAY DAYS EDATE EOMONTH EVEN EXACT EXP FALSE FILTER FIND "
            u"FLOOR FLOOR.MATH FV HLOOKUP HOUR IF IFERROR IFNA IFS INDEX INT IRR ISBLANK ISERROR ISEVEN "
            u"ISLOGICAL ISNA ISNUMBER ISODD ISTEXT LARGE LEFT LEN LN LOG LOG10 LOOKUP LOWER MATCH MAX "
            u"MAXA MAXIFS MEDIAN MID MIN MINA MINIFS MINUTE MOD MODE MODE.SNGL MONTH N NA NETWORKDAYS NOT "
            u"NOW NPER NPV ODD OR PERCENTILE PERCENTILE.INC PI PMT POWER PRODUCT PROPER PV QUARTILE "
            u"QUARTILE.INC QUOTIENT RAND RANDBETWEEN RANK RANK.EQ RATE REPLACE REPT RIGHT ROUND ROUNDDOWN "
            u"ROUNDUP ROW ROWS SEARCH SECOND SEQUENCE SIGN SMALL SORT SQRT STDEV STDEV.P STDEV.S "
            u"SUBSTITUTE SUBTOTAL SUM SUMIF SUMIFS SUMPRODUCT SWITCH T TEXT TEXTJOIN TIME TODAY TRANSPOSE "
            u"TRIM TRUE TRUNC UNIQUE UPPER VALUE VAR VAR.P VAR.S VLOOKUP WEEKDAY WEEKNUM WORKDAY XLOOKUP "
            u"XMATCH XOR YEAR"_s;
        const QStringList lista = todos.split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(lista.cbegin(), lista.cend());
    }();
    return nomes;
}

// Why a formula reaches outside the workbook, or none when it stays inside: every function
// is one of funcoesPermitidas, and every reference is a cell, a range, a name or a sheet of
// this workbook. Another workbook ("[1]", "'[x.xlsx]S'!A1", "'C:\\…'!A1", "Livro.xlsx!Nome"),
// an address ("'http://…'!A1"), table brackets and the exchange form ("=cmd|' /c …'!A1") are
// refused; texts in double quotes are only texts.
std::optional<QString> foraDaPastaDeTrabalho(const QString& formula) {
    // Takes the formula with or without its leading "=": celulaParaTeste passes it with the sign,
    // celulaDeFormula without.
    const QString f = formula.startsWith(u'=') ? formula.mid(1) : formula;
    const qsizetype n = f.size();
    auto letra = [](QChar c) { return c.isLetter() || c == u'_' || c == u'\\'; };
    auto deNome = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\'; };
    // The header does not advance i, so every branch must either return or move past at least one
    // character, or the loop never ends. The name branch keeps this because whatever letra
    // accepts, deNome accepts too.
    for (qsizetype i = 0; i < n;) {
        const QChar c = f[i];
        if (c == u'"') {
            for (++i; i < n; ++i)
                if (f[i] == u'"') {
                    // A doubled quote is an escaped quote inside the text, so it is skipped as a
                    // pair and the text goes on: "a""b" is one text of a"b. A single quote ends
                    // it, leaving i on that quote for the increment below.
                    if (i + 1 < n && f[i + 1] == u'"')
                        ++i;
                    else
                        break;
                }
            if (i >= n) return u"texto sem aspas de fechamento"_s;
            ++i;
        } else if (c == u'\'') {
            // A quoted sheet name: of this workbook only, and followed by "!".
            QString nome;
            for (++i; i < n; ++i) {
                if (f[i] == u'\'') {
                    // The same doubling rule as for texts, but here the name is collected with its
                    // quote restored, so that the check below and the message see the real name.
                    if (i + 1 < n && f[i + 1] == u'\'') {
                        nome += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                nome += f[i];
            }
            if (i >= n) return u"nome de aba sem aspas de fechamento"_s;
            ++i;
            if (i >= n || f[i] != u'!') return u"texto entre aspas simples que não é uma aba"_s;
            // Brackets, slashes, backslashes and colons mark a file or an address, and _nomeDaAba
            // refuses them in sheet names too. 'Vendas 2024'!A1 passes this check, while a quoted
            // name holding a path or a bracketed file does not.
            for (const QChar x : nome)
                if (x == u'[' || x == u']' || x == u'/' || x == u'\\' || x == u':')
                    return u"referência a outro arquivo ou endereço: '"_s + nome + u"'"_s;
        } else if (c == u'|') {
            return u"troca dinâmica de dados com outro programa"_s;
        } else if (c == u'[' || c == u']') {
            return u"referência entre colchetes (outra pasta de trabalho ou tabela)"_s;
        } else if (letra(c)) {
            // A word may be a function, a sheet, a defined name or a cell; what comes after it
            // decides. With "(" it is a call, with "!" it is a sheet or a workbook, and otherwise
            // it is let through.
            const qsizetype inicio = i;
            while (i < n && deNome(f[i]))
                ++i;
            const QString nome = f.mid(inicio, i - inicio);
            // Looks past spaces without moving i, so that "SUM (A1)" is still checked as a call.
            qsizetype j = i;
            while (j < n && f[j] == u' ')
                ++j;
            if (j < n && f[j] == u'(') {
                QString funcao = nome.toUpper();
                // Newer functions are stored with these prefixes, sometimes both, and the order of
                // the list matters: "_xlfn._xlws.FILTER" loses the first, then the second, and is
                // looked up as FILTER. Only the lookup name is cut; the formula keeps its
                // prefixes.
                for (const QString& prefixo : {u"_XLFN."_s, u"_XLWS."_s})
                    if (funcao.startsWith(prefixo)) funcao = funcao.mid(prefixo.size());
                if (!funcoesPermitidas().contains(funcao))
                    return u"função fora da lista permitida: "_s + nome;
            } else if (i < n && f[i] == u'!' && nome.contains(u'.')) {
                return u"nome de outra pasta de trabalho: "_s + nome;
            }
        } else {
            // Digits, operators, "$", commas, parentheses and the "!" after a sheet name carry no
            // check of their own and are passed one character at a time.
            ++i;
        }
    }
    return std::nullopt;
}

// Stores the text inside the cell itself (inlineStr), so no shared string table has to be created
// or kept in step. Here, as in the other cell writers, estilo is either empty or a whole attribute
// with its leading space, such as s="3", because it is pasted directly after the reference.
QString textoEmLinha(const QString& r, const QString& estilo, const QString& texto) {
    // Without xml:space="preserve" a reader may drop spaces at the ends of the text, so it is
    // added when trimming would change the text.
    const bool preservar = texto.trimmed() != texto;
    return u"<c r=\""_s + r + u'"' + estilo + u" t=\"inlineStr\"><is><t"_s +
           (preservar ? u" xml:space=\"preserve\""_s : QString()) + u'>' + PlanilhasExcel::_xml(texto) +
           u"</t></is></c>"_s;
}

// The file format keeps formulas without the leading "=", so "=SUM(A1:A2)" is stored as
// SUM(A1:A2). The check comes before escaping, as it must see the quotes and signs as they were
// typed. The value is left empty since no result is calculated here.
QString celulaDeFormula(const QString& r, const QString& estilo, const QString& bruta) {
    QString f = bruta.trimmed();
    if (f.startsWith(u'=')) f.remove(0, 1);
    if (f.isEmpty()) falhar(u"A fórmula está vazia."_s);
    if (const auto motivo = foraDaPastaDeTrabalho(f))
        falhar(u"A fórmula de "_s + r + u" foi recusada ("_s + *motivo +
               u"): só funções de cálculo e referências desta pasta de trabalho são aceitas."_s);
    return u"<c r=\""_s + r + u'"' + estilo + u"><f>"_s + PlanilhasExcel::_xml(f) + u"</f><v></v></c>"_s;
}

// One row of the grid while _editarFolha works on it. Cells stay as XML text, so those that no
// change touches are written back as they were read, apart from a reference filled in where it was
// missing.
struct Linha {
    // Raw text between the element's name and its end, with its leading space and the row number
    // included; it is pasted back directly after the name.
    QString atributos;
    // Cell reference to the cell's XML, in insertion order.
    QList<std::pair<QString, QString>> celulas;
    // Set once a change names this row, even if nothing ends up different. It decides whether an
    // empty row is dropped and whether the "spans" attribute is removed.
    bool mudou = false;

    qsizetype indice(const QString& ref) const {
        for (qsizetype i = 0; i < celulas.size(); ++i)
            if (celulas[i].first == ref) return i;
        return -1;
    }
    // Replaces in place or appends, so a reference occurs once per row and the last XML given for
    // it wins. Appended cells may be out of column order until _editarFolha sorts them.
    void por(const QString& ref, const QString& xml) {
        const qsizetype i = indice(ref);
        if (i >= 0) celulas[i].second = xml;
        else celulas.append({ref, xml});
    }
};

// Captures the column letters and the row number. Rows start at 1 with no leading zero, so A0 and
// A01 fail, as do $A$1 and ranges. With at most seven digits, the row always fits the integer it
// is read into.
const QRegularExpression& reReferencia() {
    static const QRegularExpression re(u"^([A-Z]{1,3})([1-9][0-9]{0,6})$"_s);
    return re;
}

} // namespace

QString PlanilhasExcel::_xml(const QString& texto) {
    // Control characters that XML cannot hold are dropped; the rest is escaped.
    return DocumentosOffice::_xml(texto);
}

// Column numbers count from 1 and have no zero digit, hence the subtraction before both the
// remainder and the division. For 28: 27 % 26 = 1 gives B, 27 / 26 = 1 gives A, so "AB"; for 26,
// 25 gives Z and the rest is 0. Zero or less gives an empty string.
QString PlanilhasExcel::_coluna(int numero) {
    QString r;
    while (numero > 0) {
        const int resto = (numero - 1) % 26;
        r.prepend(QChar(u'A' + resto));
        numero = (numero - 1) / 26;
    }
    return r;
}

// Inverse of _coluna that also takes a whole reference, stopping at the first character outside A
// to Z: "AB12" gives 1, then 1 * 26 + 2 = 28. Lower case counts as no column and gives 0, so
// callers convert to upper case first.
int PlanilhasExcel::_indiceDaColuna(const QString& referencia) {
    int n = 0;
    for (const QChar c : referencia) {
        if (c < u'A' || c > u'Z') break;
        n = n * 26 + (c.unicode() - u'A' + 1);
        // Stops before the next multiplication could overflow on a long run of letters, as
        // references read from a file are not checked against reReferencia.
        if (n > 1'000'000) break;
    }
    return n;
}

// A blank name becomes "Planilha1" instead of failing. Trimming comes first, so outer spaces do
// not count towards the 31 characters.
QString PlanilhasExcel::_nomeDaAba(const QString& nome) {
    static const QRegularExpression proibidos(u"[\\\\/*?:\\[\\]]"_s);
    const QString aparado = nome.trimmed();
    const QString r = aparado.isEmpty() ? u"Planilha1"_s : aparado;
    if (r.size() > 31 || proibidos.match(r).hasMatch())
        falhar(u"O nome da aba deve ter até 31 caracteres e não pode conter \\ / * ? : [ ]."_s);
    return r;
}

// Writes one cell from either a formula or a value. A non-null formula pointer wins, and valor is
// then never read; otherwise valor must point to a value. Callers deal with JSON null values
// themselves, as a gap in _montarFolha and as a removal in _editarFolha.
QString PlanilhasExcel::celulaParaTeste(const QString& r, const Json* formula, const Json* valor,
                                        const QString& estilo) {
    // A JSON null is turned into empty text so that celulaDeFormula rejects it as an empty
    // formula.
    if (formula) return celulaDeFormula(r, estilo, formula->is_null() ? QString() : json::formaDeTexto(*formula));
    const Json& v = *valor;
    if (v.is_number_integer() || v.is_number_unsigned())
        return u"<c r=\""_s + r + u'"' + estilo + u"><v>"_s + QString::fromStdString(v.dump()) + u"</v></c>"_s;
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d)) falhar(u"Valor numérico inválido em "_s + r + u"."_s);
        // Uses the fewest digits that read back as the same double, so 0.1 stays "0.1". A whole
        // float such as 3.0 would come out as "3" and gets ".0" added; forms with an exponent are
        // left alone.
        QString texto = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (std::trunc(d) == d && !texto.contains(u'.') && !texto.contains(u'e')) texto += u".0"_s;
        return u"<c r=\""_s + r + u'"' + estilo + u"><v>"_s + texto + u"</v></c>"_s;
    }
    if (v.is_boolean())
        return u"<c r=\""_s + r + u'"' + estilo + u" t=\"b\"><v>"_s + (v.get<bool>() ? u"1"_s : u"0"_s) +
               u"</v></c>"_s;
    const QString texto = json::formaDeTexto(v);
    // A text the model copied from elsewhere that begins with "=" is a formula only when it
    // stays inside the workbook; otherwise it is kept as the text it is.
    if (texto.startsWith(u'=') && texto.size() > 1 && !foraDaPastaDeTrabalho(texto))
        return celulaDeFormula(r, estilo, texto);
    return textoEmLinha(r, estilo, texto);
}

// Positions come from counting, not from what is written: a null value still uses up its column,
// and a row that is not an array still uses up its number. So [[1, null, 2], null, ["x"]] gives
// A1, C1 and A3, with the range A1:C3.
QString PlanilhasExcel::_montarFolha(const Json& linhas) {
    QString dados;
    int maiorColuna = 0;
    qsizetype numero = 0;
    for (const Json& linha : linhas) {
        ++numero;
        if (!linha.is_array()) continue;
        QString celulas;
        int coluna = 0;
        for (const Json& valor : linha) {
            ++coluna;
            if (valor.is_null()) continue;
            // Tested after the null check, so nulls beyond the limit do not fail; only a value
            // that would be written there does.
            if (coluna > kMaisColunas) falhar(u"A planilha passou do limite de colunas."_s);
            celulas += celulaParaTeste(_coluna(coluna) + QString::number(numero), nullptr, &valor);
            maiorColuna = std::max(maiorColuna, coluna);
        }
        if (!celulas.isEmpty())
            dados += u"<row r=\""_s + QString::number(numero) + u"\">"_s + celulas + u"</row>"_s;
    }
    // Runs from A1 to the widest column written and the last row given, counting empty rows at the
    // end. With no rows or values the fallbacks give A1:A1.
    const QString dimensao = u"A1:"_s + (maiorColuna ? _coluna(maiorColuna) : u"A"_s) +
                             QString::number(std::max<qsizetype>(1, qsizetype(linhas.size())));
    return kDeclaracao + u"<worksheet xmlns=\""_s + kNsPlanilha + u"\"><dimension ref=\""_s + dimensao +
           u"\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
           u"<sheetData>"_s +
           dados + u"</sheetData></worksheet>"_s;
}

// Anything but an array of rows gives an empty sheet. The parts refer to one another by name: the
// paths in the content types, the relationship targets and the zip entries must agree, and the
// sheet's rId1 must be the id of the worksheet relationship. Renaming one means changing the
// others.
QByteArray PlanilhasExcel::criar(const Json& linhas, const QString& aba) {
    const QString nome = _nomeDaAba(aba);
    const QString folha = _montarFolha(linhas.is_array() ? linhas : Json::array());
    const QString tipos =
        kDeclaracao +
        u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        u"<Override PartName=\"/xl/workbook.xml\" "
        u"ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        u"<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        u"ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        u"<Override PartName=\"/xl/styles.xml\" "
        u"ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/></Types>"_s;
    const QString livro = kDeclaracao + u"<workbook xmlns=\""_s + kNsPlanilha +
                          u"\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          u"<sheets><sheet name=\""_s +
                          _xml(nome) + u"\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"_s;
    // One font, fill, border and cell format: the minimum for cells that name no style, which take
    // format 0.
    const QString estilos =
        kDeclaracao + u"<styleSheet xmlns=\""_s + kNsPlanilha +
        u"\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        u"<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
        u"<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
        u"<cellXfs count=\"1\"><xf xfId=\"0\"/></cellXfs></styleSheet>"_s;
    return DocumentosOffice::zip({
        {u"[Content_Types].xml"_s, tipos},
        {u"_rels/.rels"_s,
         DocumentosOffice::_relacoes({{u"rId1"_s, kRelDoc + u"officeDocument"_s, u"xl/workbook.xml"_s}})},
        {u"xl/workbook.xml"_s, livro},
        {u"xl/_rels/workbook.xml.rels"_s,
         DocumentosOffice::_relacoes({{u"rId1"_s, kRelDoc + u"worksheet"_s, u"worksheets/sheet1.xml"_s},
                                      {u"rId2"_s, kRelDoc + u"styles"_s, u"styles.xml"_s}})},
        {u"xl/styles.xml"_s, estilos},
        {u"xl/worksheets/sheet1.xml"_s, folha},
    });
}

// Returns the value as it stands in the XML, with entities still escaped; a caller comparing it
// with user text must decode it, as _caminhoDaAba does for sheet names. An absent attribute gives
// none, whereas a present but empty one gives an empty string.
std::optional<QString> PlanilhasExcel::_atributo(const QString& atributos, const QString& nome) {
    // The name stands on its own: "r" is not the end of another attribute's name. A grid of
    // many cells asks for the same few names: each is compiled once per thread.
    thread_local QHash<QString, QRegularExpression> compilados;
    auto it = compilados.constFind(nome);
    if (it == compilados.constEnd())
        it = compilados.insert(nome, QRegularExpression(u"(?<![\\w:.-])"_s + QRegularExpression::escape(nome) +
                                                        u"\\s*=\\s*[\"']([^\"']*)[\"']"_s));
    const auto m = it->match(atributos);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1);
}

// Goes from a sheet name to a part path in two steps: the workbook gives the sheet's relationship
// id, and the relationships give that id's target. Part names need not follow sheet order, so the
// position alone is not enough.
QString PlanilhasExcel::_caminhoDaAba(PacoteZip& pacote, const QString& aba) {
    const std::optional<QString> livro = DocumentosOffice::textoDaParte(pacote, u"xl/workbook.xml"_s);
    if (!livro) falhar(u"Arquivo XLSX sem workbook."_s);
    static const QRegularExpression folha(u"<sheet\\b([^>]*)/?>"_s);
    QStringList atributos;
    for (auto it = folha.globalMatch(*livro); it.hasNext();)
        atributos << it.next().captured(1);
    if (atributos.isEmpty()) falhar(u"Arquivo XLSX sem planilhas."_s);
    const QString procurado = aba.trimmed().toLower();
    qsizetype posicao = -1;
    // No name means the first sheet listed. Otherwise the search below ignores case and stops at
    // the first match.
    if (procurado.isEmpty()) posicao = 0;
    for (qsizetype i = 0; posicao < 0 && i < atributos.size(); ++i)
        if (DocumentosOffice::desxml(_atributo(atributos[i], u"name"_s).value_or(QString())).toLower() ==
            procurado)
            posicao = i;
    if (posicao < 0) falhar(u"Não achei a aba \""_s + aba + u"\"."_s);
    const std::optional<QString> id = _atributo(atributos[posicao], u"r:id"_s);
    // With no relationship id, falls back on the usual naming by position: the second sheet gives
    // xl/worksheets/sheet2.xml.
    if (!id) return u"xl/worksheets/sheet"_s + QString::number(posicao + 1) + u".xml"_s;
    const std::optional<QString> rels =
        DocumentosOffice::textoDaParte(pacote, u"xl/_rels/workbook.xml.rels"_s);
    if (!rels) falhar(u"Workbook sem relações."_s);
    static const QRegularExpression relacao(u"<Relationship\\b([^>]*)/?>"_s);
    for (auto it = relacao.globalMatch(*rels); it.hasNext();) {
        const QString a = it.next().captured(1);
        if (_atributo(a, u"Id"_s) != id) continue;
        const QString alvo = _atributo(a, u"Target"_s).value_or(QString());
        // A target with a leading slash counts from the package root, and zip entries have no such
        // slash. Other targets are relative to the xl folder, so "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml"; one that already begins with "xl/" is kept.
        if (alvo.startsWith(u'/')) return alvo.mid(1);
        if (alvo.startsWith(u"xl/"_s)) return alvo;
        return u"xl/"_s + alvo;
    }
    falhar(u"Não achei o arquivo da aba \""_s + aba + u"\"."_s);
}

// Reads the grid into rows keyed by number, applies the changes in order, then writes the grid
// again between the untouched text before and after it. An invalid change throws before anything
// is returned, so no partly edited sheet comes out.
QString PlanilhasExcel::_editarFolha(const QString& xml, const Json& alteracoes) {
    const QList<ElementoXml> grades = DocumentosOffice::_elementos(xml, u"sheetData");
    if (grades.isEmpty()) falhar(u"A planilha não possui uma grade editável."_s);
    const ElementoXml grade = grades.front();
    // A sorted map, so rows added by a change come out in ascending order wherever they were
    // inserted. If the file repeats a row number, the later row replaces the earlier.
    QMap<qint64, Linha> linhas;
    // Rows and cells may leave out their reference: a row then follows the one before it, and
    // a cell the cell before it, as the format says; they are written back with it.
    qint64 anterior = 0;
    for (const ElementoXml& row : DocumentosOffice::_elementos(xml, u"row", grade.fimDaAbertura, grade.inicioDoFecho)) {
        // Skips the four characters of the element's opening and name. The length then leaves out
        // the closing ">" or, for an empty row, "/>", so that attributes can be written back with
        // either ending.
        const qsizetype fimDoNome = row.inicio + 4;
        QString atributos = xml.mid(fimDoNome, row.fimDaAbertura - fimDoNome - (row.vazio ? 2 : 1));
        bool ok = false;
        // A missing or unreadable number counts as left out: after row 5, such a row becomes 6.
        qint64 numero = _atributo(atributos, u"r"_s).value_or(QString()).toLongLong(&ok);
        if (!ok || numero < 1) {
            numero = anterior + 1;
            atributos = u" r=\""_s + QString::number(numero) + u'"' + atributos;
        }
        anterior = numero;
        Linha linha;
        linha.atributos = atributos;
        int coluna = 0;
        for (const ElementoXml& c : DocumentosOffice::_elementos(xml, u"c", row.fimDaAbertura, row.inicioDoFecho)) {
            QString celula = xml.mid(c.inicio, c.fim - c.inicio);
            const QString abertura = xml.mid(c.inicio + 2, c.fimDaAbertura - c.inicio - 2);
            QString ref = _atributo(abertura, u"r"_s).value_or(QString()).toUpper();
            if (ref.isEmpty()) {
                ref = _coluna(coluna + 1) + QString::number(numero);
                // Position 2 is right after the element's one-letter name, where the first
                // attribute goes.
                celula.insert(2, u" r=\""_s + ref + u'"');
            }
            // Taken from the reference, not counted up, so that a cell without one after D2
            // becomes E2 even when earlier columns were skipped.
            coluna = _indiceDaColuna(ref);
            linha.por(ref, celula);
        }
        linhas.insert(numero, linha);
    }
    // Changes build on one another: a later one for the same cell sees and replaces the result of
    // an earlier one.
    for (const Json& alteracao : alteracoes) {
        const Json* c = json::campo(alteracao, "celula");
        const QString ref = (c && !c->is_null() ? json::formaDeTexto(*c) : QString()).trimmed().toUpper();
        const auto m = reReferencia().match(ref);
        if (!m.hasMatch()) falhar(u"Célula inválida: \""_s + ref + u"\". Use A1, B2, C3…"_s);
        const qint64 numero = m.captured(2).toLongLong();
        // A new row starts as changed and empty, so a change that only clears a cell in a row the
        // file lacks adds nothing to the output.
        if (!linhas.contains(numero)) linhas.insert(numero, Linha{u" r=\""_s + QString::number(numero) + u'"', {}, true});
        Linha& linha = linhas[numero];
        linha.mudou = true;
        const qsizetype i = linha.indice(ref);
        // A changed cell keeps its style.
        QString estilo;
        if (i >= 0) {
            const QString& antiga = linha.celulas[i].second;
            // Only the opening tag is searched, so nothing inside the cell can be taken for its
            // style. The style is copied out here because the old XML is about to be replaced.
            const qsizetype fim = antiga.indexOf(u'>');
            if (const auto s = _atributo(antiga.left(fim), u"s"_s)) estilo = u" s=\""_s + *s + u'"';
        }
        // A "formula" key writes a formula even when its value is null (which fails as empty).
        const Json* formula = alteracao.is_object() && alteracao.contains("formula") ? &alteracao.at("formula") : nullptr;
        const Json* valor = json::campo(alteracao, "valor");
        // The formula wins when a change has both keys. With neither, or with a null value, the
        // cell is removed together with its style.
        if (formula) {
            linha.por(ref, celulaParaTeste(ref, formula, nullptr, estilo));
        } else if (!valor || valor->is_null()) {
            if (i >= 0) linha.celulas.removeAt(i);
        } else {
            linha.por(ref, celulaParaTeste(ref, nullptr, valor, estilo));
        }
    }
    QString grelha;
    int menorColuna = 0;
    int maiorColuna = 0;
    // Zero means not set yet for these bounds, which works because rows and columns start at 1.
    qint64 menorLinha = 0;
    qint64 maiorLinha = 0;
    // "spans" records which columns a row uses and may be left out. A change can make it false, so
    // changed rows lose it and the others keep it.
    static const QRegularExpression extensao(u"\\s+spans\\s*=\\s*\"[^\"]*\""_s);
    for (auto it = linhas.begin(); it != linhas.end(); ++it) {
        Linha& linha = it.value();
        if (linha.celulas.isEmpty()) {
            // A row that was empty in the file keeps its height and style; one the edit
            // emptied is left out.
            if (!linha.mudou) grelha += u"<row"_s + linha.atributos + u"/>"_s;
            continue;
        }
        // Cells must be in column order within a row, while new ones were appended at the end. The
        // comparison uses column numbers because text order would put AA before Z.
        std::stable_sort(linha.celulas.begin(), linha.celulas.end(), [](const auto& a, const auto& b) {
            return _indiceDaColuna(a.first) < _indiceDaColuna(b.first);
        });
        QString atributos = linha.atributos;
        if (linha.mudou) atributos.remove(extensao);
        grelha += u"<row"_s + atributos + u'>';
        for (const auto& [ref, celula] : linha.celulas) {
            grelha += celula;
            const int col = _indiceDaColuna(ref);
            menorColuna = menorColuna ? std::min(menorColuna, col) : col;
            maiorColuna = std::max(maiorColuna, col);
        }
        grelha += u"</row>"_s;
        menorLinha = menorLinha ? std::min(menorLinha, it.key()) : it.key();
        maiorLinha = std::max(maiorLinha, it.key());
    }
    // An empty grid closes itself, so its "/>" is swapped for ">" to make room for rows and the
    // closing tag added below.
    const QString abertura = grade.vazio ? xml.mid(grade.inicio, grade.fim - grade.inicio - 2) + u'>'
                                         : xml.mid(grade.inicio, grade.fimDaAbertura - grade.inicio);
    QString r = xml.left(grade.inicio) + abertura + grelha + u"</sheetData>"_s + xml.mid(grade.fim);
    // The used range follows the cells.
    static const QRegularExpression dimensao(u"(<dimension\\b[^>]*\\bref\\s*=\\s*\")([^\"]*)(\")"_s);
    if (maiorColuna > 0) {
        // The smallest box around the written cells: with cells at B2 and D5 it is B2:D5, and for
        // a single cell just B2. If no cell is left, the old range stays.
        const QString ref = _coluna(menorColuna) + QString::number(menorLinha) +
                            (menorColuna == maiorColuna && menorLinha == maiorLinha
                                 ? QString()
                                 : u':' + _coluna(maiorColuna) + QString::number(maiorLinha));
        const auto m = dimensao.match(r);
        // Text before the grid was copied unchanged, so the grid's old start still holds in the
        // new string. Only a dimension element ahead of it is updated.
        if (m.hasMatch() && m.capturedStart(0) < grade.inicio) r.replace(m.capturedStart(2), m.capturedLength(2), ref);
    }
    return r;
}

// The size and the list of changes are checked before the package is opened, so bad input fails
// early. The sheet is located and read first, and the package is rewritten only after every change
// has been applied.
QByteArray PlanilhasExcel::editar(const QByteArray& original, const Json& alteracoes, const QString& aba) {
    if (original.isEmpty() || original.size() > kMaiorArquivo) falhar(u"A planilha está vazia ou passa de 20 MB."_s);
    if (!alteracoes.is_array() || alteracoes.empty()) falhar(u"Informe ao menos uma célula para editar."_s);
    PacoteZip pacote(original);
    const QString parte = _caminhoDaAba(pacote, aba);
    const std::optional<QString> folha = DocumentosOffice::textoDaParte(pacote, parte);
    if (!folha)
        falhar(u"Não achei a aba "_s + (aba.trimmed().isEmpty() ? u"inicial"_s : u'"' + aba + u'"') + u"."_s);
    return pacote.reescrito({{parte, _editarFolha(*folha, alteracoes).toUtf8()}});
}
