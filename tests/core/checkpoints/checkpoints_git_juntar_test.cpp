// Joining a point of a task branch into the person's branch, against real repositories (also
// ones whose objects are named by SHA-256): one commit on the base whose blobs are what the
// person's own `git add` gives, the working files untouched, the refusals before any lock,
// and an interrupted join cancelled or finished by the next one.

#include "core/checkpoints/checkpoints_git_projeto.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/permissoes/permissoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// An unreadable file gives a marker text, so a missing file can't be mistaken for an empty one in
// a comparison.
QByteArray lerTudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Runs the task to its end and reduces it to its error text, empty when nothing was thrown. The
// task's own result is dropped, and an exception of any other type passes through and fails the
// test.
template <typename T> QString erroDaJuncao(QCoro::Task<T>&& tarefa) {
    try {
        aguardar(std::move(tarefa));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const json::ErroDeFormato& e) {
        // The prefix goes so that a format error compares by its bare code, just as a state error
        // does.
        return QString::fromStdString(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

// Keys in the order the JSON object iterates them. The tests compare whole lists, so a record
// whose keys are written in another order fails too.
QStringList chavesDe(const Json& j) {
    QStringList chaves;
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves << QString::fromStdString(it.key());
    return chaves;
}

// A repository with "notas.txt" committed, in the object format of the parameter.
class JuntarPonto : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarPermissoes();
        apoio::refazerFilasDosPontosGit();
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ASSERT_TRUE(_raiz.isValid());
        // The canonical path resolves symbolic links in the temporary folder. The tests compare
        // this text with the path that a join writes into its record.
        repo = QFileInfo(_raiz.path()).canonicalFilePath() + u"/app"_s;
        QDir().mkpath(repo);
        // The parameter decides how long object names are: 40 hex digits for sha1, 64 for sha256.
        apoio::git(repo, {u"init"_s, u"-q"_s, u"--object-format="_s + QString::fromLatin1(GetParam())});
        apoio::escreverArquivo(repo + u"/notas.txt"_s, "antes\n");
        apoio::escreverArquivo(repo + u"/velho.txt"_s, "some\n");
        apoio::git(repo, {u"add"_s, u"."_s});
        apoio::git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"inicio"_s});
        base = apoio::git(repo, {u"rev-parse"_s, u"HEAD"_s});
        projeto.nome = u"app"_s;
        projeto.caminho = repo;
    }
    // The failure hook is reached through a static function and outlives the fixture. Left set, it
    // would break joins in the tests that follow, including when a test ended before its own
    // reset.
    void TearDown() override {
        CheckpointsGitProjeto::falhaDeTeste() = nullptr;
        apoio::reiniciarPermissoes();
    }
    // Builds a new object on each call, so a recovery run through a second call can't lean on
    // members kept by the object whose join failed.
    CheckpointsGitProjeto pontos() {
        return CheckpointsGitProjeto(apoio::acessoDoProcesso(), projeto, Zona{}, [] {});
    }
    // The conversation name is the same in every call, so points registered one after another in a
    // test form one sequence. If no point comes back the test is marked failed and goes on with an
    // empty one, instead of reading an empty optional.
    PontoGitProjeto registrar(QList<ArquivoDoCheckpoint> turno, const QString& descricao, const QString& id) {
        CheckpointsGitProjeto c = pontos();
        const auto ponto = aguardar(c.registrar(std::move(turno), true, descricao, id, u"conv"_s));
        EXPECT_TRUE(ponto);
        return ponto.value_or(PontoGitProjeto{});
    }
    // An absent side is std::nullopt: without `antes` the file is created in the turn, without
    // `depois` it is deleted.
    ArquivoDoCheckpoint mudanca(const QString& rel, const std::optional<QByteArray>& antes,
                                const std::optional<QByteArray>& depois) {
        return apoio::mudancaDoTurno(repo, rel, antes, depois);
    }
    QString tip() { return apoio::git(repo, {u"rev-parse"_s, u"refs/heads/main"_s}); }
    // The join's record is named after the point's id and lies under .lumora in the working tree,
    // which is why the status checks leave that folder out.
    QString registroDe(const PontoGitProjeto& p) const {
        return repo + u"/.lumora/checkpoints/integracao-"_s + p.id + u".json"_s;
    }
    // What only the system leaves in the git folder while it works.
    QStringList sobras() const {
        // Lists direct children of .git only, such as index.lock, HEAD.lock and the lumora-tx-
        // folder of a join.
        return QDir(repo + u"/.git"_s).entryList({u"lumora-*"_s, u"*.lock"_s}, QDir::Files | QDir::Dirs);
    }

    QString repo;
    QString base;
    Projeto projeto;

