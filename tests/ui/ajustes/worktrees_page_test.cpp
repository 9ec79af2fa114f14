/*
 * Checks the settings page for isolated work areas against real git repositories in temporary
 * folders. The fixture stores a root folder, creates repositories in it and opens the page with
 * its question and its folder opener replaced by functions that count and record. The tests then
 * use the page's fields and buttons, wait until it has finished loading, and compare its widgets
 * with the store and the disk. Repositories have to exist before the page is opened or reloaded,
 * because that is when the list is read. The last two tests reach the page through the settings
 * hub instead.
 */
#include "ui/ajustes/worktrees_page.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/isolamento/isolamento_git.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The page over a root of real repositories: marked clean and dirty areas and, where a test
// wants one, a folder of the person's own.
class PaginaDasWorktrees : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The canonical path is used because the tests compare paths as text: a temporary folder
        // reached through a symbolic link would otherwise have two spellings.
        raiz = QFileInfo(raizes.path()).canonicalFilePath() + u"/areas"_s;
        QDir().mkpath(raiz);
        ASSERT_TRUE(aguardar(servicos::store().setRaizWorktrees(raiz)));
    }
    // The page is deleted while the base fixture's state still stands, and the events left over
    // run before that state goes. A test that never called abrir() leaves the pointer null, and
    // deleting null does nothing.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        delete pagina;
        girar();
        TurnoDoDono::TearDown();
    }
    // Creates a repository with one committed file, so it starts clean, and returns its path. The
    // mark is put last and only when asked for; em replaces the configured root as the parent
    // folder. area("limpa") gives a marked repository at the root followed by "/limpa".
    QString area(const QString& nome, bool marcada = true, const QString& em = {}) {
        const QString c = (em.isEmpty() ? raiz : em) + u'/' + nome;
        apoio::escreverArquivo(c + u"/a.txt"_s, "a");
        apoio::git(c, {u"init"_s, u"-q"_s});
        apoio::git(c, {u"add"_s, u"."_s});
        apoio::git(c, {u"commit"_s, u"-q"_s, u"-m"_s, u"x"_s});
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions that return void.
        if (marcada) EXPECT_TRUE(aguardar(IsolamentoGit::marcarAreaParaTeste(c)));
        return c;
    }
    void abrir() {
        pagina = new WorktreesPage;
        // The answer is read from confirmar when the question is asked, so a test can change it
        // between two clicks on the same page.
        pagina->confirmarRemocao = [this](QWidget*) -> QCoro::Task<bool> {
            ++perguntas;
            co_return confirmar;
        };
        // Records the path and reports success, so no file manager is started.
        pagina->abrirPasta = [this](const QString& c) {
            abertas << c;
            return true;
        };
        pagina->resize(760, 720);
        pagina->show();
        // The rows are there only after loading ends. A fatal failure here leaves just this
        // helper; the calling test goes on.
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    }
    // Rows are named after their folder. The result is null when the area is not listed, which the
    // tests use to see that a removed one is gone.
    QWidget* linha(const QString& nome) const { return pagina->findChild<QWidget*>(u"area-"_s + nome); }
    // Saving makes the page load again, so both the task and the reload are waited for before
    // widgets are looked up.
    void salvar() {
        aguardar(pagina->salvar());
        ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    }

    // Holds every repository of a test and is deleted from the disk together with the fixture.
    QTemporaryDir raizes;
    QString raiz;
    WorktreesPage* pagina = nullptr;
    bool confirmar = true;
    int perguntas = 0;
    QStringList abertas;
};

} // namespace

