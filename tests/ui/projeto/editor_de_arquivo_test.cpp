// The project panel's editor and explorer on real folders: the layout beside the tree, hidden
// folders and the filter, the error screen, files that open cut, binary or not UTF-8 and are
// never written back, links out, FIFOs and devices refused, the unsaved-changes question,
// saving, search, positions, and the path cut into segments.

#include "ui/projeto/editor_de_arquivo.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/caminho_navegavel.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/projeto/projeto_painel.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Reads the path that each shown row stores under Qt::UserRole, relative to the project root, such
// as "src/main.py". Rows come in display order, so a comparison with a QStringList checks both
// which rows show and how they are sorted.
QStringList nomes(const ProjetoPainel& p) {
    QStringList r;
    for (int i = 0; i < p.quantidadeDeLinhas(); ++i)
        r << p.lista()->model()->index(i, 0).data(Qt::UserRole).toString();
    return r;
}

// Each test gets a temporary project of its own, a fresh store and rebuilt window objects, with
// the Files permission on allow. Tests reach the panel through painel() and open files through
// abrir(); both let the asynchronous work finish before they return, so the checks that follow see
// the settled state.
class EditorDoProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // Scroll positions outlive a panel, so they are cleared here. Otherwise a test that
        // expects a file to open at the top could start from a place stored by an earlier one.
        EditorDeArquivo::esquecerPosicoesParaTeste();
        // Paths are compared as plain strings all through the tests. The canonical form resolves
        // links in the temporary folder's own path, so what the panel reports and what the tests
        // build from raiz can match character by character.
        raiz = QDir(pasta.path()).canonicalPath();
        apoio::escreverArquivo(raiz + u"/LEIA.md"_s, "# leia\n");
        apoio::escreverArquivo(raiz + u"/src/main.py"_s, "print('oi')\n");
        // A folder and a file that test the hiding rule from both sides: node_modules must stay
        // out of the tree, while target shows because here it is a file and the rule is about
        // folders.
        apoio::escreverArquivo(raiz + u"/node_modules/x/index.js"_s, "x\n");
        apoio::escreverArquivo(raiz + u"/target"_s, "um arquivo chamado target\n");
        // Set before a panel exists, because a refused Files permission lists nothing and painel()
        // would then wait in vain for a first row. Tests about the permission itself set it again.
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    // Puts back what lives outside the fixture: visible notices, the window's objects, the work
    // area and the theme. A test that stops at a failed ASSERT while dark colours are on therefore
    // does not hand them to the next one.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    // Builds a shown panel and turns the event loop until the root has been read and has at least
    // one row, so it does not suit an empty project. It uses EXPECT because a fatal ASSERT can
    // only stand in a function that returns void. The conversation matters: remembered positions
    // and unsaved text belong to it.
    std::unique_ptr<ProjetoPainel> painel(const QString& conversa = u"c1"_s) {
        auto p = std::make_unique<ProjetoPainel>(projeto(), conversa);
        p->resize(900, 600);
        p->show();
        EXPECT_TRUE(apoio::girarAte([&] { return !p->carregando() && p->quantidadeDeLinhas() > 0; }));
        return p;
    }
    // Waits for the whole open to end, then tells whether the editor now holds the asked file; a
    // refusal leaves the earlier path and gives false. Since an open that raises the
    // unsaved-changes question ends only with its answer, tests that expect the question start
    // editarArquivo themselves.
    static bool abrir(ProjetoPainel& p, const QString& caminho) {
        apoio::aguardar(p.editarArquivo(caminho));
        return p.editor()->caminho() == QDir::cleanPath(caminho);
    }
    // The body is made exactly `largura` wide.
    static void larguraDoCorpo(ProjetoPainel& p, int largura) {
        // The body's width can only be changed through the panel's, so each round adds the
        // difference still missing. With a panel of 900 and a body of 880, asking for 720 resizes
        // the panel to 740. Up to three rounds let the layout settle, and a body already at the
        // right width causes no resize at all.
        for (int i = 0; i < 3 && p.corpo()->width() != largura; ++i) {
            p.resize(p.width() + largura - p.corpo()->width(), p.height());
            QApplication::processEvents();
        }
        ASSERT_EQ(p.corpo()->width(), largura);
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

// ---- Pure rules

TEST(CaminhoNavegavel, SegmentsUnderARootOutsideItAndWithoutOne) {
    using S = SegmentoDeCaminho;
    // One row of the table: the path to cut, the root's shown name, the root, and the segments
    // expected. In each segment come the label, the full path it leads to, and a flag that is true
    // for the root and the folders between and false for the last part of a path below or outside
    // the root.
    struct Caso {
        const char* nome;
        QString caminho, nomeDaRaiz, raiz;
        QList<S> esperado;
    };
    // Under a root, the root becomes one segment and only the rest is split. A path that is not
    // inside it gives the root followed by the bare file name: "/tmp/x.txt" yields "app" and
    // "x.txt". On a Windows root, case and separators do not matter for the match, and the result
    // takes the root's spelling, so "c:/PROJ/src\\a.c" leads through "C:\\proj\\src".
    const QList<Caso> casos{
        {"under the root",
         u"/home/p/app/src/main.py"_s,
         u"app"_s,
         u"/home/p/app"_s,
         {{u"app"_s, u"/home/p/app"_s, true},
          {u"src"_s, u"/home/p/app/src"_s, true},
          {u"main.py"_s, u"/home/p/app/src/main.py"_s, false}}},
        {"root with trailing separators",
         u"/home/p/app/a.txt"_s,
         u"app"_s,
         u"/home/p/app//"_s,
         {{u"app"_s, u"/home/p/app"_s, true}, {u"a.txt"_s, u"/home/p/app/a.txt"_s, false}}},
        {"root without a name",
         u"/home/p/app/a.txt"_s,
         u" "_s,
         u"/home/p/app"_s,
         {{u"/home/p/app"_s, u"/home/p/app"_s, true}, {u"a.txt"_s, u"/home/p/app/a.txt"_s, false}}},
        {"the root itself",
         u"/home/p/app"_s,
         u"app"_s,
         u"/home/p/app"_s,
         {{u"app"_s, u"/home/p/app"_s, true}}},
        {"outside",
         u"/tmp/x.txt"_s,
         u"app"_s,
         u"/home/p/app"_s,
         {{u"app"_s, u"/home/p/app"_s, true}, {u"x.txt"_s, u"/tmp/x.txt"_s, false}}},
        {"a sibling with the root as prefix",
         u"/home/p/appendix/a.txt"_s,
         u"app"_s,
         u"/home/p/app"_s,
         {{u"app"_s, u"/home/p/app"_s, true}, {u"a.txt"_s, u"/home/p/appendix/a.txt"_s, false}}},
        // On a POSIX root a backslash is part of a name: "app\a" is a sibling of "app".
        {"a backslash in a POSIX name",
         u"/home/p/app\\a"_s,
         u"app"_s,
         u"/home/p/app"_s,
         {{u"app"_s, u"/home/p/app"_s, true}, {u"a"_s, u"/home/p/app\\a"_s, false}}},
        {"a Windows root in another case and separator",
         u"c:/PROJ/src\\a.c"_s,
         u"proj"_s,
         u"C:\\proj"_s,
         {{u"proj"_s, u"C:\\proj"_s, true},
          {u"src"_s, u"C:\\proj\\src"_s, true},
          {u"a.c"_s, u"C:\\proj\\src\\a.c"_s, false}}},
        {"no root",
         u"/a/./b//c"_s,
         QString(),
         QString(),
         {{u"a"_s, u"/a"_s, true}, {u"b"_s, u"/a/b"_s, true}, {u"c"_s, u"/a/b/c"_s, false}}},
        {"relative", u"x/y"_s, QString(), QString(), {{u"x"_s, u"x"_s, true}, {u"y"_s, u"x/y"_s, false}}},
        {"backslashes",
         u"C:\\proj\\src\\a.c"_s,
         u"proj"_s,
         u"C:\\proj"_s,
         {{u"proj"_s, u"C:\\proj"_s, true},
          {u"src"_s, u"C:\\proj\\src"_s, true},
          {u"a.c"_s, u"C:\\proj\\src\\a.c"_s, false}}},
        {"empty path", QString(), QString(), QString(), {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(caminho_navegavel::segmentosDoCaminho(c.caminho, c.nomeDaRaiz, c.raiz), c.esperado)
            << c.nome;
    // A lone "/" keeps its slash, since removing it would turn the file system's root into an
    // empty path.
    EXPECT_EQ(caminho_navegavel::semBarraFinal(u"/"_s), u"/"_s);
    // The list runs from the root down to the folder, both included. That is the order in which a
    // tree has to be opened, and asking for the root itself gives one entry, not two.
    EXPECT_EQ(projeto_painel::ancestraisDaPasta(u"/p"_s, u"/p/a/b"_s),
              (QStringList{u"/p"_s, u"/p/a"_s, u"/p/a/b"_s}));
    EXPECT_EQ(projeto_painel::ancestraisDaPasta(u"/p"_s, u"/p"_s), QStringList{u"/p"_s});
}

TEST(EditorDeArquivoRegras, LinesOverTenThousandCharactersAreShownInPieces) {
    using editor_de_arquivo::kMaiorLinhaEditavel;
    using editor_de_arquivo::kPedacoDaLinhaLonga;
    EXPECT_FALSE(editor_de_arquivo::temLinhaLonga(QString()));
    // The limit itself is still allowed and the line end is not counted: a line of exactly
    // kMaiorLinhaEditavel characters is editable, one more is not. The next check puts the long
    // line second, so looking at the first line alone would not pass.
    EXPECT_FALSE(editor_de_arquivo::temLinhaLonga(QString(kMaiorLinhaEditavel, u'a') + u"\n"_s));
    EXPECT_TRUE(editor_de_arquivo::temLinhaLonga(u"x\n"_s + QString(kMaiorLinhaEditavel + 1, u'a')));
    const QString pedaco(kPedacoDaLinhaLonga, u'a');
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Holds the text given, the text shown, and one number for each shown line: the number of the
    // real line where it begins, or 0 where a shown line only continues the one above.
    struct Caso {
        QString texto;
        QString mostrado;
        QList<int> linhas;
    };
    const Caso casos[] = {
        {QString(), QString(), {1}},
        {u"curta\noutra"_s, u"curta\noutra"_s, {1, 2}},
        // Exactly one piece: a line as it is.
        {pedaco + u"\n"_s + pedaco, pedaco + u"\n"_s + pedaco, {1, 2}},
        {pedaco + u"b\nc"_s, pedaco + u"\nb\nc"_s, {1, 0, 2}},
        {u"x\n"_s + pedaco + pedaco + u"cc\ny"_s,
         u"x\n"_s + pedaco + u'\n' + pedaco + u"\ncc\ny"_s,
         {1, 2, 0, 0, 3}},
        // Two whole pieces and a line end last: the empty last line is a line of its own.
        {pedaco + pedaco + u"\n"_s, pedaco + u'\n' + pedaco + u"\n"_s, {1, 0, 2}},
        // A pair of surrogates across the end of a piece stays whole in it.
        {QString(kPedacoDaLinhaLonga - 1, u'a') + emoji + u"z"_s,
         QString(kPedacoDaLinhaLonga - 1, u'a') + emoji + u"\nz"_s,
         {1, 0}},
    };
    for (const Caso& c : casos) {
        const editor_de_arquivo::TextoEmPedacos r = editor_de_arquivo::emPedacos(c.texto);
        // Comparing inside EXPECT_TRUE makes a failure print the two sizes and not two texts of a
        // thousand characters or more.
        EXPECT_TRUE(r.texto == c.mostrado) << c.texto.size() << " -> " << r.texto.size();
        EXPECT_EQ(r.linhas, c.linhas) << c.texto.size();
        // The numbers must match the shown lines one for one, added breaks included; with one too
        // few or too many, the numbers beside the text would slip against it.
        EXPECT_EQ(r.linhas.size(), r.texto.count(u'\n') + 1);
    }
}

TEST(EditorDeArquivoRegras, LanguageWidthOffsetsAndHits) {
    // The name's last suffix decides and case is ignored, so "x.config.json" is json and "MAIN.PY"
    // is python. Names without a known suffix fall back to plaintext, and so does "a.h", although
    // "a.hpp" is cpp.
    const QList<std::pair<QString, QString>> linguagens{
        {u"MAIN.PY"_s, u"python"_s},     {u".bashrc"_s, u"plaintext"_s},
        {u"a.h"_s, u"plaintext"_s},      {u"a.c"_s, u"c"_s},
        {u"a.hpp"_s, u"cpp"_s},          {u"Makefile"_s, u"plaintext"_s},
        {u"x.config.json"_s, u"json"_s}, {u"a.tsx"_s, u"typescript"_s},
        {u"a.svg"_s, u"xml"_s},          {u"a.kts"_s, u"kotlin"_s},
        {u"a.ps1"_s, u"powershell"_s},   {u"a.zig"_s, u"plaintext"_s}};
    for (const auto& [nome, modo] : linguagens)
        EXPECT_EQ(editor_de_arquivo::linguagemDoArquivo(nome), modo) << nome.toStdString();

    // Arguments are the saved width and the body's width. The result leaves 320 px for the editor,
    // but the lower bound of 200 wins: 560 in a body of 800 becomes 480, while 300 in a body of
    // 400 would be held to 80 and is raised to 200.
    EXPECT_EQ(editor_de_arquivo::larguraDoExplorador(560, 800), 480);
    EXPECT_EQ(editor_de_arquivo::larguraDoExplorador(150, 800), 200);
    EXPECT_EQ(editor_de_arquivo::larguraDoExplorador(300, 400), 200);

    const QString texto = u"ab\ncde\n\nf"_s;
    EXPECT_EQ(editor_de_arquivo::deslocamentoDaPosicao(texto, 0, 0), 0);
    EXPECT_EQ(editor_de_arquivo::deslocamentoDaPosicao(texto, 2, 2), 4);
    EXPECT_EQ(editor_de_arquivo::deslocamentoDaPosicao(texto, 2, 99), 6)
        << "a column past the end is the end";
    EXPECT_EQ(editor_de_arquivo::deslocamentoDaPosicao(texto, 99, 1), 8) << "a line past the end is the last";
    EXPECT_EQ(editor_de_arquivo::linhaDoDeslocamento(texto, 4), 2);
    // Takes the current index, the step and the count, and goes round at both ends. From -1, which
    // stands for no hit chosen yet, a step forward lands on the first.
    EXPECT_EQ(editor_de_arquivo::proximoIndice(-1, 1, 3), 0);
    EXPECT_EQ(editor_de_arquivo::proximoIndice(0, -1, 3), 2);
    EXPECT_EQ(editor_de_arquivo::proximoIndice(2, 1, 3), 0);
    // The conversation, the project's key and the path are joined with a bar. The project's key
    // ends in a bar of its own, hence the two in a row.
    EXPECT_EQ(editor_de_arquivo::chavePosicao(u"c"_s, u"local|/p|"_s, u"/p/a"_s), u"c|local|/p||/p/a"_s);
}

// ---- Layout

TEST_F(EditorDoProjeto, TheExplorerShowsBesideTheEditorFrom720PxAndTheDividerStoresItsWidth) {
    auto p = painel();
    EXPECT_TRUE(p->explorador()->isVisible());
    EXPECT_FALSE(p->editor()->isVisible()) << "no file open: the explorer alone";
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    // 720 is the first body width that has room for both; 719 below must hide the explorer and its
    // divider together and leave the editor showing.
    larguraDoCorpo(*p, 720);
    EXPECT_TRUE(p->explorador()->isVisible());
    EXPECT_TRUE(p->divisorDoExplorador()->isVisible());
    EXPECT_TRUE(p->editor()->isVisible());
    larguraDoCorpo(*p, 719);
    EXPECT_FALSE(p->explorador()->isVisible());
    EXPECT_FALSE(p->divisorDoExplorador()->isVisible());
    EXPECT_TRUE(p->editor()->isVisible());

    // A saved width too wide for the body shows held to body − 320; too narrow, as 200.
    larguraDoCorpo(*p, 800);
    // redimensionarExplorador takes a change, not a width. Subtracting the current width first
    // makes the stored one 560 whatever it was before.
    servicos_ui::areaTrabalho().redimensionarExplorador(560 -
                                                        servicos_ui::areaTrabalho().larguraDoExplorador());
    QApplication::processEvents();
    // Going to 801 and back forces a real resize. The body is at 800 already, so asking for 800
    // alone would change nothing and the stored width might not be applied.
    larguraDoCorpo(*p, 801);
    larguraDoCorpo(*p, 800);
    EXPECT_EQ(p->explorador()->width(), 480);

    // A drag of 1,000 px stores the largest width, 560.
    QWidget* divisor = p->divisorDoExplorador();
    const QPoint meio = divisor->rect().center();
    QTest::mousePress(divisor, Qt::LeftButton, {}, meio);
    // The move is built by hand so that it carries the left button as held, which is what makes it
    // a drag. The local and global points are moved by the same 1,000 px and therefore agree,
    // whichever of them the divider reads.
    QMouseEvent mover(QEvent::MouseMove, QPointF(meio + QPoint(1000, 0)),
                      divisor->mapToGlobal(QPointF(meio + QPoint(1000, 0))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(divisor, &mover);
    QTest::mouseRelease(divisor, Qt::LeftButton, {}, meio + QPoint(1000, 0));
    EXPECT_EQ(servicos_ui::areaTrabalho().larguraDoExplorador(), 560);
    // The lower end is held when storing as well: a change of -1,000 from 560 leaves 200, not a
    // negative width.
    servicos_ui::areaTrabalho().redimensionarExplorador(-1000);
    EXPECT_EQ(servicos_ui::areaTrabalho().larguraDoExplorador(), 200);
    larguraDoCorpo(*p, 801);
    EXPECT_EQ(p->explorador()->width(), 200);
}

// ---- Tree

TEST_F(EditorDoProjeto, HiddenFoldersTheFilterAndTheEmptyTexts) {
    auto p = painel();
    EXPECT_EQ(nomes(*p), (QStringList{u"src"_s, u"LEIA.md"_s, u"target"_s}))
        << "a folder node_modules is hidden, a file target shows";
    // Opens src so that its children are read and cached. The same call further down closes it
    // again, which leaves a collapsed folder whose content is known: the state the filter has to
    // see into.
    apoio::aguardar(p->alternarPasta(raiz + u"/src"_s));

    // Capitals match lower case; cached folders on the way to a match show open. The filter is
    // worked out on a worker: its rows come once it is.
    const auto filtrar = [&](const QString& texto) {
        // Filtering goes on after setText returns, so rows read at once could still belong to the
        // earlier filter. The wait on filtrando() makes the following nomes() see the new rows.
        p->filtro()->setText(texto);
        EXPECT_TRUE(apoio::girarAte([&] { return !p->filtrando(); }));
    };
    apoio::aguardar(p->alternarPasta(raiz + u"/src"_s));
    filtrar(u"MAIN"_s);
    EXPECT_EQ(nomes(*p), (QStringList{u"src"_s, u"src/main.py"_s}));
    filtrar(u"zzz"_s);
    EXPECT_EQ(p->quantidadeDeLinhas(), 0);
    EXPECT_TRUE(p->vazio()->isVisible());
    EXPECT_EQ(p->vazio()->text(), u"Nenhum arquivo corresponde ao filtro."_s);
    // Only spaces: no filter.
    filtrar(u"   "_s);
    // Clearing the filter brings back the tree as it was: src showed open for the match only and
    // is collapsed again, so main.py is not in the list.
    EXPECT_EQ(nomes(*p), (QStringList{u"src"_s, u"LEIA.md"_s, u"target"_s}));
    EXPECT_FALSE(p->vazio()->isVisible());

    // An empty project with a filter of spaces: "Nenhum arquivo encontrado.".
    QTemporaryDir vazia;
    Projeto nada = projeto();
    nada.caminho = QDir(vazia.path()).canonicalPath();
    // Built directly and not through painel(), which waits for a first row that an empty folder
    // never gives. Here the end of loading is the signal.
    ProjetoPainel semNada(nada, u"c1"_s);
    semNada.resize(400, 400);
    semNada.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !semNada.carregando(); }));
    semNada.filtro()->setText(u"  "_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !semNada.filtrando(); }));
    EXPECT_TRUE(semNada.vazio()->isVisible());
    // A filter of spaces counts as none, so the text must be the one for an empty project and not
    // the one that blames the filter.
    EXPECT_EQ(semNada.vazio()->text(), u"Nenhum arquivo encontrado."_s);
}

TEST_F(EditorDoProjeto, AFailedFolderListingCollapsesItAndShowsTheErrorScreen) {
    auto p = painel();
    // The folder goes away after the root was read: listing it fails.
    ASSERT_TRUE(QDir(raiz + u"/src"_s).removeRecursively());
    // The tree still has the row for src from the first reading, so the toggle goes ahead and only
    // the listing fails. The folder must then leave expandidas(), or it would be held as open with
    // no children behind it.
    apoio::aguardar(p->alternarPasta(raiz + u"/src"_s));
    EXPECT_FALSE(p->expandidas().contains(raiz + u"/src"_s));
    EXPECT_TRUE(p->telaDeErro()->isVisible());
    EXPECT_FALSE(p->corpo()->isVisible());
    EXPECT_EQ(p->telaDeErro()->findChild<QLabel*>(u"titulo-do-erro"_s)->text(),
              u"Não deu para abrir a pasta"_s);
    EXPECT_FALSE(p->telaDeErro()->findChild<QLabel*>(u"detalhe-do-erro"_s)->text().isEmpty());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(p.get(), escuro ? u"projeto_erro_escuro"_s : u"projeto_erro_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // "Tentar de novo" reads the root again: the tree is back.
    p->telaDeErro()->findChild<QToolButton*>(u"tentar-de-novo"_s)->click();
    // Waiting for the body as well as for the end of loading proves that the error screen gave way
    // to the tree. The new listing no longer has src, which shows that the root was read from disk
    // again.
    ASSERT_TRUE(apoio::girarAte([&] { return !p->carregando() && p->corpo()->isVisible(); }));
    EXPECT_EQ(nomes(*p), (QStringList{u"LEIA.md"_s, u"target"_s}));

    // An SSH project with no live session: the title says so.
    Projeto ssh;
    ssh.nome = u"remoto"_s;
    ssh.onde = u"ssh"_s;
    ssh.host = u"127.0.0.1"_s;
    ssh.usuario = u"ninguem"_s;
    ssh.porta = 1;
    ssh.caminho = u"/srv/app"_s;
    ProjetoPainel remoto(ssh, u"c1"_s);
    remoto.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !remoto.carregando(); }));
    EXPECT_TRUE(remoto.telaDeErro()->isVisible());
    EXPECT_EQ(remoto.telaDeErro()->findChild<QLabel*>(u"titulo-do-erro"_s)->text(),
              u"Sem sessão neste servidor"_s);
}

