#include "core/documentos/documentos.h"

#include "apoio/impressao.h"
#include "core/base/json.h"
#include "core/documentos/imagem_compacta.h"
#include "core/documentos/pacote_zip.h"
#include "core/projetos/casa_lumora.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kId = u"0123456789abcdef0123456789abcdef"_qs;

QString gravar(const QString& pasta, const QString& nome, const QByteArray& bytes) {
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return caminho;
}

// A one-page PDF whose page shows `texto` in Helvetica.
QByteArray pdfCom(const QByteArray& texto) {
    const QByteArray conteudo = "BT /F1 12 Tf 20 100 Td (" + texto + ") Tj ET";
    const QList<QByteArray> objetos{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(conteudo.size()) + " >>\nstream\n" + conteudo + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        posicoes.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objetos.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

quint32 crc32(const QByteArray& dados) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : dados) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void le16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF)).append(char(v >> 8));
}
void le32(QByteArray& b, quint32 v) {
    le16(b, quint16(v & 0xFFFF));
    le16(b, quint16(v >> 16));
}

// A zip with stored (uncompressed) entries, as a Word document is laid out.
QByteArray zipCom(const QList<std::pair<QByteArray, QByteArray>>& entradas) {
    QByteArray zip;
    QByteArray central;
    for (const auto& [nome, dados] : entradas) {
        const quint32 offset = quint32(zip.size());
        le32(zip, 0x04034b50);
        le16(zip, 20);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0);
        le16(zip, 0);
        le32(zip, crc32(dados));
        le32(zip, quint32(dados.size()));
        le32(zip, quint32(dados.size()));
        le16(zip, quint16(nome.size()));
        le16(zip, 0);
        zip += nome + dados;
        le32(central, 0x02014b50);
        le16(central, 20);
        le16(central, 20);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, crc32(dados));
        le32(central, quint32(dados.size()));
        le32(central, quint32(dados.size()));
        le16(central, quint16(nome.size()));
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le16(central, 0);
        le32(central, 0);
        le32(central, offset);
        central += nome;
    }
    const quint32 inicio = quint32(zip.size());
    zip += central;
    le32(zip, 0x06054b50);
    le16(zip, 0);
    le16(zip, 0);
    le16(zip, quint16(entradas.size()));
    le16(zip, quint16(entradas.size()));
    le32(zip, quint32(central.size()));
    le32(zip, inicio);
    le16(zip, 0);
    return zip;
}

} // namespace

TEST(Documentos, TheLibraryRefusesExecutablesAndArchives) {
    struct Caso {
        QString nome;
        QString extensao;
        bool permitido;
    };
    const Caso casos[] = {
        {u"Relatorio.PDF"_qs, u"pdf"_qs, true},  {u"/x/Makefile"_qs, u"makefile"_qs, true},
        {u"pacote.zip"_qs, u"zip"_qs, false},    {u"instalar.sh"_qs, u"sh"_qs, false},
        {u"sem-extensao"_qs, {}, false},         {u"app.AppImage"_qs, u"appimage"_qs, false},
        {u"planilha.xlsx"_qs, u"xlsx"_qs, true},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Documentos::extensaoDe(c.nome), c.extensao) << c.nome.toStdString();
        EXPECT_EQ(Documentos::permitidoNaBiblioteca(c.nome), c.permitido) << c.nome.toStdString();
    }
    EXPECT_EQ(Documentos::mimeDe(u"a.md"_qs), u"text/plain");
    EXPECT_EQ(Documentos::mimeDe(u"a.py"_qs), u"text/plain");
    EXPECT_EQ(Documentos::mimeDe(u"a.xyz"_qs), u"application/octet-stream");
}

