// Isolated work areas against real git repositories in temporary folders.

#include "core/isolamento/isolamento_git.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/impressao.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/permissoes/contexto_de_edicao.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;
using apoio::git;

// Gives each test its own temporary folder with a small committed repository and a separate root
// for areas. Tests shape a project on disk, run the setup through `preparar`, then compare the
// returned area with the project it came from. The setup must leave that project as it was, so
// several tests also check the repository's status afterwards. Tests that need an edit hook, other
// flags or another area root call `IsolamentoGit::preparar` directly.
class Isolamento : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    // Both are only paths until something is written there. SetUp creates the repository but not
    // the area root.
    QString repo, areas;

    void SetUp() override {
        repo = pasta.path() + u"/repo"_s;
        areas = pasta.path() + u"/areas"_s;
        apoio::criarRepositorio(repo);
    }
    // Carries an alias on purpose, so a test can see that the area's own project drops it. The
    // location field keeps its default; the remote cases set it themselves.
    Projeto projeto(const QString& caminho) const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = caminho;
        p.apelido = u"meu app"_s;
        return p;
    }
    // Waits for the setup to finish. A project that can have no area gives null, while a setup
    // that stops throws, so a caller has to handle both.
    std::shared_ptr<AreaIsoladaDeTarefa> preparar(const Projeto& p, const QString& tarefa = u"msg-1"_s) {
        return apoio::aguardar(
            IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, tarefa, true, 15, true, areas));
    }
};

TEST_F(Isolamento, ACleanRepositoryGetsADetachedWorktreeOfItsHead) {
    const auto area = preparar(projeto(repo));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->tipo(), u"worktree"_s);
    EXPECT_EQ(area->destino(), u"app"_s);
    // The area's path is built from the resolved root, so the temporary folder is resolved too
    // before comparing. The added slash keeps a sibling whose name merely starts the same from
    // passing.
    EXPECT_TRUE(area->caminho().startsWith(QFileInfo(areas).canonicalFilePath() + u'/'));
    EXPECT_EQ(area->rotulo(), QFileInfo(area->caminho()).fileName());
    EXPECT_TRUE(area->rotulo().startsWith(u"msg-1-"_s));

    // The tools run against the area: same project, the area's folder, no alias.
    const Projeto p = area->projeto();
    EXPECT_EQ(p.nome, u"app"_s);
    EXPECT_EQ(p.caminho, area->caminho());
    EXPECT_TRUE(p.apelido.isEmpty());

    QFile main(area->caminho() + u"/src/main.c"_s);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    EXPECT_EQ(main.readAll(), "int main(void) { return 0; }\n");
    EXPECT_FALSE(QFile::exists(area->caminho() + u"/local.txt"_s)) << "only what git tracks";
    // Both sides ask git, so the area stands on the very commit the project has checked out, not
    // just on equal files.
    EXPECT_EQ(git(area->caminho(), {u"rev-parse"_s, u"HEAD"_s}), git(repo, {u"rev-parse"_s, u"HEAD"_s}));
    EXPECT_TRUE(git(repo, {u"worktree"_s, u"list"_s}).contains(area->caminho()));
    EXPECT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString()) << "the real project is untouched";

    // Text written by a task names files in the area. `noProjetoReal` swaps that prefix for the
    // project's resolved path, so "Editei <area>/src/main.c" becomes "Editei <repo>/src/main.c".
    const QString real = QFileInfo(repo).canonicalFilePath();
    EXPECT_EQ(area->noProjetoReal(u"Editei "_s + area->caminho() + u"/src/main.c"_s),
              u"Editei "_s + real + u"/src/main.c"_s);
    EXPECT_EQ(area->noProjetoReal(QString()), QString());
}

