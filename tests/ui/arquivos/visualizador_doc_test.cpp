// The document viewer: which text it shows for a document part (the side text file, a fresh
// reading, or the failure body with its reason), its bar, its opener and its navigation.

#include "ui/arquivos/visualizador_doc.h"

#include "ui/arquivos/visualizador_midia.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Opening with WriteOnly empties a file that already exists, and QFile flushes and closes when it
// goes out of scope, so the bytes are on disk once the call returns. A failed ASSERT here leaves
// only this helper: the test is marked as failed but goes on running.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// `lido` stays optional on purpose: an absent flag and false are separate inputs, and the first
// test covers both. Arguments left out stay absent in the part rather than becoming empty strings
// or zeros.
ContentPart documento(std::optional<QString> caminho, std::optional<bool> lido,
                      std::optional<QString> nome = {}, std::optional<qint64> tamanho = {},
                      std::optional<QString> motivo = {}) {
    ContentPart::Campos campos;
    campos.type = u"doc"_s;
    campos.path = std::move(caminho);
    campos.lido = lido;
    campos.nome = std::move(nome);
    campos.tamanho = tamanho;
    campos.motivo = std::move(motivo);
    return ContentPart(std::move(campos));
}

// The page for `parte`, once its loading ended.
std::unique_ptr<VisualizadorDoc> carregada(const ContentPart& parte) {
    auto pagina = std::make_unique<VisualizadorDoc>(parte);
    pagina->resize(900, 640);
    pagina->show();
    // Loading finishes through the event loop, so the loop has to turn before the state can be
    // read. EXPECT is used because the ASSERT macros return without a value, which does not
    // compile in a function that returns the page.
    EXPECT_TRUE(apoio::girarAte([&] { return pagina->estado() != VisualizadorDoc::Estado::carregando; }));
    return pagina;
}

// Gives an empty string both when the text widget does not exist and when it is empty, so callers
// check `estado()` as well to tell the two apart.
QString textoDe(const VisualizadorDoc& p) {
    const auto* t = p.findChild<QTextEdit*>(u"visualizador-doc-texto"_s);
    return t ? t->toPlainText() : QString();
}

// A PDF of blank 200 x 200 pages, as a writer lays one out.
QByteArray pdfDePaginas(int paginas) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> posicoes;
    // Notes the offset before appending, because the cross-reference table needs the byte where
    // each object starts. The table is written in call order, so objects must be added as 1, 2, 3
    // and so on without gaps.
    auto objeto = [&](int n, const QByteArray& corpo) {
        posicoes.append(pdf.size());
        pdf += QByteArray::number(n) + " 0 obj\n" + corpo + "\nendobj\n";
    };
    objeto(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Page objects start at 3, after the catalog and the page tree. Three pages give "3 0 R 4 0 R
    // 5 0 R ", and the loop after the page tree then adds objects with those same numbers.
    QByteArray filhos;
    for (int i = 0; i < paginas; ++i)
        filhos += QByteArray::number(3 + i) + " 0 R ";
    objeto(2, "<< /Type /Pages /Kids [" + filhos + "] /Count " + QByteArray::number(paginas) + " >>");
    for (int i = 0; i < paginas; ++i)
        objeto(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    // Taken before the table is appended, since `startxref` must point at the word "xref" itself.
    const qsizetype xref = pdf.size();
    // The count is one more than the objects written because entry 0, the head of the free list,
    // belongs to the table. Three pages make five objects, so the header reads "0 6".
    pdf += "xref\n0 " + QByteArray::number(posicoes.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes: ten digits of offset, then the ten bytes added here,
    // counting the space before the line break. Object 1 starts right after the 9-byte header
    // line, so its entry begins "0000000009".
    for (qsizetype p : posicoes)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(posicoes.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A label that is missing reads as an empty string, which is how the tests below state that no
// failure message is shown.
QString rotuloDe(const VisualizadorDoc& p, const QString& nome) {
    const auto* l = p.findChild<QLabel*>(nome);
    return l ? l->text() : QString();
}

struct DocViewerTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(pasta.isValid());
        // Puts a recorder in place of the desktop opener: the addresses land in `abertos`, nothing
        // is launched, and the caller is told that the opening worked. The lambda holds `this`, so
        // it must be removed before the fixture is destroyed.
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u;
            return true;
        });
    }
    // Runs even after a fatal failure in the test or in SetUp, so the recorder does not outlive
    // the fixture it points to.
    void TearDown() override { apoio::abrirPeloDesktop(); }
    QString em(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder,
    // which is deleted along with the fixture.
    QTemporaryDir pasta;
    QList<QUrl> abertos;
};

} // namespace

