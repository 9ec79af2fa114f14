// The project panel's tree: folders unfold and fold, files open in the conversation's viewer
// (never in an outside program), a refresh keeps the tree's shape or changes nothing, and an
// SSH project is listed only through a connection to its own host, user and port.

#include "ui/projeto/projeto_painel.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/aparelho_que_compartilha.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/telas_ssh.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/documentos/previa.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/terminal.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/projeto/editor_de_arquivo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Rebuilds what the list shows as strings, read from the model's own roles: the relative path sits
// in Qt::UserRole and the depth in Qt::UserRole + 4. Each level of depth adds two spaces, so
// src/lib at depth 1 comes out as "  src/lib" and src/lib/util.py at depth 2 gets four. One
// comparison therefore checks order, nesting and visibility together.
QStringList linhas(const ProjetoPainel& p) {
    QStringList r;
    for (int i = 0; i < p.quantidadeDeLinhas(); ++i)
        r << QString(p.lista()->model()->index(i, 0).data(Qt::UserRole + 4).toInt() * 2, u' ') +
                 p.lista()->model()->index(i, 0).data(Qt::UserRole).toString();
    return r;
}

// Looks a row up by its relative path among the rows shown now. A path hidden under a folded
// folder gives an invalid index, which callers use as "not shown". The index is a plain
// QModelIndex, so look it up again after the tree changes instead of keeping it.
QModelIndex linha(const ProjetoPainel& p, const QString& relativo) {
    for (int i = 0; i < p.quantidadeDeLinhas(); ++i)
        if (p.lista()->model()->index(i, 0).data(Qt::UserRole).toString() == relativo)
            return p.lista()->model()->index(i, 0);
    return {};
}

// Sends a real mouse click to the list's viewport, so the panel's own click handling runs. The
// ASSERT returns from this helper alone: the calling test goes on after a missing row, and the
// failure shows there as a later wait that runs out.
void clicar(ProjetoPainel& p, const QString& relativo) {
    const QModelIndex item = linha(p, relativo);
    ASSERT_TRUE(item.isValid()) << relativo.toStdString();
    // The click lands at viewport coordinates, so the row has to be scrolled into view before its
    // rectangle is asked for.
    p.lista()->scrollTo(item);
    QTest::mouseClick(p.lista()->viewport(), Qt::LeftButton, {}, p.lista()->visualRect(item).center());
}

// Fixture for a project on the local disk. Every test starts with src/main.py, src/lib/util.py and
// LEIA.md under raiz, which makes two rows while nothing is unfolded. A second temporary folder
// holds a file that lies outside the project, for the link test.
class ArvoreDoProjeto : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // Stands in for the desktop's opener: it records each address and reports success. A test
        // can then prove that nothing left the program by finding fora empty.
        apoio::abrirCom([this](const QUrl& u) {
            fora << u.toString();
            return true;
        });
        // The tests compare absolute paths as strings, so the root is resolved first; a temporary
        // folder reached through a symbolic link would otherwise give two spellings of the same
        // file.
        raiz = QDir(pasta.path()).canonicalPath();
        apoio::escreverArquivo(raiz + u"/LEIA.md"_s, "# leia\n");
        apoio::escreverArquivo(raiz + u"/src/main.py"_s, "print('oi')\n");
        apoio::escreverArquivo(raiz + u"/src/lib/util.py"_s, "x = 1\n");
        ASSERT_TRUE(fora_do_projeto.isValid());
        apoio::escreverArquivo(fora_do_projeto.path() + u"/segredo.txt"_s, "segredo\n");
    }
    void TearDown() override {
        // The count is static, shared by all panels, and a detection can outlive the panel of the
        // test that started it. Waiting for zero keeps such work from running into the rebuilding
        // of the shared objects below.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        // The recording opener captured this fixture, so it must be gone before the fixture is
        // destroyed.
        apoio::abrirPeloDesktop();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
    }
    // Describes raiz as a local project; the link and refresh tests rely on its path being the
    // resolved one.
    Projeto projeto() const {
        Projeto p;
        p.nome = u"arvore"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    QTemporaryDir pasta;
    // Lies beside the project's folder and never inside it, so a link from raiz to here leaves the
    // project.
    QTemporaryDir fora_do_projeto;
    QString raiz;
    QStringList fora;
};

} // namespace

