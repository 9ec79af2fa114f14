// The bounded private git and the private index of a worktree area: fake git programs on
// PATH for the runner's limits (a flood, a sleeper, bad text), real git 2.39 worktrees in
// temporary folders (behind a recording wrapper) for the index refresh.

#include "core/isolamento/isolamento_git_privado.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/git.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cerrno>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;
using apoio::git;

class GitPrivado : public ::testing::Test {
protected:
    apoio::ProgramasFalsos falsos;
    QByteArray pathAntes = qgetenv("PATH");
    QString gitReal = QStandardPaths::findExecutable(u"git"_s);
    QTemporaryDir pasta;

    void SetUp() override { qputenv("PATH", falsos.pasta().toUtf8() + ":/usr/bin:/bin"); }
    void TearDown() override { qputenv("PATH", pathAntes); }

    // A fake git that records its pid and arguments without the executor's fixed options,
    // then runs `corpo`. The executor's configuration query, if one comes, is answered with
    // nothing configured and not recorded.
    void fingir(const QByteArray& corpo) {
        const QByteArray dir = falsos.pasta().toUtf8();
        const QByteArray fixas = nucleo::opcoesFixasDoGit().join(u' ').toUtf8();
        falsos.criar(u"git"_s, "case \"$*\" in *'--get-regexp ^(filter'*) exit 1;; esac\n"
                               "echo $$ > '" + dir + "/pid'\n"
                               "linha=\"$*\"; case \"$linha\" in '" + fixas + " '*) linha=\"${linha#'" + fixas +
                                   " '}\";; *) linha=\"sem-opcoes-fixas $linha\";; esac\n"
                               "printf '%s\\n' \"$linha\" >> '" + dir + "/args'\n" + corpo);
    }
    // The real git behind a wrapper that records each command line.
    void gravarGitReal() { fingir("exec '" + gitReal.toUtf8() + "' \"$@\""); }
    QStringList linhas() const {
        QFile f(falsos.pasta() + u"/args"_s);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    bool vivo() const {
        QFile f(falsos.pasta() + u"/pid"_s);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const pid_t pid = pid_t(f.readAll().trimmed().toLongLong());
        return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
    }
    GitResult rodar(qint64 prazoMs = relogio::agoraMs() + 60'000) {
        return aguardar(IsolamentoGit::_gitPrivadoLimitado(pasta.path(), {u"status"_s}, prazoMs));
    }
    static void falhou(const GitResult& r) {
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.codigo.has_value());
        EXPECT_TRUE(r.saida.isEmpty());
    }
};

TEST_F(GitPrivado, ARunGivesItsCodeAndOutputWithLiteralPathspecsFirst) {
    fingir("printf 'saída\\n'; echo erro >&2; exit 3");
    const GitResult r = rodar();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.codigo, 3);
    EXPECT_EQ(r.saida, u"saída\n"_s) << "standard error is never returned";
    EXPECT_EQ(linhas(), QStringList{u"--literal-pathspecs status"_s});

    // Exactly the output cap is kept whole.
    fingir("head -c 8388608 /dev/zero");
    const GitResult cheio = rodar();
    EXPECT_TRUE(cheio.ok);
    EXPECT_EQ(cheio.saida.size(), 8'388'608);
}

TEST_F(GitPrivado, WhatPassesACapTheDeadlineOrUtf8FailsTheRunAndKillsGit) {
    const std::vector<std::pair<const char*, QByteArray>> casos{
        {"one byte over the output cap", "head -c 8388609 /dev/zero"},
        {"an endless flood", "exec cat /dev/zero"},
        {"errors over their cap", "head -c 65537 /dev/zero >&2; exec sleep 60"},
        {"output that is not UTF-8", "printf 'a\\377b'"},
    };
    for (const auto& [caso, corpo] : casos) {
        fingir(corpo);
        falhou(rodar());
        EXPECT_FALSE(vivo()) << caso;
    }
    // A git still running at the deadline is killed.
    fingir("exec sleep 60");
    falhou(rodar(relogio::agoraMs() + 300));
    EXPECT_FALSE(vivo());

    // A deadline already past starts nothing.
    QFile::remove(falsos.pasta() + u"/git.vezes"_s);
    falhou(rodar(relogio::agoraMs() - 1));
    falhou(rodar(relogio::agoraMs()));
    EXPECT_EQ(falsos.vezes(u"git"_s), 0);

    // No git at all.
    qputenv("PATH", QTemporaryDir().path().toUtf8());
    falhou(rodar());
}