TEST(Documentos, CloudFilesAreStoredWithinTheLimits) {
    const QString caminho =
        Documentos::guardarDaNuvem(QByteArray(Documentos::tetoDeTamanho, 'a'), kId, u"x.pdf"_qs);
    EXPECT_EQ(QFileInfo(caminho).size(), Documentos::tetoDeTamanho);
    EXPECT_TRUE(caminho.endsWith(u"/nuvem/"_qs + kId + u".pdf"));
    EXPECT_TRUE(casa_lumora::dentroDaBiblioteca(caminho));
    const QByteArray pequeno("ok");
    for (const auto& [bytes, id, nome] :
         {std::tuple{QByteArray(Documentos::tetoDeTamanho + 1, 'a'), kId, u"x.pdf"_qs},
          std::tuple{pequeno, kId, u"x.zip"_qs}, std::tuple{pequeno, kId.toUpper(), u"x.pdf"_qs},
          std::tuple{QByteArray(), kId, u"x.pdf"_qs}, std::tuple{pequeno, u"../../etc"_qs, u"x.pdf"_qs}})
        EXPECT_THROW(Documentos::guardarDaNuvem(bytes, id, nome), json::ErroDeFormato) << nome.toStdString();
}

TEST(Documentos, ReadingTextPdfAndWord) {
    QTemporaryDir pasta;
    const QString pdf = gravar(pasta.path(), u"receita.pdf"_qs, pdfCom("Receita de bolo"));
    EXPECT_EQ(Documentos::ler(pdf).texto.trimmed(), u"Receita de bolo");
    EXPECT_FALSE(Documentos::ler(pdf).motivo);

    const QByteArray xml =
        R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>Olá</w:t></w:r><w:r><w:t xml:space="preserve"> mundo</w:t></w:r></w:p><w:p><w:r><w:t>Fim</w:t></w:r></w:p></w:body></w:document>)";
    const QString docx = gravar(pasta.path(), u"carta.docx"_qs, zipCom({{"word/document.xml", xml}}));
    EXPECT_EQ(Documentos::ler(docx).texto, u"Olá mundo\nFim");

    EXPECT_EQ(Documentos::ler(gravar(pasta.path(), u"nota.txt"_qs, "linha")).texto, u"linha");
    EXPECT_EQ(Documentos::ler(QDir(pasta.path()).filePath(u"sumiu.pdf"_qs)).motivo,
              u"o arquivo sumiu da pasta");
    EXPECT_EQ(Documentos::ler(
                  gravar(pasta.path(), u"grande.txt"_qs, QByteArray(Documentos::tetoDeTamanho + 1, 'a')))
                  .motivo,
              u"passa do teto de tamanho");
    EXPECT_EQ(Documentos::ler(gravar(pasta.path(), u"ruim.pdf"_qs, "nao e pdf")).motivo,
              u"não parece um PDF");
}

TEST(ImagemCompacta, InlineImagesAreCachedByContent) {
    const QString png =
        u"data:image/png;base64,"_qs + QString::fromLatin1(QByteArray("\x89PNG-conteudo").toBase64());
    const auto a = imagem_compacta::cachearImagemRemota(png);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->path.endsWith(u".png"));
    EXPECT_TRUE(a->path.contains(u"/imagens/remotas/"));
    EXPECT_EQ(a->tamanho, 13);
    EXPECT_EQ(imagem_compacta::cachearImagemRemota(png)->path, a->path);
    EXPECT_TRUE(imagem_compacta::cachearImagemRemota(u"data:image/webp;base64,"_qs +
                                                     QString::fromLatin1(QByteArray("ab").toBase64()))
                    ->path.endsWith(u".webp"));
    const QStringList ruins{
        u"https://x/y.png"_qs, u"data:image/png;base64,"_qs + QString::fromLatin1(QByteArray("a").toBase64()),
        u"data:image/png;base64,@@@"_qs,
        u"data:image/png;base64,"_qs +
            QString::fromLatin1(QByteArray(imagem_compacta::limiteDaImagemRemota + 1, 'a').toBase64())};
    for (const QString& ruim : ruins)
        EXPECT_FALSE(imagem_compacta::cachearImagemRemota(ruim)) << ruim.left(40).toStdString();

    EXPECT_EQ(imagem_compacta::textoSemAImagemAnexada(
                  u"Veja ![foto](https://x.com/a.png)\n\n\n\ne ![outra](https://y.com/b.png)"_qs,
                  {u"https://x.com"_qs}),
              u"Veja \n\ne ![outra](https://y.com/b.png)");
}