private:
    // Deletes the whole repository when the fixture is destroyed, so every test starts from its
    // own.
    QTemporaryDir _raiz;
};

TEST_P(JuntarPonto, TheNewestPointBecomesOneCommitOnTheBaseAndTheFilesStayAsTheyAre) {
    // The two points build on each other: the second starts from "um\n", which the first left. The
    // join must still give a single commit, with the base as its parent.
    const PontoGitProjeto primeiro = registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    const PontoGitProjeto segundo = registrar({mudanca(u"notas.txt"_s, "um\n", "dois\n"),
                                               mudanca(u"src/novo.txt"_s, std::nullopt, "novo\n"),
                                               mudanca(u"velho.txt"_s, "some\n", std::nullopt)},
                                              u"dois passos"_s, u"t2"_s);
    // Only the branch's newest point joins.
    CheckpointsGitProjeto c = pontos();
    // The first point is refused although confirmed, and the second although it is the newest, so
    // each condition is checked by itself.
    EXPECT_EQ(erroDaJuncao(c.juntar(primeiro, true)), u"checkpoint_not_latest"_s);
    EXPECT_EQ(erroDaJuncao(c.juntar(segundo, false)), u"checkpoint_confirmation_required"_s);
    EXPECT_EQ(tip(), base);

    aguardar(c.juntar(segundo, true));
    const QString juncao = tip();
    EXPECT_NE(juncao, base);
    // A name of the same length as the base's shows that the commit was made in the repository's
    // own object format.
    EXPECT_EQ(juncao.size(), base.size());
    // %P lists every parent, so the exact match also rules out a merge commit.
    EXPECT_EQ(apoio::git(repo, {u"log"_s, u"-1"_s, u"--format=%P|%an|%cn|%ae|%B"_s, juncao}),
              base + u"|Lumora|Lumora|"_s + CheckpointsGitProjeto::emailDoSistema() + u"|Lumora: dois passos"_s);
    // The deletion of velho.txt is joined as well, and nothing from .lumora enters the tree.
    EXPECT_EQ(apoio::git(repo, {u"ls-tree"_s, u"-r"_s, u"--name-only"_s, juncao}), u"notas.txt\nsrc/novo.txt"_s);
    // The helper drops the final newline: the blob holds "dois\n" but reads here as "dois".
    EXPECT_EQ(apoio::git(repo, {u"cat-file"_s, u"blob"_s, juncao + u":notas.txt"_s}), u"dois"_s);
    // The working files are untouched, and the index is the commit's tree: nothing staged,
    // nothing unstaged for the joined files.
    EXPECT_EQ(lerTudo(repo + u"/notas.txt"_s), "dois\n");
    EXPECT_EQ(lerTudo(repo + u"/src/novo.txt"_s), "novo\n");
    EXPECT_FALSE(QFileInfo::exists(repo + u"/velho.txt"_s));
    EXPECT_EQ(apoio::git(repo, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    // HEAD must still be a symbolic reference to main; moving the branch must not leave it
    // detached.
    EXPECT_EQ(apoio::git(repo, {u"symbolic-ref"_s, u"HEAD"_s}), u"refs/heads/main"_s);
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();

    // A finished record keeps the path of its transaction folder, although the folder itself is
    // already gone, and carries no index hashes.
    const Json registro = json::ler(lerTudo(registroDe(segundo)));
    EXPECT_EQ(chavesDe(registro), (QStringList{u"projeto"_s, u"branchUsuario"_s, u"base"_s, u"commit"_s,
                                               u"concluida"_s, u"admin"_s}));
    EXPECT_EQ(json::qs(registro["commit"]), juncao);
    EXPECT_EQ(json::qs(registro["base"]), base);
    EXPECT_TRUE(registro["concluida"].get<bool>());
    EXPECT_TRUE(json::qs(registro["admin"]).startsWith(repo + u"/.git/lumora-tx-"_s));
    // Done: the same point again neither recovers nor joins twice.
    EXPECT_FALSE(aguardar(c.recuperarIntegracao(segundo, true)));
    // The branch now stands at the joined commit and no longer at the base the point started from,
    // so a repeat is refused instead of adding a commit.
    EXPECT_EQ(erroDaJuncao(c.juntar(segundo, true)), u"checkpoint_base_changed"_s);
    EXPECT_EQ(tip(), juncao);
}

TEST_P(JuntarPonto, TheBlobsAreWhatThePersonsOwnAddGivesUnderAutocrlf) {
    apoio::escreverArquivo(repo + u"/crlf.txt"_s, "a\r\nb\r\n");
    apoio::git(repo, {u"add"_s, u"crlf.txt"_s});
    apoio::git(repo, {u"commit"_s, u"-q"_s, u"-m"_s, u"crlf"_s});
    base = apoio::git(repo, {u"rev-parse"_s, u"HEAD"_s});
    // Set only after crlf.txt was committed. Earlier, `git add` would have stored that file with
    // LF and there would be no CRLF base to test.
    apoio::git(repo, {u"config"_s, u"core.autocrlf"_s, u"true"_s});
    // Over an LF base the CRLF lines go in as LF; over a base that stored CRLF they stay.
    const PontoGitProjeto ponto = registrar({mudanca(u"notas.txt"_s, "antes\n", "x\r\ny\r\n"),
                                             mudanca(u"crlf.txt"_s, "a\r\nb\r\n", "a\r\nb\r\nc\r\n"),
                                             mudanca(u"novo.txt"_s, std::nullopt, "n\r\n")},
                                            u"fins de linha"_s, u"t1"_s);
    // The point itself holds the exact bytes.
    EXPECT_EQ(apoio::git(repo, {u"cat-file"_s, u"-s"_s, ponto.commit + u":notas.txt"_s}), u"6"_s);
    CheckpointsGitProjeto c = pontos();
    aguardar(c.juntar(ponto, true));
    const QString juncao = tip();
    // Reads the raw bytes through its own process, because the usual helper trims the end of the
    // output and line endings are what is being compared.
    auto blob = [&](const QString& rel) {
        QProcess p;
        p.setWorkingDirectory(repo);
        p.start(u"git"_s, {u"cat-file"_s, u"blob"_s, juncao + u':' + rel});
        p.waitForFinished();
        return p.readAllStandardOutput();
    };
    EXPECT_EQ(blob(u"notas.txt"_s), "x\ny\n");
    // Git leaves a file's line endings alone when its indexed version already holds CRLF, so even
    // the added third line keeps its CR.
    EXPECT_EQ(blob(u"crlf.txt"_s), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(blob(u"novo.txt"_s), "n\n");
    // The same as git's own add of those files would stage.
    EXPECT_EQ(apoio::git(repo, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    // hash-object with a path applies the same conversions as add, so the CRLF file on disk must
    // hash to the name of the LF blob in the commit.
    EXPECT_EQ(apoio::git(repo, {u"hash-object"_s, u"notas.txt"_s}),
              apoio::git(repo, {u"rev-parse"_s, juncao + u":notas.txt"_s}));
}

TEST_P(JuntarPonto, ConversionsThatCannotBeReproducedStopBeforeAnyLock) {
    struct Caso {
        const char* atributos;
        const char* erro;
    };
    const Caso casos[] = {
        {"notas.txt filter=lfs\n", "checkpoint_external_filter"},
        {"notas.txt working-tree-encoding=UTF-16\n", "checkpoint_encoding_unsupported"},
        {"notas.txt eol=nada\n", "checkpoint_conversion_attributes"},
    };
    // Registered before any of the attributes exist, so one point serves all the cases and only
    // the join meets them.
    const PontoGitProjeto ponto = registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    // A lock someone else holds would stop a join at its creation: these stop earlier.
    apoio::escreverArquivo(repo + u"/.git/index.lock"_s, "");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.atributos);
        apoio::escreverArquivo(repo + u"/.gitattributes"_s, caso.atributos);
        CheckpointsGitProjeto c = pontos();
        // The specific code is the proof of order: a join that had reached the lock would report
        // git_operation_failed, as it does further down.
        EXPECT_EQ(erroDaJuncao(c.juntar(ponto, true)), QString::fromLatin1(caso.erro));
        EXPECT_EQ(tip(), base);
    }
    // Replaces the last bad attribute with an acceptable one, leaving the setting below as the
    // only reason to refuse.
    apoio::escreverArquivo(repo + u"/.gitattributes"_s, "notas.txt text=auto\n");
    // A value git itself lets pass but a join cannot reproduce.
    apoio::git(repo, {u"config"_s, u"core.eol"_s, u"nada"_s});
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"checkpoint_conversion_config"_s);
    apoio::git(repo, {u"config"_s, u"--unset"_s, u"core.eol"_s});
    // Accepted, but the lock stops it, and the lock stays.
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"git_operation_failed"_s);
    // A join may remove only locks it created itself; deleting this one would break into another
    // process's work on the index.
    EXPECT_TRUE(QFileInfo::exists(repo + u"/.git/index.lock"_s));
    QFile::remove(repo + u"/.git/index.lock"_s);
    // The same point joins once the lock is gone, so the refusals left nothing behind that blocks
    // a retry.
    aguardar(pontos().juntar(ponto, true));
    EXPECT_NE(tip(), base);
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

TEST_P(JuntarPonto, APolicyReadsTheSettingsAndAttributesInOrder) {
    // One line gives three kinds of answer: `text` reads as "set", `-ident` as "unset" and
    // `eol=crlf` as its value. Attributes not named read as "unspecified". Neither file exists, as
    // the policy works from paths alone.
    apoio::escreverArquivo(repo + u"/.gitattributes"_s, "a.txt text eol=crlf -ident\n");
    apoio::git(repo, {u"config"_s, u"core.autocrlf"_s, u"input"_s});
    CheckpointsGitProjeto c = pontos();
    const QStringList caminhos{u"a.txt"_s, u"b.txt"_s};
    const PoliticaDeConversao p = aguardar(c.politicaConversaoParaTeste(caminhos));
    // Only core.autocrlf is set by the test; the other two are still listed, with the values that
    // stand for no setting.
    const QList<QPair<QString, QString>> config{
        {u"core.autocrlf"_s, u"input"_s}, {u"core.eol"_s, u"native"_s}, {u"core.safecrlf"_s, u"false"_s}};
    EXPECT_EQ(p.config, config);
    const QList<QPair<QString, QString>> deA{{u"text"_s, u"set"_s},         {u"eol"_s, u"crlf"_s},
                                            {u"crlf"_s, u"unspecified"_s},  {u"ident"_s, u"unset"_s},
                                            {u"filter"_s, u"unspecified"_s}, {u"working-tree-encoding"_s, u"unspecified"_s}};
    EXPECT_EQ(p.atributosDe(u"a.txt"_s), deA);
    // A path that no rule matches still gets its entry, in the order the paths were asked for.
    EXPECT_EQ(p.attrs.size(), 2);
    EXPECT_EQ(p.attrs[1].first, u"b.txt"_s);
    // The signature is equal for equal settings and attributes, and changing one setting, here
    // core.safecrlf from false to warn, is enough to change it.
    EXPECT_EQ(p.assinatura, aguardar(c.politicaConversaoParaTeste(caminhos)).assinatura);
    apoio::git(repo, {u"config"_s, u"core.safecrlf"_s, u"warn"_s});
    EXPECT_NE(p.assinatura, aguardar(c.politicaConversaoParaTeste(caminhos)).assinatura);
}

TEST_P(JuntarPonto, APointWithoutDifferenceMakesNoCommit) {
    registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    // The second point undoes the first, "antes" to "um" and back, so its tree has no difference
    // from the base.
    const PontoGitProjeto volta = registrar({mudanca(u"notas.txt"_s, "um\n", "antes\n")}, u"volta"_s, u"t2"_s);
    const QByteArray indice = lerTudo(repo + u"/.git/index"_s);
    aguardar(pontos().juntar(volta, true));
    EXPECT_EQ(tip(), base);
    // Compared byte by byte: even a rewrite of the index with the same entries could show up here.
    EXPECT_EQ(lerTudo(repo + u"/.git/index"_s), indice);
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
    // With no commit made there is nothing to recover, so no record may exist.
    EXPECT_FALSE(QFileInfo::exists(registroDe(volta)));
}

TEST_P(JuntarPonto, AJoinCutBeforeTheNewIndexWithTheBranchMovedBackIsCancelledAndJoinedAfresh) {
    const PontoGitProjeto ponto = registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    const QByteArray indice = lerTudo(repo + u"/.git/index"_s);
    // Fails only at the step named "indice", so the steps that undo the branch move still work.
    // The string_view is needed because comparing two const char* would compare addresses.
    CheckpointsGitProjeto::falhaDeTeste() = [](const char* passo) {
        if (std::string_view(passo) == "indice") throw ErroDeEstado(u"disco cheio"_s);
    };
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"disco cheio"_s);
    CheckpointsGitProjeto::falhaDeTeste() = nullptr;
    // The branch went back, the index is the old one, the record is pending.
    EXPECT_EQ(tip(), base);
    EXPECT_EQ(lerTudo(repo + u"/.git/index"_s), indice);
    EXPECT_FALSE(QFileInfo::exists(repo + u"/.git/index.lock"_s));
    EXPECT_FALSE(QFileInfo::exists(repo + u"/.git/HEAD.lock"_s));
    const Json pendente = json::ler(lerTudo(registroDe(ponto)));
    EXPECT_EQ(chavesDe(pendente), (QStringList{u"projeto"_s, u"branchUsuario"_s, u"base"_s, u"commit"_s, u"admin"_s,
                                               u"hashIndiceAntes"_s, u"hashIndiceDepois"_s}));
    const QString transacao = json::qs(pendente["admin"]);
    // The transaction folder survives the failure with the prepared index in it, because the
    // recovery still has to decide between finishing and cancelling.
    EXPECT_TRUE(QFileInfo(transacao + u"/index-proximo"_s).isFile());
    EXPECT_EQ(lerTudo(transacao + u"/HEAD"_s), (base + u'\n').toUtf8());

    // The recovery calls it off.
    EXPECT_FALSE(aguardar(pontos().recuperarIntegracao(ponto, true)));
    const Json cancelado = json::ler(lerTudo(registroDe(ponto)));
    // Cancelling adds its keys at the end and keeps the earlier ones, so the record still names
    // the commit that was given up.
    EXPECT_EQ(chavesDe(cancelado), (chavesDe(pendente) + QStringList{u"concluida"_s, u"cancelada"_s}));
    EXPECT_TRUE(cancelado["cancelada"].get<bool>());
    EXPECT_EQ(json::qs(cancelado["commit"]), json::qs(pendente["commit"]));
    EXPECT_FALSE(QFileInfo::exists(transacao));
    EXPECT_EQ(tip(), base);
    // And the next join starts afresh.
    aguardar(pontos().juntar(ponto, true));
    // The parent is the base itself, so the cancelled commit did not slip into the history.
    EXPECT_EQ(apoio::git(repo, {u"rev-parse"_s, tip() + u"^"_s}), base);
    EXPECT_EQ(apoio::git(repo, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    EXPECT_TRUE(json::ler(lerTudo(registroDe(ponto)))["concluida"].get<bool>());
}

TEST_P(JuntarPonto, AJoinCutWithTheBranchLeftAtTheCommitIsFinishedWithoutASecondCommit) {
    const PontoGitProjeto ponto = registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    const QByteArray indice = lerTudo(repo + u"/.git/index"_s);
    // Fails at every step that calls the hook, so the branch can't be moved back either and stays
    // at the new commit. The error that comes out must be the first one, "indice", and not one
    // from the failed undo.
    CheckpointsGitProjeto::falhaDeTeste() = [](const char* passo) {
        throw ErroDeEstado(QString::fromLatin1(passo));
    };
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"indice"_s);
    CheckpointsGitProjeto::falhaDeTeste() = nullptr;
    const QString juncao = tip();
    EXPECT_NE(juncao, base);
    EXPECT_EQ(lerTudo(repo + u"/.git/index"_s), indice);
    const Json pendente = json::ler(lerTudo(registroDe(ponto)));
    EXPECT_EQ(json::qs(pendente["commit"]), juncao);
    // Read now, because finishing the join removes the folder; these bytes are later compared with
    // the real index.
    const QByteArray proximo = lerTudo(json::qs(pendente["admin"]) + u"/index-proximo"_s);

    // A lock left behind stops everything until it is gone.
    apoio::escreverArquivo(repo + u"/.git/HEAD.lock"_s, "");
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"git_operation_failed"_s);
    QFile::remove(repo + u"/.git/HEAD.lock"_s);

    // The join itself picks up the pending record. With the branch already at the recorded commit,
    // only the prepared index is left to put in place, and the tip must not move.
    aguardar(pontos().juntar(ponto, true));
    EXPECT_EQ(tip(), juncao);
    EXPECT_EQ(lerTudo(repo + u"/.git/index"_s), proximo);
    EXPECT_EQ(apoio::git(repo, {u"status"_s, u"--porcelain"_s, u"--"_s, u":!.lumora"_s}), QString());
    const Json recuperado = json::ler(lerTudo(registroDe(ponto)));
    // Finished instead of cancelled: the only key added is "concluida".
    EXPECT_EQ(chavesDe(recuperado), chavesDe(pendente) + QStringList{u"concluida"_s});
    EXPECT_FALSE(recuperado.contains("cancelada"));
    EXPECT_TRUE(sobras().isEmpty()) << sobras().join(u' ').toStdString();
}

TEST_P(JuntarPonto, ARecordThatDoesNotFitIsAConflict) {
    const PontoGitProjeto ponto = registrar({mudanca(u"notas.txt"_s, "antes\n", "um\n")}, u"um"_s, u"t1"_s);
    CheckpointsGitProjeto::falhaDeTeste() = [](const char*) { throw ErroDeEstado(u"parou"_s); };
    EXPECT_EQ(erroDaJuncao(pontos().juntar(ponto, true)), u"parou"_s);
    CheckpointsGitProjeto::falhaDeTeste() = nullptr;
    const Json pendente = json::ler(lerTudo(registroDe(ponto)));
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        const char* erro;
    };
    // Each case spoils one field. The folder must lie inside .git and also have the transaction
    // name, so a well-named one in /tmp and .git/objects both fail; this matters because a
    // recovery deletes that folder. The 64 letters have the form of a hash but don't match the
    // prepared index, and "HEAD" is a revision git would resolve but not an object name.
    const Caso casos[] = {
        {"another project", [](Json& j) { j["projeto"] = "outro"; }, "invalid_checkpoint_transaction"},
        {"folder outside git", [](Json& j) { j["admin"] = "/tmp/lumora-tx-1-2"; }, "checkpoint_transaction_conflict"},
        {"folder name", [&](Json& j) { j["admin"] = json::js(repo + u"/.git/objects"_s); },
         "checkpoint_transaction_conflict"},
        {"index copy changed", [](Json& j) { j["hashIndiceDepois"] = std::string(64, 'a'); },
         "checkpoint_transaction_conflict"},
        {"commit not hex", [](Json& j) { j["commit"] = "HEAD"; }, "checkpoint_transaction_conflict"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts from the intact record each time, so the changes of one case don't carry into the
        // next.
        Json j = pendente;
        caso.mudar(j);
        apoio::escreverArquivo(registroDe(ponto), json::bytes(j));
        EXPECT_EQ(erroDaJuncao(pontos().recuperarIntegracao(ponto, true)), QString::fromLatin1(caso.erro));
    }
    PontoGitProjeto malformado = ponto;
    // The id becomes part of the record's file name, so a malformed one is refused with its own
    // code.
    malformado.id = u"abc"_s;
    EXPECT_EQ(erroDaJuncao(pontos().recuperarIntegracao(malformado, true)), u"invalid_checkpoint"_s);
}

// Every test of the fixture runs once per format; the second needs a git that can create SHA-256
// repositories.
INSTANTIATE_TEST_SUITE_P(Formatos, JuntarPonto, ::testing::Values("sha1", "sha256"));

TEST(CheckpointsGitRegistroLiteral, OneRecordForThePathOrNothing) {
    // Empty output means there is no entry for the path, which is a valid answer and not an error.
    EXPECT_EQ(CheckpointsGitProjeto::registroLiteralParaTeste({}, u"a"_s), std::nullopt);
    // The length is given because the text ends in a NUL that the plain constructor would drop: 12
    // bytes of entry, a tab, 3 of path and the NUL make 17. What comes back is the part before the
    // tab.
    EXPECT_EQ(
        CheckpointsGitProjeto::registroLiteralParaTeste(QByteArray("100644 abc 0\ta b\0", 17), u"a b"_s),
        std::optional<QString>(u"100644 abc 0"_s));
    // In order: no closing NUL, another path, no tab, and two records where one is allowed.
    for (const QByteArray& ruim : {QByteArray("100644 abc 0\ta b"), QByteArray("100644 abc 0\tc\0", 15),
                                   QByteArray("semtab\0", 7), QByteArray("x\ta b\0y\ta b\0", 12)}) {
        SCOPED_TRACE(ruim.toStdString());
        // The parser is a plain function, so a small coroutine wraps it to let erroDaJuncao catch
        // its exception. The bytes come in as a parameter because parameters are copied into the
        // coroutine's frame, while captures would live only in the lambda object.
        EXPECT_EQ(erroDaJuncao([](QByteArray r) -> QCoro::Task<> {
                      CheckpointsGitProjeto::registroLiteralParaTeste(r, u"a b"_s);
                      co_return;
                  }(ruim)),
                  u"checkpoint_conversion_entry"_s);
    }
}

} // namespace
