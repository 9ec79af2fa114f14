// Inspecting and applying isolated areas against real git repositories and folders in
// temporary places: what each kind reports, when it refuses, what it writes, and that a
// failed application leaves the real project as it was.

#include "core/isolamento/isolamento_git.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;
using apoio::git;

// The "<ausente>" text sets a file that cannot be opened apart from an empty one, so a comparison
// with an expected content fails visibly when the file is gone.
QByteArray lido(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Uses lstat, so for a link it reports the link's own bits and not those of its target. The mask
// keeps the nine permission bits and drops the file type; -1 means that nothing has this name.
int modoDe(const QString& caminho) {
    struct stat s {};
    return ::lstat(QFile::encodeName(caminho).constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
}

// Unlike QFile::exists, lstat also finds a link whose target is gone, so a link carried into the
// project cannot pass as absent.
bool existe(const QString& caminho) {
    struct stat s {};
    return ::lstat(QFile::encodeName(caminho).constData(), &s) == 0;
}

// Gives one text per change, the letter, a tab and the path, in the order the inspection reported
// them. The comparisons below therefore check the order as well.
QStringList serializadas(const InspecaoDaAreaIsolada& i) {
    QStringList r;
    for (const MudancaNaAreaIsolada& m : i.mudancas)
        r << m.serializada();
    return r;
}

// The text a task threw, or empty when it did not.
template <typename T> QString falhaDe(QCoro::Task<T>&& tarefa) {
    // ErroDeEstado is caught first because it carries its text as a QString; other standard
    // exceptions give theirs through what().
    try {
        aguardar(std::move(tarefa));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Names that are hard to read from git's output. A tab also separates the letter from the path in
// the serialized form, and by default git quotes and escapes names with tabs or non-ASCII bytes.
const QString kTab = u"com\ttab.txt"_s;
const QString kAcentos = u"pasta ç/ação nova.txt"_s;

class InspecaoDaArea : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo, areas;

    void SetUp() override {
        // The repository path is resolved because applied paths are compared with it as text.
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        areas = pasta.path() + u"/areas"_s;
        apoio::criarRepositorio(repo);
        // The script is committed without the executable bit, so a later chmod to 0755 is a change
        // of bits with the same content.
        escreverArquivo(repo + u"/run.sh"_s, "#!/bin/sh\necho oi\n");
        git(repo, {u"add"_s, u"."_s});
        git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"script"_s});
    }
    Projeto projeto(const QString& caminho) const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = caminho;
        return p;
    }
    // The project is a git repository, so preparar is expected to return a worktree area. If the
    // cast fails this returns null, which is why the tests assert the pointer before using it.
    std::shared_ptr<AreaIsoladaGit> worktree() {
        auto area = std::dynamic_pointer_cast<AreaIsoladaGit>(aguardar(IsolamentoGit::preparar(
            apoio::acessoDoProcesso(), projeto(repo), u"t"_s, false, 15, false, areas)));
        EXPECT_TRUE(area);
        return area;
    }
    // A folder that is no repository: it gets a copy with its snapshot repository.
    QString solta() {
        // Three files that several tests build on: a.txt is usually edited, b.txt usually deleted,
        // and the notes have merge rules of their own. Calling this again after the folder was
        // removed gives a fresh project.
        const QString p = QFileInfo(pasta.path()).canonicalFilePath() + u"/solta"_s;
        escreverArquivo(p + u"/a.txt"_s, "a\n");
        escreverArquivo(p + u"/b.txt"_s, "b\n");
        escreverArquivo(p + u"/.lumora/notas.md"_s, "# Notas\n- um\n");
        return p;
    }
    // Prepares a copy, which comes with a snapshot repository. For the comparison by hashes it
    // builds a second object over the same folder, with the same initial hashes and notes but
    // without git, so both ways of comparing start from the same state.
    std::shared_ptr<AreaIsoladaCopia> copia(const QString& p, bool comGit) {
        auto area = std::dynamic_pointer_cast<AreaIsoladaCopia>(aguardar(
            IsolamentoGit::preparar(apoio::acessoDoProcesso(), projeto(p), u"t"_s, false, 15, false, areas)));
        EXPECT_TRUE(area);
        // The expectation above does not stop the helper, so a failed cast has to leave before the
        // pointer is used.
        if (!area) return area;
        EXPECT_TRUE(area->comGit());
        if (comGit) return area;
        // The same copy compared by the hashes taken when it was made.
        return std::make_shared<AreaIsoladaCopia>(apoio::acessoDoProcesso(), projeto(p), area->raiz(),
                                                  area->caminho(), area->hashesIniciais(),
                                                  area->notasIniciais(), false);
    }
};

