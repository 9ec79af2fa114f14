// Word, PowerPoint and Excel files written and edited here, opened again by other readers:
// Python's zipfile (entry checksums) and ElementTree (well-formed XML, and what a reader finds
// in the parts), LibreOffice (the text, cells and slides an office suite shows), and this
// program's own document reader.

#include "core/documentos/documentos.h"
#include "core/documentos/documentos_office.h"
#include "core/documentos/pacote_zip.h"
#include "core/documentos/planilhas_excel.h"

#include "apoio/impressao.h"
#include "apoio/leitor_office.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Opens the package on standard input, checks every entry's checksum, parses every XML part
// and prints JSON: the entry names in order, and what `modo` reads from the parts.
const char* kLeitor = R"PY(
import io, json, re, sys, zipfile
import xml.etree.ElementTree as ET
modo = sys.argv[1]
z = zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()))
saida = {"crc": z.testzip(), "nomes": z.namelist(), "partes": {}}
arvores = {}
for n in z.namelist():
    dados = z.read(n)
    if n.endswith(".xml") or n.endswith(".rels"):
        arvores[n] = ET.fromstring(dados)
    saida["partes"][n] = dados.decode("utf-8", "replace")
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
P = "{http://schemas.openxmlformats.org/presentationml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
S = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
if modo == "docx":
    corpo = arvores["word/document.xml"].find(W + "body")
    itens = []
    for filho in corpo:
        if filho.tag == W + "p":
            estilo = filho.find(W + "pPr/" + W + "pStyle")
            itens.append([estilo.get(W + "val") if estilo is not None else "",
                          "".join(t.text or "" for t in filho.iter(W + "t"))])
        else:
            itens.append([filho.tag.replace(W, "w:"), ""])
    saida["paragrafos"] = itens
elif modo == "pptx":
    lista = arvores["ppt/presentation.xml"].find(P + "sldIdLst")
    saida["slides"] = [[s.get("id"), s.get(R + "id")] for s in lista]
    saida["textos"] = {}
    for n, arvore in arvores.items():
        if re.match(r"^ppt/slides/slide\d+\.xml$", n):
            saida["textos"][n] = ["".join(t.text or "" for t in p.iter(A + "t")) for p in arvore.iter(A + "p")]
elif modo == "xlsx":
    nome = sys.argv[2]
    folha = arvores[nome]
    linhas = []
    for row in folha.iter(S + "row"):
        celulas = []
        for c in row.iter(S + "c"):
            v = c.find(S + "v"); f = c.find(S + "f"); t = c.find(S + "is/" + S + "t")
            celulas.append({"r": c.get("r"), "t": c.get("t"), "s": c.get("s"),
                            "v": v.text if v is not None else None,
                            "f": f.text if f is not None else None,
                            "texto": t.text if t is not None else None,
                            "preserva": t is not None and t.get("{http://www.w3.org/XML/1998/namespace}space") == "preserve"})
        linhas.append({"r": row.get("r"), "celulas": celulas})
    saida["linhas"] = linhas
    d = folha.find(S + "dimension")
    saida["dimensao"] = d.get("ref") if d is not None else None
print(json.dumps(saida))
)PY";

// What the second reader found; fails the test when the package does not open there.
Json lerDeFora(const QByteArray& pacote, const QStringList& argumentos) {
    // EXPECT_ macros record a failure without leaving the function, so the explicit return below
    // is what keeps an empty program name from being started.
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    EXPECT_FALSE(python.isEmpty()) << "python3 is needed as the second reader";
    if (python.isEmpty()) return Json::object();
    QProcess p;
    // With -c, sys.argv[0] is "-c" itself, so the first item of argumentos arrives as sys.argv[1],
    // the script's modo. In xlsx mode a second item must follow, the full name of the sheet part
    // to list, because the script reads sys.argv[2].
    p.start(python, QStringList{u"-c"_s, QString::fromUtf8(kLeitor)} + argumentos);
    p.waitForStarted();
    p.write(pacote);
    // The script reads standard input until its end. Without closing the channel, read() would
    // keep waiting for more bytes and the wait below would run its full 60 seconds.
    p.closeWriteChannel();
    p.waitForFinished(60'000);
    const QByteArray erro = p.readAllStandardError();
    // A package that does not open, a part that is not well-formed or a part name that is not
    // there raises an exception in the script. Python then exits with 1, and its traceback becomes
    // the failure message here.
    EXPECT_EQ(p.exitCode(), 0) << erro.toStdString();
    const Json r = json::ler(p.readAllStandardOutput());
    // testzip returns the name of the first entry whose checksum does not match, or None, which
    // reaches this side as JSON null.
    EXPECT_TRUE(r.at("crc").is_null()) << "bad checksum in " << r.at("crc").dump();
    return r;
}

// Keeps the archive's own order, so comparing this list with a fixed one checks the order of the
// entries as well as their names.
QStringList nomesDe(const Json& lido) {
    QStringList r;
    for (const Json& n : lido.at("nomes"))
        r << json::qs(n);
    return r;
}

// Expected values are written as JSON literals and compared as parsed values, so line breaks and
// spacing between the items of a literal do not matter.
Json js(const char* texto) {
    return json::ler(std::string_view(texto));
}

// Turns the outcome of a call into one string, so that a single EXPECT_EQ checks both that it
// failed and with which message. A call that does not throw gives "(sem falha)", which no expected
// message equals. An exception that does not derive from std::exception passes through to the test
// framework.
std::string falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(sem falha)";
}

// The prefix is part of the text that what() returns for a format error, so a comparison with this
// result also fails for an error of another kind that carries the same words.
std::string formato(const QString& mensagem) {
    return "FormatException: " + mensagem.toStdString();
}

} // namespace