TEST_F(ArvoreDoProjeto, FoldersUnfoldFilesOpenInTheEditorAndViewingOpensTheConversationsViewer) {
    ProjetoPainel painel(projeto(), u"c1"_s);
    painel.resize(360, 500);
    painel.show();
    // The root is listed asynchronously, so the test runs the event loop until both rows exist.
    // Folders come before files, which is why src precedes LEIA.md.
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }));
    EXPECT_EQ(linhas(painel), (QStringList{u"src"_s, u"LEIA.md"_s}));

    clicar(painel, u"src"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 4; }));
    EXPECT_EQ(linhas(painel), (QStringList{u"src"_s, u"  src/lib"_s, u"  src/main.py"_s, u"LEIA.md"_s}));
    // Lets the list lay out the new rows first; the next click is aimed by a row's rectangle, and
    // an old layout would put it on the wrong row.
    QApplication::processEvents();
    clicar(painel, u"src/lib"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 5; }));
    // The parent stands before the child, in the order they were unfolded, and the paths are
    // absolute, unlike the relative ones the rows carry.
    EXPECT_EQ(painel.expandidas(), (QStringList{raiz + u"/src"_s, raiz + u"/src/lib"_s}));

    // A file: a click opens it in the panel's editor, nothing in the viewer.
    QApplication::processEvents();
    // The condition is never true, so this just runs the event loop for the given time. Waiting
    // past the double-click interval keeps the next click from pairing with the previous one.
    apoio::girarAte([] { return false; }, QApplication::doubleClickInterval() + 50);
    clicar(painel, u"src/lib/util.py"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->caminho() == raiz + u"/src/lib/util.py"_s; }));
    EXPECT_EQ(painel.editor()->codigo()->toPlainText(), u"x = 1\n"_s);
    // The editor and the viewer are separate destinations: opening in the editor must not add a
    // tab to the conversation.
    EXPECT_FALSE(servicos_ui::visualizadoresDeArquivo().de(u"c1"_s).has_value());
    // Viewing it (the row menu's "Visualizar") opens this conversation's viewer, the viewer shown.
    apoio::aguardar(painel.abrirArquivo(raiz + u"/src/lib/util.py"_s));
    ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::visualizadoresDeArquivo().de(u"c1"_s).has_value(); }));
    const ArquivoVisualizavel aberto = *servicos_ui::visualizadoresDeArquivo().de(u"c1"_s);
    EXPECT_EQ(aberto.identidade(), raiz + u"/src/lib/util.py"_s);
    EXPECT_EQ(aberto.caminhoLocal, raiz + u"/src/lib/util.py"_s);
    EXPECT_EQ(aberto.nome, u"util.py"_s);
    EXPECT_TRUE(servicos_ui::areaTrabalho().painelAberto());
    EXPECT_EQ(servicos_ui::areaTrabalho().atual().qual, Painel::arquivo);
    // The panel was built for c1, so the tabs shared by files of no conversation must stay empty.
    EXPECT_TRUE(servicos_ui::visualizadoresDeArquivo().abas(u"_avulsa"_s).isEmpty());

    // Enter opens the chosen file in the editor too.
    painel.lista()->setCurrentIndex(linha(painel, u"LEIA.md"_s));
    // The key press takes the current index, which is why the row is made current first and no
    // click is needed.
    QTest::keyClick(painel.lista(), Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.editor()->caminho() == raiz + u"/LEIA.md"_s; }));
    // Still the one tab that the explicit viewing made; the Enter key added none.
    EXPECT_EQ(servicos_ui::visualizadoresDeArquivo().abas(u"c1"_s).size(), 1);

    // Folding a folder hides everything under it; its listing stays known.
    apoio::girarAte([] { return false; }, QApplication::doubleClickInterval() + 50);
    clicar(painel, u"src"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }));
    // src/lib was unfolded inside src. Its rows are hidden now, yet its entry in filhos remains,
    // so unfolding src again has a listing to show.
    EXPECT_TRUE(painel.filhos().contains(raiz + u"/src/lib"_s));
    EXPECT_TRUE(fora.isEmpty()) << "nothing went to an outside program";
}

// Where a viewed file goes depends on the panel first and the open conversation second: a panel
// built with a conversation uses that one, otherwise the open conversation, otherwise the shared
// tabs. The three steps below walk through those cases in reverse.
TEST_F(ArvoreDoProjeto, APanelOfNoConversationViewsAmongTheOpenConversationsTabs) {
    ProjetoPainel painel(projeto());
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }));
    VisualizadoresDeArquivo& v = servicos_ui::visualizadoresDeArquivo();
    // Nothing open: the file goes to the shared tabs.
    apoio::aguardar(painel.abrirArquivo(raiz + u"/LEIA.md"_s));
    ASSERT_EQ(v.abas(u"_avulsa"_s).size(), 1);
    EXPECT_EQ(v.abas(u"_avulsa"_s).first().identidade(), raiz + u"/LEIA.md"_s);
    // A conversation open: its tabs get the file, the shared ones stay as they were.
    servicos::conversaAberta().mudarAtual(Conversation(u"c7"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, QString()), {});
    apoio::aguardar(painel.abrirArquivo(raiz + u"/src/main.py"_s));
    ASSERT_TRUE(v.de(u"c7"_s).has_value());
    EXPECT_EQ(v.de(u"c7"_s)->identidade(), raiz + u"/src/main.py"_s);
    // The count is taken again because the shared tabs already held one file; a file sent to both
    // places would make it two.
    EXPECT_EQ(v.abas(u"_avulsa"_s).size(), 1);
    // A panel of its own conversation keeps to it whatever is open.
    ProjetoPainel proprio(projeto(), u"c1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return proprio.quantidadeDeLinhas() == 2; }));
    apoio::aguardar(proprio.abrirArquivo(raiz + u"/LEIA.md"_s));
    // c7 is still the open conversation here, so c1 receiving the file shows that the panel's own
    // conversation wins, and c7 staying at one shows that nothing was sent twice.
    EXPECT_EQ(v.abas(u"c1"_s).size(), 1);
    EXPECT_EQ(v.abas(u"c7"_s).size(), 1);
}

