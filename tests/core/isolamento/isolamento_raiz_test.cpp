// The area root: listing, removing and cleaning up old areas, against real repositories.

#include "core/isolamento/isolamento_git.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/relogio.h"

#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

#include <utime.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;
using apoio::git;

// Sets both the access and the modification time, in whole seconds. The age order of the tests
// rests on this, and creating an entry in a folder renews its modification time, so call this
// after the last write to it. A failed ASSERT leaves only this function; the calling test carries
// on.
void datar(const QString& pasta, qint64 segundos) {
    struct utimbuf t {};
    t.actime = t.modtime = time_t(segundos);
    ASSERT_EQ(::utime(QFile::encodeName(pasta).constData(), &t), 0);
}

// Each test gets its own temporary folder, with the root `areas` inside it and the template
// repository beside it, so the template is never listed as an area.
class RaizDasAreas : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString areas;
    QString modelo;

    void SetUp() override {
        // Resolved first, so that a temporary folder reached through a symbolic link doesn't give
        // paths that differ in text from resolved ones; the tests compare paths as strings.
        areas = QFileInfo(pasta.path()).canonicalFilePath() + u"/areas"_s;
        QDir().mkpath(areas);
    }
    // A clean area as a copy area leaves it: a repository of its own with the mark. The
    // repository is committed once per test and copied for each area.
    QString area(const QString& nome, qint64 quando, bool marcada = true) {
        const QString c = areas + u'/' + nome;
        // Empty only on the first call of a test. Later calls skip the three git commands and just
        // copy the result, which matters for a test that makes over a hundred areas.
        if (modelo.isEmpty()) {
            modelo = QFileInfo(pasta.path()).canonicalFilePath() + u"/modelo"_s;
            escreverArquivo(modelo + u"/a.txt"_s, "a");
            git(modelo, {u"init"_s, u"-q"_s});
            git(modelo, {u"add"_s, u"."_s});
            git(modelo, {u"commit"_s, u"-q"_s, u"-m"_s, u"x"_s});
        }
        // With an error code the copy reports a failure as a failed expectation with its message,
        // instead of throwing out of the test.
        std::error_code erro;
        std::filesystem::copy(QFile::encodeName(modelo).toStdString(), QFile::encodeName(c).toStdString(),
                              std::filesystem::copy_options::recursive, erro);
        EXPECT_FALSE(erro) << erro.message();
        if (marcada) EXPECT_TRUE(apoio::aguardar(IsolamentoGit::marcarAreaParaTeste(c)));
        // Dating comes last, so that neither the copy nor the marking can leave the folder with
        // the present time.
        datar(c, quando);
        return c;
    }
    // Sorted by name, so a test can compare the whole list with one it sorted the same way,
    // whatever the dates are.
    QStringList restantes() const {
        QStringList r = QDir(areas).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        r.sort();
        return r;
    }
};

TEST(QuantasManter, StoredLimitsReadAsACount) {
    // Zero and negative limits fall back to 15, and anything above 100 is cut to 100: -3 gives 15,
    // 500 gives 100, and 1 stays 1.
    const std::pair<qint64, int> casos[] = {{0, 15}, {-3, 15}, {1, 1}, {15, 15}, {100, 100}, {500, 100}};
    for (const auto& [limite, quantas] : casos) EXPECT_EQ(IsolamentoGit::quantasManter(limite), quantas) << limite;
}

