// The document viewer: which text it shows for a document part (the side text file, a fresh
// reading, or the failure body with its reason), its bar, its opener and its navigation.

#include "ui/arquivos/doc_viewer.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "plataforma/abrir_externo.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/navegador.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Writes the bytes as given, so a test can also store text that is not valid UTF-8. A failed
// ASSERT returns from this helper only: the test is marked as failed but goes on.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Arguments left out stay unset in the part. lido has three states, and the cases below tell them
// apart: true, false and no flag at all.
ContentPart documento(std::optional<QString> caminho, std::optional<bool> lido, std::optional<QString> nome = {},
                      std::optional<qint64> tamanho = {}, std::optional<QString> motivo = {}) {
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
    // Waits for the state to leave carregando, whichever way the loading ended; the caller checks
    // whether that was text or failure.
    EXPECT_TRUE(apoio::girarAte([&] { return pagina->estado() != VisualizadorDoc::Estado::carregando; }));
    return pagina;
}

// Empty both when the text widget is missing, as on a failure page, and when it holds nothing; the
// state is checked separately to tell them apart.
QString textoDe(const VisualizadorDoc& p) {
    const auto* t = p.findChild<QTextEdit*>(u"visualizador-doc-texto"_s);
    return t ? t->toPlainText() : QString();
}

// A label that does not exist reads as empty, so one comparison covers both a wrong text and a
// label that should not be there.
QString rotuloDe(const VisualizadorDoc& p, const QString& nome) {
    const auto* l = p.findChild<QLabel*>(nome);
    return l ? l->text() : QString();
}

struct DocViewerTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(pasta.isValid());
        // abridor() hands out a reference to the opener in use, so this replaces it for the whole
        // process. The lambda captures this, and TearDown has to reset it before the fixture is
        // gone.
        abrir_externo::abridor() = [this](const QUrl& u) {
            abertos << u;
            return true;
        };
    }
    void TearDown() override { abrir_externo::reiniciarParaTeste(); }
    QString em(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    QTemporaryDir pasta;
    QList<QUrl> abertos;
};

} // namespace

// Each case is checked twice: what carregarTexto returns for the part, and what the page then
// shows for it.
TEST_F(DocViewerTeste, TheSideTextWinsAndEveryFailureEndsInTheFailureBody) {
    // The copy reads "da cópia"; its side file, where there is one, reads otherwise.
    escrever(em(u"lado.md"_s), "da cópia");
    escrever(em(u"lado.md.txt"_s), "<b>do lado</b>\nsegunda linha");
    escrever(em(u"branco.md"_s), "da cópia");
    escrever(em(u"branco.md.txt"_s), " \n\t");
    escrever(em(u"sem_lado.md"_s), "lido de novo");
    escrever(em(u"vazio.md"_s), "   ");
    escrever(em(u"latin.md"_s), "ok");
    // The byte E9 alone at the end is not valid UTF-8, so this side file is refused and the case
    // expects the copy's "ok".
    escrever(em(u"latin.md.txt"_s), "caf\xe9");

    struct Caso {
        const char* nome;
        ContentPart parte;
        // What carregarTexto returns, which is not quite what the page shows: a blank text is a
        // result here but a failure on the page.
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
        EXPECT_EQ(doc_viewer::carregarTexto(c.parte), c.texto) << c.nome;
        const auto pagina = carregada(c.parte);
        // The blank side file gives " \n\t" from carregarTexto, but trimmed it is empty, so the
        // page is expected in semTexto with the failure label.
        const bool comTexto = c.texto && !c.texto->trimmed().isEmpty();
        EXPECT_EQ(pagina->estado(), comTexto ? VisualizadorDoc::Estado::texto : VisualizadorDoc::Estado::semTexto)
            << c.nome;
        // Shown as written: the markup in the side file is text.
        EXPECT_EQ(textoDe(*pagina), comTexto ? *c.texto : QString()) << c.nome;
        // On a page with text the failure label does not exist, and rotuloDe then gives the empty
        // string expected here.
        EXPECT_EQ(rotuloDe(*pagina, u"visualizador-doc-falha"_s),
                  comTexto ? QString() : u"O app não conseguiu ler este arquivo"_s)
            << c.nome;
    }
}

