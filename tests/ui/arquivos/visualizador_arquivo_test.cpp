// The file viewer: the tabs each conversation keeps, how a file is loaded (text at a line,
// pictures, documents, and the sources that must never hang or be read whole), and the panel
// the chat bench draws for it.

#include "ui/arquivos/visualizador_arquivo.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/documentos/documentos.h"
#include "core/documentos/documentos_office.h"
#include "main/objetos_da_janela.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/icones_arquivo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <QTableWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the record of a file on disk. Without a given name, the tab is called by the last part of
// the path; a source that is not a path, such as a "data:" address, needs its name passed in,
// since its last part would make no sense as a title.
ArquivoVisualizavel arquivo(const QString& caminho, const QString& nome = {}) {
    ArquivoVisualizavel a;
    a.caminhoLocal = caminho;
    a.nome = nome.isEmpty() ? QFileInfo(caminho).fileName() : nome;
    return a;
}

// Numbered text, "linha 1" to "linha N", with a line break after the last one too. The viewer does
// not count that final break as one more empty line, so linhas(7000) is expected to load as 7000
// lines, not 7001.
QString linhas(int quantas) {
    QString t;
    for (int i = 1; i <= quantas; ++i)
        t += u"linha "_s + QString::number(i) + u'\n';
    return t;
}