// One document goes through three readers: the Python script sees styles and raw parts, the office
// suite sees the paragraphs it shows, and lerBytes sees plain text.
TEST(DocumentosOffice, AWordDocumentOpensElsewhereWithItsStylesAndReadsBack) {
    // Each line probes one rule. "# " gives Title and "## " gives Heading1, with the inner run of
    // spaces kept. "- " and "* " both become a "• " paragraph. "####", a hyphen with no space
    // after it and a lone "#" stay ordinary text. The \x01 has no legal form in XML 1.0 and must
    // vanish, while the tab survives.
    const QString conteudo = u"# Relatório & <contas>\n\n## Seção   um\n- primeiro item\n* segundo\n#### quatro\n-sem "
                             u"espaço\n#\nTexto \"citado\" d'água\x01 com\ttab"_s;
    const QByteArray docx = DocumentosOffice::criarWord(conteudo, u"  Título & cia  "_s);
    const Json lido = lerDeFora(docx, {u"docx"_s});
    EXPECT_EQ(nomesDe(lido), (QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s,
                                         u"word/_rels/document.xml.rels"_s, u"word/styles.xml"_s,
                                         u"docProps/core.xml"_s, u"docProps/app.xml"_s}));
    // The pairs are style and text, in the order of the body's children. The script reports a
    // child that is not a paragraph by its tag, which is why the section properties close the
    // list.
    const Json esperado = js(R"J([["Title","Relatório & <contas>"],["",""],["Heading1","Seção   um"],
        ["ListParagraph","• primeiro item"],["ListParagraph","• segundo"],["","#### quatro"],["","-sem espaço"],
        ["","#"],["","Texto \"citado\" d'água com\ttab"],["w:sectPr",""]])J");
    EXPECT_EQ(lido.at("paragrafos"), esperado) << lido.at("paragrafos").dump();
    // The title is checked in the raw part, because parsed text would hide whether the ampersand
    // was escaped. The spaces around the title given to criarWord are gone.
    const QString core = json::qs(lido.at("partes").at("docProps/core.xml"));
    EXPECT_TRUE(core.contains(u"<dc:title>Título &amp; cia</dc:title>"_s)) << core.toStdString();
    EXPECT_TRUE(json::qs(lido.at("partes").at("word/styles.xml")).contains(u"w:styleId=\"ListParagraph\""_s));
    // When the helper returns nothing, this block is skipped and the checks by the other two
    // readers still decide the test.
    if (const auto office = apoio::lerNoOffice(docx, u"docx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        EXPECT_EQ(office->paragrafos,
                  (QStringList{u"Relatório & <contas>"_s, u""_s, u"Seção   um"_s, u"• primeiro item"_s,
                               u"• segundo"_s, u"#### quatro"_s, u"-sem espaço"_s, u"#"_s,
                               u"Texto \"citado\" d'água com\ttab"_s}));
    }
    // This program's own reader finds the same text.
    const Documentos::Leitura l = Documentos::lerBytes(docx, u"r.docx"_s);
    EXPECT_TRUE(l.ok());
    EXPECT_TRUE(l.texto.startsWith(u"Relatório & <contas>\n\nSeção   um\n• primeiro item"_s)) << l.texto.toStdString();

    // Spaces and line ends of both kinds, "\n" and "\r\n", do not count as content.
    EXPECT_EQ(falhaDe([] { DocumentosOffice::criarWord(u" \n \r\n"_s, u"x"_s); }),
              formato(u"O conteúdo do documento está vazio."_s));
}

