// The git tools against real repositories in temporary folders, with a fake "gh" on PATH
// (signed in or out) and a bare repository, served by a real sshd, standing in for the remote.

#include "apoio/acesso_do_processo.h"
#include "apoio/executor_de_teste.h"
#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/ferramentas/corpos_git.h"
#include "core/ferramentas/ferramentas.h"
#include "core/git/fluxo_git.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/projetos/arquivos_do_projeto.h"

#include "apoio/origem_ssh.h"
#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Fixture for the tools that act on a repository. Each test gets a fresh repository in its own
// temporary folder, a PATH that starts with the fake programs, and a restarted executor. A test
// prepares state with git, sends a tool call through rodar, then compares the returned Acao with
// what git or the disk says afterwards. PATH belongs to the whole process, so TearDown has to put
// it back or later tests would look for programs in a deleted folder.
class CorposGit : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        // pessoa stands for whoever answers permission questions: tests queue its replies in
        // respostas and read what was asked in perguntas.
        pessoa.instalar();
        caminhoOriginal = qgetenv("PATH");
        // The fakes' folder goes first, so "gh" resolves to the script while git is still found
        // further along the original PATH. The original has to be saved before this line.
        qputenv("PATH", falsos.pasta().toUtf8() + ':' + caminhoOriginal);
        entrarNoGh(true);
        // The canonical path matters because tests compare paths in the results character by
        // character, and a temporary folder may be reached through a symbolic link.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(raiz);
        // An identity in the repository's own config lets commits work on a machine with no global
        // git identity.
        apoio::git(raiz, {u"config"_s, u"user.name"_s, u"Teste"_s});
        apoio::git(raiz, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
        projeto.nome = u"repo"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override {
        qputenv("PATH", caminhoOriginal);
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // The fake gh: "auth status" answers as signed in or out; "pr create" prints an address.
    void entrarNoGh(bool dentro) {
        // The script matches its first two arguments as one string. Any other gh command matches
        // no branch of the case, prints nothing and ends with status 0. Calling this again in the
        // middle of a test replaces the script, which is how a test signs gh in or out.
        falsos.criar(u"gh"_s,
                     QByteArray("case \"$1 $2\" in\n") + "  'auth status') exit " + (dentro ? "0" : "1") +
                         " ;;\n  'pr create') echo 'https://github.com/dono/repo/pull/7' ;;\nesac\n");
    }
    // Fills in the fixture's project when the options carry none, so a test can pass a different
    // project but cannot use this helper to test a call with no project.
    Acao rodar(const QString& nome, const Json& argumentos = Json::object(), OpcoesDaChamada o = {}) {
        if (!o.projeto) o.projeto = projeto;
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, std::move(o)));
    }
    QString git(QStringList args) { return apoio::git(raiz, std::move(args)); }
    // A call inside a turn whose checkpoint lands in `checkpoint`.
    OpcoesDaChamada noTurno() {
        OpcoesDaChamada o;
        o.turnoId = u"turno-1"_s;
        // The callback captures the fixture, so these options must not outlive the test. Each
        // update replaces the earlier checkpoint, and the member stays empty if no update comes,
        // which is how a test shows that nothing was kept.
        o.aoAtualizarCheckpoint = [this](CheckpointDoTurno c) -> QCoro::Task<> {
            checkpoint = std::move(c);
            co_return;
        };
        return o;
    }
    // Counts the commits reachable from HEAD, so moving to a new branch at the same commit leaves
    // the number unchanged.
    int commits() { return git({u"rev-list"_s, u"--count"_s, u"HEAD"_s}).toInt(); }

    QTemporaryDir pasta;
    apoio::ProgramasFalsos falsos;
    QByteArray caminhoOriginal;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
    std::optional<CheckpointDoTurno> checkpoint;
};

} // namespace