TEST_F(DocViewerTeste, TheSideTextWinsAndEveryFailureEndsInTheFailureBody) {
    // The copy reads "da cópia"; its side file, where there is one, reads otherwise.
    escrever(em(u"lado.md"_s), "da cópia");
    // The side file is found by adding ".txt" to the full name of the copy, giving "lado.md.txt"
    // and not "lado.txt". The tags are there to show that the text is not rendered as HTML.
    escrever(em(u"lado.md.txt"_s), "<b>do lado</b>\nsegunda linha");
    escrever(em(u"branco.md"_s), "da cópia");
    escrever(em(u"branco.md.txt"_s), " \n\t");
    escrever(em(u"sem_lado.md"_s), "lido de novo");
    escrever(em(u"vazio.md"_s), "   ");
    escrever(em(u"latin.md"_s), "ok");
    // The lone byte E9 opens a three-byte sequence in UTF-8 and nothing follows it, so the side
    // file is not valid text and the copy, "ok", is read in its place.
    escrever(em(u"latin.md.txt"_s), "caf\xe9");

    struct Caso {
        const char* nome;
        ContentPart parte;
        std::optional<QString> texto; // none: the failure body
    };
    const Caso casos[] = {
        {"side file", documento(em(u"lado.md"_s), true), u"<b>do lado</b>\nsegunda linha"_s},
        // A blank side file is the text the AI got: the copy is not read again.
        {"blank side file", documento(em(u"branco.md"_s), true), u" \n\t"_s},
        {"no side file", documento(em(u"sem_lado.md"_s), true), u"lido de novo"_s},
        {"copy without text", documento(em(u"vazio.md"_s), true), std::nullopt},
        {"side file not UTF-8", documento(em(u"latin.md"_s), true), u"ok"_s},
        {"not read when attached", documento(em(u"lado.md"_s), false), std::nullopt},
        {"no read flag", documento(em(u"lado.md"_s), std::nullopt), std::nullopt},
        {"no copy", documento(std::nullopt, true), std::nullopt},
        {"copy gone", documento(em(u"sumiu.md"_s), true), std::nullopt},
    };
    for (const Caso& c : casos) {
        // The loader is checked apart from the page because they differ on blank text: for
        // "branco.md" the loader gives back " \n\t" untouched, while the page treats it as no text
        // and shows the failure body.
        EXPECT_EQ(visualizador_doc::carregarTexto(c.parte), c.texto) << c.nome;
        const auto pagina = carregada(c.parte);
        // The null test comes first, so the optional is not dereferenced in the cases that expect
        // no text.
        const bool comTexto = c.texto && !c.texto->trimmed().isEmpty();
        EXPECT_EQ(pagina->estado(),
                  comTexto ? VisualizadorDoc::Estado::texto : VisualizadorDoc::Estado::semTexto)
            << c.nome;
        // Shown as written: the markup in the side file is text.
        EXPECT_EQ(textoDe(*pagina), comTexto ? *c.texto : QString()) << c.nome;
        EXPECT_EQ(rotuloDe(*pagina, u"visualizador-doc-falha"_s),
                  comTexto ? QString() : u"O app não conseguiu ler este arquivo"_s)
            << c.nome;
    }
}

