// The project panel's item menu, its file actions and its item operations on a real folder:
// the menu's entries by kind and state, renaming and creating through the inline name row,
// the project's bin, files dropped from the system (the 20 MB ceiling, an existing name, a
// FIFO and a device), previews served from the editor's unsaved text, a PHP page of a server
// and the "Abrir em" menu starting a recording editor.

#include "ui/projeto/projeto_painel.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/documentos/previa.h"
#include "core/documentos/servidor_previa.h"
#include "core/permissoes/permissoes.h"
#include "core/tarefas/tarefas.h"
#include "data/store.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/midias_da_mensagem.h"
#include "ui/projeto/acoes_do_item.h"
#include "ui/projeto/editor_de_arquivo.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using acoes_do_item::AcaoItem;

namespace {

// Turns a menu into plain labels, so one list comparison covers wording, order and grouping. An
// entry with an empty acao is a separator and becomes "—", whatever its label holds.
QStringList rotulos(const QList<acoes_do_item::EntradaDoMenuDoItem>& entradas) {
    QStringList r;
    for (const auto& e : entradas)
        r << (e.acao ? e.rotulo : u"—"_s);
    return r;
}

// Builds an entry as data alone under /p/, for example "src" gives "/p/src". Nothing is created on
// disk, so the menu tests that use it depend on the name, the folder flag and the conditions.
arquivos_do_projeto::ItemArquivo item(const QString& nome, bool pasta) {
    return arquivos_do_projeto::ItemArquivo{nome, u"/p/"_s + nome, pasta, 0};
}

} // namespace

// Checks the whole list of each case rather than single entries, so an entry that appears in the
// wrong group or a stray separator fails too.
TEST(MenuDoItem, EntriesFollowTheItemsKindAndWhatThePanelMayDo) {
    using C = acoes_do_item::CondicoesDoItem;
    struct Caso {
        const char* nome;
        arquivos_do_projeto::ItemArquivo item;
        // These flags are positional, so the rows below show their effect. With the first false,
        // the creating, renaming and deleting group is gone; with the second true, "Mostrar na
        // pasta" and "Abrir em outro editor" appear; the last row has only the third set and gets
        // "Executar arquivo" without "Testar arquivo". A folder gets neither of those two even
        // with the last flags set.
        C condicoes;
        QStringList esperado;
    };
    // A separator belongs to the group after it: the busy folder has no second group and so no "—"
    // at its end, while app.bin has one "—" followed by its single run entry.
    const QList<Caso> casos{
        {"a folder, editable, here",
         item(u"src"_s, true),
         C{true, true, false, false},
         {u"Abrir pasta"_s, u"Copiar caminho"_s, u"Mostrar na pasta"_s, u"Abrir em outro editor"_s, u"—"_s,
          u"Novo arquivo aqui"_s, u"Nova pasta aqui"_s, u"—"_s, u"Renomear"_s, u"Excluir"_s}},
        {"a folder while busy",
         item(u"src"_s, true),
         C{false, true, true, true},
         {u"Abrir pasta"_s, u"Copiar caminho"_s, u"Mostrar na pasta"_s, u"Abrir em outro editor"_s}},
        {"a py test file here",
         item(u"test_api.py"_s, false),
         C{true, true, true, true},
         {u"Editar arquivo"_s, u"Visualizar"_s, u"Baixar para este aparelho"_s, u"Copiar caminho"_s,
          u"Mostrar na pasta"_s, u"Abrir em outro editor"_s, u"—"_s, u"Executar arquivo"_s,
          u"Testar arquivo"_s, u"—"_s, u"Renomear"_s, u"Excluir"_s}},
        {"an html page of a server, busy",
         item(u"index.html"_s, false),
         C{false, false, false, false},
         {u"Editar arquivo"_s, u"Visualizar"_s, u"Baixar para este aparelho"_s, u"Copiar caminho"_s,
          u"Abrir no Lumora"_s, u"Abrir no navegador"_s}},
        {"a markdown file is no page",
         item(u"LEIA.md"_s, false),
         C{false, false, false, false},
         {u"Editar arquivo"_s, u"Visualizar"_s, u"Baixar para este aparelho"_s, u"Copiar caminho"_s}},
        {"a binary the viewer does not take",
         item(u"app.bin"_s, false),
         C{false, false, true, false},
         {u"Editar arquivo"_s, u"Baixar para este aparelho"_s, u"Copiar caminho"_s, u"—"_s,
          u"Executar arquivo"_s}},
    };
    // The case name is printed on failure, because the compared lists alone do not say which row
    // of the table they came from.
    for (const Caso& c : casos)
        EXPECT_EQ(rotulos(acoes_do_item::opcoesDoItem(c.item, c.condicoes)), c.esperado) << c.nome;
    // Only "Excluir" is red.
    for (const auto& e : acoes_do_item::opcoesDoItem(item(u"a.txt"_s, false), C{true, true, true, true}))
        EXPECT_EQ(e.perigo, e.acao == AcaoItem::excluir) << e.rotulo.toStdString();
}

TEST(MenuDoItem, ParentsInsidePathsAndTextKinds) {
    // The path is cut at its last separator of either kind, so "/p/src\a.txt" gives "/p/src". Two
    // results are not a plain cut: "/a.txt" gives "/" instead of an empty string, and a name with
    // no separator comes back unchanged.
    const QList<std::pair<QString, QString>> pais{{u"/a.txt"_s, u"/"_s},
                                                  {u"/p/src/a.txt"_s, u"/p/src"_s},
                                                  {u"C:\\p\\a.txt"_s, u"C:\\p"_s},
                                                  {u"/p/src\\a.txt"_s, u"/p/src"_s},
                                                  {u"a.txt"_s, u"a.txt"_s}};
    for (const auto& [caminho, pai] : pais)
        EXPECT_EQ(acoes_do_item::pastaPai(caminho), pai) << caminho.toStdString();
    // The extension is compared without regard to case, as "a.MD" shows.
    for (const QString& nome : {u"a.MD"_s, u"b.swift"_s, u"c.ps1"_s, u"d.tsx"_s})
        EXPECT_TRUE(acoes_do_item::arquivoTextual(nome)) << nome.toStdString();
    // A name with no extension is not textual here, so "Makefile" is on the refused side together
    // with the pdf, the image and the docx.
    for (const QString& nome : {u"a.pdf"_s, u"b.png"_s, u"Makefile"_s, u"c.docx"_s})
        EXPECT_FALSE(acoes_do_item::arquivoTextual(nome)) << nome.toStdString();
}

