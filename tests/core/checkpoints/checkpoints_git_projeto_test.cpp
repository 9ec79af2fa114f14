// Git project points against real repositories: the commit on the conversation's task
// branch and its record, the person's HEAD, index and files left alone, the second point
// on the same branch, the same turn recorded twice, and the refusals.

#include "core/checkpoints/checkpoints_git_projeto.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/checkpoint.h"
#include "core/permissoes/permissoes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// A missing or unreadable file gives empty bytes, the same as an empty file. Checks that depend on
// a file being absent therefore use QFileInfo::exists instead of this.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lowercase hex, 64 characters. Records keep file hashes in this form, and point ids are written
// this way too, so the tests can work out expected values independently.
QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// The text of the error a task throws, or "" when it does not.
template <typename T> QString erroDe(QCoro::Task<T>&& tarefa) {
    // Waiting happens inside the try because a task's exception surfaces when it is awaited.
    // Exception types other than the two caught here pass through and fail the test that called.
    try {
        aguardar(std::move(tarefa));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const json::ErroDeFormato& e) {
        // The prefix is cut so that a format error compares as the bare code, for example
        // invalid_checkpoint, just like a state error does.
        return QString::fromStdString(e.what()).remove(u"FormatException: "_s);
    }
    // The task's value is dropped, so an empty string means only that it finished without
    // throwing.
    return {};
}

// Each test gets a fresh repository inside its own temporary folder, with notas.txt and an
// executable rodar.sh already committed on main. Helpers build the object under test, the entries
// of a turn and a snapshot of the person's Git state.
class CheckpointsGitProjetoLocal : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        apoio::refazerFilasDosPontosGit();
        // The grant is made for the same Zona{} that pontos() passes to the object, so file access
        // in that zone is allowed.
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(_raiz.isValid());
        // Symlinks in the temporary path are resolved first. Git reports a repository's top level
        // with links resolved, and an unresolved path would not compare equal to it on systems
        // whose temporary folder is a link.
        repo = QFileInfo(_raiz.path()).canonicalFilePath() + u"/app"_s;
        apoio::criarRepositorio(repo);
        apoio::escreverArquivo(repo + u"/notas.txt"_s, "antes\n");
        apoio::escreverArquivo(repo + u"/rodar.sh"_s, "#!/bin/sh\necho 1\n");
        // The execute bit has to be set before the add below, since the index takes the mode from
        // disk. Later tests rely on the committed tree holding this file as 100755.
        QFile::setPermissions(repo + u"/rodar.sh"_s, QFile::permissions(repo + u"/rodar.sh"_s) | QFile::ExeOwner);
        apoio::git(repo, {u"add"_s, u"."_s});
        apoio::git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"arquivos"_s});
        projeto.nome = u"app"_s;
        projeto.caminho = repo;
    }
    // Clears the grant made in SetUp so that it does not carry over into the next test of the same
    // process.
    void TearDown() override { apoio::reiniciarPermissoes(); }

    // Each call gives a new object over the same project folder, so what two of them share is what
    // lies on disk and any state kept outside the object. The callback holds this, so the object
    // must not outlive the fixture.
    CheckpointsGitProjeto pontos() {
        return CheckpointsGitProjeto(apoio::acessoDoProcesso(), projeto, Zona{}, [this] {
            // The flag is read each time the callback runs, not when the object is built. A test
            // can therefore set it on an object it already holds.
            if (sessaoMudou) throw ErroDeEstado(u"project_memory_identity_changed"_s);
        });
    }
    // The entry a turn leaves for a file it wrote (or removed, with no bytes).
    ArquivoDoCheckpoint mudanca(const QString& rel, const std::optional<QByteArray>& antes,
                                const std::optional<QByteArray>& depois) {
        // Besides returning the entry, this leaves the file on disk in its after state: tests
        // later read back bytes that nothing else wrote. Building a list of entries thus changes
        // the working tree, and a snapshot meant to match later must be taken afterwards.
        return apoio::mudancaDoTurno(repo, rel, antes, depois);
    }
    // What a checkpoint must never move: HEAD, the branch, the index bytes and the status.
    QStringList estadoDoUsuario() {
        // The order matters to callers: commit, branch, index hash, then status. Tests that leave
        // working files changed compare just the first three with mid(0, 3). The status runs with
        // --no-optional-locks because a plain status may refresh and rewrite the index, and it
        // leaves out .lumora, where the records are written.
        return {apoio::git(repo, {u"rev-parse"_s, u"HEAD"_s}), apoio::git(repo, {u"symbolic-ref"_s, u"HEAD"_s}),
                sha(ler(repo + u"/.git/index"_s)),
                apoio::git(repo, {u"--no-optional-locks"_s, u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s})};
    }
    // The file name is the point's id, so a test can find a record without listing the folder.
    QString registroDe(const QString& id) const { return repo + u"/.lumora/checkpoints/"_s + id + u".json"_s; }

    QString repo;
    Projeto projeto;
    // Setting this to true makes the callback given by pontos() throw, which stands for a session
    // whose identity has changed.
    bool sessaoMudou = false;

private:
    // Owns the folder that holds the repository and removes it when the fixture is destroyed.
    // Files placed beside the repository go with it.
    QTemporaryDir _raiz;
};

