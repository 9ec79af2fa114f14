// The PDF text reader on small hand-written files, compressed and not, checked against poppler's
// pdftotext where a fixture is meant to be an ordinary PDF.

#include "core/documentos/documentos.h"
#include "core/documentos/pdf_texto.h"

#include "apoio/impressao.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

enum class Compressao { nenhuma, zlib, cru };

// Deflate through Qt: qCompress gives a 4-byte length, the zlib header, the data and the
// Adler-32 trailer.
QByteArray comprimir(const QByteArray& dados, Compressao c) {
    const QByteArray z = qCompress(dados).mid(4);
    if (c == Compressao::cru) return z.mid(2, z.size() - 6);
    return z;
}

// A PDF of the given objects (dictionary text and optional stream), numbered from 1, with a
// catalog, a page tree and a cross-reference table that other readers accept.
QByteArray pdfDe(const QList<std::pair<QByteArray, std::optional<QByteArray>>>& objetos,
                 const QByteArray& trailerExtra = {}) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        posicoes.append(pdf.size());
        const auto& [dic, fluxo] = objetos[i];
        pdf += QByteArray::number(i + 1) + " 0 obj\n";
        if (fluxo) {
            QByteArray d = dic;
            d.insert(d.lastIndexOf(">>"), " /Length " + QByteArray::number(fluxo->size()));
            pdf += d + "\nstream\n" + *fluxo + "\nendstream";
        } else {
            pdf += dic;
        }
        pdf += "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R" + trailerExtra +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One page whose content stream is `conteudo`, in Helvetica as /F1 (object 5).