TEST_F(DocViewerTeste, TheBarNamesTheDocumentAndOpensTheCopyOutside) {
    escrever(em(u"Relatório.PDF"_s), "%PDF-1.4");
    const auto comCopia = carregada(documento(em(u"Relatório.PDF"_s), false, u"Relatório.PDF"_s, 1'500,
                                              u"o arquivo parece danificado"_s));
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-titulo"_s), u"Relatório.PDF"_s);
    // The kind comes from the name's ending and the size from the part, not from the disk: the
    // file written above has 8 bytes, yet 1'500 is shown as 1 KB.
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-tipo"_s), u"PDF · 1 KB"_s);
    // Read as attached: the failure body shows the reason it was given.
    EXPECT_EQ(rotuloDe(*comCopia, u"visualizador-doc-motivo"_s), u"o arquivo parece danificado"_s);
    auto* fora = comCopia->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s);
    ASSERT_NE(fora, nullptr);
    QTest::mouseClick(fora, Qt::LeftButton);
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(abertos[0], QUrl::fromLocalFile(em(u"Relatório.PDF"_s)));

    // A launcher or a script under a document's name is not handed to the system.
    escrever(em(u"leia.desktop"_s), "[Desktop Entry]\nExec=sh -c x");
    escrever(em(u"copia.txt"_s), "texto");
    // Two ways to be refused: the copy itself ends in .desktop, or the copy is a plain .txt but
    // the document's name ends in .py. A check of the path alone would let the second through.
    for (const auto& [caminho, nome] : {std::pair{em(u"leia.desktop"_s), u"leia.desktop"_s},
                                        std::pair{em(u"copia.txt"_s), u"instalar.py"_s}}) {
        // Each round must show its own notice; one left from the round before would make the
        // comparison pass or fail for the wrong reason.
        AvisoNoTopo::esconderAvisos();
        const auto programa = carregada(documento(caminho, false, nome, 30));
        QTest::mouseClick(programa->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s), Qt::LeftButton);
        // The one entry is still the PDF opened above, so neither of these reached the opener.
        EXPECT_EQ(abertos.size(), 1) << nome.toStdString();
        EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
                  QStringList{u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s});
    }
    AvisoNoTopo::esconderAvisos();

    const auto semNada = carregada(documento(std::nullopt, true));
    EXPECT_EQ(rotuloDe(*semNada, u"visualizador-doc-titulo"_s), u"Documento"_s);
    // With no name there is no kind before the separator, and a size that is not given counts as 0
    // bytes.
    EXPECT_EQ(rotuloDe(*semNada, u"visualizador-doc-tipo"_s), u" · 0 B"_s);
    // Without a copy there is nothing to open outside, so the button is not created at all; the
    // same holds for the reason label when no reason was given.
    EXPECT_EQ(semNada->findChild<QAbstractButton*>(u"visualizador-doc-abrir-fora"_s), nullptr);
    EXPECT_EQ(semNada->findChild<QLabel*>(u"visualizador-doc-motivo"_s), nullptr);
}

TEST_F(DocViewerTeste, ThePagePushedOnTheNavigatorEndsWithItsBackAction) {
    escrever(em(u"notas.md"_s), "# Notas\n\nUma linha que a IA leu deste arquivo, longa o bastante para quebrar "
                                "quando a janela fica estreita e o texto precisa de mais de uma linha.");
    Navegador nav;
    nav.definirInicio(new QWidget);
    nav.resize(900, 640);
    nav.show();
    // Kept without awaiting: the task stays open as long as the page is on the navigator, and is
    // awaited after the click on the back button.
    auto aberta = doc_viewer::abrirDocumento(&nav, documento(em(u"notas.md"_s), true, u"notas.md"_s, 120));
    // The cast gives null if the current page is of another type, so the check below also proves
    // that the viewer was pushed.
    auto* p = qobject_cast<VisualizadorDoc*>(nav.paginaAtual());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return p->estado() == VisualizadorDoc::Estado::texto; }));

    // Each theme is combined with a wide and a narrow window, which makes eight pictures; the page
    // on the navigator stays open meanwhile.
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        for (const QSize tamanho : {QSize(900, 640), QSize(420, 720)}) {
            // The width goes into the picture's name, as in doc_viewer_texto_420_escuro, so that
            // the sizes do not overwrite each other.
            const QString medida = QString::number(tamanho.width());
            auto comTexto = std::make_unique<VisualizadorDoc>(documento(em(u"notas.md"_s), true, u"notas.md"_s, 120));
            comTexto->resize(tamanho);
            comTexto->show();
            ASSERT_TRUE(apoio::girarAte([&] { return comTexto->estado() != VisualizadorDoc::Estado::carregando; }));
            EXPECT_TRUE(apoio::cortados(comTexto.get()).isEmpty()) << apoio::cortados(comTexto.get()).join(u'\n').toStdString();
            apoio::salvarCaptura(comTexto.get(), u"doc_viewer_texto_"_s + medida + u'_' + QString::fromLatin1(sufixo));
            // The path still points to the readable notas.md; it is lido set to false that brings
            // up the failure body.
            VisualizadorDoc falha(documento(em(u"notas.md"_s), false, u"planilha antiga.xls"_s, 48'000,
                                            u"formato que o app não sabe ler"_s));
            falha.resize(tamanho);
            falha.show();
            EXPECT_TRUE(apoio::cortados(&falha).isEmpty()) << apoio::cortados(&falha).join(u'\n').toStdString();
            apoio::salvarCaptura(&falha, u"doc_viewer_falha_"_s + medida + u'_' + QString::fromLatin1(sufixo));
        }
    }
    // The theme is shared by the whole process, so the last dark round must not carry over to what
    // follows.
    tema::aplicar(tema::Modo::claro, 1.0);

    QTest::mouseClick(p->findChild<QAbstractButton*>(u"visualizador-doc-voltar"_s), Qt::LeftButton);
    // Returns once going back has ended the page's task; p must not be used after this point.
    apoio::aguardar(std::move(aberta));
    EXPECT_FALSE(nav.podeVoltar());

    const QString copia = em(u"notas.md"_s);
    // Built as a failure page with a reason, so the failure texts are checked along with the bar.
    // The name and "MD · 10 B" are listed as exceptions because they read the same in every
    // language.
    for (const char* lingua : {"en", "es", "ja"})
        EXPECT_TRUE(apoio::naoTraduzidos(
                        [copia] {
                            // A new page is built on each call, so its texts are made in the
                            // language being checked; copia is captured by value for that.
                            return std::make_unique<VisualizadorDoc>(
                                documento(copia, false, u"x.md"_s, 10, u"o arquivo parece danificado"_s));
                        },
                        QString::fromLatin1(lingua), {u"x.md"_s, u"MD · 10 B"_s})
                        .isEmpty())
            << lingua;
}