TEST_F(Isolamento, EachFolderGetsTheAreaItCanHave) {
    const QString semGit = pasta.path() + u"/solta"_s;
    escreverArquivo(semGit + u"/a.txt"_s, "a");
    const QString vazio = pasta.path() + u"/vazio"_s;
    QDir().mkpath(vazio);
    // Initialised but never committed: HEAD names no commit yet, so a worktree has nothing to
    // start from.
    git(vazio, {u"init"_s, u"-q"_s});
    const QString sujo = pasta.path() + u"/sujo"_s;
    apoio::criarRepositorio(sujo);
    escreverArquivo(sujo + u"/src/main.c"_s, "mudou\n");
    const QString novo = pasta.path() + u"/novo"_s;
    apoio::criarRepositorio(novo);
    escreverArquivo(novo + u"/novo.c"_s, "x\n");
    // Both remote projects point at the same clean repository as the first case, so only the
    // location can be what denies them an area.
    Projeto ssh = projeto(repo);
    ssh.onde = u"ssh"_s;
    Projeto rede = projeto(repo);
    rede.onde = u"rede"_s;
    struct Caso {
        const char* nome;
        Projeto projeto;
        QString tipo; // empty: no area
    };
    // A worktree holds only committed content, so it is given just when HEAD says everything about
    // the folder. Untracked files, pending edits, a sub-folder or no git at all lead to a copy. A
    // repository without a commit, a missing folder or a project elsewhere gets no area.
    const Caso casos[] = {
        {"a clean top-level repository", projeto(repo), u"worktree"_s},
        {"not a repository", projeto(semGit), u"cofre"_s},
        {"a sub-folder of a repository", projeto(repo + u"/src"_s), u"cofre"_s},
        {"an untracked file", projeto(novo), u"cofre"_s},
        {"uncommitted changes", projeto(sujo), u"cofre"_s},
        {"a repository without a commit", projeto(vazio), QString()},
        {"a missing folder", projeto(pasta.path() + u"/nada"_s), QString()},
        {"an ssh project", ssh, QString()},
        {"a network project", rede, QString()},
    };
    // All cases use the same task id and area root, so their folders stay apart only through the
    // project and time parts of the name.
    for (const auto& c : casos) {
        const auto area = preparar(c.projeto);
        EXPECT_EQ(area ? area->tipo() : QString(), c.tipo) << c.nome;
        if (area) EXPECT_EQ(area->projeto().caminho, area->caminho()) << c.nome;
    }
    // The real folders are as they were.
    EXPECT_EQ(git(sujo, {u"status"_s, u"--porcelain=v1"_s}), u"M src/main.c"_s);
    EXPECT_EQ(git(novo, {u"status"_s, u"--porcelain=v1"_s}), u"?? novo.c"_s);
}

TEST_F(Isolamento, AWorktreeTakesTheBytesAndBitsThePersonHasOnDisk) {
    // The person's checkout wrote CRLF (autocrlf was on); the repository now says "input", so
    // a fresh checkout writes LF while the person's status stays clean.
    git(repo, {u"config"_s, u"core.autocrlf"_s, u"true"_s});
    // Written with LF and committed as LF. "igual.txt" is never checked out again, so it keeps LF
    // on disk while the other two files turn to CRLF below.
    escreverArquivo(repo + u"/texto.txt"_s, "um\ndois\n");
    escreverArquivo(repo + u"/igual.txt"_s, "igual\n");
    escreverArquivo(repo + u"/pasta ç/ação.txt"_s, "três\n");
    git(repo, {u"add"_s, u"."_s});
    git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"textos"_s});
    // The files must be gone first: git leaves a file alone when the index says it is up to date,
    // and the CRLF version would never be written.
    QFile::remove(repo + u"/texto.txt"_s);
    QFile::remove(repo + u"/pasta ç/ação.txt"_s);
    git(repo, {u"checkout"_s, u"--"_s, u"texto.txt"_s, u"pasta ç/ação.txt"_s});
    // With "input", git turns CRLF into LF when staging but converts nothing on checkout. The 10
    // bytes on disk therefore still match the 8-byte blob, and status stays clean.
    git(repo, {u"config"_s, u"core.autocrlf"_s, u"input"_s});
    QFile disco(repo + u"/texto.txt"_s);
    ASSERT_TRUE(disco.open(QIODevice::ReadOnly));
    ASSERT_EQ(disco.readAll(), "um\r\ndois\r\n");
    ASSERT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString());

    // The cast is also a check: a copy would come back as null and end the test at the next line.
    const auto area = std::dynamic_pointer_cast<AreaIsoladaGit>(preparar(projeto(repo)));
    ASSERT_TRUE(area);
    QFile t(area->caminho() + u"/texto.txt"_s);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "um\r\ndois\r\n");
    QFile acentuado(area->caminho() + u"/pasta ç/ação.txt"_s);
    ASSERT_TRUE(acentuado.open(QIODevice::ReadOnly));
    EXPECT_EQ(acentuado.readAll(), "três\r\n") << "an accented name is read whole from the -z listing";
    // The area's index must still produce HEAD's tree although its files now hold CRLF. If the
    // bytes on disk had been staged unconverted, the blobs and so the tree would differ.
    EXPECT_EQ(git(area->caminho(), {u"write-tree"_s}), git(repo, {u"rev-parse"_s, u"HEAD^{tree}"_s}));
    EXPECT_EQ(git(area->caminho(), {u"status"_s, u"--porcelain=v1"_s}), QString());
    const QString real = QFileInfo(repo).canonicalFilePath();
    EXPECT_EQ(area->commitBase(), git(repo, {u"rev-parse"_s, u"HEAD"_s}));
    // Each snapshot is keyed by absolute path under its own root: the resolved project here, the
    // area in the next check. Looking up one with the other's path finds nothing.
    EXPECT_EQ(area->fotoDoProjeto().conteudos.value(real + u"/texto.txt"_s), "um\r\ndois\r\n");
    EXPECT_EQ(area->fotoDaArea().conteudos.value(area->caminho() + u"/texto.txt"_s), "um\r\ndois\r\n");
    EXPECT_TRUE(area->modosDoProjeto().contains(real + u"/igual.txt"_s));
}