// A PDF shows its pages as drawn, with the text the AI read a button away; one whose pages
// cannot be drawn shows the text and offers no pages.
TEST_F(DocViewerTeste, APdfShowsItsPagesAndTheTextTheAiRead) {
    escrever(em(u"tres.pdf"_s), pdfDePaginas(3));
    escrever(em(u"tres.pdf.txt"_s), "o texto lido");
    auto pagina = carregada(documento(em(u"tres.pdf"_s), true, u"Contrato.pdf"_s, 2'000));
    // The state describes the text alone. It reads `texto` even while the pages are what is on
    // screen.
    EXPECT_EQ(pagina->estado(), VisualizadorDoc::Estado::texto);
    // Null for documents that have no pages view, so this has to stop the test before the pointer
    // is used below.
    ASSERT_TRUE(pagina->paginas());
    EXPECT_TRUE(pagina->mostraPaginas()) << "the pages first";
    // Waiting for either outcome lets a drawing failure show up at once in the next check, instead
    // of using up the whole wait. `carregada` waited only for the text, and the pages arrive
    // separately.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->paginas()->pronta() || pagina->paginas()->falhou(); }));
    EXPECT_FALSE(pagina->paginas()->falhou());
    EXPECT_EQ(pagina->paginas()->paginas(), 3);
    EXPECT_TRUE(pagina->paginas()->isVisible());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A new page is built after the theme is applied, so each capture shows a viewer created
        // under that theme. The page under test, `pagina`, stays open meanwhile.
        auto p = carregada(documento(em(u"tres.pdf"_s), true, u"Contrato.pdf"_s, 2'000));
        apoio::girarAte([&] { return p->paginas()->pronta(); });
        apoio::salvarCaptura(p.get(),
                             escuro ? u"visualizador-doc-pdf-escuro"_s : u"visualizador-doc-pdf-claro"_s);
    }
    // The loop ends in the dark theme, so the light one is put back for the rest of the test.
    tema::aplicar(tema::Modo::claro, 1.0);
    auto* verTexto = pagina->findChild<QPushButton*>(u"visualizador-doc-ver-texto"_s);
    auto* verPaginas = pagina->findChild<QPushButton*>(u"visualizador-doc-ver-paginas"_s);
    ASSERT_TRUE(verTexto && verPaginas);
    QTest::mouseClick(verTexto, Qt::LeftButton);
    // The click switches the view in the same call, so no waiting is needed before checking.
    EXPECT_FALSE(pagina->mostraPaginas());
    EXPECT_EQ(textoDe(*pagina), u"o texto lido"_s);
    EXPECT_TRUE(pagina->findChild<QTextEdit*>(u"visualizador-doc-texto"_s)->isVisible());
    QTest::mouseClick(verPaginas, Qt::LeftButton);
    EXPECT_TRUE(pagina->mostraPaginas());

    // Not a PDF inside: the text, and no pages to go back to.
    escrever(em(u"quebrado.pdf"_s), "%PDF-1.4 nada aqui");
    // The copy has a PDF header but no objects behind it. The name still earns it a pages view,
    // which then fails to draw, while the text from the side file is unaffected.
    escrever(em(u"quebrado.pdf.txt"_s), "lido assim mesmo");
    auto quebrada = carregada(documento(em(u"quebrado.pdf"_s), true, u"quebrado.pdf"_s));
    // The drawing failure arrives after the text does. Checking `mostraPaginas()` without this
    // wait could catch the viewer before it has fallen back to the text.
    ASSERT_TRUE(apoio::girarAte([&] { return quebrada->paginas()->falhou(); }));
    EXPECT_FALSE(quebrada->mostraPaginas());
    EXPECT_EQ(textoDe(*quebrada), u"lido assim mesmo"_s);
    // The button still exists in a viewer whose pages failed, but it is hidden. That is why its
    // visibility is tested and not its absence.
    EXPECT_FALSE(quebrada->findChild<QPushButton*>(u"visualizador-doc-ver-paginas"_s)->isVisible());
    // Other documents have no pages view.
    escrever(em(u"nota.md"_s), "texto");
    auto nota = carregada(documento(em(u"nota.md"_s), true));
    EXPECT_FALSE(nota->paginas());
    EXPECT_FALSE(nota->mostraPaginas());
}

TEST_F(DocViewerTeste, TheBarNamesTheDocumentAndOpensTheCopyOutside) {
    escrever(em(u"Relatório.PDF"_s), "%PDF-1.4");
    // The part is marked as not read, so the failure body appears although a copy exists. The bar
    // and its opener must work in that state too.
    const auto comCopia = carregada(documento(em(u"Relatório.PDF"_s), false, u"Relatório.PDF"_s, 1'500,
                                              u"o arquivo parece danificado"_s));
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-titulo"_s), u"Relatório.PDF"_s);
    // The type comes from the extension and the size is shortened: 1'500 bytes read as "1 KB".
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-tipo"_s), u"PDF · 1 KB"_s);
    // Read as attached: the failure body shows the reason it was given.
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-motivo"_s), u"o arquivo parece danificado"_s);
    auto* fora = comCopia->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s);
    ASSERT_NE(fora, nullptr);
    QTest::mouseClick(fora, Qt::LeftButton);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0], QUrl::fromLocalFile(em(u"Relatório.PDF"_s)));

    // A launcher or a script under a document's name is not handed to the system.
    escrever(em(u"leia.desktop"_s), "[Desktop Entry]\nExec=sh -c x");
    escrever(em(u"copia.txt"_s), "texto");
    // The two pairs separate the inputs of the refusal. In the first, both copy and name end in
    // ".desktop"; in the second the copy is a plain ".txt" and only the shown name ends in ".py",
    // so the name alone is enough to refuse.
    for (const auto& [caminho, nome] : {std::pair{em(u"leia.desktop"_s), u"leia.desktop"_s},
                                        std::pair{em(u"copia.txt"_s), u"instalar.py"_s}}) {
        // Notices from the previous round would otherwise still be in the list, which is compared
        // whole.
        AvisoNoTopo::esconderAvisos();
        const auto programa = carregada(documento(caminho, false, nome, 30));
        QTest::mouseClick(programa->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s),
                          Qt::LeftButton);
        // The count is still 1 from the PDF opened earlier, so an unchanged count means that
        // nothing was handed over.
        EXPECT_EQ(abertos.size(), 1) << nome.toStdString();
        EXPECT_EQ(
            AvisoNoTopo::avisosVisiveis(),
            QStringList{u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s});
    }
    AvisoNoTopo::esconderAvisos();

    // With nothing known about the document, the title falls back to "Documento", the extension
    // part is empty and the missing size counts as 0. The opener and the reason label are not
    // created at all.
    const auto semNada = carregada(documento(std::nullopt, true));
    EXPECT_EQ(rotuloDe(*semNada, u"visualizador-doc-titulo"_s), u"Documento"_s);
    EXPECT_EQ(rotuloDe(*semNada, u"visualizador-doc-tipo"_s), u" · 0 B"_s);
    EXPECT_EQ(semNada->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s), nullptr);
    EXPECT_EQ(semNada->findChild<QLabel*>(u"visualizador-doc-motivo"_s), nullptr);
}