TEST(BranchProtegida, FollowsTheNamesAndPrefix) {
    // The rows fix how names compare: surrounding spaces and letter case are ignored (" MAIN "
    // counts as main), a listed name has to match whole ("mainline" is free), and the prefix
    // includes its slash, so "release/1.2" is protected and "releases/1" is not. An empty name
    // counts as protected.
    const std::pair<const char*, bool> casos[] = {
        {"main", true},        {" MAIN ", true},   {"master", true},     {"trunk", true},
        {"develop", true},     {"producao", true}, {"production", true}, {"release/1.2", true},
        {"Release/2", true},   {"", true},         {"feature/x", false}, {"mainline", false},
        {"releases/1", false}, {"dev", false},
    };
    for (const auto& [nome, protegida] : casos)
        EXPECT_EQ(ferramentas::branchProtegida(QString::fromUtf8(nome)), protegida) << nome;
}

TEST(FluxoGitRegras, ArgumentsOfTheFlow) {
    EXPECT_TRUE(FluxoGit::nomeDeBranchValido(u"feature/novo-1.2_x"_s));
    // Each entry breaks one rule: a leading dash that git would read as an option, the two dots of
    // a range, a trailing slash, the ".lock" ending, a space, a length of 81 characters, and no
    // name at all.
    for (const QString& ruim :
         {u"-x"_s, u"a..b"_s, u"a/"_s, u"a.lock"_s, u"a b"_s, QString(81, u'a'), QString()})
        EXPECT_FALSE(FluxoGit::nomeDeBranchValido(ruim)) << ruim.toStdString();
    // Forms that point at one revision pass, including "~2" and a stash entry. Two dots would name
    // a range, and a leading dash would reach git as an option.
    EXPECT_TRUE(FluxoGit::referenciaValida(u"HEAD~2"_s));
    EXPECT_TRUE(FluxoGit::referenciaValida(u"stash@{0}"_s));
    EXPECT_FALSE(FluxoGit::referenciaValida(u"a..b"_s));
    EXPECT_FALSE(FluxoGit::referenciaValida(u"--output=x"_s));
    EXPECT_TRUE(git_paralelo::referenciaGitSegura(u"feature/a"_s));
    // The first four shapes are also forbidden by git's own rules for ref names: an empty path
    // component, a component starting with a dot, a final dot, and a ".lock" ending.
    for (const QString& ruim : {u"a//b"_s, u"a/.b"_s, u"a."_s, u"x/y.lock"_s, u"-f"_s})
        EXPECT_FALSE(git_paralelo::referenciaGitSegura(ruim)) << ruim.toStdString();
}

TEST_F(CorposGit, OutsideARepositoryEveryToolSaysSo) {
    // The folder sits beside the repository, not inside it, because git searches parent folders
    // and would find the repository from any folder below it.
    const QString fora = QFileInfo(pasta.path()).canonicalFilePath() + u"/solta"_s;
    QDir().mkpath(fora);
    Projeto solto;
    solto.nome = u"solta"_s;
    solto.caminho = fora;
    OpcoesDaChamada o;
    // Setting the project here keeps rodar from putting the fixture's repository in its place.
    o.projeto = solto;
    for (const char* nome : {"git_estado", "git_diff", "git_branch", "git_commit", "git_push", "abrir_pr",
                             "git_historico", "git_mostrar", "git_restaurar", "git_guardar"}) {
        // The arguments are empty for each tool, even those that need a message or paths, so the
        // identical answer shows that the repository check comes before the argument checks.
        const Acao a = rodar(QString::fromLatin1(nome), Json::object(), o);
        EXPECT_FALSE(a.ok) << nome;
        EXPECT_EQ(a.rotulo, u"Não é um repositório Git"_s) << nome;
        EXPECT_EQ(a.saida, u"Esta pasta não é um repositório Git."_s) << nome;
        EXPECT_EQ(a.detalhe, fora) << nome;
    }
    // No project at all is a failure reported by the executor.
    OpcoesDaChamada sem;
    // Goes straight to the executor, because rodar would add the fixture's project to these
    // options.
    const Acao a =
        aguardar(apoio::executorDeTeste().executar(Zona{}, u"git_estado"_s, Json::object(), u"c1"_s, sem));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Abra um projeto antes de usar o Git."_s));
}