TEST_F(Isolamento, AnExecutableBitOnDiskReachesTheWorktree) {
    escreverArquivo(repo + u"/rodar.sh"_s, "echo oi\n");
    git(repo, {u"add"_s, u"."_s});
    git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"script"_s});
    // With this off, git ignores the executable bit: the change below leaves status clean, and a
    // plain checkout would give the script no such bit. It can only reach the area by being taken
    // from disk.
    git(repo, {u"config"_s, u"core.fileMode"_s, u"false"_s});
    QFile::setPermissions(repo + u"/rodar.sh"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(git(repo, {u"status"_s, u"--porcelain=v1"_s}), QString());
    const auto area = preparar(projeto(repo));
    ASSERT_TRUE(area);
    // The mask keeps the owner's three bits (0x4000 read, 0x2000 write, 0x1000 execute), so group
    // and other bits, which depend on the umask, don't matter.
    EXPECT_EQ(QFileInfo(area->caminho() + u"/rodar.sh"_s).permissions() & 0x7000, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Isolamento, EditingTheProjectDuringSetupStopsIt) {
    int chamadas = 0;
    Zona zona;
    // The setup calls this function at its checks. It captures locals by reference, which holds
    // because the wait below ends before they go out of scope.
    zona.edicao = std::make_shared<const ContextoDeEdicao>(nullptr, [&] {
        // The first check comes right after the project's snapshot.
        if (++chamadas == 1) escreverArquivo(repo + u"/src/main.c"_s, "int main(void) { return 1; }\n");
    });
    try {
        apoio::aguardar(IsolamentoGit::preparar(apoio::acessoDoProcesso(), projeto(repo), u"msg-1"_s, false,
                                                15, false, areas, zona));
        ADD_FAILURE() << "expected the setup to stop";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"checkpoint_project_changed_during_setup"_s);
    }
    // The edit was made in the first call, so a later check must have run before the setup
    // stopped.
    EXPECT_GT(chamadas, 1);
}

TEST_F(Isolamento, AlignmentPastItsDeadlineStops) {
    // Time now moves only when the test moves it, so the deadline can't pass early on a slow
    // machine.
    auto& relogio = relogio::RelogioManual::instalar();
    int chamadas = 0;
    Zona zona;
    // The clock jumps past the 45 seconds once the worktree was added and alignment began.
    zona.edicao = std::make_shared<const ContextoDeEdicao>(nullptr, [&] {
        // One millisecond beyond the limit, and only on the second call; on the first the worktree
        // isn't there yet.
        if (++chamadas == 2) relogio.avancar(45'001);
    });
    try {
        apoio::aguardar(IsolamentoGit::preparar(apoio::acessoDoProcesso(), projeto(repo), u"msg-1"_s, false,
                                                15, false, areas, zona));
        ADD_FAILURE() << "expected the deadline";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"checkpoint_setup_timeout"_s);
    }
    // Reached after a failure too, since ADD_FAILURE records and goes on. Later tests in the
    // process need the real clock back.
    relogio::RelogioManual::desinstalar();
}