QByteArray pagina(const QByteArray& conteudo, Compressao c = Compressao::nenhuma, const QByteArray& fonte = {}) {
    const QByteArray filtro = c == Compressao::nenhuma ? QByteArray() : QByteArray(" /Filter /FlateDecode");
    return pdfDe({{"<< /Type /Catalog /Pages 2 0 R >>", std::nullopt},
                  {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", std::nullopt},
                  {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> >>",
                   std::nullopt},
                  {"<<" + filtro + " >>", c == Compressao::nenhuma ? conteudo : comprimir(conteudo, c)},
                  {fonte.isEmpty() ? QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>") : fonte,
                   std::nullopt}});
}

ResultadoPdf ler(const QByteArray& conteudo) {
    return PdfTexto::extrair(pagina(conteudo));
}

std::optional<QString> pdftotext(const QByteArray& pdf) {
    const QString programa = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (programa.isEmpty()) return std::nullopt;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(u"a.pdf"_s);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(programa, {u"-q"_s, caminho, u"-"_s});
    p.waitForFinished(30'000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

TEST(PdfTexto, WordAndLineBreaksFollowThePositioningOperators) {
    struct Caso {
        QByteArray conteudo;
        QString texto;
    };
    const Caso casos[] = {
        {"BT /F1 12 Tf [(Hel) -20 (lo) -300 (World)] TJ ET", u"Hello World"_s},
        {"BT /F1 12 Tf (A) Tj 10 0 Td (B) Tj ET", u"A B"_s},
        {"BT /F1 12 Tf (A) Tj 5 0 Td (B) Tj ET", u"AB"_s},
        {"BT /F1 12 Tf (A) Tj 0 -14 Td (B) Tj ET", u"A\nB"_s},
        {"BT /F1 10 Tf 1 0 0 1 72 700 Tm (Hello) Tj 1 0 0 1 110 700 Tm (World) Tj ET", u"Hello World"_s},
        {"BT /F1 10 Tf 1 0 0 1 72 700 Tm (Hello) Tj 1 0 0 1 99 700 Tm (World) Tj ET", u"HelloWorld"_s},
        {"BT /F1 10 Tf 1 0 0 1 72 700 Tm (Hello) Tj 1 0 0 1 72 680 Tm (World) Tj ET", u"Hello\nWorld"_s},
        {"BT (a\\(b\\)c) Tj ET", u"a(b)c"_s},
        {"BT (\\101) Tj ET", u"A"_s},
        {"BT (\\0053) Tj ET", u"3"_s},
        {"BT <48656C6C6F> Tj ET", u"Hello"_s},
        {"BT <486> Tj ET", u"H`"_s},
        {"BT <</MCID 0>> BDC (x) Tj EMC ET", u"x"_s},
        {"BT (um) Tj T* (dois) ' ET", u"um\ndois"_s},
        {"BT (\\223aspas\\224 \\226 fim) Tj ET", u"“aspas” – fim"_s},
    };
    for (const Caso& c : casos) {
        const ResultadoPdf r = ler(c.conteudo);
        EXPECT_TRUE(r.ok()) << c.conteudo.toStdString() << " " << r.erro.value_or(QString()).toStdString();
        EXPECT_EQ(r.texto, c.texto) << c.conteudo.toStdString();
    }
    // An ordinary fixture reads the same in poppler.
    const QByteArray pdf = pagina("BT /F1 12 Tf 20 100 Td [(Hel) -20 (lo) -300 (World)] TJ ET");
    if (const auto outro = pdftotext(pdf)) EXPECT_EQ(*outro, u"Hello World"_s);
    else ADD_FAILURE() << "pdftotext (poppler-utils) is the second reader of these fixtures";
}

TEST(PdfTexto, CompressedStreamsWithAndWithoutTheZlibHeader) {
    for (const Compressao c : {Compressao::zlib, Compressao::cru}) {
        const QByteArray pdf = pagina("BT /F1 12 Tf 20 100 Td (Comprimido) Tj ET", c);
        const ResultadoPdf r = PdfTexto::extrair(pdf);
        EXPECT_EQ(r.texto, u"Comprimido"_s) << int(c);
        if (c == Compressao::zlib)
            if (const auto outro = pdftotext(pdf)) EXPECT_EQ(*outro, u"Comprimido"_s);
    }
    // A filter this reader does not decode gives no data: the page has no text.
    const QByteArray dct = pdfDe({{"<< /Type /Catalog >>", std::nullopt},
                                  {"<< /Filter /DCTDecode >>", QByteArray("BT (x) Tj ET")}});
    EXPECT_EQ(PdfTexto::extrair(dct).erro, u"este PDF não tem texto — parece digitalizado (imagem)"_s);
}

TEST(PdfTexto, RefusalsAndTheirReasons) {
    struct Caso {
        const char* nome;
        QByteArray pdf;
        QString erro;
    };
    // A composite font without a map shows nothing.
    const QByteArray type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>";
    // A font whose map gives code 1 as a control character: `ruins` of them among 100.
    auto controles = [](int ruins) {
        QByteArray conteudo = "BT /F1 12 Tf ";
        for (int i = 0; i < ruins; ++i)
            conteudo += "<01> Tj ";
        conteudo += "(" + QByteArray(100 - ruins, 'a') + ") Tj ET";
        return pdfDe({{"<< /Type /Catalog >>", std::nullopt},
                      {"<< /Type /Page /Resources << /Font << /F1 3 0 R >> >> >>", std::nullopt},
                      {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 4 0 R >>", std::nullopt},
                      {"<< >>", QByteArray("1 begincodespacerange <00> <FF> endcodespacerange "
                                           "2 beginbfchar <01> <0001> <61> <0061> endbfchar")},
                      {"<< >>", conteudo}});
    };
    const QByteArray cifrado = pagina("BT (segredo) Tj ET") + "trailer << /Encrypt 9 0 R >>\n";
    QByteArray cifradoLonge = pagina("BT (aberto) Tj ET");
    cifradoLonge.insert(9, "% /Encrypt\n");
    cifradoLonge += "%" + QByteArray(3100, ' ') + "\n";
    const Caso casos[] = {
        {"4 bytes", "%PDF", u"arquivo vazio"_s},
        {"white space before the header", " %PDF-1.4 1 0 obj << >> endobj", u"não parece um PDF"_s},
        {"encrypted", cifrado, u"protegido por senha"_s},
        {"no objects", "%PDF-1.4\nnada aqui\n", u"não consegui abrir o miolo do arquivo"_s},
        {"a composite font without a map", pagina("BT /F1 12 Tf <0001> Tj ET", Compressao::nenhuma, type0),
         u"as letras deste PDF não trazem mapa de caracteres"_s},
        {"8 control characters in 100", controles(8), u"o texto saiu embaralhado"_s},
        {"only an image", pdfDe({{"<< /Type /Catalog >>", std::nullopt}}),
         u"este PDF não tem texto — parece digitalizado (imagem)"_s},
    };
    for (const Caso& c : casos) {
        const ResultadoPdf r = PdfTexto::extrair(c.pdf);
        EXPECT_FALSE(r.ok()) << c.nome;
        EXPECT_EQ(r.erro, c.erro) << c.nome;
        EXPECT_TRUE(r.texto.isEmpty()) << c.nome;
    }
    // With 7 in 100 the text passes; an "/Encrypt" far from the end does not refuse the file.
    EXPECT_TRUE(PdfTexto::extrair(controles(7)).ok());
    EXPECT_EQ(PdfTexto::extrair(cifradoLonge).texto, u"aberto"_s);
    // Through the document reader the reason is kept.
    EXPECT_EQ(Documentos::lerBytes(cifrado, u"a.pdf"_s).motivo, u"protegido por senha"_s);
}

TEST(PdfTexto, CharacterMapsObjectStreamsAndRedefinedObjects) {
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "2 beginbfchar <0010> <00E9> <0011> <0041> endbfchar\n"
                            "2 beginbfrange <0001> <0003> <0061> <0020> <0021> [<0058> <0059>] endbfrange\n"
                            "1 beginbfrange <0030> <0031> <00660069> endbfrange\nendcmap";
    const QByteArray pdf =
        pdfDe({{"<< /Type /Catalog /Pages 2 0 R >>", std::nullopt},
               {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", std::nullopt},
               {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                std::nullopt},
               {"<< >>", QByteArray("BT /F1 12 Tf <000100020003> Tj <0010> Tj <00200021> Tj <00300031> Tj ET")},
               {"<< /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 6 0 R >>", std::nullopt},
               {"<< >>", cmap}});
    EXPECT_EQ(PdfTexto::extrair(pdf).texto, u"abcéXYfifj"_s);

    // Object 4 defined twice: the later definition wins, at the place of the first. The
    // object stream's own copy of object 4 is ignored, so the content keeps its data.
    const QByteArray objetos = "%PDF-1.4\n"
                               "4 0 obj\n<< >>\nstream\nBT (primeiro) Tj ET\nendstream\nendobj\n"
                               "4 0 obj\n<< >>\nstream\nBT (segundo) Tj ET\nendstream\nendobj\n"
                               "8 0 obj\n<< /Type /ObjStm /N 2 /First 8 >>\nstream\n"
                               "4 0 7 6 << >> << /Type /Font >>\nendstream\nendobj\n%%EOF\n";
    EXPECT_EQ(PdfTexto::extrair(objetos).texto, u"segundo"_s);
}

// A stream that inflates past the ceiling gives nothing, and the reading ends; the other
// streams are still read.
TEST(PdfTexto, AStreamThatInflatesToGigabytesIsDropped) {
    const QByteArray grande = comprimir("BT (bomba) Tj ET" + QByteArray(PdfTexto::kMaiorFluxo + 1024, ' '), Compressao::zlib);
    ASSERT_LT(grande.size(), 1'000'000);
    QByteArray pdf = pagina("BT (normal) Tj ET");
    pdf.replace("%%EOF", QByteArray("9 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + grande + "\nendstream\nendobj\n%%EOF"));
    const ResultadoPdf r = PdfTexto::extrair(pdf);
    EXPECT_EQ(r.texto, u"normal"_s);
    EXPECT_FALSE(PdfTexto::inflar(comprimir(QByteArray(2048, 'a'), Compressao::zlib), 1024));
    EXPECT_EQ(PdfTexto::inflar(comprimir(QByteArray(2048, 'a'), Compressao::cru), 4096), QByteArray(2048, 'a'));
}

// A file written by a real tool: poppler's cairo back end rewrites a plain page with an
// embedded subset font, its ToUnicode map and compressed streams.
TEST(PdfTexto, AFileRewrittenByARealToolReadsTheSame) {
    const QString cairo = QStandardPaths::findExecutable(u"pdftocairo"_s);
    ASSERT_FALSE(cairo.isEmpty()) << "pdftocairo (poppler-utils) writes this fixture";
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(u"a.pdf"_s);
    const QString destino = pasta.filePath(u"b.pdf"_s);
    QFile f(origem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pagina("BT /F1 12 Tf 20 150 Td (Receita de bolo) Tj 0 -20 Td (Farinha e ovos) Tj ET"));
    f.close();
    QProcess p;
    p.start(cairo, {u"-pdf"_s, origem, destino});
    ASSERT_TRUE(p.waitForFinished(60'000));
    QFile g(destino);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray reescrito = g.readAll();
    ASSERT_TRUE(reescrito.contains("/ToUnicode"));
    const ResultadoPdf r = PdfTexto::extrair(reescrito);
    EXPECT_EQ(r.texto, u"Receita de bolo\nFarinha e ovos"_s) << r.erro.value_or(QString()).toStdString();
}

// Files whose structure would make the reading run for hours or take gigabytes end within the
// reader's own ceilings: with their text when the rest of the file still reads, else with the
// reason that names the ceiling.
TEST(PdfTexto, HostileStructuresEndWithinTheReadersCeilings) {
    const QString teto = u"o documento passa do teto do que o app lê de uma vez"_s;
    // A range ending at the largest code (its walk never ended); the map's other entry reads.
    const QByteArray ultimoCodigo = "1 beginbfrange <FFFFFFFF> <FFFFFFFF> <0041> endbfrange\n"
                                    "1 beginbfchar <0041> <0058> endbfchar";
    // Ranges that together define more codes than any font has.
    QByteArray faixas;
    for (int i = 0; i < 20; ++i)
        faixas += "1 beginbfrange <" + QByteArray::number(i * 0x10000, 16).rightJustified(8, '0') + "> <" +
                  QByteArray::number(i * 0x10000 + 0xFFFF, 16).rightJustified(8, '0') + "> <0041> endbfrange\n";
    auto comMapa = [](const QByteArray& cmap, const QByteArray& conteudo) {
        return pdfDe({{"<< /Type /Catalog >>", std::nullopt},
                      {"<< /Type /Page /Resources << /Font << /F1 3 0 R >> >> >>", std::nullopt},
                      {"<< /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 4 0 R >>", std::nullopt},
                      {"<< >>", cmap},
                      {"<< >>", conteudo}});
    };
    // A content stream showing more text than the reader gives, kept small by compression.
    const QByteArray muitoTexto =
        comprimir("BT (" + QByteArray(PdfTexto::kMaiorTexto + 16, 'a') + ") Tj ET", Compressao::zlib);
    ASSERT_LT(muitoTexto.size(), 100'000);
    QByteArray textoDemais = pagina("BT (normal) Tj ET");
    textoDemais.replace("%%EOF", QByteArray("9 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + muitoTexto +
                                            "\nendstream\nendobj\n%%EOF"));
    // Headers without ends, each naming the same font: every dictionary ran to the end of
    // the file, and every font reference read that whole dictionary again.
    QByteArray semFim = "%PDF-1.7\n5 0 obj << /Type /Font /BaseFont /ABCDEF+X " + QByteArray(200'000, ' ');
    for (int i = 0; i < 20'000; ++i)
        semFim += QByteArray::number(6 + i) + " 0 obj << /Font << /F1 5 0 R >> ";
    // An object stream whose offsets go back and forth: each object ran to the stream's end.
    QByteArray pares;
    for (int i = 0; i < 20'000; ++i)
        pares += QByteArray::number(10 + i) + (i % 2 ? " 0 " : " 100000 ");
    const QByteArray corpoDoFluxo = pares + QByteArray(100'000, ' ') + "<< /Type /Font >>";
    const QByteArray idasEVindas = pagina("BT (fim) Tj ET").replace(
        "%%EOF", QByteArray("8 0 obj\n<< /Type /ObjStm /N 20000 /First " + QByteArray::number(pares.size()) +
                            " >>\nstream\n" + corpoDoFluxo + "\nendstream\nendobj\n%%EOF"));

    struct Caso {
        const char* nome;
        QByteArray pdf;
        QString texto;
        std::optional<QString> erro;
    };
    const Caso casos[] = {
        {"a range ending at the largest code", comMapa(ultimoCodigo, "BT /F1 9 Tf <0041> Tj ET"), u"X"_s, std::nullopt},
        {"ranges defining more codes than the ceiling", comMapa(faixas, "BT /F1 9 Tf <0001> Tj ET"), {}, teto},
        {"more text than the ceiling", textoDemais, {}, teto},
        {"headers without ends", semFim, {}, u"este PDF não tem texto — parece digitalizado (imagem)"_s},
        {"object stream offsets out of order", idasEVindas, u"fim"_s, std::nullopt},
        {"a long run of digits", "%PDF-1.4\n" + QByteArray(200'000, '7') + " obj", {},
         u"não consegui abrir o miolo do arquivo"_s},
        {"an object number past 64 bits", "%PDF-1.4\n99999999999999999999999 0 obj << >> endobj", {},
         u"o arquivo parece danificado"_s},
    };
    for (const Caso& c : casos) {
        const ResultadoPdf r = PdfTexto::extrair(c.pdf);
        EXPECT_EQ(r.erro, c.erro) << c.nome;
        EXPECT_EQ(r.texto, c.texto) << c.nome;
    }
}
