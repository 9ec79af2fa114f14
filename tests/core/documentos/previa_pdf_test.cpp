// The first page of a PDF through the real poppler rasteriser: the width bounds, the files
// whose pages cannot be bounded from their text, and one rendering at a time.

#include "core/documentos/previa_pdf.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Pages with the given boxes (the first one is rendered), each with a little text.
QByteArray pdfDePaginas(const QList<QByteArray>& caixas, const QByteArray& extra = {},
                        const QByteArray& desenho = "0 0 1 rg 10 10 50 50 re f") {
    QList<QByteArray> objetos{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray filhos;
    for (qsizetype i = 0; i < caixas.size(); ++i)
        filhos += QByteArray::number(3 + i) + " 0 R ";
    objetos << "<< /Type /Pages /Kids [" + filhos + "] /Count " + QByteArray::number(caixas.size()) + " >>";
    const qsizetype conteudo = 3 + caixas.size();
    for (const QByteArray& caixa : caixas)
        objetos << "<< /Type /Page /Parent 2 0 R " + caixa + " /Contents " + QByteArray::number(conteudo) + " 0 R " +
                       extra + ">>";
    const QByteArray& fluxo = desenho;
    objetos << "<< /Length " + QByteArray::number(fluxo.size()) + " >>\nstream\n" + fluxo + "\nendstream";
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    for (qsizetype i = 0; i < objetos.size(); ++i) {
        posicoes << pdf.size();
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

std::optional<QImage> renderizar(const QByteArray& pdf, int largura) {
    const std::optional<QByteArray> png = apoio::aguardar(previa_pdf::primeiraPaginaPdf(pdf, largura));
    if (!png) return std::nullopt;
    QImage imagem;
    if (!imagem.loadFromData(*png, "PNG")) return std::nullopt;
    return imagem;
}

} // namespace

TEST(PreviaPdf, TheWidthIsHeldBetween32And2048) {
    const QByteArray quadrado = pdfDePaginas({"/MediaBox [0 0 300 300]"});
    const std::pair<int, int> casos[] = {{10, 32}, {256, 256}, {1024, 1024}, {5000, 2048}};
    for (const auto& [pedida, obtida] : casos) {
        const std::optional<QImage> imagem = renderizar(quadrado, pedida);
        ASSERT_TRUE(imagem) << pedida;
        EXPECT_EQ(imagem->width(), obtida) << pedida;
        EXPECT_EQ(imagem->height(), obtida) << pedida;
    }
    // A4 portrait and letter landscape: the largest side is 842, so a 1024 request draws the
    // A4 page 1024 pixels high.
    const std::optional<QImage> a4 = renderizar(pdfDePaginas({"/MediaBox [0 0 595 842]", "/MediaBox [0 0 792 612]"}), 1024);
    ASSERT_TRUE(a4);
    EXPECT_EQ(a4->height(), 1024);
    EXPECT_EQ(a4->width(), qRound(595.0 * 1024 / 842));
}

TEST(PreviaPdf, PagesThatCannotBeBoundedFromTheTextGiveNothing) {
    struct Caso {
        const char* nome;
        QByteArray pdf;
    };
    const QByteArray bom = pdfDePaginas({"/MediaBox [0 0 300 300]"});
    const Caso casos[] = {
        {"7 bytes", "%PDF-1."},
        {"PostScript", "%!PS-Adobe-3.0\n" + bom.mid(8)},
        {"a box by reference", pdfDePaginas({"/MediaBox 12 0 R"})},
        {"an empty box", pdfDePaginas({"/MediaBox [0 0 0 842]"})},
        {"an object stream", pdfDePaginas({"/MediaBox [0 0 300 300]"}, "/X /ObjStm ")},
        {"encrypted", pdfDePaginas({"/MediaBox [0 0 300 300]"}, "/Encrypt 9 0 R ")},
        {"a name with an escape", pdfDePaginas({"/MediaBox [0 0 300 300]"}, "/A#20B 1 ")},
        {"a huge user unit", pdfDePaginas({"/MediaBox [0 0 300 300]"}, "/UserUnit 100000 ")},
        {"a page past the bound", pdfDePaginas({"/MediaBox [0 0 144001 10]"})},
        {"over 25 MiB", bom + QByteArray(previa_pdf::kMaiorArquivo, ' ')},
    };
    for (const Caso& c : casos) {
        EXPECT_FALSE(apoio::aguardar(previa_pdf::primeiraPaginaPdf(c.pdf, 256))) << c.nome;
        EXPECT_FALSE(previa_pdf::ocupado()) << c.nome;
    }
    const auto unidade = previa_pdf::_maiorCaixaPdf(pdfDePaginas({"/MediaBox [0 0 72000 10]"}, "/UserUnit 2 "));
    ASSERT_TRUE(unidade);
    EXPECT_DOUBLE_EQ(unidade->largura, 144'000);
    EXPECT_TRUE(renderizar(bom, 64));
}

// A request made while a rendering runs gets nothing at once; the next one after it ends runs.
TEST(PreviaPdf, OneRenderingAtATime) {
    // A page of many shapes keeps the first rendering busy well past the second request.
    QByteArray muitas = "0 0 1 rg ";
    for (int i = 0; i < 40'000; ++i)
        muitas += QByteArray::number(i % 290) + ' ' + QByteArray::number((i / 290) % 290) + " 3 3 re f ";
    const QByteArray pesado = pdfDePaginas({"/MediaBox [0 0 300 300]"}, {}, muitas);
    const QByteArray pdf = pdfDePaginas({"/MediaBox [0 0 300 300]"});
    QCoro::Task<std::optional<QByteArray>> primeira = previa_pdf::primeiraPaginaPdf(pesado, 2048);
    // The first request marked the rendering as under way before it waited for anything.
    EXPECT_TRUE(previa_pdf::ocupado());
    EXPECT_FALSE(apoio::aguardar(previa_pdf::primeiraPaginaPdf(pdf, 64)));
    EXPECT_TRUE(apoio::aguardar(std::move(primeira)));
    EXPECT_TRUE(apoio::girarAte([] { return !previa_pdf::ocupado(); }));
    EXPECT_TRUE(apoio::aguardar(previa_pdf::primeiraPaginaPdf(pdf, 64)));
}