TEST_F(ArvoreDoProjeto, AFileReachedThroughALinkOutOfTheProjectNeverOpens) {
    // The link itself sits in the project and is listed like a file, hence three rows below. The
    // refusal depends on where it leads, and so it comes at opening and not at listing.
    ASSERT_TRUE(QFile::link(fora_do_projeto.path() + u"/segredo.txt"_s, raiz + u"/atalho.txt"_s));
    ProjetoPainel painel(projeto(), u"c1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 3; }));
    QString motivo;
    // Connected before the open, because the signal is sent while abrirArquivo runs.
    QObject::connect(&painel, &ProjetoPainel::falhaAoAbrir, [&](QString m) { motivo = m; });
    apoio::aguardar(painel.abrirArquivo(raiz + u"/atalho.txt"_s));
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_FALSE(servicos_ui::visualizadoresDeArquivo().de(u"c1"_s).has_value());
    // The reason reaches the person through the panel's status label, word for word the one the
    // signal carries.
    EXPECT_EQ(painel.estado()->text(), motivo);
}

TEST_F(ArvoreDoProjeto, APreservedRefreshKeepsTheShapeOrChangesNothing) {
    ProjetoPainel painel(projeto(), u"c1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }));
    // Calls the panel's coroutine directly and waits for it, so that the folder is listed before
    // the next step without depending on mouse timing.
    apoio::aguardar(painel.alternarPasta(raiz + u"/src"_s));
    apoio::aguardar(painel.alternarPasta(raiz + u"/src/lib"_s));
    // One new file goes into the deepest unfolded folder and one into the root, so a refresh that
    // reads only the root again would fail the comparison below.
    apoio::escreverArquivo(raiz + u"/src/lib/novo.py"_s, "y = 2\n");
    apoio::escreverArquivo(raiz + u"/novo.md"_s, "n\n");
    apoio::aguardar(painel.recarregarArvorePreservando());
    EXPECT_EQ(linhas(painel),
              (QStringList{u"src"_s, u"  src/lib"_s, u"    src/lib/novo.py"_s, u"    src/lib/util.py"_s,
                           u"  src/main.py"_s, u"LEIA.md"_s, u"novo.md"_s}));

    // One expanded folder that cannot be read drops the whole refresh.
    ASSERT_TRUE(QDir(raiz + u"/src/lib"_s).removeRecursively());
    apoio::escreverArquivo(raiz + u"/outro.md"_s, "o\n");
    // Taken after the disk has changed but before the refresh: src/lib is gone from the disk, and
    // the panel still shows it.
    const QStringList antes = linhas(painel);
    apoio::aguardar(painel.recarregarArvorePreservando());
    EXPECT_EQ(linhas(painel), antes);
    // The rows could look right while the listings behind them were already replaced, so the
    // stored data is checked as well. The root itself was readable and now holds outro.md; its
    // absence here proves that a partly successful refresh is not kept.
    EXPECT_FALSE(painel.filhos().value(raiz).isEmpty());
    for (const auto& item : painel.filhos().value(raiz))
        EXPECT_NE(item.nome, u"outro.md"_s);
}

// The conversation's mission changes refresh the tree once, 320 ms after the last of them.
TEST_F(ArvoreDoProjeto, MissionChangesCloseTogetherCauseOneRefreshAfterTheLast) {
    ProjetoPainel painel(projeto(), u"c1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }));
    apoio::aguardar(painel.alternarPasta(raiz + u"/src"_s));
    // Counts finished loads through the carregado signal. It is set back to zero further down,
    // once the loads caused by opening the conversation are over.
    int recargas = 0;
    QObject::connect(&painel, &ProjetoPainel::carregado, [&] { ++recargas; });
    ConversaAberta& aberta = servicos::conversaAberta();
    // Builds a conversation's messages the way a running mission reports them: one assistant
    // message whose execution record lists changes as a letter, a tab and a path. The message id
    // stays m1 throughout, so only the list of changes differs from call to call.
    const auto mensagens = [](const QStringList& mudancas) {
        Json lista = Json::array();
        for (const QString& m : mudancas)
            lista.push_back(m.toStdString());
        const Json registro = {{"etapa", "executando"}, {"mudancas_na_area", lista}};
        Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {}, 1, 1);
        m.execucao = ExecucaoDaTarefa::fromJson(QString::fromStdString(registro.dump()));
        return QList<Message>{m};
    };
    aberta.mudarAtual(Conversation(u"c1"_s, u"t"_s, u"p"_s, u"m"_s, 1, 1, QString()), {});
    // Longer than the 320 ms delay, so a refresh set off by switching conversations has run before
    // counting begins.
    apoio::girarAte([] { return false; }, 400);
    recargas = 0;
    QElapsedTimer relogio;
    // Each list differs from the one before, so each counts as a new change and starts the delay
    // again. The last one names a file inside src, which is unfolded, and so checks more than the
    // root.
    for (const QStringList& mudancas :
         {QStringList{u"A\tnovo.md"_s}, QStringList{u"A\tnovo.md"_s, u"M\tsrc/main.py"_s},
          QStringList{u"A\tnovo.md"_s, u"A\tsrc/outro.py"_s}}) {
        // Takes the path after the tab of the newest entry: "A\tsrc/outro.py" gives src/outro.py.
        // The file must exist before the change is announced, or the refresh would have nothing
        // new to find.
        apoio::escreverArquivo(raiz + u"/"_s + mudancas.last().section(u'\t', 1), "x\n");
        // Restarted on each pass, so after the loop it measures from the last change. It starts
        // just before the change is sent, so the time read later cannot come out shorter than the
        // real delay.
        relogio.start();
        aberta.mudarMensagens(mensagens(mudancas));
        // Well under 320 ms, so the delay is still running when the next change arrives. Without a
        // restart, the first change would fire about 320 ms after the start, close to 220 ms after
        // the second.
        apoio::girarAte([] { return false; }, 100);
    }
    EXPECT_TRUE(painel.recargaPendente());
    ASSERT_TRUE(apoio::girarAte([&] { return recargas > 0; }, 3'000));
    EXPECT_GE(relogio.elapsed(), projeto_painel::kAtrasoDaRecargaMs) << "not before 320 ms after the last";
    // Runs past another full delay, so that a second refresh left waiting would be counted too.
    apoio::girarAte([] { return false; }, 500);
    EXPECT_EQ(recargas, 1);
    EXPECT_TRUE(linha(painel, u"novo.md"_s).isValid());
    EXPECT_TRUE(linha(painel, u"src/outro.py"_s).isValid()) << "the expanded folder was listed again";
    // The same changes again are no change.
    aberta.mudarMensagens(mensagens({u"A\tnovo.md"_s, u"A\tsrc/outro.py"_s}));
    EXPECT_FALSE(painel.recargaPendente());
    // The open conversation is a shared service, not part of the panel, so it is closed here by
    // hand.
    aberta.fechar();
}

TEST_F(ArvoreDoProjeto, Screenshots) {
    // Markup in a file name lets the picture show whether the row draws it as plain characters.
    apoio::escreverArquivo(raiz + u"/src/lib/<b>estranho.py"_s, "y\n");
    apoio::escreverArquivo(raiz + u"/tests/test_api.py"_s, "def test(): pass\n");
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        ProjetoPainel painel(projeto(), u"c1"_s);
        painel.resize(340, 460);
        painel.show();
        // src, tests and LEIA.md: the extra folder adds a third row to the fixture's usual two.
        ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 3; }));
        apoio::aguardar(painel.alternarPasta(raiz + u"/src"_s));
        apoio::aguardar(painel.alternarPasta(raiz + u"/src/lib"_s));
        apoio::aguardar(painel.alternarPasta(raiz + u"/tests"_s));
        painel.lista()->setCurrentIndex(linha(painel, u"src/main.py"_s));
        QApplication::processEvents();
        apoio::salvarCaptura(&painel, escuro ? u"arvore_do_projeto_escuro"_s : u"arvore_do_projeto_claro"_s);
        EXPECT_TRUE(apoio::cortados(&painel).isEmpty())
            << apoio::cortados(&painel).join(u", "_s).toStdString();
    }
    // The theme is global to the application and the loop ends in the dark one, so the light one
    // is set again for the tests that follow.
    tema::aplicar(tema::Modo::claro, 1.0);
}