TEST_F(Isolamento, FetchesTheRemotesBeforeTheWorktreeIsMade) {
    const QString remoto = pasta.path() + u"/remoto.git"_s;
    git(pasta.path(), {u"clone"_s, u"-q"_s, u"--bare"_s, repo, remoto});
    // The remote is added but not fetched, so the repository has no remote-tracking ref yet. The
    // one read at the end can only come from a fetch made by the setup.
    git(repo, {u"remote"_s, u"add"_s, u"origin"_s, remoto});
    // The remote moves on from another clone.
    const QString outro = pasta.path() + u"/outro"_s;
    git(pasta.path(), {u"clone"_s, u"-q"_s, remoto, outro});
    escreverArquivo(outro + u"/b.txt"_s, "b");
    git(outro, {u"add"_s, u"."_s});
    git(outro, {u"commit"_s, u"-q"_s, u"-m"_s, u"b"_s});
    // Pushes to the branch of the same name, moving the bare remote one commit ahead of what the
    // project knows.
    git(outro, {u"push"_s, u"-q"_s, u"origin"_s, u"HEAD"_s});
    const QString novo = git(outro, {u"rev-parse"_s, u"HEAD"_s});

    ASSERT_TRUE(preparar(projeto(repo)));
    EXPECT_EQ(git(repo, {u"rev-parse"_s, u"refs/remotes/origin/main"_s}), novo);
}

TEST_F(Isolamento, ACopyLeavesOutLinksGeneratedFoldersAndAllButTheNotes) {
    const QString p = pasta.path() + u"/proj"_s;
    escreverArquivo(p + u"/a.txt"_s, "a");
    escreverArquivo(p + u"/.lumora/notas.md"_s, "minhas notas\n");
    escreverArquivo(p + u"/.lumora/checkpoints/x.json"_s, "{}");
    escreverArquivo(p + u"/node_modules/m/index.js"_s, "x");
    escreverArquivo(p + u"/src/build/gerado.o"_s, "x");
    escreverArquivo(p + u"/src/ação.c"_s, "ç");
    escreverArquivo(pasta.path() + u"/fora.txt"_s, "fora");
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora.txt"_s, p + u"/link.txt"_s));
    // Points at the folder that holds both the project and the area root. Following it would lead
    // the copy back into the project and into its own output.
    ASSERT_TRUE(QFile::link(pasta.path(), p + u"/pasta-link"_s));
    QFile::setPermissions(p + u"/a.txt"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const auto area = std::dynamic_pointer_cast<AreaIsoladaCopia>(preparar(projeto(p)));
    ASSERT_TRUE(area);
    EXPECT_EQ(area->tipo(), u"cofre"_s);
    const QString c = area->caminho();
    EXPECT_TRUE(QFile::exists(c + u"/.lumora/notas.md"_s));
    EXPECT_FALSE(QFile::exists(c + u"/.lumora/checkpoints"_s));
    EXPECT_FALSE(QFile::exists(c + u"/node_modules"_s));
    EXPECT_FALSE(QFile::exists(c + u"/src/build"_s));
    EXPECT_TRUE(QFile::exists(c + u"/src/ação.c"_s));
    // `exists` follows a link and says false for a broken one, so `isSymLink` is asked as well to
    // rule out a copied link.
    EXPECT_FALSE(QFileInfo(c + u"/link.txt"_s).exists() || QFileInfo(c + u"/link.txt"_s).isSymLink());
    EXPECT_FALSE(QFileInfo(c + u"/pasta-link"_s).exists() || QFileInfo(c + u"/pasta-link"_s).isSymLink());
    EXPECT_TRUE(QFileInfo(c + u"/a.txt"_s).permissions() & QFile::ExeOwner);
    EXPECT_EQ(area->notasIniciais(), std::optional<QString>(u"minhas notas\n"_s));
    QStringList copiados;
    for (const auto& [rel, hash] : area->hashesIniciais()) copiados << rel;
    // Sorted so the comparison doesn't depend on the order in which the folders were walked.
    copiados.sort();
    EXPECT_EQ(copiados, (QStringList{u".lumora/notas.md"_s, u"a.txt"_s, u"src/ação.c"_s}));
    EXPECT_EQ(area->hashesIniciais().first().second.size(), 64);
    // The snapshot repository holds the copy as its one commit, accented name included.
    ASSERT_TRUE(area->comGit());
    EXPECT_EQ(git(c, {u"status"_s, u"--porcelain=v1"_s}), QString());
    // Comparing the whole log proves there is one commit, as a second would add a line. The author
    // is the snapshot's own, not the person's git identity.
    EXPECT_EQ(git(c, {u"log"_s, u"--format=%s|%an"_s}), u"snapshot seguro antes da tarefa|Lumora Snapshot"_s);
    // With -z git prints names as they are; by default it would escape the accented letters and
    // the search would miss.
    EXPECT_TRUE(git(c, {u"ls-files"_s, u"-z"_s}).contains(u"src/ação.c"_s));
}

TEST_F(Isolamento, ACopyNeverCopiesTheAreaRootIntoItself) {
    const QString p = pasta.path() + u"/proj"_s;
    escreverArquivo(p + u"/a.txt"_s, "a");
    const QString dentro = p + u"/areas"_s;
    // Called directly because the fixture's helper always uses the outside root. Here the area
    // lies inside the folder being copied, so a walk that entered it would meet the files it is
    // writing.
    const auto area = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), projeto(p), u"m"_s, false, 15, false, dentro));
    ASSERT_TRUE(area);
    EXPECT_TRUE(QFile::exists(area->caminho() + u"/a.txt"_s));
    EXPECT_FALSE(QFile::exists(area->caminho() + u"/areas"_s));
}