// One turn that edits, creates and deletes a file is recorded, then checked from three sides: the
// commit in Git, the returned point and the JSON on disk. Recording it a second time must leave
// all three alone.
TEST_F(CheckpointsGitProjetoLocal, TheTurnsFilesBecomeACommitOnTheTaskBranchAndThePersonsStateStaysPut) {
    // No bytes before means the file was created by the turn; no bytes after means it was deleted.
    QList<ArquivoDoCheckpoint> turno{mudanca(u"notas.txt"_s, "antes\n", "depois\n"),
                                     mudanca(u"src/novo.txt"_s, std::nullopt, "novo\n"),
                                     mudanca(u"rodar.sh"_s, "#!/bin/sh\necho 1\n", std::nullopt)};
    // A file of the person's own that the turn never touched.
    apoio::escreverArquivo(repo + u"/meu.txt"_s, "do usuário\n");
    // Taken after the turn's files and meu.txt are on disk, because they show up in the status.
    // From here on, a difference can come only from recording.
    const QStringList antes = estadoDoUsuario();

    CheckpointsGitProjeto c = pontos();
    const auto ponto = aguardar(c.registrar(turno, true, u"Ajusta\nas notas"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(ponto);
    // All four parts are compared, status included: the edits must still appear as uncommitted
    // work even though a commit now holds them on another branch.
    EXPECT_EQ(estadoDoUsuario(), antes);
    EXPECT_EQ(ponto->id, CheckpointsGitProjeto::idDoPonto(u"conv"_s, u"t1"_s));
    // The length is given by hand because the text has a zero byte inside: 4 letters, the zero and
    // 2 more make 7. Without it the string would end at "conv" and the hash would ignore the turn.
    EXPECT_EQ(ponto->id, sha(QByteArray("conv\0t1", 7)));
    const QString base = apoio::git(repo, {u"rev-parse"_s, u"HEAD"_s});
    // The branch name is derived from the conversation, the commit at HEAD and the person's
    // branch, joined by zero characters, with the first 16 hex digits kept. The same three values
    // lead to the same branch; a new commit by the person leads to another.
    const QString tag = sha(QString(u"conv"_s + QChar(0) + base + QChar(0) + u"refs/heads/main"_s).toUtf8()).left(16);
    EXPECT_EQ(ponto->branch, u"lumora/tarefa-"_s + tag);
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, u"refs/heads/"_s + ponto->branch}), ponto->commit);
    EXPECT_EQ(ponto->base, base);
    // The task branch did not exist yet, so the first point grows directly from the person's HEAD
    // and its parent equals its base.
    EXPECT_EQ(ponto->pai, base);
    EXPECT_FALSE(ponto->refExistia);
    EXPECT_EQ(ponto->branchUsuario, u"refs/heads/main"_s);
    EXPECT_EQ(ponto->descricao, u"Ajusta as notas"_s);
    // The format prints author, committer, subject and parents. A single hash after the last bar
    // shows an ordinary commit with one parent, and the line break in the description has become a
    // space in the subject.
    EXPECT_EQ(apoio::git(repo, {u"log"_s, u"-1"_s, u"--format=%an <%ae>|%cn|%s|%P"_s, ponto->commit}),
              u"Lumora <"_s + CheckpointsGitProjeto::emailDoSistema() + u">|Lumora|Lumora: Ajusta as notas|"_s + base);
    // The helper's output comes without the final line break, so this shows the text but not the
    // exact bytes. The hash compared further down covers "depois\n" with its ending.
    EXPECT_EQ(apoio::git(repo, {u"show"_s, ponto->commit + u":notas.txt"_s}), u"depois"_s);
    EXPECT_EQ(apoio::git(repo, {u"show"_s, ponto->commit + u":src/novo.txt"_s}), u"novo"_s);
    // Only the turn's files changed: the deleted file is gone, the person's file never came in.
    EXPECT_EQ(apoio::git(repo, {u"ls-tree"_s, u"-r"_s, u"--name-only"_s, ponto->commit}),
              u".gitignore\nnotas.txt\nsrc/main.c\nsrc/novo.txt"_s);
    // A dash takes the place of the hash for a file that does not exist after the turn.
    EXPECT_EQ(ponto->arquivos.value(u"rodar.sh"_s), u"-"_s);
    EXPECT_EQ(ponto->arquivos.value(u"notas.txt"_s), sha("depois\n"));
    // No private index or blob is left in the git folder.
    EXPECT_TRUE(QDir(repo + u"/.git"_s).entryList({u"lumora-*"_s}, QDir::Files).isEmpty());

    const QByteArray registro = ler(registroDe(ponto->id));
    const Json j = json::ler(registro);
    QStringList chaves;
    for (auto it = j.begin(); it != j.end(); ++it) chaves << QString::fromStdString(it.key());
    // Keys are compared in the order they stand in the file. It is not alphabetical (id comes
    // before arquivos), so both the writer and the JSON type have to keep insertion order.
    EXPECT_EQ(chaves, (QStringList{u"id"_s, u"commit"_s, u"base"_s, u"branch"_s, u"descricao"_s, u"criadoEm"_s,
                                   u"arquivos"_s, u"branchUsuario"_s, u"pai"_s, u"refExistia"_s}));
    // Milliseconds are required and no zone suffix is accepted, so 2026-01-02T03:04:05.123 matches
    // and the same text ending in Z does not.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"_s)
                    .match(json::qs(j["criadoEm"])).hasMatch());
    // Reading the stored record back must give an equal point, so a field that is written but not
    // read, or the reverse, shows up here.
    EXPECT_EQ(PontoGitProjeto::ler(j), *ponto);

    // The same turn again: the same point, nothing written.
    const auto deNovo = aguardar(c.registrar(turno, true, u"outra"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(deNovo);
    // The id depends on conversation and turn, not on the description. The stored point therefore
    // wins, and the new text "outra" is ignored.
    EXPECT_EQ(*deNovo, *ponto);
    // Compared byte for byte: rewriting the record with a new creation time would already fail.
    EXPECT_EQ(ler(registroDe(ponto->id)), registro);
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, u"refs/heads/"_s + ponto->branch}), ponto->commit);
    const auto lista = aguardar(c.listar());
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0], *ponto);
}

