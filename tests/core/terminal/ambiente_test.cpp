#include "core/terminal/ambiente.h"

#include "apoio/chamadas_lentas.h"
#include "apoio/impressao.h"
#include "apoio/programas_falsos.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/nucleo/git.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

TEST(FerramentaAusente, NamesTheMissingProgram) {
    struct Caso {
        QString comando;
        QString saida;
        std::optional<QString> esperado;
    };
    const Caso casos[] = {
        // No quoted name: the command line decides.
        {u"rg -n foo"_s, u"bash: line 1: rg: command not found"_s, u"rg"_s},
        {u"FOO=1 sudo env /usr/local/bin/node app.js"_s, u"sudo: command not found here"_s, u"node"_s},
        {u"time C:\\tools\\deno.exe run"_s, u"Command Not Found"_s, u"deno.exe"_s},
        // A quoted name wins over the command line.
        {u"python3 script.py"_s, u"'python3' não é reconhecido como comando interno"_s, u"python3"_s},
        {u"run it"_s, u"O termo \u201Cnpx\u201D: não foi encontrado o termo"_s, u"npx"_s},
        {u"x"_s, u"`g++-12` is not recognized"_s, u"g++-12"_s},
        // A quoted name equal to the whole command line is no better than the line itself.
        {u"  cargo  "_s, u"'cargo' nao e reconhecido"_s, u"cargo"_s},
        // Nothing usable.
        {u"./"_s, u"command not found"_s, std::nullopt},
        {u"FOO=1 sudo"_s, u"command not found"_s, std::nullopt},
        {u""_s, u"command not found"_s, std::nullopt},
        {u"rg -n foo"_s, u"rg: no such file or directory 'x'"_s, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ambiente::ferramentaAusenteEm(c.comando, c.saida), c.esperado)
            << c.comando.toStdString() << " | " << c.saida.toStdString();
}

// ---- What the model is told of a version text, and the remote probe's output

TEST(NomeComVersao, DropsTheProgramsOwnNameAndTheWordVersion) {
    struct Caso {
        const char* id;
        QString versao;
        QString esperado;
    };
    const Caso casos[] = {
        {"git", u"git version 2.39.3"_s, u"git 2.39.3"_s},
        {"docker", u"Docker version 24.0.5, build ced0996"_s, u"docker 24.0.5, build ced0996"_s},
        // The id without its trailing digits also counts.
        {"python3", u"Python 3.11.2"_s, u"python3 3.11.2"_s},
        {"python3", u"python3 3.12"_s, u"python3 3.12"_s},
        {"node", u"v20.11.1"_s, u"node v20.11.1"_s},
        // Only a whole word is removed, and only at the start.
        {"gh", u"ghost 1.0"_s, u"gh ghost 1.0"_s},
        {"npm", u"10.2 npm"_s, u"npm 10.2 npm"_s},
        // Nothing left: the id alone.
        {"git", u"GIT Version"_s, u"git"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ambiente::nomeComVersao(QString::fromLatin1(c.id), c.versao), c.esperado) << c.id;
}

TEST(SondaRemota, ReadsOneLinePerProgramInCatalogueOrder) {
    const QByteArray saida = "gh|gh vers\xc3\xa3o 2.0\r\n"
                             "lixo sem barra\n"
                             "|sem id\n"
                             "git|git version 2.30\n"
                             "git|git version 2.39.3\n"
                             "node|\n"
                             "python3|" +
                             QByteArray(120, 'p') + "\n";
    const QList<Achado> achados = ambiente::lerSondaRemota(saida);
    QStringList ids, versoes;
    for (const Achado& a : achados) {
        ids << a.ferramenta.id;
        versoes << a.versao;
    }
    EXPECT_EQ(ids, (QStringList{u"git"_s, u"node"_s, u"npm"_s, u"python3"_s, u"docker"_s, u"gh"_s}));
    // A later line replaces an earlier one; accents arrive intact; long lines are cut at 80.
    EXPECT_EQ(versoes, (QStringList{u"git version 2.39.3"_s, QString(), QString(), QString(80, u'p'),
                                    QString(), u"gh versão 2.0"_s}));
}

// ---- The probe on this computer, with fake programs as the only ones on PATH

class SondaLocal : public ::testing::Test {
protected:
    // Each case's own probe, kept to the test program's end like the root's: a probe a case
    // leaves running still reaches it when it ends.
    static std::vector<std::unique_ptr<Ambiente>>& feitos() {
        static std::vector<std::unique_ptr<Ambiente>> a;
        return a;
    }
    static Ambiente& ambiente() { return *feitos().back(); }
    void SetUp() override {
        relogio::RelogioManual::instalar();
        feitos().push_back(std::make_unique<Ambiente>());
        programas.criar(u"git"_s, "echo 'git version 2.39.3'");
        programas.criar(u"node"_s, "echo v20.11.1");
        // Blank standard output: the version comes from standard error.
        programas.criar(u"npm"_s, "echo '   '; echo 9.2.0 >&2");
        programas.criar(u"python3"_s, "printf 'Python 3.11.2 %s\\nsegunda linha\\n' " + QByteArray(106, 'x'));
        programas.criar(u"docker"_s, "echo 'Docker version 24.0.5'; exit 3");
        caminhoOriginal = qgetenv("PATH");
        programas.soEstesNoPath();
    }
    void TearDown() override {
        // Later tests of the program find their programs again.
        qputenv("PATH", caminhoOriginal);
        ambiente().parar();
        relogio::RelogioManual::desinstalar();
    }
    QByteArray caminhoOriginal;
    static QList<Achado> sondar() { return apoio::aguardar(ambiente().sondar()); }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    static QStringList versoes(const QList<Achado>& achados) {
        QStringList v;
        for (const Achado& a : achados)
            v << a.versao;
        return v;
    }
    apoio::ProgramasFalsos programas;
};

TEST_F(SondaLocal, FindsEachProgramAndTellsTheModelWhatIsMissing) {
    const QList<Achado> achados = sondar();
    ASSERT_EQ(achados.size(), 6);
    EXPECT_EQ(achados.first().ferramenta.nome, u"Git"_s);
    EXPECT_EQ(achados.last().ferramenta.nome, u"GitHub CLI"_s);
    const QString python = u"Python 3.11.2 "_s + QString(66, u'x');
    // docker answered but failed; gh does not exist.
    EXPECT_EQ(versoes(achados), (QStringList{u"git version 2.39.3"_s, u"v20.11.1"_s, u"9.2.0"_s, python,
                                             QString(), QString()}));
    ASSERT_TRUE(ambiente().jaSabido());
    EXPECT_EQ(versoes(*ambiente().jaSabido()), versoes(achados));

    const QString resto =
        u"\nInstalado: git 2.39.3; node v20.11.1; npm 9.2.0; python3 3.11.2 "_s + QString(66, u'x') +
        u".\nNÃO instalado: docker, gh. Não tente usar o que não está aqui — avise a pessoa e "
        u"diga como instalar."_s;
    struct Caso {
        std::optional<QByteArray> shell;
        QString primeira;
    };
    const Caso casos[] = {
        {QByteArray("/bin/sh"), u"Os comandos rodam nesta máquina: Linux, shell sh."_s},
        // A shell this computer does not have is not the one that runs.
        {QByteArray("/nao/existe/zsh"), u"Os comandos rodam nesta máquina: Linux, shell bash."_s},
        // The shell the terminal runs: bash when the environment names none that logs in.
        {std::nullopt, u"Os comandos rodam nesta máquina: Linux, shell bash."_s},
        {QByteArray(""), u"Os comandos rodam nesta máquina: Linux, shell bash."_s},
        {QByteArray("/usr/sbin/nologin"), u"Os comandos rodam nesta máquina: Linux, shell bash."_s},
    };
    for (const auto& c : casos) {
        if (c.shell)
            qputenv("SHELL", *c.shell);
        else
            qunsetenv("SHELL");
        EXPECT_EQ(ambiente().paraOModelo(std::nullopt, u"local"_s), c.primeira + resto);
    }
    // A server names itself; with nothing known of it, the first line is all.
    EXPECT_EQ(ambiente().paraOModelo(u"srv"_s, u"eu@srv:22"_s),
              u"Os comandos rodam NO SERVIDOR srv (shell POSIX), não nesta máquina."_s);
}

// git is asked for its version through the git executor, like every git this program starts:
// its fixed options and variables, in the system's root folder so that no repository's
// configuration is read.
TEST_F(SondaLocal, GitIsAskedThroughTheGitExecutorOutsideAnyRepository) {
    const QByteArray registro = programas.pasta().toUtf8() + "/git.args";
    programas.criar(u"git"_s, "printf '%s\\n' \"$PWD\" \"$GIT_TERMINAL_PROMPT\" \"$@\" > '" + registro +
                                  "'\necho 'git version 2.39.3'");
    EXPECT_EQ(versoes(sondar()).first(), u"git version 2.39.3"_s);
    QFile f(QString::fromUtf8(registro));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts),
              QStringList({u"/"_s, u"0"_s}) + nucleo::opcoesFixasDoGit() + QStringList{u"version"_s});
}