class Visualizador : public ::testing::Test {
protected:
    // The open tabs live in an object shared by the whole process, not in the viewer, so they are
    // rebuilt before each test; otherwise the tab counts and indexes checked below would depend on
    // which test ran before.
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Runs after a failed ASSERT as well, so a test that stopped halfway through its dark captures
    // does not hand the dark theme or its tabs to the next one.
    void TearDown() override {
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Gives just the path and creates nothing, which lets a test name a file that is deliberately
    // absent, such as "sumiu.txt".
    QString caminho(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    // A viewer on the key's active file, shown at a panel's size, once its load ended.
    std::unique_ptr<VisualizadorArquivo> ver(const QString& chave = u"c"_s) {
        auto v = std::make_unique<VisualizadorArquivo>(chave);
        // A fixed size keeps the captures comparable, and gives the scroll checks a view with a
        // known height.
        v->resize(420, 600);
        v->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. After a timeout the viewer is still handed back, in its
        // loading state, and the caller's own check on the state then fails.
        EXPECT_TRUE(
            apoio::girarAte([&] { return v->estado() != VisualizadorArquivo::Estado::carregando; }, 10'000));
        // Handles the layout and scroll events still queued when the load ends; positions read
        // before that could be those of the previous layout.
        QApplication::processEvents();
        return v;
    }
    // Removed with its contents when the fixture is destroyed, so the files written by a test need
    // no cleanup of their own.
    QTemporaryDir pasta;
};

} // namespace

TEST_F(Visualizador, TabsKeepTheLastTwelvePerConversationAndReplaceTheSameFileInPlace) {
    VisualizadoresDeArquivo& v = servicos_ui::visualizadoresDeArquivo();
    // The thirteenth file pushes out the oldest, a1. What remains is a2 to a13 at indexes 0 to 11,
    // with the newest one active.
    for (int i = 1; i <= 13; ++i)
        v.definir(arquivo(u"/p/a"_s + QString::number(i) + u".txt"_s), u"c"_s);
    const QList<ArquivoVisualizavel> abas = v.abas(u"c"_s);
    ASSERT_EQ(abas.size(), 12);
    EXPECT_EQ(abas.first().identidade(), u"/p/a2.txt"_s) << "the first file opened is gone";
    EXPECT_EQ(v.indiceAtivo(u"c"_s), 11);
    EXPECT_EQ(v.de(u"c"_s)->identidade(), u"/p/a13.txt"_s);
    // Another conversation has tabs of its own.
    EXPECT_EQ(v.indiceAtivo(u"outra"_s), -1);
    EXPECT_FALSE(v.de(u"outra"_s));

    // The same identity again: replaced where it is (a newer line wins), made active.
    ArquivoVisualizavel denovo = arquivo(u" /p/a5.txt "_s, u"a5.txt"_s);
    denovo.linha = 40;
    // The path was given with spaces around it and still matches a5, so identities are compared
    // trimmed. With a2 at index 0, a5 sits at index 3 and stays there; the count does not grow.
    v.definir(denovo, u"c"_s);
    EXPECT_EQ(v.abas(u"c"_s).size(), 12);
    EXPECT_EQ(v.indiceAtivo(u"c"_s), 3);
    EXPECT_EQ(v.abas(u"c"_s).at(3).linha, 40);

    // A project file copied to a temporary file keeps the project path as identity.
    ArquivoVisualizavel copia = arquivo(u"/tmp/lumora-arquivo-1.png"_s, u"logo.png"_s);
    copia.identidadeExplicita = u"/srv/app/logo.png"_s;
    // This identity is new, so it goes to the end and a2 drops out, leaving a3 to a13 and the
    // picture.
    v.definir(copia, u"c"_s);
    copia.caminhoLocal = u"/tmp/lumora-arquivo-2.png"_s;
    // Set again from another temporary copy: the explicit identity matches, so the tab is reused
    // and now points to the newer copy instead of keeping a path that may be gone.
    v.definir(copia, u"c"_s);
    EXPECT_EQ(v.abas(u"c"_s).size(), 12);
    EXPECT_EQ(v.de(u"c"_s)->caminhoLocal, u"/tmp/lumora-arquivo-2.png"_s);

    // Closing the active tab activates the one after it; the last tab closed forgets the key.
    const int antes = v.indiceAtivo(u"c"_s);
    // With a2 gone, index 2 is a5. Closing it moves a6 into index 2, so the active index keeps its
    // number while the file behind it changes.
    v.focar(u"c"_s, 2);
    EXPECT_EQ(v.indiceAtivo(u"c"_s), 2);
    v.fechar(u"c"_s, 2);
    EXPECT_EQ(v.abas(u"c"_s).size(), 11);
    EXPECT_EQ(v.indiceAtivo(u"c"_s), 2);
    EXPECT_EQ(v.de(u"c"_s)->identidade(), u"/p/a6.txt"_s);
    // An index past the end, or a negative one, is ignored: nothing is closed and the count stays
    // at 11.
    v.fechar(u"c"_s, 99);
    v.focar(u"c"_s, -1);
    EXPECT_EQ(v.abas(u"c"_s).size(), 11) << antes;
    // Closing index 0 shortens the list by one each time, so the loop ends when the key has no
    // tabs; its active index then reads -1, the same as for a key that was never used.
    while (!v.abas(u"c"_s).isEmpty())
        v.fechar(u"c"_s, 0);
    EXPECT_EQ(v.indiceAtivo(u"c"_s), -1);
}

TEST_F(Visualizador, WithoutAConversationFilesGoToTheSharedKey) {
    VisualizadoresDeArquivo& v = servicos_ui::visualizadoresDeArquivo();
    // No conversation, an empty id and an id of blanks all fall to one shared key, while a real id
    // is used as it is.
    EXPECT_EQ(VisualizadoresDeArquivo::chaveParaTeste(std::nullopt), u"_avulsa"_s);
    EXPECT_EQ(VisualizadoresDeArquivo::chaveParaTeste(u""_s), u"_avulsa"_s);
    EXPECT_EQ(VisualizadoresDeArquivo::chaveParaTeste(u"  "_s), u"_avulsa"_s);
    EXPECT_EQ(VisualizadoresDeArquivo::chaveParaTeste(u"c9"_s), u"c9"_s);
    // Two tables of the message view (no path, no id) are one tab: identified by their name.
    ArquivoVisualizavel tabela;
    tabela.nome = u"tabela-da-conversa.tsv"_s;
    tabela.conteudo = u"a\tb\n"_s;
    v.definir(tabela, std::nullopt);
    tabela.conteudo = u"c\td\n"_s;
    v.definir(tabela, std::nullopt);
    // The second table replaced the content of the first in the same tab. Asking with an empty key
    // reaches the same shared tabs as storing with no key.
    ASSERT_EQ(v.abas(u"_avulsa"_s).size(), 1);
    EXPECT_EQ(v.de(QString())->conteudo, u"c\td\n"_s);
}

TEST_F(Visualizador, TheCodeViewRendersFarEnoughForTheLineAndScrollsTwoLinesAboveIt) {
    using namespace visualizador_arquivo;
    EXPECT_EQ(linhasParaALinha(3000, 0), 3000);
    EXPECT_EQ(linhasParaALinha(3000, 2960), 3000);
    EXPECT_EQ(linhasParaALinha(3000, 3500), 6000);
    EXPECT_EQ(linhasParaALinha(3000, 5980), 9000);
    for (int linha : {1, 2, 3})
        EXPECT_EQ(deslocamentoDaLinha(linha, 1e9), 0.0) << linha;
    EXPECT_DOUBLE_EQ(deslocamentoDaLinha(10, 1e9), 131.25);
    EXPECT_DOUBLE_EQ(deslocamentoDaLinha(10, 40.0), 40.0) << "held to the scroll extent";
    // A huge line number is brought down to one million.
    EXPECT_EQ(linhaNoTopo(5'000'000), 1'000'000);
    // Both exception prefixes are stripped, one after the other, so what is left is the part a
    // person can use.
    EXPECT_EQ(textoDaFalha(u"FileSystemException: FormatException: ruim"_s), u"ruim"_s);

    // A real file opened at line 10 shows line 8 at the top, with its numbers beside it.
    apoio::escreverArquivo(caminho(u"main.py"_s), linhas(200).toUtf8());
    ArquivoVisualizavel a = arquivo(caminho(u"main.py"_s));
    a.linha = 10;
    servicos_ui::visualizadoresDeArquivo().definir(a, u"c"_s);
    auto v = ver();
    ASSERT_EQ(v->estado(), VisualizadorArquivo::Estado::pronto) << v->erro().toStdString();
    EXPECT_EQ(v->codigo()->primeiraLinhaVisivel(), 7);
    // The file is shorter than the first step of 3000 lines, so the whole text is rendered at
    // once.
    EXPECT_EQ(v->codigo()->linhasRenderizadas(), 200);
    EXPECT_GT(v->codigo()->margem()->width(), 0);
    EXPECT_EQ(v->abas()->count(), 1);
    EXPECT_EQ(v->abas()->tabText(0), u"main.py"_s);

    // Line 3,500 of a 7,000-line file: 6,000 lines rendered, scrolled to it; reaching the end
    // of what is rendered renders the next lines.
    apoio::escreverArquivo(caminho(u"longo.txt"_s), linhas(7000).toUtf8());
    ArquivoVisualizavel longo = arquivo(caminho(u"longo.txt"_s));
    longo.linha = 3500;
    servicos_ui::visualizadoresDeArquivo().definir(longo, u"c"_s);
    // The same viewer follows the key to the new file. Being ready is not enough to wait for, as
    // that could still be the state of the previous file; the line count tells the two apart.
    ASSERT_TRUE(apoio::girarAte([&] {
        return v->estado() == VisualizadorArquivo::Estado::pronto && v->codigo()->linhasDoTexto() == 7000;
    }));
    QApplication::processEvents();
    EXPECT_EQ(v->codigo()->linhasRenderizadas(), 6000);
    EXPECT_EQ(v->codigo()->primeiraLinhaVisivel(), 3497);
    EXPECT_EQ(v->abas()->count(), 2);
    EXPECT_EQ(v->abas()->currentIndex(), 1);
    QScrollBar* barra = v->codigo()->verticalScrollBar();
    // Reaching the bottom asks for the next 3000 lines, held to the 1000 that are left. The count
    // is checked with no event loop in between, so the rendering has to happen inside the scroll
    // change itself.
    barra->setValue(barra->maximum());
    EXPECT_EQ(v->codigo()->linhasRenderizadas(), 7000);

    // A tab picked in the bar becomes the active file.
    v->abas()->setCurrentIndex(0);
    EXPECT_EQ(servicos_ui::visualizadoresDeArquivo().indiceAtivo(u"c"_s), 0);
    // The selection changes at once, but the text is loaded again afterwards, so the test waits
    // for the 200 lines of the first file.
    ASSERT_TRUE(apoio::girarAte([&] { return v->codigo()->linhasDoTexto() == 200; }));
}

TEST_F(Visualizador, PicturesAreShownAndDocumentsReadAsText) {
    // Smaller than the 420 by 600 panel on both sides, so an enlargement to fit would show up in
    // the size of the pixmap.
    QImage figura(40, 30, QImage::Format_RGB32);
    figura.fill(Qt::red);
    ASSERT_TRUE(figura.save(caminho(u"foto.png"_s)));
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"foto.png"_s)), u"c"_s);
    auto v = ver();
    ASSERT_EQ(v->estado(), VisualizadorArquivo::Estado::pronto) << v->erro().toStdString();
    EXPECT_EQ(v->imagem()->pixmap().size(), QSize(40, 30)) << "a small picture is never blown up";
    EXPECT_EQ(v->codigo()->linhasDoTexto(), 0) << "no document was read";