TEST_F(CorposGit, CommitAndPushRefuseProtectedBranches) {
    // An untracked file gives the commit something to record, so the refusal cannot be mistaken
    // for a clean tree with nothing to commit.
    apoio::escreverArquivo(raiz + u"/novo.txt"_s, "x\n");
    const int antes = commits();
    for (const QString& branch : {u"main"_s, u"release/1.2"_s}) {
        // SetUp leaves the repository on main, so the first pass needs no switch; the second
        // creates its branch from there.
        if (branch != u"main") git({u"switch"_s, u"-q"_s, u"-c"_s, branch});
        for (const char* nome : {"git_commit", "git_push"}) {
            const Acao a = rodar(QString::fromLatin1(nome), Json{{"mensagem", "Adiciona novo"}});
            EXPECT_FALSE(a.ok);
            EXPECT_EQ(a.rotulo, u"Branch protegida"_s);
            EXPECT_EQ(a.saida,
                      u"A branch atual é \""_s + branch +
                          u"\". Crie uma branch com git_branch antes de registrar ou enviar o trabalho."_s);
            EXPECT_EQ(a.detalhe, branch);
        }
    }
    // The count is reachable from HEAD, now on release/1.2, so it covers both passes: neither
    // refused call left a commit behind.
    EXPECT_EQ(commits(), antes);

    // A detached HEAD has no branch: an empty name is protected too.
    git({u"switch"_s, u"-q"_s, u"--detach"_s});
    EXPECT_EQ(rodar(u"git_push"_s).rotulo, u"Branch protegida"_s);

    // On a feature branch the commit goes through, with every change added.
    Acao a = rodar(u"git_branch"_s, Json{{"nome", "feature/novo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Git: git_branch"_s);
    a = rodar(u"git_commit"_s, Json{{"mensagem", "Adiciona novo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(commits(), antes + 1);
    EXPECT_EQ(git({u"log"_s, u"-1"_s, u"--format=%s"_s}), u"Adiciona novo"_s);
    EXPECT_EQ(a.detalhe, u"feature/novo"_s);

    // "ok" has 2 characters, one under the minimum. The second message has 11, well inside the
    // range, so it is the line break that gets it refused, with the same text.
    for (const char* ruim : {"ok", "duas\nlinhas"}) {
        a = rodar(u"git_commit"_s, Json{{"mensagem", ruim}});
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.rotulo, u"Falhou: git_commit"_s);
        EXPECT_EQ(a.saida, u"Use uma mensagem de commit entre 3 e 240 caracteres."_s);
    }
    a = rodar(u"git_branch"_s, Json{{"nome", "../fora"}});
    EXPECT_EQ(a.saida, u"Nome de branch inválido."_s);

    // Signed commits cannot be made here: the runner refuses before git runs.
    git({u"config"_s, u"commit.gpgSign"_s, u"true"_s});
    apoio::escreverArquivo(raiz + u"/outro.txt"_s, "y\n");
    a = rodar(u"git_commit"_s, Json{{"mensagem", "Outro arquivo"}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.startsWith(u"Erro em git_commit: "_s)) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.contains(u"assinatura_git"_s)) << a.saida.toStdString();
    EXPECT_EQ(commits(), antes + 1);
}

TEST_F(CorposGit, StateListsTheFirstFiftyChanges) {
    // Two-digit padding makes name order equal number order, f00 to f69, so the first line listed
    // is predictable.
    for (int i = 0; i < 70; ++i)
        apoio::escreverArquivo(raiz + u"/f"_s + QString::number(i).rightJustified(2, u'0') + u".txt"_s, "x");
    const Acao a = rodar(u"git_estado"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Git: main"_s);
    const QStringList linhas = a.saida.split(u'\n');
    // Four header lines plus 50 of the 70 files make 54 lines. The header still reports 70, so a
    // reader can tell that the list was cut.
    ASSERT_EQ(linhas.size(), 4 + 50);
    EXPECT_EQ(linhas.mid(0, 4), (QStringList{u"branch: main"_s, u"remoto: não"_s, u"gh autenticado: sim"_s,
                                             u"alterados: 70"_s}));
    EXPECT_EQ(linhas[4], u"  ?? f00.txt"_s);
    EXPECT_EQ(a.detalhe, raiz);

    entrarNoGh(false);
    EXPECT_TRUE(rodar(u"git_estado"_s).saida.contains(u"gh autenticado: não"_s));

    // Without gh at all the state reads as signed out, the other tools work, and only a
    // request says what is missing.
    QTemporaryDir soGit;
    // PATH is replaced here, not extended: with a single link in the folder, neither the fake gh
    // nor an installed one can be found. The link needs git at /usr/bin/git. TearDown restores
    // PATH from the saved value.
    QFile::link(u"/usr/bin/git"_s, soGit.filePath(u"git"_s));
    qputenv("PATH", soGit.path().toUtf8());
    EXPECT_TRUE(rodar(u"git_estado"_s).saida.contains(u"gh autenticado: não"_s));
    EXPECT_TRUE(rodar(u"git_diff"_s).ok);
    const Acao pr = rodar(u"abrir_pr"_s, Json{{"titulo", "Título"}, {"corpo", "c"}});
    EXPECT_FALSE(pr.ok);
    EXPECT_TRUE(pr.saida.contains(u"cli_git_ausente"_s)) << pr.saida.toStdString();
}

TEST_F(CorposGit, HistoryIsClampedAndShowRefusesRanges) {
    // 205 commits in one fast-import run.
    QByteArray fluxo;
    // Builds the stream for git fast-import. The first commit names the existing tip as its
    // parent; the later ones continue from the branch's last imported commit. Times grow by one
    // second per commit, so c205 is the newest. No author is given, and fast-import then uses the
    // committer, T.
    for (int i = 1; i <= 205; ++i)
        fluxo += "commit refs/heads/main\ncommitter T <t@e.invalid> " + QByteArray::number(1700000000 + i) +
                 " +0000\ndata <<FIM\nc" + QByteArray::number(i) + "\nFIM\n" +
                 (i == 1 ? "from refs/heads/main^0\n" : "") + "\n";
    QProcess importar;
    importar.setWorkingDirectory(raiz);
    importar.start(u"git"_s, {u"fast-import"_s, u"--quiet"_s, u"--force"_s});
    importar.write(fluxo);
    // fast-import reads until its input ends, so without this the wait below would run to its
    // timeout.
    importar.closeWriteChannel();
    ASSERT_TRUE(importar.waitForFinished(60'000));
    ASSERT_EQ(importar.exitCode(), 0) << importar.readAllStandardError().toStdString();
    // fast-import moves the branch without touching the index or the working tree; the reset
    // brings both in line with the new tip.
    git({u"reset"_s, u"-q"_s, u"--hard"_s});

    // Pairs of requested limit and lines returned. 500 is cut to 200, which the 205 imported
    // commits make visible; text that is no number falls back to 20; the text "2" counts as 2; and
    // 0 is raised to 1.
    const std::pair<Json, int> casos[] = {
        {Json(500), 200}, {Json("x"), 20}, {Json(3), 3}, {Json("2"), 2}, {Json(0), 1}};
    for (const auto& [limite, linhas] : casos) {
        const Acao a = rodar(u"git_historico"_s, Json{{"limite", limite}});
        ASSERT_TRUE(a.ok) << a.saida.toStdString();
        EXPECT_EQ(a.saida.split(u'\n').size(), linhas) << json::texto(limite).toStdString();
    }
    EXPECT_TRUE(rodar(u"git_historico"_s, Json{{"limite", 1}}).saida.contains(u" T — c205"_s));
    EXPECT_EQ(rodar(u"git_historico"_s, Json{{"arquivo", "../x"}}).saida, u"Caminho inválido."_s);

    // A range could print far more than one commit, so the two dots are refused while a single
    // revision passes.
    EXPECT_EQ(rodar(u"git_mostrar"_s, Json{{"ref", "HEAD~1..HEAD"}}).saida, u"Referência inválida."_s);
    const Acao mostrado = rodar(u"git_mostrar"_s, Json{{"ref", "HEAD"}});
    EXPECT_TRUE(mostrado.ok);
    EXPECT_TRUE(mostrado.saida.contains(u"c205"_s));
}

TEST_F(CorposGit, PullRequestsNeedGhSignedInAndTheNetworkDoor) {
    git({u"switch"_s, u"-q"_s, u"-c"_s, u"feature/pr"_s});
    entrarNoGh(false);
    Acao a = rodar(u"abrir_pr"_s, Json{{"titulo", "Nova tela"}, {"corpo", "corpo"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"gh não autenticado"_s);
    EXPECT_EQ(a.saida,
              u"O gh não está autenticado neste aparelho. Rode \"gh auth login\" e tente de novo — eu não "
              u"guardo credencial sua."_s);
    EXPECT_EQ(falsos.vezes(u"gh"_s), 1); // only "auth status"

    entrarNoGh(true);
    aguardar(p().definir(Zona{}, Capacidade::redeExterna, Permissao::permitir));
    a = rodar(u"abrir_pr"_s, Json{{"titulo", "Nova tela"}, {"corpo", " corpo "}});
    // The repository has no remote, so this success and the address in detalhe come from what the
    // fake gh prints.
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.detalhe, u"https://github.com/dono/repo/pull/7"_s);
    // The title is trimmed before it is measured: " x " is one character, too short to pass.
    EXPECT_EQ(rodar(u"abrir_pr"_s, Json{{"titulo", " x "}}).saida, u"Título da PR inválido."_s);
}

TEST_F(CorposGit, PushGoesOnlyWithTheNetworkDoorOpen) {
    // A push reaches a repository of this disk only over SSH.
    apoio::OrigemSsh ssh;
    ASSERT_TRUE(ssh.ok()) << ssh.registro().toStdString();
    const QString remoto = QFileInfo(pasta.path()).canonicalFilePath() + u"/remoto.git"_s;
    apoio::git(pasta.path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    git({u"remote"_s, u"add"_s, u"origin"_s, ssh.url(remoto)});
    git({u"switch"_s, u"-q"_s, u"-c"_s, u"feature/envio"_s});
    // Asks the receiving repository itself, so the proof does not rest on what the tool reports.
    // The list is empty until a push lands.
    auto ramos = [&] { return apoio::git(remoto, {u"branch"_s, u"--list"_s}); };

    // The tool, branch and remote stay the same through both halves of the test; the permission is
    // the one thing that changes, so it alone explains the two outcomes.
    aguardar(p().definir(Zona{}, Capacidade::redeExterna, Permissao::negar));
    Acao a = rodar(u"git_push"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.rotulo.startsWith(u"Recusado: "_s)) << a.rotulo.toStdString();
    EXPECT_TRUE(ramos().isEmpty());

    aguardar(p().definir(Zona{}, Capacidade::redeExterna, Permissao::permitir));
    a = rodar(u"git_push"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The bare repository's HEAD names its initial branch, not this one, so git lists the name
    // without the asterisk of a current branch.
    EXPECT_EQ(ramos(), u"feature/envio"_s);
    EXPECT_TRUE(rodar(u"git_estado"_s).saida.contains(u"remoto: sim"_s));
}

TEST_F(CorposGit, TheTrashIsNeverCommittedNorPushed) {
    // A push reaches a repository of this disk only over SSH.
    apoio::OrigemSsh ssh;
    ASSERT_TRUE(ssh.ok()) << ssh.registro().toStdString();
    const QString remoto = QFileInfo(pasta.path()).canonicalFilePath() + u"/remoto.git"_s;
    apoio::git(pasta.path(), {u"init"_s, u"-q"_s, u"--bare"_s, remoto});
    git({u"remote"_s, u"add"_s, u"origin"_s, ssh.url(remoto)});
    git({u"switch"_s, u"-q"_s, u"-c"_s, u"feature/lixeira"_s});
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    aguardar(p().definir(Zona{}, Capacidade::redeExterna, Permissao::permitir));
    const QString exclusao = raiz + u"/.git/info/exclude"_s;
    // Removes the file that git init may have created, so the move to the trash has to cope with
    // its absence and write the line itself.
    QFile::remove(exclusao);

    // A deleted .env goes to the trash; the repository learns to leave the trash out.
    apoio::escreverArquivo(raiz + u"/.env"_s, "API_KEY=sk-live\n");
    const QString naLixeira =
        aguardar(arquivos_do_projeto::moverParaLixeira(Zona{}, raiz + u"/.env"_s, false, projeto));
    ASSERT_TRUE(naLixeira.startsWith(raiz + u"/.lumora-trash/"_s)) << naLixeira.toStdString();
    QFile f(exclusao);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares whole lines. A pattern that ends in a slash and has no other slash matches folders
    // of that name at any depth.
    EXPECT_TRUE(f.readAll().split('\n').contains(".lumora-trash/"));
    f.close();
    EXPECT_FALSE(git({u"status"_s, u"--porcelain"_s}).contains(u".lumora-trash"_s));

    // Without that line (a trash of an older version), with the trash already staged by hand
    // and another one in a folder the flow runs from, both commits still leave every trash out.
    QFile::remove(exclusao);
    apoio::escreverArquivo(raiz + u"/src/.lumora-trash/1767139200000000-id_rsa"_s, "PRIVATE KEY\n");
    // With the exclude file gone, this stages both trashes, the one at the root and the one in
    // src. A commit that took the index as it stands would include them.
    git({u"add"_s, u"--all"_s});
    apoio::escreverArquivo(raiz + u"/src/novo.c"_s, "int x;\n");
    // Builds the flow directly because the tool runs from the project's root. Starting in src
    // checks that the root's staged trash, which lies outside the working folder, is left out as
    // well.
    const FluxoGit daPasta(HospedagemGit::github, raiz + u"/src"_s, git_paralelo::executarGitLocal);
    const ResultadoDoFluxoGit c = aguardar(daPasta.commit(u"Adiciona novo.c"_s));
    ASSERT_TRUE(c.ok) << c.saida.toStdString();
    apoio::escreverArquivo(raiz + u"/outro.txt"_s, "y\n");
    const Acao a = rodar(u"git_commit"_s, Json{{"mensagem", "Adiciona outro"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The empty format leaves bare file names, newest commit first: outro.txt from the tool, then
    // src/novo.c from the flow. An exact list also catches anything else that slipped in.
    EXPECT_EQ(
        git({u"log"_s, u"--format="_s, u"--name-only"_s, u"HEAD~2..HEAD"_s}).split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"outro.txt"_s, u"src/novo.c"_s}));
    ASSERT_TRUE(rodar(u"git_push"_s).ok);
    // Reads the log in the remote over all its refs, so it covers whatever the push delivered and
    // not just the local branch.
    const QString publicado = apoio::git(remoto, {u"log"_s, u"--all"_s, u"--format="_s, u"--name-only"_s});
    EXPECT_FALSE(publicado.contains(u".lumora-trash"_s)) << publicado.toStdString();
    EXPECT_TRUE(publicado.contains(u"outro.txt"_s));
    // The trashed files themselves are still in the trash.
    EXPECT_TRUE(QFileInfo::exists(naLixeira));
}

TEST_F(CorposGit, RestoringNamesFilesAndStaysUndoable) {
    Acao a = rodar(u"git_restaurar"_s);
    EXPECT_EQ(
        a.saida,
        u"Diga quais arquivos restaurar. Restaurar a pasta inteira apagaria também o que a pessoa escreveu à mão."_s);
    a = rodar(u"git_restaurar"_s, Json{{"caminhos", Json::array({"src/main.c", "../x"})}});
    EXPECT_EQ(a.saida, u"Caminho inválido: ../x"_s);

    apoio::escreverArquivo(raiz + u"/src/main.c"_s, "editado pela pessoa\n");
    const OpcoesDaChamada o = noTurno();
    // Asked at the default level, with the restore as it runs.
    pessoa.respostas = {true};
    // The path carries spaces on both sides, and the question below shows it trimmed and quoted.
    a = rodar(u"git_restaurar"_s, Json{{"caminhos", Json::array({" src/main.c "})}}, o);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.first().capacidade, Capacidade::arquivos);
    // The question shows the exact command. With --worktree and no source, git takes the text from
    // the index and leaves the index as it was.
    EXPECT_EQ(pessoa.perguntas.first().texto, u"git restore --worktree -- 'src/main.c'"_s);
    QFile f(raiz + u"/src/main.c"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "int main(void) { return 0; }\n");
    // The overwritten text is in the turn checkpoint, so the person can take it back.
    ASSERT_TRUE(checkpoint);
    ASSERT_EQ(checkpoint->arquivos.size(), 1);
    EXPECT_EQ(Checkpoints::antes(checkpoint->arquivos[0]), "editado pela pessoa\n");
    EXPECT_FALSE(checkpoint->arquivos[0].hashDepois.isEmpty());
    f.close();
    // Undoes the restore from the checkpoint alone. The file was closed just before, because a
    // QFile that is still open cannot be opened again for the second read.
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), *checkpoint);
    EXPECT_EQ(r.restaurados, QStringList{raiz + u"/src/main.c"_s});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "editado pela pessoa\n");
}

// "." and "*" (and a folder, or a file git does not track) would throw away far more than
// one file: the whole restore is refused before anything is asked, kept or run.
TEST_F(CorposGit, RestoringRefusesWhatIsNotOneTrackedFile) {
    apoio::escreverArquivo(raiz + u"/src/main.c"_s, "editado\n");
    // Untracked, yet inside a folder git knows, so it has no stored version to return to.
    apoio::escreverArquivo(raiz + u"/src/util.c"_s, "novo, fora do git\n");
    const OpcoesDaChamada o = noTurno();
    // The replies are queued as yes, so a refusal cannot come from the person; the empty question
    // list further down shows that none was used.
    pessoa.respostas = {true, true, true, true, true, true};
    // The forms are the whole folder, wildcards, a folder with and without its slash, an existing
    // untracked file, and git's own pathspec syntax, which git would expand to many files.
    for (const char* caminho : {".", "*", "src", "src/", "src/*.c", "src/util.c", ":(glob)**"}) {
        SCOPED_TRACE(caminho);
        const Acao a = rodar(u"git_restaurar"_s, Json{{"caminhos", Json::array({caminho})}}, o);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.startsWith(u"Restauro só arquivos rastreados pelo Git"_s) ||
                    a.saida.startsWith(u"Caminho inválido"_s))
            << a.saida.toStdString();
    }
    // A good path beside a bad one runs nothing either.
    const Acao a = rodar(u"git_restaurar"_s, Json{{"caminhos", Json::array({"src/main.c", "."})}}, o);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(pessoa.perguntas.isEmpty());
    EXPECT_FALSE(checkpoint) << "nothing was kept for a restore that did not run";
    QFile f(raiz + u"/src/main.c"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "editado\n");
    // Git prints " M" for a change that is not staged; the helper trims the output, which removes
    // that first space. The untracked file is still listed, so both files were left alone.
    EXPECT_EQ(git({u"status"_s, u"--porcelain=v1"_s}), u"M src/main.c\n?? src/util.c"_s);
}

TEST_F(CorposGit, StashKeepsAndBringsBackWork) {
    apoio::escreverArquivo(raiz + u"/rascunho.txt"_s, "meu\n");
    Acao a = rodar(u"git_guardar"_s, Json{{"descricao", QString(121, u'a').toStdString()}});
    EXPECT_EQ(a.saida, u"Descrição longa demais."_s);
    // No "acao" is given, so storing is what the tool does by default.
    a = rodar(u"git_guardar"_s, Json{{"descricao", "antes do teste"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // The file was never added to git, and a plain stash would have left it in place, so its
    // absence shows that untracked files are stored too.
    EXPECT_FALSE(QFile::exists(raiz + u"/rascunho.txt"_s));
    a = rodar(u"git_guardar"_s, Json{{"acao", "listar"}});
    EXPECT_TRUE(a.saida.contains(u"antes do teste"_s)) << a.saida.toStdString();
    a = rodar(u"git_guardar"_s, Json{{"acao", "retomar"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(QFile::exists(raiz + u"/rascunho.txt"_s));
}