TEST_F(SondaLocal, ProbesOnceInTwentyMinutesAndSharesARunningProbe) {
    // Two requests at once share one probe, and both get its findings.
    std::optional<QList<Achado>> a, b;
    auto sondagem = [](std::optional<QList<Achado>>& destino) -> QCoro::Task<> {
        destino = co_await ambiente().sondar();
    };
    assincrono::soltar(sondagem(a), u"[teste] "_s);
    assincrono::soltar(sondagem(b), u"[teste] "_s);
    ASSERT_TRUE(apoio::girarAte([&] { return a && b; }));
    EXPECT_EQ(versoes(*a).first(), u"git version 2.39.3"_s);
    EXPECT_EQ(versoes(*b), versoes(*a));
    EXPECT_EQ(programas.vezes(u"git"_s), 1);

    avancar(60'000);
    sondar();
    avancar(19 * 60'000 - 1);
    sondar();
    EXPECT_EQ(programas.vezes(u"git"_s), 1);

    // Stale after 20 minutes: the old findings stay until the new probe ends.
    avancar(1);
    programas.criar(u"gh"_s, "echo 'gh version 2.23.0'");
    auto nova = ambiente().sondar();
    EXPECT_EQ(versoes(*ambiente().jaSabido()).last(), QString());
    EXPECT_EQ(versoes(apoio::aguardar(std::move(nova))).last(), u"gh version 2.23.0"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 2);

    // Forgetting this computer makes the next request probe at once.
    ambiente().esquecer();
    EXPECT_FALSE(ambiente().jaSabido());
    sondar();
    EXPECT_EQ(programas.vezes(u"git"_s), 3);
}

// Started ahead, the probe runs with no one waiting for it: its findings are kept, a request
// made meanwhile shares it, and once they are fresh neither starts the programs again.
TEST_F(SondaLocal, AProbeStartedAheadServesTheLaterRequests) {
    ambiente().adiantar();
    EXPECT_FALSE(ambiente().jaSabido());
    ambiente().adiantar();
    auto pedido = ambiente().sondar();
    EXPECT_EQ(versoes(apoio::aguardar(std::move(pedido))).first(), u"git version 2.39.3"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 1);

    ambiente().adiantar();
    EXPECT_EQ(versoes(sondar()).at(1), u"v20.11.1"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 1);

    // Ahead with no one asking: the findings are there when a turn comes.
    ambiente().esquecer();
    programas.criar(u"gh"_s, "echo 'gh version 2.23.0'");
    ambiente().adiantar();
    ASSERT_TRUE(apoio::girarAte([] {
        const auto sabido = ambiente().jaSabido();
        return sabido && sabido->last().versao == u"gh version 2.23.0"_s;
    }));
    EXPECT_EQ(programas.vezes(u"git"_s), 2);
    sondar();
    EXPECT_EQ(programas.vezes(u"git"_s), 2);
}

TEST_F(SondaLocal, AHangingProgramCountsAsMissingAfterSixSeconds) {
    programas.criar(u"node"_s, "exec /bin/sleep 30");
    std::optional<QList<Achado>> achados;
    auto sondagem = [](std::optional<QList<Achado>>& destino) -> QCoro::Task<> {
        destino = co_await ambiente().sondar();
    };
    assincrono::soltar(sondagem(achados), u"[teste] "_s);
    // The other five ended and dropped their limits; only the hanging one waits.
    ASSERT_TRUE(apoio::girarAte([] { return relogio::RelogioManual::atual()->pendentes() == 1; }));
    avancar(5'999);
    apoio::girarAte([&] { return achados.has_value(); }, 200);
    EXPECT_FALSE(achados);
    avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return achados.has_value(); }));
    EXPECT_EQ(achados->at(0).versao, u"git version 2.39.3"_s);
    EXPECT_EQ(achados->at(1).versao, QString());
    EXPECT_FALSE(achados->at(1).encontrado());
}