    apoio::escreverArquivo(caminho(u"nota.docx"_s),
                           DocumentosOffice::criarWord(u"Relatório <b>anual</b>"_s, u"T"_s));
    // The viewer that showed the picture now has to switch to text. The wait is on the words
    // themselves, since the ready state could be left over from the picture.
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"nota.docx"_s)), u"c"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return v->codigo()->toPlainText().contains(u"Relatório"_s); }, 10'000))
        << v->erro().toStdString();
    EXPECT_TRUE(v->codigo()->toPlainText().contains(u"<b>anual</b>"_s)) << "outside text stays plain";

    // Inline content without a path: shown as it is, nothing read.
    ArquivoVisualizavel tabela;
    tabela.nome = u"tabela-da-conversa.tsv"_s;
    // No line break at the end, and the last row still counts: two rows of two cells.
    tabela.conteudo = u"a\tb\n1\t2"_s;
    servicos_ui::visualizadoresDeArquivo().definir(tabela, u"c"_s);
    // A table: one cell per tab.
    ASSERT_TRUE(apoio::girarAte([&] { return v->planilha()->rowCount() == 2; }));
    ASSERT_EQ(v->planilha()->columnCount(), 2);
    EXPECT_EQ(v->planilha()->item(0, 1)->text(), u"b"_s);
    EXPECT_EQ(v->planilha()->item(1, 0)->text(), u"1"_s);
    // Content held inline has no file behind it, so the viewer reports none.
    EXPECT_FALSE(v->arquivo());
}