TEST_F(DocViewerTeste, ThePagePushedOnTheNavigatorEndsWithItsBackAction) {
    escrever(em(u"notas.md"_s),
             "# Notas\n\nUma linha que a IA leu deste arquivo, longa o bastante para quebrar "
             "quando a janela fica estreita e o texto precisa de mais de uma linha.");
    Navegador nav;
    nav.definirInicio(new QWidget);
    nav.resize(900, 640);
    nav.show();
    // The task stays pending while the page is on the navigator and ends when the page leaves it,
    // so it is kept here and awaited only after the back button is clicked.
    auto aberta =
        visualizador_doc::abrirDocumento(&nav, documento(em(u"notas.md"_s), true, u"notas.md"_s, 120));
    auto* p = qobject_cast<VisualizadorDoc*>(nav.paginaAtual());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return p->estado() == VisualizadorDoc::Estado::texto; }));

    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        for (const QSize tamanho : {QSize(900, 640), QSize(420, 720)}) {
            const QString medida = QString::number(tamanho.width());
            // These viewers stand alone, outside the navigator, so they can take both widths while
            // the pushed page keeps its own size.
            auto comTexto =
                std::make_unique<VisualizadorDoc>(documento(em(u"notas.md"_s), true, u"notas.md"_s, 120));
            comTexto->resize(tamanho);
            comTexto->show();
            ASSERT_TRUE(
                apoio::girarAte([&] { return comTexto->estado() != VisualizadorDoc::Estado::carregando; }));
            // `cortados` lists what does not fit at this size, so the list must be empty. It is
            // printed on failure to show which texts were cut.
            EXPECT_TRUE(apoio::cortados(comTexto.get()).isEmpty())
                << apoio::cortados(comTexto.get()).join(u'\n').toStdString();
            apoio::salvarCaptura(comTexto.get(),
                                 u"doc_viewer_texto_"_s + medida + u'_' + QString::fromLatin1(sufixo));
            VisualizadorDoc falha(documento(em(u"notas.md"_s), false, u"planilha antiga.xls"_s, 48'000,
                                            u"formato que o app não sabe ler"_s));
            falha.resize(tamanho);
            falha.show();
            EXPECT_TRUE(apoio::cortados(&falha).isEmpty())
                << apoio::cortados(&falha).join(u'\n').toStdString();
            apoio::salvarCaptura(&falha,
                                 u"doc_viewer_falha_"_s + medida + u'_' + QString::fromLatin1(sufixo));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    QTest::mouseClick(p->findChild<QAbstractButton*>(u"visualizador-doc-voltar"_s), Qt::LeftButton);
    // Waiting for the task shows that the click ended it. After that the navigator is back at its
    // start page, with nothing to return to.
    apoio::aguardar(std::move(aberta));
    EXPECT_FALSE(nav.podeVoltar());

    // Captured by value below, so the function that builds the page does not depend on the
    // fixture.
    const QString copia = em(u"notas.md"_s);
    // The file name and the "MD · 10 B" label are data and read the same in each language, so they
    // are listed as exceptions. The failure reason is not on that list.
    for (const char* lingua : {"en", "es", "ja"})
        EXPECT_TRUE(apoio::naoTraduzidos(
                        [copia] {
                            return std::make_unique<VisualizadorDoc>(
                                documento(copia, false, u"x.md"_s, 10, u"o arquivo parece danificado"_s));
                        },
                        QString::fromLatin1(lingua), {u"x.md"_s, u"MD · 10 B"_s})
                        .isEmpty())
            << lingua;
}