TEST_F(RaizDasAreas, CleanUpKeepsTheNewestAndNeverTouchesDirtyOrUnmarkedFolders) {
    // 103 marked clean areas, the oldest first; two old dirty ones; a person's own clean
    // clone, older than all.
    for (int i = 0; i < 103; ++i) area(u"a"_s + QString::number(1000 + i), 1'600'000'000 + i * 10);
    const QString suja1 = area(u"suja1"_s, 1'500'000'000);
    escreverArquivo(suja1 + u"/novo.txt"_s, "mudou");
    const QString suja2 = area(u"suja2"_s, 1'500'000'001);
    escreverArquivo(suja2 + u"/a.txt"_s, "mudou");
    // Adding novo.txt renewed the folder's own modification time. Without dating both again, a
    // dirty area could be listed as the newest, and the test would no longer show that old dirty
    // areas survive.
    datar(suja1, 1'500'000'000);
    datar(suja2, 1'500'000'001);
    area(u"clone-da-pessoa"_s, 1'400'000'000, false);

    const auto lista = apoio::aguardar(IsolamentoGit::listar(areas));
    // 103 marked clean areas, two dirty ones and the clone: the listing also reports what the
    // clean-up must not take.
    ASSERT_EQ(lista.size(), 106);
    // The last one made, i = 102, has the latest date: 1'600'000'000 + 1020.
    EXPECT_EQ(QFileInfo(lista.first().caminho).fileName(), u"a1102"_s) << "newest first";
    EXPECT_EQ(QFileInfo(lista.last().caminho).fileName(), u"clone-da-pessoa"_s);
    EXPECT_FALSE(lista.last().daLumora);
    EXPECT_FALSE(lista.last().suja);
    EXPECT_FALSE(lista.first().ehWorktree);

    // Limit 500 keeps 100: the three oldest clean areas go.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::limparAntigas(areas, 500)), 3);
    // Only marked clean areas count towards the limit: 103 - 100 = 3 go. Had the dirty ones and
    // the clone counted too, the number would have been 6.
    QStringList r = restantes();
    EXPECT_FALSE(r.contains(u"a1000"_s) || r.contains(u"a1001"_s) || r.contains(u"a1002"_s));
    EXPECT_TRUE(r.contains(u"a1003"_s));
    // Limit 0 keeps 15.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::limparAntigas(areas, 0)), 85);
    r = restantes();
    QStringList esperadas{u"clone-da-pessoa"_s, u"suja1"_s, u"suja2"_s};
    // Of the 100 clean areas left, 85 go and the 15 newest stay: i from 88 to 102, that is a1088
    // to a1102. The three folders the clean-up may not take come on top of those.
    for (int i = 88; i < 103; ++i) esperadas << u"a"_s + QString::number(1000 + i);
    esperadas.sort();
    EXPECT_EQ(r, esperadas);
    // With no more than the limit nothing goes.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::limparAntigas(areas, 15)), 0);
    EXPECT_EQ(restantes(), esperadas);
}

// Both folders are clean worktrees of one repository under one root, so the mark is the only thing
// that can tell the one to remove from the one to leave alone.
TEST_F(RaizDasAreas, RemovingAWorktreeUnregistersItAndAForeignCloneStays) {
    const QString repo = pasta.path() + u"/repo"_s;
    apoio::criarRepositorio(repo);
    Projeto p;
    p.nome = u"app"_s;
    p.caminho = repo;
    const auto feita = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, u"m"_s, false, 15, false, areas));
    ASSERT_TRUE(feita);
    // The person's own worktree of the same repository, clean, under the same root.
    const QString dela = areas + u"/dela"_s;
    git(repo, {u"worktree"_s, u"add"_s, u"--detach"_s, dela, u"HEAD"_s});

    const auto lista = apoio::aguardar(IsolamentoGit::listar(areas));
    // The repository itself lies beside the root, not under it, so only the two worktrees are
    // listed.
    ASSERT_EQ(lista.size(), 2);
    for (const WorktreeGerenciada& w : lista) {
        EXPECT_TRUE(w.ehWorktree) << w.caminho.toStdString();
        EXPECT_FALSE(w.suja) << w.caminho.toStdString();
        EXPECT_EQ(w.daLumora, w.caminho == feita->caminho()) << w.caminho.toStdString();
        // The answer must match the mark: true for the prepared area, and false for the other,
        // which stays on disk.
        EXPECT_EQ(apoio::aguardar(IsolamentoGit::remover(w)), w.daLumora) << w.caminho.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(feita->caminho()));
    EXPECT_TRUE(QFileInfo::exists(dela + u"/src/main.c"_s));
    // Deleting the folder alone would leave its entry in the repository's worktree list, so the
    // list is checked as well as the disk.
    const QString registradas = git(repo, {u"worktree"_s, u"list"_s});
    EXPECT_FALSE(registradas.contains(feita->caminho()));
    EXPECT_TRUE(registradas.contains(dela));
}

TEST_F(RaizDasAreas, AnAreaWithChangesIsNeverRemoved) {
    const QString c = area(u"x"_s, 1'600'000'000);
    escreverArquivo(c + u"/a.txt"_s, "mudou");
    // Filled in by hand rather than taken from a listing, so that it contradicts the disk. Removal
    // has to look at the area again instead of relying on `suja`.
    WorktreeGerenciada w;
    w.caminho = c;
    w.suja = false; // what a stale listing said
    w.daLumora = true;
    EXPECT_FALSE(apoio::aguardar(IsolamentoGit::remover(w)));
    EXPECT_TRUE(QFileInfo::exists(c + u"/a.txt"_s));
    EXPECT_TRUE(apoio::aguardar(IsolamentoGit::listar(areas)).first().suja);
}

TEST_F(RaizDasAreas, CleanUpNeverTakesCommittedOrResumableAreasAndRemovingOneNamesTheLoss) {
    Projeto p;
    p.nome = u"app"_s;
    // A worktree area whose task committed on its detached HEAD.
    const QString repo = pasta.path() + u"/repo"_s;
    apoio::criarRepositorio(repo);
    p.caminho = repo;
    const auto worktree = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, u"w"_s, false, 15, false, areas));
    ASSERT_TRUE(worktree);
    escreverArquivo(worktree->caminho() + u"/src/main.c"_s, "int x;\n");
    // After this commit the working tree has no changes left, so a check for modified files alone
    // would take the area for a clean one. The commit sits on no branch.
    git(worktree->caminho(), {u"commit"_s, u"-qam"_s, u"da tarefa"_s});
    const QString commit = git(worktree->caminho(), {u"rev-parse"_s, u"HEAD"_s});
    // A copy area whose task committed in its private repository.
    const QString solta = pasta.path() + u"/solta"_s;
    escreverArquivo(solta + u"/a.txt"_s, "a\n");
    p.caminho = solta;
    const auto copia = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, u"c"_s, false, 15, false, areas));
    ASSERT_TRUE(copia);
    escreverArquivo(copia->caminho() + u"/a.txt"_s, "b\n");
    git(copia->caminho(), {u"commit"_s, u"-qam"_s, u"da tarefa"_s});
    // A clean copy area kept for its task's resumption.
    p.caminho = solta;
    const auto retomavel = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, u"r"_s, false, 15, false, areas));
    ASSERT_TRUE(retomavel);
    EXPECT_TRUE(apoio::aguardar(IsolamentoGit::guardarParaRetomada(retomavel->caminho(), u"r"_s)));
    const QStringList preservadas{worktree->caminho(), copia->caminho(), retomavel->caminho()};
    // Older than every plain area below, so by age alone these three would be the first to go.
    for (const QString& c : preservadas)
        datar(c, 1'500'000'000);
    // Newer than them, more clean areas than the limit keeps.
    for (int i = 0; i < 17; ++i)
        area(u"a"_s + QString::number(1000 + i), 1'600'000'000 + i * 10);

    // `suja` covers more than modified files: the two areas with commits and the one kept for a
    // resume are reported with it, and the plain ones are not.
    for (const WorktreeGerenciada& w : apoio::aguardar(IsolamentoGit::listar(areas)))
        EXPECT_EQ(w.suja, preservadas.contains(w.caminho)) << w.caminho.toStdString();
    // 17 plain areas less the 15 kept leaves 2, a1000 and a1001. The three preserved areas take no
    // place in the count; with them it would have been 5.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::limparAntigas(areas, 15)), 2);
    for (const QString& c : preservadas)
        EXPECT_TRUE(QFileInfo::exists(c)) << c.toStdString();
    EXPECT_FALSE(QFileInfo::exists(areas + u"/a1000"_s));
    EXPECT_FALSE(QFileInfo::exists(areas + u"/a1001"_s));
    EXPECT_TRUE(QFileInfo::exists(areas + u"/a1002"_s));
    // A worktree shares its repository's object store, so the task's commit can still be read from
    // the main repository.
    EXPECT_EQ(git(repo, {u"cat-file"_s, u"-t"_s, commit}), u"commit"_s);

    // Removing one asks first: the listing names what would be lost, and only the person's
    // word takes it.
    WorktreeGerenciada w;
    for (const WorktreeGerenciada& x : apoio::aguardar(IsolamentoGit::listar(areas)))
        if (x.caminho == worktree->caminho()) w = x;
    EXPECT_EQ(w.perdas, QStringList{u"commits feitos na área que se perderiam com ela"_s});
    // Without the second argument the removal is refused and the folder stays; passing true
    // accepts the losses listed in `perdas`.
    EXPECT_FALSE(apoio::aguardar(IsolamentoGit::remover(w)));
    EXPECT_TRUE(QFileInfo::exists(w.caminho));
    EXPECT_TRUE(apoio::aguardar(IsolamentoGit::remover(w, true)));
    EXPECT_FALSE(QFileInfo::exists(w.caminho));
    for (const WorktreeGerenciada& x : apoio::aguardar(IsolamentoGit::listar(areas)))
        if (x.caminho == retomavel->caminho())
            EXPECT_EQ(x.perdas, QStringList{u"a tarefa guardada nela para ser retomada"_s});
}

// An area kept for a resume loses its mark once its task's record can no longer be resumed:
// the mark that names the task (or, written before marks named theirs, the area's folder made
// for it) goes, the others stay, and the clean-up then weighs the area by what it holds.
TEST_F(RaizDasAreas, AnAreaKeptForAResumeIsReleasedWhenItsRecordNoLongerIs) {
    Projeto p;
    p.nome = u"app"_s;
    const QString solta = pasta.path() + u"/solta"_s;
    escreverArquivo(solta + u"/a.txt"_s, "a\n");
    p.caminho = solta;
    const QString tarefa = u"0f7a3c2e-91d4-4b6a-8e55-2c7d1b9a4f60"_s;
    const QString outra = u"8d0c1e2f-3a4b-4c5d-9e6f-7a8b9c0d1e2f"_s;
    const auto minha = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, tarefa, false, 15, false, areas));
    const auto alheia = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, outra, false, 15, false, areas));
    // Prepared under the same task name as the first area, yet it gets a folder of its own, so one
    // task has two areas here.
    const auto antiga = apoio::aguardar(
        IsolamentoGit::preparar(apoio::acessoDoProcesso(), p, tarefa, false, 15, false, areas));
    ASSERT_TRUE(minha && alheia && antiga);
    EXPECT_TRUE(apoio::aguardar(IsolamentoGit::guardarParaRetomada(minha->caminho(), tarefa)));
    EXPECT_TRUE(apoio::aguardar(IsolamentoGit::guardarParaRetomada(alheia->caminho(), outra)));
    // A mark of an earlier version: the area's path alone.
    const QString marcaAntiga = git(antiga->caminho(), {u"rev-parse"_s, u"--absolute-git-dir"_s}) + u"/"_s +
                                QString::fromLatin1(IsolamentoGit::kMarcaDeRetomada);
    apoio::aguardar(
        ArquivoAtomico::gravarTexto(marcaAntiga, QFileInfo(antiga->caminho()).canonicalFilePath()));
    // Lists the root again on each call, so it shows the marks as they are on disk at that moment,
    // sorted for comparison with `todas`.
    const auto guardadas = [&] {
        QStringList r;
        for (const WorktreeGerenciada& w : apoio::aguardar(IsolamentoGit::listar(areas)))
            if (w.perdas.contains(u"a tarefa guardada nela para ser retomada"_s)) r << w.caminho;
        r.sort();
        return r;
    };
    QStringList todas{minha->caminho(), alheia->caminho(), antiga->caminho()};
    todas.sort();
    ASSERT_EQ(guardadas(), todas);

    EXPECT_EQ(apoio::aguardar(IsolamentoGit::soltarDaRetomada(areas, u"ninguem"_s)), 0);
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::soltarDaRetomada(areas, QString())), 0);
    EXPECT_EQ(guardadas(), todas);
    // Two are released: the area whose mark names the task, and the one whose mark holds only its
    // path. The area of the other task keeps its mark.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::soltarDaRetomada(areas, tarefa)), 2);
    EXPECT_EQ(guardadas(), QStringList{alheia->caminho()});
    // Nothing else held the two: the clean-up may take them now; the other task's stays.
    for (const QString& c : todas)
        datar(c, 1'500'000'000);
    // The two released areas are clean and the limit is 1, so one goes. The area still kept for
    // its task is outside the count, though it is just as old.
    EXPECT_EQ(apoio::aguardar(IsolamentoGit::limparAntigas(areas, 1)), 1);
    EXPECT_TRUE(QFileInfo::exists(alheia->caminho()));
    // Both have the same date, so age doesn't settle which one goes. The sum accepts either, but
    // exactly one.
    EXPECT_EQ(int(!QFileInfo::exists(minha->caminho())) + int(!QFileInfo::exists(antiga->caminho())), 1);
}