TEST_F(Isolamento, ACopyIgnoresThePersonsGlobalSigningAndHooks) {
    // A home whose git configuration signs every commit with a program that always fails
    // and runs a hook that always fails.
    const QString casa = pasta.path() + u"/casa"_s;
    escreverArquivo(casa + u"/ganchos/pre-commit"_s, "#!/bin/sh\nexit 1\n");
    // Git skips a hook that isn't executable, and then this one would prove nothing.
    QFile::setPermissions(casa + u"/ganchos/pre-commit"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    escreverArquivo(casa + u"/.gitconfig"_s, "[commit]\n\tgpgSign = true\n[gpg]\n\tprogram = /bin/false\n[core]\n\thooksPath = " +
                                                 (casa + u"/ganchos"_s).toUtf8() + "\n");
    const QByteArray antiga = qgetenv("HOME");
    // The environment belongs to the whole process and git children inherit it, so the person's
    // configuration is replaced for every git started until it is put back.
    qputenv("HOME", casa.toUtf8());
    const QString p = pasta.path() + u"/proj"_s;
    escreverArquivo(p + u"/a.txt"_s, "a");
    std::shared_ptr<AreaIsoladaDeTarefa> area;
    try {
        area = preparar(projeto(p));
    } catch (const std::exception& e) {
        // Recorded rather than thrown on, so HOME is restored before the assertion below can end
        // the test.
        ADD_FAILURE() << e.what();
    }
    qputenv("HOME", antiga);
    ASSERT_TRUE(area);
    EXPECT_EQ(git(area->caminho(), {u"log"_s, u"--format=%s"_s}), u"snapshot seguro antes da tarefa"_s);
}

TEST_F(Isolamento, TheThirtyThousandAndFirstFileStopsTheCopyAndLeavesNothing) {
    const QString p = pasta.path() + u"/grande"_s;
    for (int d = 0; d < 30; ++d) {
        const QString sub = p + u"/d"_s + QString::number(d);
        QDir().mkpath(sub);
        // The first folder gets 1,001 files and the other 29 get 1,000 each: 30,001 in all. They
        // are empty, so the count and not the size is what stops the copy.
        for (int i = 0; i < 1000 + (d == 0 ? 1 : 0); ++i) {
            QFile f(sub + u"/f"_s + QString::number(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    try {
        preparar(projeto(p));
        ADD_FAILURE() << "expected the limit";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(),
                  u"Projeto sem Git ultrapassa o teto seguro da área isolada (768 MB ou 30 mil arquivos). "
                  u"Inicialize um repositório Git para usar worktree sem duplicar o projeto inteiro."_s);
    }
    // A stopped copy must take its own folder away. The listing is empty as well when the root was
    // never created.
    EXPECT_TRUE(QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(IgnorarNaCopia, GeneratedFoldersAndTheLumoraFolder) {
    struct Caso {
        const char* caminho;
        // True when the path is left out of the copy.
        bool fora;
    };
    // ".lumora" itself stays so the walk can reach the notes, the one file kept inside it; letter
    // case and backslashes make no difference there. Generated folders match at any depth but with
    // exact case: "a/build" goes, "Build/x" stays.
    const Caso casos[] = {
        {".lumora", false},          {".LUMORA/notas.md", false},  {".lumora\\notas.md", false},
        {".lumora/outra.md", true},  {".lumora/a/notas.md", true}, {"src/node_modules/x", true},
        {"a/build", true},           {"Build/x", false},           {".vscode/settings.json", true},
        {"src/.git/config", true},   {"target", true},             {"src/main.c", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AreaIsoladaCopia::ignorarParaTeste(QString::fromUtf8(c.caminho)), c.fora) << c.caminho;
}

TEST_F(Isolamento, AGitRefusalIsRaisedWithGitsOwnWords) {
    // The time is part of the area's name. With the clock held still, the name worked out below is
    // the one the setup will use.
    relogio::RelogioManual::instalar();
    // The area's folder is already taken: git refuses to add the worktree there.
    const QString nome =
        IsolamentoGit::nomeDaArea(QFileInfo(repo).canonicalFilePath(), u"msg-1"_s, relogio::agoraUs());
    // The file matters: git accepts an existing folder for a worktree when it is empty, and
    // refuses only one with something in it.
    escreverArquivo(areas + u"/"_s + nome + u"/ocupado.txt"_s, "x");
    try {
        preparar(projeto(repo));
        ADD_FAILURE() << "expected git's refusal";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().startsWith(u"Não foi possível criar a área isolada: "_s))
            << e.mensagem().toStdString();
        // The fixed opening is 39 characters long, so more than 40 means some of git's text came
        // after it.
        EXPECT_GT(e.mensagem().size(), 40) << "git's own output follows";
    }
    relogio::RelogioManual::desinstalar();
    // The main worktree is the only one listed, so the refused one was not left registered.
    EXPECT_EQ(git(repo, {u"worktree"_s, u"list"_s}).split(u'\n').size(), 1);
}

TEST(NomeDaArea, SafeIdHashAndTime) {
    const QString a = IsolamentoGit::nomeDaArea(u"/p"_s, u"msg/1 ç"_s, 123);
    const QStringList partes = a.split(u'-');
    // "/", " " and "ç" each become "-": "msg", "1", "", "", hash, time.
    ASSERT_EQ(partes.size(), 6) << a.toStdString();
    // Two of the three hyphens replace the space and the "ç"; the third joins the id to the hash.
    EXPECT_TRUE(a.startsWith(u"msg-1---"_s));
    EXPECT_EQ(partes.at(4).size(), 16);
    EXPECT_EQ(partes.at(5), u"123"_s);
    EXPECT_TRUE(IsolamentoGit::nomeDaArea(u"/p"_s, QString(), 1).startsWith(u"tarefa-"_s));
    // The id is cut to 32 characters, so 40 of them put the first hyphen at index 32. An empty id,
    // one line up, becomes "tarefa".
    EXPECT_EQ(IsolamentoGit::nomeDaArea(u"/p"_s, QString(40, u'x'), 1).indexOf(u'-'), 32);
    // Another project, or a copy of the same one, never shares a name.
    EXPECT_NE(IsolamentoGit::nomeDaArea(u"/q"_s, u"m"_s, 1), IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1));
    EXPECT_NE(IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1, true),
              IsolamentoGit::nomeDaArea(u"/p"_s, u"m"_s, 1));
}

TEST(ResolverRaiz, BlankMeansTheApplicationsOwnFolder) {
    EXPECT_TRUE(IsolamentoGit::resolverRaiz(u"  "_s).endsWith(u"/areas_de_tarefa"_s));
    QTemporaryDir d;
    // Outer spaces are trimmed and "/." is resolved, so " /tmp/x/. " gives "/tmp/x", with any link
    // on the way replaced by its target.
    EXPECT_EQ(IsolamentoGit::resolverRaiz(u" "_s + d.path() + u"/. "_s),
              QFileInfo(d.path()).canonicalFilePath());
}

} // namespace

// Entries swapped after the copy looked at them, as something else writing in the project
// could: a file for a link to a secret outside, a folder for a link to a folder outside, a
// file for a link to another file inside, a file for a FIFO nobody writes to. None is copied
// or followed, the copy does not wait on the FIFO, and the rest arrives.
TEST_F(Isolamento, ACopyNeverFollowsNorWaitsOnAnEntrySwappedAfterItWasLookedAt) {
    const QString p = pasta.path() + u"/proj"_s;
    const QString fora = pasta.path() + u"/fora"_s;
    escreverArquivo(fora + u"/segredo.txt"_s, "segredo de fora\n");
    for (const char* nome :
         {"vira-link.txt", "pasta/b.txt", "vira-irmao.txt", "vira-fila.txt", "fica.txt", "irmao.txt"})
        escreverArquivo(p + u'/' + QString::fromUtf8(nome), "dentro\n");
    // Keyed by path relative to the project, as the hook reports it. Each function makes one swap
    // and says whether it worked.
    const QMap<QString, std::function<bool()>> trocas{
        {u"vira-link.txt"_s,
         [&] {
             return QFile::remove(p + u"/vira-link.txt"_s) &&
                    QFile::link(fora + u"/segredo.txt"_s, p + u"/vira-link.txt"_s);
         }},
        {u"pasta"_s,
         [&] { return QDir(p).rename(u"pasta"_s, u"pasta-antes"_s) && QFile::link(fora, p + u"/pasta"_s); }},
        {u"vira-irmao.txt"_s,
         [&] {
             // The target is inside the project, so checking only that a link stays inside would
             // let this one through. It must be left out as well.
             return QFile::remove(p + u"/vira-irmao.txt"_s) &&
                    QFile::link(u"irmao.txt"_s, p + u"/vira-irmao.txt"_s);
         }},
        {u"vira-fila.txt"_s,
         [&] {
             // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
             // here. A copy that opened it that way would hang the test.
             return QFile::remove(p + u"/vira-fila.txt"_s) &&
                    ::mkfifo(QFile::encodeName(p + u"/vira-fila.txt"_s).constData(), 0600) == 0;
         }},
    };
    QStringList trocados;
    // Runs between the moment the copy looks at an entry and the moment it opens it, the gap in
    // which another program could change it.
    AreaIsoladaCopia::entreOlharEAbrirParaTeste([&](const QString& relativo) {
        // The swap is the last condition, so it runs only for a listed path not yet swapped, and a
        // failed one isn't counted.
        if (trocas.contains(relativo) && !trocados.contains(relativo) && trocas.value(relativo)())
            trocados << relativo;
    });
    const auto area = std::dynamic_pointer_cast<AreaIsoladaCopia>(preparar(projeto(p)));
    // The hook is static and captures this test's locals, so it is cleared before any assertion
    // can leave the function.
    AreaIsoladaCopia::entreOlharEAbrirParaTeste({});
    ASSERT_TRUE(area);
    trocados.sort();
    // All four swaps must have happened; otherwise the checks below would pass without testing
    // anything.
    EXPECT_EQ(trocados,
              (QStringList{u"pasta"_s, u"vira-fila.txt"_s, u"vira-irmao.txt"_s, u"vira-link.txt"_s}));
    QStringList copiados;
    for (const auto& [rel, hash] : area->hashesIniciais())
        copiados << rel;
    copiados.sort();
    // The renamed folder is missing too: "pasta-antes" appeared only after the project's top level
    // had been listed.
    EXPECT_EQ(copiados, (QStringList{u"fica.txt"_s, u"irmao.txt"_s}));
    // Nothing of outside anywhere in the area.
    QDirIterator tudo(area->caminho(), QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (tudo.hasNext()) {
        QFile f(tudo.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_FALSE(f.readAll().contains("segredo de fora")) << f.fileName().toStdString();
    }
    // Looks through a link as well, so it would also catch "pasta" arriving as a link to the
    // outside folder.
    EXPECT_FALSE(QFileInfo::exists(area->caminho() + u"/pasta/segredo.txt"_s));
}