TEST_F(PaginaDasWorktrees, TheLimitIsSavedAsAWholeNumberFromOneToAHundred) {
    abrir();
    // Zero, a negative number and plain text all end as 15, a number above the range is brought
    // down to 100, and blanks around a number are ignored. The three unusable entries run first,
    // before a valid one has been stored.
    for (const auto& [digitado, guardado] : QList<std::pair<QString, qint64>>{
             {u"0"_s, 15}, {u"-3"_s, 15}, {u"abc"_s, 15}, {u"500"_s, 100}, {u" 7 "_s, 7}, {u"1"_s, 1}}) {
        pagina->campoDoLimite()->setText(digitado);
        salvar();
        EXPECT_EQ(servicos::store().worktreesLimite(), guardado) << digitado.toStdString();
        // The field is rewritten with what was stored: after typing 500 it reads 100.
        EXPECT_EQ(pagina->campoDoLimite()->text(), QString::number(guardado)) << digitado.toStdString();
    }
    // The switches store at once.
    auto* buscar = pagina->findChild<QAbstractButton*>(u"buscar-upstream"_s);
    EXPECT_TRUE(buscar->isChecked());
    // There is no salvar() after this click: the switch has to reach the store by itself.
    QTest::mouseClick(buscar, Qt::LeftButton);
    girar();
    EXPECT_FALSE(servicos::store().worktreesBuscarUpstream());
}

TEST_F(PaginaDasWorktrees, OnlyACleanMarkedAreaCanBeRemovedAndOneThatChangedIsKept) {
    const QString limpa = area(u"limpa"_s);
    const QString suja = area(u"suja"_s);
    // An untracked file is enough to make the area count as changed.
    apoio::escreverArquivo(suja + u"/novo.txt"_s, "mudou");
    // Still clean when the page reads it, so its row gets a remove button; the last part of the
    // test depends on that.
    const QString mudara = area(u"mudara"_s);
    abrir();
    EXPECT_EQ(pagina->findChild<QLabel*>(u"titulo-das-areas"_s)->text(), u"Áreas neste computador · 3"_s);
    ASSERT_TRUE(linha(u"suja"_s));
    EXPECT_FALSE(linha(u"suja"_s)->findChild<QToolButton*>(u"remover-area"_s)) << "a preserved area";
    EXPECT_EQ(linha(u"suja"_s)->findChild<QLabel*>(u"estado"_s)->text(), u"Preservada"_s);
    EXPECT_EQ(linha(u"limpa"_s)->findChild<QLabel*>(u"estado"_s)->text(), u"Limpa"_s);
    girar();
    EXPECT_TRUE(linha(u"limpa"_s)->isVisible());
    apoio::salvarCaptura(pagina, u"worktrees_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The first page is deleted before abrir() overwrites the pointer, so TearDown() has just one
    // page to delete. The counters live in the fixture and carry over to the new page.
    delete pagina;
    abrir();
    girar();
    apoio::salvarCaptura(pagina, u"worktrees_escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    // Opening a folder hands its path over.
    linha(u"limpa"_s)->findChild<QToolButton*>(u"abrir-area"_s)->click();
    EXPECT_EQ(abertas, QStringList{limpa});

    // Refused at the question: nothing goes.
    confirmar = false;
    linha(u"limpa"_s)->findChild<QToolButton*>(u"remover-area"_s)->click();
    girar();
    // The question was asked once, and the answer no kept the folder on the disk.
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(QFileInfo::exists(limpa));
    confirmar = true;
    linha(u"limpa"_s)->findChild<QToolButton*>(u"remover-area"_s)->click();
    // Both conditions are needed: the folder can vanish before the list has been read again, and
    // until then its row would still be found.
    ASSERT_TRUE(apoio::girarAte([&] { return !QFileInfo::exists(limpa) && !pagina->carregando(); }));
    EXPECT_FALSE(linha(u"limpa"_s));

    // Dirtied after the list was read: kept, and said so.
    apoio::escreverArquivo(mudara + u"/a.txt"_s, "outra coisa");
    // The button exists because the row was drawn while the area was clean. The removal therefore
    // has to look at the area again at the click instead of relying on the list.
    linha(u"mudara"_s)->findChild<QToolButton*>(u"remover-area"_s)->click();
    ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"A área mudou e foi preservada."_s});
    EXPECT_TRUE(QFileInfo::exists(mudara + u"/a.txt"_s));
}