TEST(Retentativa, AFolderThatKeepsFailingIsGivenUpAfterEightAttempts) {
    auto& relogio = relogio::RelogioManual::instalar();
    QList<qint64> tentativas;
    // Notes the manual clock's time in milliseconds before failing, so the gaps between entries
    // are the waits between attempts.
    const auto falha = [&](const QString& p) {
        tentativas << relogio.agoraUs() / 1000;
        throw ErroDeArquivo(u"ocupado"_s, p, 16);
    };
    bool pronto = false, resultado = true;
    // The coroutine reaches its captures through this closure, so the closure needs a name that
    // outlives the suspended task; a temporary lambda would leave it with dangling references.
    auto tarefa = [&]() -> QCoro::Task<> {
        resultado = co_await limparAreaAplicadaComRetentativa(u"/tmp/nada"_s, falha);
        pronto = true;
    };
    auto t = tarefa();
    // Waits are multiples of 160 ms and add up to 28 such steps, so 50 are enough; the bound ends
    // the loop if the task never finishes.
    for (int i = 0; i < 50 && !pronto; ++i) relogio.avancar(160);
    // Done before the assertions, since a failed ASSERT returns at once and would leave the manual
    // clock installed for later tests.
    relogio::RelogioManual::desinstalar();
    ASSERT_TRUE(pronto);
    EXPECT_FALSE(resultado);
    // Eight attempts have seven waits between them: 160 × (1 + 2 + … + 7) = 160 × 28 = 4480 ms.
    ASSERT_EQ(tentativas.size(), 8);
    // Waits of 160, 320, … 1120 ms: 4.48 s in all.
    EXPECT_EQ(tentativas.last() - tentativas.first(), 4480);
    EXPECT_EQ(tentativas.at(1) - tentativas.at(0), 160);
    EXPECT_EQ(tentativas.at(7) - tentativas.at(6), 1120);
}