TEST_F(Visualizador, SourcesThatCannotBeReadSayWhyAndNeverHang) {
    // A FIFO with no writer, a device, a missing file, a file past the ceiling, bytes the
    // name lies about and a kind without text.
    ASSERT_EQ(::mkfifo(QFile::encodeName(caminho(u"fila.txt"_s)).constData(), 0600), 0);
    QFile grande(caminho(u"grande.txt"_s));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // One byte past the ceiling, the smallest size that must be refused. The file is stretched
    // rather than written, so the test does not have to produce that much data.
    ASSERT_TRUE(grande.resize(Documentos::tetoDeTamanho + 1));
    grande.close();
    apoio::escreverArquivo(caminho(u"falso.pdf"_s), "isto não é um PDF");
    apoio::escreverArquivo(caminho(u"coisa.bin"_s), QByteArray(64, '\x01'));
    // The false PDF is left out of this table and checked after the loop, where the test asks for
    // some message rather than an exact text.
    const struct {
        QString caminho;
        QString erro;
    } casos[] = {
        {caminho(u"fila.txt"_s), u"Não é um arquivo comum"_s},
        {u"/dev/zero"_s, u"Não é um arquivo comum"_s},
        {caminho(u"sumiu.txt"_s), u"Arquivo não encontrado"_s},
        {caminho(u"grande.txt"_s), u"Arquivo grande demais para o visualizador"_s},
        {caminho(u"coisa.bin"_s), u"formato que o app não sabe ler"_s},
    };
    for (const auto& c : casos) {
        // Drops the tabs of the previous case. Without this they would pile up under the same key
        // and the count of one tab below would fail from the second case on.
        apoio::refazerObjetosDaJanela();
        servicos_ui::visualizadoresDeArquivo().definir(arquivo(c.caminho, QFileInfo(c.caminho).fileName()),
                                                    u"c"_s);
        auto v = ver();
        EXPECT_EQ(v->estado(), VisualizadorArquivo::Estado::erro) << c.caminho.toStdString();
        EXPECT_EQ(v->erro(), c.erro) << c.caminho.toStdString();
        EXPECT_EQ(v->abas()->count(), 1) << "the tab stays";
    }
    apoio::refazerObjetosDaJanela();
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"falso.pdf"_s)), u"c"_s);
    auto v = ver();
    EXPECT_EQ(v->estado(), VisualizadorArquivo::Estado::erro);
    // The bytes do not match the extension, so the reader fails; what matters is that the failure
    // reaches the person as a message instead of an empty view.
    EXPECT_FALSE(v->erro().isEmpty());
}

