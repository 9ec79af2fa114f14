// The one git executor against real git: a hostile repository runs none of its programs
// through any entry point that starts git on this computer, no variable of the test program
// reaches git, and the ceiling and the time limit each stop the whole tree.

#include "core/nucleo/git.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/git/comando_projeto.h"
#include "core/git/git_paralelo.h"
#include "core/isolamento/isolamento_git_privado.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;

bool vivo(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

QList<qint64> pidsEm(const QString& arquivo) {
    QFile f(arquivo);
    QList<qint64> pids;
    if (!f.open(QIODevice::ReadOnly)) return pids;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (const qint64 p = l.trimmed().toLongLong(); p > 0) pids << p;
    return pids;
}

nucleo::ResultadoGit rodar(const QString& pasta, QStringList args, qint64 teto = 1 << 20,
                           qint64 prazoMs = 60'000) {
    nucleo::PedidoGit p;
    p.pasta = pasta;
    p.argumentos = std::move(args);
    p.limites = nucleo::Limites{teto, prazoMs};
    return aguardar(nucleo::executarGit(std::move(p)));
}

// A variable of the test program for the length of a case.
class Variavel {
public:
    Variavel(const char* nome, const QByteArray& valor)
        : _nome(nome), _tinha(qEnvironmentVariableIsSet(nome)), _antes(qgetenv(nome)) {
        qputenv(nome, valor);
    }
    ~Variavel() {
        if (_tinha)
            qputenv(_nome, _antes);
        else
            qunsetenv(_nome);
    }

private:
    const char* _nome;
    bool _tinha;
    QByteArray _antes;
};

// ---- every entry point × every hostile setting

// A git start on this computer, as its callers use it: the exit code, -1 when git did not
// end on its own or the entry refused (a refusal is fine here: only what ran matters).
struct PontoDeEntrada {
    const char* nome;
    std::function<int(const QString& repo, const QStringList& args)> rodar;
};

const QList<PontoDeEntrada>& pontosDeEntrada() {
    static const QList<PontoDeEntrada> pontos{
        {"nucleo::executarGit",
         [](const QString& repo, const QStringList& args) { return rodar(repo, args).codigo; }},
        {"git_paralelo::executarGitLocal",
         [](const QString& repo, const QStringList& args) {
             return aguardar(git_paralelo::executarGitLocal(u"git"_s, args, repo)).codigo;
         }},
        {"git_paralelo::executarGitBruto",
         [](const QString& repo, const QStringList& args) {
             return aguardar(git_paralelo::executarGitBruto(args, repo)).codigo;
         }},
        {"ComandoProjeto (local)",
         [](const QString& repo, const QStringList& args) {
             Projeto projeto;
             projeto.nome = u"repo"_s;
             projeto.caminho = repo;
             ComandoProjeto::Opcoes opcoes;
             opcoes.teto = 1 << 20;
             return aguardar(ComandoProjeto(projeto, nullptr, {}).git(args, opcoes)).codigo;
         }},
        {"IsolamentoGit::_gitPrivadoLimitado",
         [](const QString& repo, const QStringList& args) {
             const GitResult r =
                 aguardar(IsolamentoGit::_gitPrivadoLimitado(repo, args, relogio::agoraMs() + 60'000));
             return r.codigo.value_or(-1);
         }},
    };
    return pontos;
}

// A repository that, given the chance, runs a program of its own that writes its name to a
// mark file.
class ProgramasDoRepositorio : public ::testing::Test {
public:
    QTemporaryDir pasta;
    QString repo, marca;

    // A fresh repository each time (a case of the table starts over with its own).
    void SetUp() override {
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s + QString::number(_repositorios++);
        marca = pasta.path() + u"/rodou"_s;
        apoio::criarRepositorio(repo);
        apoio::git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
        apoio::git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
    }
    int _repositorios = 0;
    // A program that records `nome` and passes its input through.
    QString programa(const QString& nome) {
        const QString caminho = pasta.path() + u"/prog-"_s + nome;
        if (!QFileInfo::exists(caminho)) {
            escreverArquivo(caminho,
                            "#!/bin/sh\necho " + nome.toUtf8() + " >> '" + marca.toUtf8() + "'\ncat\n");
            QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return caminho;
    }
    void configurar(const QString& chave, const QString& valor) {
        apoio::git(repo, {u"config"_s, chave, valor});
    }
    QString rodados() const {
        QFile f(marca);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    // git as a plain child of the test program (its whole environment, no option of ours).
    int semProtecao(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(repo);
        // The repository's programs pass their input through: none of it may wait on ours.
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(u"git"_s, args);
        EXPECT_TRUE(p.waitForFinished(60'000));
        return p.exitCode();
    }
    // HEAD made a commit that carries a signature block, written without any signing program.
    void commitAssinado() {
        const QString arvore = apoio::git(repo, {u"rev-parse"_s, u"HEAD^{tree}"_s});
        const QString pai = apoio::git(repo, {u"rev-parse"_s, u"HEAD"_s});
        escreverArquivo(
            pasta.path() + u"/c"_s,
            "tree " + arvore.toUtf8() + "\nparent " + pai.toUtf8() +
                "\nauthor T <t@x.invalid> 1700000000 +0000\ncommitter T <t@x.invalid> 1700000000 +0000\n"
                "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\nassinado\n");
        const QString commit =
            apoio::git(repo, {u"hash-object"_s, u"-t"_s, u"commit"_s, u"-w"_s, pasta.path() + u"/c"_s});
        apoio::git(repo, {u"update-ref"_s, u"HEAD"_s, commit});
    }
    void gancho(const QString& pastaDosGanchos, const QString& nome) {
        const QString caminho = pastaDosGanchos + u'/' + nome;
        escreverArquivo(caminho, "#!/bin/sh\necho " + nome.toUtf8() + " >> '" + marca.toUtf8() + "'\n");
        QFile::setPermissions(caminho, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

struct Hostil {
    const char* nome;
    std::function<void(ProgramasDoRepositorio&)> preparar;
    // The commands that start the program when nothing switches it off.
    QList<QStringList> comandos;
    // Whether plain git starts it here (a pager only runs on a terminal).
    bool provadoSemProtecao = true;
};

TEST_F(ProgramasDoRepositorio, NoEntryPointRunsAnyOfThem) {
    const QStringList status{u"status"_s};
    const QStringList diff{u"diff"_s};
    const QStringList log{u"log"_s, u"-1"_s};
    const QStringList logP{u"log"_s, u"-p"_s, u"-2"_s};
    const QStringList show{u"show"_s};
    const QStringList blame{u"blame"_s, u"src/main.c"_s};
    const QStringList add{u"add"_s, u"-A"_s};
    const QStringList commit{u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"x"_s};
    const QList<Hostil> hostis{
        {"core.fsmonitor",
         [](ProgramasDoRepositorio& t) { t.configurar(u"core.fsmonitor"_s, t.programa(u"fsmonitor"_s)); },
         {status, diff}},
        {"core.pager and pager.<command>",
         [](ProgramasDoRepositorio& t) {
             t.configurar(u"core.pager"_s, t.programa(u"pager"_s));
             t.configurar(u"pager.log"_s, t.programa(u"pager"_s));
         },
         {log, logP},
         false},
        {"diff.external",
         [](ProgramasDoRepositorio& t) { t.configurar(u"diff.external"_s, t.programa(u"extdiff"_s)); },
         {diff}},
        {"a diff driver's command and text conversion",
         [](ProgramasDoRepositorio& t) {
             escreverArquivo(t.repo + u"/.gitattributes"_s, "*.c diff=mau\n");
             t.configurar(u"diff.mau.command"_s, t.programa(u"diffcommand"_s));
             t.configurar(u"diff.mau.textconv"_s, t.programa(u"textconv"_s));
         },
         {diff, logP, show, blame}},
        {"log.showSignature with gpg.program",
         [](ProgramasDoRepositorio& t) {
             t.commitAssinado();
             t.configurar(u"log.showSignature"_s, u"true"_s);
             t.configurar(u"gpg.program"_s, t.programa(u"gpg"_s));
         },
         {log, show}},
        {"a filter driver",
         [](ProgramasDoRepositorio& t) {
             escreverArquivo(t.repo + u"/.gitattributes"_s, "*.c filter=mau\n");
             for (const QString& parte : {u"clean"_s, u"smudge"_s})
                 t.configurar(u"filter.mau."_s + parte, t.programa(parte));
             t.configurar(u"filter.mau.process"_s, t.programa(u"process"_s));
         },
         {diff, add}},
        {"hooks in .git/hooks and in core.hooksPath",
         [](ProgramasDoRepositorio& t) {
             const QString outra = t.pasta.path() + u"/ganchos"_s;
             for (const QString& nome : {u"pre-commit"_s, u"commit-msg"_s, u"post-commit"_s}) {
                 t.gancho(t.repo + u"/.git/hooks"_s, nome);
                 t.gancho(outra, nome);
             }
             t.configurar(u"core.hooksPath"_s, outra);
         },
         {commit}},
    };
    for (const Hostil& h : hostis) {
        SetUp();
        h.preparar(*this);
        // A change in the working tree for the diff, filter and add cases.
        escreverArquivo(repo + u"/src/main.c"_s, "int main(void) { return 1; }\n");
        if (h.provadoSemProtecao) {
            QFile::remove(marca);
            for (const QStringList& c : h.comandos)
                semProtecao(c);
            EXPECT_FALSE(rodados().isEmpty())
                << h.nome << ": plain git must start the repository's program here";
        }
        for (const PontoDeEntrada& ponto : pontosDeEntrada()) {
            for (const QStringList& c : h.comandos) {
                QFile::remove(marca);
                int codigo = -2;
                try {
                    codigo = ponto.rodar(repo, c);
                } catch (const std::exception&) {
                    // A refusal (a required filter, say) ran nothing either.
                }
                EXPECT_EQ(rodados(), QString())
                    << h.nome << " through " << ponto.nome << ": git " << c.join(u' ').toStdString();
                // Where nothing refuses, git did run and answered.
                if (c == status || c == log || c == show || c == blame)
                    EXPECT_EQ(codigo, 0)
                        << h.nome << " through " << ponto.nome << ": git " << c.join(u' ').toStdString();
            }
        }
    }
}

TEST_F(ProgramasDoRepositorio, NoVariableOfThisProgramReachesGit) {
    QTemporaryDir outro;
    apoio::criarRepositorio(outro.path());
    const Variavel gitDir("GIT_DIR", QFile::encodeName(outro.path() + u"/.git"_s));
    const Variavel workTree("GIT_WORK_TREE", QFile::encodeName(outro.path()));
    const Variavel extDiff("GIT_EXTERNAL_DIFF", programa(u"extdiff"_s).toUtf8());
    const Variavel parametros("GIT_CONFIG_PARAMETERS",
                              "'core.fsmonitor'='" + programa(u"fsmonitor"_s).toUtf8() + "'");
    escreverArquivo(repo + u"/src/main.c"_s, "mudou\n");
    escreverArquivo(outro.path() + u"/src/main.c"_s, "mudou\n");
    QFile::remove(marca);
    semProtecao({u"diff"_s});
    EXPECT_FALSE(rodados().isEmpty()) << "plain git must see the variables";
    for (const PontoDeEntrada& ponto : pontosDeEntrada()) {
        QFile::remove(marca);
        EXPECT_EQ(ponto.rodar(repo, {u"status"_s}), 0) << ponto.nome;
        ponto.rodar(repo, {u"diff"_s});
        EXPECT_EQ(rodados(), QString()) << ponto.nome;
    }
    const nucleo::ResultadoGit onde = rodar(repo, {u"rev-parse"_s, u"--absolute-git-dir"_s});
    EXPECT_EQ(QString::fromUtf8(onde.saida).trimmed(), repo + u"/.git"_s);
    // What the caller adds does reach it, and the query reads the repository it names.
    nucleo::PedidoGit p;
    p.pasta = pasta.path();
    p.argumentos = QStringList{u"rev-parse"_s, u"--absolute-git-dir"_s};
    p.ambiente.insert(u"GIT_DIR"_s, repo + u"/.git"_s);
    p.limites = nucleo::Limites{4096, 60'000};
    const nucleo::ResultadoGit comDir = aguardar(nucleo::executarGit(std::move(p)));
    EXPECT_TRUE(comDir.ok());
    EXPECT_EQ(QString::fromUtf8(comDir.saida).trimmed(), repo + u"/.git"_s);
}

TEST_F(ProgramasDoRepositorio, ThePrivateStoresFiltersAreSwitchedOffToo) {
    // The configuration that counts is the store's the caller names, not the folder's.
    QTemporaryDir loja;
    apoio::git(loja.path(), {u"init"_s, u"-q"_s, u"--bare"_s});
    apoio::git(loja.path(), {u"config"_s, u"filter.mau.clean"_s, programa(u"clean"_s)});
    escreverArquivo(repo + u"/.gitattributes"_s, "*.c filter=mau\n");
    escreverArquivo(repo + u"/src/main.c"_s, "mudou\n");
    nucleo::PedidoGit p;
    p.pasta = repo;
    p.argumentos = QStringList{u"add"_s, u"src/main.c"_s};
    p.ambiente.insert(u"GIT_DIR"_s, loja.path());
    p.ambiente.insert(u"GIT_WORK_TREE"_s, repo);
    p.limites = nucleo::Limites{4096, 60'000};
    const nucleo::ResultadoGit r = aguardar(nucleo::executarGit(std::move(p)));
    EXPECT_TRUE(r.neutralizadores.contains(u"filter.mau.clean="_s))
        << r.neutralizadores.join(u' ').toStdString();
    EXPECT_NE(r.codigo, 0) << "a required filter switched off refuses the file";
    EXPECT_EQ(rodados(), QString());
}

// ---- limits

class ExecutorDeGit : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString repo;
    void SetUp() override {
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        apoio::criarRepositorio(repo);
    }
    // An alias whose shell prints `saida` bytes, leaves a detached sleeper and records both
    // pids, then waits.
    QStringList arvore(qint64 saida) const {
        const QString pids = pasta.path() + u"/pids"_s;
        return {u"-c"_s,
                u"alias.arvore=!echo $$ > '"_s + pids + u"'; (sleep 30 & echo $! >> '"_s + pids +
                    u"'); head -c "_s + QString::number(saida) + u" /dev/zero; sleep 30"_s,
                u"arvore"_s};
    }
    QList<qint64> pids() const { return pidsEm(pasta.path() + u"/pids"_s); }
};

TEST_F(ExecutorDeGit, TheCeilingIsExactAndPastItTheWholeTreeIsStopped) {
    // Exactly the ceiling is whole; one byte more is a failure with the tree gone.
    const QString blob = [&] {
        escreverArquivo(repo + u"/b"_s, QByteArray(5000, 'b'));
        return apoio::git(repo, {u"hash-object"_s, u"-w"_s, u"b"_s});
    }();
    QByteArray vista;
    nucleo::PedidoGit p;
    p.pasta = repo;
    p.argumentos = QStringList{u"cat-file"_s, u"blob"_s, blob};
    p.limites = nucleo::Limites{5000, 60'000};
    p.aoPedaco = [&](const QByteArray& pedaco) { vista += pedaco; };
    const nucleo::ResultadoGit cabe = aguardar(nucleo::executarGit(p));
    EXPECT_TRUE(cabe.ok());
    EXPECT_EQ(cabe.codigo, 0);
    EXPECT_EQ(cabe.saida, QByteArray(5000, 'b'));
    EXPECT_EQ(vista, cabe.saida) << "the pieces come as they are read";
    p.limites.tetoDeBytes = 4999;
    EXPECT_EQ(aguardar(nucleo::executarGit(p)).falha, nucleo::FalhaDoGit::saidaExcedeu);

    const nucleo::ResultadoGit passou = rodar(repo, arvore(70'000), 65'536);
    EXPECT_EQ(passou.falha, nucleo::FalhaDoGit::saidaExcedeu);
    EXPECT_EQ(passou.codigo, -1);
    EXPECT_TRUE(passou.parada.todosEncerrados) << passou.parada.frase().toStdString();
    ASSERT_EQ(pids().size(), 2);
    for (const qint64 pid : pids())
        EXPECT_FALSE(vivo(pid)) << pid;
}

TEST_F(ExecutorDeGit, TheTimeCoversTheQueryAndTheRunAndStopsTheWholeTree) {
    const nucleo::ResultadoGit r = rodar(repo, arvore(10), 65'536, 800);
    EXPECT_EQ(r.falha, nucleo::FalhaDoGit::prazoEsgotado);
    EXPECT_TRUE(r.parada.todosEncerrados) << r.parada.frase().toStdString();
    ASSERT_EQ(pids().size(), 2);
    for (const qint64 pid : pids())
        EXPECT_FALSE(vivo(pid)) << pid;
    // No time at all: nothing starts.
    QFile::remove(pasta.path() + u"/pids"_s);
    EXPECT_EQ(rodar(repo, arvore(10), 65'536, 0).falha, nucleo::FalhaDoGit::prazoEsgotado);
    EXPECT_TRUE(pids().isEmpty());
}

TEST_F(ExecutorDeGit, AMissingGitAndABrokenConfigurationRunNothing) {
    nucleo::PedidoGit p;
    p.pasta = repo;
    p.argumentos = QStringList{u"status"_s};
    p.limites = nucleo::Limites{4096, 60'000};
    {
        const Variavel semPath("PATH", QFile::encodeName(pasta.path()));
        EXPECT_EQ(aguardar(nucleo::executarGit(p)).falha, nucleo::FalhaDoGit::ausente);
    }
    p.programa = pasta.path() + u"/nao-existe"_s;
    EXPECT_EQ(aguardar(nucleo::executarGit(p)).falha, nucleo::FalhaDoGit::naoIniciou);
    p.programa.clear();
    escreverArquivo(repo + u"/.git/config"_s, "[core\nquebrado");
    const nucleo::ResultadoGit quebrado = aguardar(nucleo::executarGit(p));
    EXPECT_EQ(quebrado.falha, nucleo::FalhaDoGit::configuracao);
    EXPECT_GE(quebrado.codigo, 128);
    EXPECT_TRUE(quebrado.saida.isEmpty());
}

// ---- the configuration query's answer, kept per repository

// A git that records each of its runs before it runs: how many configuration queries ran.
class PerguntaGuardada : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString raiz, repo, registro, programa, global, sistema;
    void SetUp() override {
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        repo = raiz + u"/repo"_s;
        apoio::criarRepositorio(repo);
        registro = raiz + u"/rodadas"_s;
        programa = raiz + u"/git-registrado"_s;
        escreverArquivo(programa, "#!/bin/sh\necho \"$*\" >> '" + registro.toUtf8() + "'\nexec git \"$@\"\n");
        QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        global = raiz + u"/global"_s;
        escreverArquivo(global, "");
        // Not there yet: the system's file a later case makes.
        sistema = raiz + u"/sistema"_s;
    }
    qsizetype perguntas() const {
        QFile f(registro);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("--get-regexp") : 0;
    }
    // The switches a run in `onde` was given.
    QString rodar(const QString& onde) {
        nucleo::PedidoGit p;
        p.programa = programa;
        p.pasta = onde;
        p.ambiente = {{u"GIT_CONFIG_GLOBAL"_s, global}, {u"GIT_CONFIG_SYSTEM"_s, sistema}};
        p.argumentos = {u"status"_s, u"--porcelain"_s};
        p.limites = nucleo::Limites{1 << 20, 60'000};
        const nucleo::ResultadoGit r = aguardar(nucleo::executarGit(std::move(p)));
        EXPECT_TRUE(r.ok()) << r.erro.toStdString();
        return r.neutralizadores.join(u' ');
    }
    // Waits for the file clock to pass what was just written: an answer read in the same
    // instant as a change is never kept, and these cases need it kept.
    static void passarOInstante() {
        timespec antes{}, agora{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &antes);
        do {
            ::usleep(1000);
            ::clock_gettime(CLOCK_REALTIME_COARSE, &agora);
        } while (agora.tv_sec == antes.tv_sec && agora.tv_nsec == antes.tv_nsec);
    }
    // A run in `onde` asks nothing while nothing changed.
    void guardada(const QString& onde) {
        passarOInstante();
        rodar(onde);
        const qsizetype antes = perguntas();
        rodar(onde);
        EXPECT_EQ(perguntas(), antes) << onde.toStdString();
    }
};

// Whatever the answer was read from changes between two commands (the repository's file, a
// file it includes, the person's file, the system's file made where there was none, a
// repository made in a subfolder, the shared store of a linked work tree, a linked work tree's
// own file): the next command gets the new answer.
TEST_F(PerguntaGuardada, EveryChangeOfWhatTheAnswerWasReadFromIsSeenByTheNextCommand) {
    const QString sub = repo + u"/src"_s;
    const QString vinculada = raiz + u"/vinculada"_s;
    apoio::git(repo, {u"worktree"_s, u"add"_s, u"-q"_s, u"-b"_s, u"outro"_s, vinculada});
    struct Caso {
        const char* nome;
        QString onde;
        std::function<void()> mudar;
        const char* depois;
    };
    const QList<Caso> casos{
        {"the repository's file", repo,
         [&] {
             apoio::git(repo, {u"config"_s, u"filter.um.clean"_s, u"x"_s});
         },
         "filter.um.clean="},
        {"the person's file", repo, [&] { escreverArquivo(global, "[merge \"tres\"]\n\tdriver = x\n"); },
         "merge.tres.driver=false"},
        {"the system's file, made where there was none", repo,
         [&] { escreverArquivo(sistema, "[filter \"cinco\"]\n\tprocess = x\n"); }, "filter.cinco.process="},
        {"a repository made in a subfolder", sub,
         [&] {
             apoio::git(sub, {u"init"_s, u"-q"_s});
             apoio::git(sub, {u"config"_s, u"core.sshCommand"_s, u"x"_s});
         },
         "core.sshCommand=ssh"},
        {"the shared store of a linked work tree", vinculada,
         [&] {
             apoio::git(repo, {u"config"_s, u"merge.quatro.driver"_s, u"x"_s});
         },
         "merge.quatro.driver=false"},
        {"a linked work tree's own file", vinculada,
         [&] {
             apoio::git(repo, {u"config"_s, u"extensions.worktreeConfig"_s, u"true"_s});
             passarOInstante();
             rodar(vinculada);
             apoio::git(vinculada, {u"config"_s, u"--worktree"_s, u"core.sshCommand"_s, u"y"_s});
         },
         "core.sshCommand=ssh"},
        {"a file the repository's includes", repo,
         [&] {
             escreverArquivo(raiz + u"/incluido"_s, "");
             apoio::git(repo, {u"config"_s, u"include.path"_s, raiz + u"/incluido"_s});
             passarOInstante();
             rodar(repo);
             escreverArquivo(raiz + u"/incluido"_s, "[filter \"dois\"]\n\tsmudge = x\n");
         },
         "filter.dois.clean="},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        guardada(c.onde);
        EXPECT_FALSE(rodar(c.onde).contains(QString::fromUtf8(c.depois)));
        c.mudar();
        EXPECT_TRUE(rodar(c.onde).contains(QString::fromUtf8(c.depois)));
    }
    // With an include the answer is asked every time.
    const qsizetype antes = perguntas();
    rodar(repo);
    EXPECT_EQ(perguntas(), antes + 1);
}

TEST(ComandoSemProgramas, DiffLogShowAndBlameGetTheirSwitchesAfterTheCommandsName) {
    const std::vector<std::pair<QStringList, QStringList>> casos{
        {{u"diff"_s, u"HEAD"_s}, {u"diff"_s, u"--no-ext-diff"_s, u"--no-textconv"_s, u"HEAD"_s}},
        {{u"-C"_s, u"diff"_s, u"-c"_s, u"a=b"_s, u"--no-optional-locks"_s, u"log"_s, u"-p"_s},
         {u"-C"_s, u"diff"_s, u"-c"_s, u"a=b"_s, u"--no-optional-locks"_s, u"log"_s, u"--no-textconv"_s,
          u"-p"_s}},
        {{u"show"_s}, {u"show"_s, u"--no-textconv"_s}},
        {{u"blame"_s, u"--"_s, u"diff"_s}, {u"blame"_s, u"--no-textconv"_s, u"--"_s, u"diff"_s}},
        // Other commands, and a command's arguments that look like one, are left alone.
        {{u"status"_s, u"diff"_s}, {u"status"_s, u"diff"_s}},
        {{u"-c"_s, u"show"_s}, {u"-c"_s, u"show"_s}},
        {{u"--no-pager"_s}, {u"--no-pager"_s}},
        {{}, {}},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(nucleo::semProgramasNoComando(entrada), esperado) << entrada.join(u' ').toStdString();
}

} // namespace