// Follows three turns of one conversation: two from the same HEAD, which must share a branch, and
// one after the person commits, which must not.
TEST_F(CheckpointsGitProjetoLocal, ANextTurnStacksOnTheBranchAndANewBaseStartsAnother) {
    CheckpointsGitProjeto c = pontos();
    const auto primeiro =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(primeiro);
    // rodar.sh was executable in the parent tree and stays so; a new file is 100644 even
    // when executable on disk.
    apoio::escreverArquivo(repo + u"/novo.sh"_s, "x\n");
    QFile::setPermissions(repo + u"/novo.sh"_s, QFile::permissions(repo + u"/novo.sh"_s) | QFile::ExeOwner);
    QList<ArquivoDoCheckpoint> segundoTurno{mudanca(u"rodar.sh"_s, "#!/bin/sh\necho 1\n", "#!/bin/sh\necho 2\n"),
                                            mudanca(u"novo.sh"_s, std::nullopt, "x\n")};
    // The 200 characters are cut to 160, the longest description the record reader is shown to
    // need: the validation test refuses 161.
    const auto segundo = aguardar(c.registrar(segundoTurno, true, QString(200, u'd'), u"t2"_s, u"conv"_s));
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->branch, primeiro->branch);
    // The new commit sits on the earlier point rather than on HEAD, and this time the branch was
    // already there.
    EXPECT_EQ(segundo->pai, primeiro->commit);
    EXPECT_TRUE(segundo->refExistia);
    EXPECT_EQ(segundo->descricao, QString(160, u'd'));
    // A record adds up the branch's history: notas.txt is carried over from the first point
    // although this turn did not touch it. Going back depends on such a record describing the
    // files of earlier turns as well.
    EXPECT_EQ(segundo->arquivos.keys(), (QStringList{u"notas.txt"_s, u"novo.sh"_s, u"rodar.sh"_s}));
    EXPECT_EQ(segundo->arquivos.value(u"notas.txt"_s), sha("um\n"));
    // ls-tree starts each line with the mode, so the first seven characters are the six digits and
    // a space.
    EXPECT_EQ(apoio::git(repo, {u"ls-tree"_s, segundo->commit, u"--"_s, u"rodar.sh"_s}).left(7), u"100755 "_s);
    EXPECT_EQ(apoio::git(repo, {u"ls-tree"_s, segundo->commit, u"--"_s, u"novo.sh"_s}).left(7), u"100644 "_s);
    const auto lista = aguardar(c.listar());
    ASSERT_EQ(lista.size(), 2);
    // The list runs from newest to oldest.
    EXPECT_EQ(lista[0].id, segundo->id);

    // The person commits: the next turn gets a branch of its own, with no parent record.
    apoio::git(repo, {u"add"_s, u"."_s});
    // This commit moves HEAD, which is one of the values hashed into the branch name.
    apoio::git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"meu"_s});
    const auto terceiro =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "um\n", "três\n")}, true, u"3"_s, u"t3"_s, u"conv"_s));
    ASSERT_TRUE(terceiro);
    EXPECT_NE(terceiro->branch, primeiro->branch);
    EXPECT_FALSE(terceiro->refExistia);
    // No files are carried over from the earlier branch: its two points belong to another base,
    // and the new record starts from this turn alone.
    EXPECT_EQ(terceiro->arquivos.keys(), QStringList{u"notas.txt"_s});
}

// Two objects of one project (a session's and a command's) record at the same moment: the second
// waits in the project's queue until the first is done, so both points stack on the task branch.
TEST_F(CheckpointsGitProjetoLocal, TwoObjectsOfOneProjectRecordOneAfterTheOther) {
    // Two separate objects are needed: a queue kept inside each object would let one object's
    // calls wait for each other and still fail here.
    CheckpointsGitProjeto a = pontos();
    CheckpointsGitProjeto b = pontos();
    const QList<ArquivoDoCheckpoint> turnoA{mudanca(u"notas.txt"_s, "antes\n", "um\n")};
    const QList<ArquivoDoCheckpoint> turnoB{mudanca(u"outro.txt"_s, std::nullopt, "dois\n")};
    // Both calls are made before either is awaited. A QCoro task starts running when it is called,
    // so the two recordings can overlap; awaiting the first before making the second call would
    // not put the queue to the test.
    auto registroA = a.registrar(turnoA, true, u"um"_s, u"t1"_s, u"conv"_s);
    auto registroB = b.registrar(turnoB, true, u"dois"_s, u"t2"_s, u"conv"_s);
    const auto primeiro = aguardar(std::move(registroA));
    const auto segundo = aguardar(std::move(registroB));
    ASSERT_TRUE(primeiro);
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->branch, primeiro->branch);
    // If the second had read the branch before the first moved it, its parent would be the base,
    // and notas.txt would be missing from its files.
    EXPECT_EQ(segundo->pai, primeiro->commit);
    EXPECT_EQ(segundo->arquivos.keys(), (QStringList{u"notas.txt"_s, u"outro.txt"_s}));
    EXPECT_EQ(aguardar(a.listar()).size(), 2);
}

TEST_F(CheckpointsGitProjetoLocal, NothingQualifyingRecordsNothing) {
    ArquivoDoCheckpoint restaurado = mudanca(u"notas.txt"_s, "antes\n", "x\n");
    // Marks the entry as already undone, so its after state is no longer work to keep in a point.
    restaurado.restaurado = true;
    // The three ways to end up with nothing: a file under .lumora, an entry already restored, and
    // an empty turn.
    const QList<QList<ArquivoDoCheckpoint>> casos{
        {mudanca(u".lumora/comandos/a.json"_s, std::nullopt, "{}")}, {restaurado}, {}};
    for (const auto& caso : casos) {
        CheckpointsGitProjeto c = pontos();
        // Having nothing to record is not an error: the call finishes normally and returns no
        // point.
        EXPECT_FALSE(aguardar(c.registrar(caso, true, u"d"_s, u"t"_s, u"conv"_s)));
    }
    EXPECT_EQ(apoio::git(repo, {u"for-each-ref"_s, u"refs/heads/lumora/"_s}), QString());
}