TEST_F(EditorDoProjeto, GoingToAFolderExpandsEveryLevelAndEmptiesTheFilter) {
    // Three nested folders that the panel has not opened: at the start only the root has been
    // read, so going to the deepest one means listing each level in turn.
    apoio::escreverArquivo(raiz + u"/a/b/c/fundo.txt"_s, "f\n");
    auto p = painel();
    // "leia" matches nothing on the way to the target, so a filter left in place would hide the
    // very folder the person asked to see.
    p->filtro()->setText(u"leia"_s);
    apoio::aguardar(p->navegarParaPasta(raiz + u"/a/b/c"_s));
    EXPECT_TRUE(p->filtro()->text().isEmpty());
    // Both sets have to hold each level: expandidas() says the folder is open and filhos() that
    // its children were read. A level in the first alone would be open with nothing to show
    // beneath it.
    for (const QString& nivel : {u"/a"_s, u"/a/b"_s, u"/a/b/c"_s}) {
        EXPECT_TRUE(p->expandidas().contains(raiz + nivel)) << nivel.toStdString();
        EXPECT_TRUE(p->filhos().contains(raiz + nivel)) << nivel.toStdString();
    }
    EXPECT_TRUE(nomes(*p).contains(u"a/b/c/fundo.txt"_s));
    EXPECT_EQ(p->lista()->currentIndex().data(Qt::UserRole).toString(), u"a/b/c"_s);
}