// A server image is paired with a local file only when that file can be no other image:
// its size fits one part alone, and a part that knows its place is that place's.
TEST(ImagemCompacta, ALocalCopyOfACloudImageIsTakenOnlyWhenNoOtherImageFits) {
    QTemporaryDir pasta;
    auto arquivo = [&](const QString& nome, qsizetype bytes) {
        const QString caminho = pasta.path() + u"/imagens/geradas/"_qs + nome;
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return caminho;
    };
    auto imagem = [](const QString& caminho, std::optional<qint64> indice) {
        return ContentPart::image(u"image/jpeg"_qs, caminho, {.remoteIndex = indice});
    };
    const QString a = arquivo(u"a.jpg"_qs, 100);
    const QString b = arquivo(u"b.jpg"_qs, 100);
    const QString c = arquivo(u"c.jpg"_qs, 200);
    struct Caso {
        const char* nome;
        QList<ContentPart> partes;
        QSet<qsizetype> usadas;
        qint64 tamanho;
        std::optional<qint64> indice;
        std::optional<qsizetype> esperada;
    };
    const Caso casos[] = {
        {"one part of that size", {imagem(a, std::nullopt), imagem(c, std::nullopt)}, {}, 200, 1, 1},
        {"two parts of that size",
         {imagem(a, std::nullopt), imagem(b, std::nullopt)},
         {},
         100,
         0,
         std::nullopt},
        {"the other one already used", {imagem(a, std::nullopt), imagem(b, std::nullopt)}, {0}, 100, 1, 1},
        {"the place tells them apart", {imagem(a, 0), imagem(b, 1)}, {}, 100, 1, 1},
        {"a part of another place", {imagem(a, 3)}, {}, 100, 0, std::nullopt},
        {"no size", {imagem(a, std::nullopt)}, {}, 0, 0, std::nullopt},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(
            imagem_compacta::copiaLocalDaMesmaImagem(caso.partes, caso.usadas, caso.tamanho, caso.indice),
            caso.esperada);
    }
}

