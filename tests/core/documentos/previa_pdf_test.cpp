// The first page of a PDF through the real poppler rasteriser: the width bounds, the files
// whose pages cannot be bounded from their text, and one rendering at a time.

#include "core/documentos/previa_pdf.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/documentos/documentos.h"
#include "core/documentos/pacote_zip.h"

#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <mutex>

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

// The rasteriser cannot be stopped inside a page: a file that keeps it drawing holds its
// thread. Two such renderings, each given up for, leave the shared pool (here of two threads,
// where every document read and Office edit runs) free for a docx read; with both rendering
// threads held, a third request gets nothing and never reaches the rasteriser, even after
// the stuck ones end.
TEST(PreviaPdf, StuckRenderingsHoldOnlyTheirOwnThreads) {
    using namespace std::chrono_literals;
    QThreadPool* comum = QThreadPool::globalInstance();
    const int linhasDoComum = comum->maxThreadCount();
    comum->setMaxThreadCount(2);
    std::mutex m;
    std::condition_variable sinal;
    bool soltar = false;
    std::atomic<int> presas{0};
    previa_pdf::_paraTestes(
        [&] {
            ++presas;
            std::unique_lock l(m);
            sinal.wait(l, [&] { return soltar; });
        },
        50ms);
    const QByteArray pdf = pdfDePaginas({"/MediaBox [0 0 300 300]"});
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(apoio::girarAte([] { return !previa_pdf::ocupado(); })) << i;
        EXPECT_FALSE(apoio::aguardar(previa_pdf::primeiraPaginaPdf(pdf, 64, 20ms))) << i;
        EXPECT_TRUE(apoio::girarAte([&] { return presas.load() == i + 1; })) << i;
    }

    const QByteArray docx = PacoteZip::escrever(
        {{u"word/document.xml"_s,
          R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p>)"
          R"(<w:r><w:t>ainda lido</w:t></w:r></w:p></w:body></w:document>)"}});
    QFuture<Documentos::Leitura> leitura =
        QtConcurrent::run([docx] { return Documentos::lerBytes(docx, u"carta.docx"_s); });
    const bool lida = apoio::girarAte([&] { return leitura.isFinished(); }, 20'000);
    EXPECT_TRUE(lida) << "a docx read waited behind the stuck renderings";

    // Long past the second one's abandonment, both threads are still held.
    QThread::msleep(200);
    EXPECT_TRUE(previa_pdf::ocupado());
    EXPECT_FALSE(apoio::aguardar(previa_pdf::primeiraPaginaPdf(pdf, 64, 20ms)));
    {
        const std::lock_guard l(m);
        soltar = true;
    }
    sinal.notify_all();
    leitura.waitForFinished();
    EXPECT_EQ(leitura.result().texto, u"ainda lido"_s);
    // Back to the real abandonment before waiting: a released rendering still drawing counts
    // as under way again, so the wait ends only once it is done.
    previa_pdf::_paraTestes({});
    EXPECT_TRUE(apoio::girarAte([] { return !previa_pdf::ocupado(); }));
    comum->waitForDone();
    EXPECT_EQ(presas.load(), 2);
    comum->setMaxThreadCount(linhasDoComum);
    EXPECT_TRUE(renderizar(pdf, 64));
}