TEST_F(PaginaDasWorktrees, ARootHoldingThePersonsOwnFoldersIsRefusedAndItsFoldersAreNeverOffered) {
    // A folder of the person's own work, clean and unmarked, inside the configured root.
    area(u"meu-projeto"_s, false);
    abrir();
    ASSERT_TRUE(linha(u"meu-projeto"_s));
    // Being clean is not enough: without the mark the area gets no remove button and shows the
    // same state as a changed one.
    EXPECT_FALSE(linha(u"meu-projeto"_s)->findChild<QToolButton*>(u"remover-area"_s));
    EXPECT_EQ(linha(u"meu-projeto"_s)->findChild<QLabel*>(u"estado"_s)->text(), u"Preservada"_s);

    // Pointing the root at a folder of repositories is refused; the stored root stays.
    const QString codigo = QFileInfo(raizes.path()).canonicalFilePath() + u"/codigo"_s;
    // This repository lies beside the configured root, not in it, so the folder "codigo" holds
    // something unmarked when it is proposed as the new root.
    area(u"app"_s, false, codigo);
    pagina->campoDaRaiz()->setText(codigo);
    salvar();
    EXPECT_EQ(servicos::store().raizWorktrees(), raiz);
    // After the refusal the field goes back to the stored root, so it does not show a folder that
    // is not in use.
    EXPECT_EQ(pagina->campoDaRaiz()->text(), raiz);
    EXPECT_EQ(
        AvisoNoTopo::avisosVisiveis(),
        QStringList{u"Esta pasta tem pastas que não são áreas do Lumora. Escolha uma pasta vazia ou usada só "
                    u"pelo Lumora."_s});
    AvisoNoTopo::esconderAvisos();

    // An empty folder, typed with blanks around it, is taken trimmed.
    const QString vazia = QFileInfo(raizes.path()).canonicalFilePath() + u"/vazia"_s;
    QDir().mkpath(vazia);
    pagina->campoDaRaiz()->setText(u"  "_s + vazia + u"  "_s);
    salvar();
    EXPECT_EQ(servicos::store().raizWorktrees(), vazia);
    EXPECT_TRUE(pagina->findChild<QLabel*>(u"sem-areas"_s));

    // Chosen with the picker, starting at the folder in use.
    const QString escolhida = QFileInfo(raizes.path()).canonicalFilePath() + u"/escolhida"_s;
    QDir().mkpath(escolhida);
    QString inicio;
    // Stands in for the folder dialog: it notes the folder it was told to start at and answers
    // with a fixed choice.
    pagina->escolherPasta = [&inicio, escolhida](QWidget*,
                                                 QString de) -> QCoro::Task<std::optional<QString>> {
        inicio = de;
        co_return escolhida;
    };
    aguardar(pagina->escolherRaiz());
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    EXPECT_EQ(inicio, vazia);
    // The chosen folder is stored by escolherRaiz() itself, with no separate call to salvar().
    EXPECT_EQ(servicos::store().raizWorktrees(), escolhida);

    // The default: an empty field, the default folder as its placeholder.
    aguardar(pagina->restaurarPadrao());
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    EXPECT_EQ(servicos::store().raizWorktrees(), QString());
    // Only the end of the placeholder is compared, since the folders above it depend on the
    // machine.
    EXPECT_TRUE(pagina->campoDaRaiz()->placeholderText().endsWith(u"/areas_de_tarefa"_s))
        << pagina->campoDaRaiz()->placeholderText().toStdString();
}