TEST(Documentos, TextForTheModelNamesTheDocumentAndCutsLongOnes) {
    EXPECT_EQ(Documentos::paraOModelo(u"notas.txt"_qs, u"linha 1\nlinha 2"_qs),
              u"[Documento anexado: notas.txt]\nlinha 1\nlinha 2\n[fim do documento: notas.txt]"_qs);
    const QString longo = QString(59'999, u'a') + u"bc"_qs;
    const QStringList linhas = Documentos::paraOModelo(u"grande.pdf"_qs, longo).split(u'\n');
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_EQ(linhas[1], QString(59'999, u'a') + u"b"_qs);
    EXPECT_EQ(linhas[2], u"[documento cortado aqui: é maior que cabe numa mensagem]"_qs);
    EXPECT_EQ(linhas[3], u"[fim do documento: grande.pdf]"_qs);
    // Exactly at the limit nothing is cut.
    EXPECT_FALSE(Documentos::paraOModelo(u"x"_qs, QString(60'000, u'a')).contains(u"cortado"_qs));
}

TEST(Documentos, AReadingIsOkOnlyWithTextAndNoReason) {
    EXPECT_TRUE((Documentos::Leitura{u"texto"_qs, std::nullopt}).ok());
    EXPECT_FALSE((Documentos::Leitura{u"  \n"_qs, std::nullopt}).ok());
    EXPECT_FALSE((Documentos::Leitura{u"texto"_qs, u"motivo"_qs}).ok());
}

TEST(Documentos, KindLabelsAndWrittenSizes) {
    const QList<std::pair<QString, QString>> rotulos{
        {u"a.pdf"_qs, u"PDF"_qs},   {u"b.DOCX"_qs, u"Word"_qs},       {u"c.doc"_qs, u"Word"_qs},
        {u"d.xls"_qs, u"Excel"_qs}, {u"e.pptx"_qs, u"PowerPoint"_qs}, {u"f.csv"_qs, u"CSV"_qs},
        {u"g.tar.gz"_qs, u"GZ"_qs}, {u"Makefile"_qs, u"MAKEFILE"_qs}, {u"sem_extensao"_qs, QString()}};
    for (const auto& [nome, rotulo] : rotulos)
        EXPECT_EQ(Documentos::rotuloDe(nome), rotulo) << nome.toStdString();
    const QList<std::pair<qint64, QString>> tamanhos{
        {0, u"0 B"_qs},          {900, u"900 B"_qs},      {1023, u"1023 B"_qs},
        {1024, u"1 KB"_qs},      {1536, u"2 KB"_qs},      {1048575, u"1024 KB"_qs},
        {1048576, u"1,0 MB"_qs}, {1572864, u"1,5 MB"_qs}, {20971520, u"20,0 MB"_qs}};
    for (const auto& [bytes, texto] : tamanhos)
        EXPECT_EQ(Documentos::tamanhoEscrito(bytes), texto) << bytes;
}

TEST(Documentos, SpreadsheetsBySheetAndPresentationsBySlide) {
    const QByteArray livro =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Vendas" sheetId="1" r:id="rId2"/><sheet name="Vazia" sheetId="2" r:id="rId1"/></sheets></workbook>)";
    const QByteArray rels =
        R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Target="worksheets/sheet2.xml"/><Relationship Id="rId2" Target="worksheets/sheet1.xml"/></Relationships>)";
    const QByteArray compartilhadas =
        R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Produto</t></si><si><r><t>Pão </t></r><r><t>de queijo</t></r><rPh><t>ぱん</t></rPh></si></sst>)";
    // A gap in column B stays a gap; numbers, booleans (as stored), inline and formula texts are shown.
    const QByteArray aba1 =
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="inlineStr"><is><t>Total</t></is></c></row><row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>3.5</v></c><c r="C2" t="str"><f>B2*2</f><v>7</v></c><c r="D2" t="b"><v>1</v></c></row></sheetData></worksheet>)";
    const QByteArray aba2 =
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
    const QByteArray xlsx = zipCom({{"xl/workbook.xml", livro},
                                    {"xl/_rels/workbook.xml.rels", rels},
                                    {"xl/sharedStrings.xml", compartilhadas},
                                    {"xl/worksheets/sheet1.xml", aba1},
                                    {"xl/worksheets/sheet2.xml", aba2}});
    Documentos::Leitura l = Documentos::lerBytes(xlsx, u"relatorio.xlsx"_qs);
    EXPECT_FALSE(l.motivo);
    EXPECT_EQ(l.texto, u"## Vendas\nProduto |  | Total\nPão de queijo | 3.5 | 7 | 1\n\n## Vazia"_qs);

    // Slides in their number's order (10 after 2) and headed by their position, paragraphs on
    // their own lines.
    const auto slide = [](const QByteArray& paragrafos) -> QByteArray {
        return R"(<?xml version="1.0"?><p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><p:cSld><p:spTree><p:sp><p:txBody>)" +
               paragrafos + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    };
    const QByteArray pptx =
        zipCom({{"ppt/presentation.xml", "<p:presentation/>"},
                {"ppt/slides/slide10.xml", slide("<a:p><a:r><a:t>Fim</a:t></a:r></a:p>")},
                {"ppt/slides/slide1.xml",
                 slide("<a:p><a:r><a:t>Plano</a:t></a:r></a:p><a:p><a:r><a:t>- metas</a:t></a:r></a:p>")},
                {"ppt/slides/slide2.xml", slide("")}});
    l = Documentos::lerBytes(pptx, u"aula.pptx"_qs);
    EXPECT_FALSE(l.motivo);
    EXPECT_EQ(l.texto, u"## Slide 1\nPlano\n- metas\n\n## Slide 2\n\n## Slide 3\nFim"_qs);

    // The same through a file on disk.
    QTemporaryDir pasta;
    EXPECT_EQ(Documentos::ler(gravar(pasta.path(), u"aula.pptx"_qs, pptx)).texto, l.texto);

    const std::tuple<QByteArray, QString, QString> falhas[] = {
        {QByteArray("não é zip"), u"x.xlsx"_qs, u"o arquivo parece danificado"_qs},
        {zipCom({{"outra.xml", "<a/>"}}), u"x.pptx"_qs, u"o arquivo não tem texto dentro"_qs},
        {zipCom({{"xl/workbook.xml", "<workbook><sheets>"}}), u"x.xlsx"_qs,
         u"o arquivo parece danificado"_qs},
        {QByteArray("\x01\x02"), u"x.bin"_qs, u"formato que o app não sabe ler"_qs},
        {QByteArray("x"), u"velho.xls"_qs,
         u"formato antigo do Office — precisa de conta para ler no servidor, ou salve como .docx, .xlsx ou PDF"_qs},
    };
    for (const auto& [bytes, nome, motivo] : falhas)
        EXPECT_EQ(Documentos::lerBytes(bytes, nome).motivo, motivo) << nome.toStdString();
    // Plain text that is not UTF-8 is read as Latin-1.
    EXPECT_EQ(Documentos::lerBytes(QByteArray("ol\xe1"), u"nota.txt"_qs).texto, u"olá"_qs);
}

TEST(Documentos, NamesWithoutAnExtensionAndTheReadingReasons) {
    EXPECT_EQ(Documentos::extensaoDe(u"Relatorio.PDF"_qs), u"pdf");
    EXPECT_EQ(Documentos::extensaoDe(u"arquivo.tar.gz"_qs), u"gz");
    for (const QString& nome : {u".env"_qs, u"/x/.gitignore"_qs}) {
        EXPECT_EQ(Documentos::extensaoDe(nome), QString()) << nome.toStdString();
        EXPECT_EQ(Documentos::mimeDe(nome), u"application/octet-stream");
        EXPECT_FALSE(Documentos::permitidoNaBiblioteca(nome));
        EXPECT_EQ(Documentos::lerBytes("A=1", nome).motivo, u"formato que o app não sabe ler");
    }
    EXPECT_EQ(Documentos::mimeDe(u"dados.csv"_qs), u"text/plain");
    EXPECT_EQ(Documentos::mimeDe(u"desenho.dxf"_qs), u"image/vnd.dxf");
    EXPECT_EQ(Documentos::mimeDe(u"slides.ppt"_qs), u"application/octet-stream");
    EXPECT_TRUE(Documentos::ehImagemRaster(u"foto.JPEG"_qs));
    EXPECT_FALSE(Documentos::ehImagemRaster(u"foto.bmp"_qs));
    EXPECT_EQ(Documentos::lerBytes("\n \n\t\n", u"vazio.md"_qs).motivo, u"o arquivo não tem texto dentro");
    EXPECT_EQ(Documentos::lerBytes("\n\n  um  \r\n\r\n\r\n dois\n", u"a.txt"_qs).texto, u"um\n\n dois");
    // A file of exactly the ceiling is read.
    QTemporaryDir pasta;
    EXPECT_TRUE(Documentos::ler(gravar(pasta.path(), u"teto.txt"_qs, QByteArray(Documentos::tetoDeTamanho, 'a'))).ok());
    // The background worker's function reads the pair it is given.
    EXPECT_EQ(documentos::lerDocumentoNoFundo({QByteArray("olá"), u"n.txt"_qs}).texto, u"olá");
}

TEST(Documentos, WordTextTakesEntitiesOnceAndNoTabStops) {
    const auto docx = [](const QByteArray& corpo) -> QByteArray {
        return zipCom({{"word/document.xml",
                        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                            corpo + "</w:body></w:document>"}});
    };
    const QByteArray corpo =
        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr><w:r><w:t>&amp;lt; &#65;&#x41;</w:t>"
        "<w:tab/><w:t>fim</w:t><w:br/><w:t>linha</w:t></w:r></w:p>";
    EXPECT_EQ(Documentos::lerBytes(docx(corpo), u"a.docx"_qs).texto, u"&lt; AA\tfim\nlinha");
    const std::pair<QByteArray, const char*> danificados[] = {
        {zipCom({{"word/outro.xml", "<a/>"}}), "no document part"},
        {zipCom({{"../word/document.xml", "<w:document/>"}}), "a path escaping the package is not the part"},
        {docx("<w:p><w:r><w:t>aberto"), "malformed XML"},
        {docx("<w:p><w:r><w:t>&#1a;</w:t></w:r></w:p>"), "a reference that is no character"},
    };
    for (const auto& [bytes, caso] : danificados)
        EXPECT_EQ(Documentos::lerBytes(bytes, u"a.docx"_qs).motivo, u"o arquivo parece danificado") << caso;
}

TEST(Documentos, SheetPartsWithoutNamesAreNumbered) {
    const QByteArray livro = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheets><sheet name="Única" sheetId="1"/></sheets></workbook>)";
    const auto folha = [](const QByteArray& linhas) -> QByteArray {
        return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + linhas +
               "</sheetData></worksheet>";
    };
    const QByteArray xlsx =
        zipCom({{"xl/workbook.xml", livro},
                {"xl/worksheets/sheet2.xml", folha(R"(<row r="1"><c r="B1"><v>2</v></c><c r="C1" t="inlineStr"><is><t> </t></is></c></row><row r="2"><c r="A2"><v></v></c></row>)")},
                {"xl/worksheets/sheet1.xml", folha(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a &amp; b</t></is></c></row>)")}});
    EXPECT_EQ(Documentos::lerBytes(xlsx, u"a.xlsx"_qs).texto, u"## Única\na & b\n\n## Planilha 2\n | 2");
}

// A small package whose one entry inflates past the ceiling is refused without inflating it.
TEST(Documentos, APackageThatInflatesToGigabytesIsRefused) {
    const QString python = QStandardPaths::findExecutable(u"python3"_qs);
    ASSERT_FALSE(python.isEmpty());
    QProcess p;
    p.start(python, {u"-c"_qs, u"import io, sys, zipfile\n"
                               "b = io.BytesIO()\n"
                               "with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    with z.open('word/document.xml', 'w') as f:\n"
                               "        f.write(b'<w:document><w:body>')\n"
                               "        for i in range(140):\n"
                               "            f.write(b' ' * (1 << 20))\n"
                               "        f.write(b'</w:body></w:document>')\n"
                               "sys.stdout.buffer.write(b.getvalue())\n"_qs});
    p.waitForFinished(120'000);
    const QByteArray bomba = p.readAllStandardOutput();
    ASSERT_GT(bomba.size(), 0);
    ASSERT_LT(bomba.size(), 1'000'000);
    EXPECT_EQ(Documentos::lerBytes(bomba, u"a.docx"_qs).motivo, u"o arquivo parece danificado");
}

// A number whose cell style shows a date reads as that date; other numbers stay as stored.
TEST(Documentos, SpreadsheetDatesReadAsDates) {
    const QByteArray estilos =
        R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/><numFmt numFmtId="165" formatCode="&quot;dia&quot; 0.00"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";
    const QByteArray folha =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" s="1"><v>45292</v></c><c r="B1" s="2"><v>45292.5</v></c><c r="C1" s="0"><v>45292</v></c><c r="D1" s="3"><v>2.5</v></c><c r="E1" s="1"><v>61</v></c><c r="F1" s="1" t="inlineStr"><is><t>texto</t></is></c></row></sheetData></worksheet>)";
    const auto livro = [](const QByteArray& propriedades) -> QByteArray {
        return R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + propriedades +
               R"(<sheets><sheet name="Datas" sheetId="1"/></sheets></workbook>)";
    };
    const QByteArray xlsx = zipCom({{"xl/workbook.xml", livro({})},
                                    {"xl/styles.xml", estilos},
                                    {"xl/worksheets/sheet1.xml", folha}});
    EXPECT_EQ(Documentos::lerBytes(xlsx, u"d.xlsx"_qs).texto,
              u"## Datas\n2024-01-01 | 2024-01-01 12:00 | 45292 | 2.5 | 1900-03-01 | texto"_qs);
    const QByteArray de1904 = zipCom({{"xl/workbook.xml", livro(R"(<workbookPr date1904="1"/>)")},
                                      {"xl/styles.xml", estilos},
                                      {"xl/worksheets/sheet1.xml", folha}});
    EXPECT_TRUE(Documentos::lerBytes(de1904, u"d.xlsx"_qs).texto.startsWith(u"## Datas\n2028-01-02 | "_qs));
}

// A small workbook whose cells all repeat one long shared string (about 1 GB of text unbounded)
// stops at the text ceiling with its reason; cells far to the right of a row cost their own
// text, and a workbook with more cells than the reading walks is refused the same way.
TEST(Documentos, SpreadsheetBombsStopAtTheReadingsCeilings) {
    auto livro = [](const QByteArray& compartilhadas, const QByteArray& linhas) {
        return PacoteZip::escrever(
            {{u"xl/sharedStrings.xml"_qs, "<sst><si><t>" + compartilhadas + "</t></si></sst>"},
             {u"xl/worksheets/sheet1.xml"_qs, "<worksheet><sheetData>" + linhas + "</sheetData></worksheet>"}});
    };
    QByteArray repetidas;
    for (int i = 0; i < 20'000; ++i)
        repetidas += R"(<row><c t="s"><v>0</v></c><c r="B)" + QByteArray::number(i) + R"(" t="s"><v>0</v></c></row>)";
    const QByteArray bomba = livro(QByteArray("bomba ").repeated(4'000), repetidas);
    ASSERT_LT(bomba.size(), 100'000);
    const Documentos::Leitura lida = Documentos::lerBytes(bomba, u"a.xlsx"_qs);
    EXPECT_EQ(lida.motivo, u"o documento passa do teto do que o app lê de uma vez");
    EXPECT_TRUE(lida.texto.isEmpty());

    // 100,000 rows of one blank cell in the last column, then one cell there with text: the
    // blank rows give nothing and the last one its 16,383 empty cells before the text.
    QByteArray distantes = QByteArray(R"(<row><c r="XFD1" t="inlineStr"><is><t> </t></is></c></row>)").repeated(100'000);
    distantes += R"(<row><c r="XFD2" t="s"><v>0</v></c></row>)";
    const Documentos::Leitura longe = Documentos::lerBytes(livro("fim", distantes), u"a.xlsx"_qs);
    ASSERT_TRUE(longe.ok()) << longe.motivo.value_or(QString()).toStdString();
    EXPECT_EQ(longe.texto, u"## Planilha 1\n"_qs + QString(u" | "_qs).repeated(16'383) + u"fim"_qs);

    // More cells than the reading walks, none with text.
    const QByteArray vazias = livro("x", "<row>" + QByteArray("<c/>").repeated(5'000'001) + "</row>");
    EXPECT_EQ(Documentos::lerBytes(vazias, u"a.xlsx"_qs).motivo, u"o documento passa do teto do que o app lê de uma vez");
}