// A folder another device shares: listed, prefetched and opened through that device's own
// client; without its pairing, the panel says how to see the files.
TEST_F(ArvoreDoProjeto, AFolderOfAnotherDeviceIsListedThroughItsOwnClient) {
    // Shares this very folder on a loopback port and records the requests it receives, so the test
    // can tell what came through the network although the files are also on the local disk.
    apoio::AparelhoQueCompartilha aparelho(raiz, u"chave-do-teste-1"_s);
    Projeto rede;
    rede.nome = u"comp"_s;
    rede.onde = u"rede"_s;
    rede.host = u"127.0.0.1"_s;
    rede.porta = aparelho.porta();
    rede.caminho = raiz;
    // Copied before the key and the fingerprint are filled in below, so it has the right address
    // and no pairing.
    Projeto semPar = rede;
    {
        ProjetoPainel painel(semPar, u"c1"_s);
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.carregando(); }, 10'000));
        EXPECT_EQ(painel.estado()->text(), u"Reconecte a pasta do outro aparelho para ver os arquivos."_s);
        // The panel stopped before contacting the device at all, and did not fall back to reading
        // the same path locally.
        EXPECT_TRUE(aparelho.pedidos().isEmpty());
    }
    rede.ficha = u"chave-do-teste-1"_s;
    rede.impressao = QString::fromLatin1(aparelho.impressao());
    ProjetoPainel painel(rede, u"c1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 2; }, 10'000))
        << painel.estado()->text().toStdString();
    EXPECT_EQ(linhas(painel), (QStringList{u"src"_s, u"LEIA.md"_s}));
    // Both conditions are needed: the count of running prefetches may also be zero before the
    // first one starts, and src being known shows that they did take place.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return painel.adiantamentosEmCurso() == 0 && painel.filhos().contains(raiz + u"/src"_s); },
        10'000))
        << "the subfolder was prefetched";
    // Kept as the baseline: if unfolding src asked the device again, the count would be higher
    // afterwards.
    const qsizetype antes = aparelho.pedidosEm(u"/listar"_s).size();
    EXPECT_GE(antes, 2) << "the root and the prefetched folders were listed by the device";
    apoio::aguardar(painel.alternarPasta(raiz + u"/src"_s));
    EXPECT_EQ(aparelho.pedidosEm(u"/listar"_s).size(), antes) << "unfolded from the prefetched listing";
    EXPECT_EQ(linhas(painel), (QStringList{u"src"_s, u"  src/lib"_s, u"  src/main.py"_s, u"LEIA.md"_s}));
    apoio::aguardar(painel.abrirArquivo(raiz + u"/src/main.py"_s));
    const std::optional<ArquivoVisualizavel> aberto = servicos_ui::visualizadoresDeArquivo().de(u"c1"_s);
    ASSERT_TRUE(aberto) << painel.estado()->text().toStdString();
    // The file's text came over the network, and the viewer gets it as content, while the identity
    // remains the path on the device.
    EXPECT_EQ(aberto->conteudo, u"print('oi')\n"_s);
    EXPECT_EQ(aberto->identidade(), raiz + u"/src/main.py"_s);
    // The client is kept by a shared service under the project's name; it is closed here while the
    // device it talks to still exists.
    servicos::pastasEmRede().fechar(rede.nome);
}