// Runs one table of refused turns against a single repository. After each case there must be no
// task branch, no records folder and no leftover private file, so a case that left something
// behind is caught in its own round.
TEST_F(CheckpointsGitProjetoLocal, RefusalsLeaveTheRepositoryAsItWas) {
    struct Caso {
        const char* nome;
        // Kept as a function because preparing entries writes files. Run inside the loop, each
        // case touches the disk just before it is tried, after the first snapshot was taken.
        std::function<QList<ArquivoDoCheckpoint>()> preparar;
        QString erro;
        // True unless a case says otherwise, so the other refusals cannot be mistaken for a
        // missing confirmation.
        bool confirmado = true;
    };
    const std::vector<Caso> casos{
        {"not confirmed", [&] { return QList{mudanca(u"notas.txt"_s, "antes\n", "a\n")}; },
         u"checkpoint_confirmation_required"_s, false},
        {"101 files",
         [&] {
             QList<ArquivoDoCheckpoint> l;
             // One hundred and one small new files. Their paths and contents are harmless, so the
             // count is the reason for the refusal.
             for (int i = 0; i < 101; ++i) l << mudanca(u"m/"_s + QString::number(i), std::nullopt, "x");
             return l;
         },
         u"checkpoint_file_count_limit"_s},
        {"a credential in the text",
         [&] { return QList{mudanca(u"conf.json"_s, std::nullopt, "{\"api_key\": \"x\"}")}; },
         u"sensitive_checkpoint_content"_s},
        {"a sensitive path", [&] { return QList{mudanca(u".env.local"_s, std::nullopt, "A=1\n")}; },
         u"sensitive_checkpoint_path"_s},
        {"changed after the turn",
         [&] {
             auto a = mudanca(u"notas.txt"_s, "antes\n", "a\n");
             // The entry keeps the hash of "a\n" while the disk now holds "b\n". Committing either
             // one would record something other than what the turn left.
             apoio::escreverArquivo(repo + u"/notas.txt"_s, "b\n");
             return QList{a};
         },
         u"checkpoint_changed_since_task"_s},
        {"a path out of the project",
         [&] {
             // Filled in by hand, since the usual helper would write the file, and this path lies
             // outside the repository.
             ArquivoDoCheckpoint a;
             a.caminho = u"../fora.txt"_s;
             a.hashDepois = sha("x");
             return QList{a};
         },
         u"invalid_relative_path"_s},
    };
    const QStringList antes = estadoDoUsuario();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        CheckpointsGitProjeto c = pontos();
        // The same conversation and turn are used in each case. A record left by one refusal would
        // be found by the next and change its outcome.
        EXPECT_EQ(erroDe(c.registrar(caso.preparar(), caso.confirmado, u"d"_s, u"t"_s, u"conv"_s)), caso.erro);
        EXPECT_EQ(apoio::git(repo, {u"for-each-ref"_s, u"refs/heads/lumora/"_s}), QString());
        EXPECT_FALSE(QFileInfo::exists(repo + u"/.lumora/checkpoints"_s));
        EXPECT_TRUE(QDir(repo + u"/.git"_s).entryList({u"lumora-*"_s}, QDir::Files).isEmpty());
    }
    // The status is left out because the cases themselves leave edited and new files in the
    // working tree.
    EXPECT_EQ(estadoDoUsuario().mid(0, 3), antes.mid(0, 3));
}

TEST_F(CheckpointsGitProjetoLocal, TheRepositoryMustBeOnABranchAtTheProjectsRoot) {
    const ArquivoDoCheckpoint a = mudanca(u"src/main.c"_s, "int main(void) { return 0; }\n", "x\n");
    Projeto sub = projeto;
    sub.caminho = repo + u"/src"_s;
    // The callback does nothing here, so a refusal cannot come from the session and must come from
    // the folder being below the repository's root.
    CheckpointsGitProjeto naSubpasta(apoio::acessoDoProcesso(), sub, Zona{}, [] {});
    EXPECT_EQ(erroDe(naSubpasta.registrar({a}, true, u"d"_s, u"t"_s, u"conv"_s)),
              u"checkpoint_requires_repository_root"_s);

    // With a detached HEAD there is no branch name to read, and the branch is part of what
    // identifies the task branch and is stored in each record.
    apoio::git(repo, {u"checkout"_s, u"-q"_s, u"--detach"_s});
    CheckpointsGitProjeto c = pontos();
    EXPECT_EQ(erroDe(c.registrar({a}, true, u"d"_s, u"t"_s, u"conv"_s)), u"git_operation_failed"_s);
    // Back on main before the next check; otherwise the detached HEAD could be what stops the
    // call, and the session check would go untested.
    apoio::git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});

    // A session that lapses stops the work before anything is written.
    sessaoMudou = true;
    EXPECT_EQ(erroDe(c.registrar({a}, true, u"d"_s, u"t"_s, u"conv"_s)), u"project_memory_identity_changed"_s);
    EXPECT_EQ(apoio::git(repo, {u"for-each-ref"_s, u"refs/heads/lumora/"_s}), QString());
}

// Recording leaves a record and then moves the branch, so an interruption can leave the first
// without the second. The test recreates that state by deleting the branch, then retries once with
// the files unchanged and once after an edit.
TEST_F(CheckpointsGitProjetoLocal, AnUnpublishedRecordIsPublishedOnlyWhileItStillHolds) {
    CheckpointsGitProjeto c = pontos();
    const auto ponto =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(ponto);
    // An attempt cut short after the record: the branch was never moved.
    apoio::git(repo, {u"update-ref"_s, u"-d"_s, u"refs/heads/"_s + ponto->branch});
    // A record by itself is not a point: while no branch holds its commit, it stays out of the
    // list.
    EXPECT_TRUE(aguardar(c.listar()).isEmpty());
    const auto publicado =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(publicado);
    // The retry publishes the commit named by the record instead of building a new one.
    EXPECT_EQ(publicado->commit, ponto->commit);
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, u"refs/heads/"_s + ponto->branch}), ponto->commit);

    apoio::git(repo, {u"update-ref"_s, u"-d"_s, u"refs/heads/"_s + ponto->branch});
    apoio::escreverArquivo(repo + u"/notas.txt"_s, "mudou\n");
    // The record holds the hash of "um\n" but the file now says "mudou\n", so publishing is
    // refused. The turn list can be empty because the stored record is found by conversation and
    // turn.
    EXPECT_EQ(erroDe(c.registrar({}, true, u"um"_s, u"t1"_s, u"conv"_s)), u"checkpoint_transaction_conflict"_s);
}