// Sources that are not files of this computer come through the bounded fetch: a "data:"
// picture is shown; a malformed one, or a web address on this machine, is refused with a reason.
TEST_F(Visualizador, DataAndWebSourcesComeThroughTheBoundedFetch) {
    QImage figura(8, 6, QImage::Format_RGB32);
    figura.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named here: a buffer has no file extension from which Qt could choose
    // one.
    ASSERT_TRUE(figura.save(&buffer, "PNG"));
    ArquivoVisualizavel dado =
        arquivo(u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64()), u"azul.png"_s);
    dado.tipoDeMidia = u"image/png"_s;
    servicos_ui::visualizadoresDeArquivo().definir(dado, u"c"_s);
    {
        // The inner block destroys this viewer before the loop below rebuilds the shared objects
        // it works with.
        auto v = ver();
        ASSERT_EQ(v->estado(), VisualizadorArquivo::Estado::pronto) << v->erro().toStdString();
        EXPECT_EQ(v->imagem()->pixmap().size(), QSize(8, 6));
    }
    // One malformed source and two that point to this machine. They end in the same general
    // message, so the text shown does not tell which rule refused them.
    const struct {
        QString fonte;
        QString nome;
    } recusadas[] = {
        {u"data:image/png;base64,@@@nao-e-base64@@@"_s, u"ruim.png"_s},
        {u"http://127.0.0.1:9/segredo.pdf"_s, u"segredo.pdf"_s},
        {u"https://localhost/x.docx"_s, u"x.docx"_s},
    };
    for (const auto& r : recusadas) {
        apoio::refazerObjetosDaJanela();
        servicos_ui::visualizadoresDeArquivo().definir(arquivo(r.fonte, r.nome), u"c"_s);
        auto v = ver();
        EXPECT_EQ(v->estado(), VisualizadorArquivo::Estado::erro) << r.fonte.toStdString();
        EXPECT_EQ(v->erro(), u"Não consegui ler o arquivo"_s) << r.fonte.toStdString();
    }
}