TEST(LotesDeAdicao, EachBatchStaysWithinTheBudget) {
    QStringList entradas;
    for (int i = 0; i < 2'000; ++i)
        entradas << u"d/%1.txt"_s.arg(i, 14, 10, QChar(u'0'));
    const QList<QStringList> lotes = IsolamentoGit::lotesDeAdicao(100, entradas);
    ASSERT_GT(lotes.size(), 1);
    QStringList juntos;
    for (const QStringList& lote : lotes) {
        qsizetype custo = 100;
        for (const QString& e : lote)
            custo += e.size() + 4;
        EXPECT_LE(custo, IsolamentoGit::kLimiteDoLoteDeAdicao);
        juntos << lote;
    }
    EXPECT_EQ(juntos, entradas);
    // A full batch is full: the next path would not have fitted.
    EXPECT_GT(100 + lotes[0].size() * 24 + 24, IsolamentoGit::kLimiteDoLoteDeAdicao);
    // A path longer than the budget still goes, alone.
    const QString longa(20'000, u'x');
    EXPECT_EQ(IsolamentoGit::lotesDeAdicao(100, {u"a"_s, longa, u"b"_s}),
              (QList<QStringList>{{u"a"_s}, {longa}, {u"b"_s}}));
}

class GitIndicePrivado : public GitPrivado {
protected:
    QString repo, wt;

    void SetUp() override {
        GitPrivado::SetUp();
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        wt = QFileInfo(pasta.path()).canonicalFilePath() + u"/area"_s;
        apoio::criarRepositorio(repo);
    }
    void commitar() {
        git(repo, {u"add"_s, u"-A"_s});
        git(repo, {u"commit"_s, u"-qm"_s, u"mais"_s});
    }
    void adicionarArea() { git(repo, {u"worktree"_s, u"add"_s, u"-q"_s, u"--detach"_s, wt, u"HEAD"_s}); }
    // The file's time set far back, so git must look at its bytes again.
    static void envelhecer(const QString& caminho) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(978'307'200), QFileDevice::FileModificationTime));
    }
    void refrescar(const QStringList& entradas, const QString& onde = {}) {
        const qint64 prazo = relogio::agoraMs() + 120'000;
        aguardar(
            IsolamentoGit::refrescarIndicePrivado(onde.isEmpty() ? wt : onde, entradas, conferir, prazo));
    }
    template <typename F> static QString falhaDe(F passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"<nenhuma>"_s;
    }
    int conferidos = 0;
    std::function<void()> conferir = [this] { ++conferidos; };
};

TEST_F(GitIndicePrivado, TwoThousandPathsStageInCommandsWithinTheBudgetAndTheTreeIsHeads) {
    QStringList entradas;
    for (int i = 0; i < 2'000; ++i) {
        entradas << u"d/%1.txt"_s.arg(i, 14, 10, QChar(u'0'));
        escreverArquivo(repo + u'/' + entradas.last(), QByteArray::number(i));
    }
    ASSERT_EQ(entradas.first().size(), 20);
    commitar();
    adicionarArea();
    gravarGitReal();
    refrescar(entradas);

    QStringList adicionados;
    int adicoes = 0;
    for (const QString& linha : linhas()) {
        EXPECT_TRUE(linha.startsWith(u"--literal-pathspecs -c core.fsmonitor=false -c core.hooksPath="_s + wt +
                                     u"/.git "_s))
            << linha.left(120).toStdString();
        const qsizetype i = linha.indexOf(u" add -u -- "_s);
        if (i < 0) continue;
        ++adicoes;
        EXPECT_LE(linha.size(), IsolamentoGit::kLimiteDoLoteDeAdicao);
        adicionados << linha.mid(i + 11).split(u' ');
    }
    EXPECT_GT(adicoes, 1);
    EXPECT_EQ(adicionados, entradas);
    EXPECT_TRUE(linhas().last().endsWith(u" write-tree"_s));
    EXPECT_GE(conferidos, adicoes + 3);
}