// Replacements are applied in list order to the text as it then stands, and each old text must
// occur exactly once in the whole document, wherever the run boundaries fall.
TEST(DocumentosOffice, WordReplacementsAreUniqueAndSpanRuns) {
    // Two runs in the first paragraph; a numeric reference and an entity in the second.
    const QString documento =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        u"<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Olá mu</w:t></w:r><w:r><w:t>ndo cruel</w:t></w:r></w:p>"
        u"<w:p><w:r><w:t>P&amp;D de &#x41;lfa</w:t></w:r></w:p>"
        u"<w:p><w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>x aaa</w:t></w:r></w:p><w:p/>"
        u"<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>"_s;
    // The length 3 is passed explicitly because the bytes begin with a NUL, and QByteArray would
    // otherwise measure the literal as a C string and store nothing.
    const QByteArray original = PacoteZip::escrever({{u"[Content_Types].xml"_s, "<Types/>"},
                                                     {u"word/document.xml"_s, documento.toUtf8()},
                                                     {u"word/media/imagem.bin"_s, QByteArray("\x00\x01\x02", 3)}});
    // The order matters. "mundo" is split as "mu" and "ndo" over two runs; replacing it leaves
    // "Olá planeta" in the first run and " cruel" in the second. The third item then matches
    // "planeta cruel", which exists only after the first one. "P&D" is matched against decoded
    // text, although the XML holds "P&amp;D".
    const Json trocas = js(R"J([{"antigo": "mundo", "novo": "planeta"}, {"antigo": "P&D", "novo": "R&D"},
                               {"antigo": "planeta cruel", "novo": "planeta bom"}])J");
    const QByteArray editado = DocumentosOffice::editarWord(original, trocas, u"## Anexo\n- item"_s);
    const Json lido = lerDeFora(editado, {u"docx"_s});
    EXPECT_EQ(nomesDe(lido), (QStringList{u"[Content_Types].xml"_s, u"word/document.xml"_s, u"word/media/imagem.bin"_s}));
    // The character reference &#x41; reads as the letter A, and the empty paragraph is still in
    // its place. The appended heading and list item follow the last paragraph and come before the
    // section properties.
    const Json esperado = js(R"J([["","Olá planeta bom"],["","R&D de Alfa"],["","x"],["","x aaa"],["",""],
        ["Heading1","Anexo"],["ListParagraph","• item"],["w:sectPr",""]])J");
    EXPECT_EQ(lido.at("paragrafos"), esperado) << lido.at("paragrafos").dump();
    // The new text took the first run (the bold one); the second run kept only its rest.
    const QString xml = json::qs(lido.at("partes").at("word/document.xml"));
    // The emptied run stays in the document instead of being removed. Its text element carries
    // xml:space, which keeps edge spaces when a run's remainder begins or ends with one, as "
    // cruel" did after the first replacement.
    EXPECT_TRUE(xml.contains(u"<w:b/></w:rPr><w:t>Olá planeta bom</w:t></w:r><w:r><w:t xml:space=\"preserve\"></w:t>"_s)) << xml.toStdString();
    // The binary part is read as bytes here, since the script hands parts over as decoded text.
    PacoteZip pacote(editado);
    EXPECT_EQ(pacote.entrada(u"word/media/imagem.bin"_s), QByteArray("\x00\x01\x02", 3));

    // A list of replacements in JSON and the message it must fail with, without the prefix that
    // formato adds.
    struct Caso {
        const char* trocas;
        QString mensagem;
    };
    // The counts can be traced by hand. "x" stands in the paragraphs "x" and "x aaa", so 2. Once
    // "mundo" has become "x", the first paragraph adds a third. "Alfa" is found twice after "x
    // aaa" turned into it, because the paragraph with the character reference already reads
    // "Alfa". A missing "antigo" is treated like an empty one.
    const Caso casos[] = {
        {R"J([{"antigo": "x", "novo": "y"}])J", u"O texto \"x\" aparece 2 vezes; envie mais contexto."_s},
        {R"J([{"antigo": "nada disso", "novo": "y"}])J", u"Não achei o texto exato \"nada disso\"."_s},
        {R"J([{"antigo": "", "novo": "y"}])J", u"O texto antigo não pode ser vazio."_s},
        {R"J([{"novo": "y"}])J", u"O texto antigo não pode ser vazio."_s},
        // The paragraphs are searched as the earlier replacements left them...
        {R"J([{"antigo": "x aaa", "novo": "Alfa"}, {"antigo": "Alfa", "novo": "y"}])J",
         u"O texto \"Alfa\" aparece 2 vezes; envie mais contexto."_s},
        {R"J([{"antigo": "mundo", "novo": "x"}, {"antigo": "x", "novo": "y"}])J",
         u"O texto \"x\" aparece 3 vezes; envie mais contexto."_s},
        // ...and a text never runs from one paragraph into the next.
        {R"J([{"antigo": "cruelP&D", "novo": "y"}])J", u"Não achei o texto exato \"cruelP&D\"."_s},
    };
    // Each case starts again from the same original bytes, so no case sees the replacements of
    // another.
    for (const Caso& c : casos)
        EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(original, js(c.trocas), {}); }), formato(c.mensagem))
            << c.trocas;
    // Nor with a NUL between them, the character that separates the paragraphs' texts when
    // they are searched together (the message ends at that character).
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(original, js(R"J([{"antigo": "cruel\u0000P&D", "novo": "y"}])J"), {}); }),
              formato(u"Não achei o texto exato \"cruel"_s));
    // A paragraph that shrank and one that grew move the paragraphs after them: later
    // replacements still land in the right one.
    const Json lidoDepois = lerDeFora(
        DocumentosOffice::editarWord(original,
                                     js(R"J([{"antigo": "Olá mundo cruel", "novo": "O"}, {"antigo": "Alfa", "novo": "Beta Gama Delta"},
                                             {"antigo": "x aaa", "novo": "fim"}, {"antigo": "Gama", "novo": "G"}])J"),
                                     {}),
        {u"docx"_s});
    // The first item shortens its paragraph from 15 characters to 1, the second turns 4 characters
    // into 15. "fim" must still replace "x aaa" two paragraphs further on, and "Gama" is found
    // inside text that the second item wrote.
    EXPECT_EQ(lidoDepois.at("paragrafos"), js(R"J([["","O"],["","P&D de Beta G Delta"],["","x"],["","fim"],["",""],
        ["w:sectPr",""]])J")) << lidoDepois.at("paragrafos").dump();
    // A document written here and edited opens in LibreOffice with the edits in place.
    const QByteArray escrito =
        DocumentosOffice::criarWord(u"# Capa\nOlá mundo cruel\nP&D de Alfa"_s, u"Doc"_s);
    // Unlike the small package above, this input has the styles and relationships that criarWord
    // writes, so the office suite receives a complete document.
    const QByteArray reeditado = DocumentosOffice::editarWord(
        escrito, js(R"J([{"antigo": "mundo", "novo": "planeta"}, {"antigo": "P&D", "novo": "R&D"}])J"),
        u"## Anexo\n- item"_s);
    // The paragraph lists hold no entry for the section properties, which are not a paragraph.
    if (const auto office = apoio::lerNoOffice(reeditado, u"docx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        EXPECT_EQ(office->paragrafos, (QStringList{u"Capa"_s, u"Olá planeta cruel"_s, u"R&D de Alfa"_s,
                                                   u"Anexo"_s, u"• item"_s}));
    }
    // Two equal letters in three count once.
    EXPECT_NO_THROW(DocumentosOffice::editarWord(original, js(R"J([{"antigo": "aa", "novo": "b"}])J"), {}));
    // A text to append that is only spaces counts as none, so together with an empty list nothing
    // is left to do and the call is refused.
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(original, Json::array(), u"  "_s); }),
              formato(u"Informe uma substituição ou um conteúdo para acrescentar."_s));
    // An empty input gets the size message, not the one for a damaged archive.
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(QByteArray(), Json::array(), u"a"_s); }),
              formato(u"O documento está vazio ou passa de 20 MB."_s));
    EXPECT_EQ(falhaDe([&] {
                  // One byte over the limit. The buffer is no archive either, so the size message
                  // shows that the length is checked before the bytes are opened.
                  DocumentosOffice::editarWord(QByteArray(DocumentosOffice::kMaiorArquivo + 1, 'a'), Json::array(), u"a"_s);
              }),
              formato(u"O documento está vazio ou passa de 20 MB."_s));
    // A readable archive without word/document.xml is a format error, unlike bytes that cannot be
    // read as an archive at all.
    const QByteArray semDocumento = PacoteZip::escrever({{u"outra.xml"_s, "<a/>"}});
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(semDocumento, Json::array(), u"a"_s); }),
              formato(u"DOCX sem document.xml."_s));
    // Bytes that are not a ZIP archive fail with the reader's own error, not a format error.
    EXPECT_THROW(DocumentosOffice::editarWord(QByteArray("não é zip"), Json::array(), u"a"_s), std::runtime_error);
    // EXPECT_THROW also accepts classes derived from the one it names, so this block rules out
    // ErroDeFormato separately. Handlers are tried in order, and the specific one therefore has to
    // come first.
    try {
        DocumentosOffice::editarWord(QByteArray("não é zip"), Json::array(), u"a"_s);
    } catch (const json::ErroDeFormato&) {
        ADD_FAILURE() << "a broken archive is not the model's fault";
    } catch (const std::runtime_error&) {
    }
}