TEST_F(Visualizador, TheLastLoadStartedWins) {
    apoio::escreverArquivo(caminho(u"a.txt"_s), "primeiro\n");
    apoio::escreverArquivo(caminho(u"nota.docx"_s), DocumentosOffice::criarWord(u"documento"_s, u"T"_s));
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"nota.docx"_s)), u"c"_s);
    // Built directly and not through ver(), which would wait for the first load to end. Here that
    // load must still be pending when the second file is set.
    VisualizadorArquivo v(u"c"_s);
    // A second file before the first (read on a worker) ended: only the second is shown.
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"a.txt"_s)), u"c"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return v.estado() == VisualizadorArquivo::Estado::pronto; }));
    // The condition is never met on purpose: this keeps the event loop turning for 300 ms so that
    // a late result of the first file has time to arrive. Its return value is of no use, and the
    // check that follows shows whether the late result overwrote the text.
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(v.codigo()->toPlainText(), u"primeiro"_s);
}

TEST_F(Visualizador, Screenshots) {
    apoio::escreverArquivo(
        caminho(u"principal.cpp"_s),
        "#include <cstdio>\n\nint main() {\n    std::puts(\"<b>oi</b>\");\n    return 0;\n}\n");
    apoio::escreverArquivo(caminho(u"LEIA.md"_s), "# Título\n");
    for (const bool escuro : {false, true}) {
        // The theme is set before the viewer is built, so its colours are those of the theme being
        // captured from the start.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        // A second file is opened first so that the strip of tabs appears in the capture; with a
        // single file it is hidden.
        servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"LEIA.md"_s)), u"c"_s);
        ArquivoVisualizavel a = arquivo(caminho(u"principal.cpp"_s));
        a.linha = 4;
        servicos_ui::visualizadoresDeArquivo().definir(a, u"c"_s);
        auto v = ver();
        ASSERT_EQ(v->estado(), VisualizadorArquivo::Estado::pronto);
        apoio::salvarCaptura(v.get(),
                             escuro ? u"visualizador_codigo_escuro"_s : u"visualizador_codigo_claro"_s);
        EXPECT_TRUE(apoio::cortados(v.get()).isEmpty())
            << apoio::cortados(v.get()).join(u", "_s).toStdString();
        // This file was never written, so the viewer already on screen moves from code to its
        // error view, and both looks are captured in each theme.
        servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"sumiu.txt"_s)), u"c"_s);
        ASSERT_TRUE(apoio::girarAte([&] { return v->estado() == VisualizadorArquivo::Estado::erro; }));
        apoio::salvarCaptura(v.get(), escuro ? u"visualizador_erro_escuro"_s : u"visualizador_erro_claro"_s);
    }
}