// ---- Reading and writing

TEST_F(EditorDoProjeto, AFileOverTheCutOpensCutCleanAndIsNeverWrittenBack) {
    // One byte more than the cut, which is 400 × 1,024 = 409,600 bytes. A line end after each 80
    // letters keeps the lines short, so the size alone is tested and the rule for lines over
    // 10,000 characters stays out of play.
    QByteArray grande(409'601, 'a');
    for (int i = 80; i < grande.size(); i += 81)
        grande[i] = '\n';
    apoio::escreverArquivo(raiz + u"/grande.txt"_s, grande);
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/grande.txt"_s));
    const QString texto = p->editor()->codigo()->toPlainText();
    // The first 409,600 bytes are shown, followed by the notice. The notice is part of the
    // editor's text, which is one reason why such a text must not reach the disk.
    EXPECT_EQ(texto,
              QString::fromLatin1(grande.left(409'600)) + u"\n\n[... arquivo cortado em 400 KB ...]"_s);
    EXPECT_FALSE(p->editor()->alterado()) << "a cut file opens clean";
    EXPECT_FALSE(p->editor()->motivoSemGravar().isEmpty());

    // The cut text can still be typed in and counts as changed, so the refusal has to come from
    // salvar() itself, and it gives the same reason the editor already showed on opening.
    p->editor()->codigo()->appendPlainText(u"mais"_s);
    ASSERT_TRUE(p->editor()->alterado());
    apoio::aguardar(p->editor()->salvar());
    EXPECT_EQ(p->editor()->erroAoSalvar(), p->editor()->motivoSemGravar());
    QFile f(raiz + u"/grande.txt"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), grande) << "the file is untouched";
}

TEST_F(EditorDoProjeto, BinaryAndNonUtf8FilesOpenButAreNeverSaved) {
    // The first case has NUL bytes in it, so its length of 16 is given; without it QByteArray
    // would stop at the first NUL. In the second, the byte 0xE1 before a space is no valid UTF-8
    // sequence: decoding and encoding it again would not give the same bytes back.
    const QList<std::pair<QString, QByteArray>> casos{
        {u"imagem.bin"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {u"latin1.txt"_s, QByteArray("ol\xe1 mundo\n")},
    };
    auto p = painel();
    for (const auto& [nome, bytes] : casos) {
        SCOPED_TRACE(nome.toStdString());
        apoio::escreverArquivo(raiz + u'/' + nome, bytes);
        ASSERT_TRUE(abrir(*p, raiz + u'/' + nome));
        EXPECT_FALSE(p->editor()->motivoSemGravar().isEmpty());
        p->editor()->codigo()->appendPlainText(u"x"_s);
        apoio::aguardar(p->editor()->salvar());
        EXPECT_FALSE(p->editor()->erroAoSalvar().isEmpty());
        QFile f(raiz + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        // The refused edit is still in the editor. Clearing it lets the next file open without the
        // unsaved-changes question, for whose answer abrir() would wait.
        p->editor()->limpar();
    }
}

TEST_F(EditorDoProjeto, LinksOutFifosAndDevicesAreRefusedWithoutWaiting) {
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "segredo\n");
    // Three ways out of a plain file in the project: a link to a file outside the root, a link to
    // a device that gives bytes without end, and a FIFO, whose opening for reading normally blocks
    // until a writer comes. Reading any of them to find out what it is would leak or hang, so the
    // refusal must come first.
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/atalho.txt"_s));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, raiz + u"/zero.txt"_s));
    ASSERT_EQ(::mkfifo(QFile::encodeName(raiz + u"/fila.txt"_s).constData(), 0600), 0);
    auto p = painel();
    // A file is opened first so that a refusal can be seen to leave it alone; with an empty
    // editor, a refused open and an editor that had been cleared would look the same.
    ASSERT_TRUE(abrir(*p, raiz + u"/LEIA.md"_s));
    for (const QString& nome : {u"atalho.txt"_s, u"zero.txt"_s, u"fila.txt"_s}) {
        SCOPED_TRACE(nome.toStdString());
        // Notices from the round before are hidden, so the one found below belongs to this file.
        AvisoNoTopo::esconderAvisos();
        EXPECT_FALSE(abrir(*p, raiz + u'/' + nome));
        EXPECT_EQ(p->editor()->caminho(), raiz + u"/LEIA.md"_s) << "the open file stays open";
        EXPECT_FALSE(p->editor()->codigo()->toPlainText().contains(u"segredo"_s));
        EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty()) << "the reason is a notice";
    }
}

TEST_F(EditorDoProjeto, LeavingUnsavedChangesAsksAndSavingWritesTheText) {
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    // Typing over the whole selection also replaces the final line end, which is why the saved
    // file is expected without one.
    p->editor()->codigo()->selectAll();
    QTest::keyClicks(p->editor()->codigo(), u"print('novo')"_s);
    ASSERT_TRUE(p->editor()->alterado());

    // "Continuar editando", then dismissing: the file and its edits stay.
    for (const bool dispensar : {false, true}) {
        bool fim = false;
        auto abrindo = [&]() -> QCoro::Task<> {
            co_await p->editarArquivo(raiz + u"/LEIA.md"_s);
            fim = true;
        }();
        largura::Painel* pergunta = nullptr;
        ASSERT_TRUE(
            apoio::girarAte([&] { return (pergunta = largura::painelAberto(p->editor())) != nullptr; }));
        EXPECT_TRUE(pergunta->findChild<QLabel*>() != nullptr);
        if (!dispensar) {
            for (const bool escuro : {false, true}) {
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                apoio::salvarCaptura(p->window(),
                                     escuro ? u"editor_pergunta_escuro"_s : u"editor_pergunta_claro"_s);
            }
            tema::aplicar(tema::Modo::claro, 1.0);
            EXPECT_EQ(pergunta->findChild<QPushButton*>(u"nao"_s)->text(), u"Continuar editando"_s);
            pergunta->findChild<QPushButton*>(u"nao"_s)->click();
        } else {
            pergunta->fechar(QVariant());
        }
        ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
        EXPECT_EQ(p->editor()->caminho(), raiz + u"/src/main.py"_s);
        EXPECT_EQ(p->editor()->codigo()->toPlainText(), u"print('novo')"_s);
    }

    // Saved: the text on disk, "Arquivo salvo", clean again.
    AvisoNoTopo::esconderAvisos();
    p->editor()->findChild<QToolButton*>(u"acao-salvar-projeto"_s)->click();
    // The end of saving and a clean state are awaited together: salvando() alone could be false
    // before the click has taken effect, and the text is clean only once it is on disk.
    ASSERT_TRUE(apoio::girarAte([&] { return !p->editor()->alterado() && !p->editor()->salvando(); }, 10'000))
        << p->editor()->erroAoSalvar().toStdString();
    QFile f(raiz + u"/src/main.py"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "print('novo')");
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Arquivo salvo"_s))
        << AvisoNoTopo::avisosVisiveis().join(u", "_s).toStdString();

    // Control+S saves too, and Control+F opens and closes the search.
    p->activateWindow();
    // Key sequences act as shortcuts only in the active window, so the test waits for the window
    // to become active before it sends any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.get()));
    p->editor()->codigo()->setFocus();
    QTest::keyClicks(p->editor()->codigo(), u"!"_s);
    ASSERT_TRUE(p->editor()->alterado());
    QTest::keySequence(p->editor()->codigo(), QKeySequence::Save);
    ASSERT_TRUE(
        apoio::girarAte([&] { return !p->editor()->alterado() && !p->editor()->salvando(); }, 10'000));
    // Opening the path again reads the file it names now, whichever way the save put the new text
    // there.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "print('novo')!");
    QTest::keySequence(p->editor()->codigo(), QKeySequence::Find);
    EXPECT_TRUE(p->editor()->campoDeBusca()->isVisible());
    // Opening the search moves to its field, so the focus is put back on the text. The second
    // Control+F then closes the search from there, and the keys typed next go into the file.
    p->editor()->codigo()->setFocus();
    QTest::keySequence(p->editor()->codigo(), QKeySequence::Find);
    EXPECT_FALSE(p->editor()->campoDeBusca()->isVisible());

    // "Descartar" leaves the edits and opens the other file.
    QTest::keyClicks(p->editor()->codigo(), u"# perdido"_s);
    bool fim = false;
    auto abrindo = [&]() -> QCoro::Task<> {
        co_await p->editarArquivo(raiz + u"/LEIA.md"_s);
        fim = true;
    }();
    largura::Painel* pergunta = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(p->editor())) != nullptr; }));
    pergunta->findChild<QPushButton*>(u"sim"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_EQ(p->editor()->caminho(), raiz + u"/LEIA.md"_s);
    f.seek(0);
    EXPECT_EQ(f.readAll(), "print('novo')!");
}

// The bench builds its side panel again when it shows another kind (the viewer, a terminal
// link) or the theme changes: the conversation's next panel takes the open file back, its
// unsaved text included; another conversation does not.
TEST_F(EditorDoProjeto, UnsavedEditsSurviveThePanelBeingBuiltAgain) {
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    p->editor()->codigo()->setPlainText(u"ainda não salvo\n"_s);
    // Destroying the panel is what hands over the open file and its text, kept under the
    // conversation. The panel for "c2" comes first to show that it neither gets them nor uses them
    // up: "c1" still finds them afterwards.
    p.reset();
    auto outra = painel(u"c2"_s);
    EXPECT_FALSE(outra->editor()->aberto());
    auto denovo = painel();
    ASSERT_TRUE(denovo->editor()->aberto());
    EXPECT_EQ(denovo->editor()->caminho(), raiz + u"/src/main.py"_s);
    EXPECT_EQ(denovo->editor()->codigo()->toPlainText(), u"ainda não salvo\n"_s);
    // Being unsaved is measured against the file's own text and not restored as a mere flag, so a
    // save from this panel works as it would have from the old one.
    EXPECT_TRUE(denovo->editor()->alterado()) << "still unsaved against the file's text";
    EXPECT_TRUE(denovo->editor()->isVisible());
    // A clean file comes back as the disk holds it now.
    apoio::aguardar(denovo->editor()->salvar());
    ASSERT_FALSE(denovo->editor()->alterado());
    denovo.reset();
    // Written while no panel exists, so no editor could have noticed the change as it happened.
    // The new text can only come from reading the file again when the next panel takes it back.
    apoio::escreverArquivo(raiz + u"/src/main.py"_s, "mudou no disco\n");
    denovo = painel();
    ASSERT_TRUE(
        apoio::girarAte([&] { return denovo->editor()->codigo()->toPlainText() == u"mudou no disco\n"_s; }));
    EXPECT_FALSE(denovo->editor()->alterado());
    // Closed by the person, nothing comes back.
    denovo->editor()->limpar();
    denovo.reset();
    EXPECT_FALSE(painel()->editor()->aberto());
}

// The person's own editing does not depend on what the AI may do without asking: on a fresh
// install (Files on "Perguntar") and with it allowed the editor edits and saves at once, asking
// nothing; only a door the person set to refuse locks it, says why and offers the switch.
TEST_F(EditorDoProjeto, TheEditorEditsWhateverTheAiMayDoAndOnlyARefusingDoorLocksItSayingWhy) {
    // Opens the file anew at each call, so it gives what is on disk at that moment and not what
    // the editor believes.
    const auto texto = [&] {
        QFile f(raiz + u"/LEIA.md"_s);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    for (const Permissao porta : {Permissao::perguntar, Permissao::permitir}) {
        SCOPED_TRACE(int(porta));
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, porta));
        // The round before left "mais" at the end of the file. Writing the start text again gives
        // both permissions the same expected result.
        apoio::escreverArquivo(raiz + u"/LEIA.md"_s, "# leia\n");
        auto p = painel();
        // Reached as a person does: a click on the file's row in the tree.
        const QModelIndex linha = p->indiceDe(raiz + u"/LEIA.md"_s);
        ASSERT_TRUE(linha.isValid());
        QTest::mouseClick(p->lista()->viewport(), Qt::LeftButton, {}, p->lista()->visualRect(linha).center());
        ASSERT_TRUE(apoio::girarAte([&] { return p->editor()->caminho() == raiz + u"/LEIA.md"_s; }));
        EXPECT_FALSE(p->editor()->codigo()->isReadOnly());
        EXPECT_EQ(p->editor()->findChild<QLabel*>(u"editor-status"_s)->text(), u"Editor"_s);
        EXPECT_TRUE(p->editor()->motivoSomenteLeitura().isEmpty());
        EXPECT_FALSE(p->editor()->findChild<QWidget*>(u"editor-travado"_s)->isVisible());
        p->editor()->codigo()->setFocus();
        // The cursor goes behind the final line end first, so "mais" lands on a line of its own
        // and the file becomes "# leia\nmais".
        p->editor()->codigo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(p->editor()->codigo(), u"mais"_s);
        ASSERT_TRUE(p->editor()->alterado());
        p->editor()->findChild<QToolButton*>(u"acao-salvar-projeto"_s)->click();
        ASSERT_TRUE(
            apoio::girarAte([&] { return !p->editor()->salvando() && !p->editor()->alterado(); }, 10'000))
            << p->editor()->erroAoSalvar().toStdString();
        EXPECT_EQ(texto(), "# leia\nmais");
        EXPECT_FALSE(largura::painelAberto(p.get())) << "the person's save asks nothing";
    }

    // Refused while the file is open (a refusing door lists no file at all): read-only at once,
    // the reason and the switch in view; a save writes nothing.
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/LEIA.md"_s));
    // The permission changes under an open editor, which must notice without being opened again.
    // Only the editing is taken away: the file stays open and its text stays in view.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    ASSERT_TRUE(apoio::girarAte([&] { return p->editor()->codigo()->isReadOnly(); }));
    EXPECT_TRUE(p->editor()->findChild<QLabel*>(u"editor-status"_s)->text().contains(u"Somente leitura"_s));
    auto* trava = p->editor()->findChild<QWidget*>(u"editor-travado"_s);
    ASSERT_TRUE(trava && trava->isVisible());
    EXPECT_EQ(trava->findChild<QLabel*>(u"editor-motivo-da-trava"_s)->text(),
              u"Somente leitura: a permissão Arquivos está em Negar, e nada é gravado nos arquivos."_s);
    // Looked at in each theme as the program draws it there (the side panel is built anew when
    // the theme changes).
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // Each round goes back to asking before it builds a panel, since a refusing permission
        // lists no files and there would be nothing to open. It is denied again once the file is
        // open.
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
        // A conversation of its own keeps these panels apart from p, whose file under "c1" must
        // still be open and locked after the loop.
        auto noTema = painel(u"c-tema"_s);
        ASSERT_TRUE(abrir(*noTema, raiz + u"/LEIA.md"_s));
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
        // The condition never holds, so this simply turns the event loop for 30 ms, enough for the
        // change of permission to be drawn before the picture is taken.
        apoio::girarAte([] { return false; }, 30);
        apoio::salvarCaptura(noTema.get(), modo == tema::Modo::escuro ? u"editor_travado_escuro"_s
                                                                      : u"editor_travado_claro"_s);
        noTema->editor()->limpar();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    // Read-only stops the person's keys, not a change made by the program. That gives the editor
    // an unsaved text while it is locked, so the save below has something to write and must refuse
    // it.
    p->editor()->codigo()->setPlainText(u"outro"_s);
    apoio::aguardar(p->editor()->salvar());
    EXPECT_FALSE(p->editor()->erroAoSalvar().isEmpty()) << "a failed save says why";
    EXPECT_EQ(texto(), "# leia\nmais");
    // The switch: Files back to asking, and the open file edits at once.
    trava->findChild<QPushButton*>(u"editor-permitir-edicao"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !p->editor()->codigo()->isReadOnly(); }));
    // The switch goes back to asking and not to allowing: it frees the person's editing without
    // giving the AI more than it had on a fresh install.
    EXPECT_EQ(servicos::permissoes().de(Zona{}, Capacidade::arquivos), Permissao::perguntar);
    EXPECT_FALSE(trava->isVisible());
    // The text put in while the editor was locked was not dropped by the failed save: once
    // unlocked, the same edit is written without being typed again.
    apoio::aguardar(p->editor()->salvar());
    EXPECT_EQ(texto(), "outro");
}

namespace {

// Another program writes the file as editors and builds do: a temporary renamed over it.
void outroEscritor(const QString& caminho, const QByteArray& bytes) {
    // QSaveFile writes to a temporary and renames it on commit, so the path ends up naming a
    // different file from the one the editor opened. Anything that watched only the old file would
    // miss the change.
    QSaveFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.commit());
}

QByteArray noDisco(const QString& caminho) {
    QFile f(caminho);
    // A marker for a file that cannot be opened keeps it apart from one that exists and is empty,
    // which gives empty bytes.
    if (!f.open(QIODevice::ReadOnly)) return "<ausente>";
    return f.readAll();
}

} // namespace

// The model's turn, a build or a checkout changes an open file: a clean editor takes the new
// text; one with unsaved edits says so, and its save overwrites nothing: the person sees both
// and keeps theirs, takes the other or cancels.
TEST_F(EditorDoProjeto, AFileChangedOnDiskIsTakenInWhenCleanAndNeverOverwrittenByASave) {
    const QString arquivo = raiz + u"/src/main.py"_s;
    auto p = painel();
    EditorDeArquivo* e = p->editor();
    ASSERT_TRUE(abrir(*p, arquivo));
    // Clean: the other writer's text shows, and the next keystroke saves over it alone.
    outroEscritor(arquivo, "do outro\n");
    ASSERT_TRUE(apoio::girarAte([&] { return e->codigo()->toPlainText() == u"do outro\n"_s; }, 10'000));
    EXPECT_FALSE(e->alterado());
    // Once the other text has been taken in, the editor measures against it. The save that follows
    // therefore finds the disk as expected and writes without a question.
    EXPECT_EQ(e->noDisco(), EditorDeArquivo::NoDisco::igual);
    e->codigo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(e->codigo(), u"#"_s);
    apoio::aguardar(e->salvar());
    EXPECT_EQ(noDisco(arquivo), "do outro\n#");

    // Unsaved edits: the change is told, the text stays the person's.
    QTest::keyClicks(e->codigo(), u" meu"_s);
    outroEscritor(arquivo, "terceiro\n");
    // With unsaved edits the editor must only change its state to mudou; the text is checked right
    // after, because taking in "terceiro" here would lose what the person typed.
    ASSERT_TRUE(apoio::girarAte([&] { return e->noDisco() == EditorDeArquivo::NoDisco::mudou; }, 10'000));
    EXPECT_EQ(e->codigo()->toPlainText(), u"do outro\n# meu"_s);
    auto* faixa = e->findChild<QWidget*>(u"editor-faixa-do-disco"_s);
    ASSERT_TRUE(faixa && faixa->isVisible());
    // The save shows both instead of writing; cancelled, the disk keeps the other text.
    const auto salvarEPerguntar = [&]() -> largura::Painel* {
        // Clicks Save and returns the question it raises, or null if none comes in time. Callers
        // check for null before they use it, since the EXPECT in here does not stop the test.
        e->findChild<QToolButton*>(u"acao-salvar-projeto"_s)->click();
        largura::Painel* pergunta = nullptr;
        EXPECT_TRUE(
            apoio::girarAte([&] { return (pergunta = largura::painelAberto(e)) != nullptr; }, 10'000));
        return pergunta;
    };
    largura::Painel* pergunta = salvarEPerguntar();
    ASSERT_TRUE(pergunta);
    EXPECT_EQ(noDisco(arquivo), "terceiro\n");
    auto* linhas = pergunta->findChild<QListWidget*>(u"linhas-do-conflito"_s);
    ASSERT_TRUE(linhas);
    QStringList vistas;
    for (int i = 0; i < linhas->count(); ++i)
        vistas << linhas->item(i)->text().mid(11);
    // The disk's text is the old side and the person's is the new one: lines that a save would
    // remove carry a minus, lines it would add a plus.
    EXPECT_TRUE(vistas.contains(u"- terceiro"_s)) << vistas.join(u" | "_s).toStdString();
    EXPECT_TRUE(vistas.contains(u"+ # meu"_s)) << vistas.join(u" | "_s).toStdString();
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        apoio::girarAte([] { return false; }, 30);
        apoio::salvarCaptura(p->window(), modo == tema::Modo::escuro ? u"editor_conflito_escuro"_s
                                                                     : u"editor_conflito_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    pergunta->findChild<QPushButton*>(u"nao"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(e) && !e->salvando(); }));
    // Cancelling leaves both sides as they were: the disk still has the other writer's text and
    // the editor still counts its own as unsaved, so the same question can be raised again.
    EXPECT_EQ(noDisco(arquivo), "terceiro\n");
    EXPECT_TRUE(e->alterado());
    // "Manter o meu": written over what the disk held.
    pergunta = salvarEPerguntar();
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"manter-o-meu"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !e->alterado() && !e->salvando(); }, 10'000));
    EXPECT_EQ(noDisco(arquivo), "do outro\n# meu");
    // Keeping one's own text also makes it the new point of comparison. Were the state left at
    // mudou, the band would stay and the next save would ask about a conflict already settled.
    EXPECT_EQ(e->noDisco(), EditorDeArquivo::NoDisco::igual);
    EXPECT_FALSE(faixa->isVisible());

    // "Usar o do disco": the other text replaces the edits.
    QTest::keyClicks(e->codigo(), u"!"_s);
    outroEscritor(arquivo, "quarto\n");
    ASSERT_TRUE(apoio::girarAte([&] { return e->noDisco() == EditorDeArquivo::NoDisco::mudou; }, 10'000));
    pergunta = salvarEPerguntar();
    ASSERT_TRUE(pergunta);
    pergunta->findChild<QPushButton*>(u"usar-do-disco"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return e->codigo()->toPlainText() == u"quarto\n"_s; }, 10'000));
    EXPECT_FALSE(e->alterado());
    EXPECT_EQ(noDisco(arquivo), "quarto\n");

    // Saved before the editor could look: the write itself finds the change and asks.
    e->codigo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(e->codigo(), u"x"_s);
    outroEscritor(arquivo, "quinto\n");
    // Called straight after the other write, with no turn of the event loop between, so the editor
    // has had no chance to react to the change. The comparison has to happen within the save as
    // well.
    auto salvando = e->salvar();
    pergunta = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(e)) != nullptr; }, 10'000));
    EXPECT_EQ(noDisco(arquivo), "quinto\n");
    pergunta->findChild<QPushButton*>(u"manter-o-meu"_s)->click();
    // The question has been answered, so the save can now run to its end; before the click,
    // waiting for it would have blocked the test.
    apoio::aguardar(std::move(salvando));
    ASSERT_TRUE(apoio::girarAte([&] { return !e->salvando() && !e->alterado(); }, 10'000));
    EXPECT_EQ(noDisco(arquivo), "quarto\nx");

    // Gone from the disk with edits unsaved: said so; kept, it is made again.
    QTest::keyClicks(e->codigo(), u"y"_s);
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(apoio::girarAte([&] { return e->noDisco() == EditorDeArquivo::NoDisco::removido; }, 10'000));
    EXPECT_TRUE(faixa->isVisible());
    pergunta = salvarEPerguntar();
    ASSERT_TRUE(pergunta);
    // With the file gone there are only two ways on: keep the text, which creates the file again,
    // or cancel.
    EXPECT_FALSE(pergunta->findChild<QPushButton*>(u"usar-do-disco"_s)) << "nothing on disk to take";
    pergunta->findChild<QPushButton*>(u"manter-o-meu"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !e->alterado() && !e->salvando(); }, 10'000));
    EXPECT_EQ(noDisco(arquivo), "quarto\nxy");
}

// The bench builds its side panel again (the theme, another kind) while the editor's question
// about unsaved edits is open: the question goes with its panel, and the conversation's next
// panel, which takes the edits back, opens that file at once, asking nothing.
TEST_F(EditorDoProjeto, ADestroyedPanelsQuestionNeverHoldsTheNextPanel) {
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    p->editor()->codigo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(p->editor()->codigo(), u"# nao salvo"_s);
    bool fimDoVelho = false;
    auto velho = [&]() -> QCoro::Task<> {
        co_await p->editarArquivo(raiz + u"/LEIA.md"_s);
        fimDoVelho = true;
    }();
    // A QPointer becomes null when the panel it points to is deleted. The question may be
    // destroyed together with the editor, so a plain pointer could not be asked about it
    // afterwards.
    QPointer<largura::Painel> pergunta;
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(p->editor())) != nullptr; }));
    // The panel goes while its open is still waiting for an answer that can no longer come. That
    // wait must end by itself, and the next checks give it five seconds.
    p.reset();
    EXPECT_TRUE(apoio::girarAte([&] { return fimDoVelho; }, 5'000)) << "the old panel's open ends";
    EXPECT_TRUE(!pergunta || pergunta->fechado()) << "its question went with it";
    auto novo = painel();
    ASSERT_TRUE(novo->editor()->aberto());
    EXPECT_TRUE(novo->editor()->alterado());
    bool fim = false;
    auto abrindo = [&]() -> QCoro::Task<> {
        // Asks for the very file the panel took back, with its edits. Since nothing would be left
        // behind there is nothing to ask, and the edits must not be replaced by the text on disk.
        co_await novo->editarArquivo(raiz + u"/src/main.py"_s);
        fim = true;
    }();
    EXPECT_TRUE(apoio::girarAte([&] { return fim; }, 5'000)) << "the file open already: no question";
    EXPECT_FALSE(largura::painelAberto(novo.get()));
    EXPECT_EQ(novo->editor()->codigo()->toPlainText(), u"print('oi')\n# nao salvo"_s);
    EXPECT_TRUE(novo->editor()->alterado());
}

// A file with a byte-order mark keeps it when the editor saves it.
TEST_F(EditorDoProjeto, ASaveKeepsTheFilesByteOrderMark) {
    const QString arquivo = raiz + u"/bom.txt"_s;
    // The three bytes EF BB BF are the UTF-8 byte-order mark. They are kept out of the shown text,
    // where the person could not see them, and have to be put back on saving, or the file would
    // change in a way nobody asked for.
    apoio::escreverArquivo(arquivo, "\xEF\xBB\xBFolá\n");
    auto p = painel();
    ASSERT_TRUE(abrir(*p, arquivo));
    EXPECT_EQ(p->editor()->codigo()->toPlainText(), u"olá\n"_s);
    p->editor()->codigo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(p->editor()->codigo(), u"x"_s);
    apoio::aguardar(p->editor()->salvar());
    EXPECT_EQ(noDisco(arquivo), "\xEF\xBB\xBFolá\nx");
    // The mark must not count as a difference when the saved text is compared with the disk;
    // otherwise the file would be reported as changed by someone else right after its own save.
    EXPECT_EQ(p->editor()->noDisco(), EditorDeArquivo::NoDisco::igual);
}

// ---- Search, positions and colouring

TEST_F(EditorDoProjeto, SearchCountsHitsAndGoesRoundAndPositionsAreRemembered) {
    QString longo;
    for (int i = 1; i <= 400; ++i)
        longo += u"linha %1\n"_s.arg(i);
    // Three hits in three spellings, two on one line and one on the next, far enough down that
    // reaching them must scroll. The counter thus has to count occurrences, not lines.
    longo += u"Alvo aqui, alvo ali\nfim ALVO\n"_s;
    apoio::escreverArquivo(raiz + u"/longo.txt"_s, longo.toUtf8());
    auto p = painel();
    // One pixel below the width that shows the explorer: the editor has the body to itself.
    larguraDoCorpo(*p, 719);
    ASSERT_TRUE(abrir(*p, raiz + u"/longo.txt"_s));
    EditorDeArquivo* e = p->editor();
    auto* alternar = e->findChild<QToolButton*>(u"editor-buscar"_s);
    auto* anterior = e->findChild<QToolButton*>(u"editor-anterior"_s);
    auto* proxima = e->findChild<QToolButton*>(u"editor-proxima"_s);
    ASSERT_TRUE(alternar && anterior && proxima);
    EXPECT_EQ(alternar->toolTip(), u"Buscar no arquivo"_s);
    e->alternarBusca();
    EXPECT_EQ(alternar->toolTip(), u"Fechar busca"_s);
    // No text, no hits: "0/0" and both arrows off.
    EXPECT_EQ(e->contador()->text(), u"0/0"_s);
    EXPECT_FALSE(anterior->isEnabled());
    EXPECT_FALSE(proxima->isEnabled());
    // The spaces around the word are left out and case is ignored, so this finds all three. The
    // first hit is selected at once, in the file's own spelling "Alvo".
    QTest::keyClicks(e->campoDeBusca(), u"  ALVO "_s);
    EXPECT_EQ(e->contador()->text(), u"1/3"_s);
    EXPECT_TRUE(anterior->isEnabled());
    EXPECT_TRUE(proxima->isEnabled());
    // The counter is the field's suffix: inside it at its right end, clear of the typed text.
    EXPECT_EQ(e->contador()->parentWidget(), e->campoDeBusca());
    EXPECT_TRUE(e->campoDeBusca()->rect().contains(e->contador()->geometry()));
    EXPECT_GT(e->contador()->geometry().left(), e->campoDeBusca()->width() / 2);
    EXPECT_GE(e->campoDeBusca()->textMargins().right(), e->contador()->width());
    EXPECT_EQ(e->codigo()->textCursor().selectedText(), u"Alvo"_s);
    anterior->click();
    EXPECT_EQ(e->contador()->text(), u"3/3"_s) << "Anterior on the first hit selects the last";
    EXPECT_EQ(e->codigo()->textCursor().selectedText(), u"ALVO"_s);
    // The jump lands its line in view with two lines above it, whatever the font's height.
    ASSERT_TRUE(apoio::girarAte([&] { return e->codigo()->verticalScrollBar()->value() > 0; }));
    apoio::girarAte([] { return false; }, 300);
    // The scroll bar counts lines here, so its value is the first one shown. The last hit is on
    // block 401, counted from 0, which asks for 399. So close to the end of the file the bar's
    // maximum can be smaller, and then that is as far as the view goes.
    EXPECT_EQ(
        e->codigo()->verticalScrollBar()->value(),
        std::min(e->codigo()->textCursor().blockNumber() - 2, e->codigo()->verticalScrollBar()->maximum()));
    e->campoDeBusca()->setText(u"   "_s);
    EXPECT_EQ(e->contador()->text(), u"0/0"_s);

    e->irParaPosicao(0, 0);
    EXPECT_EQ(e->codigo()->textCursor().position(), 0);

    // Remembered for the same conversation, project and file; another conversation starts at 0.
    apoio::girarAte([] { return false; }, 300);
    // Moves only the view; the cursor stays at 0. What comes back after the file is opened again
    // must therefore be the scroll position and not a jump to the cursor.
    e->codigo()->verticalScrollBar()->setValue(120);
    ASSERT_TRUE(abrir(*p, raiz + u"/LEIA.md"_s));
    ASSERT_TRUE(abrir(*p, raiz + u"/longo.txt"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return e->codigo()->verticalScrollBar()->value() == 120; }));
    // Closes the file, so the panel built later for "c1" does not get it back by handover. It
    // opens it anew and still finds 120, which shows that the position is stored apart from the
    // open file.
    p->editor()->limpar();
    auto outro = painel(u"c2"_s);
    ASSERT_TRUE(abrir(*outro, raiz + u"/longo.txt"_s));
    // Time for a position to be restored late, as that happens after the open; checked at once, a
    // wrong jump could still be on its way.
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(outro->editor()->codigo()->verticalScrollBar()->value(), 0);
    auto mesma = painel(u"c1"_s);
    ASSERT_TRUE(abrir(*mesma, raiz + u"/longo.txt"_s));
    ASSERT_TRUE(
        apoio::girarAte([&] { return mesma->editor()->codigo()->verticalScrollBar()->value() == 120; }));
}

TEST_F(EditorDoProjeto, EveryLineIsOneAndAHalfTimesTheFontTallAndClicksBesideTheTextLandOnIt) {
    // 50,000 short lines (under the editor's 400 KB cut): the view lays out only those it shows.
    QByteArray texto;
    // Each line is six digits and a line end, 7 × 50,000 = 350,000 bytes in all. Equal lengths
    // also matter further down, where one x must lie just past the text of two lines.
    for (int i = 1; i <= 50'000; ++i)
        texto += QByteArray::number(100'000 + i) + "\n";
    apoio::escreverArquivo(raiz + u"/grande.py"_s, texto);
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/grande.py"_s));
    QPlainTextEdit* c = p->editor()->codigo();
    const QFont fonte = c->font();
    // A font set in points reports -1 as its pixel size, so the size is worked out from the
    // screen's resolution: 10 points at 96 dpi are 13.3 px. The line height is a multiple of this
    // size and not of the height the font's metrics give.
    const qreal tamanho =
        fonte.pixelSize() > 0 ? fonte.pixelSize() : fonte.pointSizeF() * c->logicalDpiY() / 72.0;
    const qreal altura = tamanho * editor_de_arquivo::kAlturaDaLinha;
    ASSERT_GT(altura, QFontMetricsF(fonte).height() + 2) << "the line is taller than its text";
    QAbstractTextDocumentLayout* leiaute = c->document()->documentLayout();
    const auto alturaDe = [&](int n) {
        return leiaute->blockBoundingRect(c->document()->findBlockByNumber(n)).height();
    };
    EXPECT_NEAR(alturaDe(0), altura, 0.01);
    EXPECT_NEAR(alturaDe(1), altura, 0.01);
    // A line far down, laid out only when it is reached, gets the same height, and so does a line
    // just edited.
    EXPECT_NEAR(alturaDe(40'000), altura, 0.01);
    // Makes the third line "novo_100003", 11 characters long. That also gives it the eighth column
    // which the clicks below aim at.
    QTextCursor cursor(c->document()->findBlockByNumber(2));
    cursor.insertText(u"novo_"_s);
    EXPECT_NEAR(alturaDe(2), altura, 0.01);
    // The view scrolls by lines: the last page is reachable and the lines stay one height apart.
    c->verticalScrollBar()->setValue(c->verticalScrollBar()->maximum());
    QApplication::processEvents();
    c->moveCursor(QTextCursor::End);
    // The last block is the empty one after the final line end, so its neighbour is the last line
    // with text. Their centres must be one line height apart, with 1 px allowed for whole-pixel
    // rectangles.
    EXPECT_NEAR(c->cursorRect().center().y(),
                c->cursorRect(QTextCursor(c->document()->lastBlock().previous())).center().y() + altura, 1.0);
    c->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    // A click in the space above the text of the third line, at its eighth column, puts the
    // cursor there (not at the line's start, nor on the line above).
    const QTextBlock terceira = c->document()->findBlockByNumber(2);
    QTextCursor oitava(terceira);
    oitava.setPosition(terceira.position() + 7);
    const QRect alvo = c->cursorRect(oitava);
    // 50,000 line ends make 50,001 blocks. The inserted text had no line end, so the edit must not
    // have changed the count.
    ASSERT_EQ(c->document()->blockCount(), 50'001);
    const QTextLine linhaDoTexto = terceira.layout()->lineAt(0);
    // The cursor's rectangle starts where the text does, below the space added above it. Taking
    // away the text's offset inside its block gives the top of the whole line, and the two points
    // to click must lie between that and the line's bottom.
    const qreal topoDaLinha = c->cursorRect(QTextCursor(terceira)).top() - linhaDoTexto.y();
    const int acima = alvo.top() - 1, abaixo = alvo.top() + int(linhaDoTexto.height());
    ASSERT_GE(acima, topoDaLinha) << "there is room above the text";
    ASSERT_LT(abaixo, topoDaLinha + altura) << "there is room below the text";
    QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, QPoint(alvo.left() + 1, acima));
    EXPECT_EQ(c->textCursor().blockNumber(), 2);
    EXPECT_EQ(c->textCursor().positionInBlock(), 7);
    // Below the text of the same line, too.
    QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, QPoint(alvo.left() + 1, abaixo));
    EXPECT_EQ(c->textCursor().blockNumber(), 2);
    EXPECT_EQ(c->textCursor().positionInBlock(), 7);
    // Three lines selected read as one band (light and dark).
    QTextCursor selecao(c->document()->findBlockByNumber(0));
    selecao.setPosition(c->document()->findBlockByNumber(2).position() + 3, QTextCursor::KeepAnchor);
    c->setTextCursor(selecao);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        const QImage imagem = c->viewport()->grab().toImage();
        apoio::salvarCaptura(c->viewport(), escuro ? u"editor_selecao_escuro"_s : u"editor_selecao_claro"_s);
        // Just past the first two lines' text, where their selected line breaks are marked: no
        // unselected gap between them, one colour all the way down.
        QTextCursor fimDaPrimeira(c->document()->findBlockByNumber(0));
        fimDaPrimeira.movePosition(QTextCursor::EndOfBlock);
        const int x = c->cursorRect(fimDaPrimeira).left() + 2;
        const int de = c->cursorRect(QTextCursor(c->document()->findBlockByNumber(0))).center().y();
        const int ate = c->cursorRect(QTextCursor(c->document()->findBlockByNumber(1))).center().y();
        const qreal r = imagem.devicePixelRatio();
        QSet<QRgb> cores;
        for (int y = de; y <= ate; ++y) {
            // The grabbed image is in device pixels while the positions are in the widget's own
            // units, so both are multiplied by the ratio; at a ratio of 2, x = 50 is column 100.
            const QRgb px = imagem.pixel(int(x * r), int(y * r));
            cores.insert(px);
        }
        EXPECT_EQ(cores.size(), 1) << "the selection has a gap between lines";
    }
}

TEST_F(EditorDoProjeto, MovingTheCursorDoesNotColourAgain) {
    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    ControladorDeCodigo* c = p->editor()->controlador();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->linguagem(), u"python"_s);
    const int antes = c->calculos();
    EXPECT_EQ(antes, 1);
    QTest::keyClick(p->editor()->codigo(), Qt::Key_End);
    QTest::keyClick(p->editor()->codigo(), Qt::Key_Home);
    // Colouring after a change may come with a delay, so the loop is turned for 300 ms before the
    // count is read. Read at once, a wrongly started run would go unseen.
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(c->calculos(), antes);
    QTest::keyClicks(p->editor()->codigo(), u"x"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return c->calculos() == antes + 1; }));
    // A text past the colouring limit is shown plain, the highlighter never asked.
    QByteArray longo;
    while (longo.size() <= editor_de_arquivo::kMaiorTextoColorido)
        longo += "def f(x):\n    return x\n";
    apoio::escreverArquivo(raiz + u"/longo.py"_s, longo);
    // Drops the "x" typed above, so the next open does not stop at the unsaved-changes question.
    p->editor()->limpar();
    ASSERT_TRUE(abrir(*p, raiz + u"/longo.py"_s));
    apoio::girarAte([] { return false; }, 300);
    EXPECT_EQ(p->editor()->controlador()->calculos(), 0);
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    // Asked for again because another file has been opened since: the count is read for the file
    // now in the editor, and the earlier pointer and number belong to the first opening.
    c = p->editor()->controlador();
    const int agora = c->calculos();
    // Switching to dark colours once more.
    tema::aplicar(tema::Modo::escuro, 1.0);
    // Read without turning the event loop, so the new colours must be worked out while the theme
    // is being applied, and exactly once.
    EXPECT_EQ(c->calculos(), agora + 1);
    for (const bool escuro : {true, false}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Built after the theme was set, so each picture shows a panel that was made in those
        // colours and not one switched over. Dark comes first and light last, which leaves the
        // usual theme behind.
        ProjetoPainel tela(projeto(), u"c1"_s);
        tela.resize(900, 520);
        tela.show();
        ASSERT_TRUE(apoio::girarAte([&] { return tela.quantidadeDeLinhas() > 0; }));
        ASSERT_TRUE(abrir(tela, raiz + u"/src/main.py"_s));
        apoio::girarAte([&] { return tela.editor()->controlador()->calculos() > 0; }, 3000);
        apoio::girarAte([] { return false; }, 400);
        apoio::salvarCaptura(&tela, escuro ? u"editor_do_projeto_escuro"_s : u"editor_do_projeto_claro"_s);
        // Below 720 px the explorer goes away, so this second picture shows the editor alone.
        tela.resize(600, 520);
        QApplication::processEvents();
        apoio::salvarCaptura(&tela, escuro ? u"editor_sozinho_escuro"_s : u"editor_sozinho_claro"_s);
        // The search open, with its counter in the field and the arrows beside it.
        tela.editor()->alternarBusca();
        QTest::keyClicks(tela.editor()->campoDeBusca(), u"print"_s);
        QApplication::processEvents();
        apoio::salvarCaptura(&tela, escuro ? u"editor_busca_escuro"_s : u"editor_busca_claro"_s);
        EXPECT_TRUE(apoio::cortados(tela.editor()).isEmpty())
            << apoio::cortados(tela.editor()).join(u", "_s).toStdString();
        // A narrow panel still gives the field room for its text and counter.
        tela.resize(380, 520);
        QApplication::processEvents();
        apoio::salvarCaptura(&tela,
                             escuro ? u"editor_busca_estreito_escuro"_s : u"editor_busca_estreito_claro"_s);
        EXPECT_GE(tela.editor()->campoDeBusca()->width(), 120);
    }
}

TEST_F(EditorDoProjeto, ComparingShowsTheUnsavedLinesAgainstTheSavedText) {
    // The two last fields are the line's number in the saved text and in the edited one. An added
    // line has no old number and a removed line no new one; the blank keeps its place, so the
    // signs line up. The line end inside the text is not shown.
    LinhaDoDiff nova{TipoLinhaDoDiff::adicionada, u"nova\n"_s, std::nullopt, 12};
    EXPECT_EQ(editor_de_arquivo::linhaDaComparacao(nova), u"       12  + nova"_s)
        << "a missing number is blank";
    LinhaDoDiff velha{TipoLinhaDoDiff::removida, u"velha"_s, 3, std::nullopt};
    EXPECT_EQ(editor_de_arquivo::linhaDaComparacao(velha), u"   3       - velha"_s);

    auto p = painel();
    ASSERT_TRUE(abrir(*p, raiz + u"/src/main.py"_s));
    auto* comparar = p->editor()->findChild<QToolButton*>(u"editor-comparar"_s);
    EXPECT_FALSE(comparar->isEnabled()) << "a clean file has nothing to compare";
    // The first line stays as saved and one is added, so the counts must be one added and none
    // removed. In the counter's text the second sign is the Unicode minus U+2212, not a hyphen.
    p->editor()->codigo()->setPlainText(u"print('oi')\nprint('mais')\n"_s);
    ASSERT_TRUE(comparar->isEnabled());
    bool fim = false;
    // The comparison stays open until it is closed, so it is started without waiting, as with the
    // question about unsaved changes, and fim tells when it has ended.
    auto comparando = [&]() -> QCoro::Task<> {
        co_await p->editor()->compararAlteracoes();
        fim = true;
    }();
    largura::Painel* painelDoDiff = nullptr;
    ASSERT_TRUE(
        apoio::girarAte([&] { return (painelDoDiff = largura::painelAberto(p->editor())) != nullptr; }));
    EXPECT_EQ(painelDoDiff->findChild<QLabel*>(u"contagem-da-comparacao"_s)->text(), u"+1  \u22120"_s);
    auto* linhas = painelDoDiff->findChild<QListWidget*>(u"linhas-da-comparacao"_s);
    ASSERT_TRUE(linhas);
    EXPECT_EQ(linhas->item(linhas->count() - 1)->text(), u"        2  + print('mais')"_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::salvarCaptura(p->window(),
                             escuro ? u"editor_comparacao_escuro"_s : u"editor_comparacao_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    painelDoDiff->fechar(QVariant());
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // Typed back to the saved text: nothing to compare again.
    p->editor()->codigo()->setPlainText(u"print('oi')\n"_s);
    EXPECT_FALSE(comparar->isEnabled());
}

// ---- Temporary copies of a server's or another device's files

TEST(CopiasPrivadas, LiveInAnOwnerOnlyFolderAndGoWithTheirLastTab) {
    apoio::refazerObjetosDaJanela();
    const std::optional<QString> copia = copias_do_visualizador::guardar("%PDF-1.4 segredo", u"pdf"_s);
    ASSERT_TRUE(copia);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copias_do_visualizador::pasta()).constData(), &st), 0);
    // The mask leaves only the nine permission bits. The folder is open to its owner alone, and
    // the copy can be read and written by the owner alone, so other accounts on the machine cannot
    // get at a file fetched from elsewhere.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(*copia).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(copia->startsWith(copias_do_visualizador::pasta() + u'/'));
    ArquivoVisualizavel a;
    a.nome = u"r.pdf"_s;
    a.caminhoLocal = *copia;
    // The tab is identified by the file's path on its server, while caminhoLocal points at the
    // temporary copy that is actually shown.
    a.identidadeExplicita = u"/srv/r.pdf"_s;
    servicos_ui::visualizadoresDeArquivo().definir(a, u"c"_s);
    EXPECT_TRUE(QFile::exists(*copia)) << "a tab still shows it";
    // Closes the conversation's tab by its index. It was the only one that used the copy, so the
    // copy must be gone as soon as the call returns; nothing is left for a later clean-up.
    servicos_ui::visualizadoresDeArquivo().fechar(u"c"_s, 0);
    EXPECT_FALSE(QFile::exists(*copia));
    apoio::refazerObjetosDaJanela();
}

// Copies live only as long as a tab needs them, also while the program runs on: a deleted
// conversation's tabs take theirs with them, another conversation's stay, and the folder goes
// with its last copy (the next copy gets a new owner-only folder).
TEST(CopiasPrivadas, ADeletedConversationTakesItsCopiesAndTheLastTakesTheFolder) {
    apoio::refazerObjetosDaJanela();
    struct Aba {
        QString conversa;
        QString copia;
    };
    QList<Aba> abas;
    // Two copies for the conversation to be deleted and one for another. This shows that all of a
    // conversation's copies go, not just the first, and that the folder stays while one file in it
    // is still needed.
    for (const QString& conversa : {u"apagada"_s, u"apagada"_s, u"outra"_s}) {
        const std::optional<QString> copia =
            copias_do_visualizador::guardar("%PDF-1.4 " + conversa.toUtf8(), u"pdf"_s);
        ASSERT_TRUE(copia);
        ArquivoVisualizavel a;
        a.nome = QFileInfo(*copia).fileName();
        a.caminhoLocal = *copia;
        a.identidadeExplicita = u"/srv/"_s + a.nome;
        servicos_ui::visualizadoresDeArquivo().definir(a, conversa);
        abas << Aba{conversa, *copia};
    }
    // Kept in a variable because pasta() gives an empty string once the folder is gone, and the
    // test still has to check that the old path no longer exists.
    const QString pasta = copias_do_visualizador::pasta();
    ASSERT_FALSE(pasta.isEmpty());
    for (const Aba& a : abas)
        EXPECT_TRUE(QFile::exists(a.copia));

    // A blank key names no deleted conversation: nothing goes.
    servicos_ui::visualizadoresDeArquivo().descartar(u"  "_s);
    for (const Aba& a : abas)
        EXPECT_TRUE(QFile::exists(a.copia));

    servicos_ui::visualizadoresDeArquivo().descartar(u"apagada"_s);
    EXPECT_TRUE(servicos_ui::visualizadoresDeArquivo().abas(u"apagada"_s).isEmpty());
    // A single check for both sides: a copy must exist exactly when it belongs to "outra".
    for (const Aba& a : abas)
        EXPECT_EQ(QFile::exists(a.copia), a.conversa == u"outra"_s) << a.copia.toStdString();
    EXPECT_TRUE(QFileInfo(pasta).isDir());

    servicos_ui::visualizadoresDeArquivo().fechar(u"outra"_s, 0);
    EXPECT_FALSE(QFileInfo::exists(pasta)) << "no copy is left, so neither is the folder";
    EXPECT_TRUE(copias_do_visualizador::pasta().isEmpty());

    // After the folder has gone, the next copy must not rely on the old path. A new folder is
    // made, and it needs the same narrow permissions as the first.
    const std::optional<QString> nova = copias_do_visualizador::guardar("%PDF-1.4 nova", u"pdf"_s);
    ASSERT_TRUE(nova);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copias_do_visualizador::pasta()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFile::exists(*nova));
    apoio::refazerObjetosDaJanela();
}

// Measures of the interface thread run alone (the suite's name ends in "SemTravar").
TEST(EditorDeArquivoSemTravar, ASingleLineOfFourHundredKilobytesOpensAndTakesAKeyWithoutHoldingTheInterface) {
    QTemporaryDir pasta;
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    EditorDeArquivo::esquecerPosicoesParaTeste();
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    const QString raiz = QDir(pasta.path()).canonicalPath();
    // A minified script: one line of 405 KB (below the 409,600-byte cut: it opens whole).
    QByteArray linha;
    // Many small functions are joined without a line end until the size is reached, then the last
    // one is cut so that the line has exactly 405,000 bytes. The count matters below: in pieces of
    // 1,000 characters it gives 405 blocks with no remainder.
    linha.reserve(405'000);
    for (int i = 0; linha.size() < 405'000; ++i)
        linha +=
            "var a" + QByteArray::number(i) + "=function(b){return b*" + QByteArray::number(i % 97) + "};";
    linha.truncate(405'000);
    apoio::escreverArquivo(raiz + u"/app.min.js"_s, linha);
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    projeto.onde = u"local"_s;
    ProjetoPainel p(projeto, u"c1"_s);
    p.resize(900, 600);
    p.show();
    ASSERT_TRUE(apoio::girarAte([&] { return !p.carregando() && p.quantidadeDeLinhas() > 0; }));
    {
        // The watch covers just this block: building the panel and reading the tree lie outside,
        // while the open and the 300 ms of first drawing lie inside. What counts is the longest
        // single hold of the interface, not the total time to open.
        apoio::VigiaDaInterface vigia;
        apoio::aguardar(p.editarArquivo(raiz + u"/app.min.js"_s));
        ASSERT_TRUE(apoio::girarAte([&] { return p.editor()->aberto(); }));
        // Its first frames drawn.
        apoio::girarAte([] { return false; }, 300);
        RecordProperty("abrir_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    // Shown in wrapped pieces of 1,000 characters, for reading only, saying why.
    EXPECT_EQ(p.editor()->codigo()->document()->blockCount(), 405);
    EXPECT_EQ(p.editor()->codigo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Taking out the line breaks gives the original back, so the pieces are only a way of showing
    // it and no character is lost or added. The text is plain ASCII, which makes the Latin-1
    // conversion exact.
    EXPECT_EQ(p.editor()->codigo()->toPlainText().remove(u'\n'), QString::fromLatin1(linha));
    EXPECT_TRUE(p.editor()->codigo()->isReadOnly());
    EXPECT_FALSE(p.editor()->motivoSemGravar().isEmpty());
    // Read-only has two possible causes, the permission and the file itself. Files is on asking
    // here, so the reason shown has to be the file's own.
    EXPECT_EQ(p.editor()->motivoSomenteLeitura(), p.editor()->motivoSemGravar());
    auto* aviso = p.editor()->findChild<QLabel*>(u"editor-aviso"_s);
    ASSERT_TRUE(aviso && aviso->isVisible());
    EXPECT_EQ(aviso->text(), p.editor()->motivoSemGravar());
    p.editor()->codigo()->setFocus();
    {
        apoio::VigiaDaInterface vigia;
        // The key changes nothing in a read-only text, but it must still be handled quickly: a
        // layout of the whole line at each key would show up in this measure.
        QTest::keyClick(p.editor()->codigo(), Qt::Key_X);
        apoio::girarAte([] { return false; }, 300);
        RecordProperty("tecla_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    EXPECT_FALSE(p.editor()->alterado());
    // Saving is called directly, past the disabled editing. The text in the editor has 404 breaks
    // that the file lacks, so writing it would split the script's one line.
    apoio::aguardar(p.editor()->salvar());
    QFile f(raiz + u"/app.min.js"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), linha) << "never written back";
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        apoio::girarAte([] { return false; }, 30);
        apoio::salvarCaptura(&p, modo == tema::Modo::escuro ? u"editor_linha_longa_escuro"_s
                                                            : u"editor_linha_longa_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