// These functions need neither a panel nor a disk, so their rules are checked directly on values.
TEST_F(ArvoreDoProjeto, PureRulesOfTheTree) {
    EXPECT_EQ(projeto_painel::emGrupos({}), QList<QStringList>{});
    // Groups hold at most three and keep the order: seven names give 3, 3 and 1. An empty list
    // gives no groups, not one empty group.
    const QList<QStringList> grupos =
        projeto_painel::emGrupos({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s});
    EXPECT_EQ(grupos, (QList<QStringList>{{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s, u"e"_s, u"f"_s}, {u"g"_s}}));
    // With no state and no changes, only the separator after the state is left. Otherwise each
    // change adds its kind, a colon and its path, in the order given, so two signatures are equal
    // when state and changes are.
    EXPECT_EQ(projeto_painel::assinaturaDaMissao(QString(), {}), u"|"_s);
    EXPECT_EQ(
        projeto_painel::assinaturaDaMissao(u"promovida"_s, {{u"a.txt"_s, TipoMudancaObservada::adicionada},
                                                            {u"b/c.txt"_s, TipoMudancaObservada::removida},
                                                            {u"d.txt"_s, TipoMudancaObservada::modificada}}),
        u"promovida|adicionada:a.txt|removida:b/c.txt|modificada:d.txt"_s);

    // One identity for "the same place": kind, host, user, port and path for a server.
    Projeto a;
    a.nome = u"app"_s;
    a.onde = u"ssh"_s;
    a.host = u"srv"_s;
    a.usuario = u"ana"_s;
    a.porta = 22;
    a.caminho = u"/srv/app"_s;
    // Every case changes one field of a copy of the project above, and mesmo says whether the copy
    // still counts as the same place.
    const struct {
        const char* quem;
        std::function<void(Projeto&)> mudar;
        bool mesmo;
    } casos[] = {
        {"another name", [](Projeto& p) { p.nome = u"outro"_s; }, true},
        {"a trailing slash", [](Projeto& p) { p.caminho = u"/srv/app/"_s; }, true},
        {"another user", [](Projeto& p) { p.usuario = u"bia"_s; }, false},
        {"the user's case", [](Projeto& p) { p.usuario = u"Ana"_s; }, false},
        {"another port", [](Projeto& p) { p.porta = 2222; }, false},
        {"another host", [](Projeto& p) { p.host = u"srv2"_s; }, false},
        {"another path", [](Projeto& p) { p.caminho = u"/srv/app2"_s; }, false},
        {"a local folder", [](Projeto& p) { p.onde = u"local"_s; }, false},
    };
    for (const auto& c : casos) {
        Projeto b = a;
        c.mudar(b);
        EXPECT_EQ(projeto_painel::mesmoProjeto(a, b), c.mesmo) << c.quem;
        // The identity string must agree with mesmoProjeto in every case, since both answer the
        // same question and would otherwise treat one project in two ways.
        EXPECT_EQ(projeto_painel::identidade(a) == projeto_painel::identidade(b), c.mesmo) << c.quem;
        // A terminal is judged by host, port and user alone. In the "another path" case the
        // projects differ, yet a connection made for b still serves a. The local case has no
        // connection and is left out.
        if (b.remoto())
            EXPECT_EQ(projeto_painel::terminalServeAoProjeto(true, b.host, b.porta, a, b.usuario),
                      b.host == a.host && b.porta == a.porta && b.usuario == a.usuario)
                << c.quem;
    }
    // No project is the same as none, and its identity is the empty string; a terminal that is not
    // connected serves nobody, even when host, port and user all match.
    EXPECT_FALSE(projeto_painel::mesmoProjeto(std::nullopt, a));
    EXPECT_FALSE(projeto_painel::terminalServeAoProjeto(false, a.host, a.porta, a, a.usuario));
    EXPECT_EQ(projeto_painel::identidade(std::nullopt), QString());
}

// ---- On a real SSH server