// The probe's programs never hold the asking (interface) thread: not inside the asking call,
// nor later from its loop, however slow their start; the ones that asked get their findings.
// Every exec of this process is made slow for real (strace), and the interface thread is
// watched across the whole probe. (Which thread forked a child can no longer be read from
// /proc: the runner forks from a thread of its own, whose children then belong to the main
// thread.) Its own suite, run alone: it measures how long the interface thread is held.
class SondaLocalSemTravar : public SondaLocal {};

TEST_F(SondaLocalSemTravar, TheProbesSlowStartsNeverHoldTheAskingThread) {
    programas.criar(u"git"_s, "exec /bin/sleep 1");
    constexpr qint64 kAtrasoMs = 400;
    apoio::ChamadasLentas lento(u"execve"_s, kAtrasoMs * 1'000);
    ASSERT_TRUE(lento.ativa()) << lento.erro.toStdString();
    std::optional<QList<Achado>> achados;
    auto sondagem = [](std::optional<QList<Achado>>& destino) -> QCoro::Task<> {
        destino = co_await ambiente().sondar();
    };
    {
        apoio::VigiaDaInterface vigia;
        assincrono::soltar(sondagem(achados), u"[teste] "_s);
        EXPECT_FALSE(achados);
        ASSERT_TRUE(apoio::girarAte([&] { return achados.has_value(); }, 20'000));
        EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
    }
    lento.soltar();
    EXPECT_EQ(versoes(*achados).at(0), QString()); // sleep printed nothing
    EXPECT_EQ(versoes(*achados).at(1), u"v20.11.1"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 1);
    EXPECT_EQ(programas.vezes(u"node"_s), 1);
}

// The programs run on the probe's threads (git sleeping a second) and the findings come to
// the ones that asked; a probe forgotten before its start runs nothing.
TEST_F(SondaLocal, TheProbesProgramsRunOffTheAskingCallAndAForgottenOneRunsNothing) {
    programas.criar(u"git"_s, "exec /bin/sleep 1");
    std::optional<QList<Achado>> achados;
    auto sondagem = [](std::optional<QList<Achado>>& destino) -> QCoro::Task<> {
        destino = co_await ambiente().sondar();
    };
    assincrono::soltar(sondagem(achados), u"[teste] "_s);
    EXPECT_FALSE(achados);
    ASSERT_TRUE(apoio::girarAte([&] { return achados.has_value(); }, 10'000));
    EXPECT_EQ(versoes(*achados).at(0), QString()); // sleep printed nothing
    EXPECT_EQ(versoes(*achados).at(1), u"v20.11.1"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 1);
    EXPECT_EQ(programas.vezes(u"node"_s), 1);

    // Stopped before its start: nothing runs for it, and the asker is answered; nor does a
    // probe asked for after the stop run anything.
    ambiente().esquecer();
    std::optional<QList<Achado>> esquecida;
    assincrono::soltar(sondagem(esquecida), u"[teste] "_s);
    ambiente().parar();
    ASSERT_TRUE(apoio::girarAte([&] { return esquecida.has_value(); }));
    EXPECT_TRUE(esquecida->isEmpty());
    ambiente().adiantar();
    std::optional<QList<Achado>> depois;
    assincrono::soltar(sondagem(depois), u"[teste] "_s);
    ASSERT_TRUE(apoio::girarAte([&] { return depois.has_value(); }));
    EXPECT_TRUE(depois->isEmpty());
    EXPECT_FALSE(ambiente().jaSabido());
    EXPECT_EQ(programas.vezes(u"node"_s), 1);
}