TEST_F(InspecaoDaArea, AWorktreeReportsWhatThePersonsFilesBecame) {
    const auto area = worktree();
    ASSERT_TRUE(area);
    const QString a = area->caminho();
    escreverArquivo(a + u"/novo.txt"_s, "novo\n");
    escreverArquivo(a + u'/' + kTab, "tab\n");
    escreverArquivo(a + u'/' + kAcentos, "ç\n");
    ASSERT_EQ(::chmod(QFile::encodeName(a + u"/run.sh"_s).constData(), 0755), 0);
    // The area loses its ignore file, yet node_modules must still stay out of the list below.
    ASSERT_TRUE(QFile::remove(a + u"/.gitignore"_s));
    // The notes are reported like the person's other files, while the checkpoints folder beside
    // them is not.
    escreverArquivo(a + u"/.lumora/notas.md"_s, "notas\n");
    escreverArquivo(a + u"/.lumora/checkpoints/x.json"_s, "{}");
    escreverArquivo(a + u"/node_modules/m/index.js"_s, "x");

    const InspecaoDaAreaIsolada i = aguardar(area->inspecionar());
    // The changes are ordered by path and not by letter, which is why a deletion comes first and a
    // modification last.
    EXPECT_EQ(serializadas(i), (QStringList{u"D\t.gitignore"_s, u"A\t.lumora/notas.md"_s, u"A\t"_s + kTab,
                                            u"A\tnovo.txt"_s, u"A\t"_s + kAcentos, u"M\trun.sh"_s}));
    EXPECT_TRUE(i.aplicavel);
    EXPECT_EQ(i.motivo, QString());
}