TEST_F(PaginaDasWorktrees, TheSettingsHubOpensIt) {
    Navegador nav;
    auto* hub = new SettingsPage(u"conta"_s);
    nav.definirInicio(hub);
    nav.resize(1000, 800);
    nav.show();
    auto* botao = hub->findChild<QPushButton*>(u"abrirWorktrees"_s);
    ASSERT_TRUE(botao);
    EXPECT_EQ(botao->text(), u"Isolamento de tarefas"_s);
    QTest::mouseClick(botao, Qt::LeftButton);
    auto* p = qobject_cast<WorktreesPage*>(nav.paginaAtual());
    ASSERT_TRUE(p);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->carregando(); }));
    // Leaving through the page's own button must uncover the same hub, not a new one, hence the
    // comparison by pointer.
    p->findChild<QToolButton*>(u"voltar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return nav.paginaAtual() == hub; }));
}

// Reached from the settings hub, the page says whether code turns really work in an isolated
// area: off by default (the AI edits the project in place), and its switch turns the safe mode
// on and off, in the person's language, light and dark.
TEST_F(PaginaDasWorktrees, ThePageSaysWhetherIsolationIsOnAndSwitchesIt) {
    // The loop below relies on this starting state, as its first pass expects the switch to be
    // off.
    ASSERT_FALSE(servicos::store().isolamentoGit()) << "off when never set";
    for (const bool escuro : {false, true})
        for (const char* codigo : {"pt", "en"}) {
            SCOPED_TRACE(std::string(codigo) + (escuro ? " dark" : " light"));
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            Idioma::aplicar(QString::fromLatin1(codigo));
            Navegador nav;
            auto* hub = new SettingsPage(u"conta"_s);
            nav.definirInicio(hub);
            nav.resize(1000, 800);
            nav.show();
            QTest::mouseClick(hub->findChild<QPushButton*>(u"abrirWorktrees"_s), Qt::LeftButton);
            auto* p = qobject_cast<WorktreesPage*>(nav.paginaAtual());
            ASSERT_TRUE(p);
            ASSERT_TRUE(apoio::girarAte([&] { return !p->carregando(); }));
            auto* estado = p->findChild<QLabel*>(u"estado-do-isolamento"_s);
            auto* chave = p->findChild<Interruptor*>(u"isolamento-git"_s);
            ASSERT_TRUE(estado && chave);
            EXPECT_TRUE(estado->isVisible());
            EXPECT_FALSE(chave->isChecked());
            EXPECT_EQ(estado->text(),
                      idioma::t(u"Isso vale com o modo seguro ligado. Agora ele está desligado: a "
                                u"IA edita direto no projeto."_s));
            // The comparison above uses idioma::t() for the expected text, so it would also hold
            // if the phrase had no English translation. This literal beginning shows that the
            // translation exists.
            if (QByteArray(codigo) == "en")
                EXPECT_TRUE(estado->text().startsWith(u"This applies"_s)) << estado->text().toStdString();
            apoio::salvarCaptura(&nav,
                                 u"worktrees_isolamento_desligado_%1_%2"_s.arg(QString::fromLatin1(codigo))
                                     .arg(escuro ? u"escuro"_s : u"claro"_s));
            QTest::mouseClick(chave, Qt::LeftButton);
            ASSERT_TRUE(apoio::girarAte([] { return servicos::store().isolamentoGit(); }));
            // The label is waited for apart from the store, because it may be rewritten only after
            // the value is saved.
            ASSERT_TRUE(apoio::girarAte([&] {
                return estado->text() ==
                       idioma::t(
                           u"O modo seguro está ligado: cada tarefa de Código trabalha numa área isolada."_s);
            }));
            EXPECT_TRUE(chave->isChecked());
            apoio::salvarCaptura(&nav, u"worktrees_isolamento_ligado_%1_%2"_s.arg(QString::fromLatin1(codigo))
                                           .arg(escuro ? u"escuro"_s : u"claro"_s));
            // Each pass has to end with the mode off and stored so, since the next one builds a
            // new page on the same store and expects the switch unchecked.
            QTest::mouseClick(chave, Qt::LeftButton);
            ASSERT_TRUE(apoio::girarAte([] { return !servicos::store().isolamentoGit(); }));
        }
    apoio::refazerIdioma();
    tema::aplicar(tema::Modo::claro, 1.0);
}