// These are plain functions with no window or stored tabs behind them, so the fixture is not
// needed.
TEST(PlanilhaVisual, CellsOfPipesTabsAndCommas) {
    using visualizador_arquivo::linhasDaPlanilha;
    // The outer pipes separate too, so a row written between pipes gets an empty cell at each end:
    // four cells, not two.
    EXPECT_EQ(linhasDaPlanilha(u"| a | b |"_s, false), (QList<QStringList>{{u""_s, u"a"_s, u"b"_s, u""_s}}));
    EXPECT_EQ(linhasDaPlanilha(u"a\tb\tc\n1\t2"_s, false),
              (QList<QStringList>{{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, u"2"_s, u""_s}}))
        << "short rows are filled to the widest";
    // Sheet headings and blank lines give no rows. A text made of nothing else is an empty table,
    // which the viewer shows as a notice.
    EXPECT_TRUE(linhasDaPlanilha(u"## Folha1\n\n   \n## Folha2\n"_s, false).isEmpty());
    // The rows of the two sheets follow each other in one table, with nothing to mark where the
    // second begins. The blanks around the pipes are not part of the cells.
    EXPECT_EQ(linhasDaPlanilha(u"## Folha1\nnome | idade\nAna | 30\n## Folha2\nx | y\n"_s, false),
              (QList<QStringList>{{u"nome"_s, u"idade"_s}, {u"Ana"_s, u"30"_s}, {u"x"_s, u"y"_s}}));
    // A comma-separated file splits at its commas; quotes keep commas, quotes and line breaks.
    EXPECT_EQ(
        linhasDaPlanilha(u"nome,obs\r\n\"Silva, Ana\",\"diz \"\"oi\"\"\"\nBob,\"duas\nlinhas\"\n"_s, true),
        (QList<QStringList>{
            {u"nome"_s, u"obs"_s}, {u"Silva, Ana"_s, u"diz \"oi\""_s}, {u"Bob"_s, u"duas\nlinhas"_s}}));
    EXPECT_EQ(linhasDaPlanilha(u"a,b\n"_s, false), (QList<QStringList>{{u"a,b"_s}}))
        << "commas split only a CSV";
    // A quote never closed keeps the rest of the text in its cell, whatever it holds.
    EXPECT_EQ(linhasDaPlanilha(u"a,\"b\nc,d"_s, true), (QList<QStringList>{{u"a"_s, u"b\nc,d"_s}}));
    EXPECT_EQ(visualizador_arquivo::avisoDeCorte(3000, 3001),
              u"Arquivo grande: mostrando as primeiras 3000/3001 linhas."_s);
    EXPECT_EQ(visualizador_arquivo::resumoDoCodigo(u"py"_s, 120, 42),
              u"PY · 120 linhas · UTF-8 · Linha 42"_s);
    EXPECT_EQ(visualizador_arquivo::resumoDoCodigo(QString(), 1, 0), u"1 linhas · UTF-8"_s);
    // Having an icon does not make a file viewable: this name is refused by the viewer and still
    // gets a picture of its own in lists.
    EXPECT_FALSE(arquivoPodeSerVisualizado(u"Makefile"_s));
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u"Makefile"_s).icone, u"ferramenta"_s);
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u".env"_s).icone, u"chave"_s);
}

TEST_F(Visualizador, TabsCloseToTheNewLastAndTheOnlyTabForgetsItsKey) {
    VisualizadoresDeArquivo& v = servicos_ui::visualizadoresDeArquivo();
    for (int i = 1; i <= 3; ++i)
        v.definir(arquivo(u"/p/t"_s + QString::number(i) + u".txt"_s), u"k"_s);
    ASSERT_EQ(v.indiceAtivo(u"k"_s), 2);
    // No tab follows the one closed, so the selection steps back to the new last one, t2, at index
    // 1.
    v.fechar(u"k"_s, 2);
    EXPECT_EQ(v.indiceAtivo(u"k"_s), 1);
    EXPECT_EQ(v.de(u"k"_s)->identidade(), u"/p/t2.txt"_s);
    v.fechar(u"k"_s, 0);
    // After the first close t2 has moved to index 0, so the same call closes it as well and leaves
    // the key empty.
    v.fechar(u"k"_s, 0);
    EXPECT_TRUE(v.abas(u"k"_s).isEmpty());
    EXPECT_EQ(v.indiceAtivo(u"k"_s), -1);
}

