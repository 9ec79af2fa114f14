// The project editor's view: the status line's exact position text, the minimap's bars, the
// mode shown by the files door, the unsaved mark and "Comparar alterações" following the text,
// and the path bar's "Abrir em" only for a folder of this computer.

#include "ui/projeto/editor_de_arquivo.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/projeto/projeto_painel.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(VistaDoEditor, ThePositionTextCountsLinesColumnsAndCharacters) {
    using editor_de_arquivo::textoDaPosicao;
    // An empty text still has one line, so the count reads 1 while the character count reads 0.
    // The last argument chooses the final word: false gives "Local", true gives "SSH".
    EXPECT_EQ(textoDaPosicao(QString(), 0, false),
              u"Linha 1, coluna 1  ·  1 linhas  ·  0 caracteres  ·  UTF-8  ·  LF  ·  Espaços: 2  ·  Local"_s);
    const QString texto = u"ab\ncde\n"_s;
    EXPECT_EQ(textoDaPosicao(texto, 5, true),
              u"Linha 2, coluna 3  ·  3 linhas  ·  7 caracteres  ·  UTF-8  ·  LF  ·  Espaços: 2  ·  SSH"_s);
    // Just after a line break, and an offset past the end held to it.
    EXPECT_TRUE(textoDaPosicao(texto, 3, false).startsWith(u"Linha 2, coluna 1  ·"_s));
    // The text has 7 units, so 99 is held to 7, which is the start of the empty third line. In the
    // same way -4 is held to 0.
    EXPECT_TRUE(textoDaPosicao(texto, 99, false).startsWith(u"Linha 3, coluna 1  ·"_s));
    EXPECT_TRUE(textoDaPosicao(texto, -4, false).startsWith(u"Linha 1, coluna 1  ·"_s));
    // Characters are UTF-16 units: an emoji counts two.
    EXPECT_TRUE(textoDaPosicao(u"😀"_s, 2, false).contains(u"  ·  2 caracteres  ·"_s));
}

TEST(VistaDoEditor, TheMinimapTakesAtMostNinetyLinesAndHoldsTheirWidths) {
    using editor_de_arquivo::barrasDoMinimapa;
    QStringList mil;
    // Line i holds i % 100 units, so a bar's width tells which line it was taken from.
    for (int i = 0; i < 1000; ++i)
        mil << QString(i % 100, u'x');
    const QList<double> barras = barrasDoMinimapa(mil.join(u'\n'));
    ASSERT_EQ(barras.size(), 84) << "every 12th line";
    EXPECT_DOUBLE_EQ(barras.at(1), 12 * 1.15) << "line 12";
    QStringList noventa;
    for (int i = 0; i < 90; ++i)
        noventa << u"abc"_s;
    // Ninety lines is the largest text in which no line is skipped.
    EXPECT_EQ(barrasDoMinimapa(noventa.join(u'\n')).size(), 90);
    // An empty text is one empty line, and an empty line still draws a bar of the smallest width,
    // 5 px.
    EXPECT_EQ(barrasDoMinimapa(QString()), (QList<double>{5.0}));
    // Trailing blanks do not count; long lines are held to 54 px.
    EXPECT_EQ(barrasDoMinimapa(u"abcdefghij      \t\n"_s + QString(500, u'y') + u"\n"_s),
              (QList<double>{10 * 1.15, 54.0, 5.0}));
}