TEST_F(GitIndicePrivado, TheRepositorysFiltersAreSwitchedOffOnEveryLaterCommand) {
    escreverArquivo(repo + u"/.gitattributes"_s, "*.bin filter=lfs\n");
    escreverArquivo(repo + u"/x.bin"_s, "conteudo cru\n");
    commitar();
    adicionarArea();
    // Filters that would fail every staging, and are required.
    for (const char16_t* chave : {u"clean", u"smudge", u"process"})
        git(repo, {u"config"_s, u"filter.lfs."_s + QString::fromUtf16(chave), u"false"_s});
    git(repo, {u"config"_s, u"filter.lfs.required"_s, u"true"_s});
    envelhecer(wt + u"/x.bin"_s);
    {
        QProcess semNeutralizar;
        semNeutralizar.setWorkingDirectory(wt);
        semNeutralizar.start(gitReal, {u"add"_s, u"-u"_s, u"--"_s, u"x.bin"_s});
        ASSERT_TRUE(semNeutralizar.waitForFinished(60'000));
        ASSERT_NE(semNeutralizar.exitCode(), 0) << "the filter must fail a plain git add";
    }
    envelhecer(wt + u"/x.bin"_s);
    gravarGitReal();
    refrescar({u"x.bin"_s});
    const QStringList todas = linhas();
    ASSERT_EQ(todas.size(), 4) << todas.join(u'\n').toStdString();
    EXPECT_TRUE(todas[0].contains(u" config --null --name-only --get-regexp "_s));
    for (int i = 1; i < todas.size(); ++i)
        EXPECT_TRUE(todas[i].contains(u" -c filter.lfs.clean= -c filter.lfs.process= -c filter.lfs.required=false "_s))
            << todas[i].toStdString();

    // A driver name with a space stops the refresh.
    git(repo, {u"config"_s, u"filter.a b.clean"_s, u"cat"_s});
    EXPECT_EQ(falhaDe([&] { refrescar({u"x.bin"_s}); }), u"checkpoint_filter_config_unavailable"_s);
}

TEST_F(GitIndicePrivado, LineEndingsStageBackButOtherBytesChangeTheTree) {
    escreverArquivo(repo + u"/.gitattributes"_s, "*.txt text eol=crlf\n");
    escreverArquivo(repo + u"/notas.txt"_s, "um\ndois\n");
    commitar();
    adicionarArea();
    ASSERT_EQ(QFile(wt + u"/notas.txt"_s).size(), 10) << "the checkout has CRLF";
    // The project's own bytes (LF) stage to the same blob.
    escreverArquivo(wt + u"/notas.txt"_s, "um\ndois\n");
    envelhecer(wt + u"/notas.txt"_s);
    refrescar({u"notas.txt"_s});

    escreverArquivo(wt + u"/src/main.c"_s, "outra coisa\n");
    EXPECT_EQ(falhaDe([&] { refrescar({u"notas.txt"_s, u"src/main.c"_s}); }), u"checkpoint_private_index_changed"_s);
}

TEST_F(GitIndicePrivado, WhatIsNoLinkedWorktreeOrRunsPastTheDeadlineIsRefused) {
    adicionarArea();
    gravarGitReal();
    // Nothing aligned: nothing runs.
    refrescar({});
    EXPECT_EQ(falsos.vezes(u"git"_s), 0);
    // The repository itself (".git" a folder), or a worktree whose ".git" is a link.
    EXPECT_EQ(falhaDe([&] { refrescar({u"src/main.c"_s}, repo); }), u"checkpoint_private_index_unavailable"_s);
    const QString comLink = pasta.path() + u"/com-link"_s;
    QDir().mkpath(comLink);
    ASSERT_TRUE(QFile::link(wt + u"/.git"_s, comLink + u"/.git"_s));
    EXPECT_EQ(falhaDe([&] { refrescar({u"src/main.c"_s}, comLink); }), u"checkpoint_private_index_unavailable"_s);
    EXPECT_EQ(falsos.vezes(u"git"_s), 0);

    // A deadline past: the caller's check raises its own time-out after the failed run.
    const qint64 prazo = relogio::agoraMs() - 1;
    std::function<void()> noPrazo = [prazo] {
        if (relogio::agoraMs() >= prazo) throw ErroDeEstado(u"checkpoint_setup_timeout"_s);
    };
    EXPECT_EQ(falhaDe([&] {
                  aguardar(IsolamentoGit::refrescarIndicePrivado(wt, {u"src/main.c"_s}, noPrazo, prazo));
              }),
              u"checkpoint_setup_timeout"_s);
    EXPECT_EQ(falsos.vezes(u"git"_s), 0);
}

} // namespace