// The live inspection runs while the task works in its area: its own git never takes the
// area's index (a commit the task makes meanwhile would fail on the lock), never changes what
// the task has staged, and never refreshes the real project's index behind the person's git.
TEST_F(InspecaoDaArea, AnInspectionLeavesTheAreasAndTheProjectsIndexAlone) {
    for (const bool ehCopia : {false, true}) {
        SCOPED_TRACE(ehCopia ? "copy" : "worktree");
        const QString p = ehCopia ? solta() : repo;
        // The two helpers return pointers to different classes, so one branch is converted to the
        // base type by hand to give the conditional a common type.
        const std::shared_ptr<AreaIsoladaDeTarefa> area =
            ehCopia ? std::shared_ptr<AreaIsoladaDeTarefa>(copia(p, true)) : worktree();
        ASSERT_TRUE(area);
        const QString a = area->caminho();
        escreverArquivo(a + u"/novo.txt"_s, "novo\n");
        // In a worktree .git is a file and the index lies inside the main repository, so git is
        // asked for its place. The absolute form is needed because the test opens the path from
        // its own working folder.
        const QString indice = git(a, {u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-path"_s, u"index"_s});
        const QString antes = apoio::sha256Hex(lido(indice));
        // A worktree's project is a repository too, its index made stale: a status that
        // refreshes it writes it. (A copy's project is a plain folder.)
        QString doProjeto;
        if (!ehCopia) {
            doProjeto = git(p, {u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-path"_s, u"index"_s});
            QFile rastreado(p + u"/src/main.c"_s);
            ASSERT_TRUE(rastreado.open(QIODevice::ReadWrite));
            // Moves the modification time five seconds ahead and leaves the bytes alone. The times
            // noted in the index then no longer match, so a plain git status would compare the
            // content, find it equal and write the new times into the index.
            ASSERT_TRUE(rastreado.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                              QFileDevice::FileModificationTime));
        }
        const QString antesNoProjeto = doProjeto.isEmpty() ? QString() : apoio::sha256Hex(lido(doProjeto));

        // Validation is on, so the real project is examined too, and its index is at stake along
        // with the area's.
        const InspecaoDaAreaIsolada livre = aguardar(area->inspecionar(true));
        EXPECT_TRUE(serializadas(livre).contains(u"A\tnovo.txt"_s)) << serializadas(livre).join(u' ').toStdString();
        // This comparison has to come before the git status below, since that command may itself
        // refresh the index of the area.
        EXPECT_EQ(apoio::sha256Hex(lido(indice)), antes) << "the area's index was rewritten";
        EXPECT_TRUE(git(a, {u"status"_s, u"--porcelain"_s}).contains(u"?? novo.txt"_s)) << "still untracked";
        if (!doProjeto.isEmpty()) EXPECT_EQ(apoio::sha256Hex(lido(doProjeto)), antesNoProjeto) << "the project's index was refreshed";

        // The task's own git holds the area's index lock: the inspection still sees the change.
        escreverArquivo(indice + u".lock"_s, "");
        const InspecaoDaAreaIsolada travada = aguardar(area->inspecionar());
        EXPECT_EQ(serializadas(travada), serializadas(livre));
        EXPECT_TRUE(travada.motivo.isEmpty()) << travada.motivo.toStdString();
        ASSERT_TRUE(QFile::remove(indice + u".lock"_s));
    }
}

TEST_F(InspecaoDaArea, AWorktreeAppliesItsChangesOnceAndGoes) {
    const auto area = worktree();
    ASSERT_TRUE(area);
    const QString a = area->caminho();
    escreverArquivo(a + u"/src/main.c"_s, "int main(void) { return 1; }\n");
    escreverArquivo(a + u'/' + kTab, "tab\n");
    escreverArquivo(a + u'/' + kAcentos, "ç\n");
    ASSERT_EQ(::chmod(QFile::encodeName(a + u"/run.sh"_s).constData(), 0755), 0);

    const InspecaoDaAreaIsolada validada = aguardar(area->inspecionar(true));
    EXPECT_TRUE(validada.aplicavel) << validada.motivo.toStdString();
    const QStringList aplicados = aguardar(area->aplicar());
    // The result holds paths in the real project, sorted by their relative path. run.sh is among
    // them although only its bits changed.
    EXPECT_EQ(aplicados, (QStringList{repo + u'/' + kTab, repo + u'/' + kAcentos, repo + u"/run.sh"_s,
                                      repo + u"/src/main.c"_s}));
    EXPECT_EQ(lido(repo + u"/src/main.c"_s), "int main(void) { return 1; }\n");
    EXPECT_EQ(lido(repo + u'/' + kTab), "tab\n");
    EXPECT_EQ(lido(repo + u'/' + kAcentos), "ç\n");
    EXPECT_EQ(modoDe(repo + u"/run.sh"_s), 0755);
    EXPECT_TRUE(area->aplicada);
    EXPECT_FALSE(QFileInfo::exists(a));
    // Git's own list of worktrees must lose the entry too; deleting the folder alone would leave
    // it registered in the repository.
    EXPECT_FALSE(git(repo, {u"worktree"_s, u"list"_s}).contains(a));

    // Applied once: the person's later edit is never overwritten by a second call.
    escreverArquivo(repo + u"/src/main.c"_s, "da pessoa\n");
    // The second call does nothing and returns an empty list. The area's folder is already gone,
    // so there is nothing left that it could write.
    EXPECT_EQ(aguardar(area->aplicar()), QStringList());
    EXPECT_EQ(lido(repo + u"/src/main.c"_s), "da pessoa\n");
}

TEST_F(InspecaoDaArea, AWorktreeThatNoLongerFitsIsRefusedAndKept) {
    // pessoa plays the person's change in the real project, and motivo is the reason the
    // inspection has to give for it. The message of aplicar is the same in the three cases.
    struct Caso {
        const char* nome;
        std::function<void(const QString&)> pessoa;
        QString motivo;
    };
    // An uncommitted file makes the project count as changed, even one the task did not touch. The
    // two commits leave a clean tree, so there the refusal comes from the changes no longer
    // fitting. In the last case the content is the same and git sees the mode go from 100644 to
    // 100755, because 0700 has the owner's executable bit.
    const Caso casos[] = {
        {"an unrelated uncommitted file",
         [](const QString& r) { escreverArquivo(r + u"/outro.txt"_s, "x"); },
         u"O projeto de destino mudou durante a tarefa."_s},
        {"the same file changed and committed",
         [](const QString& r) {
             escreverArquivo(r + u"/src/main.c"_s, "da pessoa\n");
             git(r, {u"commit"_s, u"-q"_s, u"-am"_s, u"pessoa"_s});
         },
         u"As alterações não encaixam mais no projeto de destino."_s},
        {"the same file's bits changed and committed",
         [](const QString& r) {
             ASSERT_EQ(::chmod(QFile::encodeName(r + u"/src/main.c"_s).constData(), 0700), 0);
             git(r, {u"commit"_s, u"-q"_s, u"-am"_s, u"modo"_s});
         },
         u"As alterações não encaixam mais no projeto de destino."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Drops uncommitted edits of tracked files, but commits from earlier cases stay, so the
        // next area starts from them. The reset does not touch the untracked outro.txt, which is
        // therefore removed separately.
        git(repo, {u"reset"_s, u"-q"_s, u"--hard"_s});
        QFile::remove(repo + u"/outro.txt"_s);
        const auto area = worktree();
        ASSERT_TRUE(area);
        escreverArquivo(area->caminho() + u"/src/main.c"_s, "da tarefa\n");
        // The person's change must come after the area was made. Done before, it would be part of
        // the state the area starts from, and nothing would conflict.
        c.pessoa(repo);
        // Read after the person's change, because a refused application has to leave the file as
        // the person left it.
        const QByteArray antes = lido(repo + u"/src/main.c"_s);

        const InspecaoDaAreaIsolada i = aguardar(area->inspecionar(true));
        // The changes are still listed when they cannot be applied, so they can be shown along
        // with the reason.
        EXPECT_EQ(serializadas(i), QStringList{u"M\tsrc/main.c"_s});
        EXPECT_FALSE(i.aplicavel);
        EXPECT_EQ(i.motivo, c.motivo);
        EXPECT_EQ(falhaDe(area->aplicar()), u"O projeto real mudou durante a tarefa. A área isolada foi preservada em "_s +
                                                area->caminho() + u"."_s);
        EXPECT_FALSE(area->aplicada);
        EXPECT_EQ(lido(area->caminho() + u"/src/main.c"_s), "da tarefa\n");
        EXPECT_EQ(lido(repo + u"/src/main.c"_s), antes);
    }
}

TEST_F(InspecaoDaArea, TheExchangesOfAWorktreeRefuseWhatTheyCannotProve) {
    const auto area = worktree();
    ASSERT_TRUE(area);
    const QString a = area->caminho();
    escreverArquivo(a + u"/src/main.c"_s, "da tarefa\n");
    escreverArquivo(pasta.path() + u"/fora.txt"_s, "fora");
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora.txt"_s, a + u"/link.txt"_s));
    // Opening a fifo for reading blocks until something writes to it, so it has to be recognized
    // by its type before it is read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(a + u"/fila"_s).constData(), 0600), 0);
    const QString main = repo + u"/src/main.c"_s;

    // None of the 101 files exists in the area, so the expected count error shows that the number
    // is checked before the files are looked at.
    QList<MudancaNaAreaIsolada> muitas;
    for (int i = 0; i < 101; ++i)
        muitas.append({u"A"_s, u"f"_s + QString::number(i)});
    struct Caso {
        const char* nome;
        QList<MudancaNaAreaIsolada> mudancas;
        // Optional preparation of a case. An empty function must not be called, hence the test for
        // it in the loop.
        std::function<void()> antes;
        QString erro;
    };
    const auto m = [](const QString& caminho) { return QList<MudancaNaAreaIsolada>{{u"M"_s, caminho}}; };
    // Paths that climb out, are absolute or have an empty segment get one code, whatever they
    // point to. The cases after them break one condition each: the kind of file, the pinned
    // content, the pinned bits and the bits of the real file.
    const Caso casos[] = {
        {"101 changes", muitas, {}, u"checkpoint_file_count_limit"_s},
        {"climbing out", m(u"../fora.txt"_s), {}, u"checkpoint_path_outside_project"_s},
        {"climbing out inside", m(u"src/../../fora.txt"_s), {}, u"checkpoint_path_outside_project"_s},
        {"absolute", m(u"/etc/passwd"_s), {}, u"checkpoint_path_outside_project"_s},
        {"an empty segment", m(u"src//main.c"_s), {}, u"checkpoint_path_outside_project"_s},
        {"a link in the area", m(u"link.txt"_s), {}, u"Checkpoint bloqueado: caminho com link simbólico."_s},
        {"a fifo in the area", m(u"fila"_s), {}, u"checkpoint_file_limit"_s},
        {"changed after the promotion checkpoint", m(u"src/main.c"_s),
         [&] { area->hashesDoCheckpoint = QMap<QString, QString>{{main, apoio::sha256Hex("outro\n")}}; },
         u"checkpoint_private_changed_after_snapshot"_s},
        {"bits changed after the promotion checkpoint", m(u"src/main.c"_s),
         [&] {
             // The pinned hash agrees with the area's file, so the check of the content passes and
             // the wrong mode 0755 is what gets reported.
             area->hashesDoCheckpoint = QMap<QString, QString>{{main, apoio::sha256Hex("da tarefa\n")}};
             area->modosDoCheckpoint = {{main, 0755}};
         },
         u"checkpoint_private_mode_changed_after_snapshot"_s},
        {"the real file's bits changed", m(u"src/main.c"_s),
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(main).constData(), 0600), 0); }, u"checkpoint_mode_changed"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The pins live in the area and would outlast their case. Without the reset, the last case
        // could be refused for an earlier pin and not for the bits of the real file.
        area->hashesDoCheckpoint.reset();
        area->modosDoCheckpoint.clear();
        if (c.antes) c.antes();
        EXPECT_EQ(falhaDe(area->trocasParaTeste(c.mudancas, Zona{})), c.erro);
    }

    // Linked to a checkpoint that agrees: the exchange carries both sides.
    ASSERT_EQ(::chmod(QFile::encodeName(main).constData(), 0644), 0);
    area->hashesDoCheckpoint = QMap<QString, QString>{{main, apoio::sha256Hex("da tarefa\n")}};
    area->modosDoCheckpoint = {{main, 0644}};
    const QList<TrocaDeBytesExatos> trocas = aguardar(area->trocasParaTeste(m(u"src/main.c"_s), Zona{}));
    ASSERT_EQ(trocas.size(), 1);
    EXPECT_EQ(trocas[0].caminho, main);
    // antes is the content of the real project and depois that of the area. Both modes are 0644
    // because the task changed the bytes alone.
    EXPECT_EQ(trocas[0].antes, std::optional<QByteArray>("int main(void) { return 0; }\n"));
    EXPECT_EQ(trocas[0].depois, std::optional<QByteArray>("da tarefa\n"));
    EXPECT_EQ(trocas[0].modoPosix, std::optional<int>(0644));
    EXPECT_EQ(trocas[0].modoPosixEsperado, std::optional<int>(0644));
}

TEST_F(InspecaoDaArea, ACopyReportsItsChangesByGitAndByHashes) {
    for (const bool comGit : {true, false}) {
        SCOPED_TRACE(comGit ? "git" : "hashes");
        const QString p = solta();
        const auto area = copia(p, comGit);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        escreverArquivo(c + u"/a.txt"_s, "a mudou\n");
        ASSERT_TRUE(QFile::remove(c + u"/b.txt"_s));
        escreverArquivo(c + u"/ação.txt"_s, "ç\n");
        escreverArquivo(c + u'/' + kTab, "tab\n");
        // Neither the build output nor the checkpoint file may appear in the list below, in either
        // way of comparing.
        escreverArquivo(c + u"/build/saida.o"_s, "x");
        escreverArquivo(c + u"/.lumora/checkpoints/x.json"_s, "{}");

        const InspecaoDaAreaIsolada i = aguardar(area->inspecionar(true));
        EXPECT_EQ(serializadas(i),
                  (QStringList{u"M\ta.txt"_s, u"A\tação.txt"_s, u"D\tb.txt"_s, u"A\t"_s + kTab}));
        EXPECT_TRUE(i.aplicavel) << i.motivo.toStdString();

        // The task created a file of this name in the copy, and now the person creates one in the
        // project. Applying would overwrite the person's file.
        escreverArquivo(p + u'/' + kTab, "da pessoa\n");
        const InspecaoDaAreaIsolada novoNoProjeto = aguardar(area->inspecionar(true));
        EXPECT_FALSE(novoNoProjeto.aplicavel);
        EXPECT_EQ(novoNoProjeto.motivo, u"Um arquivo novo com o mesmo nome apareceu no projeto de destino."_s);
        // Without validation the real project is not compared, so the same collision does not make
        // the changes inapplicable here.
        EXPECT_TRUE(aguardar(area->inspecionar()).aplicavel) << "not validated";

        // The task deleted b.txt and the person edits it. The collision over the new file still
        // exists, but the changed project is the reason that is reported.
        escreverArquivo(p + u"/b.txt"_s, "b da pessoa\n");
        const InspecaoDaAreaIsolada mudou = aguardar(area->inspecionar(true));
        EXPECT_FALSE(mudou.aplicavel);
        EXPECT_EQ(mudou.motivo, u"O projeto de destino mudou durante a tarefa."_s);
        EXPECT_EQ(falhaDe(area->aplicar()), u"O projeto real mudou durante a tarefa (b.txt). A cópia segura foi "
                                            u"preservada em "_s + c + u"."_s);
        // The edit of a.txt conflicts with nothing, yet it is not applied: one conflict refuses
        // the whole set.
        EXPECT_EQ(lido(p + u"/a.txt"_s), "a\n");
        EXPECT_TRUE(QFileInfo::exists(c));
        // Both passes use the same folder. The files the person added must go, or the second copy
        // would start with them.
        QDir(p).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, ACopyAppliesItsChangesOnceAndGoes) {
    for (const bool comGit : {true, false}) {
        SCOPED_TRACE(comGit ? "git" : "hashes");
        const QString p = solta();
        const auto area = copia(p, comGit);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        escreverArquivo(c + u"/a.txt"_s, "a mudou\n");
        ASSERT_TRUE(QFile::remove(c + u"/b.txt"_s));
        escreverArquivo(c + u"/pasta ç/ação.txt"_s, "ç\n");
        escreverArquivo(c + u'/' + kTab, "tab\n");
        ASSERT_EQ(::chmod(QFile::encodeName(c + u'/' + kTab).constData(), 0755), 0);

        const QStringList aplicados = aguardar(area->aplicar());
        // The deleted b.txt is listed as well: the result names the paths that were changed in the
        // project, including those that no longer exist.
        EXPECT_EQ(aplicados, (QStringList{p + u"/a.txt"_s, p + u"/b.txt"_s, p + u'/' + kTab,
                                          p + u"/pasta ç/ação.txt"_s}));
        EXPECT_EQ(lido(p + u"/a.txt"_s), "a mudou\n");
        EXPECT_FALSE(existe(p + u"/b.txt"_s));
        EXPECT_EQ(lido(p + u"/pasta ç/ação.txt"_s), "ç\n");
        EXPECT_EQ(lido(p + u'/' + kTab), "tab\n");
        EXPECT_EQ(modoDe(p + u'/' + kTab), 0755);
        // Hidden entries are included because the names of temporary files may begin with a dot,
        // as the transaction folder's does.
        EXPECT_EQ(QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{u".lumora"_s, u"a.txt"_s, kTab, u"pasta ç"_s}))
            << "no temporary or backup left behind";
        EXPECT_TRUE(area->aplicada);
        EXPECT_FALSE(QFileInfo::exists(c));

        escreverArquivo(p + u"/a.txt"_s, "da pessoa\n");
        EXPECT_EQ(aguardar(area->aplicar()), QStringList());
        EXPECT_EQ(lido(p + u"/a.txt"_s), "da pessoa\n");
        QDir(p).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, ACopyNeverLosesWhatItsTaskCommittedOrWroteToIgnoredFiles) {
    struct Caso {
        const char* nome;
        // commit says whether the task commits inside its copy, and mantida whether the copy must
        // still exist after it was applied.
        bool commit;
        bool mantida;
    } casos[] = {{"a commit and an ignored edit", true, true}, {"an ignored edit alone", false, false}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString p = solta();
        // Written before the copy is made, so .env is an ignored file from the start. Git's status
        // does not list such files by default, so edits to them have to be found in another way.
        escreverArquivo(p + u"/.gitignore"_s, ".env\n");
        escreverArquivo(p + u"/.env"_s, "A=1\n");
        const auto area = copia(p, true);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        escreverArquivo(c + u"/.env"_s, "A=2\n");
        escreverArquivo(c + u"/.env.local"_s, "B=1\n");
        if (caso.commit) {
            escreverArquivo(c + u"/a.txt"_s, "y\n");
            ASSERT_TRUE(QFile::remove(c + u"/b.txt"_s));
            // With -a the commit takes the edit of a.txt and the deletion of b.txt, after which
            // git status no longer reports them. They are still expected below, so the comparison
            // has to be with the state the copy started from and not with its latest commit.
            git(c, {u"commit"_s, u"-qam"_s, u"task"_s});
        }
        // The ignored files are expected in both cases. a.txt and b.txt come in with the commit
        // case, the one in which the task touched them.
        const QStringList esperadas =
            caso.commit ? QStringList{u"M\t.env"_s, u"A\t.env.local"_s, u"M\ta.txt"_s, u"D\tb.txt"_s}
                        : QStringList{u"M\t.env"_s, u"A\t.env.local"_s};
        const InspecaoDaAreaIsolada i = aguardar(area->inspecionar(true));
        EXPECT_EQ(serializadas(i), esperadas);
        EXPECT_TRUE(i.aplicavel) << i.motivo.toStdString();

        aguardar(area->aplicar());
        EXPECT_TRUE(area->aplicada);
        EXPECT_EQ(lido(p + u"/.env"_s), "A=2\n");
        EXPECT_EQ(lido(p + u"/.env.local"_s), "B=1\n");
        EXPECT_EQ(lido(p + u"/a.txt"_s), caso.commit ? "y\n" : "a\n");
        // b.txt survives exactly when the task made no commit, since the deletion is part of the
        // commit case.
        EXPECT_EQ(existe(p + u"/b.txt"_s), !caso.commit);
        // The commit the task made stays where it was made, and the reason says so.
        EXPECT_EQ(QFileInfo::exists(c), caso.mantida);
        EXPECT_EQ(area->motivoDaPreservacao.contains(c), caso.mantida)
            << area->motivoDaPreservacao.toStdString();
        if (caso.mantida) EXPECT_EQ(git(c, {u"log"_s, u"-1"_s, u"--format=%s"_s}), u"task"_s);
        QDir(p).removeRecursively();
        // A kept copy is not removed by the application, so the test does it before the next case
        // prepares an area of the same name.
        QDir(c).removeRecursively();
    }

    // A private repository that can no longer be compared lists nothing for certain: the
    // copy stays and the project is untouched.
    const QString p = solta();
    const auto area = copia(p, true);
    ASSERT_TRUE(area);
    const QString c = area->caminho();
    escreverArquivo(c + u"/a.txt"_s, "a mudou\n");
    // Without its .git folder the copy cannot tell what the task changed. Reading that as "no
    // changes" would lose the work, so applying has to fail.
    ASSERT_TRUE(QDir(c + u"/.git"_s).removeRecursively());
    // Any message will do here; what counts is that the call fails and that both folders keep
    // their content.
    EXPECT_FALSE(falhaDe(area->aplicar()).isEmpty());
    EXPECT_FALSE(area->aplicada);
    EXPECT_EQ(lido(p + u"/a.txt"_s), "a\n");
    EXPECT_TRUE(QFileInfo::exists(c + u"/a.txt"_s));
}

TEST_F(InspecaoDaArea, ALogTheProjectWritesDuringTheTaskNeverStopsACopyFromApplying) {
    for (const bool comGit : {true, false}) {
        SCOPED_TRACE(comGit ? "git" : "hashes");
        const QString p = solta();
        // The pattern is in place before the copy is made. servidor.log exists at that time and
        // changes later, while acesso.log appears later; the two cover an ignored file that
        // changed and one that is new.
        escreverArquivo(p + u"/.gitignore"_s, "*.log\n");
        escreverArquivo(p + u"/servidor.log"_s, "inicio\n");
        const auto area = copia(p, comGit);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        escreverArquivo(c + u"/a.txt"_s, "a mudou\n");
        // The dev server goes on logging in the real project while the task works.
        escreverArquivo(p + u"/servidor.log"_s, "inicio\npedido\n");
        escreverArquivo(p + u"/acesso.log"_s, "novo\n");

        const InspecaoDaAreaIsolada i = aguardar(area->inspecionar(true));
        // The logs are not reported as changes of the task, and they do not count as a change of
        // the project either. An edit to a file that is not ignored, such as b.txt in the test
        // above, does refuse the copy.
        EXPECT_EQ(serializadas(i), QStringList{u"M\ta.txt"_s});
        EXPECT_TRUE(i.aplicavel) << i.motivo.toStdString();
        EXPECT_EQ(aguardar(area->aplicar()), QStringList{p + u"/a.txt"_s});
        EXPECT_EQ(lido(p + u"/a.txt"_s), "a mudou\n");
        // The line logged meanwhile must still be there: applying leaves the log alone and does
        // not put back its earlier content.
        EXPECT_EQ(lido(p + u"/servidor.log"_s), "inicio\npedido\n");
        EXPECT_EQ(lido(p + u"/acesso.log"_s), "novo\n");
        QDir(p).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, ACopyMergesTheNotesInsteadOfOverwritingThem) {
    // Has to match the notes that solta() writes, because the merge starts from this text.
    const QString inicial = u"# Notas\n- um\n"_s;
    struct Caso {
        const char* nome;
        std::optional<QByteArray> daTarefa; // none: the task deleted the notes
        std::optional<QByteArray> daPessoa; // none: the person did not touch them
        QByteArray esperado;
        // Whether the notes count as applied. When nothing of the task's reaches them, the result
        // list is empty.
        bool escreve;
    };
    // In the first case the task's text begins with the initial one, so its tail, "- dois" and "-
    // três", goes after the person's text, with a newline put in because that text ends without
    // one. In the second the beginning differs, so the lines that are new are added, "# Notas
    // novas" and "- dois", while "- um" is not repeated and the person's trailing blank line goes.
    // If one side left the notes alone, the other's text stands. A deletion by the task does not
    // reach the project.
    const Caso casos[] = {
        {"the task appended, the person edited", "# Notas\n- um\n- dois\n- três\n", "# Notas\n- um\n- da pessoa",
         "# Notas\n- um\n- da pessoa\n- dois\n- três\n", true},
        {"the task rewrote, the person edited", "# Notas novas\n- um\n- dois\n", "# Notas\n- um\n- da pessoa\n\n",
         "# Notas\n- um\n- da pessoa\n# Notas novas\n- dois\n", true},
        {"only the task wrote", "reescritas\n", std::nullopt, "reescritas\n", true},
        {"only the person wrote", "# Notas\n- um\n", "minhas\n", "minhas\n", false},
        {"the task deleted them", std::nullopt, "minhas\n", "minhas\n", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString p = solta();
        const auto area = copia(p, true);
        ASSERT_TRUE(area);
        ASSERT_EQ(area->notasIniciais(), std::optional<QString>(inicial));
        const QString notas = u"/.lumora/notas.md"_s;
        if (c.daTarefa)
            escreverArquivo(area->caminho() + notas, *c.daTarefa);
        else
            ASSERT_TRUE(QFile::remove(area->caminho() + notas));
        // Written after the copy was made, so it counts as an edit during the task and not as part
        // of the initial notes.
        if (c.daPessoa) escreverArquivo(p + notas, *c.daPessoa);
        const QStringList aplicados = aguardar(area->aplicar());
        EXPECT_EQ(aplicados, c.escreve ? QStringList{p + notas} : QStringList());
        EXPECT_EQ(lido(p + notas), c.esperado);
        QDir(p).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, AFailedCopyTransactionPutsEverythingBack) {
    for (const bool comGit : {true, false}) {
        SCOPED_TRACE(comGit ? "git" : "hashes");
        const QString p = solta();
        const auto area = copia(p, comGit);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        // The changes are handled by path: a.txt, a0/novo.txt, then c.txt, because "." sorts
        // before "0". The conflict is placed on the last one, so that there are two earlier
        // changes to undo.
        escreverArquivo(c + u"/a.txt"_s, "a da tarefa\n");
        escreverArquivo(c + u"/a0/novo.txt"_s, "novo\n");
        escreverArquivo(c + u"/c.txt"_s, "c da tarefa\n");
        // The third change's name is taken in the project meanwhile.
        escreverArquivo(p + u"/c.txt"_s, "c da pessoa\n");

        EXPECT_EQ(falhaDe(area->aplicar()),
                  u"A aplicação transacional falhou e todas as mudanças foram revertidas: Um arquivo novo com o mesmo "
                  u"nome apareceu no projeto real durante a tarefa (c.txt). A cópia segura foi preservada em "_s +
                      c + u"."_s);
        // One check for each kind of undoing: the edited file has its old content again, the
        // created one is gone, and the person's c.txt was not touched.
        EXPECT_EQ(lido(p + u"/a.txt"_s), "a\n");
        EXPECT_FALSE(existe(p + u"/a0/novo.txt"_s));
        EXPECT_EQ(lido(p + u"/c.txt"_s), "c da pessoa\n");
        EXPECT_EQ(lido(p + u"/b.txt"_s), "b\n");
        EXPECT_FALSE(area->aplicada);
        EXPECT_EQ(lido(c + u"/a.txt"_s), "a da tarefa\n") << "the copy stays";
        // The folder of the failed transaction stays in the copy and not in the project.
        // QDir::Hidden is needed to find it because its name begins with a dot.
        EXPECT_EQ(QDir(c).entryList({u".lumora_transacao_*"_s}, QDir::Dirs | QDir::Hidden).size(), 1);

        // The transaction folder left behind is never one of the copy's changes.
        const InspecaoDaAreaIsolada depois = aguardar(area->inspecionar());
        EXPECT_EQ(serializadas(depois), (QStringList{u"M\ta.txt"_s, u"A\ta0/novo.txt"_s, u"A\tc.txt"_s}));
        // Once the person's file is gone the copy applies after all, and only its changes.
        ASSERT_TRUE(QFile::remove(p + u"/c.txt"_s));
        // The failed attempt did not mark the area as applied, so the same object can try again
        // and now applies the three changes.
        EXPECT_EQ(aguardar(area->aplicar()),
                  (QStringList{p + u"/a.txt"_s, p + u"/a0/novo.txt"_s, p + u"/c.txt"_s}));
        EXPECT_FALSE(existe(p + u"/.lumora_transacao_"_s));
        // The project gains the task's two new files and keeps b.txt. Nothing of the two
        // transactions may remain, hidden names included.
        EXPECT_EQ(QDir(p).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{u".lumora"_s, u"a.txt"_s, u"a0"_s, u"b.txt"_s, u"c.txt"_s}));
        QDir(p).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, LinksNeverCarryACopysWritesOutOfTheProject) {
    for (const bool comGit : {true, false}) {
        SCOPED_TRACE(comGit ? "git" : "hashes");
        const QString fora = QFileInfo(pasta.path()).canonicalFilePath() + u"/fora"_s;
        escreverArquivo(fora + u"/alvo.txt"_s, "intacto\n");
        const QString p = solta();
        const auto area = copia(p, comGit);
        ASSERT_TRUE(area);
        const QString c = area->caminho();
        // The task links out of the copy and writes a file beside the link.
        ASSERT_TRUE(QFile::link(fora + u"/alvo.txt"_s, c + u"/atalho.txt"_s));
        ASSERT_TRUE(QFile::link(fora, c + u"/saida"_s));
        escreverArquivo(c + u"/a.txt"_s, "a da tarefa\n");

        QString erro;
        try {
            aguardar(area->aplicar());
        } catch (const ErroDeEstado& e) {
            erro = e.mensagem();
        }
        // Git lists a new link as a change of its own, so the set contains one and is refused. The
        // comparison by hashes does not report links, so a.txt is the one change it applies and
        // the links stay behind.
        if (comGit) {
            // Git sees the task's links: a change that is a link refuses the whole set.
            EXPECT_EQ(erro, u"A aplicação transacional falhou e todas as mudanças foram revertidas: Checkpoint "
                            u"bloqueado: caminho com link simbólico."_s);
            EXPECT_EQ(lido(p + u"/a.txt"_s), "a\n");
        } else {
            EXPECT_EQ(erro, QString());
            EXPECT_EQ(lido(p + u"/a.txt"_s), "a da tarefa\n");
        }
        EXPECT_EQ(lido(fora + u"/alvo.txt"_s), "intacto\n");
        EXPECT_EQ(QDir(fora).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{u"alvo.txt"_s});
        // Checked with lstat, so that even a link that leads nowhere would be noticed.
        EXPECT_FALSE(existe(p + u"/atalho.txt"_s));
        EXPECT_FALSE(existe(p + u"/saida"_s));
        QDir(p).removeRecursively();
        QDir(fora).removeRecursively();
    }
}

TEST_F(InspecaoDaArea, ALinkedFolderInTheProjectIsNeverWrittenThrough) {
    const QString fora = QFileInfo(pasta.path()).canonicalFilePath() + u"/fora"_s;
    QDir().mkpath(fora);
    const QString p = solta();
    // The link is in the project before the copy is made, so the copy starts without the name and
    // the task is free to create a real folder there.
    ASSERT_TRUE(QFile::link(fora, p + u"/ligada"_s));
    const auto area = copia(p, true);
    ASSERT_TRUE(area);
    ASSERT_FALSE(existe(area->caminho() + u"/ligada"_s)) << "links are not copied";
    // In the copy it is a real folder; in the project the same name leads outside.
    escreverArquivo(area->caminho() + u"/ligada/x.txt"_s, "x\n");
    escreverArquivo(area->caminho() + u"/a.txt"_s, "a da tarefa\n");
    EXPECT_EQ(falhaDe(area->aplicar()), u"A aplicação transacional falhou e todas as mudanças foram revertidas: "
                                        u"Checkpoint bloqueado: caminho com link simbólico."_s);
    EXPECT_FALSE(existe(fora + u"/x.txt"_s));
    // a.txt on its own could have been applied. It still has its old content because the refused
    // path takes the whole set with it.
    EXPECT_EQ(lido(p + u"/a.txt"_s), "a\n");
}

} // namespace