// A document of two sections: the first section's properties sit inside a paragraph. Text is
// appended at the end of the body, before the body's own section properties, and the file stays
// well-formed.
TEST(DocumentosOffice, AppendingToADocumentOfSeveralSectionsLandsAtTheEndOfTheBody) {
    // The first w:sectPr lies inside the properties of the paragraph "Um". An insertion before the
    // first one found would put a paragraph inside paragraph properties; the right place is before
    // the w:sectPr that is a direct child of the body.
    const QString documento =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
        u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        u"<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"100\"/></w:sectPr></w:pPr><w:r><w:t>Um</w:t></w:r></w:p>"
        u"<w:p><w:r><w:t>Dois</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"200\"/></w:sectPr></w:body></w:document>"_s;
    const QByteArray original = PacoteZip::escrever({{u"word/document.xml"_s, documento.toUtf8()}});
    // An empty list of replacements is accepted as long as there is text to append.
    const Json lido = lerDeFora(DocumentosOffice::editarWord(original, Json::array(), u"Três"_s), {u"docx"_s});
    // The script lists direct children of the body, so the inner section properties do not appear
    // as an item of their own and the single w:sectPr at the end is the body's.
    EXPECT_EQ(lido.at("paragrafos"), js(R"J([["","Um"],["","Dois"],["","Três"],["w:sectPr",""]])J"))
        << lido.at("paragrafos").dump();

    // The new text is placed relative to the body's section properties. A body without them offers
    // no such place, so the edit fails instead of guessing one.
    const QByteArray semSecao = PacoteZip::escrever(
        {{u"word/document.xml"_s, "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                                  "main\"><w:body><w:p/></w:body></w:document>"}});
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarWord(semSecao, Json::array(), u"a"_s); }),
              formato(u"DOCX sem seção editável."_s));
}