// Takes one repository through the whole cycle: two points, refused attempts, going back, reading
// the backup, and restoring it to return to the newest state. The steps build on each other, so
// their order cannot be changed freely.
TEST_F(CheckpointsGitProjetoLocal, GoingBackPutsTheExactBytesAndExecuteBitsOfAnEarlierPointBack) {
    CheckpointsGitProjeto c = pontos();
    // A Windows line ending and no final line break: a text conversion or a trim on the way into
    // Git or back out would change these bytes.
    const auto primeiro = aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\r\nsem fim")}, true,
                                               u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(primeiro);
    QList<ArquivoDoCheckpoint> segundoTurno{mudanca(u"notas.txt"_s, "um\r\nsem fim", "dois\n"),
                                            mudanca(u"depois.txt"_s, std::nullopt, "só no segundo\n"),
                                            mudanca(u"rodar.sh"_s, "#!/bin/sh\necho 1\n", "#!/bin/sh\necho 2\n")};
    const auto segundo = aguardar(c.registrar(segundoTurno, true, u"dois"_s, u"t2"_s, u"conv"_s));
    ASSERT_TRUE(segundo);

    // Going to the newest point changes nothing.
    EXPECT_FALSE(aguardar(c.voltar(*segundo, true)));
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");

    // Staged work of the person's stops it before anything changes.
    apoio::escreverArquivo(repo + u"/meu.txt"_s, "meu\n");
    apoio::git(repo, {u"add"_s, u"meu.txt"_s});
    EXPECT_EQ(erroDe(c.voltar(*primeiro, true)), u"user_index_not_clean"_s);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");
    // Takes the file out of the index again and leaves it on disk untracked, so that the index
    // matches HEAD before the next attempts.
    apoio::git(repo, {u"rm"_s, u"-q"_s, u"--cached"_s, u"meu.txt"_s});
    // Taken once the index has settled. The status is left out because going back is meant to
    // change working files.
    const QStringList git = estadoDoUsuario().mid(0, 3);

    // A git command running elsewhere holds the index: nothing happens, and its lock stays.
    apoio::escreverArquivo(repo + u"/.git/index.lock"_s, "");
    EXPECT_EQ(erroDe(c.voltar(*primeiro, true)), u"git_operation_failed"_s);
    EXPECT_TRUE(QFileInfo::exists(repo + u"/.git/index.lock"_s));
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");
    // The test made this lock, so the test removes it; the next call could not take the index lock
    // otherwise.
    QFile::remove(repo + u"/.git/index.lock"_s);

    const auto backup = aguardar(c.voltar(*primeiro, true));
    // While going back, the index and HEAD must not move under it. Neither lock may remain
    // afterwards, or the person's next Git command would fail.
    EXPECT_FALSE(QFileInfo::exists(repo + u"/.git/index.lock"_s));
    EXPECT_FALSE(QFileInfo::exists(repo + u"/.git/HEAD.lock"_s));
    ASSERT_TRUE(backup);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "um\r\nsem fim");
    // Added after the first point: gone.
    EXPECT_FALSE(QFileInfo::exists(repo + u"/depois.txt"_s));
    // Not recorded by the first point: its content at that commit, still executable.
    EXPECT_EQ(ler(repo + u"/rodar.sh"_s), "#!/bin/sh\necho 1\n");
    EXPECT_TRUE(QFile::permissions(repo + u"/rodar.sh"_s) & QFile::ExeOwner);
    EXPECT_EQ(estadoDoUsuario().mid(0, 3), git);
    // Going back changes files, not history: the branch still ends at the second point, which
    // stays reachable.
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, u"refs/heads/"_s + segundo->branch}), segundo->commit);

    // The backup names the files as they were and is kept beside the records.
    EXPECT_TRUE(backup->id.startsWith(u"voltar-"_s));
    const Json salvo = json::ler(ler(repo + u"/.lumora/checkpoints/backup-"_s + backup->id + u".json"_s));
    // The record names the project it was made for, next to the backup itself.
    EXPECT_EQ(json::qs(salvo["projeto"]), projeto.identidadeNoCatalogo());
    auto doArquivo = CheckpointDoTurno::deJson(salvo["backup"]);
    ASSERT_TRUE(doArquivo);
    const ArquivoDoCheckpoint* notas = doArquivo->arquivo(repo + u"/notas.txt"_s);
    ASSERT_TRUE(notas);
    // In a backup, before is the state found when going back began and after is the state that was
    // written. For notas.txt that is "dois\n", then "um\r\nsem fim".
    EXPECT_EQ(notas->hashAntes, sha("dois\n"));
    EXPECT_EQ(notas->hashDepois, sha("um\r\nsem fim"));
    const ArquivoDoCheckpoint* depois = doArquivo->arquivo(repo + u"/depois.txt"_s);
    ASSERT_TRUE(depois);
    // Going back removed this file, so its after state is the dash.
    EXPECT_EQ(depois->hashDepois, u"-"_s);
    // The backup is listed, and restoring it brings the newest state back.
    const QList<CheckpointDoTurno> backups = aguardar(c.listarBackups());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups.first().id, backup->id);
    EXPECT_EQ(erroDe(c.restaurarBackup(*backup, false)), u"checkpoint_confirmation_required"_s);
    const ResultadoDeRestauracao r = aguardar(c.restaurarBackup(*backup, true));
    // On failure the errors and conflicts are printed, since the plain result does not say which
    // file stopped the restoration.
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString() << r.conflitos.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(ler(repo + u"/depois.txt"_s), "só no segundo\n");
    EXPECT_EQ(ler(repo + u"/rodar.sh"_s), "#!/bin/sh\necho 2\n");
    EXPECT_FALSE(QFileInfo::exists(repo + u"/.git/index.lock"_s));
    CheckpointDoTurno desconhecido = *backup;
    // The id has the shape of a real one but no stored record, so the backup passed in is not
    // enough to restore from.
    desconhecido.id = u"voltar-1-2"_s;
    EXPECT_EQ(erroDe(c.restaurarBackup(desconhecido, true)), u"unknown_checkpoint_backup"_s);
    // A backup file whose modes name a file it does not hold fails the listing.
    Json estragado = json::ler(ler(repo + u"/.lumora/checkpoints/backup-"_s + backup->id + u".json"_s));
    estragado["modos_posix"]["/etc/passwd"] = 420;
    apoio::escreverArquivo(repo + u"/.lumora/checkpoints/backup-"_s + backup->id + u".json"_s, json::bytes(estragado));
    // This record is valid JSON that contradicts itself, and it stops the whole listing. A file
    // that cannot be parsed at all is treated differently: it is skipped, as the next test shows.
    EXPECT_EQ(erroDe(c.listarBackups()), u"invalid_checkpoint_modes"_s);

    // A file edited since the newest point stops a going back, and nothing is written.
    apoio::escreverArquivo(repo + u"/notas.txt"_s, "mão\n");
    EXPECT_EQ(erroDe(c.voltar(*primeiro, true)), u"checkpoint_changed_since_task"_s);
    EXPECT_EQ(ler(repo + u"/depois.txt"_s), "só no segundo\n");
    // A point that is not stored is unknown.
    PontoGitProjeto outro = *primeiro;
    // The id still matches a stored record but the commit does not, so looking a point up by its
    // id alone would wrongly accept it.
    outro.commit = segundo->base;
    EXPECT_EQ(erroDe(c.voltar(outro, true)), u"unknown_checkpoint"_s);
}

