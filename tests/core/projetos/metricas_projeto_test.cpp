// Project folder metrics: the local walk and its bounds, git changes of a real work tree, the
// system script on a host without "/etc/os-release", and the SSH collection against a real
// sshd on loopback (with "df" stand-ins on the host's PATH).

#include "core/projetos/metricas_projeto.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/git/git_nos_projetos.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Files go round-robin into seven subfolders, d0 to d6, while the name keeps the full index, so no
// two collide: file 8 becomes d1/f8. Every file has the same size, which lets a test predict the
// byte total from the count alone.
void criarArquivos(const QString& pasta, int quantos, int bytes) {
    for (int i = 0; i < quantos; ++i)
        apoio::escreverArquivo(pasta + u"/d"_s + QString::number(i % 7) + u"/f"_s + QString::number(i),
                               QByteArray(bytes, 'x'));
}

// The PRETTY_NAME of this machine's /etc/os-release, as a shell reads it.
QString nomeDoSistema() {
    QProcess sh;
    // The shell resolves the quoting in the file, and ":-" falls back to "Linux" when the name is
    // unset or empty. printf adds no newline, so the text can be compared as it is.
    sh.start(u"/bin/sh"_s, {u"-c"_s, u". /etc/os-release; printf '%s' \"${PRETTY_NAME:-Linux}\""_s});
    sh.waitForFinished(10'000);
    return QString::fromUtf8(sh.readAllStandardOutput());
}

// Three walks over the same 150 files: one within both bounds, one cut by the file limit and one
// cut by time. A cut walk still returns what it counted and sets parcial.
TEST(MetricasProjetoLocal, TheWalkStopsAtItsFileAndTimeBoundsAndSaysSo) {
    QTemporaryDir pasta;
    criarArquivos(pasta.path(), 150, 10);
    // The link points at a regular file already in the tree. The totals below stay at 150 files
    // and 1500 bytes only if the walk skips links.
    QFile::link(pasta.filePath(u"d0/f0"_s), pasta.filePath(u"ligacao"_s));
    const MetricasProjeto inteira = metricas_projeto::percorrerPasta(pasta.path(), 1000, 60'000);
    EXPECT_EQ(inteira.arquivos, 150);
    EXPECT_EQ(inteira.bytes, 1500);
    EXPECT_FALSE(inteira.parcial);
    EXPECT_TRUE(inteira.ultimaEdicaoMs);
    EXPECT_TRUE(inteira.bytesLivres);
    EXPECT_TRUE(inteira.sistema && !inteira.sistema->isEmpty());

    const MetricasProjeto cortada = metricas_projeto::percorrerPasta(pasta.path(), 100, 60'000);
    // The walk stops exactly at the limit. Whichever 100 files it meets first, they weigh 10 bytes
    // each, so 1000 bytes holds in any directory order.
    EXPECT_EQ(cortada.arquivos, 100);
    EXPECT_EQ(cortada.bytes, 1000);
    EXPECT_TRUE(cortada.parcial);
    EXPECT_TRUE(cortada.paraMapa()["parcial"].get<bool>());

    // A budget of -1 ms is spent before the first file, so the cut does not depend on how fast the
    // machine is.
    const MetricasProjeto semTempo = metricas_projeto::percorrerPasta(pasta.path(), 1000, -1);
    EXPECT_EQ(semTempo.arquivos, 0);
    EXPECT_TRUE(semTempo.parcial);
    EXPECT_EQ(metricas_projeto::kLimiteDeArquivos, 100'000);

    // A folder that does not exist yields an empty optional, not metrics filled with zeros.
    EXPECT_FALSE(aguardar(metricas_projeto::coletarMetricasProjetoLocal(pasta.filePath(u"nada"_s))));
}

TEST(MetricasProjetoLocal, GitChangesAreCountedInsideAWorkTreeOnly) {
    QTemporaryDir pasta;
    const QString raiz = pasta.path();
    apoio::escreverArquivo(raiz + u"/src/a.txt"_s, "a\n");
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    apoio::git(raiz, {u"add"_s, u"."_s});
    apoio::git(raiz, {u"commit"_s, u"-qm"_s, u"um"_s});
    const auto limpa = aguardar(metricas_projeto::coletarMetricasProjetoLocal(raiz));
    ASSERT_TRUE(limpa);
    // Zero is a real answer here: the work tree is clean and the map carries the key. Outside a
    // repository the value is empty and the key is absent, so callers can tell "no changes" from
    // "no git".
    EXPECT_EQ(limpa->alteracoesLocais, 0);
    EXPECT_EQ(limpa->paraMapa()["mudancas"], 0);
    apoio::escreverArquivo(raiz + u"/src/a.txt"_s, "b\n");
    apoio::escreverArquivo(raiz + u"/novo.txt"_s, "n\n");
    // One edited tracked file plus one untracked file make 2.
    EXPECT_EQ(aguardar(git_nos_projetos::mudancasLocais(raiz)), 2);
    // A folder inside the work tree sees the tree's changes too.
    EXPECT_EQ(aguardar(git_nos_projetos::mudancasLocais(raiz + u"/src"_s)), 2);

    // Git's own files count too: its folder holds regular files like any other.
    const MetricasProjeto m = metricas_projeto::percorrerPasta(raiz, 100'000, 60'000);
    // An independent count to hold the walk against. Hidden is needed to descend into .git, and
    // NoSymLinks matches the walk's treatment of links.
    QDirIterator todos(raiz, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    qint64 esperados = 0;
    qint64 noGit = 0;
    while (todos.hasNext()) {
        ++esperados;
        noGit += todos.next().contains(u"/.git/"_s) ? 1 : 0;
    }
    // Guards the comparison below: if the iterator missed .git, both sides could agree without
    // proving that git's files are counted.
    EXPECT_GT(noGit, 5) << "the repository holds its own files";
    EXPECT_EQ(m.arquivos, esperados);

    QTemporaryDir fora;
    const auto semGit = aguardar(metricas_projeto::coletarMetricasProjetoLocal(fora.path()));
    ASSERT_TRUE(semGit);
    EXPECT_FALSE(semGit->alteracoesLocais);
    EXPECT_FALSE(semGit->paraMapa().contains("mudancas"));
}

TEST(MetricasProjetoSsh, WithoutOsReleaseTheSystemIsUnameS) {
    if (QStandardPaths::findExecutable(u"unshare"_s).isEmpty()) GTEST_SKIP() << "unshare is not installed";
    QTemporaryDir pasta;
    // /etc hidden under an empty tmpfs in a mount namespace of its own: no os-release there.
    QProcess sh;
    // The private mount namespace keeps the tmpfs away from the machine's own /etc. The outer
    // shell receives the system script as $0 and the folder as $1, then hands them to a second
    // shell, where the script runs with the folder as its own $1. Passing both as arguments avoids
    // quoting them into the command text.
    sh.start(u"unshare"_s, {u"-m"_s, u"/bin/sh"_s, u"-c"_s,
                            u"mount -t tmpfs vazio /etc && exec /bin/sh -c \"$0\" sh \"$1\""_s,
                            metricas_projeto::kScriptSistemaSsh, pasta.path()});
    ASSERT_TRUE(sh.waitForFinished(20'000));
    // Creating a mount namespace usually needs privileges, so a refusal skips the test instead of
    // failing it.
    if (sh.exitCode() != 0) GTEST_SKIP() << "no mount namespace here: " << sh.readAllStandardError().toStdString();
    const MetricasProjeto m = metricas_projeto::lerMetricasSsh(QString::fromUtf8(sh.readAllStandardOutput()), false);
    // Qt reports the kernel type in lower case while uname -s prints "Linux", hence the mapping.
    EXPECT_EQ(m.sistema, QSysInfo::kernelType() == u"linux" ? u"Linux"_s : QSysInfo::kernelType());
    EXPECT_TRUE(m.arquitetura && !m.arquitetura->isEmpty());
}

class MetricasNoHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        sshd.acrescentarAoConfig(u"SetEnv PATH="_s + programas.pasta() + u":/usr/bin:/bin"_s);
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped, so it repeats the check and leaves alone what was
        // not set up.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) return;
        aguardar(servicos::terminais().fecharTodos());
        terminal.reset();
        // The condition is never true, so the event loop turns for the full 200 ms after the
        // terminals close and before the daemon stops.
        apoio::girarAte([] { return false; }, 200);
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
    }
    std::shared_ptr<ClienteSsh> conectar() {
        // ASSERT macros cannot be used in a function that returns a value, so failures here do not
        // stop the test. Callers must check the returned pointer.
        EXPECT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
        terminal = servicos::terminais().de(u"metricas"_s);
        aguardar(terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        EXPECT_TRUE(terminal->conectado());
        return terminal->clienteSsh();
    }
    apoio::SshdLocal sshd;
    apoio::ProgramasFalsos programas;
    std::shared_ptr<Terminal> terminal;
};

TEST_F(MetricasNoHost, AWorkTreeOnTheHostIsMeasuredByItsTwoScriptsAndGit) {
    programas.criar(u"df"_s, "printf 'Filesystem 1024-blocks Used Available Capacity Mounted on\\n"
                             "/dev/x 1000 500 42 50%% /\\n'");
    const auto cliente = conectar();
    ASSERT_TRUE(cliente);
    QTemporaryDir pasta;
    // Spaces, single quotes and a dollar sign in the path break any remote command that does not
    // quote it properly.
    const QString raiz = pasta.path() + u"/com 'aspas' e $HOME"_s;
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "12345");
    apoio::escreverArquivo(raiz + u"/sub/b.txt"_s, "123");
    apoio::git(raiz, {u"init"_s, u"-q"_s});
    apoio::git(raiz, {u"add"_s, u"a.txt"_s, u"sub"_s});
    apoio::git(raiz, {u"commit"_s, u"-qm"_s, u"um"_s});
    const MetricasProjeto m = aguardar(metricas_projeto::coletarMetricasProjetoSsh(cliente, raiz));
    EXPECT_FALSE(m.parcial);
    EXPECT_EQ(m.sistema, nomeDoSistema());
    EXPECT_EQ(m.bytesLivres, 42 * 1024);
    EXPECT_EQ(m.alteracoesLocais, 0);
    // The walk on the host counts git's own files too (find sees every regular file).
    EXPECT_GE(m.arquivos.value_or(0), 2);
    // The two files hold 5 + 3 = 8 bytes. This is only a lower bound, because git's files add to
    // it.
    EXPECT_GE(m.bytes.value_or(0), 8);
    EXPECT_TRUE(m.ultimaEdicaoMs);
    EXPECT_EQ(aguardar(metricas_projeto::espacoLivreProjetoSsh(cliente, raiz)), 42 * 1024);
    // The local walk of the same folder counts the same files and bytes, git's among them.
    const MetricasProjeto local = metricas_projeto::percorrerPasta(raiz, 100'000, 60'000);
    EXPECT_EQ(local.arquivos, m.arquivos);
    EXPECT_EQ(local.bytes, m.bytes);

    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/x.bin"_s, QByteArray(2048, 'z'));
    const MetricasProjeto semGit = aguardar(metricas_projeto::coletarMetricasProjetoSsh(cliente, fora.path()));
    // Without a repository there are no extra files, so the count and size can be exact.
    EXPECT_EQ(semGit.arquivos, 1);
    EXPECT_EQ(semGit.bytes, 2048);
    EXPECT_FALSE(semGit.alteracoesLocais);
    EXPECT_FALSE(semGit.paraMapa().contains("mudancas"));
}

TEST_F(MetricasNoHost, AHungSystemScriptStillGivesTheFilesAndMarksThemPartial) {
    // "df" never answers: the first script runs into its 4-second limit.
    programas.criar(u"df"_s, "exec sleep 30");
    const auto cliente = conectar();
    ASSERT_TRUE(cliente);
    QTemporaryDir pasta;
    apoio::escreverArquivo(pasta.path() + u"/a.txt"_s, "1234");
    const MetricasProjeto m = aguardar(metricas_projeto::coletarMetricasProjetoSsh(cliente, pasta.path()));
    EXPECT_TRUE(m.parcial);
    EXPECT_EQ(m.arquivos, 1);
    EXPECT_EQ(m.bytes, 4);
    // System and architecture do not depend on "df", yet they are lost with the free space: a
    // script that hits its limit contributes none of its values. The file walk is separate and
    // still delivers.
    EXPECT_FALSE(m.sistema);
    EXPECT_FALSE(m.arquitetura);
    EXPECT_FALSE(m.bytesLivres);
    EXPECT_FALSE(m.alteracoesLocais);
    // The free space alone is unknown too, and says so without failing.
    EXPECT_FALSE(aguardar(metricas_projeto::espacoLivreProjetoSsh(cliente, pasta.path())));
}

} // namespace