TEST(PastaNoServidor, AFolderOpensUnderItsLastSegment) {
    // A slash at the end does not count, so "/srv/app/" and "/srv/app" give the same name. When
    // the path is nothing but slashes there is no segment to take and the whole path is returned,
    // which keeps the name from being empty.
    const QList<std::pair<QString, QString>> casos{{u"/srv/app/"_s, u"app"_s},
                                                   {u"/srv/app"_s, u"app"_s},
                                                   {u"/"_s, u"/"_s},
                                                   {u"//"_s, u"//"_s},
                                                   {u"/home/ana/meu projeto"_s, u"meu projeto"_s}};
    for (const auto& [caminho, nome] : casos)
        EXPECT_EQ(projeto_painel::nomeDaPastaRemota(caminho), nome) << caminho.toStdString();
}

namespace {

// Each test works on a new temporary folder, but the store, the permissions, the preview server,
// the notices and the theme are shared by the whole process. SetUp rebuilds what a test starts
// from and TearDown undoes what a test may have changed, so a test that alters another shared
// object needs its reset added there.
class AcoesDoItem : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to hold before anything is written, since the paths below are built from this
        // folder. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(pasta.isValid());
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The positions are reached through a static call and not through a panel, so they would
        // carry over from one test to the next.
        EditorDeArquivo::esquecerPosicoesParaTeste();
        // The system's temporary folder may itself be reached through a symbolic link. With the
        // canonical form, paths compared as text do not differ just because one side was resolved.
        // The folder must exist already, as canonicalPath gives an empty string otherwise.
        raiz = QDir(pasta.path()).canonicalPath();
        apoio::escreverArquivo(raiz + u"/a.txt"_s, "a\n");
        apoio::escreverArquivo(raiz + u"/index.html"_s, "<p>no disco</p>");
        apoio::escreverArquivo(raiz + u"/test_api.py"_s, "def test_x():\n    assert True\n");
        apoio::escreverArquivo(raiz + u"/src/main.py"_s, "print('oi')\n");
        apoio::escreverArquivo(raiz + u"/src/sub/b.py"_s, "b\n");
        // srcx is a sibling whose path starts with the same letters as src. It exposes code that
        // treats "begins with /…/src" as "is inside src" without looking for the separator.
        apoio::escreverArquivo(raiz + u"/srcx/c.py"_s, "c\n");
        // The tests start with the files door at allow, because the entries that change the tree
        // are missing from the menu otherwise. Tests that need another setting change it in their
        // body.
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        // This hook and the next are process-wide and hold lambdas that refer to local variables
        // of the test that set them. Those locals are gone by now, so the hooks are emptied before
        // the rest of the cleanup turns the event loop.
        servicos_ui::midias().ondeSalvar = {};
        Previa::abridor() = {};
        // The server is awaited until it has closed, so a page served for this test is not still
        // reachable while the next one starts.
        apoio::aguardar(servicos::servidorPrevia().encerrar());
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarPermissoes();
        apoio::refazerObjetosDaJanela();
        apoio::refazerAreaTrabalho();
        // The condition is never true, so this simply runs the event loop for the full 50 ms and
        // lets work that was already queued finish.
        apoio::girarAte([] { return false; }, 50);
        // The count is static and so can be read after the test's panel has been destroyed.
        // Waiting for zero keeps a detection begun by this test from running on into the next.
        EXPECT_TRUE(apoio::girarAte([] { return ProjetoPainel::deteccoesEmCurso() == 0; }));
        // The theme is application-wide and the menu test leaves it dark; without this the later
        // light captures would come out dark.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = raiz;
        p.onde = u"local"_s;
        return p;
    }
    // Gives a shown panel whose root has already been listed, so a test can look for rows at once.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; on a timeout the panel is still returned and the test goes on to fail at
    // its own checks.
    std::unique_ptr<ProjetoPainel> painel() {
        auto p = std::make_unique<ProjetoPainel>(projeto());
        // The editor list is emptied before the panel is shown, and a test that needs an editor
        // sets its own afterwards.
        p->definirEditoresParaTeste({});
        p->resize(520, 640);
        p->show();
        EXPECT_TRUE(apoio::girarAte([&] { return !p->carregando() && p->quantidadeDeLinhas() > 0; }));
        return p;
    }
    // Finds a row by its path relative to the root, such as "src/sub/b.py". Rows whose UserRole +
    // 3 text is empty are passed over even when the path matches. With no match the index is
    // invalid, which the tests use to prove that a row is absent. Ask again after each change to
    // the tree instead of keeping an index, since a model index is only good until the model
    // changes.
    static QModelIndex linha(ProjetoPainel& p, const QString& relativo) {
        for (int i = 0; i < p.quantidadeDeLinhas(); ++i)
            if (p.lista()->model()->index(i, 0).data(Qt::UserRole).toString() == relativo &&
                !p.lista()->model()->index(i, 0).data(Qt::UserRole + 3).toString().isEmpty())
                return p.lista()->model()->index(i, 0);
        return {};
    }
    QString em(const QString& relativo) const { return raiz + u'/' + relativo; }
    // A file that cannot be opened reads as empty, so comparing with known text proves both that
    // the file exists and what it holds, while an empty result proves neither.
    static QByteArray ler(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Joined into one string for failure messages and for checking that nothing was said. Tests
    // for one exact notice look in the list itself.
    static QString avisos() { return AvisoNoTopo::avisosVisiveis().join(u" | "_s); }
    // The folder is deleted with the fixture, which happens after TearDown, so cleanup still runs
    // with the files in place.
    QTemporaryDir pasta;
    QString raiz;
};

} // namespace