namespace {

// A local project in a temporary folder with one empty file and one of 1,000 lines, and the files
// door open. The store, window objects, work area, permissions and theme are shared by the whole
// process, so SetUp rebuilds what a test needs and TearDown puts back what a test may have
// changed.
class VistaDoEditorNoPainel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        EditorDeArquivo::esquecerPosicoesParaTeste();
        // The canonical path matters where the temporary folder is reached through a symbolic
        // link: the tests compare the editor's path with one built from `raiz`.
        raiz = QDir(pasta.path()).canonicalPath();
        apoio::escreverArquivo(raiz + u"/vazio.txt"_s, "");
        QByteArray mil;
        for (int i = 0; i < 1000; ++i)
            mil += "linha " + QByteArray::number(i) + "\n";
        mil.chop(1);
        apoio::escreverArquivo(raiz + u"/mil.py"_s, mil);
        // The permission is awaited here so that it is already in force when a test opens its
        // first file. The first test later sets it to ask and then to refuse.
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        apoio::reiniciarPermissoes();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The condition never holds, so this turns the event loop for the full limit and lets
        // queued work run. The next line then waits until the detections in progress are down to
        // zero, so that none of them runs on into the next test.
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        // The first test leaves the dark theme on, and the theme outlives the panel.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    // Returns a panel that is shown and has listed its folder. The empty editor list keeps the
    // result independent of what is installed on the computer. ASSERT cannot be used in a function
    // that returns a value, so a timeout is reported as a failure but the panel is still returned.
    std::unique_ptr<ProjetoPainel> painel() {
        auto p = std::make_unique<ProjetoPainel>(projeto());
        p->definirEditoresParaTeste({});
        p->resize(900, 600);
        p->show();
        EXPECT_TRUE(apoio::girarAte([&] { return !p->carregando() && p->quantidadeDeLinhas() > 0; }));
        return p;
    }
    static QString texto(ProjetoPainel& p, const char* nome) {
        auto* l = p.editor()->findChild<QLabel*>(QString::fromLatin1(nome));
        return l ? l->text() : u"<none>"_s;
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(VistaDoEditorNoPainel, StatusLineMinimapAndCompareFollowTheText) {
    auto p = painel();
    apoio::aguardar(p->editarArquivo(raiz + u"/vazio.txt"_s));
    ASSERT_TRUE(p->editor()->aberto());
    EXPECT_EQ(texto(*p, "editor-status-posicao"),
              u"Linha 1, coluna 1  ·  1 linhas  ·  0 caracteres  ·  UTF-8  ·  LF  ·  Espaços: 2  ·  Local"_s);
    EXPECT_EQ(texto(*p, "editor-status"), u"Editor"_s);
    // The line ruler stands beside the code, 54 wide.
    QWidget* regua = p->editor()->findChild<QWidget*>(u"editor-regua-linhas"_s);
    ASSERT_TRUE(regua);
    EXPECT_EQ(regua->width(), 54);
    EXPECT_LE(regua->geometry().right(), p->editor()->codigo()->geometry().left());
    auto* comparar = p->editor()->findChild<QToolButton*>(u"editor-comparar"_s);
    auto* naoSalvo = p->editor()->findChild<QLabel*>(u"editor-nao-salvo"_s);
    EXPECT_FALSE(comparar->isEnabled()) << "a clean file";
    EXPECT_TRUE(naoSalvo->isHidden());
    // The keys go through the widget as real key events, so the mark, the button and the status
    // line are checked as they react to typing and not to a text set by code.
    p->editor()->codigo()->setFocus();
    QTest::keyClicks(p->editor()->codigo(), u"ab"_s);
    EXPECT_TRUE(comparar->isEnabled());
    EXPECT_FALSE(naoSalvo->isHidden());
    EXPECT_EQ(naoSalvo->toolTip(), u"Alterações não salvas"_s);
    EXPECT_TRUE(
        texto(*p, "editor-status-posicao").startsWith(u"Linha 1, coluna 3  ·  1 linhas  ·  2 caracteres"_s));
    // Typed back to the saved text: clean again.
    QTest::keyClick(p->editor()->codigo(), Qt::Key_Backspace);
    // Two keys were typed, so it takes two backspaces to reach the saved empty text.
    QTest::keyClick(p->editor()->codigo(), Qt::Key_Backspace);
    EXPECT_FALSE(comparar->isEnabled());
    EXPECT_TRUE(naoSalvo->isHidden());

    // The minimap starts off; on, a 1,000-line file draws 84 bars over the code's right side.
    apoio::aguardar(p->editarArquivo(raiz + u"/mil.py"_s));
    ASSERT_EQ(p->editor()->caminho(), raiz + u"/mil.py"_s);
    EXPECT_FALSE(p->editor()->minimapaVisivel());
    p->editor()->findChild<QToolButton*>(u"editor-minimapa"_s)->click();
    ASSERT_TRUE(p->editor()->minimapaVisivel());
    QWidget* minimapa = p->editor()->findChild<QWidget*>(u"minimapa-editor"_s);
    ASSERT_TRUE(minimapa);
    EXPECT_EQ(minimapa->width(), 66);
    // The gaps are measured from the viewport, the area that shows the text, and not from the
    // whole code widget. Both rectangles use the inclusive right and bottom of QRect, so the
    // differences are plain distances: 8 above, 9 at the right, 18 below.
    const QRect codigo = p->editor()->codigo()->viewport()->geometry();
    EXPECT_EQ(minimapa->geometry().top() - codigo.top(), 8);
    EXPECT_EQ(codigo.right() - minimapa->geometry().right(), 9);
    EXPECT_EQ(codigo.bottom() - minimapa->geometry().bottom(), 18);
    // The bars lie over the code, so clicks there have to pass through to the text below.
    EXPECT_TRUE(minimapa->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(editor_de_arquivo::barrasDoMinimapa(p->editor()->codigo()->toPlainText()).size(), 84);
    apoio::salvarCaptura(p.get(), u"projeto_editor_minimapa_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    QApplication::processEvents();
    apoio::salvarCaptura(p.get(), u"projeto_editor_minimapa_escuro"_s);

    // The files door set to refuse: read-only, and said so (asking, the person still edits).
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    EXPECT_EQ(texto(*p, "editor-status"), u"Editor"_s);
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    // A key is typed before the status is read, so the test covers the refusal as the person meets
    // it, when trying to edit.
    QTest::keyClicks(p->editor()->codigo(), u"x"_s);
    EXPECT_EQ(texto(*p, "editor-status"), u"Somente leitura"_s);
    EXPECT_TRUE(p->editor()->codigo()->isReadOnly());
}

TEST_F(VistaDoEditorNoPainel, AbrirEmShowsForAFolderOfThisComputerAndOpensTheMenuAtIt) {
    auto p = painel();
    apoio::aguardar(p->editarArquivo(raiz + u"/mil.py"_s));
    auto* abrirEm = p->editor()->findChild<QToolButton*>(u"acao-abrir-em-ide"_s);
    ASSERT_TRUE(abrirEm);
    EXPECT_FALSE(abrirEm->isHidden());
    EXPECT_EQ(abrirEm->text(), u"Abrir em"_s);
    abrirEm->click();
    // Assigned inside the wait below, which turns the event loop until the menu exists; after the
    // ASSERT it is not null.
    MenuAberto* aberto = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
    // No editor installed: the folder in the system is still offered.
    EXPECT_TRUE(aberto->cartao()->findChild<QWidget*>(u"pasta-sistema"_s));
    aberto->fechar();
    QApplication::processEvents();

    // A server's project has no "Abrir em".
    Projeto remoto;
    // This panel is never shown, so the check uses isHidden(), which is true only for a widget
    // hidden on its own account. isVisible() would be false for any button in it and would prove
    // nothing.
    remoto.nome = u"app"_s;
    remoto.caminho = u"/srv/app"_s;
    remoto.onde = u"ssh"_s;
    remoto.host = u"servidor.invalid"_s;
    remoto.usuario = u"ana"_s;
    remoto.porta = 22;
    ProjetoPainel doServidor(remoto);
    EXPECT_TRUE(doServidor.editor()->findChild<QToolButton*>(u"acao-abrir-em-ide"_s)->isHidden());
}
