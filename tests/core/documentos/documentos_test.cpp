#include "core/documentos/documentos.h"

#include "apoio/impressao.h"
#include "core/base/json.h"
#include "core/documentos/imagem_compacta.h"
#include "core/projetos/casa_lumora.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    EXPECT_EQ(Documentos::mimeDe(u"a.md"_qs), u"text/markdown");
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
          std::tuple{QByteArray("a"), kId, u"x.pdf"_qs}, std::tuple{pequeno, u"../../etc"_qs, u"x.pdf"_qs}})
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
              u"não consegui abrir o arquivo");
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
