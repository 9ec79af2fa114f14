// The guided git flow and conflict resolution against real git on temporary repositories;
// a recording runner shows which refusals start no process at all. Sending a branch
// authenticates: through the session's SSH key agent to a real sshd on loopback, through the
// hosting token for an https origin.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/git/credenciais_git.h"
#include "core/git/fluxo_git.h"
#include "core/git/git_mensagens.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/projeto.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

#include "apoio/origem_ssh.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;
using apoio::git;

// The mask drops the file type bits, so the result compares directly with a literal such as 0755.
// When stat fails, the zeroed struct gives 0, which matches none of the modes the tests expect.
int modoDe(const QString& caminho) {
    struct stat st {};
    ::stat(QFile::encodeName(caminho).constData(), &st);
    return int(st.st_mode & 0777);
}

// Returns raw bytes, with no decoding or line ending change, so two reads can be compared exactly.
// A file that can't be opened gives an empty array, so a comparison with expected text then fails.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Each test gets its own folder and repository. Commands the flow asks for pass through the
// recording runner, while those of the `git` helper run beside it and stay out of `chamadas`. A
// flow made by fluxo() points back at this fixture through its runner, so it must not outlive the
// test.
class Fluxo : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo;
    // An entry is the program followed by its arguments, so index 0 is "git" or "gh" and index 1
    // is the subcommand. The list keeps growing: a test clears it before the operation it
    // measures, or reads the last entry.
    QList<QStringList> chamadas;
    // Runs what the flow asks, recording it; `antes` may answer instead of git.
    std::function<std::optional<ResultadoDeProcesso>(const QStringList&)> antes;

    void SetUp() override {
        // The canonical path has no links in it, so a path that git or the flow reports can be
        // compared with `repo` as a prefix even where the temporary folder is reached through a
        // link.
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
        // The identity is stored in the repository itself, so commits work on a machine with no
        // global git identity.
        git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
        git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
    }
    FluxoGit fluxo(HospedagemGit h = HospedagemGit::github, bool confirmarPush = false) {
        // The runner reads `antes` when a command runs, not when the flow is built. A test can
        // therefore change or clear it while the same FluxoGit stays in use.
        ExecutorDeGit gravando = [this](QString p, QStringList a,
                                        QString onde) -> QCoro::Task<ResultadoDeProcesso> {
            // Recorded before `antes` is asked, so a command answered by a test still counts as
            // one the flow requested.
            chamadas << (QStringList{p} + a);
            // An empty optional from `antes` lets the command go on to real git, so a test can
            // fake one subcommand and leave the others real.
            if (antes)
                if (auto r = antes(QStringList{p} + a)) return respostaPronta(*r);
            return git_paralelo::executarGitLocal(p, a, onde);
        };
        return FluxoGit(h, repo, gravando, confirmarPush);
    }
    // The runner is a plain function that returns a task, so a ready answer has to be wrapped in
    // one. Taking the result by value keeps it in the coroutine's own frame after the caller's
    // copy is gone.
    static QCoro::Task<ResultadoDeProcesso> respostaPronta(ResultadoDeProcesso r) { co_return r; }
    // A merge that stops on `arquivo` changed on both sides.
    void conflito(const QString& arquivo, const QByteArray& base, const QByteArray& nosso,
                  const QByteArray& deles) {
        // The base goes in first, then each branch changes the same file, so neither side contains
        // the other and git can't fast-forward. Afterwards main is checked out, its text is
        // "ours", and the merge is still open.
        escreverArquivo(repo + u'/' + arquivo, base);
        git(repo, {u"add"_s, u"-A"_s});
        git(repo, {u"commit"_s, u"-qm"_s, u"base"_s});
        git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"deles"_s});
        escreverArquivo(repo + u'/' + arquivo, deles);
        git(repo, {u"commit"_s, u"-qam"_s, u"deles"_s});
        git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
        escreverArquivo(repo + u'/' + arquivo, nosso);
        git(repo, {u"commit"_s, u"-qam"_s, u"nosso"_s});
        // This merge is meant to fail, so it is started directly and its exit code is read here. A
        // zero code would mean that there is no conflict for the test to work on.
        QProcess p;
        p.setWorkingDirectory(repo);
        p.start(u"git"_s, {u"merge"_s, u"deles"_s});
        p.waitForFinished();
        ASSERT_NE(p.exitCode(), 0);
    }
};

TEST_F(Fluxo, InvalidInputRunsNothing) {
    const FluxoGit f = fluxo();
    // The calls are wrapped in lambdas so that each one starts inside the loop, after the record
    // has been cleared. They hold `f` by reference, and the sentences are compared whole.
    const std::vector<std::pair<std::function<QCoro::Task<ResultadoDoFluxoGit>()>, QString>> casos = {
        {[&] { return f.commit(QString(241, u'a')); },
         u"Use uma mensagem de commit entre 3 e 240 caracteres."_s},
        {[&] { return f.commit(u"ab"_s); }, u"Use uma mensagem de commit entre 3 e 240 caracteres."_s},
        {[&] { return f.commit(u"linha\noutra"_s); },
         u"Use uma mensagem de commit entre 3 e 240 caracteres."_s},
        {[&] {
             // One bad path refuses the whole request, even beside a good one, and the sentence
             // quotes the path at fault and not the first in the list.
             return f.restaurar({u"a.txt"_s, u"../b.txt"_s}, {});
         },
         u"Caminho inválido: ../b.txt"_s},
        {[&] {
             // Names that are blank or empty count as naming no file. The request is refused,
             // since a restore without paths could be taken as one of the whole folder.
             return f.restaurar({u" "_s, QString()}, {});
         },
         u"Diga quais arquivos restaurar. Restaurar a pasta inteira apagaria também o que a pessoa escreveu à mão."_s},
        {[&] { return f.restaurar({u"a.txt"_s}, u"a..b"_s); }, u"Referência inválida."_s},
        {[&] { return f.guardar(QString(121, u'a')); }, u"Descrição longa demais."_s},
        {[&] { return f.guardar(u"a\nb"_s); }, u"Descrição longa demais."_s},
        {[&] { return f.criarBranch(u"-x"_s); }, u"Nome de branch inválido."_s},
        {[&] { return f.mostrar(u"--output=x"_s); }, u"Referência inválida."_s},
        {[&] { return f.historico(5, u"../fora"_s); }, u"Caminho inválido."_s},
        {[&] { return f.abrirPr(u"ab"_s, u"corpo"_s); }, u"Título da PR inválido."_s},
        {[&] { return f.comentarPr(u"ok"_s); }, u"Comentário precisa ter entre 3 e 10000 caracteres."_s},
        {[&] { return f.resolverConflito(u"../x"_s, u"t"_s); },
         u"Arquivo ou resultado de conflito inválido."_s},
    };
    for (const auto& [operacao, frase] : casos) {
        chamadas.clear();
        const ResultadoDoFluxoGit r = aguardar(operacao());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.saida, frase);
        EXPECT_TRUE(r.url.isEmpty());
        // An empty record shows that the input was judged before any process started, not that git
        // ran and complained.
        EXPECT_TRUE(chamadas.isEmpty()) << frase.toStdString();
    }
    // The title is acceptable here, so the refusal can come only from the description: " - " is
    // not empty, yet it doesn't count as one.
    EXPECT_EQ(aguardar(fluxo(HospedagemGit::gitlab).abrirPr(u"Título"_s, u" - "_s)).saida,
              u"Descrição da PR inválida."_s);
}

