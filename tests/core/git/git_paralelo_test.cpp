// The git runner, parallel work areas, their exclusive section and the confirmed snapshot,
// against real git on temporary repositories (a bare one as the remote where one is
// needed) and a real second process holding the repository's lock file.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/diagnostico/log_local.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/processo.h"

#include "apoio/impressao.h"
#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;
using apoio::git;

// Blocks until the runner's task ends, so a test reads the result or catches the exception as if
// the call were synchronous. With no extra environment and no deadline given, the child gets the
// base environment and kPrazoMs.
ResultadoDeProcesso rodar(const QString& programa, const QStringList& args, const QString& pasta,
                          const QMap<QString, QString>& ambiente = {},
                          qint64 prazo = git_paralelo::kPrazoMs) {
    return aguardar(git_paralelo::executarGitLocalCom(programa, args, pasta, ambiente, prazo));
}

// Turns a refusal into its code so that a test can compare it in one line. A call that ends
// without throwing gives "nada", and an exception of another type passes through and fails the
// test instead of being mistaken for a refusal.
QString codigoDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const FalhaGitParalelo& e) {
        return e.codigo;
    }
    return u"nada"_s;
}

// A variable of the test program's own environment for the length of a test.
class VariavelTemporaria {
public:
    // The old value is read in the initializers, before the body overwrites it. The name is kept
    // as a pointer and not copied, so it must outlive the object; the callers pass string
    // literals.
    VariavelTemporaria(const char* nome, const QByteArray& valor) : _nome(nome), _antes(qgetenv(nome)) {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. This
        // flag tells the two apart and has to be read before qputenv, after which the variable is
        // set in either case.
        _tinha = qEnvironmentVariableIsSet(nome);
        qputenv(nome, valor);
    }
    // A variable that was not set before is removed again, since leaving it empty would still be
    // visible to later tests and to the children they start.
    ~VariavelTemporaria() {
        if (_tinha)
            qputenv(_nome, _antes);
        else
            qunsetenv(_nome);
    }

private:
    const char* _nome;
    QByteArray _antes;
    bool _tinha = false;
};