// Fills the largest accepted deck, gives three slides unusual input and leaves the others as empty
// objects, then checks the limits on both sides.
TEST(DocumentosOffice, PresentationsOfUpTo200SlidesOpenElsewhere) {
    Json slides = Json::array();
    for (int i = 0; i < 200; ++i)
        slides.push_back(Json::object());
    // The content is cut into lines, "- " and "• " are stripped, the blank line is dropped and the
    // last line is trimmed, which leaves "um", "dois" and "três".
    slides[0] = js(R"J({"titulo": "Plano <A> & B", "conteudo": "- um\r\n• dois\n\n  três  "})J");
    // Numbers are accepted as title and topic and become text. A list in "topicos" wins over
    // "conteudo". Its empty item is dropped and the last one is trimmed but keeps its hyphen,
    // since markers are stripped from content lines and not from topics.
    slides[1] = js(R"J({"titulo": 7, "topicos": [3, "", "  - fica  "], "conteudo": "ignorado"})J");
    // A "topicos" that is not a list is passed over, and "conteudo" is used in its place.
    slides[2] = js(R"J({"topicos": "não é lista", "conteudo": "usado"})J");
    const QByteArray pptx = DocumentosOffice::criarPowerPoint(slides, u"Aula"_s);
    const Json lido = lerDeFora(pptx, {u"pptx"_s});
    const Json& lista = lido.at("slides");
    ASSERT_EQ(lista.size(), 200u);
    // Slide ids count from 256 and relationship ids from rId2, so the 200th slide gets 256 + 199 =
    // 455 and rId201. Both sequences must stay free of repeats, because each slide is found
    // through its pair.
    EXPECT_EQ(lista.front(), js(R"J(["256", "rId2"])J"));
    EXPECT_EQ(lista.back(), js(R"J(["455", "rId201"])J"));
    const Json& textos = lido.at("textos");
    EXPECT_EQ(textos.at("ppt/slides/slide1.xml"), js(R"J(["Plano <A> & B", "um", "dois", "três"])J"));
    EXPECT_EQ(textos.at("ppt/slides/slide2.xml"), js(R"J(["7", "3", "- fica"])J"));
    EXPECT_EQ(textos.at("ppt/slides/slide3.xml"), js(R"J(["Slide 3", "usado"])J"));
    // A slide given nothing is titled by its position and still has one empty body paragraph.
    EXPECT_EQ(textos.at("ppt/slides/slide4.xml"), js(R"J(["Slide 4", ""])J"));
    const QString app = json::qs(lido.at("partes").at("docProps/app.xml"));
    EXPECT_TRUE(app.contains(u"<Slides>200</Slides><Notes>0</Notes><HiddenSlides>0</HiddenSlides>"_s));
    const QStringList nomes = nomesDe(lido);
    // Pins the order in which the entries are written: slides open the archive and the application
    // properties close it.
    EXPECT_EQ(nomes.first(), u"ppt/slides/slide1.xml"_s);
    EXPECT_EQ(nomes.last(), u"docProps/app.xml"_s);
    if (const auto office = apoio::lerNoOffice(pptx, u"pptx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_EQ(office->slides.size(), 200);
        using Quadros = QList<QStringList>;
        // Each inner list is one frame of the slide, first the title and then the body, so this
        // also shows that the title did not end up among the bullets.
        EXPECT_EQ(office->slides[0].quadros,
                  (Quadros{{u"Plano <A> & B"_s}, {u"um"_s, u"dois"_s, u"três"_s}}));
        EXPECT_EQ(office->slides[1].quadros, (Quadros{{u"7"_s}, {u"3"_s, u"- fica"_s}}));
        EXPECT_EQ(office->slides[2].quadros, (Quadros{{u"Slide 3"_s}, {u"usado"_s}}));
        // Index 199 is slide 200, one of the empty objects, so its title comes from its position.
        EXPECT_EQ(office->slides[199].titulo(), u"Slide 200"_s);
    }

    // 31 lines of content keep 30 bullets.
    QString muitas;
    // Odd lines begin with "- " and even ones with "• ", so both markers are stripped within one
    // content.
    for (int i = 1; i <= 31; ++i)
        muitas += (i % 2 ? u"- "_s : u"• "_s) + QString::number(i) + u'\n';
    Json uma = Json::array({Json::object({{"conteudo", json::utf8(muitas)}})});
    const Json lida = lerDeFora(DocumentosOffice::criarPowerPoint(uma, u"x"_s), {u"pptx"_s});
    const Json& paragrafos = lida.at("textos").at("ppt/slides/slide1.xml");
    ASSERT_EQ(paragrafos.size(), 31u);
    EXPECT_EQ(paragrafos[1], "1");
    EXPECT_EQ(paragrafos[30], "30");

    // One more slide makes 201. That deck and the empty one are refused with the same message.
    slides.push_back(Json::object());
    for (const Json& ruim : {slides, Json::array()})
        EXPECT_EQ(falhaDe([&] { DocumentosOffice::criarPowerPoint(ruim, u"x"_s); }),
                  formato(u"Informe entre 1 e 200 slides."_s));
}

// A replacement names its slide, counted from 1, and its old text is looked for on that slide
// alone. "repetido" stands on both slides and is still unambiguous.
TEST(DocumentosOffice, PresentationEditsNameSlidesByTheirParts) {
    const Json slides = js(R"J([{"titulo": "Capa", "topicos": ["repetido"]}, {"titulo": "Meio", "topicos": ["repetido", "fim"]}])J");
    const QByteArray original = DocumentosOffice::criarPowerPoint(slides, u"Deck"_s);
    // The slide number 2.7 is cut down to 2. The third item looks for "final", which the first one
    // wrote, so edits to a slide build on each other even with an edit to another slide in
    // between.
    const QByteArray editado = DocumentosOffice::editarPowerPoint(
        original, js(R"J([{"slide": 2.7, "antigo": "fim", "novo": "final"}, {"slide": 1, "antigo": "repetido", "novo": "único"},
                         {"slide": 2, "antigo": "final", "novo": "último"}])J"));
    const Json lido = lerDeFora(editado, {u"pptx"_s});
    EXPECT_EQ(lido.at("textos").at("ppt/slides/slide1.xml"), js(R"J(["Capa", "único"])J"));
    // "repetido" is unchanged here although the same word was replaced on slide 1.
    EXPECT_EQ(lido.at("textos").at("ppt/slides/slide2.xml"), js(R"J(["Meio", "repetido", "último"])J"));
    if (const auto office = apoio::lerNoOffice(editado, u"pptx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        using Quadros = QList<QStringList>;
        ASSERT_EQ(office->slides.size(), 2);
        EXPECT_EQ(office->slides[0].quadros, (Quadros{{u"Capa"_s}, {u"único"_s}}));
        EXPECT_EQ(office->slides[1].quadros, (Quadros{{u"Meio"_s}, {u"repetido"_s, u"último"_s}}));
    }
    // Untouched entries keep their names, contents and order.
    const Json antes = lerDeFora(original, {u"pptx"_s});
    EXPECT_EQ(nomesDe(lido), nomesDe(antes));
    // The slide parts are left out because the edit rewrote them. Relationship parts stay in the
    // comparison.
    for (const QString& nome : nomesDe(antes))
        if (!nome.startsWith(u"ppt/slides/slide"_s) || nome.contains(u"_rels"_s))
            EXPECT_EQ(lido.at("partes").at(json::utf8(nome)), antes.at("partes").at(json::utf8(nome))) << nome.toStdString();

    struct Caso {
        const char* trocas;
        QString mensagem;
    };
    // The number has to be a JSON number from 1 to 200, so the string "2", a missing key, 0 and
    // 201 share one message. 9 is in range but this deck has two slides, which gives a different
    // message. In the next case a valid replacement comes first, and the call still fails as a
    // whole.
    const Caso casos[] = {
        {R"J([{"slide": "2", "antigo": "fim", "novo": "x"}])J", u"O número do slide precisa começar em 1."_s},
        {R"J([{"slide": 0, "antigo": "fim", "novo": "x"}])J", u"O número do slide precisa começar em 1."_s},
        {R"J([{"slide": 201, "antigo": "fim", "novo": "x"}])J", u"O número do slide precisa começar em 1."_s},
        {R"J([{"antigo": "fim", "novo": "x"}])J", u"O número do slide precisa começar em 1."_s},
        {R"J([{"slide": 9, "antigo": "fim", "novo": "x"}])J", u"Não achei o slide 9."_s},
        {R"J([{"slide": 2, "antigo": "repetido", "novo": "x"}, {"slide": 9, "antigo": "a", "novo": "b"}])J",
         u"Não achei o slide 9."_s},
        {R"J([])J", u"Informe ao menos uma substituição."_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarPowerPoint(original, js(c.trocas)); }), formato(c.mensagem))
            << c.trocas;
    // The list is empty too, yet the size message comes out, so the file is checked before the
    // list.
    EXPECT_EQ(falhaDe([&] { DocumentosOffice::editarPowerPoint(QByteArray(), js("[]")); }),
              formato(u"O apresentação está vazio ou passa de 20 MB."_s));
}

// Shows how each JSON type is stored in a cell, then how an office suite displays it, and last the
// limits on columns, formulas and sheet names.
TEST(PlanilhasExcel, NewWorkbooksHoldNumbersBooleansTextsAndFormulas) {
    // The first row is the widest with six values. The null in the second row and the last two
    // rows test what is left out of the sheet.
    const Json linhas = js(R"J([[42, true, "=SUM(A1:A2)", "=", " com espaço ", "=HYPERLINK(\"http://x\")"],
                               [null, 2.5, 3.0, false, "=cmd|' /c calc'!A1"], [], [null]])J");
    const QByteArray xlsx = PlanilhasExcel::criar(linhas, u"  Vendas \"Q1\"  "_s);
    const Json lido = lerDeFora(xlsx, {u"xlsx"_s, u"xl/worksheets/sheet1.xml"_s});
    EXPECT_EQ(nomesDe(lido), (QStringList{u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"xl/workbook.xml"_s,
                                         u"xl/_rels/workbook.xml.rels"_s, u"xl/styles.xml"_s,
                                         u"xl/worksheets/sheet1.xml"_s}));
    // The range covers the input grid, six columns by four rows, even though the last two rows
    // hold no cell and are not written.
    EXPECT_EQ(lido.at("dimensao"), "A1:F4");
    const Json& l1 = lido.at("linhas")[0].at("celulas");
    ASSERT_EQ(l1.size(), 6u);
    // The script returns the text of the XML elements, so numbers are compared as strings.
    EXPECT_EQ(l1[0].at("v"), "42");
    EXPECT_EQ(l1[1].at("t"), "b");
    EXPECT_EQ(l1[1].at("v"), "1");
    // The leading "=" belongs to the input notation and is not stored in the formula element.
    EXPECT_EQ(l1[2].at("f"), "SUM(A1:A2)");
    // "=" alone is text, and so is a formula that reaches outside the workbook.
    EXPECT_EQ(l1[3].at("t"), "inlineStr");
    EXPECT_EQ(l1[3].at("texto"), "=");
    EXPECT_EQ(l1[4].at("texto"), " com espaço ");
    // Without xml:space="preserve" a reader may drop the spaces at the edges. The attribute is set
    // where a text has such spaces and left out for "=", as the next check shows.
    EXPECT_EQ(l1[4].at("preserva"), true);
    EXPECT_EQ(l1[3].at("preserva"), false);
    EXPECT_EQ(l1[5].at("t"), "inlineStr");
    EXPECT_TRUE(l1[5].at("f").is_null());
    const Json& l2 = lido.at("linhas")[1].at("celulas");
    // The null is skipped instead of being written as an empty cell, so five inputs give four
    // cells. The first one must be named B2, or the values would shift one column to the left.
    ASSERT_EQ(l2.size(), 4u);
    EXPECT_EQ(l2[0].at("r"), "B2");
    EXPECT_EQ(l2[0].at("v"), "2.5");
    // A floating-point value keeps its ".0" in the file. The office suite shows it as 3 further
    // down.
    EXPECT_EQ(l2[1].at("v"), "3.0");
    EXPECT_EQ(l2[3].at("t"), "inlineStr");
    // Neither the empty row nor the row holding one null produces a row element.
    EXPECT_EQ(lido.at("linhas").size(), 2u);
    // The name stands in an attribute delimited by double quotes, so its own quotes must be
    // escaped. The spaces around it were trimmed.
    EXPECT_TRUE(json::qs(lido.at("partes").at("xl/workbook.xml")).contains(u"name=\"Vendas &quot;Q1&quot;\""_s));
    // LibreOffice computes the formula and shows the refused ones as the texts they are.
    if (const auto office = apoio::lerNoOffice(xlsx, u"xlsx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_EQ(office->abas.size(), 1);
        EXPECT_EQ(office->abas[0].nome, u"Vendas \"Q1\""_s);
        // C1 shows 42 because =SUM(A1:A2) adds the 42 in A1 and the empty A2.
        EXPECT_EQ(office->abas[0].linhas,
                  (QList<QStringList>{
                      {u"42"_s, u"TRUE"_s, u"42"_s, u"="_s, u" com espaço "_s, u"=HYPERLINK(\"http://x\")"_s},
                      {u""_s, u"2.5"_s, u"3"_s, u"FALSE"_s, u"=cmd|' /c calc'!A1"_s}}));
    }

    // A sheet without rows still declares a range, the single cell A1.
    EXPECT_EQ(lerDeFora(PlanilhasExcel::criar(Json::array(), u""_s), {u"xlsx"_s, u"xl/worksheets/sheet1.xml"_s})
                  .at("dimensao"),
              "A1:A1");
    // Letters work as digits from 1 to 26 with no zero, so the pairs sit where the length changes:
    // 702 = 26 * 26 + 26 gives ZZ and 703 gives AAA. The last column is 24 * 676 + 6 * 26 + 4 =
    // 16384, XFD.
    const std::pair<int, QString> colunas[] = {{1, u"A"_s}, {26, u"Z"_s}, {27, u"AA"_s}, {702, u"ZZ"_s},
                                               {703, u"AAA"_s}, {16384, u"XFD"_s}};
    for (const auto& [n, letras] : colunas)
        EXPECT_EQ(PlanilhasExcel::_coluna(n), letras) << n;
    // The row is one column longer than XFD allows. Its last value is a real one, so a cell beyond
    // the limit would have to be written.
    Json larga = Json::array({Json::array()});
    for (int i = 0; i < 16385; ++i)
        larga[0].push_back(i == 16384 ? Json(1) : Json());
    EXPECT_EQ(falhaDe([&] { PlanilhasExcel::criar(larga, {}); }), formato(u"A planilha passou do limite de colunas."_s));
    // An "=" followed by spaces is an error, while "=" alone is stored as text in the first row
    // above.
    EXPECT_EQ(falhaDe([] { PlanilhasExcel::criar(js(R"J([["=   "]])J"), {}); }), formato(u"A fórmula está vazia."_s));
    // The three names fail on length, on a slash and on square brackets, all with the same
    // message.
    for (const QString& aba : {QString(32, u'a'), u"a/b"_s, u"a[1]"_s})
        EXPECT_EQ(falhaDe([&] { PlanilhasExcel::criar(Json::array(), aba); }),
                  formato(u"O nome da aba deve ter até 31 caracteres e não pode conter \\ / * ? : [ ]."_s));
    // 31 characters is still accepted, so the limit is inclusive.
    EXPECT_NO_THROW(PlanilhasExcel::criar(Json::array(), QString(31, u'a')));
}

// A formula written here calls only the listed functions and names only this workbook: a text
// that reaches out stays text, and the explicit formula key refuses it.
TEST(PlanilhasExcel, FormulasStayInsideTheWorkbook) {
    // dentro is the expected verdict. Accepted forms include quoted sheet names with a doubled
    // apostrophe, lower-case function names and an address inside a string literal, which is plain
    // text to CONCAT. Refused forms include square brackets, functions outside the list, names of
    // other files, quotes left open and a quoted sheet name with no cell after it.
    const struct {
        const char* formula;
        bool dentro;
    } casos[] = {
        {"=SUM(A1:B2)*2", true},
        {"=IF(Dados!A1>0,\"sim\",\"não\")", true},
        {"='Vendas 2024'!B3+'O''Brien'!C1", true},
        {"=_xlfn.XLOOKUP(A1,B:B,C:C)", true},
        {"=CONCAT(\"http://exemplo.com/\",A1)", true},
        {"=$A$1+#REF!", true},
        {"=round( a1 , 2 )", true},
        {"='[x.xlsx]S'!A1", false},
        {"=[1]Planilha1!A1", false},
        {"='C:\\pasta\\[orcamento.xlsx]S'!A1", false},
        {"='http://atacante.exemplo/x'!A1", false},
        {"=Livro.xlsx!Total", false},
        {"=Tabela1[Coluna]", false},
        {"=cmd|' /c calc'!A1", false},
        {"=WEBSERVICE(\"http://x\")", false},
        {"=HYPERLINK(\"http://x\",\"aqui\")", false},
        {"=INDIRECT(\"'[x.xlsx]S'!A1\")", false},
        {"=CELL(\"filename\")", false},
        {"=SUM(A1) + \"aberto", false},
        {"='sem fim", false},
        {"='Aba'", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.formula);
        const Json valor = caso.formula;
        // The same text goes in twice. Here it is an ordinary value, the third argument, so a
        // refusal quietly turns the cell into text. Below it is the explicit formula, the second
        // argument, and a refusal throws.
        const QString celula = PlanilhasExcel::celulaParaTeste(u"A1"_s, nullptr, &valor);
        // Together the two checks require exactly one of the two forms: a formula element or an
        // inline string.
        EXPECT_EQ(celula.contains(u"<f>"_s), caso.dentro) << celula;
        EXPECT_EQ(celula.contains(u"t=\"inlineStr\""_s), !caso.dentro) << celula;
        // The reason in parentheses differs from case to case, so a refusal is matched by the
        // fixed text before and after it.
        const std::string falha = falhaDe([&] { PlanilhasExcel::celulaParaTeste(u"A1"_s, &valor, nullptr); });
        if (caso.dentro)
            EXPECT_EQ(falha, "(sem falha)");
        else
            EXPECT_TRUE(falha.starts_with(formato(u"A fórmula de A1 foi recusada ("_s)) &&
                        falha.ends_with(
                            "): só funções de cálculo e referências desta pasta de trabalho são aceitas."))
                << falha;
    }
    // In LibreOffice every refused text shows as written, never as what it would compute; the
    // accepted ones are formulas there (their cells show a result, not their text).
    Json linha = Json::array();
    // The 21 cases fill one row, A1 to U1, in the order of the array, which lets the loop below
    // find each one by counting.
    for (const auto& caso : casos)
        linha.push_back(caso.formula);
    // The sheet is called Dados so that the case with Dados!A1 refers to a sheet that exists.
    if (const auto office =
            apoio::lerNoOffice(PlanilhasExcel::criar(Json::array({linha}), u"Dados"_s), u"xlsx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_EQ(office->abas.size(), 1);
        int coluna = 0;
        // The formulas refer to cells among themselves, and the one in A1 even sums a range that
        // contains A1. Their results may therefore be errors, so an accepted formula is checked
        // only for not showing its own source text.
        for (const auto& caso : casos) {
            // Columns are counted from 1, hence the increment before use.
            const QString mostrado = office->abas[0].celula(1, ++coluna);
            if (caso.dentro)
                EXPECT_NE(mostrado, QString::fromUtf8(caso.formula)) << caso.formula;
            else
                EXPECT_EQ(mostrado, QString::fromUtf8(caso.formula)) << caso.formula;
        }
    }
    // Through an edit, the key refuses and the workbook is not written.
    const QByteArray xlsx = PlanilhasExcel::criar(js(R"J([[1]])J"), u"Dados"_s);
    // Here the full message is compared, so the reason must name the refused function and the
    // message must name the target cell.
    EXPECT_EQ(falhaDe([&] {
                  PlanilhasExcel::editar(
                      xlsx, js(R"J([{"celula": "B1", "formula": "=IMPORTXML(\"http://x\",\"//a\")"}])J"), {});
              }),
              formato(u"A fórmula de B1 foi recusada (função fora da lista permitida: IMPORTXML): só funções "
                      u"de cálculo e "
                      u"referências desta pasta de trabalho são aceitas."_s));
}

TEST(PlanilhasExcel, EditsKeepEveryOtherCellRowAndPart) {
    // Row 3 is self-closing, row 4 and one of its cells leave out their reference, B2 has a style.
    const QString folha =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
        u"2006/main\"><dimension ref=\"A2:C4\"/><sheetData>"
        u"<row r=\"2\" spans=\"1:3\"><c r=\"A2\"><v>1</v></c><c r=\"C2\" s=\"4\"><v>3</v></c></row>"
        u"<row r=\"3\" ht=\"30\" customHeight=\"1\"/>"
        u"<row><c><v>7</v></c><c r=\"C4\" t=\"s\"><v>0</v></c></row>"
        u"<row r=\"6\"><c r=\"A6\"><v>9</v></c></row>"
        u"</sheetData></worksheet>"_s;
    // The second sheet's name is stored escaped, so it has to be decoded before it can be compared
    // with the name the caller gives.
    const QString livro =
        u"<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        u"<sheet name=\"Capa\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Dados &amp; Mais\" sheetId=\"2\" r:id=\"rId2\"/>"
        u"</sheets></workbook>"_s;
    // The two targets have different forms: the first is relative to the folder of the workbook
    // part, the second begins with a slash and counts from the root of the package.
    const QString rels =
        u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        u"<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
        u"<Relationship Id=\"rId2\" Target=\"/xl/worksheets/dados.xml\"/></Relationships>"_s;
    // The first sheet has no sheetData, which a later check uses. The shared strings are there to
    // show that an edit leaves them alone.
    const QByteArray original = PacoteZip::escrever({{u"xl/workbook.xml"_s, livro.toUtf8()},
                                                     {u"xl/_rels/workbook.xml.rels"_s, rels.toUtf8()},
                                                     {u"xl/worksheets/sheet1.xml"_s, "<worksheet/>"},
                                                     {u"xl/worksheets/dados.xml"_s, folha.toUtf8()},
                                                     {u"xl/sharedStrings.xml"_s, "<sst><si><t>s</t></si></sst>"}});
    // The four changes take different paths: B2 is inserted between two existing cells, C2 is
    // replaced, A6 is removed by its null value, and E5 needs a new row between rows 4 and 6. " b2
    // " also shows that references are trimmed and put in upper case.
    const Json alteracoes = js(R"J([{"celula": " b2 ", "valor": "meio"}, {"celula": "C2", "valor": 30},
                                   {"celula": "A6", "valor": null}, {"celula": "E5", "formula": "=A2*2"}])J");
    // The sheet is found without regard to case and by its decoded name, which leads through rId2
    // to dados.xml.
    const QByteArray editado = PlanilhasExcel::editar(original, alteracoes, u"dados & MAIS"_s);
    const Json lido = lerDeFora(editado, {u"xlsx"_s, u"xl/worksheets/dados.xml"_s});
    const Json& linhas = lido.at("linhas");
    // Rows 2, 3 and 4 remain and row 5 is new. Row 6 lost its only cell and no longer appears.
    ASSERT_EQ(linhas.size(), 4u) << linhas.dump();
    auto refs = [](const Json& linha) {
        QStringList r;
        for (const Json& c : linha.at("celulas"))
            r << json::qs(c.at("r"));
        return r;
    };
    // The new cell must stand in column order between its neighbours, not at the end of the row.
    EXPECT_EQ(refs(linhas[0]), (QStringList{u"A2"_s, u"B2"_s, u"C2"_s}));
    EXPECT_EQ(linhas[0].at("celulas")[1].at("texto"), "meio");
    // A changed cell keeps its style.
    EXPECT_EQ(linhas[0].at("celulas")[2].at("s"), "4");
    EXPECT_EQ(linhas[0].at("celulas")[2].at("v"), "30");
    // The self-closing row survives although it has no cells.
    EXPECT_EQ(linhas[1].at("r"), "3");
    EXPECT_TRUE(linhas[1].at("celulas").empty());
    // The row without a reference follows row 3 and so counts as row 4, and its first cell counts
    // as A4. The edited sheet states both references. A wrong count here would also put the new
    // row 5 in the wrong place.
    EXPECT_EQ(linhas[2].at("r"), "4");
    EXPECT_EQ(refs(linhas[2]), (QStringList{u"A4"_s, u"C4"_s}));
    EXPECT_EQ(linhas[3].at("r"), "5");
    EXPECT_EQ(linhas[3].at("celulas")[0].at("f"), "A2*2");
    // The range is worked out anew from the cells: E5 extends it from C4, and the removed A6 does
    // not stretch it to row 6.
    EXPECT_EQ(lido.at("dimensao"), "A2:E5");
    PacoteZip antes(original);
    PacoteZip depois(editado);
    // The names and their order are compared first, then the bytes of each part except the edited
    // sheet.
    EXPECT_EQ(depois.arquivos(), antes.arquivos());
    for (const QString& nome : antes.arquivos())
        if (nome != u"xl/worksheets/dados.xml") EXPECT_EQ(depois.entrada(nome), antes.entrada(nome)) << nome.toStdString();

    struct Caso {
        const char* alteracoes;
        QString aba;
        QString mensagem;
    };
    // A reference needs one to three letters followed by a row number that is not zero. A
    // "formula" key holding null is taken as an empty formula and not as a request to clear the
    // cell.
    const Caso casos[] = {
        {R"J([{"celula": "A0", "valor": 1}])J", u"Dados & Mais"_s, u"Célula inválida: \"A0\". Use A1, B2, C3…"_s},
        {R"J([{"celula": "1A", "valor": 1}])J", u"Dados & Mais"_s, u"Célula inválida: \"1A\". Use A1, B2, C3…"_s},
        {R"J([{"celula": "ABCD1", "valor": 1}])J", u"Dados & Mais"_s, u"Célula inválida: \"ABCD1\". Use A1, B2, C3…"_s},
        {R"J([{"celula": "A1", "formula": null}])J", u"Dados & Mais"_s, u"A fórmula está vazia."_s},
        {R"J([{"celula": "A1", "valor": 1}])J", u"Outra"_s, u"Não achei a aba \"Outra\"."_s},
        {R"J([])J", {}, u"Informe ao menos uma célula para editar."_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falhaDe([&] { PlanilhasExcel::editar(original, js(c.alteracoes), c.aba); }), formato(c.mensagem))
            << c.alteracoes;
    // The first sheet has no grid to edit.
    EXPECT_EQ(falhaDe([&] { PlanilhasExcel::editar(original, js(R"J([{"celula": "A1", "valor": 1}])J"), {}); }),
              formato(u"A planilha não possui uma grade editável."_s));
    // As with presentations, the size check comes before the check for an empty list.
    EXPECT_EQ(falhaDe([&] { PlanilhasExcel::editar(QByteArray(), js("[]"), {}); }),
              formato(u"A planilha está vazia ou passa de 20 MB."_s));
}

// The edit works on the sheet as criar writes it, and the result is read back by this program, by
// the script and by the office suite.
TEST(PlanilhasExcel, AWorkbookWrittenHereIsEditedAndReadBack) {
    const QByteArray xlsx = PlanilhasExcel::criar(js(R"J([["Nome", "Total"], ["Ana", 3]])J"), u"Notas"_s);
    // No sheet name is given, so the first sheet is edited. "c1" lies beyond the last column and
    // must widen the sheet.
    const QByteArray editado =
        PlanilhasExcel::editar(xlsx, js(R"J([{"celula": "B2", "valor": 4}, {"celula": "c1", "valor": "Obs"}])J"), {});
    const Documentos::Leitura l = Documentos::lerBytes(editado, u"n.xlsx"_s);
    // The sheet name becomes a heading and cells are joined with " | ". The second row has no
    // third cell and gets no trailing separator.
    EXPECT_EQ(l.texto, u"## Notas\nNome | Total | Obs\nAna | 4"_s);
    EXPECT_EQ(lerDeFora(editado, {u"xlsx"_s, u"xl/worksheets/sheet1.xml"_s}).at("dimensao"), "A1:C2");
    // LibreOffice finds the edited cells, and computes a formula an edit wrote.
    const QByteArray comFormula = PlanilhasExcel::editar(
        editado, js(R"J([{"celula": "B3", "formula": "=SUM(B1:B2)*10"}])J"), u"Notas"_s);
    // SUM skips the text "Total" in B1, so B3 is 4 * 10 = 40. A3 does not exist and shows as an
    // empty string in front of it.
    if (const auto office = apoio::lerNoOffice(comFormula, u"xlsx"_s)) {
        ASSERT_TRUE(office->abriu()) << office->falha.toStdString();
        ASSERT_TRUE(office->aba(u"Notas"_s));
        EXPECT_EQ(
            office->aba(u"Notas"_s)->linhas,
            (QList<QStringList>{{u"Nome"_s, u"Total"_s, u"Obs"_s}, {u"Ana"_s, u"4"_s}, {u""_s, u"40"_s}}));
    }
}

// The reader the checks above rely on: bytes that are no package, and a package cut short, are
// not taken as opened (without each type's own import filter LibreOffice would open them as
// plain text).
TEST(LibreOfficeComoLeitor, WhatIsNoOfficePackageNeverOpens) {
    // A ZIP archive keeps its central directory at the end, so the first half of the file begins
    // like a package but lacks the list of its entries.
    const QByteArray docx = DocumentosOffice::criarWord(u"Um\nDois"_s, u"T"_s);
    const QByteArray casos[] = {QByteArray("isto não é um pacote"), docx.left(docx.size() / 2)};
    for (const QString& tipo : {u"docx"_s, u"xlsx"_s, u"pptx"_s})
        for (const QByteArray& bytes : casos) {
            const auto office = apoio::lerNoOffice(bytes, tipo);
            // Without a result from the helper there is nothing to judge, and the test ends here
            // for all types.
            if (!office) return;
            EXPECT_FALSE(office->abriu()) << tipo.toStdString() << " of " << bytes.size() << " bytes";
            // A failed opening must not leave partial content either, or a test that looked only
            // at the text could take it for a document.
            EXPECT_TRUE(office->paragrafos.isEmpty() && office->abas.isEmpty() && office->slides.isEmpty());
        }
}