namespace {

// Fixture for a project reached over SSH. The server runs on this machine and serves the same
// temporary folder, so a test can change or read a file directly on disk to act as another writer
// on the server, or to see what was really written there.
class ArvoreNoServidor : public apoio::TelasSsh {
protected:
    void SetUp() override {
        apoio::TelasSsh::SetUp();
        // Skipping returns from SetUp and leaves the test body out, but GoogleTest still calls
        // TearDown, which must therefore work without a running server.
        if (!sshdInstalado())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(ligarSshd());
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        QDir d(raiz);
        // Thirty folders, well above the number that gets prefetched. The names are padded to two
        // digits, p00 to p29, so sorting by name gives the same order as by number.
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(d.mkpath(u"p%1/dentro"_s.arg(i, 2, 10, QChar(u'0'))));
        apoio::escreverArquivo(raiz + u"/p00/nota.txt"_s, "olá <b>servidor</b>\n");
        // Connected before a test builds its panel: the panel looks for a connection that already
        // exists under its conversation.
        aguardar(terminal().conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        ASSERT_TRUE(terminal().conectado());
    }
    void TearDown() override {
        // The window's objects go first, while the server is still there; the base class is torn
        // down last, in the reverse of the order in SetUp.
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        apoio::TelasSsh::TearDown();
    }
    // Forwards to the shared helper so the tests can call it without the namespace. A QCoro task
    // can only be moved, hence the std::move.
    static void aguardar(QCoro::Task<> t) { apoio::aguardar(std::move(t)); }
    // Uses the same conversation id that the tests give their panels; with another id the panel
    // would not find this connection.
    Terminal& terminal() { return *servicos::terminais().de(u"conversa-do-servidor"_s); }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"remoto"_s;
        p.onde = u"ssh"_s;
        p.host = u"127.0.0.1"_s;
        p.usuario = sshd.usuario();
        p.porta = sshd.porta();
        // The folder is local as well, but onde says ssh, so the panel has to go through the
        // connection to list it.
        p.caminho = raiz;
        return p;
    }
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(ArvoreNoServidor, ListsPrefetchesTwelveFoldersAndOpensAFileAsText) {
    ProjetoPainel painel(projeto(), u"conversa-do-servidor"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 30; }, 20'000))
        << painel.estado()->text().toStdString();
    // Waits for the count of prefetched folders too, because no prefetch running is also true
    // before the first begins.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return painel.adiantamentosEmCurso() == 0 && painel.adiantadas().size() == 12; }, 20'000));
    // The twelve are the first rows in order, so p00 to p11 are known and p12 onwards are not,
    // until someone unfolds them.
    for (int i = 0; i < 30; ++i) {
        const QString p = raiz + u"/p%1"_s.arg(i, 2, 10, QChar(u'0'));
        EXPECT_EQ(painel.filhos().contains(p), i < 12) << p.toStdString();
    }
    // A root reload empties the cache: the same first folders are prefetched again.
    aguardar(painel.recarregarRaiz());
    // Thirteen listings: the root's own plus the twelve prefetched folders.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return painel.adiantamentosEmCurso() == 0 && painel.filhos().size() == 13; }, 20'000));
    EXPECT_TRUE(painel.filhos().contains(raiz + u"/p00"_s));
    EXPECT_FALSE(painel.filhos().contains(raiz + u"/p12"_s));

    // A prefetched folder unfolds at once; its file opens as its text, the project path as
    // its identity.
    aguardar(painel.alternarPasta(raiz + u"/p00"_s));
    EXPECT_EQ(linha(painel, u"p00/nota.txt"_s).isValid(), true);
    aguardar(painel.abrirArquivo(raiz + u"/p00/nota.txt"_s));
    const std::optional<ArquivoVisualizavel> aberto =
        servicos_ui::visualizadoresDeArquivo().de(u"conversa-do-servidor"_s);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(aberto->conteudo, u"olá <b>servidor</b>\n"_s);
    // The text was read over the connection, so there is no file on this device to point to.
    EXPECT_TRUE(aberto->caminhoLocal.isEmpty());
    EXPECT_EQ(aberto->identidade(), raiz + u"/p00/nota.txt"_s);
}

TEST_F(ArvoreNoServidor, OnlyAConnectionToTheSameHostUserAndPortServesTheProject) {
    const QString conecte = u"Conecte o terminal no servidor para ver os arquivos."_s;
    Projeto outraPorta = projeto();
    // Picks a port that surely differs from the server's: 2222 normally, and 2223 when the server
    // itself uses 2222.
    outraPorta.porta = sshd.porta() == 2222 ? 2223 : 2222;
    Projeto outroUsuario = projeto();
    outroUsuario.usuario = sshd.usuario() + u"x"_s;
    // The conversation's terminal is connected all along. Each project differs from it in a single
    // field, so the refusal comes from that field and not from a missing connection.
    for (const Projeto& p : {outraPorta, outroUsuario}) {
        ProjetoPainel painel(p, u"conversa-do-servidor"_s);
        // Waits for loading to end instead of for rows, since this panel is expected to show none.
        ASSERT_TRUE(apoio::girarAte([&] { return !painel.carregando(); }, 20'000));
        EXPECT_EQ(painel.estado()->text(), conecte) << p.porta << ' ' << p.usuario.toStdString();
        EXPECT_EQ(painel.quantidadeDeLinhas(), 0);
    }

    // The connection drops: the tree keeps what it read and says how to see the files; back,
    // the root is read again.
    ProjetoPainel painel(projeto(), u"conversa-do-servidor"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 30; }, 20'000));
    aguardar(terminal().desconectar());
    ASSERT_TRUE(apoio::girarAte([&] { return painel.estado()->text() == conecte; }, 10'000));
    EXPECT_EQ(painel.quantidadeDeLinhas(), 30);
    aguardar(
        terminal().conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    // The thirty rows were kept through the break, so their number alone would be met at once. The
    // hidden status label is what shows that the connection was noticed again.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return painel.estado()->isHidden() && painel.quantidadeDeLinhas() == 30; }, 20'000))
        << painel.estado()->text().toStdString();
}

TEST_F(ArvoreNoServidor, AServersFileOpensInTheEditorSavesOverSftpAndACutOrLinkedOutFileIsRefused) {
    // With files allowed, the saves below go ahead without a permission question that nobody here
    // would answer.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    // One byte over the limit: 400 × 1024 = 409,600. It is the smallest file that has to be cut.
    QByteArray grande(409'601, 'g');
    apoio::escreverArquivo(raiz + u"/p01/grande.txt"_s, grande);
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "segredo\n");
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/p02/atalho.txt"_s));
    ProjetoPainel painel(projeto(), u"conversa-do-servidor"_s);
    painel.resize(900, 600);
    painel.show();
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 30; }, 20'000));

    aguardar(painel.editarArquivo(raiz + u"/p00/nota.txt"_s));
    ASSERT_EQ(painel.editor()->caminho(), raiz + u"/p00/nota.txt"_s);
    EXPECT_EQ(painel.editor()->codigo()->toPlainText(), u"olá <b>servidor</b>\n"_s);
    painel.editor()->codigo()->setPlainText(u"gravado pelo editor\n"_s);
    aguardar(painel.editor()->salvar());
    EXPECT_TRUE(painel.editor()->erroAoSalvar().isEmpty()) << painel.editor()->erroAoSalvar().toStdString();
    EXPECT_FALSE(painel.editor()->alterado());
    // Read straight from the disk, so the check does not rely on the editor's or the connection's
    // own report of success.
    QFile nota(raiz + u"/p00/nota.txt"_s);
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_EQ(nota.readAll(), "gravado pelo editor\n");

    // Cut at 400 KB over SFTP too: shown, never written back.
    aguardar(painel.editarArquivo(raiz + u"/p01/grande.txt"_s));
    ASSERT_EQ(painel.editor()->caminho(), raiz + u"/p01/grande.txt"_s);
    EXPECT_TRUE(painel.editor()->codigo()->toPlainText().endsWith(u"[... arquivo cortado em 400 KB ...]"_s));
    // Makes an edit on purpose, so that there is something to save and the refusal can be seen.
    painel.editor()->codigo()->appendPlainText(u"x"_s);
    aguardar(painel.editor()->salvar());
    // The save ends with the same reason that the editor already gives for not writing this file.
    EXPECT_EQ(painel.editor()->erroAoSalvar(), painel.editor()->motivoSemGravar());
    QFile g(raiz + u"/p01/grande.txt"_s);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    // Writing the shown text back would have replaced the file with its first part plus the cut
    // notice, so the whole content is compared.
    EXPECT_EQ(g.readAll(), grande);
    // Drops the edited big file, so that finding the editor closed after the next step says
    // something about the link alone.
    painel.editor()->limpar();

    // A link on the server that leads out of the project is not followed.
    AvisoNoTopo::esconderAvisos();
    aguardar(painel.editarArquivo(raiz + u"/p02/atalho.txt"_s));
    EXPECT_FALSE(painel.editor()->aberto());
    // Earlier notices were hidden just before, so one that is visible now belongs to this refusal.
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    // Nor by the viewer.
    QString motivo;
    QObject::connect(&painel, &ProjetoPainel::falhaAoAbrir, [&](QString m) { motivo = m; });
    aguardar(painel.abrirArquivo(raiz + u"/p02/atalho.txt"_s));
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_FALSE(servicos_ui::visualizadoresDeArquivo().de(u"conversa-do-servidor"_s).has_value());
}

// A file of an SSH project changed on the server while it is open: the editor looks at it every
// 3 s while it shows (a clean one takes the new text), and a save over SFTP overwrites nothing
// another writer put there: the person sees both and chooses. Files "Perguntar", as on a fresh
// install, for the person's own save.
TEST_F(ArvoreNoServidor, AServersFileChangedThereIsFollowedAndASaveNeverOverwritesIt) {
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    const QString arquivo = raiz + u"/p00/nota.txt"_s;
    // Reads the file directly, past the editor and the connection, to show what the server holds
    // at that moment.
    const auto noServidor = [&] {
        QFile f(arquivo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    ProjetoPainel painel(projeto(), u"conversa-do-servidor"_s);
    painel.resize(900, 600);
    painel.show();
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 30; }, 20'000));
    aguardar(painel.editarArquivo(arquivo));
    EditorDeArquivo* e = painel.editor();
    ASSERT_EQ(e->caminho(), arquivo);
    // The clock from here on is the test's: the editor's look at the server comes when advanced.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    // Removes the manual clock in its destructor, so it also goes when an ASSERT leaves the test
    // early; otherwise later tests would run on a clock that nobody advances.
    struct Volta {
        ~Volta() { relogio::RelogioManual::desinstalar(); }
    } volta;
    // The file was first opened under the real clock. Closing and opening it again lets its
    // periodic look at the server be set up on the manual one.
    e->limpar();
    aguardar(painel.editarArquivo(arquivo));
    apoio::escreverArquivo(arquivo, "mudou no servidor\n");
    // Advancing the clock only makes the look due. Its answer still comes over the network, so the
    // event loop has to run before the text changes.
    relogio.avancar(editor_de_arquivo::kConferenciaRemotaMs);
    ASSERT_TRUE(
        apoio::girarAte([&] { return e->codigo()->toPlainText() == u"mudou no servidor\n"_s; }, 20'000));
    // The new text was taken over from the server and is no edit of the person's, so there is
    // nothing to save.
    EXPECT_FALSE(e->alterado());

    // Unsaved edits, another writer on the server: told; the save asks and writes nothing.
    e->codigo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(e->codigo(), u"meu"_s);
    apoio::escreverArquivo(arquivo, "outro escritor\n");
    relogio.avancar(editor_de_arquivo::kConferenciaRemotaMs);
    ASSERT_TRUE(apoio::girarAte([&] { return e->noDisco() == EditorDeArquivo::NoDisco::mudou; }, 20'000));
    // The text on the server ended in a line break, so what was typed at the end stands on a line
    // of its own. The other writer's version is only reported and does not replace it.
    EXPECT_EQ(e->codigo()->toPlainText(), u"mudou no servidor\nmeu"_s);
    // The save stops at a question that this test has to answer, so waiting for it here would
    // never end. It runs alongside, and this flag tells when it has returned.
    bool fim = false;
    auto salvando = [&]() -> QCoro::Task<> {
        co_await e->salvar();
        fim = true;
    }();
    largura::Painel* pergunta = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(e)) != nullptr; }, 20'000));
    // Checked while the question is still open: until the person chooses, the other writer's text
    // stays on the server.
    EXPECT_EQ(noServidor(), "outro escritor\n");
    // Keeping one's own text is the choice that does overwrite the server's version, and it comes
    // only after the person has seen both.
    pergunta->findChild<QPushButton*>(u"manter-o-meu"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim && !e->salvando(); }, 20'000));
    EXPECT_EQ(noServidor(), "mudou no servidor\nmeu");
    EXPECT_TRUE(e->erroAoSalvar().isEmpty()) << e->erroAoSalvar().toStdString();

    // Written there between the look and the save: the write over SFTP finds it and asks.
    QTest::keyClicks(e->codigo(), u"!"_s);
    // The clock is not advanced this time, so the editor has not looked and does not know of the
    // change. Only the check made by the write itself can find it.
    apoio::escreverArquivo(arquivo, "mais um\n");
    fim = false;
    auto deNovo = [&]() -> QCoro::Task<> {
        co_await e->salvar();
        fim = true;
    }();
    ASSERT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(e)) != nullptr; }, 20'000));
    EXPECT_EQ(noServidor(), "mais um\n");
    // The other choice: the editor takes the server's text, the typed "!" is given up, and nothing
    // is written.
    pergunta->findChild<QPushButton*>(u"usar-do-disco"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return fim && e->codigo()->toPlainText() == u"mais um\n"_s; }, 20'000));
    EXPECT_FALSE(e->alterado());
    EXPECT_EQ(noServidor(), "mais um\n");
}

// "Baixar para este aparelho" on a server's file hands the save dialog a copy kept in a folder
// only this user can enter, removed once the dialog is done; a page of the server is previewed
// from a preview file of its text, and a link out of the project is never copied.
TEST_F(ArvoreNoServidor, AServersFileIsSavedFromAPrivateCopyThatGoesAfterwards) {
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "segredo\n");
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/p02/atalho.txt"_s));
    apoio::escreverArquivo(raiz + u"/p00/pagina.html"_s, "<p>do servidor</p>");
    ProjetoPainel painel(projeto(), u"conversa-do-servidor"_s);
    painel.resize(700, 600);
    painel.show();
    ASSERT_TRUE(apoio::girarAte([&] { return painel.quantidadeDeLinhas() == 30; }, 20'000));
    // Lists the folders for copies in the system's temporary folder. Some may be there from
    // elsewhere, so the test compares with the list taken before it starts and does not expect an
    // empty one.
    const auto copias = [] {
        return QDir::temp().entryList({u"lumora-download-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList antes = copias();
    QTemporaryDir destino;
    QString vista;
    QFileDevice::Permissions permissoes;
    // Replaces the save dialog: it inspects the copy and then answers with a destination, as a
    // person would by choosing a file.
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString sugerido) -> std::optional<QString> {
        QStringList novas = copias();
        for (const QString& a : antes)
            novas.removeAll(a);
        // Exactly one new folder is expected. With none or several, vista stays empty and the name
        // check after the download fails.
        if (novas.size() == 1) {
            const QString pastaDaCopia = QDir::temp().filePath(novas.first());
            permissoes = QFileInfo(pastaDaCopia).permissions();
            const QStringList dentro = QDir(pastaDaCopia).entryList(QDir::Files);
            if (dentro.size() == 1) vista = dentro.first();
        }
        EXPECT_TRUE(sugerido.endsWith(u"nota.txt"_s)) << sugerido.toStdString();
        return destino.filePath(u"nota.txt"_s);
    };
    aguardar(painel.baixarItem(raiz + u"/p00/nota.txt"_s));
    // The replacement refers to local variables of this test, so it is removed as soon as the
    // download has ended.
    servicos_ui::midias().ondeSalvar = {};
    QFile salvo(destino.filePath(u"nota.txt"_s));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(salvo.readAll(), "olá <b>servidor</b>\n");
    // The copy's name is the prefix, a run of digits and then the original file name, with nothing
    // before or after.
    EXPECT_TRUE(QRegularExpression(u"^lumora-download-\\d+-nota\\.txt$"_s).match(vista).hasMatch())
        << vista.toStdString();
    // None of these bits may be set: the group cannot list the folder, and others can neither list
    // nor enter it.
    EXPECT_EQ(permissoes & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0)
        << "the copy's folder is this user's only";
    EXPECT_EQ(copias(), antes) << "the copy went with the dialog";

    // A link out of the project on the server: refused, nothing saved.
    AvisoNoTopo::esconderAvisos();
    bool perguntou = false;
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString) -> std::optional<QString> {
        perguntou = true;
        return std::nullopt;
    };
    aguardar(painel.baixarItem(raiz + u"/p02/atalho.txt"_s));
    servicos_ui::midias().ondeSalvar = {};
    // The refusal has to come before the dialog; asking for a destination first would promise a
    // download that cannot happen.
    EXPECT_FALSE(perguntou);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().join(u" | "_s).startsWith(u"Não consegui baixar o arquivo: "_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();

    // A page of the server goes to the browser as a preview file of its text.
    QList<QUrl> abertos;
    // Takes the place of starting a browser: it keeps the address, ignores the program and its
    // arguments, and reports success.
    Previa::abridor() = [&](QString, QStringList, QUrl url) {
        abertos << url;
        return true;
    };
    aguardar(painel.abrirPreviaDoArquivo(raiz + u"/p00/pagina.html"_s, DestinoPrevia::chrome));
    // Put back before the checks, because the replacement writes to a list local to this test and
    // an ASSERT may leave early.
    Previa::abridor() = {};
    ASSERT_EQ(abertos.size(), 1) << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    AvisoNoTopo::esconderAvisos();
}