TEST(Retentativa, DeletesAFolderButNotWhatItsLinksPointAt) {
    QTemporaryDir d;
    const QString fora = d.path() + u"/fora/guardado.txt"_s;
    escreverArquivo(fora, "fica");
    escreverArquivo(d.path() + u"/area/sub/a.txt"_s, "a");
    // The link stands inside the area and points at a folder outside it. A deletion that followed
    // it would take guardado.txt too.
    ASSERT_TRUE(QFile::link(d.path() + u"/fora"_s, d.path() + u"/area/sub/link"_s));
    EXPECT_TRUE(apoio::aguardar(limparAreaAplicadaComRetentativa(d.path() + u"/area"_s)));
    EXPECT_FALSE(QFileInfo::exists(d.path() + u"/area"_s));
    EXPECT_TRUE(QFileInfo::exists(fora));
    // A second pass finds nothing to delete.
    EXPECT_TRUE(apoio::aguardar(limparAreaAplicadaComRetentativa(d.path() + u"/area"_s)));
}

TEST(DestinoRealLegado, MapsOnlyPathsInsideTheArea) {
    const auto d = [](const char* c) {
        return IsolamentoGit::destinoRealLegado(QString::fromUtf8(c), u"/areas/x"_s, u"/proj"_s);
    };
    // Spaces around the path are dropped, then the area's prefix is replaced by the project's.
    EXPECT_EQ(d(" /areas/x/src/a.c "), std::optional<QString>(u"/proj/src/a.c"_s));
    // The path is normalised before it is mapped: src/../b.c becomes b.c.
    EXPECT_EQ(d("/areas/x/src/../b.c"), std::optional<QString>(u"/proj/b.c"_s));
    EXPECT_EQ(d("/areas/x"), std::nullopt);
    // The prefix must end at a separator: /areas/xy starts with the same text as /areas/x but is
    // another folder.
    EXPECT_EQ(d("/areas/xy/a.c"), std::nullopt);
    // Starts with the area's path but resolves to /areas/y/a.c, which is outside it, so a plain
    // prefix test on the raw text would be wrong here.
    EXPECT_EQ(d("/areas/x/../y/a.c"), std::nullopt);
    EXPECT_EQ(d(" "), std::nullopt);
    EXPECT_EQ(IsolamentoGit::destinoRealLegado(u"/areas/x/a"_s, QString(), u"/proj"_s), std::nullopt);
}

} // namespace