TEST_F(Fluxo, CommitsPushesStashesAndHistory) {
    const FluxoGit f = fluxo();
    escreverArquivo(repo + u"/novo.txt"_s, "n");
    // The test doesn't stage novo.txt, so the commit has to do that itself. The message has
    // exactly 240 characters, the longest accepted; the test above refuses 241.
    const ResultadoDoFluxoGit c = aguardar(f.commit(QString(240, u'm')));
    EXPECT_TRUE(c.ok) << c.saida.toStdString();
    EXPECT_EQ(git(repo, {u"log"_s, u"-1"_s, u"--format=%s"_s}), QString(240, u'm'));
    // A detached HEAD has no branch to push.
    git(repo, {u"checkout"_s, u"-q"_s, u"--detach"_s});
    EXPECT_EQ(aguardar(f.push()).saida, u"Crie ou selecione uma branch antes de enviar."_s);
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    const QString remoto = pasta.path() + u"/remoto.git"_s;
    git(pasta.path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    // Over SSH (a real sshd), as a repository of this disk is pushed to.
    apoio::OrigemSsh ssh;
    ASSERT_TRUE(ssh.ok()) << ssh.registro().toStdString();
    git(repo, {u"remote"_s, u"add"_s, u"origin"_s, ssh.url(remoto)});
    const ResultadoDoFluxoGit enviado = aguardar(f.push());
    EXPECT_TRUE(enviado.ok) << enviado.saida.toStdString();
    // Comparing the commit ids on both sides shows that the commit arrived, which a successful
    // exit code alone would not.
    EXPECT_EQ(git(remoto, {u"rev-parse"_s, u"main"_s}), git(repo, {u"rev-parse"_s, u"HEAD"_s}));

    escreverArquivo(repo + u"/novo.txt"_s, "mudou");
    chamadas.clear();
    EXPECT_TRUE(aguardar(f.guardar(QString())).ok);
    // An empty description adds no message argument to the command. Untracked files are included,
    // so new files are put away along with the edits.
    EXPECT_EQ(chamadas.last(), (QStringList{u"git"_s, u"stash"_s, u"push"_s, u"--include-untracked"_s}));
    EXPECT_TRUE(aguardar(f.retomarGuardado()).ok);
    // The committed text is "n", so reading "mudou" again means that the stashed edit came back.
    EXPECT_EQ(ler(repo + u"/novo.txt"_s), "mudou");

    // The limit is brought into the range 1 to 200: 0 becomes "1" and 1000 becomes "200". The
    // number is the sixth element of the recorded command, counting the program; value() gives an
    // empty string for a shorter command, so a changed layout fails the comparison and doesn't
    // crash.
    for (const auto& [limite, pedido] : {std::pair{0, u"1"_s}, std::pair{1000, u"200"_s}}) {
        chamadas.clear();
        aguardar(f.historico(limite, QString()));
        EXPECT_EQ(chamadas.last().value(5), pedido);
    }
}

// A folder received whole (an archive, a synced folder) brings its .git/config: the programs it
// names for a remote's other end, a command-line transport or a repository on this disk whose
// hooks a push would run never run through the flow's push or its update from the base, and the
// person reads why.
TEST_F(Fluxo, ARemotesProgramsOfTheRepositoryAndOtherTransportsNeverRun) {
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    const QString remoto = raiz + u"/remoto.git"_s;
    git(raiz, {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    // The first push happens before the hook below exists, since the hook would create the marker
    // file on its own. It also gives the remote a main branch for the later update to read.
    git(repo, {u"push"_s, u"-q"_s, remoto, u"main"_s});
    // Every planted program creates this one file, so its absence shows that none of them ran. It
    // isn't removed between cases: once it appears, the later checks fail too.
    const QString marca = raiz + u"/PWNED"_s;
    // A remote helper of the repository's choosing, findable on the PATH.
    escreverArquivo(raiz + u"/bin/git-remote-maligno"_s,
                    "#!/bin/sh\ntouch '" + QFile::encodeName(marca) + "'\nexit 1\n");
    QFile::setPermissions(raiz + u"/bin/git-remote-maligno"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Restores PATH when the test ends, including by an early return or an exception. The old
    // value is read when `volta` is built, which has to come before the change below.
    struct Volta {
        QByteArray path = qgetenv("PATH");
        ~Volta() { qputenv("PATH", path); }
    } volta;
    qputenv("PATH", QFile::encodeName(raiz) + "/bin:" + volta.path);
    // A push's own hook in the repository on this disk.
    escreverArquivo(remoto + u"/hooks/pre-receive"_s,
                    "#!/bin/sh\ntouch '" + QFile::encodeName(marca) + "'\n");
    QFile::setPermissions(remoto + u"/hooks/pre-receive"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Git hands these settings to a shell for a repository on this disk. The value would create
    // the marker and then run the usual program, so the transfer could succeed with nothing
    // visibly wrong.
    const QString toque = u"touch '"_s + marca + u"'; "_s;
    struct Caso {
        const char* nome;
        QStringList configuracao; // pairs of key, value in .git/config
        QString codigo;           // the refusal the person reads
        QString detalhe;
    };
    // Each case sets a different way for the configuration to choose what runs. In the last one,
    // "% " is how the ext transport writes a space inside an argument, and the allow setting lifts
    // git's own default ban on that transport. The detail is the configuration key at fault, or
    // the transport's name when the address itself is refused.
    const QList<Caso> casos{
        {"receive program",
         {u"remote.origin.url"_s, remoto, u"remote.origin.receivepack"_s, toque + u"git-receive-pack"_s},
         u"programa_remoto_git"_s,
         u"remote.origin.receivepack"_s},
        {"upload program",
         {u"remote.origin.url"_s, remoto, u"remote.origin.uploadpack"_s, toque + u"git-upload-pack"_s},
         u"programa_remoto_git"_s,
         u"remote.origin.uploadpack"_s},
        {"remote helper",
         {u"remote.origin.url"_s, u"https://exemplo.invalid/a.git"_s, u"remote.origin.vcs"_s, u"maligno"_s},
         u"programa_remoto_git"_s,
         u"remote.origin.vcs"_s},
        {"ext transport the repository allows",
         {u"remote.origin.url"_s, u"ext::sh -c touch% "_s + marca, u"protocol.ext.allow"_s, u"always"_s},
         u"transporte_git_recusado"_s,
         u"ext"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Settings of the previous case would otherwise cause the refusal of this one. Git exits
        // with an error when asked to unset a key that isn't there, so that result is ignored.
        for (const QString& chave :
             {u"remote.origin.url"_s, u"remote.origin.receivepack"_s, u"remote.origin.uploadpack"_s,
              u"remote.origin.vcs"_s, u"protocol.ext.allow"_s})
            QProcess::execute(u"git"_s, {u"-C"_s, repo, u"config"_s, u"--unset-all"_s, chave});
        // Walks the list two by two: four entries give the pairs at 0 and 2. Checking i + 1 keeps
        // an odd last entry from being read past the end.
        for (qsizetype i = 0; i + 1 < c.configuracao.size(); i += 2)
            git(repo, {u"config"_s, c.configuracao[i], c.configuracao[i + 1]});
        const FluxoGit f = fluxo();
        const QList<std::pair<const char*, std::function<QCoro::Task<ResultadoDoFluxoGit>()>>> operacoes{
            {"push", [&] { return f.push(); }},
            {"update from the base", [&] { return f.atualizarComBase(u"main"_s); }}};
        for (const auto& [operacao, fazer] : operacoes) {
            SCOPED_TRACE(operacao);
            QString codigo;
            QString frase;
            // The refusal is expected as an exception. When the operation returns normally,
            // `codigo` stays empty and the comparison below fails, so a plain unsuccessful result
            // is not enough.
            try {
                const ResultadoDoFluxoGit r = aguardar(fazer());
                // The upload program is a fetch's alone: a push with it set still says why.
                EXPECT_FALSE(r.ok) << r.saida.toStdString();
            } catch (const FalhaGitParalelo& e) {
                codigo = e.codigo;
                frase = e.frase();
            }
            EXPECT_EQ(codigo, c.codigo);
            // The sentence ends with its detail in parentheses, for example "
            // (remote.origin.vcs)", so the person can see which setting to look at.
            EXPECT_TRUE(frase.endsWith(u" ("_s + c.detalhe + u')')) << frase.toStdString();
            EXPECT_FALSE(QFile::exists(marca));
        }
    }
    // A repository of this disk, with none of those set: it is read from, never pushed to (its
    // own hook would run).
    for (const QString& chave : {u"remote.origin.receivepack"_s, u"remote.origin.uploadpack"_s,
                                 u"remote.origin.vcs"_s, u"protocol.ext.allow"_s})
        QProcess::execute(u"git"_s, {u"-C"_s, repo, u"config"_s, u"--unset-all"_s, chave});
    git(repo, {u"config"_s, u"remote.origin.url"_s, remoto});
    // The remote was written key by key, without "git remote add", which would have added this
    // line. It makes a fetch store the remote's main as origin/main.
    git(repo, {u"config"_s, u"remote.origin.fetch"_s, u"+refs/heads/*:refs/remotes/origin/*"_s});
    // The new branch is one commit ahead and unknown to the remote, so a push that got through
    // would show up there as "tarefa".
    git(repo, {u"switch"_s, u"-qc"_s, u"tarefa"_s});
    escreverArquivo(repo + u"/novo.txt"_s, "n");
    git(repo, {u"add"_s, u"."_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"novo"_s});
    const FluxoGit f = fluxo();
    QString codigo;
    try {
        aguardar(f.push());
    } catch (const FalhaGitParalelo& e) {
        codigo = e.codigo;
        EXPECT_EQ(
            e.frase(),
            u"O Lumora só fala com remotos por HTTPS ou SSH. Para este remoto, use o terminal. (file)"_s);
    }
    EXPECT_EQ(codigo, u"transporte_git_recusado"_s);
    EXPECT_NE(git(remoto, {u"branch"_s, u"--list"_s, u"tarefa"_s}).trimmed(), u"tarefa"_s);
    EXPECT_FALSE(QFile::exists(marca));
    // The same address that a push refuses is accepted for an update, because a fetch doesn't run
    // the remote's pre-receive hook.
    const ResultadoDoFluxoGit atualizado = aguardar(f.atualizarComBase(u"main"_s));
    EXPECT_TRUE(atualizado.ok) << atualizado.saida.toStdString();
    EXPECT_FALSE(QFile::exists(marca));
}

TEST_F(Fluxo, ALongDiffIsCutAndAnAddressInAFailureIsKept) {
    // One line of 130,000 characters makes the diff longer than the limit. The result is 120,001
    // characters long: 120,000 of the text plus the ellipsis that marks the cut.
    escreverArquivo(repo + u"/src/main.c"_s, QByteArray(130'000, 'x'));
    const ResultadoDoFluxoGit d = aguardar(fluxo().diff(false));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.saida.size(), 120'001);
    EXPECT_TRUE(d.saida.endsWith(u"…"_s));
    EXPECT_TRUE(d.truncada);

    // Answers every command with the same failure, so the two operations below differ only in how
    // they treat the text.
    antes = [](const QStringList&) -> std::optional<ResultadoDeProcesso> {
        return git_paralelo::resultadoProcessoGit(
            1, 1, QString(), u"veja https://exemplo.invalid/ajuda agora"_s, false, false);
    };
    const ResultadoDoFluxoGit falhou = aguardar(fluxo().push());
    EXPECT_FALSE(falhou.ok);
    // A failed push reports no address although the text has one, while a failed mostrar() takes
    // it from there. The address ends at the space, so " agora" is not part of it.
    EXPECT_EQ(falhou.url, QString());
    const ResultadoDoFluxoGit mostrar = aguardar(fluxo().mostrar(u"HEAD"_s));
    EXPECT_FALSE(mostrar.ok);
    EXPECT_EQ(mostrar.url, u"https://exemplo.invalid/ajuda"_s);
}

TEST_F(Fluxo, StateNeedsCompleteAnswersAndTheForgesTool) {
    // A PATH with git only: the forge's tool is missing.
    QTemporaryDir soGit;
    // PATH is replaced, not extended, so an installed gh can't be found and the result doesn't
    // depend on the machine.
    QFile::link(u"/usr/bin/git"_s, soGit.filePath(u"git"_s));
    const QByteArray antesDoPath = qgetenv("PATH");
    qputenv("PATH", soGit.path().toUtf8());
    // Built without the recording runner, so `antes` and `chamadas` play no part in this half of
    // the test.
    const FluxoGit local(HospedagemGit::github, repo, {});
    try {
        // With true, the state needs the forge's tool and its absence is an error that names it.
        // With false, the same PATH is enough: git alone answers, and the account is reported as
        // not authenticated.
        aguardar(local.estado(true));
        ADD_FAILURE() << "expected the missing gh";
    } catch (const FalhaGitParalelo& e) {
        EXPECT_EQ(e.codigo, u"cli_git_ausente"_s);
        EXPECT_EQ(e.detalhe, u"gh"_s);
    }
    escreverArquivo(repo + u"/novo.txt"_s, "n");
    const EstadoGit e = aguardar(local.estado(false));
    // Put back only after the second call, which has to work with git alone, and before the flow
    // below needs the usual programs.
    qputenv("PATH", antesDoPath);
    EXPECT_TRUE(e.repositorio);
    EXPECT_EQ(e.branch, u"main"_s);
    EXPECT_EQ(e.arquivos, QStringList{u"?? novo.txt"_s});
    EXPECT_FALSE(e.autenticado);
    EXPECT_EQ(FluxoGit::sugerirMensagem(e), u"Atualiza novo.txt"_s);

    // The faked status exits with success but is marked as cut. A partial list would pass for the
    // whole state, so it has to raise an error; the other commands still reach real git.
    antes = [](const QStringList& a) -> std::optional<ResultadoDeProcesso> {
        if (a.contains(u"status"_s)) return git_paralelo::resultadoProcessoGit(1, 0, u"x"_s, {}, true, false);
        return std::nullopt;
    };
    try {
        aguardar(fluxo().estado(false));
        ADD_FAILURE() << "a cut status describes nothing";
    } catch (const FalhaGitParalelo& f) {
        EXPECT_EQ(f.codigo, u"saida_git_incompleta"_s);
    }
}

TEST_F(Fluxo, ARequestNeedsThePushedCommitWhenAsked) {
    apoio::ProgramasFalsos falsos;
    // The fake tool prints an address as its whole answer, which is where the url expected below
    // comes from. Its folder comes first in PATH, so it also hides a real gh.
    falsos.criar(u"gh"_s, "echo https://github.com/d/r/pull/1");
    const QByteArray antesDoPath = qgetenv("PATH");
    qputenv("PATH", falsos.pasta().toUtf8() + ":/usr/bin:/bin");
    const QString remoto = pasta.path() + u"/remoto.git"_s;
    git(pasta.path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    git(repo, {u"remote"_s, u"add"_s, u"origin"_s, remoto});
    git(repo, {u"push"_s, u"-q"_s, u"-u"_s, u"origin"_s, u"main"_s});
    // Puts main one commit ahead of the branch already pushed. An upstream exists, so what is
    // missing is the newest commit and not the branch.
    git(repo, {u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"a frente"_s});
    const FluxoGit f = fluxo(HospedagemGit::github, true);
    EXPECT_EQ(aguardar(f.abrirPr(u"Título"_s, u"corpo"_s)).saida,
              u"Confirme o push da branch antes de criar a PR."_s);
    // The missing push is noticed before the forge's tool is started, so no request can be opened
    // for a commit that the remote doesn't have.
    EXPECT_EQ(falsos.vezes(u"gh"_s), 0);
    git(repo, {u"push"_s, u"-q"_s, u"origin"_s, u"main"_s});
    const ResultadoDoFluxoGit aberta = aguardar(f.abrirPr(u" Título "_s, u" corpo "_s));
    qputenv("PATH", antesDoPath);
    EXPECT_TRUE(aberta.ok);
    EXPECT_EQ(aberta.url, u"https://github.com/d/r/pull/1"_s);
    // Title and description reach the tool without the spaces around them. The branch is named
    // explicitly, so the tool doesn't have to choose or ask.
    EXPECT_EQ(chamadas.last(), (QStringList{u"gh"_s, u"pr"_s, u"create"_s, u"--head"_s, u"main"_s,
                                            u"--title"_s, u"Título"_s, u"--body"_s, u"corpo"_s}));
}

TEST_F(Fluxo, TheTrashGoesIntoTheRepositorysExcludeOnceAndNeverThroughALink) {
    const QString exclusao = repo + u"/.git/info/exclude"_s;
    // Counts whole lines equal to the entry: 0 means missing, 1 correct and 2 repeated. A longer
    // line that merely contains the text is not counted.
    auto linhas = [&] { return ler(exclusao).split('\n').count(".lumora-trash/"); };
    // What was there stays; the line is added once, from any worktree of the repository.
    QFile::remove(exclusao);
    // The old content has no line break at its end. Without one added first, the two rules would
    // join into "*.log.lumora-trash/" and neither would work.
    escreverArquivo(exclusao, "*.log");
    EXPECT_TRUE(aguardar(FluxoGit::deixarLixeiraForaDoGit(repo)));
    EXPECT_TRUE(ler(exclusao).startsWith("*.log\n"));
    EXPECT_EQ(linhas(), 1);
    const QString outra = pasta.path() + u"/outra"_s;
    git(repo, {u"worktree"_s, u"add"_s, u"-q"_s, u"--detach"_s, outra});
    // Linked worktrees share the exclude file of the main repository, so the line is found there
    // and not repeated. The call also starts from a subfolder, so the folder given doesn't have to
    // be the root.
    EXPECT_TRUE(aguardar(FluxoGit::deixarLixeiraForaDoGit(outra + u"/src"_s)));
    EXPECT_EQ(linhas(), 1);
    // The rule written through the main repository hides the trash in the other worktree too, even
    // a hidden file such as this one.
    escreverArquivo(outra + u"/.lumora-trash/1-.env"_s, "A=1\n");
    EXPECT_TRUE(git(outra, {u"status"_s, u"--porcelain"_s}).isEmpty());

    // An exclude file that is a link is never written through; a folder outside any
    // repository has nothing to write.
    const QString fora = pasta.path() + u"/fora.txt"_s;
    escreverArquivo(fora, "intacto");
    QFile::remove(exclusao);
    ASSERT_TRUE(QFile::link(fora, exclusao));
    EXPECT_FALSE(aguardar(FluxoGit::deixarLixeiraForaDoGit(repo)));
    EXPECT_EQ(ler(fora), "intacto");
    QTemporaryDir solta;
    EXPECT_FALSE(aguardar(FluxoGit::deixarLixeiraForaDoGit(solta.path())));
    // Listing hidden entries as well shows that no .git folder was created just to hold the rule.
    EXPECT_TRUE(
        QDir(solta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The same on an SSH host: git asked there, the file written over SFTP, never through a link;
// and an item trashed in an SSH project stays out of a commit the person makes with their
// own "git add --all".
TEST_F(Fluxo, AnSshProjectsTrashGoesIntoTheServersExcludeToo) {
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
        GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
    apoio::abrirStoreDeTeste();
    // Known host keys, permissions and projects are reached through global functions, so they are
    // remade here and again at the end. Otherwise one test's state would leak into another's.
    partes_da_raiz::refazerChavesConhecidas();
    apoio::reiniciarPermissoes();
    objetosDaRaiz().refazerProjetosParaTeste();
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(u"lixeira-ssh"_s);
    aguardar(
        terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(terminal->conectado());
    const std::shared_ptr<ClienteSsh> cliente = terminal->clienteSsh();
    // Declared after `sshd`, so it is destroyed first: the sessions close while the server still
    // runs, and the global state is remade after that. This also holds when a failed assertion
    // leaves the test early.
    struct Fim {
        std::shared_ptr<Terminal> t;
        ~Fim() {
            aguardar(servicos::terminais().fecharTodos());
            apoio::reiniciarPermissoes();
            objetosDaRaiz().refazerProjetosParaTeste();
            partes_da_raiz::refazerChavesConhecidas();
        }
    } fim{terminal};

    const QString exclusao = repo + u"/.git/info/exclude"_s;
    auto linhas = [&] { return ler(exclusao).split('\n').count(".lumora-trash/"); };
    QFile::remove(exclusao);
    escreverArquivo(exclusao, "*.log");
    // The server is this same machine, so what is written over SFTP can be read back directly from
    // the disk. The folder given is a subfolder, and the exclude file is still found from it.
    EXPECT_TRUE(aguardar(FluxoGit::deixarLixeiraForaDoGitNoServidor(cliente, repo + u"/src"_s)));
    EXPECT_TRUE(ler(exclusao).startsWith("*.log\n"));
    EXPECT_EQ(linhas(), 1);
    // Still true when the line is already there: the result says that the rule is in place, not
    // that something was written.
    EXPECT_TRUE(aguardar(FluxoGit::deixarLixeiraForaDoGitNoServidor(cliente, repo)));
    EXPECT_EQ(linhas(), 1) << "once";
    // A link in the file's place is never written through; a folder in no repository has none.
    const QString fora = pasta.path() + u"/fora.txt"_s;
    escreverArquivo(fora, "intacto");
    QFile::remove(exclusao);
    ASSERT_TRUE(QFile::link(fora, exclusao));
    EXPECT_FALSE(aguardar(FluxoGit::deixarLixeiraForaDoGitNoServidor(cliente, repo)));
    EXPECT_EQ(ler(fora), "intacto");
    QTemporaryDir solta;
    EXPECT_FALSE(aguardar(FluxoGit::deixarLixeiraForaDoGitNoServidor(cliente, solta.path())));
    // Without a connection the answer is a plain false, as for a folder outside any repository.
    EXPECT_FALSE(aguardar(FluxoGit::deixarLixeiraForaDoGitNoServidor(nullptr, repo)));
    // Removes the link, so the project's move below starts with no exclude file and has to create
    // one.
    QFile::remove(exclusao);

    // The project's own trash: the line is there before the item, and the person's own
    // "git add --all" leaves the trash out.
    Projeto remoto;
    remoto.nome = u"no-servidor"_s;
    remoto.onde = u"ssh"_s;
    remoto.host = u"127.0.0.1"_s;
    remoto.usuario = sshd.usuario();
    remoto.porta = sshd.porta();
    remoto.caminho = repo;
    // Permissions were reset above, so the file capability is granted here for the same zone that
    // the move uses.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    const QString naLixeira =
        aguardar(arquivos_do_projeto::moverParaLixeira(Zona{}, repo + u"/src/main.c"_s, false, remoto));
    EXPECT_TRUE(naLixeira.startsWith(repo + u"/.lumora-trash/"_s)) << naLixeira.toStdString();
    // This part of the test doesn't ask for the exclusion itself, so the line can come only from
    // the move to the trash.
    EXPECT_EQ(linhas(), 1);
    git(repo, {u"add"_s, u"--all"_s});
    const QString preparado = git(repo, {u"diff"_s, u"--cached"_s, u"--name-only"_s});
    // The trash folder is inside the repository, so without the rule this list would also hold the
    // trashed copy.
    EXPECT_EQ(preparado, u"src/main.c"_s) << "the deletion, never the trash";
}

TEST(GitMensagens, FixedSentencesAreTranslatedAndGitsOwnTextIsNot) {
    // The language is shared by the whole program, so it is put back near the end of the test;
    // later tests compare the Portuguese sentences.
    Idioma::aplicar(u"en"_s);
    // Only the fixed part of the sentence is translated, and the path after it is carried over
    // unchanged.
    EXPECT_EQ(git_mensagens::localizarSaidaGit(u"Caminho inválido: x/y"_s), u"Invalid path: x/y"_s);
    EXPECT_EQ(git_mensagens::localizarSaidaGit(u"Nome de branch inválido."_s), u"Invalid branch name."_s);
    EXPECT_EQ(git_mensagens::localizarSaidaGit(git_mensagens::textoDaPrSemIdentidade()),
              u"Could not identify this branch's pull request."_s);
    EXPECT_EQ(git_mensagens::localizarSaidaGit(u"fatal: not a git repository"_s),
              u"fatal: not a git repository"_s);
    // Requires a translation for every known sentence: one without it would come back as it was
    // and fail here.
    for (const QString& frase : git_mensagens::frases())
        EXPECT_NE(git_mensagens::localizarSaidaGit(frase), frase) << frase.toStdString();
    EXPECT_EQ(FalhaGitParalelo(u"git"_s, u"erro"_s).frase(), u"Git: erro"_s);
    EXPECT_EQ(FalhaGitParalelo(u"conta"_s).frase(), u"The account changed. Open the task again."_s);
    // A code without a sentence of its own shows its detail; git's own text is never a sentence.
    EXPECT_EQ(FalhaGitParalelo(u"desconhecida"_s, u"detalhe"_s).frase(), u"Git: detalhe"_s);
    EXPECT_EQ(FalhaGitParalelo::fraseDe(u"conta"_s), u"The account changed. Open the task again."_s);
    EXPECT_TRUE(FalhaGitParalelo::fraseDe(u"git"_s).isEmpty());
    EXPECT_TRUE(FalhaGitParalelo::fraseDe(u"desconhecida"_s).isEmpty());
    apoio::refazerIdioma();
    // The count is fixed, so adding or removing a sentence means changing this number too.
    EXPECT_EQ(git_mensagens::frases().size(), 20);
}

TEST(CaminhoRelativoSeguro, PathsOfConflicts) {
    // Outer spaces are removed and backslashes become slashes before the path is judged, which is
    // why the returned path can differ from the one given.
    EXPECT_EQ(FluxoGit::caminhoRelativoSeguroParaTeste(u" sub\\file.txt "_s),
              std::optional(u"sub/file.txt"_s));
    // A ':' is a letter of a file name on this system ("C:x" included); a drive's absolute
    // form is not.
    for (const QString& bom : {u"a:b.txt"_s, u"C:x"_s, u"sub/:x"_s})
        EXPECT_EQ(FluxoGit::caminhoRelativoSeguroParaTeste(bom), std::optional(bom)) << bom.toStdString();
    // The .git folder is recognised in any letter case and with a dot or space after it, since
    // some file systems treat those names as the same. "C:\x" is refused just like "C:/x", and the
    // NUL inside the last name is part of the string.
    for (const QString& ruim : {u"../x"_s, u"/abs/x"_s, u"C:/x"_s, u"C:\\x"_s, u"a//b"_s, u".git/config"_s,
                                u".GIT./config"_s, u"a/.git /b"_s, u"./a"_s, QString(), u"a\0b"_s})
        EXPECT_FALSE(FluxoGit::caminhoRelativoSeguroParaTeste(ruim)) << ruim.toStdString();
}

TEST_F(Fluxo, ConflictsWithAColonOrAStarInTheirNamesResolveAndStageOnlyThemselves) {
    // Both sides change both files; "x.c" beside them holds an edit of the person's.
    escreverArquivo(repo + u"/a:b.txt"_s, "base\n");
    // The star is a real character of this file's name. Passed to git as a pattern, "*.c" would
    // also match x.c and stage the person's edit along with the resolution.
    escreverArquivo(repo + u"/*.c"_s, "base\n");
    escreverArquivo(repo + u"/x.c"_s, "x\n");
    git(repo, {u"add"_s, u"-A"_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"base"_s});
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"deles"_s});
    escreverArquivo(repo + u"/a:b.txt"_s, "deles\n");
    escreverArquivo(repo + u"/*.c"_s, "deles\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"deles"_s});
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    escreverArquivo(repo + u"/a:b.txt"_s, "nosso\n");
    escreverArquivo(repo + u"/*.c"_s, "nosso\n");
    git(repo, {u"commit"_s, u"-qam"_s, u"nosso"_s});
    QProcess p;
    p.setWorkingDirectory(repo);
    p.start(u"git"_s, {u"merge"_s, u"deles"_s});
    p.waitForFinished();
    ASSERT_NE(p.exitCode(), 0);
    // Written after the merge, so x.c is a plain edit that was not staged, and the resolutions
    // have to leave it that way.
    escreverArquivo(repo + u"/x.c"_s, "da pessoa\n");

    const FluxoGit f = fluxo();
    QStringList marcados = aguardar(f.conflitos());
    // Sorted because the test doesn't depend on the order in which the files are reported; the
    // star comes before the letter.
    marcados.sort();
    EXPECT_EQ(marcados, (QStringList{u"*.c"_s, u"a:b.txt"_s}));
    for (const QString& nome : {u"a:b.txt"_s, u"*.c"_s}) {
        const auto c = aguardar(f.carregarConflito(nome));
        ASSERT_TRUE(c) << nome.toStdString();
        EXPECT_EQ(c->recebido, u"deles\n"_s);
        const ResultadoDoFluxoGit r = aguardar(f.resolverConflito(nome, u"juntos\n"_s));
        EXPECT_TRUE(r.ok) << r.saida.toStdString();
        EXPECT_EQ(ler(repo + u'/' + nome), "juntos\n");
    }
    EXPECT_TRUE(aguardar(f.conflitos()).isEmpty());
    // The index holds the two resolved files and nothing else, and the next check finds x.c still
    // changed outside it. Together they show that each name was taken literally.
    EXPECT_EQ(git(repo, {u"diff"_s, u"--cached"_s, u"--name-only"_s}).split(u'\n'),
              (QStringList{u"*.c"_s, u"a:b.txt"_s}));
    EXPECT_EQ(git(repo, {u"diff"_s, u"--name-only"_s}), u"x.c"_s);
}

TEST_F(Fluxo, AConflictLoadsItsThreeVersionsAndResolvesKeepingModeAndBackup) {
    conflito(u"run.sh"_s, "base\n", "nosso\n", "deles\n");
    // The mode is set on the conflicted file itself, so the checks for 0755 below show that both
    // the new file and the backup took it from there.
    ASSERT_TRUE(QFile::setPermissions(
        repo + u"/run.sh"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const FluxoGit f = fluxo();
    EXPECT_EQ(aguardar(f.conflitos()), QStringList{u"run.sh"_s});
    const auto c = aguardar(f.carregarConflito(u"run.sh"_s));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->base, u"base\n"_s);
    EXPECT_EQ(c->atual, u"nosso\n"_s);
    EXPECT_EQ(c->recebido, u"deles\n"_s);
    // Keeps the exact text with git's markers, to compare with the file after the refusals and
    // with the backup after the resolution.
    const QByteArray conflitado = ler(repo + u"/run.sh"_s);

    // A line made only of the separator means that a conflict is still unresolved. The same
    // characters inside a line are ordinary text, which the accepted resolution below relies on.
    EXPECT_EQ(aguardar(f.resolverConflito(u"run.sh"_s, u"a\n=======\nb\n"_s)).saida,
              u"Arquivo ou resultado de conflito inválido."_s);
    // One character over 2 MiB: 2 × 1024 × 1024 is 2,097,152.
    EXPECT_EQ(aguardar(f.resolverConflito(u"run.sh"_s, QString(2'097'153, u'x'))).saida,
              u"Arquivo ou resultado de conflito inválido."_s);
    EXPECT_EQ(aguardar(f.resolverConflito(u"src/main.c"_s, u"x"_s)).saida,
              u"O arquivo não está marcado como conflito pelo Git."_s);
    EXPECT_EQ(ler(repo + u"/run.sh"_s), conflitado);

    const ResultadoDoFluxoGit r = aguardar(f.resolverConflito(u"run.sh"_s, u"juntos ======= no meio\n"_s));
    ASSERT_TRUE(r.ok) << r.saida.toStdString();
    const QString prefixo = u"Conflito resolvido e marcado no Git. Backup: "_s;
    ASSERT_TRUE(r.saida.startsWith(prefixo));
    // The message ends with the path of the backup, so cutting off the fixed beginning leaves the
    // path itself.
    const QString backup = r.saida.mid(prefixo.size());
    // The backup is kept inside .git, where git doesn't list it as an untracked file.
    EXPECT_TRUE(backup.startsWith(repo + u"/.git/lumora-conflicts/"_s)) << backup.toStdString();
    EXPECT_TRUE(backup.endsWith(u"/run.sh"_s));
    EXPECT_EQ(ler(backup), conflitado);
    EXPECT_EQ(modoDe(backup), 0755);
    EXPECT_EQ(modoDe(repo + u"/run.sh"_s), 0755);
    EXPECT_EQ(ler(repo + u"/run.sh"_s), "juntos ======= no meio\n");
    EXPECT_TRUE(aguardar(f.conflitos()).isEmpty()) << "staged";
}

// With no common ancestor the index holds just the two sides. The missing base loads as empty
// text, which keeps it apart from a file that can't be loaded at all.
TEST_F(Fluxo, AFileAddedOnBothSidesLoadsWithAnEmptyBase) {
    git(repo, {u"checkout"_s, u"-q"_s, u"-b"_s, u"deles"_s});
    escreverArquivo(repo + u"/novo.txt"_s, "deles\n");
    git(repo, {u"add"_s, u"novo.txt"_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"deles"_s});
    git(repo, {u"checkout"_s, u"-q"_s, u"main"_s});
    escreverArquivo(repo + u"/novo.txt"_s, "nosso\n");
    git(repo, {u"add"_s, u"novo.txt"_s});
    git(repo, {u"commit"_s, u"-qm"_s, u"nosso"_s});
    QProcess p;
    p.setWorkingDirectory(repo);
    p.start(u"git"_s, {u"merge"_s, u"deles"_s});
    p.waitForFinished();
    const auto c = aguardar(fluxo().carregarConflito(u"novo.txt"_s));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->base, QString());
    EXPECT_EQ(c->atual, u"nosso\n"_s);
    EXPECT_EQ(c->recebido, u"deles\n"_s);
    // A file that git doesn't mark as conflicted gives nothing, even though it exists and is
    // tracked.
    EXPECT_FALSE(aguardar(fluxo().carregarConflito(u"src/main.c"_s))) << "not conflicted";
}

TEST_F(Fluxo, ABinaryConflictLoadsAsNothing) {
    // The lengths are given because the text has a NUL inside; without them each array would end
    // after the "a" and all three versions would be equal.
    conflito(u"dados.bin"_s, QByteArray("a\0base", 6), QByteArray("a\0nosso", 7), QByteArray("a\0deles", 7));
    const FluxoGit f = fluxo();
    EXPECT_EQ(aguardar(f.conflitos()), QStringList{u"dados.bin"_s});
    // The file is listed as a conflict, but its versions can't be shown as text. Resolving it is
    // refused as well, even with a valid text as the result, because the file's own content
    // decides.
    EXPECT_FALSE(aguardar(f.carregarConflito(u"dados.bin"_s)));
    EXPECT_EQ(aguardar(f.resolverConflito(u"dados.bin"_s, u"texto\n"_s)).saida,
              u"Conflito binário ou incompleto. Resolva com uma ferramenta apropriada."_s);
}

TEST_F(Fluxo, AFailedStagingPutsTheConflictBackUnlessTheFileWasEditedMeanwhile) {
    conflito(u"a.txt"_s, "base\n", "nosso\n", "deles\n");
    const QByteArray conflitado = ler(repo + u"/a.txt"_s);
    bool editar = false;
    // Fails just the staging step, the last part of a resolution. By then the resolved text is on
    // disk, so this is where the conflict has to be put back.
    antes = [&](const QStringList& a) -> std::optional<ResultadoDeProcesso> {
        if (a.value(1) != u"add") return std::nullopt;
        // Changes the file between the writing of the result and the failure of the staging, as a
        // person saving in an editor would.
        if (editar) escreverArquivo(repo + u"/a.txt"_s, "a pessoa editou\n");
        return git_paralelo::resultadoProcessoGit(1, 1, QString(), u"fatal: recusado"_s, false, false);
    };
    const FluxoGit f = fluxo();
    const ResultadoDoFluxoGit r = aguardar(f.resolverConflito(u"a.txt"_s, u"resolvido\n"_s));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.saida, u"fatal: recusado"_s);
    // Git still sees the conflict, so the file must show its markers again. This also lets the
    // same resolution be tried a second time below.
    EXPECT_EQ(ler(repo + u"/a.txt"_s), conflitado);
    editar = true;
    aguardar(f.resolverConflito(u"a.txt"_s, u"resolvido\n"_s));
    // The file no longer holds what the resolution wrote, so putting the old text back would
    // destroy the person's edit.
    EXPECT_EQ(ler(repo + u"/a.txt"_s), "a pessoa editou\n");

    // A link leaving the project is refused.
    antes = {};
    QFile::remove(repo + u"/a.txt"_s);
    // The link's target doesn't exist, so a write through the link would create it; the last check
    // looks for exactly that.
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora.txt"_s, repo + u"/a.txt"_s));
    EXPECT_EQ(aguardar(f.resolverConflito(u"a.txt"_s, u"x\n"_s)).saida,
              u"Caminho de conflito fora do projeto."_s);
    EXPECT_FALSE(QFile::exists(pasta.path() + u"/fora.txt"_s));
}

} // namespace

TEST(EnvioDaBranch, AnSshOriginTakesTheSessionsKeyAgentAndAnHttpsOneWithoutATokenSaysSo) {
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
        GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    const QString repo = raiz + u"/repo"_s;
    const QString remoto = raiz + u"/remoto.git"_s;
    apoio::criarRepositorio(repo);
    git(raiz, {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    git(repo, {u"switch"_s, u"-qc"_s, u"tarefa"_s});
    // The remote's path is absolute and brings its own slash, so nothing stands between the port
    // and the path.
    git(repo, {u"remote"_s, u"add"_s, u"origin"_s,
               u"ssh://%1@127.0.0.1:%2%3"_s.arg(sshd.usuario()).arg(sshd.porta()).arg(remoto)});

    // The authorised key lives only in an agent of the test's own.
    const QString soquete = raiz + u"/agente.sock"_s;
    QProcess agente;
    // Staying in the foreground keeps the agent as this process's child, so the kill below ends
    // it. The socket has a chosen path, so no output has to be read to find it.
    agente.start(u"ssh-agent"_s, {u"-D"_s, u"-a"_s, soquete});
    ASSERT_TRUE(agente.waitForStarted());
    // Declared after the agent's process, so the agent is stopped and waited for before its
    // QProcess is destroyed, also when an assertion leaves the test early.
    struct Parada {
        QProcess& p;
        ~Parada() {
            p.kill();
            p.waitForFinished();
        }
    } parada{agente};
    // A started process may not have created its socket yet, and ssh-add would fail without it.
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo::exists(soquete); }));
    QProcess adicao;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The socket is given to ssh-add alone. The program's own environment is left as it is until
    // the pushes below.
    ambiente.insert(u"SSH_AUTH_SOCK"_s, soquete);
    adicao.setProcessEnvironment(ambiente);
    adicao.start(u"ssh-add"_s, {u"-q"_s, sshd.chaveAutorizada()});
    ASSERT_TRUE(adicao.waitForFinished(60'000));
    ASSERT_EQ(adicao.exitCode(), 0) << adicao.readAllStandardError().toStdString();
    // The ssh git starts knows the server's host key and reads no configuration of the person's.
    QFile chaveDoHost(QFileInfo(sshd.registro()).path() + u"/host_ed25519.pub"_s);
    ASSERT_TRUE(chaveDoHost.open(QIODevice::ReadOnly));
    // SSH writes a host on a port other than the default as "[host]:port", so the key has to be
    // listed in that form to be found.
    escreverArquivo(raiz + u"/known_hosts"_s,
                    "[127.0.0.1]:" + QByteArray::number(sshd.porta()) + ' ' + chaveDoHost.readAll());
    // Git finds this script as "ssh" through PATH. It calls the real program by its full path,
    // since the bare name would start the script again without end. In batch mode a missing key
    // fails at once and doesn't wait for a password.
    escreverArquivo(
        raiz + u"/bin/ssh"_s,
        "#!/bin/sh\nexec /usr/bin/ssh -F /dev/null -o BatchMode=yes -o GlobalKnownHostsFile=/dev/null "
        "-o UserKnownHostsFile='" +
            QFile::encodeName(raiz) + "/known_hosts' \"$@\"\n");
    ASSERT_TRUE(
        QFile::setPermissions(raiz + u"/bin/ssh"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    const QByteArray agenteAntes = qgetenv("SSH_AUTH_SOCK");
    qputenv("PATH", QFile::encodeName(raiz) + "/bin:" + path);
    // Puts both variables back when the test ends. An agent variable that was not set before is
    // removed, because an empty one would not be the same as none.
    struct Volta {
        QByteArray path, agente;
        ~Volta() {
            qputenv("PATH", path);
            if (agente.isEmpty())
                qunsetenv("SSH_AUTH_SOCK");
            else
                qputenv("SSH_AUTH_SOCK", agente);
        }
    } volta{path, agenteAntes};

    // A vault without a token for any forge.
    const CredenciaisGit credenciais(
        u"dono"_s, [] { return u"dono"_s; },
        [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        [](QString, QString) -> QCoro::Task<> { co_return; });
    // The same flow makes all three pushes, while the agent and the origin change between them.
    // Both must therefore be read at each push and not kept from when the flow was built.
    const FluxoGit fluxo(HospedagemGit::github, repo,
                         FluxoGit::executorDoEnvio({}, credenciais.comoExecutor()));
    // Without an agent in the program's environment the server takes no key.
    qunsetenv("SSH_AUTH_SOCK");
    EXPECT_FALSE(aguardar(fluxo.push()).ok);
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(soquete));
    const ResultadoDoFluxoGit enviado = aguardar(fluxo.push());
    EXPECT_TRUE(enviado.ok) << enviado.saida.toStdString();
    // The successful push comes after a failed one with nothing changed except the agent variable,
    // so the key in the agent is what let the commit through.
    EXPECT_EQ(git(remoto, {u"rev-parse"_s, u"refs/heads/tarefa"_s}), git(repo, {u"rev-parse"_s, u"HEAD"_s}));

    // An https origin of a forge with no token kept: the push says what is missing.
    git(repo, {u"remote"_s, u"set-url"_s, u"origin"_s, u"https://github.com/ana/app.git"_s});
    QString codigo;
    try {
        aguardar(fluxo.push());
    } catch (const FalhaGitParalelo& e) {
        codigo = e.codigo;
        EXPECT_EQ(e.frase(), u"Informe um token válido para guardar no cofre do sistema."_s);
    }
    // Checked outside the catch, so a push that ends without an exception leaves the code empty
    // and fails here.
    EXPECT_EQ(codigo, u"token_git"_s);
}
