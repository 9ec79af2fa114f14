// The project command runner on this computer against real git: output ceilings at the byte
// with the run killed past them, no GIT_ variable of this process reaching git, input on
// standard input, and the time limit on the system clock.

#include "core/git/comando_projeto.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class ComandoProjetoLocal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_pasta.isValid());
        repo = QFileInfo(_pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
        projeto.nome = u"repo"_s;
        projeto.caminho = repo;
    }
    ComandoProjeto comando() { return ComandoProjeto(projeto, nullptr, [this] { ++validacoes; }); }
    // The code of the state error a task throws, or "" when it does not.
    template <typename T> QString falha(QCoro::Task<T>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    QString blobDe(const QByteArray& bytes) {
        apoio::escreverArquivo(repo + u"/blob.bin"_s, bytes);
        return apoio::git(repo, {u"hash-object"_s, u"-w"_s, u"blob.bin"_s});
    }

    QString repo;
    Projeto projeto;
    int validacoes = 0;

private:
    QTemporaryDir _pasta;
};

TEST_F(ComandoProjetoLocal, TheDefaultCeilingTakesExactly131072BytesAndOneMoreFailsTheRun) {
    const QString cabe = blobDe(QByteArray(131'072, 'c'));
    const QString passa = blobDe(QByteArray(131'073, 'p'));
    const ComandoProjeto c = comando();
    const QStringList argsCabe{u"cat-file"_s, u"blob"_s, cabe};
    EXPECT_EQ(aguardar(c.git(argsCabe)).saida, QByteArray(131'072, 'c'));
    const QStringList argsPassa{u"cat-file"_s, u"blob"_s, passa};
    EXPECT_EQ(falha(c.git(argsPassa)), u"project_output_limit"_s);
    // Standard error alone over the ceiling fails too.
    ComandoProjeto::Opcoes curto;
    curto.teto = 40;
    const QStringList errado{u"cat-file"_s, u"blob"_s, QString(200, u'f')};
    EXPECT_EQ(falha(c.git(errado, curto)), u"project_output_limit"_s);
    // Refusals before anything starts.
    ComandoProjeto::Opcoes zero;
    zero.teto = 0;
    EXPECT_EQ(falha(c.git(argsCabe, zero)), u"executor_unavailable"_s);
    ComandoProjeto::Opcoes grande;
    grande.entrada = QByteArray(16'777'217, 'x');
    EXPECT_EQ(falha(c.git(argsCabe, grande)), u"executor_unavailable"_s);
    Projeto naRede = projeto;
    naRede.onde = u"rede"_s;
    EXPECT_EQ(falha(ComandoProjeto(naRede, nullptr, nullptr).git(argsCabe)), u"executor_unavailable"_s);
}

TEST_F(ComandoProjetoLocal, ARunPastTheCeilingIsKilledAtOnce) {
    // git's child prints past the ceiling, then leaves a mark 20 seconds later: a run that
    // comes back before the mark was killed, not waited for.
    const QString marca = repo + u"/esperou"_s;
    const ComandoProjeto c = comando();
    const QStringList args{u"-c"_s, u"alias.jorra=!head -c 131073 /dev/zero; sleep 20; touch '"_s + marca + u"'"_s,
                           u"jorra"_s};
    EXPECT_EQ(falha(c.git(args)), u"project_output_limit"_s);
    EXPECT_FALSE(QFileInfo::exists(marca));
}

TEST_F(ComandoProjetoLocal, NoGitVariableOfThisProcessReachesGit) {
    QTemporaryDir outro;
    apoio::criarRepositorio(outro.path());
    qputenv("GIT_DIR", QFile::encodeName(outro.path() + u"/.git"_s));
    qputenv("GIT_WORK_TREE", QFile::encodeName(outro.path()));
    qputenv("git_index_file", "/nada/index");
    const ComandoProjeto c = comando();
    const QStringList args{u"rev-parse"_s, u"--absolute-git-dir"_s};
    const QString pasta = aguardar(c.texto(args));
    qunsetenv("GIT_DIR");
    qunsetenv("GIT_WORK_TREE");
    qunsetenv("git_index_file");
    EXPECT_EQ(pasta, repo + u"/.git"_s);
    // The caller's own variables do reach it.
    ComandoProjeto::Opcoes comIndice;
    comIndice.ambiente.insert(u"GIT_INDEX_FILE"_s, repo + u"/.git/outro-indice"_s);
    const QStringList argsLer{u"read-tree"_s, u"HEAD"_s};
    aguardar(c.texto(argsLer, comIndice));
    EXPECT_TRUE(QFileInfo::exists(repo + u"/.git/outro-indice"_s));
    EXPECT_GE(validacoes, 2);
}

TEST_F(ComandoProjetoLocal, InputGoesToStandardInput) {
    const ComandoProjeto c = comando();
    ComandoProjeto::Opcoes opcoes;
    opcoes.entrada = QByteArray("conteúdo\r\n\0fim", 15);
    const QStringList args{u"hash-object"_s, u"--stdin"_s};
    apoio::escreverArquivo(repo + u"/igual.bin"_s, *opcoes.entrada);
    EXPECT_EQ(aguardar(c.texto(args, opcoes)),
              apoio::git(repo, {u"hash-object"_s, u"--no-filters"_s, u"igual.bin"_s}));
    // Without input, standard input is closed: git does not wait on it.
    EXPECT_EQ(aguardar(c.texto(args)), apoio::git(repo, {u"hash-object"_s, u"/dev/null"_s}));
}

TEST_F(ComandoProjetoLocal, ARunIsKilledWhenItsTimeRunsOut) {
    relogio::RelogioManual& r = relogio::RelogioManual::instalar();
    const QString marca = repo + u"/comecou"_s;
    const ComandoProjeto c = comando();
    const QStringList args{u"-c"_s, u"alias.dorme=!touch '"_s + marca + u"'; sleep 20"_s, u"dorme"_s};
    std::optional<QString> erro;
    auto rodar = [](ComandoProjeto c, QStringList args, std::optional<QString>& erro) -> QCoro::Task<> {
        try {
            co_await c.git(args);
            erro = QString();
        } catch (const ErroDeEstado& e) {
            erro = e.mensagem();
        }
    };
    QCoro::Task<> emCurso = rodar(c, args, erro);
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo::exists(marca); }));
    r.avancar(7'999);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(erro);
    r.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return erro.has_value(); }));
    EXPECT_EQ(*erro, u"project_command_timeout"_s);
    aguardar(std::move(emCurso));
    relogio::RelogioManual::desinstalar();
    // Large input and ceilings give a run more time, a second per started MiB.
    ComandoProjeto::Opcoes patch;
    patch.entrada = QByteArray(12'582'912, 'p');
    EXPECT_EQ(ComandoProjeto::prazoDe(ComandoProjeto::Opcoes{}), 8'000);
    EXPECT_EQ(ComandoProjeto::prazoDe(patch), 20'000);
}

} // namespace