TEST_F(AcoesDoItem, TheRowsMenuOpensAtThePointerAndActsOnlyWhileThePanelIsTheSame) {
    auto p = painel();
    const QModelIndex teste = linha(*p, u"test_api.py"_s);
    ASSERT_TRUE(teste.isValid());
    // This name brings out the longest file menu: the local folder exists, the door is at allow,
    // and a test file can be both run and tested.
    EXPECT_EQ(rotulos(p->opcoesDaLinha(teste)),
              (QStringList{u"Editar arquivo"_s, u"Visualizar"_s, u"Baixar para este aparelho"_s,
                           u"Copiar caminho"_s, u"Mostrar na pasta"_s, u"Abrir em outro editor"_s, u"—"_s,
                           u"Executar arquivo"_s, u"Testar arquivo"_s, u"—"_s, u"Renomear"_s, u"Excluir"_s}));
    // The files door not set to allow: nothing that changes the tree.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    // The panel is neither reloaded nor rebuilt after the door changes, so this also shows that
    // the permission is read each time the entries are asked for.
    EXPECT_FALSE(rotulos(p->opcoesDaLinha(linha(*p, u"src"_s))).contains(u"Excluir"_s));
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));

    // "Copiar caminho" from the menu at the row.
    bool fim = false;
    auto menu = [&]() -> QCoro::Task<> {
        co_await p->abrirMenuDaLinha(linha(*p, u"a.txt"_s), p->lista()->mapToGlobal(QPoint(40, 10)));
        fim = true;
    }();
    MenuAberto* aberto = nullptr;
    // The menu may be opened on a later turn of the event loop, so it is polled for among the
    // window's children. The condition stores the pointer it finds, which is what the following
    // lines use.
    ASSERT_TRUE(apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
    apoio::salvarCaptura(p.get(), u"projeto_menu_do_item_claro"_s);
    QWidget* copiar = aberto->cartao()->findChild<QWidget*>(u"item-copiar-caminho"_s);
    ASSERT_TRUE(copiar);
    QTest::mouseClick(copiar, Qt::LeftButton);
    // The flag is set after the awaited call returns. Waiting for it means the chosen action is
    // finished, while the click by itself only delivers the choice.
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), em(u"a.txt"_s));

    // Shift+F10 on the chosen row opens its menu too.
    p->lista()->setCurrentIndex(linha(*p, u"index.html"_s));
    p->lista()->setFocus();
    QTest::keyClick(p->lista(), Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
    EXPECT_TRUE(aberto->cartao()->findChild<QWidget*>(u"item-abrir-no-lumora"_s));
    aberto->fechar();
    // The closed menu must be gone from the window before the next one opens, or the next search
    // could find the old object.
    apoio::girarAte([&] { return p->window()->findChild<MenuAberto*>() == nullptr; });

    // The local account changes while the menu is open: "Excluir" picked afterwards does nothing.
    tema::aplicar(tema::Modo::escuro, 1.0);
    fim = false;
    auto outro = [&]() -> QCoro::Task<> {
        co_await p->abrirMenuDaLinha(linha(*p, u"a.txt"_s), p->lista()->mapToGlobal(QPoint(40, 10)));
        fim = true;
    }();
    ASSERT_TRUE(apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
    apoio::salvarCaptura(p.get(), u"projeto_menu_do_item_escuro"_s);
    // The menu was built under the earlier account and still shows "Excluir", so the change has to
    // be noticed after the choice is made and not while the entries are prepared.
    apoio::aguardar(servicos::store().setContaLocal(u"outra-conta"_s));
    QTest::mouseClick(aberto->cartao()->findChild<QWidget*>(u"item-excluir"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    // The file still being there would not be enough as proof, because a deletion that had started
    // would also leave it in place while its question waits for an answer.
    EXPECT_EQ(largura::painelAberto(p.get()), nullptr) << "no question was asked";
    EXPECT_TRUE(QFile::exists(em(u"a.txt"_s)));
}

TEST_F(AcoesDoItem, RenamingAndCreatingThroughTheInlineNameRow) {
    auto p = painel();
    // The same name with spaces around it: the edit ends, nothing changes.
    p->iniciarRenomear(em(u"a.txt"_s));
    ASSERT_TRUE(p->campoDoNome());
    EXPECT_EQ(p->campoDoNome()->text(), u"a.txt"_s);
    // The whole name is selected, extension included, so the first key typed replaces all of it.
    // The renaming of src further down relies on this.
    EXPECT_EQ(p->campoDoNome()->selectedText(), u"a.txt"_s);
    // The spaces are trimmed before the comparison, so " a.txt " counts as the current name and
    // not as a name that is already taken.
    p->campoDoNome()->setText(u" a.txt "_s);
    apoio::aguardar(p->confirmarEdicao());
    EXPECT_EQ(p->campoDoNome(), nullptr);
    EXPECT_TRUE(QFile::exists(em(u"a.txt"_s)));

    // Refused names stay in the row with their reason.
    const QList<std::pair<QString, QString>> recusados{
        {u"x/y.txt"_s, u"Use somente o nome, sem /, \\ ou caracteres de controle."_s},
        {u"x\\y.txt"_s, u"Use somente o nome, sem /, \\ ou caracteres de controle."_s},
        {u"a\u0007b"_s, u"Use somente o nome, sem /, \\ ou caracteres de controle."_s},
        {u"a\u202Etxt.exe"_s,
         u"O nome tem caracteres invisíveis ou que mudam a ordem do texto, que não são aceitos."_s},
        {u"   "_s, u"Digite um nome válido."_s},
        {u".."_s, u"Digite um nome válido."_s}};
    // One edit serves all the refused names, since a refusal leaves it open. U+202E reverses the
    // text after it on screen, so "a", the mark and "txt.exe" would be shown as "aexe.txt" and
    // hide the real ending. The three spaces are refused because nothing is left after trimming.
    p->iniciarRenomear(em(u"a.txt"_s));
    for (const auto& [nome, erro] : recusados) {
        p->campoDoNome()->setText(nome);
        apoio::aguardar(p->confirmarEdicao());
        ASSERT_TRUE(p->campoDoNome()) << nome.toStdString();
        EXPECT_EQ(p->erroDoNome(), erro) << nome.toStdString();
        // The text stays exactly as typed, spaces included: neither the trimming nor the refusal
        // is written back into the field.
        EXPECT_EQ(p->campoDoNome()->text(), nome);
        // The icon is looked up again for each name, starting from the current field, so the check
        // does not depend on the row's widgets surviving a refusal.
        auto* icone = p->campoDoNome()->parentWidget()->findChild<QLabel*>(u"erro-do-nome"_s);
        ASSERT_TRUE(icone);
        EXPECT_EQ(icone->toolTip(), erro);
    }
    // The 30 ms only give the row time to be laid out and painted with its error before the
    // capture.
    apoio::girarAte([] { return false; }, 30);
    apoio::salvarCaptura(p.get(), u"projeto_nome_inline_claro"_s);
    p->cancelarEdicao();
    EXPECT_EQ(p->campoDoNome(), nullptr);
    EXPECT_TRUE(QFile::exists(em(u"a.txt"_s)));

    // An expanded src renamed lib: lib stays expanded, src and below are forgotten, srcx is kept.
    apoio::aguardar(p->alternarPasta(em(u"src"_s)));
    apoio::aguardar(p->alternarPasta(em(u"src/sub"_s)));
    // srcx is toggled twice, so it ends closed but with its children already listed. That
    // separates the two records: filhos keeps what was read, expandidas holds what is open now.
    apoio::aguardar(p->alternarPasta(em(u"srcx"_s)));
    apoio::aguardar(p->alternarPasta(em(u"srcx"_s)));
    ASSERT_TRUE(p->filhos().contains(em(u"src/sub"_s)));
    ASSERT_TRUE(p->filhos().contains(em(u"srcx"_s)));
    p->iniciarRenomear(em(u"src"_s));
    // Real keys are used here instead of setText, which covers the initial selection being
    // replaced and Return confirming the edit.
    QTest::keyClicks(p->campoDoNome(), u"lib"_s);
    QTest::keyClick(p->campoDoNome(), Qt::Key_Return);
    // Both conditions are needed: the field goes away when the name is accepted, while the panel
    // may still be busy with the rename.
    ASSERT_TRUE(apoio::girarAte([&] { return p->campoDoNome() == nullptr && !p->ocupado(); }, 10'000))
        << avisos().toStdString();
    // The listing of lib can arrive after the rename itself, so its children are awaited
    // separately and must not be an empty placeholder.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return p->filhos().contains(em(u"lib"_s)) && !p->filhos().value(em(u"lib"_s)).isEmpty(); }));
    EXPECT_TRUE(QFileInfo(em(u"lib/main.py"_s)).isFile());
    EXPECT_TRUE(p->expandidas().contains(em(u"lib"_s)));
    EXPECT_FALSE(p->expandidas().contains(em(u"src"_s)));
    EXPECT_FALSE(p->expandidas().contains(em(u"src/sub"_s)));
    EXPECT_FALSE(p->filhos().contains(em(u"src"_s)));
    EXPECT_FALSE(p->filhos().contains(em(u"src/sub"_s)));
    // Entries are forgotten by folder and not by leading text: "src" and "src/sub" are dropped,
    // while "srcx" begins with the same three letters and stays.
    EXPECT_TRUE(p->filhos().contains(em(u"srcx"_s)));
    EXPECT_TRUE(linha(*p, u"lib/main.py"_s).isValid()) << "lib is listed open";
    // The selection follows the item to its new path, so the keyboard still acts on the folder
    // that was renamed.
    EXPECT_EQ(p->lista()->currentIndex(), linha(*p, u"lib"_s));

    // A new folder is selected and expanded with an empty list; a new file lands in it.
    apoio::aguardar(p->iniciarCriacao(raiz, true));
    ASSERT_TRUE(p->campoDoNome());
    EXPECT_EQ(p->campoDoNome()->placeholderText(), u"Nome da pasta"_s);
    p->campoDoNome()->setText(u"nova"_s);
    apoio::aguardar(p->confirmarEdicao());
    EXPECT_TRUE(QFileInfo(em(u"nova"_s)).isDir());
    EXPECT_TRUE(p->expandidas().contains(em(u"nova"_s)));
    // A folder that was never listed would give an empty list here as well, so the check that it
    // is open is the line before.
    EXPECT_TRUE(p->filhos().value(em(u"nova"_s)).isEmpty());
    // This goes through the menu's action instead of calling iniciarCriacao, and shows that the
    // folder the action is given becomes the parent of the new file.
    apoio::aguardar(p->acaoItem(em(u"nova"_s), AcaoItem::novoArquivo));
    ASSERT_TRUE(p->campoDoNome());
    EXPECT_EQ(p->campoDoNome()->placeholderText(), u"Nome do arquivo"_s);
    p->campoDoNome()->setText(u"n.txt"_s);
    apoio::aguardar(p->confirmarEdicao());
    EXPECT_TRUE(QFileInfo(em(u"nova/n.txt"_s)).isFile());
    EXPECT_TRUE(linha(*p, u"nova/n.txt"_s).isValid());

    // An existing name: the registry refuses, the row stays with what was typed.
    p->iniciarRenomear(em(u"a.txt"_s));
    p->campoDoNome()->setText(u"index.html"_s);
    apoio::aguardar(p->confirmarEdicao());
    ASSERT_TRUE(p->campoDoNome());
    EXPECT_EQ(p->campoDoNome()->text(), u"index.html"_s);
    // The target keeps its own content, so the refusal came before anything was overwritten.
    EXPECT_EQ(ler(em(u"index.html"_s)), "<p>no disco</p>");
    // The busy state must be released on a refusal too, otherwise the panel would offer no further
    // changes and the name could not be corrected.
    EXPECT_FALSE(p->ocupado());
    EXPECT_FALSE(avisos().isEmpty());
}

TEST_F(AcoesDoItem, DeletingAsksFirstThenMovesToTheProjectsBin) {
    auto p = painel();
    apoio::aguardar(p->alternarPasta(em(u"src"_s)));
    // Runs one deletion up to its question and presses the button with the given object name. The
    // deletion stays suspended while the question is open, so the click is what lets it go on. If
    // no question appears the helper returns early, without a null pointer being used.
    auto excluir = [&](const char* botao) {
        bool fim = false;
        auto t = [&]() -> QCoro::Task<> {
            co_await p->excluirItem(em(u"src"_s));
            fim = true;
        }();
        largura::Painel* pergunta = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return (pergunta = largura::painelAberto(p.get())) != nullptr; }));
        if (!pergunta) return;
        pergunta->findChild<QPushButton*>(QString::fromLatin1(botao))->click();
        EXPECT_TRUE(apoio::girarAte([&] { return fim; }, 10'000));
    };
    excluir("nao");
    // Answering no leaves both the disk and the view alone: the file is in place and the folder is
    // still open.
    EXPECT_TRUE(QFileInfo(em(u"src/main.py"_s)).isFile());
    EXPECT_TRUE(p->expandidas().contains(em(u"src"_s)));

    excluir("sim");
    EXPECT_FALSE(QFileInfo::exists(em(u"src"_s)));
    const QStringList naLixeira = QDir(em(u".lumora-trash"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Fatal on purpose, since the lines below take the first element and an empty list has none.
    ASSERT_EQ(naLixeira.size(), 1);
    // The item is stored under sixteen digits, a dash and its old name, so the original name can
    // still be read from the bin.
    EXPECT_TRUE(QRegularExpression(u"^\\d{16}-src$"_s).match(naLixeira.first()).hasMatch())
        << naLixeira.first().toStdString();
    // The folder goes to the bin with its contents, not as an empty folder with the files removed.
    EXPECT_TRUE(QFileInfo(em(u".lumora-trash/"_s) + naLixeira.first() + u"/main.py"_s).isFile());
    EXPECT_TRUE(p->expandidas().isEmpty()) << "the tree is collapsed";
    // The bin is a real folder at the project's root, yet the list does not show it.
    EXPECT_FALSE(linha(*p, u".lumora-trash"_s).isValid());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Item movido para a lixeira do projeto."_s))
        << avisos().toStdString();
}

TEST_F(AcoesDoItem, FilesDroppedFromTheSystemLandAtTheRootUntilTheFirstRefusal) {
    auto p = painel();
    QTemporaryDir fora;
    const auto arquivo = [&](const QString& nome, qint64 tamanho) {
        QFile f(fora.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The size is set with resize, without writing data, so files of about 20 MB are cheap to
        // make. Their content reads as zeros.
        EXPECT_TRUE(f.resize(tamanho));
        return f.fileName();
    };
    // Exactly 20 MiB goes in; one byte more is refused before it is read.
    const QString justo = arquivo(u"justo.bin"_s, 20'971'520);
    const QString grande = arquivo(u"grande.bin"_s, 20'971'521);
    {
        // While a drop is written the panel is busy: no changing entries, and a second drop is ignored.
        auto escrevendo = p->receberArquivosDoSistema({{u"justo.bin"_s, justo, {}, {}}});
        // The task has started but has not been awaited, so this looks at the panel in the middle
        // of the drop. Awaiting it first would make the checks of this block meaningless.
        EXPECT_TRUE(p->ocupado());
        EXPECT_FALSE(p->podeEditar());
        const QStringList durante = rotulos(p->opcoesDaLinha(linha(*p, u"src"_s)));
        EXPECT_FALSE(durante.contains(u"Excluir"_s) || durante.contains(u"Renomear"_s) ||
                     durante.contains(u"Novo arquivo aqui"_s))
            << durante.join(u", "_s).toStdString();
        // This entry carries its bytes directly instead of a path. It has a free name and is tiny,
        // so being busy is the one reason left for it not to be written.
        apoio::aguardar(p->receberArquivosDoSistema({{u"outro.txt"_s, {}, 1, "x"}}));
        apoio::aguardar(std::move(escrevendo));
    }
    EXPECT_FALSE(QFileInfo::exists(em(u"outro.txt"_s))) << "dropped while busy";
    EXPECT_FALSE(p->ocupado());
    EXPECT_EQ(QFileInfo(em(u"justo.bin"_s)).size(), 20'971'520);
    EXPECT_TRUE(linha(*p, u"justo.bin"_s).isValid()) << "the root was listed again";
    apoio::aguardar(p->receberArquivosDoSistema({{u"grande.bin"_s, grande, {}, {}}}));
    EXPECT_FALSE(QFileInfo::exists(em(u"grande.bin"_s)));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Bad state: grande.bin: passa do teto de 20 MB."_s))
        << avisos().toStdString();

    // The second of three exists: the first is written, the third never, the root not listed again.
    AvisoNoTopo::esconderAvisos();
    const QString um = arquivo(u"um.txt"_s, 3);
    const QString tres = arquivo(u"tres.txt"_s, 3);
    // Files are taken in order and the first refusal ends the drop. The second entry holds "zz",
    // two bytes just like the "a\n" on disk, so the size could not reveal an overwrite; the
    // content check below does.
    apoio::aguardar(p->receberArquivosDoSistema({{u"um.txt"_s, um, {}, {}},
                                                 {u"a.txt"_s, fora.filePath(u"a.txt"_s), 2, "zz"},
                                                 {u"tres.txt"_s, tres, {}, {}}}));
    EXPECT_TRUE(QFileInfo(em(u"um.txt"_s)).isFile());
    EXPECT_EQ(ler(em(u"a.txt"_s)), "a\n");
    EXPECT_FALSE(QFileInfo::exists(em(u"tres.txt"_s)));
    // um.txt is on disk but has no row: the list is refreshed after a complete drop, and this one
    // stopped halfway.
    EXPECT_FALSE(linha(*p, u"um.txt"_s).isValid()) << "the root is not listed again after a refusal";
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Bad state: a.txt: O arquivo já existe."_s))
        << avisos().toStdString();
    EXPECT_FALSE(p->ocupado());

    // Entries without a name are skipped; a FIFO and a device are refused unread.
    AvisoNoTopo::esconderAvisos();
    const QString fifo = fora.filePath(u"cano"_s);
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A skipped name does not end the drop the way a refusal does: ".." and the empty name are
    // passed over and the third entry is still reached, which its notice proves.
    apoio::aguardar(
        p->receberArquivosDoSistema({{u".."_s, um, {}, {}}, {u""_s, um, {}, {}}, {u"cano"_s, fifo, {}, {}}}));
    EXPECT_FALSE(QFileInfo::exists(em(u"cano"_s)));
    // This path is beside the project's root, where a file would land if ".." were accepted as a
    // place to write.
    EXPECT_FALSE(QFileInfo::exists(em(u".."_s) + u"/um.txt"_s));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Bad state: cano: Não é um arquivo comum."_s))
        << avisos().toStdString();
    // Opening a FIFO for reading can wait forever for a writer, and /dev/zero has no end, so the
    // kind of file has to be checked before any reading. The size is no help, as neither reports
    // one that describes its data.
    apoio::aguardar(p->receberArquivosDoSistema({{u"zero"_s, u"/dev/zero"_s, {}, {}}}));
    EXPECT_FALSE(QFileInfo::exists(em(u"zero"_s)));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Bad state: zero: Não é um arquivo comum."_s))
        << avisos().toStdString();
}

TEST_F(AcoesDoItem, AMoveStaysInsideTheProjectAndAFolderNeverGoesIntoItself) {
    auto p = painel();
    apoio::aguardar(p->alternarPasta(em(u"src"_s)));
    // Into its own folder: nothing moves, nothing is said.
    apoio::aguardar(p->moverPara(em(u"src/main.py"_s), em(u"src"_s)));
    EXPECT_TRUE(QFileInfo(em(u"src/main.py"_s)).isFile());
    EXPECT_TRUE(avisos().isEmpty()) << avisos().toStdString();
    // A folder into its own subfolder is refused.
    apoio::aguardar(p->moverPara(em(u"src"_s), em(u"src/sub"_s)));
    EXPECT_TRUE(QFileInfo(em(u"src/main.py"_s)).isFile());
    EXPECT_TRUE(
        AvisoNoTopo::avisosVisiveis().contains(u"Uma pasta não pode ser movida para dentro dela mesma."_s))
        << avisos().toStdString();
    // A file onto the root.
    AvisoNoTopo::esconderAvisos();
    apoio::aguardar(p->moverPara(em(u"src/main.py"_s), raiz));
    EXPECT_TRUE(QFileInfo(em(u"main.py"_s)).isFile());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"main.py movido com segurança"_s))
        << avisos().toStdString();
    EXPECT_FALSE(p->ocupado());
}

TEST_F(AcoesDoItem, ADraggedRowIsTakenByAnotherFolderAndRefusedByItself) {
    auto p = painel();
    // Item views receive drag and drop events on their viewport, so the events go there and not to
    // the list widget. visualRect uses the same coordinates, which makes its centre usable as the
    // event's position.
    QWidget* vista = p->lista()->viewport();
    const auto centro = [&](const QString& relativo) {
        return p->lista()->visualRect(linha(*p, relativo)).center();
    };
    // Imitates a drag entering a row and reports whether the panel accepted it. The dragged item
    // travels as its absolute path in UTF-8 under the application's own type.
    const auto arrastar = [&](const QString& origem, const QString& sobre) {
        QMimeData dados;
        dados.setData(u"application/x-lumora-item-do-projeto"_s, origem.toUtf8());
        QDragEnterEvent e(centro(sobre), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vista, &e);
        return e.isAccepted();
    };
    // The row must exist, since the rectangle of an invalid index is empty and its centre would
    // point at no row in particular.
    ASSERT_TRUE(linha(*p, u"srcx"_s).isValid());
    EXPECT_FALSE(arrastar(em(u"src"_s), u"src"_s)) << "a folder onto its own row";
    EXPECT_TRUE(arrastar(em(u"a.txt"_s), u"srcx"_s));
    EXPECT_TRUE(linha(*p, u"srcx"_s).data(Qt::UserRole + 7).toBool())
        << "the folder under the drag is marked";
    EXPECT_FALSE(arrastar(em(u"a.txt"_s), u"index.html"_s)) << "a file row takes no drop";
    // Moving on to a row that refuses the drag also clears the mark on the previous folder, so no
    // folder stays highlighted as a false target.
    EXPECT_FALSE(linha(*p, u"srcx"_s).data(Qt::UserRole + 7).toBool());
    // The files door not set to allow: no row takes a drag.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    // The same drag was accepted a few lines above, so the door's setting is what makes the
    // difference, and it is read at the time of the drag.
    EXPECT_FALSE(arrastar(em(u"a.txt"_s), u"srcx"_s));
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));

    QMimeData dados;
    dados.setData(u"application/x-lumora-item-do-projeto"_s, em(u"a.txt"_s).toUtf8());
    // A drop event is sent by itself, without a system drag. The move goes on after the event
    // returns, so the wait below asks for both the file and an idle panel.
    QDropEvent solta(QPointF(centro(u"srcx"_s)), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vista, &solta);
    ASSERT_TRUE(
        apoio::girarAte([&] { return QFileInfo(em(u"srcx/a.txt"_s)).isFile() && !p->ocupado(); }, 10'000))
        << avisos().toStdString();
    EXPECT_FALSE(QFileInfo::exists(em(u"a.txt"_s)));
}

TEST_F(AcoesDoItem, TestingAFileStartsATaskTitledAfterIt) {
    auto p = painel();
    QString id;
    QObject::connect(p.get(), &ProjetoPainel::tarefaIniciada, [&](QString t) { id = t; });
    // With the terminal door at ask, the run requested from the item still starts, and the test
    // answers no question along the way.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    // A file no command runs: nothing.
    apoio::aguardar(p->executarItem(em(u"a.txt"_s), true));
    EXPECT_TRUE(id.isEmpty());
    apoio::aguardar(p->acaoItem(em(u"test_api.py"_s), AcaoItem::testar));
    ASSERT_FALSE(id.isEmpty()) << avisos().toStdString();
    const std::optional<Tarefa> t = servicos::tarefas().porId(id);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->titulo, u"Testar test_api.py"_s);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Execução iniciada em segundo plano."_s))
        << avisos().toStdString();
    // Any state other than running will do, as the result of the run is not under test. Waiting
    // for the end keeps the process from being alive while the folder is cleaned up.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servicos::tarefas().porId(id)->estado != models::EstadoTarefa::rodando; }, 30'000));
}

TEST_F(AcoesDoItem, AnUnsavedPageIsPreviewedFromTheEditorsText) {
    auto p = painel();
    QList<QUrl> abertos;
    // Takes the place of starting a browser: it records the address and answers true, which stands
    // for a successful opening.
    Previa::abridor() = [&](QString, QStringList, QUrl url) {
        abertos << url;
        return true;
    };
    // Fetches the page over HTTP as a browser would. The wait has to turn the event loop, because
    // QNetworkAccessManager does its work there.
    const auto corpo = [](const QUrl& url) {
        QNetworkAccessManager rede;
        QNetworkReply* r = rede.get(QNetworkRequest(url));
        EXPECT_TRUE(apoio::girarAte([&] { return r->isFinished(); }, 10'000));
        const QByteArray b = r->readAll();
        r->deleteLater();
        return b;
    };
    // Edited and unsaved: chrome and edge get the unsaved text.
    for (DestinoPrevia destino : {DestinoPrevia::chrome, DestinoPrevia::edge}) {
        abertos.clear();
        // The last argument says that the text differs from the file. It is passed here as true
        // with text that is not on disk, so the body received tells which of the two sources was
        // served.
        apoio::aguardar(p->abrirPreviaDoArquivo(em(u"index.html"_s), destino, u"<p>não salvo</p>"_s, true));
        ASSERT_EQ(abertos.size(), 1) << avisos().toStdString();
        EXPECT_EQ(abertos.first().host(), u"127.0.0.1"_s);
        EXPECT_EQ(corpo(abertos.first()), u"<p>não salvo</p>"_s.toUtf8());
    }
    // Clean: served from disk.
    abertos.clear();
    // The text is given again but marked as unchanged, and the disk wins: "<p>velho</p>" must not
    // show up in the body.
    apoio::aguardar(
        p->abrirPreviaDoArquivo(em(u"index.html"_s), DestinoPrevia::chrome, u"<p>velho</p>"_s, false));
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_EQ(corpo(abertos.first()), "<p>no disco</p>");
    EXPECT_EQ(ler(em(u"index.html"_s)), "<p>no disco</p>") << "the unsaved text never reached the file";
    // A name that is no page: nothing.
    abertos.clear();
    apoio::aguardar(p->abrirPreviaDoArquivo(em(u"a.txt"_s), DestinoPrevia::chrome));
    EXPECT_TRUE(abertos.isEmpty());
}

TEST_F(AcoesDoItem, APhpPageOfAServerIsNotPreviewed) {
    Projeto remoto;
    remoto.nome = u"app"_s;
    remoto.caminho = u"/srv/app"_s;
    remoto.onde = u"ssh"_s;
    // The .invalid ending is reserved and does not resolve, so no real machine can be contacted.
    remoto.host = u"servidor.invalid"_s;
    remoto.usuario = u"ana"_s;
    remoto.porta = 22;
    // Built directly and not through painel(), which waits for rows that this host could not
    // deliver.
    ProjetoPainel p(remoto);
    p.show();
    // The refusal holds even though the page's text is handed over, so the text being at hand is
    // not enough for a PHP page.
    apoio::aguardar(
        p.abrirPreviaDoArquivo(u"/srv/app/index.php"_s, DestinoPrevia::chrome, u"<?php echo 1;"_s, true));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(
        u"A prévia PHP precisa de um projeto local neste aparelho. Projetos SSH ou de rede continuam disponíveis no editor."_s))
        << avisos().toStdString();
    // No external editors and no system folder for a server's project.
    EXPECT_FALSE(projeto_painel::podeAbrirEmIde(remoto));
    // Being local is not sufficient: the folder must also exist, and the last check shows the same
    // project accepted once its path is real.
    Projeto sumido = projeto();
    sumido.caminho = raiz + u"/nao-existe"_s;
    EXPECT_FALSE(projeto_painel::podeAbrirEmIde(sumido));
    EXPECT_TRUE(projeto_painel::podeAbrirEmIde(projeto()));
}

TEST_F(AcoesDoItem, AbrirEmStartsTheChosenEditorAtTheFile) {
    QTemporaryDir programas;
    const QString registro = programas.filePath(u"argv.txt"_s);
    const QString lancador = programas.filePath(u"editor"_s);
    {
        QFile f(lancador);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + registro.toUtf8() + "'\n");
        // The file is closed first so that its text is written out, and because Linux refuses to
        // execute a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto p = painel();
    // Opens the menu with a single editor, chooses it and returns the arguments the script
    // recorded. If the menu or the entry is missing it returns an empty list, which also fails the
    // caller's comparison.
    const auto escolher = [&](const IdeExterna& editor, std::optional<QString> arquivo) {
        // The record of the previous launch is removed, or its arguments could be taken for those
        // of this one.
        QFile::remove(registro);
        p->definirEditoresParaTeste({editor});
        bool fim = false;
        auto t = [&]() -> QCoro::Task<> {
            co_await p->abrirEmIde(p.get(), arquivo);
            fim = true;
        }();
        MenuAberto* aberto = nullptr;
        EXPECT_TRUE(
            apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
        if (!aberto) return QStringList();
        EXPECT_TRUE(aberto->cartao()->findChild<QWidget*>(u"pasta-sistema"_s));
        QWidget* item = aberto->cartao()->findChild<QWidget*>(u"ide-"_s + editor.id);
        EXPECT_TRUE(item);
        if (!item) return QStringList();
        QTest::mouseClick(item, Qt::LeftButton);
        EXPECT_TRUE(apoio::girarAte([&] { return fim; }));
        // The script runs as a separate process, so its record can appear after the panel's own
        // work is over.
        EXPECT_TRUE(apoio::girarAte([&] { return QFileInfo(registro).size() > 0; }, 10'000));
        return QString::fromUtf8(ler(registro)).split(u'\n', Qt::SkipEmptyParts);
    };
    // Both editors point at the same script, so any difference in the arguments comes from these
    // descriptions. This one gets the folder and then the file behind "--goto"; zed gets the
    // folder and the file with no options.
    const IdeExterna codigo{u"vscode"_s, u"Visual Studio Code"_s, lancador, {}, true};
    EXPECT_EQ(escolher(codigo, em(u"src/main.py"_s)),
              (QStringList{u"--reuse-window"_s, raiz, u"--goto"_s, em(u"src/main.py"_s)}));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Projeto aberto no Visual Studio Code"_s))
        << avisos().toStdString();
    const IdeExterna zed{u"zed"_s, u"Zed"_s, lancador, {}, false};
    EXPECT_EQ(escolher(zed, em(u"src/main.py"_s)), (QStringList{raiz, em(u"src/main.py"_s)}));
    // Without a file given, the editor's open file; none open, only the folder.
    EXPECT_EQ(escolher(zed, std::nullopt), (QStringList{raiz}));
    apoio::aguardar(p->editarArquivo(em(u"a.txt"_s)));
    EXPECT_EQ(escolher(codigo, std::nullopt),
              (QStringList{u"--reuse-window"_s, raiz, u"--goto"_s, em(u"a.txt"_s)}));

    // "Abrir pasta no sistema" and "Mostrar na pasta" hand the folder to the desktop; a refusal says so.
    QList<QUrl> entregues;
    bool aceita = true;
    // Replaces handing addresses to the desktop, so no file manager opens. The answer is read from
    // a variable, which lets the last part turn the same handler into a refusal.
    apoio::abrirCom([&](const QUrl& url) {
        entregues << url;
        return aceita;
    });
    bool fim = false;
    auto t = [&]() -> QCoro::Task<> {
        co_await p->abrirEmIde(p.get());
        fim = true;
    }();
    MenuAberto* aberto = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return (aberto = p->window()->findChild<MenuAberto*>()) != nullptr; }));
    QTest::mouseClick(aberto->cartao()->findChild<QWidget*>(u"pasta-sistema"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    apoio::aguardar(p->alternarPasta(em(u"src"_s)));
    apoio::aguardar(p->acaoItem(em(u"src/main.py"_s), AcaoItem::mostrarNaPasta));
    // The first address is the project's root and the second is src, so for a file it is the
    // parent folder that is handed over and not the file.
    EXPECT_EQ(entregues, (QList<QUrl>{QUrl::fromLocalFile(raiz), QUrl::fromLocalFile(em(u"src"_s))}));
    aceita = false;
    AvisoNoTopo::esconderAvisos();
    p->abrirPastaNoSistema();
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Não consegui abrir a pasta"_s))
        << avisos().toStdString();
    // Puts the desktop's own handler back, as the one set above refers to local variables that end
    // with this test.
    apoio::abrirPeloDesktop();
}

TEST_F(AcoesDoItem, ALocalFileIsSavedFromItselfAndALinkOutOfTheProjectIsNot) {
    auto p = painel();
    QTemporaryDir destino;
    QString sugerido;
    // Takes the place of the save dialog: it notes the suggested name and answers with a fixed
    // path.
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString s) -> std::optional<QString> {
        sugerido = s;
        return destino.filePath(u"copia.py"_s);
    };
    apoio::aguardar(p->baixarItem(em(u"test_api.py"_s)));
    EXPECT_EQ(ler(destino.filePath(u"copia.py"_s)), "def test_x():\n    assert True\n");
    // Only the end is compared, so the suggestion may have a folder in front of the name.
    EXPECT_TRUE(sugerido.endsWith(u"test_api.py"_s)) << sugerido.toStdString();

    // A link from the project to a file outside it: refused, nothing copied.
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.filePath(u"segredo.txt"_s), "segredo\n");
    // The link's own path is inside the project while its target is not. Looking at the path alone
    // would accept it, so the target has to be resolved.
    ASSERT_TRUE(QFile::link(fora.filePath(u"segredo.txt"_s), em(u"atalho.txt"_s)));
    apoio::aguardar(p->recarregarRaiz());
    // The first copy is removed, so a file found at this path afterwards could come from nothing
    // but the refused download.
    QFile::remove(destino.filePath(u"copia.py"_s));
    AvisoNoTopo::esconderAvisos();
    apoio::aguardar(p->baixarItem(em(u"atalho.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(destino.filePath(u"copia.py"_s)));
    // The reason that follows the colon is left open; the test fixes the beginning of the message.
    EXPECT_TRUE(avisos().startsWith(u"Não consegui baixar o arquivo: "_s)) << avisos().toStdString();
}