TEST_F(Visualizador, TheHeaderTheCutBarAndTablesAsCells) {
    QString texto;
    // One line more than the first limit of 3000, the smallest text that is cut. The last line has
    // no break, so the count is exactly 3001.
    for (int i = 1; i <= 3001; ++i)
        texto += u"x = "_s + QString::number(i) + (i < 3001 ? u"\n"_s : u""_s);
    apoio::escreverArquivo(caminho(u"grande.py"_s), texto.toUtf8());
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"grande.py"_s)), u"c"_s);
    auto v = ver();
    ASSERT_EQ(v->estado(), VisualizadorArquivo::Estado::pronto) << v->erro().toStdString();
    EXPECT_FALSE(v->abas()->isVisible()) << "one file needs no strip";
    EXPECT_EQ(v->findChild<QLabel*>(u"visualizador-nome"_s)->text(), u"grande.py"_s);
    EXPECT_TRUE(v->findChild<QWidget*>(u"visualizador-caminho"_s));
    // No line was requested, so the summary ends at the encoding.
    EXPECT_EQ(v->findChild<QLabel*>(u"visualizador-resumo-do-codigo"_s)->text(),
              u"PY · 3001 linhas · UTF-8"_s);
    ASSERT_TRUE(v->barraDeCorte()->isVisible());
    EXPECT_EQ(v->barraDeCorte()->findChild<QLabel*>(u"texto-do-corte"_s)->text(),
              u"Arquivo grande: mostrando as primeiras 3000/3001 linhas."_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A separate viewer on the same key is built for each theme. The first one stays alive
        // with its 3000 rendered lines, which the click below still needs.
        auto tela = ver();
        apoio::salvarCaptura(tela.get(),
                             escuro ? u"visualizador_cortado_escuro"_s : u"visualizador_cortado_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // The next step would reach 6000 but is held to the 3001 lines that exist. Nothing is hidden
    // any more, so the bar goes away.
    v->barraDeCorte()->findChild<QPushButton*>(u"mostrar-mais-linhas"_s)->click();
    EXPECT_EQ(v->codigo()->linhasRenderizadas(), 3001);
    EXPECT_FALSE(v->barraDeCorte()->isVisible());

    // Copying puts the loaded text on the clipboard and says so.
    AvisoNoTopo::esconderAvisos();
    v->findChild<QToolButton*>(u"visualizador-copiar"_s)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), texto);
    // Earlier notices were cleared before the click, so a notice found here comes from this copy.
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Copiado"_s));
    AvisoNoTopo::esconderAvisos();

    // Line 7,000 of 10,000 raises the limit to 9,000.
    apoio::escreverArquivo(caminho(u"dez.py"_s), linhas(10'000).toUtf8());
    ArquivoVisualizavel dez = arquivo(caminho(u"dez.py"_s));
    dez.linha = 7000;
    servicos_ui::visualizadoresDeArquivo().definir(dez, u"c"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return v->codigo()->linhasDoTexto() == 10'000; }));
    EXPECT_EQ(v->codigo()->linhasRenderizadas(), 9000);
    EXPECT_TRUE(v->abas()->isVisible()) << "two files show their tabs";

    // A comma-separated file: a table of cells, the first row its header.
    apoio::escreverArquivo(caminho(u"pessoas.csv"_s), "nome,idade\n\"Silva, Ana\",30\nBob,41\n");
    servicos_ui::visualizadoresDeArquivo().definir(arquivo(caminho(u"pessoas.csv"_s)), u"c"_s);
    // The header counts as a row, so two people make three rows and the first person is at row 1.
    // The comma inside the quotes does not split the name, which keeps the table at two columns.
    ASSERT_TRUE(apoio::girarAte([&] { return v->planilha()->rowCount() == 3; }));
    EXPECT_EQ(v->planilha()->columnCount(), 2);
    EXPECT_EQ(v->planilha()->item(1, 0)->text(), u"Silva, Ana"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto tela = ver();
        apoio::salvarCaptura(tela.get(),
                             escuro ? u"visualizador_planilha_escuro"_s : u"visualizador_planilha_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Only headings: "Planilha vazia".
    ArquivoVisualizavel vazia;
    vazia.nome = u"vazia.tsv"_s;
    // A heading and a blank line, which yield no rows at all.
    vazia.conteudo = u"## Folha1\n\n"_s;
    servicos_ui::visualizadoresDeArquivo().definir(vazia, u"c"_s);
    // The label is looked up and used without a check while the load is still going on, so it must
    // exist from the start and be merely hidden, not created when a table turns out to be empty.
    ASSERT_TRUE(apoio::girarAte([&] { return v->findChild<QLabel*>(u"planilha-vazia"_s)->isVisible(); }));
    EXPECT_EQ(v->findChild<QLabel*>(u"planilha-vazia"_s)->text(), u"Planilha vazia"_s);
}