TEST_F(CheckpointsGitProjetoLocal, BackupsAreListedNewestFirstAndADamagedOneIsPassedOver) {
    CheckpointsGitProjeto c = pontos();
    const auto primeiro =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    const auto segundo =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "um\n", "dois\n")}, true, u"dois"_s, u"t2"_s, u"conv"_s));
    ASSERT_TRUE(primeiro && segundo);
    const auto backup = aguardar(c.voltar(*primeiro, true));
    ASSERT_TRUE(backup);
    const QString pasta = repo + u"/.lumora/checkpoints/"_s;
    const QString nome = u"backup-"_s + backup->id + u".json"_s;
    // The middle number is the time in microseconds, 16 digits for present dates. The last one can
    // have from one to ten digits.
    EXPECT_TRUE(QRegularExpression(u"^backup-voltar-[0-9]{16}-[0-9]{1,10}\\.json$"_s).match(nome).hasMatch()) << nome.toStdString();
    EXPECT_LE(QFileInfo(pasta + nome).size(), 32'768);
    const Json modelo = json::ler(ler(pasta + nome));

    // 24 older ones with times in their names and records; the names' digit counts differ,
    // so a plain name order would not follow the times.
    auto copia = [&](qint64 micros) {
        // Number order and text order differ here: 66666666666666 is older than 100000000000000,
        // yet sorts after it as text.
        const QString id = u"voltar-"_s + QString::number(micros) + u"-7"_s;
        Json j = modelo;
        j["backup"]["id"] = json::js(id);
        // The name carries microseconds and the record milliseconds, so dividing by 1000 keeps the
        // two in agreement.
        j["backup"]["criadoEm"] = micros / 1000;
        // A reference is made from the hash of the backup's id and the hash of the file's path.
        // With a new id it has to be worked out again, or it would still point to the original
        // backup.
        for (Json& a : j["backup"]["arquivos"])
            a["referencia"] = json::js(sha(id.toUtf8()) + u'/' + sha(json::qs(a["caminho"]).toUtf8()) + u".bin"_s);
        apoio::escreverArquivo(pasta + u"backup-"_s + id + u".json"_s, json::bytes(j));
        return id;
    };
    // Prepending while the times grow leaves the newest copy first, the order the listing should
    // have.
    QStringList esperados;
    for (qint64 i = 1; i <= 24; ++i)
        esperados.prepend(copia(i * 100'000'000'000'000LL / 3));
    // The newest name is damaged: passed over, the listing goes on.
    apoio::escreverArquivo(pasta + u"backup-voltar-99999999999999999-1.json"_s, "{quebrado");
    // Twenty names are read and one is damaged, which leaves 19: the real backup and copies 24
    // down to 7. Copies 6 to 1 fall beyond the limit.
    const QList<CheckpointDoTurno> lista = aguardar(c.listarBackups());
    QStringList ids;
    for (const CheckpointDoTurno& b : lista)
        ids << b.id;
    // Twenty names read, the damaged one among them: the real backup (the newest time) and
    // the 18 newest copies.
    EXPECT_EQ(ids, QStringList{backup->id} + esperados.mid(0, 18));
    // The newest can be restored (it is listed).
    EXPECT_EQ(erroDe(c.restaurarBackup(lista.first(), true)), QString());
}