TEST(ExecutarGit, OutputIsCappedDecodedAndAnExitCodeIsAResult) {
    QTemporaryDir d;
    // Past the cap the run is stopped there: the text is cut at the cap, marked, and no exit
    // code of a run that did not end on its own is given. What would have come after never
    // comes (the mark is left only by a run that was waited for).
    const QString marca = d.filePath(u"esperou"_s);
    // The child writes 600,000 letters, which is past the cap of 524,288 (512 × 1024), then would
    // sleep for 20 seconds and leave the mark.
    const ResultadoDeProcesso grande =
        rodar(u"/bin/sh"_s,
              {u"-c"_s, u"head -c 600000 /dev/zero | tr '\\000' a; sleep 20; touch '"_s + marca + u"'"_s},
              d.path());
    EXPECT_EQ(grande.codigo, -1);
    EXPECT_EQ(grande.saida, QString(524'288, u'a'));
    EXPECT_TRUE(grande.saidaGitTruncada);
    // The text is cut in the middle of a run of plain letters, so the cut itself must not be
    // reported as bad UTF-8.
    EXPECT_FALSE(grande.utf8GitInvalido);
    EXPECT_GT(grande.pid, 0);
    EXPECT_FALSE(QFile::exists(marca));
    // Standard error alone passing the cap stops the run too.
    const ResultadoDeProcesso erro =
        rodar(u"/bin/sh"_s, {u"-c"_s, u"head -c 700000 /dev/zero >&2; printf depois"_s}, d.path());
    EXPECT_EQ(erro.codigo, -1);
    EXPECT_TRUE(erro.saidaGitTruncada);
    // Of the 700,000 bytes written, 524,288 are kept. They are NUL bytes, each one valid character
    // in UTF-8, so the length in characters equals the length in bytes.
    EXPECT_EQ(erro.erro.size(), 524'288);
    // The printf comes after the flood on standard error, so an empty output shows that the shell
    // was stopped before it got that far.
    EXPECT_EQ(erro.saida, QString());

    // Both streams are drained at once, so neither can block the child: far more than a pipe
    // holds on standard error before standard output, both under the cap; the exit code is
    // the run's, and bytes that are not UTF-8 are marked.
    const ResultadoDeProcesso ambos =
        rodar(u"/bin/sh"_s, {u"-c"_s, u"head -c 300000 /dev/zero >&2; printf 'a\\377b'; exit 3"_s}, d.path());
    EXPECT_EQ(ambos.codigo, 3);
    // The octal escape \377 is the byte 0xFF, which cannot occur in UTF-8. It becomes one
    // replacement character, and the letters around it survive.
    EXPECT_EQ(ambos.saida, u"a\uFFFDb"_s);
    EXPECT_TRUE(ambos.utf8GitInvalido);
    EXPECT_FALSE(ambos.saidaGitTruncada);
    EXPECT_EQ(ambos.erro.size(), 300'000);

    // The accented letter takes two bytes in UTF-8, so this checks that valid text beyond ASCII
    // does not raise the flag.
    const ResultadoDeProcesso limpo = rodar(u"/bin/sh"_s, {u"-c"_s, u"printf 'olá'"_s}, d.path());
    EXPECT_EQ(limpo.saida, u"olá"_s);
    EXPECT_FALSE(limpo.saidaGitTruncada || limpo.utf8GitInvalido);
    // A result built elsewhere carries no flags.
    EXPECT_FALSE(SaidaProcessoGit::saidaGitTruncada(ResultadoDeProcesso{}));
    EXPECT_FALSE(SaidaProcessoGit::utf8GitInvalido(ResultadoDeProcesso{}));
}

TEST(ExecutarGit, ASpentDeadlineStartsNothingAndARunningChildIsKilled) {
    QTemporaryDir d;
    const QString marca = d.filePath(u"rodou"_s);
    try {
        // With a deadline of zero the call must throw before the child starts. Coming back from it
        // normally is the failure recorded on the next line, and the absent mark checked
        // afterwards proves that nothing ran.
        rodar(u"/bin/sh"_s, {u"-c"_s, u"touch '"_s + marca + u"'"_s}, d.path(), {}, 0);
        ADD_FAILURE() << "expected the deadline";
    } catch (const PrazoDoGitEsgotado& e) {
        EXPECT_STREQ(e.what(), "Prazo do Git esgotado");
        // The exception carries the deadline that was asked for, here 0, and not the time that
        // passed.
        EXPECT_EQ(e.prazoMs, 0);
    }
    EXPECT_FALSE(QFile::exists(marca));
    // 300 ms against a sleep of 30 seconds: the throw has to come from the deadline, since the
    // child would end on its own much later.
    EXPECT_THROW(rodar(u"/bin/sh"_s, {u"-c"_s, u"sleep 30"_s}, d.path(), {}, 300), PrazoDoGitEsgotado);
}

TEST(ExecutarGit, TheChildSeesOnlyTheBaseEnvironmentAndTheCallersExtras) {
    QTemporaryDir d;
    // The repository is made before GIT_DIR points elsewhere, so its creation cannot be led astray
    // by that variable.
    apoio::criarRepositorio(d.filePath(u"repo"_s));
    const VariavelTemporaria ssh("SSH_AUTH_SOCK", "/tmp/agente");
    const VariavelTemporaria gitDir("GIT_DIR", d.filePath(u"outro"_s).toUtf8());
    const VariavelTemporaria lcAll("LC_ALL", "C.UTF-8");
    // The name is in lower case on purpose for the check below: the base environment accepts it
    // whatever its case and passes it on with its spelling unchanged.
    const VariavelTemporaria tz("tz", "UTC");
    // EXTRA is new and must arrive as given. GIT_EDITOR is one of the values the runner fixes, so
    // the caller's "vi" must lose to "true"; otherwise git could open an editor and wait for a
    // person.
    const ResultadoDeProcesso env =
        rodar(u"/usr/bin/env"_s, {}, d.path(), {{u"EXTRA"_s, u"1"_s}, {u"GIT_EDITOR"_s, u"vi"_s}});
    const QStringList linhas = env.saida.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(env.saida.contains(u"SSH_AUTH_SOCK"_s));
    EXPECT_FALSE(env.saida.contains(u"GIT_DIR"_s));
    for (const QString& esperada :
         {u"LC_ALL=C.UTF-8"_s, u"tz=UTC"_s, u"EXTRA=1"_s, u"GIT_TERMINAL_PROMPT=0"_s, u"GIT_EDITOR=true"_s,
          u"GIT_SEQUENCE_EDITOR=true"_s, u"GIT_MERGE_AUTOEDIT=no"_s})
        EXPECT_TRUE(linhas.contains(esperada)) << esperada.toStdString();
    // git itself ignores the application's GIT_DIR.
    const ResultadoDeProcesso topo =
        rodar(u"git"_s, {u"rev-parse"_s, u"--show-toplevel"_s}, d.filePath(u"repo"_s));
    EXPECT_EQ(topo.codigo, 0) << topo.erro.toStdString();
    // git prints the path with links resolved, so the expected path is made canonical too; a
    // temporary folder reached through a link would fail the comparison otherwise.
    EXPECT_EQ(topo.saida.trimmed(), QFileInfo(d.filePath(u"repo"_s)).canonicalFilePath());

    // Names that differ only in case collapse into one. QMap visits "LC_X" before "lc_x", because
    // capitals sort first, and the result keeps LC_X with the value 2. "Path" keeps its spelling,
    // and GH_TOKEN is dropped because it is not part of the base set.
    const QMap<QString, QString> base = git_paralelo::ambienteBaseGit(
        {{u"Path"_s, u"/x"_s}, {u"lc_x"_s, u"1"_s}, {u"LC_X"_s, u"2"_s}, {u"GH_TOKEN"_s, u"t"_s}});
    EXPECT_EQ(base, (QMap<QString, QString>{{u"Path"_s, u"/x"_s}, {u"LC_X"_s, u"2"_s}}));
}

TEST(ExecutarGit, ExecutablesAreFoundOnlyOnAbsoluteExecutablePathEntries) {
    apoio::ProgramasFalsos primeiro, segundo;
    QTemporaryDir relativa;
    primeiro.criar(u"gh"_s, "exit 0");
    // Without the execute permission this first "gh" must be passed over, although its folder
    // comes first on the PATH.
    QFile::setPermissions(primeiro.pasta() + u"/gh"_s, QFile::ReadOwner | QFile::WriteOwner);
    segundo.criar(u"gh"_s, "exit 0");
    // The link has another name than its target, which shows that the search goes by the link's
    // name while the answer is the resolved file.
    QFile::link(segundo.pasta() + u"/gh"_s, relativa.filePath(u"glab"_s));
    // Four kinds of entry in one PATH: a folder whose "gh" cannot be executed, a folder written in
    // quotes, a relative entry, and a folder that holds the link. Finding "gh" in the second needs
    // its quotes removed first.
    const QString path = primeiro.pasta() + u":\""_s + segundo.pasta() + u"\":relativo:"_s + relativa.path();
    const QMap<QString, QString> env{{u"PATH"_s, path}};
    EXPECT_EQ(git_paralelo::resolverExecutavelGit(u"gh"_s, env),
              QFileInfo(segundo.pasta() + u"/gh"_s).canonicalFilePath());
    // A link is resolved to the file it points to.
    EXPECT_EQ(git_paralelo::resolverExecutavelGit(u"glab"_s, env),
              QFileInfo(segundo.pasta() + u"/gh"_s).canonicalFilePath());
    // A program given by an absolute path comes back as given, although its folder is not on this
    // PATH.
    EXPECT_EQ(git_paralelo::resolverExecutavelGit(u"/bin/chmod"_s, env), u"/bin/chmod"_s);
    try {
        // None of the entries holds a "git", so the lookup throws rather than returning an empty
        // path or the bare name, which would leave the choice to whatever starts the process.
        git_paralelo::resolverExecutavelGit(u"git"_s, env);
        ADD_FAILURE() << "git is not on that PATH";
    } catch (const FalhaGitParalelo& e) {
        EXPECT_EQ(e.codigo, u"cli_git_ausente"_s);
        EXPECT_EQ(e.detalhe, u"git"_s);
        EXPECT_EQ(e.toString(), u"cli_git_ausente: git"_s);
    }
}

// A fake git that records its arguments and environment, answering nothing.
class GitGravado : public ::testing::Test {
protected:
    apoio::ProgramasFalsos falsos;
    // Read while the fixture is being built, before SetUp changes the PATH, so TearDown can put
    // the same value back.
    QByteArray pathAntes = qgetenv("PATH");
    void SetUp() override {
        // The script appends, so the calls of one test pile up in order: one argument per line in
        // "args", closed by a line "--", and one EXTRA line per call in "env". It prints nothing
        // and exits with 0, which the runner takes as a configuration with nothing to override and
        // no signing.
        falsos.criar(u"git"_s, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                   falsos.pasta().toUtf8() + "/args'\necho '--' >> '" +
                                   falsos.pasta().toUtf8() + "/args'\necho \"EXTRA=$EXTRA\" >> '" +
                                   falsos.pasta().toUtf8() + "/env'\nexit 0");
        // The fake's folder comes first so that it wins over an installed git. The system folders
        // stay on the PATH for the shell and the other tools.
        qputenv("PATH", falsos.pasta().toUtf8() + ":/usr/bin:/bin");
    }
    void TearDown() override { qputenv("PATH", pathAntes); }
    // Splits the record back into calls. The list starts with one open call, and a line "--"
    // closes it and opens the next: "status", "--" gives [[status], []] and then [[status]]. Empty
    // lines are skipped, so an empty argument is not seen, and an argument that is itself "--"
    // would count as the end of a call.
    QList<QStringList> chamadas() const {
        QFile f(falsos.pasta() + u"/args"_s);
        f.open(QIODevice::ReadOnly);
        QList<QStringList> r{{}};
        for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            if (l == u"--") {
                r << QStringList{};
                continue;
            }
            r.last() << l;
        }
        // The last entry is the call opened after the final "--", not a real one. When the record
        // does not exist nothing is read, the only entry is removed, and the answer is an empty
        // list.
        r.removeLast();
        return r;
    }
};

TEST_F(GitGravado, EveryGitCommandGetsThePrefixAndConfigurationQueriesGetNoExtras) {
    rodar(u"git"_s, {u"status"_s}, falsos.pasta(), {{u"EXTRA"_s, u"sim"_s}});
    const QStringList prefixo = git_paralelo::prefixoSeguroGit();
    // The exact size is pinned, so adding or dropping an argument of the prefix has to be matched
    // here. It is an assertion because the comparisons below are built on this list.
    ASSERT_EQ(prefixo.size(), 31);
    EXPECT_EQ(prefixo.first(), u"--no-pager"_s);
    auto c = chamadas();
    // One configuration query (filters and drivers), then the command itself.
    ASSERT_EQ(c.size(), 2);
    // The pattern names the settings that can start a program or open a transport. The query asks
    // for names only, separated by NUL, and carries the prefix like an ordinary command.
    const QStringList consulta =
        prefixo + QStringList{u"config"_s, u"--null"_s, u"--name-only"_s, u"--get-regexp"_s,
                              u"^(filter\\..*\\.(clean|smudge|process)|merge\\..*\\.driver|core\\.sshcommand|"
                              u"remote\\..*\\.(receivepack|uploadpack|vcs)|protocol\\..*\\.allow)$"_s};
    EXPECT_EQ(c[0], consulta);
    EXPECT_EQ(c[1], prefixo + QStringList{u"status"_s});
    QFile env(falsos.pasta() + u"/env"_s);
    env.open(QIODevice::ReadOnly);
    // One line per call, in order: the configuration query saw no EXTRA, then the command saw
    // "sim". The caller's extras therefore cannot change what the query reads.
    EXPECT_EQ(env.readAll(), "EXTRA=\nEXTRA=sim\n");

    // A command that may sign asks first; "--abort" does not.
    QFile::remove(falsos.pasta() + u"/args"_s);
    // The subcommand is "commit", not the first argument: the runner has to step over "-C x" to
    // notice that this command may sign.
    rodar(u"git"_s, {u"-C"_s, u"x"_s, u"commit"_s, u"-m"_s, u"m"_s}, falsos.pasta());
    c = chamadas();
    // Three calls: the signing question, the filter query and the commit. The fake's empty answer
    // to the first means no signing, so the run goes on.
    ASSERT_EQ(c.size(), 3);
    const QStringList assinatura =
        prefixo + QStringList{u"config"_s, u"--bool"_s, u"--get"_s, u"commit.gpgSign"_s};
    EXPECT_EQ(c[0], assinatura);
    QFile::remove(falsos.pasta() + u"/args"_s);
    rodar(u"git"_s, {u"rebase"_s, u"--abort"_s}, falsos.pasta());
    // Two calls, the filter query and the rebase itself: with "--abort" the signing question is
    // left out.
    EXPECT_EQ(chamadas().size(), 2);
    // Other programs get no prefix and no queries.
    QFile::remove(falsos.pasta() + u"/args"_s);
    falsos.criar(u"gh"_s, "exit 0");
    rodar(u"gh"_s, {u"status"_s}, falsos.pasta());
    // This fake "gh" records nothing, so a single entry here would mean that git had been started
    // on its behalf.
    EXPECT_TRUE(chamadas().isEmpty());
}

// git named by a path, or by a link under another name, still starts through the git executor
// (its prefix and the configuration query first), never as a plain program; a bare host tool
// name that leads to git on the PATH is refused.
TEST_F(GitGravado, GitNamedByAPathOrALinkStillGoesThroughTheExecutor) {
    const QString prefixo = git_paralelo::prefixoSeguroGit().join(u'|');
    // The link's own name does not say git, so recognising it depends on following the link to its
    // target.
    QFile::link(falsos.pasta() + u"/git"_s, falsos.pasta() + u"/meu-git"_s);
    for (const QString& programa : {falsos.pasta() + u"/git"_s, falsos.pasta() + u"/meu-git"_s}) {
        SCOPED_TRACE(programa.toStdString());
        // The fake appends to its record, so without this the second round would count the calls
        // of the first as well.
        QFile::remove(falsos.pasta() + u"/args"_s);
        rodar(programa, {u"status"_s}, falsos.pasta());
        const auto c = chamadas();
        ASSERT_EQ(c.size(), 2);
        // The start is enough here, because the full text of the query is compared in the test
        // above.
        EXPECT_TRUE(c[0].join(u'|').startsWith(prefixo + u"|config|--null"_s))
            << c[0].join(u' ').toStdString();
        EXPECT_EQ(c[1].join(u'|'), prefixo + u"|status"_s);
    }
    // Here the link takes the name of a host tool, so a caller asking for "gh" by name would in
    // fact start git.
    QFile::link(falsos.pasta() + u"/git"_s, falsos.pasta() + u"/gh"_s);
    QFile::remove(falsos.pasta() + u"/args"_s);
    EXPECT_EQ(codigoDe([&] { rodar(u"gh"_s, {u"status"_s}, falsos.pasta()); }), u"comando_git"_s);
    // The refusal comes before a process is started: not even the configuration query was
    // recorded.
    EXPECT_TRUE(chamadas().isEmpty());
}

// A repository with an author set up and a mark file outside it. The programs the tests plant
// append their name to that file, so an empty rodados() means that none of them ran, whatever git
// answered.
class RepositorioHostil : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo, marca;
    void SetUp() override {
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        marca = pasta.path() + u"/rodou"_s;
        apoio::criarRepositorio(repo);
        git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
        git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
    }
    // The command ends in "cat", so as a filter it would pass its input through and succeed. Git's
    // result would then look normal, and the mark file is what gives the run away.
    QString comando(const QString& nome) const {
        return u"echo "_s + nome + u" >> '"_s + marca + u"'; cat"_s;
    }
    // A mark file that does not exist reads as an empty text, which is the expected state: nothing
    // has run.
    QString rodados() const {
        QFile f(marca);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(RepositorioHostil, TheRepositorysOwnProgramsNeverRun) {
    escreverArquivo(repo + u"/.git/hooks/pre-commit"_s, "#!/bin/sh\necho hook >> '" + marca.toUtf8() + "'\n");
    QFile::setPermissions(repo + u"/.git/hooks/pre-commit"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A second set of hooks, reached through core.hooksPath. Its post-checkout would be triggered
    // by the checkout further down, as the pre-commit above would be by the commit.
    escreverArquivo(pasta.path() + u"/ganchos/post-checkout"_s,
                    "#!/bin/sh\necho hookspath >> '" + marca.toUtf8() + "'\n");
    QFile::setPermissions(pasta.path() + u"/ganchos/post-checkout"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Each setting names a program that a common command could start, and each leaves its own word
    // in the mark file, so a failure tells which one ran. The remote is an SSH address on the
    // loopback at port 1, so the fetch needs an SSH program without depending on a real server.
    for (const auto& [chave, valor] :
         QList<std::pair<QString, QString>>{{u"core.pager"_s, comando(u"pager"_s)},
                                            {u"core.hooksPath"_s, pasta.path() + u"/ganchos"_s},
                                            {u"core.fsmonitor"_s, comando(u"fsmonitor"_s)},
                                            {u"filter.lfs.clean"_s, comando(u"clean"_s)},
                                            {u"filter.lfs.smudge"_s, comando(u"smudge"_s)},
                                            {u"merge.custom.driver"_s, comando(u"driver"_s)},
                                            {u"diff.external"_s, comando(u"extdiff"_s)},
                                            {u"core.sshCommand"_s, comando(u"ssh"_s)},
                                            {u"credential.helper"_s, u"!"_s + comando(u"credencial"_s)},
                                            {u"remote.origin.url"_s, u"ssh://git@127.0.0.1:1/x.git"_s}})
        git(repo, {u"config"_s, chave, valor});
    // The attributes put the planted filter and merge driver in use for these endings. The file
    // changed next is a .c file, so the ordinary commands below can succeed without the filter.
    escreverArquivo(repo + u"/.gitattributes"_s, "*.bin filter=lfs\n*.txt merge=custom\n");
    escreverArquivo(repo + u"/src/main.c"_s, "mudou\n");

    // The overrides are on the command line: git reads them back.
    EXPECT_EQ(rodar(u"git"_s, {u"config"_s, u"--get"_s, u"filter.lfs.required"_s}, repo).saida.trimmed(),
              u"true"_s);
    // An empty clean command together with required=true makes git fail on a file that needs the
    // filter, where it would otherwise store the content unfiltered.
    EXPECT_EQ(rodar(u"git"_s, {u"config"_s, u"--get"_s, u"filter.lfs.clean"_s}, repo).saida.trimmed(),
              QString());
    // "false" exits with a failure, so a merge that needs this driver ends as a conflict instead
    // of running the repository's command.
    EXPECT_EQ(rodar(u"git"_s, {u"config"_s, u"--get"_s, u"merge.custom.driver"_s}, repo).saida.trimmed(),
              u"false"_s);

    // The order matters: "add" stages what "commit" records, and the fetch comes last.
    for (const QStringList& args :
         {QStringList{u"status"_s}, QStringList{u"log"_s, u"-1"_s},
          QStringList{u"diff"_s, u"--no-ext-diff"_s}, QStringList{u"add"_s, u"-A"_s},
          QStringList{u"commit"_s, u"-qm"_s, u"registro"_s},
          QStringList{u"checkout"_s, u"-q"_s, u"-b"_s, u"outra"_s}, QStringList{u"fetch"_s, u"origin"_s}}) {
        const ResultadoDeProcesso r = rodar(u"git"_s, args, repo);
        // The fetch may fail, as its address leads to no server; what counts for it is that the
        // mark file stays empty. The other commands must succeed, or their silence would prove
        // nothing.
        EXPECT_TRUE(r.codigo == 0 || args.first() == u"fetch")
            << args.join(u' ').toStdString() << r.erro.toStdString();
    }
    EXPECT_EQ(rodados(), QString()) << "nothing of the repository's own may run";

    // A file that needs the filter fails with "filtro_git", and the filter did not run.
    escreverArquivo(repo + u"/dados.bin"_s, "x\n");
    // Because the filter is required and emptied, git stops at this file. The runner turns that
    // into a failure of its own, where other failing commands come back as results with an exit
    // code.
    EXPECT_EQ(codigoDe([&] { rodar(u"git"_s, {u"add"_s, u"dados.bin"_s}, repo); }), u"filtro_git"_s);
    EXPECT_EQ(rodados(), QString());
}

TEST_F(RepositorioHostil, SignedCommitsAreRefusedBeforeCommittingButAnAbortRuns) {
    git(repo, {u"config"_s, u"commit.gpgSign"_s, u"true"_s});
    // HEAD is read before the refused commit so that the check after it can show the branch did
    // not move.
    const QString antes = git(repo, {u"rev-parse"_s, u"HEAD"_s});
    EXPECT_EQ(codigoDe([&] {
                  rodar(u"git"_s, {u"commit"_s, u"--allow-empty"_s, u"-m"_s, u"x"_s}, repo);
              }),
              u"assinatura_git"_s);
    EXPECT_EQ(git(repo, {u"rev-parse"_s, u"HEAD"_s}), antes);
    // Signing is still on in the configuration, yet the abort must go through: refusing it would
    // leave a person stuck in a stopped rebase.
    const ResultadoDeProcesso abortar = rodar(u"git"_s, {u"rebase"_s, u"--abort"_s}, repo);
    EXPECT_NE(abortar.codigo, 0) << "no rebase is in progress: git's own answer comes back";
    EXPECT_TRUE(abortar.erro.contains(u"rebase"_s)) << abortar.erro.toStdString();
    // A configuration git cannot read runs nothing.
    escreverArquivo(repo + u"/.git/config"_s, "[core\nquebrado");
    // The configuration query runs before the command, so its failure stops "status" too. This
    // stays at the end of the test because the damaged file makes the repository unusable for the
    // git calls above.
    EXPECT_EQ(codigoDe([&] { rodar(u"git"_s, {u"status"_s}, repo); }), u"config_git"_s);
}

// A repository that asks for signatures in every log, with a signature program of its own,
// and a signed commit to show: reading its log runs none of it.
TEST_F(RepositorioHostil, ALogNeverRunsTheRepositorysSignatureProgram) {
    const QString programa = pasta.path() + u"/verificar.sh"_s;
    escreverArquivo(programa, "#!/bin/sh\necho gpg >> '" + marca.toUtf8() + "'\nexit 1\n");
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A commit that carries a signature block, made without any signing program.
    const QString arvore = git(repo, {u"rev-parse"_s, u"HEAD^{tree}"_s});
    const QString pai = git(repo, {u"rev-parse"_s, u"HEAD"_s});
    // The raw text of a commit. The lines of the signature after the first begin with a space,
    // which marks them as part of the same header, and the empty line ends the headers before the
    // message. The signature need not be real: its presence is enough for git to want it checked.
    const QByteArray objeto =
        "tree " + arvore.toUtf8() + "\nparent " + pai.toUtf8() +
        "\nauthor T <t@x.invalid> 1700000000 +0000\ncommitter T <t@x.invalid> 1700000000 +0000\n"
        "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\nassinado\n";
    QTemporaryDir tmp;
    escreverArquivo(tmp.path() + u"/c"_s, objeto);
    // "-w" stores the object and prints its id. This path does not go through the commit command,
    // so no signing is involved.
    const QString commit = git(repo, {u"hash-object"_s, u"-t"_s, u"commit"_s, u"-w"_s, tmp.path() + u"/c"_s});
    // Moves the current branch to the handmade commit, which makes it the one that the logs below
    // show first.
    git(repo, {u"update-ref"_s, u"HEAD"_s, commit});
    for (const auto& [chave, valor] : QList<std::pair<QString, QString>>{{u"log.showSignature"_s, u"true"_s},
                                                                         {u"gpg.program"_s, programa},
                                                                         {u"gpg.format"_s, u"openpgp"_s}})
        git(repo, {u"config"_s, chave, valor});
    // The signature is asked for in two ways: by the log.showSignature setting, which applies to
    // the first two commands, and by %G? in the format, which asks for the status without that
    // setting.
    for (const QStringList& args :
         {QStringList{u"log"_s, u"-2"_s}, QStringList{u"show"_s, u"-s"_s, u"HEAD"_s},
          QStringList{u"log"_s, u"-1"_s, u"--format=%G? %s"_s}}) {
        const ResultadoDeProcesso r = rodar(u"git"_s, args, repo);
        EXPECT_EQ(r.codigo, 0) << args.join(u' ').toStdString() << r.erro.toStdString();
    }
    // The variant that returns raw bytes is another way into git, so it has to be covered by the
    // same overrides.
    const git_paralelo::ResultadoBrutoDeGit bruto =
        aguardar(git_paralelo::executarGitBruto({u"log"_s, u"-1"_s}, repo));
    EXPECT_EQ(bruto.codigo, 0);
    // Finding the message shows that the log did read the signed commit, so the empty mark file
    // below is not the result of an empty log.
    EXPECT_TRUE(bruto.saida.contains("assinado"));
    EXPECT_EQ(rodados(), QString()) << "the repository's signature program ran";
}

TEST_F(RepositorioHostil, ASnapshotBeforeACommandRunsNothingOfTheRepository) {
    // A signing program and an fsmonitor planted in the configuration: the snapshot's
    // commit is never signed and its reads run with the safety prefix.
    const QString programa = pasta.path() + u"/assinar.sh"_s;
    escreverArquivo(programa, "#!/bin/sh\necho gpg >> '" + marca.toUtf8() + "'\nexit 1\n");
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    git(repo, {u"config"_s, u"commit.gpgSign"_s, u"true"_s});
    git(repo, {u"config"_s, u"gpg.program"_s, programa});
    git(repo, {u"config"_s, u"core.fsmonitor"_s, comando(u"fsmonitor"_s)});
    git(repo, {u"config"_s, u"filter.lfs.clean"_s, comando(u"clean"_s)});
    // The text files now pass through the planted filter, so taking the snapshot would start it if
    // the runner did not override it.
    escreverArquivo(repo + u"/.gitattributes"_s, "*.txt filter=lfs\n");
    escreverArquivo(repo + u"/src/main.c"_s, "mudou\n");
    const std::optional<SnapshotDoProjeto> s =
        aguardar(SnapshotsProjeto::antesDeComandoLocal(objetosDaRaiz(), repo));
    // An assertion and not an expectation, because the lines below dereference the value.
    ASSERT_TRUE(s);
    EXPECT_EQ(rodados(), QString());
    // %G? prints "N" for a commit without a signature, so commit.gpgSign in the configuration had
    // no effect on the snapshot.
    EXPECT_EQ(git(repo, {u"show"_s, u"-s"_s, u"--format=%G?"_s, s->referencia}), u"N"_s) << "not signed";
    // The commit says what it is and names its snapshot.
    EXPECT_EQ(git(repo, {u"show"_s, u"-s"_s, u"--format=%an|%cn|%ce|%s"_s, s->referencia}),
              u"Lumora Checkpoint|Lumora Checkpoint|checkpoints@lumora.invalid|Lumora checkpoint "_s + s->id);
    // And the local log has one line for it.
    servicos::log().esperarTudoParaTeste();
    QFile log(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int linhas = 0;
    for (const QByteArray& l : log.readAll().split('\n')) {
        if (l.trimmed().isEmpty()) continue;
        const Json e = json::ler(l);
        // Lines are matched by this snapshot's id as well as by the event, so entries left in the
        // log by other tests are not counted.
        if (e["evento"] == "snapshot_projeto" && e["dados"]["id"] == json::js(s->id)) {
            EXPECT_EQ(e["dados"]["tipo"], "git");
            ++linhas;
        }
    }
    // Exactly one: zero would mean that the snapshot was not logged, two that it was logged twice.
    EXPECT_EQ(linhas, 1);
}

TEST(ReferenciaGitSegura, NamesSafeToHandToGit) {
    // 181 characters is the longest name accepted; the list below has the same name with 182,
    // which is refused.
    for (const QString& boa : {u"feature/x-1"_s, u"a"_s, u"lumora/t-1.2"_s, QString(181, u'a')})
        EXPECT_TRUE(git_paralelo::referenciaGitSegura(boa)) << boa.toStdString();
    // Beyond git's own rules for names, the leading dash matters here because git would read such
    // a name as an option.
    for (const QString& ruim : {QString(), u"-x"_s, u"a..b"_s, u"a//b"_s, u"a/"_s, u"a."_s, u"a/.b"_s,
                                u"x/y.lock"_s, u"a b"_s, QString(182, u'a'), u".a"_s})
        EXPECT_FALSE(git_paralelo::referenciaGitSegura(ruim)) << ruim.toStdString();
}

// ---- Parallel areas

class AreasParalelas : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo, raiz;
    GitParalelo paralelo;
    int conferidos = 0;
    // Counts its calls and lets the work go on. It captures the fixture, which outlives the calls
    // because the tests wait for their tasks before they end.
    GitParalelo::Conferir conferir = [this] { ++conferidos; };

    void SetUp() override {
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        // The root for the areas lies beside the repository and not inside it, which creation
        // would refuse. Both paths are canonical because the tests compare them with paths
        // reported back.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/areas-paralelas"_s;
        apoio::criarRepositorio(repo);
        configurar(repo);
    }
    static void configurar(const QString& r) {
        git(r, {u"config"_s, u"user.name"_s, u"Teste"_s});
        git(r, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
    }
    // Runs a creation to its end. A refusal comes out as an exception, so the tests that expect
    // one wrap this call in falha().
    AreaGitParalela criar(const QString& titulo, const QString& origem, const QString& r) {
        return aguardar(paralelo.criar(conferir, titulo, origem, r, {}));
    }
    QString falha(const std::function<void()>& f) { return codigoDe(f); }
};

TEST_F(AreasParalelas, ATaskGetsItsBranchAndWorktreeUnderTheRoot) {
    const AreaGitParalela a = criar(u"Corrigir LOGIN: tela 2!"_s, repo, raiz);
    // The branch is "lumora/", the slug of the title, a number and one to eight hexadecimal
    // digits. With this title it begins "lumora/corrigir-login-tela-2-".
    EXPECT_TRUE(
        QRegularExpression(u"^lumora/corrigir-login-tela-2-\\d+-[0-9a-f]{1,8}$"_s).match(a.branch).hasMatch())
        << a.branch.toStdString();
    // The number and the hexadecimal digits together are the area's id, which also names its
    // folder under the root. Branch and folder can so be matched by the id alone.
    EXPECT_TRUE(a.branch.endsWith(a.id));
    EXPECT_EQ(a.caminho, raiz + u'/' + a.id);
    EXPECT_EQ(a.origem, repo);
    EXPECT_EQ(a.branchBase, u"main"_s);
    EXPECT_EQ(a.commitBase, git(repo, {u"rev-parse"_s, u"HEAD"_s}));
    EXPECT_EQ(git(a.caminho, {u"branch"_s, u"--show-current"_s}), a.branch);
    // The caller's check runs at least three times during one creation, so a condition that stops
    // holding midway can still stop it.
    EXPECT_GE(conferidos, 3);
    // Validation has no result to compare: it returns when the area and its destination are as
    // recorded, and throws otherwise.
    aguardar(paralelo.validarDestino(a));

    // The record goes through JSON unchanged.
    EXPECT_EQ(AreaGitParalela::deJson(a.toJson()), std::optional(a));
    const Json j = a.toJson();
    std::vector<std::string> chaves;
    // The expected order is not alphabetical, so the comparison also pins that the keys are
    // written in the order of the record.
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves,
              (std::vector<std::string>{"id", "origem", "caminho", "branch", "branch_base", "commit_base"}));

    // Once the person leaves the base branch, merging back is refused before anything runs.
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"outra"_s});
    EXPECT_EQ(falha([&] { aguardar(paralelo.integrar(a, conferir)); }), u"destino_mudou"_s);
    // The origin goes back to its base branch first, so that the next refusal can come only from
    // the area, which is moved off its own branch.
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    git(a.caminho, {u"checkout"_s, u"-q"_s, u"-b"_s, u"fora"_s});
    EXPECT_EQ(falha([&] { aguardar(paralelo.validar(a)); }), u"area_divergente"_s);
}

TEST_F(AreasParalelas, SlugsOfTitles) {
    EXPECT_EQ(GitParalelo::slugDoTitulo(u"Corrigir LOGIN: tela 2!"_s), u"corrigir-login-tela-2"_s);
    // Nothing in this title can be kept, and the fallback word avoids an empty slug.
    EXPECT_EQ(GitParalelo::slugDoTitulo(u"?!… —"_s), u"tarefa"_s);
    // The slug is cut at 40 characters, which leaves room for the rest within the 181 that a
    // branch name may have.
    EXPECT_EQ(GitParalelo::slugDoTitulo(QString(60, u'x')), QString(40, u'x'));
    // Accented letters are not transliterated. A run of characters that cannot be kept becomes one
    // hyphen: "ç" and "ã" together give the hyphen between "a" and "o", and "á" gives the one
    // between "r" and "pida".
    EXPECT_EQ(GitParalelo::slugDoTitulo(u"Ação rápida"_s), u"a-o-r-pida"_s);
}

TEST_F(AreasParalelas, CreationRefusesWhatItCannotIsolate) {
    // The file is not tracked, and it still counts as a pending change.
    escreverArquivo(repo + u"/novo.txt"_s, "x");
    EXPECT_EQ(falha([&] { criar(u"t"_s, repo, raiz); }), u"alteracoes_pendentes"_s);
    QFile::remove(repo + u"/novo.txt"_s);
    // A sub-folder belongs to the repository but is not its top, and creation asks for the top
    // itself instead of climbing to it.
    EXPECT_EQ(falha([&] { criar(u"t"_s, repo + u"/src"_s, raiz); }), u"raiz_do_repositorio"_s);
    EXPECT_EQ(falha([&] { criar(u"t"_s, repo, repo + u"/local-areas"_s); }), u"raiz_privada"_s);
    // The repository's own folder is refused as the root for the same reason as a folder within
    // it: the areas would turn up among the repository's files.
    EXPECT_EQ(falha([&] { criar(u"t"_s, repo, repo); }), u"raiz_privada"_s);
    // With a detached HEAD there is no branch to record as the base, and so none to merge back
    // into.
    git(repo, {u"checkout"_s, u"-q"_s, u"--detach"_s});
    EXPECT_EQ(falha([&] { criar(u"t"_s, repo, raiz); }), u"branch_base"_s);
    // "worktree list" prints one line per worktree, and the repository itself is the first. One
    // line therefore means that none of the refusals above left an area behind.
    EXPECT_EQ(git(repo, {u"worktree"_s, u"list"_s}).split(u'\n').size(), 1) << "no worktree was added";
    // The caller's check stops creation before anything.
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    GitParalelo::Conferir recusar = [] { throw FalhaGitParalelo(u"conta"_s); };
    EXPECT_EQ(falha([&] { aguardar(paralelo.criar(recusar, u"t"_s, repo, raiz, {})); }), u"conta"_s);
}

TEST(AreaGitParalelaJson, DamagedRecordsGiveNoArea) {
    const QString c40(40, u'a');
    // The fields in order: id, origem, caminho, branch, branch_base and commit_base. This record
    // is valid, and the damaged ones below are copies of it.
    const Json boa = AreaGitParalela{u"1"_s, u"/o"_s, u"/c"_s, u"lumora/x"_s, u"main"_s, c40}.toJson();
    EXPECT_TRUE(AreaGitParalela::deJson(boa));
    Json j64 = boa;
    // A commit id may have 40 digits, as in the base record, or 64, and capitals are accepted.
    j64["commit_base"] = std::string(64, 'F');
    EXPECT_TRUE(AreaGitParalela::deJson(j64));
    // One damage per entry: an id one digit short, two names that git must not be handed, a number
    // where text belongs, an empty text and a null.
    const std::vector<std::pair<const char*, Json>> ruins = {{"commit_base", std::string(39, 'a')},
                                                             {"branch", "lumora/x..y"},
                                                             {"branch_base", "-m"},
                                                             {"id", 7},
                                                             {"origem", ""},
                                                             {"caminho", nullptr}};
    for (const auto& [chave, valor] : ruins) {
        // A fresh copy for each round, so a record has a single damaged field and the refusal can
        // be put down to it.
        Json j = boa;
        j[chave] = valor;
        EXPECT_FALSE(AreaGitParalela::deJson(j)) << chave;
    }
    Json semChave = boa;
    semChave.erase("caminho");
    EXPECT_FALSE(AreaGitParalela::deJson(semChave));
    // A value that is not an object gives no area either, rather than an exception when its keys
    // are looked up.
    EXPECT_FALSE(AreaGitParalela::deJson(Json::array()));
}

TEST_F(AreasParalelas, RebaseMergeAndFinishingAPendingOperation) {
    const AreaGitParalela a = criar(u"conflito"_s, repo, raiz);
    // The area and the origin each commit a different text for the same line, which makes the
    // rebase below stop on a conflict.
    escreverArquivo(a.caminho + u"/src/main.c"_s, "na area\n");
    git(a.caminho, {u"commit"_s, u"-qam"_s, u"area"_s});
    escreverArquivo(repo + u"/src/main.c"_s, "na origem\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"origem"_s});
    // The flag after the area chooses between aborting (true) and continuing (false); the last one
    // chooses where, the area (false) or the origin (true). With nothing pending the call is
    // refused, so git is not asked to abort nothing.
    EXPECT_EQ(falha([&] { aguardar(paralelo.finalizarOperacao(a, true, conferir, false)); }),
              u"sem_operacao"_s);
    const ResultadoDeProcesso r = aguardar(paralelo.rebase(a, conferir));
    EXPECT_NE(r.codigo, 0) << "the conflict comes back as a result";
    EXPECT_EQ(aguardar(paralelo.operacaoPendente(a.caminho)), u"rebase"_s);
    // The area is mid-rebase on its branch: still valid, but not clean for another rebase.
    aguardar(paralelo.validar(a));
    EXPECT_EQ(falha([&] { aguardar(paralelo.rebase(a, conferir)); }), u"alteracoes_pendentes"_s);
    const ResultadoDeProcesso abortado = aguardar(paralelo.finalizarOperacao(a, true, conferir, false));
    EXPECT_EQ(abortado.codigo, 0) << abortado.erro.toStdString();
    // An empty name means that no operation is pending, so the abort left the area ready for
    // another one.
    EXPECT_EQ(aguardar(paralelo.operacaoPendente(a.caminho)), QString());

    // Without a conflict the area merges back.
    git(a.caminho, {u"reset"_s, u"-q"_s, u"--hard"_s, a.commitBase});
    escreverArquivo(a.caminho + u"/novo.c"_s, "novo\n");
    git(a.caminho, {u"add"_s, u"-A"_s});
    git(a.caminho, {u"commit"_s, u"-qm"_s, u"novo"_s});
    EXPECT_EQ(aguardar(paralelo.rebase(a, conferir)).codigo, 0);
    const ResultadoDeProcesso juntou = aguardar(paralelo.integrar(a, conferir));
    EXPECT_EQ(juntou.codigo, 0) << juntou.erro.toStdString();
    // The file was created in the area, so finding it in the origin's folder shows that the merge
    // also updated the working files there.
    EXPECT_TRUE(QFile::exists(repo + u"/novo.c"_s));
}

TEST_F(AreasParalelas, AFolderThatIsNoLongerTheAreaIsRefused) {
    const AreaGitParalela a = criar(u"validar"_s, repo, raiz);
    escreverArquivo(a.caminho + u"/src/main.c"_s, "na area\n");
    git(a.caminho, {u"commit"_s, u"-qam"_s, u"area"_s});
    escreverArquivo(repo + u"/src/main.c"_s, "na origem\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"origem"_s});
    const QString origemHead = git(repo, {u"rev-parse"_s, u"HEAD"_s});

    // A stopped rebase of the area's branch by the older backend (rebase-apply) is valid too.
    EXPECT_NE(aguardar(paralelo.rebase(a, conferir)).codigo, 0);
    // The first rebase is aborted with plain git so that the same conflict can be produced again
    // by the other backend.
    git(a.caminho, {u"rebase"_s, u"--abort"_s});
    {
        // git is run directly so that its exit code can be checked here: this rebase has to stop
        // on the conflict, or there would be no half-done state to validate.
        QProcess aplicar;
        aplicar.setWorkingDirectory(a.caminho);
        aplicar.start(u"git"_s, {u"rebase"_s, u"--apply"_s, origemHead});
        ASSERT_TRUE(aplicar.waitForFinished(60'000));
        ASSERT_NE(aplicar.exitCode(), 0);
    }
    // During a rebase HEAD is detached and git reports no current branch. Validation cannot rely
    // on that answer and has to learn from the rebase's own state which branch is being moved.
    EXPECT_EQ(git(a.caminho, {u"branch"_s, u"--show-current"_s}), QString());
    aguardar(paralelo.validar(a));
    git(a.caminho, {u"rebase"_s, u"--abort"_s});

    // Mid-rebase of another branch: divergent.
    git(a.caminho, {u"checkout"_s, u"-q"_s, u"-b"_s, u"outra-da-area"_s});
    {
        QProcess outra;
        outra.setWorkingDirectory(a.caminho);
        outra.start(u"git"_s, {u"rebase"_s, origemHead});
        ASSERT_TRUE(outra.waitForFinished(60'000));
        ASSERT_NE(outra.exitCode(), 0);
    }
    EXPECT_EQ(falha([&] { aguardar(paralelo.validar(a)); }), u"area_divergente"_s);
    git(a.caminho, {u"rebase"_s, u"--abort"_s});
    git(a.caminho, {u"checkout"_s, u"-q"_s, a.branch});
    // Back on its branch with the rebase aborted, the area is valid again, so the refusal above
    // left no lasting effect.
    aguardar(paralelo.validar(a));

    // A sub-folder of the area, or a separate clone on the same branch, is not the area.
    AreaGitParalela dentro = a;
    dentro.caminho = a.caminho + u"/src"_s;
    EXPECT_EQ(falha([&] { aguardar(paralelo.validar(dentro)); }), u"area_divergente"_s);
    const QString clone = QFileInfo(pasta.path()).canonicalFilePath() + u"/clone"_s;
    // The clone has the same branch checked out and the same commits, but a repository of its own.
    // Comparing names and commits alone would accept it.
    git(pasta.path(), {u"clone"_s, u"-q"_s, u"--branch"_s, a.branch, a.caminho, clone});
    AreaGitParalela clonada = a;
    clonada.caminho = clone;
    EXPECT_EQ(falha([&] { aguardar(paralelo.validar(clonada)); }), u"area_divergente"_s);

    // A base commit that no longer exists is git's failure.
    AreaGitParalela semBase = a;
    // Forty digits are well formed, so the id is not rejected for its shape; git has to look for
    // the commit and fails to find it.
    semBase.commitBase = QString(40, u'e');
    EXPECT_EQ(falha([&] { aguardar(paralelo.validar(semBase)); }), u"git"_s);
}

TEST_F(AreasParalelas, AStoppedRebaseContinuesInTheAreaAndAMergeFinishesInTheOrigin) {
    const AreaGitParalela a = criar(u"continuar"_s, repo, raiz);
    escreverArquivo(a.caminho + u"/src/main.c"_s, "na area\n");
    git(a.caminho, {u"commit"_s, u"-qam"_s, u"area"_s});
    escreverArquivo(repo + u"/src/main.c"_s, "na origem\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"origem"_s});
    EXPECT_NE(aguardar(paralelo.rebase(a, conferir)).codigo, 0);
    escreverArquivo(a.caminho + u"/src/main.c"_s, "juntos\n");
    // Staging the file is what tells git that the conflict is settled; without it the rebase would
    // refuse to continue.
    git(a.caminho, {u"add"_s, u"src/main.c"_s});
    const ResultadoDeProcesso continuado = aguardar(paralelo.finalizarOperacao(a, false, conferir, false));
    EXPECT_EQ(continuado.codigo, 0) << continuado.erro.toStdString();
    EXPECT_EQ(aguardar(paralelo.operacaoPendente(a.caminho)), QString());
    // The continued commit keeps its original message, and no editor was opened to confirm it.
    EXPECT_EQ(git(a.caminho, {u"log"_s, u"-1"_s, u"--format=%s"_s}), u"area"_s);
    // The parent of the area's commit is now the origin's latest one, which is what the rebase was
    // for.
    EXPECT_EQ(git(a.caminho, {u"rev-parse"_s, u"HEAD~1"_s}), git(repo, {u"rev-parse"_s, u"HEAD"_s}));

    // A merge left stopped in the origin is aborted there.
    escreverArquivo(repo + u"/src/main.c"_s, "de novo na origem\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"outra"_s});
    // The origin has changed the same line again after the rebase, so the merge back stops on a
    // conflict, and the conflict comes back as a result and not as an exception.
    EXPECT_NE(aguardar(paralelo.integrar(a, conferir)).codigo, 0);
    EXPECT_EQ(aguardar(paralelo.operacaoPendente(repo)), u"merge"_s);
    EXPECT_EQ(falha([&] { aguardar(paralelo.integrar(a, conferir)); }), u"alteracoes_pendentes"_s);
    // The last argument is true here because the merge is pending in the origin; the area itself
    // has nothing to abort.
    EXPECT_EQ(aguardar(paralelo.finalizarOperacao(a, true, conferir, true)).codigo, 0);
    EXPECT_EQ(aguardar(paralelo.operacaoPendente(repo)), QString());
    EXPECT_EQ(git(repo, {u"status"_s, u"--porcelain"_s}), QString());
}

// ---- The exclusive section

TEST_F(AreasParalelas, AnotherProcessHoldingTheLockFailsTheSectionAtOnce) {
    // The common folder is shared by the repository and its worktrees, so a lock file kept in it
    // is the same one for both.
    const QString comum = git(repo, {u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-common-dir"_s});
    // Through the runner, so its stop takes the shell and the sleep flock started too.
    nucleo::Pedido pedido;
    pedido.programa = u"flock"_s;
    // With "-o" flock does not pass the lock to the command it starts, so the lock is held by the
    // flock process itself. The word is printed once the lock is taken, which gives the test
    // something to wait for.
    pedido.argumentos = {u"-o"_s, comum + u"/lumora-paralelo.lock"_s, u"-c"_s, u"echo pronto; sleep 60"_s};
    nucleo::Processo segurando(pedido);
    ASSERT_TRUE(aguardar(segurando.iniciar())) << segurando.erroDeInicio().toStdString();
    // Its "pronto" may already have come while the start was awaited.
    ASSERT_TRUE(segurando.qprocess().bytesAvailable() > 0 || segurando.qprocess().waitForReadyRead(20'000));
    // The body must not run at all. Its return value is there for the type; the recorded failure
    // is what would be noticed.
    std::function<QCoro::Task<int>(SecaoGitParalela)> corpo = [](SecaoGitParalela) -> QCoro::Task<int> {
        ADD_FAILURE() << "the body ran under another process's lock";
        co_return 1;
    };
    EXPECT_THROW(aguardar(paralelo.exclusivoParaTeste<int>(repo, corpo, {})), std::runtime_error);
    // The stop has to leave no process of the group behind before the next section is tried, as a
    // remaining one could disturb it.
    EXPECT_TRUE(segurando.pararJa().todosEncerrados);
    // Released, and the queue was freed: the next section runs.
    std::function<QCoro::Task<int>(SecaoGitParalela)> roda = [](SecaoGitParalela s) -> QCoro::Task<int> {
        // The section handed to the body is marked as active while the body runs. The 7 therefore
        // shows both that the body ran and that it held the section.
        co_return s->ativo ? 7 : 0;
    };
    EXPECT_EQ(aguardar(paralelo.exclusivoParaTeste<int>(repo, roda, {})), 7);
    // The file stays after the release: it is the lock on it that comes and goes, not the file.
    EXPECT_TRUE(QFile::exists(comum + u"/lumora-paralelo.lock"_s));
}

TEST_F(AreasParalelas, NestedSectionsRunAtOnceOnTheSameRepositoryOnly) {
    const QString outro = QFileInfo(pasta.path()).canonicalFilePath() + u"/outro"_s;
    apoio::criarRepositorio(outro);
    const GitParalelo p = paralelo;
    std::function<QCoro::Task<QString>(SecaoGitParalela)> corpo =
        [p, outro](SecaoGitParalela s) -> QCoro::Task<QString> {
        std::function<QCoro::Task<QString>(SecaoGitParalela)> dentro =
            [](SecaoGitParalela) -> QCoro::Task<QString> { co_return u"mesmo"_s; };
        // The common folder is the repository's .git, so its parent is the repository and this is
        // a sub-folder of it. The nested section must recognise the same repository from there.
        const QString sub = QFileInfo(s->diretorioComum).path() + u"/src"_s;
        // Passing the outer section is what lets this one run at once. In the queue it would wait
        // for the outer section, which is itself waiting here, and neither would end.
        const QString mesmo = co_await p.exclusivoParaTeste<QString>(sub, dentro, s);
        QString codigo;
        try {
            // Another repository is not covered by the section being held, so this is refused
            // instead of queued, which would block in the same way.
            co_await p.exclusivoParaTeste<QString>(outro, dentro, s);
        } catch (const FalhaGitParalelo& e) {
            codigo = e.codigo;
        }
        co_return mesmo + u' ' + codigo;
    };
    EXPECT_EQ(aguardar(paralelo.exclusivoParaTeste<QString>(repo, corpo, {})), u"mesmo destino_mudou"_s);
}

TEST_F(AreasParalelas, SectionsRunOneAtATimeInTheOrderAskedWhateverTheRepository) {
    const QString outro = QFileInfo(pasta.path()).canonicalFilePath() + u"/outro"_s;
    apoio::criarRepositorio(outro);
    configurar(outro);
    // Two rebases of different repositories started together: every git step of the
    // first ends before the second's first step.
    QStringList passos;
    // The runner is replaced by one that notes the folder of each step and then hands the step to
    // the real one, so git still does the work.
    GitParalelo gravando(
        [&passos](QString p, QStringList a, QString pasta) -> QCoro::Task<ResultadoDeProcesso> {
            // Keeps the last part of the path up to its first hyphen. The repositories give "repo"
            // and "outro", and an area's folder gives the number at the start of its id.
            passos << pasta.section(u'/', -1).section(u'-', 0, 0);
            return git_paralelo::executarGitLocal(p, a, pasta);
        });
    const AreaGitParalela a = aguardar(gravando.criar(conferir, u"a"_s, repo, raiz, {}));
    const AreaGitParalela b = aguardar(gravando.criar(conferir, u"b"_s, outro, raiz, {}));
    // The creations were recorded too, and they would mix both repositories before the rebases
    // start.
    passos.clear();
    // Both tasks are created before either is awaited, so they overlap unless the queue keeps them
    // apart.
    auto primeira = gravando.rebase(a, conferir);
    auto segunda = gravando.rebase(b, conferir);
    EXPECT_EQ(aguardar(std::move(primeira)).codigo, 0);
    EXPECT_EQ(aguardar(std::move(segunda)).codigo, 0);
    const QString idA = a.id.section(u'-', 0, 0), idB = b.id.section(u'-', 0, 0);
    QStringList soRepos;
    for (const QString& s : passos)
        soRepos << (s == u"repo" || s == idA ? u"A"_s : u"B"_s);
    // With the steps A A B B the last A is at 1 and the first B at 2, which passes. A B A B gives
    // 2 and 1, and fails.
    const qsizetype ultimoA = soRepos.lastIndexOf(u"A"_s), primeiroB = soRepos.indexOf(u"B"_s);
    EXPECT_LT(ultimoA, primeiroB) << soRepos.join(u' ').toStdString();
    // Without a single A step the comparison above would still pass, with -1 below 0. Asking for
    // the first B to come after position 0 rules that out.
    EXPECT_GT(primeiroB, 0);

    // Fifty sections across both repositories finish in the order they were asked for.
    QList<int> ordem;
    std::vector<QCoro::Task<int>> filas;
    std::vector<std::function<QCoro::Task<int>(SecaoGitParalela)>> corpos;
    // Room for all fifty is reserved at the start, so the vector does not move its elements as it
    // grows. A body must stay in place while its task waits, because a lambda that is a coroutine
    // reads its captures from the lambda object.
    corpos.reserve(50);
    for (int i = 0; i < 50; ++i) {
        corpos.push_back([i, &ordem](SecaoGitParalela) -> QCoro::Task<int> {
            ordem << i;
            co_return i;
        });
        // Odd numbers go to one repository and even ones to the other, so neighbours in the queue
        // belong to different repositories and still have to keep their order.
        filas.push_back(paralelo.exclusivoParaTeste<int>(i % 2 ? repo : outro, corpos.back(), {}));
    }
    for (auto& f : filas)
        aguardar(std::move(f));
    QList<int> esperada;
    for (int i = 0; i < 50; ++i)
        esperada << i;
    EXPECT_EQ(ordem, esperada);
}

// ---- Snapshot and confirmed execution

class Fotografia : public AreasParalelas {
protected:
    AreaGitParalela area;
    // The base set-up runs first, because the area is created from the repository it makes.
    void SetUp() override {
        AreasParalelas::SetUp();
        area = criar(u"foto"_s, repo, raiz);
    }
    // Takes a new snapshot at each call, so the tests compare the state before and after a change
    // and not a stored value.
    FotografiaGitParalela foto() { return aguardar(git_paralelo::fotografiaGitParalelo(area, {})); }
};

TEST_F(Fotografia, EveryChangeGitWouldActOnChangesTheSignature) {
    const FotografiaGitParalela inicio = foto();
    EXPECT_EQ(inicio.assinatura.size(), 64);
    EXPECT_EQ(foto().assinatura, inicio.assinatura) << "doing nothing keeps it";
    // The description shown to the person: the area's branch and commit, then the base branch and
    // its commit. Right after creation both commits are the base one, and no remote exists yet, so
    // it ends there.
    EXPECT_EQ(inicio.descricao, area.branch + u'\n' + area.commitBase + u"\n\nmain\n"_s + area.commitBase);

    QStringList vistas{inicio.assinatura};
    // The steps build on one another and have to stay in this order: the edit is staged, then
    // committed, while the new file stays untracked throughout because the commit takes just what
    // was staged.
    const std::vector<std::pair<const char*, std::function<void()>>> mudancas = {
        {"edit a tracked file", [&] { escreverArquivo(area.caminho + u"/src/main.c"_s, "mudou\n"); }},
        {"stage it",
         [&] {
             git(area.caminho, {u"add"_s, u"src/main.c"_s});
         }},
        {"add an untracked file", [&] { escreverArquivo(area.caminho + u"/novo.txt"_s, "n"); }},
        {"change its mode",
         [&] { QFile::setPermissions(area.caminho + u"/novo.txt"_s, QFile::ReadOwner | QFile::ExeOwner); }},
        {"commit",
         [&] {
             git(area.caminho, {u"commit"_s, u"-qm"_s, u"c"_s});
         }},
        {"an untracked file in the origin", [&] { escreverArquivo(repo + u"/solto.txt"_s, "s"); }},
        {"switch the origin's branch",
         [&] {
             git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"outra"_s});
         }},
        {"a push address",
         [&] {
             git(repo, {u"remote"_s, u"add"_s, u"origin"_s, u"https://github.com/d/r.git"_s});
         }},
    };
    for (const auto& [nome, mudar] : mudancas) {
        mudar();
        const QString agora = foto().assinatura;
        // Compared with every signature seen so far and not just the last, so a change that led
        // back to an earlier signature would be caught too.
        EXPECT_FALSE(vistas.contains(agora)) << nome;
        vistas << agora;
    }
    EXPECT_TRUE(foto().descricao.endsWith(u"\nhttps://github.com/d/r.git"_s));
    // An address with a user name, or over SSH, is signed but not shown.
    git(repo, {u"remote"_s, u"set-url"_s, u"origin"_s, u"https://eu@github.com/d/r.git"_s});
    const FotografiaGitParalela comUsuario = foto();
    EXPECT_FALSE(comUsuario.descricao.contains(u"github.com"_s));
    // The address is left out of the text, yet a change to it still has to undo a confirmation, so
    // the signature must differ.
    EXPECT_NE(comUsuario.assinatura, vistas.last());
}

TEST_F(Fotografia, UntrackedFilesBeyondTheLimitsOrOutsideTheFolderRefuseTheSnapshot) {
    // One byte more than 2 MiB (2 × 1,048,576 = 2,097,152). A file over the limit refuses the
    // whole snapshot, since a signature that skipped it would not notice its changes.
    escreverArquivo(area.caminho + u"/grande.bin"_s, QByteArray(2'097'153, 'x'));
    EXPECT_EQ(falha([&] { foto(); }), u"saida_git_incompleta"_s);
    QFile::remove(area.caminho + u"/grande.bin"_s);
    // Each of the four is below the limit for one file, so this tries the limit on the total:
    // 8,000,000 bytes pass.
    for (int i = 0; i < 4; ++i)
        escreverArquivo(area.caminho + u"/parte"_s + QString::number(i), QByteArray(2'000'000, 'x'));
    EXPECT_EQ(falha([&] { foto(); }), u"nada"_s) << "four of 2,000,000 bytes pass";
    // The fifth file lies in the origin. It would pass there by itself, but with the area's four
    // the total reaches 10,000,000 bytes.
    escreverArquivo(repo + u"/quinta"_s, QByteArray(2'000'000, 'x'));
    EXPECT_EQ(falha([&] { foto(); }), u"saida_git_incompleta"_s) << "the total counts both folders";
    QFile::remove(repo + u"/quinta"_s);

    // A link pointing outside is recorded by its text, never followed.
    ASSERT_TRUE(QFile::link(u"/etc/passwd"_s, area.caminho + u"/fora"_s));
    const QString comLink = foto().assinatura;
    QFile::remove(area.caminho + u"/fora"_s);
    // The same name with another target. The signature has to change through the link's text, as
    // nothing else in the folder differs.
    ASSERT_TRUE(QFile::link(u"/etc/hostname"_s, area.caminho + u"/fora"_s));
    EXPECT_NE(foto().assinatura, comLink);
}

TEST_F(Fotografia, AConfirmedOperationRunsOnlyWhileNothingChanged) {
    const FotografiaGitParalela confirmada = foto();
    int rodou = 0;
    // Counts its runs, so that a refusal can be told from an operation that ran and then failed.
    std::function<QCoro::Task<int>()> operacao = [&rodou]() -> QCoro::Task<int> {
        ++rodou;
        co_return 42;
    };
    // With the confirmed signature still current, the operation runs inside the section and its
    // own result is handed back.
    EXPECT_EQ(aguardar(paralelo.executarConfirmado<int>(operacao, area, confirmada.assinatura, conferir, {})),
              42);
    EXPECT_EQ(rodou, 1);
    // Another commit lands in the area after the person confirmed.
    escreverArquivo(area.caminho + u"/depois.txt"_s, "d");
    git(area.caminho, {u"add"_s, u"-A"_s});
    git(area.caminho, {u"commit"_s, u"-qm"_s, u"depois"_s});
    // The old signature is given again. It is compared with a new snapshot before the operation
    // starts, and the commit made in between makes them differ.
    EXPECT_EQ(falha([&] {
                  aguardar(
                      paralelo.executarConfirmado<int>(operacao, area, confirmada.assinatura, conferir, {}));
              }),
              u"destino_mudou"_s);
    EXPECT_EQ(rodou, 1) << "the operation did not run";
    // The check's own failure stops it too, and the section is released either way.
    GitParalelo::Conferir recusar = [] { throw FalhaGitParalelo(u"conta"_s); };
    // The signature is taken fresh here, so it matches and the refusal can come only from the
    // caller's check.
    EXPECT_EQ(falha([&] {
                  aguardar(paralelo.executarConfirmado<int>(operacao, area, foto().assinatura, recusar, {}));
              }),
              u"conta"_s);
    // After two refusals a valid request still runs. A section left held by either of them would
    // block this one.
    EXPECT_EQ(aguardar(paralelo.executarConfirmado<int>(operacao, area, foto().assinatura, conferir, {})),
              42);
}

} // namespace