// The records folder is the project's own content (cloned, or on a server): a backup record
// forged there, naming a file outside the project or carrying another kind's id, is refused
// when listed and when restored, and the file it names is left as it was.
TEST_F(CheckpointsGitProjetoLocal, AForgedBackupRecordIsRefusedAndRestoresNothing) {
    CheckpointsGitProjeto c = pontos();
    const auto primeiro = aguardar(
        c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    const auto segundo = aguardar(
        c.registrar({mudanca(u"notas.txt"_s, "um\n", "dois\n")}, true, u"dois"_s, u"t2"_s, u"conv"_s));
    ASSERT_TRUE(primeiro && segundo);
    const auto backup = aguardar(c.voltar(*primeiro, true));
    ASSERT_TRUE(backup);
    // The contents after going back, "um\n". A forged restoration that went through would change
    // them or the file outside.
    const QByteArray notas = ler(repo + u"/notas.txt"_s);
    const QString pasta = repo + u"/.lumora/checkpoints/"_s;
    const Json modelo = json::ler(ler(pasta + u"backup-"_s + backup->id + u".json"_s));
    // Beside the repository but still in the fixture's temporary folder, so it is a real file
    // outside the project that is cleaned up with the rest.
    const QString fora = QFileInfo(repo).path() + u"/fora.txt"_s;
    apoio::escreverArquivo(fora, "meu\n");
    struct Caso {
        const char* nome;
        QString id;
        QString caminho;
    };
    const Caso casos[] = {
        {"a file beside the project", u"voltar-99999999999999999-1"_s, fora},
        {"a file above through the project", u"voltar-99999999999999999-2"_s, repo + u"/../fora.txt"_s},
        {"an observed state's id", u"observado:"_s + QString(64, u'a'), repo + u"/notas.txt"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts from a record the program wrote itself, so the parts not replaced below keep
        // valid values.
        Json j = modelo;
        j["backup"]["id"] = json::js(caso.id);
        for (Json& a : j["backup"]["arquivos"]) {
            a["caminho"] = json::js(caso.caminho);
            // The reference is recalculated to fit the forged id and path; a stale one could cause
            // a refusal and hide whether the path and id are checked.
            a["referencia"] = json::js(sha(caso.id.toUtf8()) + u'/' + sha(caso.caminho.toUtf8()) + u".bin"_s);
        }
        const QString nome = pasta + u"backup-voltar-99999999999999999-9.json"_s;
        apoio::escreverArquivo(nome, json::bytes(j));
        EXPECT_FALSE(erroDe(c.listarBackups()).isEmpty()) << "the forged record is not listed as a backup";
        const std::optional<CheckpointDoTurno> forjado = CheckpointDoTurno::deJson(j["backup"]);
        // Parsing alone accepts the forged record. The refusals must therefore come from listing
        // and restoring.
        ASSERT_TRUE(forjado);
        // Handed over directly, without passing through the list, because a caller could hold such
        // a backup without having listed it.
        EXPECT_FALSE(erroDe(c.restaurarBackup(*forjado, true)).isEmpty());
        EXPECT_EQ(ler(fora), "meu\n");
        EXPECT_EQ(ler(repo + u"/notas.txt"_s), notas);
        // Removed so that the next case, and the final listing, see just the records they are
        // meant to see.
        QFile::remove(nome);
    }
    // Without the forged record the real backup is listed and restorable again.
    const QList<CheckpointDoTurno> lista = aguardar(c.listarBackups());
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista.first().id, backup->id);
}

TEST_F(CheckpointsGitProjetoLocal, WhatGoingBackWouldChangeIsReadWithoutChangingAnything) {
    CheckpointsGitProjeto c = pontos();
    const auto primeiro =
        aguardar(c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(primeiro);
    // A name git would quote on a plain listing (non-ASCII letters, a space).
    const QString estranho = u"ação nova lista.txt"_s;
    QList<ArquivoDoCheckpoint> segundoTurno{mudanca(u"notas.txt"_s, "um\n", "dois\n"),
                                            mudanca(estranho, std::nullopt, "nova\n"),
                                            mudanca(u"rodar.sh"_s, "#!/bin/sh\necho 1\n", "#!/bin/sh\necho 2\n")};
    const auto segundo = aguardar(c.registrar(segundoTurno, true, u"dois"_s, u"t2"_s, u"conv"_s));
    ASSERT_TRUE(segundo);
    // Taken with the second turn's files on disk, so reading the preview must leave even the
    // status unchanged.
    const QStringList antes = estadoDoUsuario();

    EXPECT_TRUE(aguardar(c.mudancasDoVoltar(*segundo)).isEmpty());
    const QList<QPair<QString, bool>> previa = aguardar(c.mudancasDoVoltar(*primeiro));
    // The flag tells whether the file will exist after going back. The new file did not exist at
    // the first point, so it is false and would be removed; the other two would be rewritten.
    const QList<QPair<QString, bool>> esperada{{estranho, false}, {u"notas.txt"_s, true}, {u"rodar.sh"_s, true}};
    EXPECT_EQ(previa, esperada);
    EXPECT_EQ(estadoDoUsuario(), antes);
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");

    // Going back changes exactly those files.
    const auto backup = aguardar(c.voltar(*primeiro, true));
    ASSERT_TRUE(backup);
    QStringList mudaram;
    // An entry counts as a change when its two hashes differ. Paths in the backup are absolute, so
    // they are made relative before being compared with the preview.
    for (const ArquivoDoCheckpoint& a : backup->arquivos)
        if (a.hashAntes != a.hashDepois) mudaram << QDir(repo).relativeFilePath(a.caminho);
    mudaram.sort();
    EXPECT_EQ(mudaram, (QStringList{estranho, u"notas.txt"_s, u"rodar.sh"_s}));
    EXPECT_FALSE(QFileInfo::exists(repo + u'/' + estranho));

    PontoGitProjeto outro = *primeiro;
    // Same id, other commit: the preview checks the point as strictly as going back does.
    outro.commit = segundo->base;
    EXPECT_EQ(erroDe(c.mudancasDoVoltar(outro)), u"unknown_checkpoint"_s);
}

// Fills the folder past 200 records and then records, lists, previews and goes back. Each of these
// must still find the newest point, whatever place its name has in the folder.
TEST_F(CheckpointsGitProjetoLocal, BeyondTwoHundredRecordsTheNewestPointIsStillFoundByItsCommit) {
    CheckpointsGitProjeto c = pontos();
    const auto primeiro = aguardar(
        c.registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, true, u"um"_s, u"t1"_s, u"conv"_s));
    ASSERT_TRUE(primeiro);
    const auto segundo = aguardar(
        c.registrar({mudanca(u"notas.txt"_s, "um\n", "dois\n")}, true, u"dois"_s, u"t2"_s, u"conv"_s));
    ASSERT_TRUE(segundo);
    // 248 more records, named before the newest one in the folder's order (older points of
    // other turns, as a long conversation leaves them).
    const QByteArray doPrimeiro = ler(registroDe(primeiro->id));
    // Sixty zeros and a number from 1000 to 1247 make 64 characters, the length of a real id. Each
    // file holds the first point's record, so none of them describes the branch's current commit.
    for (int i = 0; i < 248; ++i)
        apoio::escreverArquivo(registroDe(u"0"_s.repeated(60) + QString::number(1000 + i)), doPrimeiro);
    // Two real records and 248 copies. Without this check, a wrong path or name would let the test
    // pass on a nearly empty folder.
    ASSERT_EQ(QDir(repo + u"/.lumora/checkpoints"_s).entryList({u"*.json"_s}, QDir::Files).size(), 250);

    const auto terceiro = aguardar(
        c.registrar({mudanca(u"notas.txt"_s, "dois\n", "três\n")}, true, u"3"_s, u"t3"_s, u"conv"_s));
    ASSERT_TRUE(terceiro);
    // The parent must be the second point. Missing its record among the 250 would also lose the
    // files it carries.
    EXPECT_EQ(terceiro->pai, segundo->commit);
    // value(0) gives an empty point when the list is empty, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(aguardar(c.listar()).value(0).id, terceiro->id);
    EXPECT_EQ(aguardar(c.mudancasDoVoltar(*segundo)), (QList<QPair<QString, bool>>{{u"notas.txt"_s, true}}));
    ASSERT_TRUE(aguardar(c.voltar(*segundo, true)));
    EXPECT_EQ(ler(repo + u"/notas.txt"_s), "dois\n");
}

// Works on JSON alone, with no repository. One valid record is read, then copies with a single
// field spoiled must each give their own error.
TEST(CheckpointsGitProjetoRegistro, ReadingValidatesEveryFieldAndFillsTheParent) {
    // 64 hex characters for the id and 40 for a commit, the lengths of SHA-256 and SHA-1.
    const QString h = QString(64, u'a');
    const QString c = QString(40, u'b');
    // Builds a new record each time, so one case's damage does not reach the next. It has no pai
    // and no refExistia, which makes it a check of their defaults too.
    auto valido = [&] {
        Json j = Json::object();
        j["id"] = json::js(h);
        j["commit"] = json::js(c);
        j["base"] = json::js(QString(40, u'c'));
        j["branch"] = "lumora/tarefa-0123456789abcdef";
        j["descricao"] = "d";
        j["criadoEm"] = "2026-01-02T03:04:05.123";
        j["arquivos"] = Json::object({{"a.txt", "-"}});
        j["branchUsuario"] = "refs/heads/main";
        return j;
    };
    const PontoGitProjeto p = PontoGitProjeto::ler(valido());
    // With no parent in the record, the base is used: the forty c's, not the commit's b's.
    EXPECT_EQ(p.pai, QString(40, u'c'));
    EXPECT_FALSE(p.refExistia);
    EXPECT_EQ(p.criadoEm.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s), u"2026-01-02 03:04:05.123"_s);

    struct Caso {
        const char* nome;
        // Changes one field of an otherwise valid record, so the error can be traced to that
        // field.
        std::function<void(Json&)> estragar;
        QString erro;
    };
    const std::vector<Caso> casos{
        {"short id", [](Json& j) { j["id"] = "abc"; }, u"invalid_checkpoint"_s},
        {"commit not hex", [](Json& j) { j["commit"] = std::string(40, 'z'); }, u"invalid_checkpoint"_s},
        {"branch outside lumora/", [](Json& j) { j["branch"] = "main"; }, u"invalid_checkpoint"_s},
        {"no user branch", [](Json& j) { j.erase("branchUsuario"); }, u"invalid_checkpoint"_s},
        {"user branch with a space", [](Json& j) { j["branchUsuario"] = "refs/heads/a b"; }, u"invalid_checkpoint"_s},
        {"long description", [](Json& j) { j["descricao"] = std::string(161, 'x'); }, u"invalid_checkpoint"_s},
        {"no files", [](Json& j) { j["arquivos"] = Json::object(); }, u"invalid_checkpoint"_s},
        {"bad hash", [](Json& j) { j["arquivos"] = Json::object({{"a.txt", "x"}}); }, u"invalid_checkpoint"_s},
        {"sensitive file", [](Json& j) { j["arquivos"] = Json::object({{".ssh/id_rsa", "-"}}); },
         u"sensitive_checkpoint_path"_s},
        {"bad date", [](Json& j) { j["criadoEm"] = "ontem"; }, u"invalid_checkpoint"_s},
        // The memory page tells its entries apart by these prefixes: a point never carries one.
        {"id of an observed state", [](Json& j) { j["id"] = "observado:" + std::string(64, 'a'); },
         u"invalid_checkpoint"_s},
        {"id of a backup", [](Json& j) { j["id"] = "backup:voltar-1-2"; }, u"invalid_checkpoint"_s},
        {"id of a turn", [](Json& j) { j["id"] = "turno:" + std::string(64, 'a'); }, u"invalid_checkpoint"_s},
        {"file above the project", [](Json& j) { j["arquivos"] = Json::object({{"../fora.txt", "-"}}); },
         u"invalid_relative_path"_s},
        {"absolute file", [](Json& j) { j["arquivos"] = Json::object({{"/etc/passwd", "-"}}); },
         u"invalid_relative_path"_s},
        {"file inside the records", [](Json& j) { j["arquivos"] = Json::object({{"a/../../b.txt", "-"}}); },
         u"invalid_relative_path"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Json j = valido();
        caso.estragar(j);
        // Reading is an ordinary call, so it is wrapped in a small coroutine to fit erroDe. The
        // JSON is passed as a parameter because the coroutine's frame keeps its own copy of
        // parameters, while captures stay in the lambda object.
        EXPECT_EQ(erroDe([](Json j) -> QCoro::Task<> {
                      PontoGitProjeto::ler(j);
                      co_return;
                  }(j)),
                  caso.erro);
    }
    Json verdadeiro = valido();
    verdadeiro["refExistia"] = "true";
    // The text "true" does not count: just the JSON boolean turns the flag on, and other text is
    // read as false rather than refused.
    EXPECT_FALSE(PontoGitProjeto::ler(verdadeiro).refExistia);
    verdadeiro["refExistia"] = true;
    EXPECT_TRUE(PontoGitProjeto::ler(verdadeiro).refExistia);
}

} // namespace
