// Where a turn's commands run: this computer with fake programs on PATH, or a real sshd
// on loopback reached through the conversation's terminal.

#include "core/app_state/estado_apoio.h"

#include "apoio/programas_falsos.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/terminal/ambiente.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Checks the text that tells the model where its commands run and which programs are there, by
// comparing it with fake programs of known output. The fixture limits PATH to those fakes, and a
// conversation whose terminal is connected is probed over SSH instead. Findings are kept per
// place, so a probe can serve several turns, outlive the turn that started it, and survive a later
// failure. Timeouts run on a manual clock: a test first waits until the timers exist and then
// moves time forward.
const QString kNaoInstalado =
    u". Não tente usar o que não está aqui — avise a pessoa e diga como instalar."_s;
const QString kLinhasDoCodigo =
    u"\nPara procurar texto no projeto prefira buscar_arquivos e ler_arquivo em vez de rg/grep no terminal. "
    u"Pedido de opinião, análise ou sugestão se responde em texto: não edite nada e termine oferecendo "
    u"\"Quer "
    u"que eu aplique?\".\nComandos não têm entrada (stdin fechado) e não podem ficar esperando tecla ou "
    u"watch: "
    u"sem saída por 3 min eles são encerrados com tempo esgotado. Para ver/printar um HTML do projeto use "
    u"capturar_pagina_local com file:// — não suba servidor HTTP para isso. Se o projeto precisar mesmo de "
    u"servidor, rode-o uma vez: ele fica atrás e é encerrado no fim da resposta."_s;

class OndeRoda : public EstadoComSshd {
protected:
    void SetUp() override {
        EstadoComSshd::SetUp();
        // Findings are kept between turns, so without a fresh environment a test could be answered
        // from the programs of an earlier one.
        partes_da_raiz::refazerAmbiente();
        programas.criar(u"git"_s, "echo 'git version 2.39.3'");
        programas.criar(u"node"_s, "echo v20.11.1");
        // Prints a version and then fails. The local probe must count it as not installed, while
        // the remote one goes by the output and lists it.
        programas.criar(u"docker"_s, "echo 'Docker version 24.0.5'; exit 1");
        // The server's sessions see the same fake programs and nothing else but the shell.
        programas.ligar(u"/bin/sh"_s);
        programas.ligar(u"/usr/bin/head"_s);
        // Added before the tests start sshd, because the server reads its configuration when it
        // starts.
        sshd.acrescentarAoConfig(u"SetEnv PATH="_s + programas.pasta());
        // Saved before the next lines replace both variables; TearDown needs the old values.
        caminhoOriginal = qgetenv("PATH");
        shellOriginal = qgetenv("SHELL");
        programas.soEstesNoPath();
        // The local text names the shell from this variable, hence "shell bash" in the expected
        // strings.
        qputenv("SHELL", "/bin/bash");
    }
    void TearDown() override {
        // Later tests of the program find their programs again.
        qputenv("PATH", caminhoOriginal);
        qputenv("SHELL", shellOriginal);
        // Drops what was learned from the fake programs, now that PATH leads to the real ones.
        partes_da_raiz::refazerAmbiente();
        EstadoComSshd::TearDown();
    }
    QByteArray caminhoOriginal;
    QByteArray shellOriginal;
    QString ondeRoda(const QString& conversa, bool codigo = false, std::optional<Projeto> projeto = {}) {
        return aguardar(estado().motor().ondeRoda(conversa, codigo, std::move(projeto)));
    }
    // Connects the conversation's terminal to the loopback sshd.
    std::shared_ptr<Terminal> conectar(const QString& conversa) {
        auto t = servicos::terminais().de(conversa);
        aguardar(t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        return t;
    }
    // The key under which the server's findings are kept: user, host and port. It must match the
    // one the motor builds, since a test reads the motor's findings back through it.
    QString lugar() const { return sshd.usuario() + u"@127.0.0.1:"_s + QString::number(sshd.porta()); }
    apoio::ProgramasFalsos programas;
};

TEST_F(OndeRoda, ThisComputerWithItsProgramsAndTheCodeRules) {
    // "git version 2.39.3" is shortened to "git 2.39.3", while node's "v20.11.1" keeps its letter.
    // docker is in the missing list because its fake exits with 1; npm, python3 and gh have no
    // fake at all.
    const QString local = u"Os comandos rodam nesta máquina: Linux, shell bash.\nInstalado: git 2.39.3; node "
                          u"v20.11.1.\nNÃO instalado: npm, python3, docker, gh"_s +
                          kNaoInstalado;
    Projeto aqui;
    aqui.nome = u"app"_s;
    aqui.caminho = pasta.path();
    Projeto naRede = aqui;
    naRede.onde = u"rede"_s;
    naRede.dono = u"Notebook da Ana"_s;
    // Without an owner's name the warning falls back to the project's host.
    Projeto naRedeSemDono = naRede;
    naRedeSemDono.dono.clear();
    naRedeSemDono.host = u"192.0.2.7"_s;
    auto aviso = [](const char* quem) -> QString {
        return u"\nATENÇÃO: os ARQUIVOS deste projeto estão em OUTRO aparelho ("_s + QString::fromUtf8(quem) +
               u"), alcançado pela rede local. Ler e escrever arquivo acontece lá; comando de terminal roda "
               u"AQUI. Não conte com um comando daqui para ver ou mudar aqueles arquivos."_s;
    };
    struct Caso {
        const char* nome;
        bool codigo;
        std::optional<Projeto> projeto;
        QString esperado;
    };
    // The code rules need both a code conversation and a project on this computer; one of the two
    // alone gives the plain text.
    const Caso casos[] = {
        {"chat without a project", false, std::nullopt, local},
        {"code without a project", true, std::nullopt, local},
        {"chat with a project", false, aqui, local},
        {"code with a project", true, aqui, local + kLinhasDoCodigo},
        // A project on another device: the warning, never the code rules.
        {"network project", true, naRede, local + aviso("Notebook da Ana")},
        {"network project without owner", true, naRedeSemDono, local + aviso("192.0.2.7")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ondeRoda(u"c"_s, c.codigo, c.projeto), c.esperado) << c.nome;
    // Six cases asked for the text, but git was run once, so five of them were answered from kept
    // findings.
    EXPECT_EQ(programas.vezes(u"git"_s), 1) << "one probe served every turn";
}

TEST_F(OndeRoda, ATurnWaitsThreeSecondsAndTheNextOneGetsTheList) {
    // The absolute path is needed because PATH holds nothing but the fakes.
    programas.criar(u"node"_s, "exec /bin/sleep 30");
    std::optional<QString> primeiro;
    // Captures nothing and takes the destination as a parameter, so the running coroutine depends
    // on no closure, just on a variable that outlives it.
    auto turno = [](std::optional<QString>& destino) -> QCoro::Task<> {
        destino = co_await AppState::instance().motor().ondeRoda(u"c"_s, false, std::nullopt);
    };
    // Counted beforehand, because other timers may already be pending and the wait below looks for
    // exactly two more.
    const int antes = relogio::RelogioManual::atual()->pendentes();
    assincrono::soltar(turno(primeiro), u"[teste] "_s);
    // The turn's 3 s and the hanging program's 6 s are all the new timers left.
    ate([antes] { return relogio::RelogioManual::atual()->pendentes() == antes + 2; });
    // Moves time when both timers are known to exist. Moving it earlier would not count towards a
    // deadline that had not been set yet.
    avancar(3'000);
    ate([&] { return primeiro.has_value(); });
    // The turn goes on with the place alone: no list of installed programs and none of missing
    // ones, since nothing is known yet.
    EXPECT_EQ(*primeiro, u"Os comandos rodam nesta máquina: Linux, shell bash."_s);

    // The probe went on by itself and is kept for the turns after.
    avancar(3'000);
    // Together with the first advance, 6 s have passed, which is the hanging program's own limit.
    // The probe then ends with node counted as missing.
    ate([] { return servicos::ambiente().jaSabido().has_value(); });
    EXPECT_EQ(ondeRoda(u"c"_s),
              u"Os comandos rodam nesta máquina: Linux, shell bash.\nInstalado: git 2.39.3.\nNÃO instalado: "
              u"node, npm, python3, docker, gh"_s +
                  kNaoInstalado);
    // Still one run of git: the second turn used the finished probe and did not start its own.
    EXPECT_EQ(programas.vezes(u"git"_s), 1);
}

TEST_F(OndeRoda, OverSshTheServerIsProbedUnderItsOwnKey) {
    ASSERT_TRUE(sshd.iniciar());
    // The non-ASCII letter checks that the remote output is decoded as UTF-8 on its way back.
    programas.criar(u"gh"_s, "echo 'gh versão 2.0'");
    conectar(u"c"_s);

    // The server's own start-up files may put more folders ahead on its PATH, so only the
    // fake programs' lines are compared.
    const QString texto = ondeRoda(u"c"_s, true, std::nullopt);
    const QStringList linhas = texto.split(u'\n');
    // Place, installed and missing. The code rules would add more lines, but they are absent
    // because no project is given.
    ASSERT_EQ(linhas.size(), 3) << texto.toStdString();
    EXPECT_EQ(linhas[0], u"Os comandos rodam NO SERVIDOR 127.0.0.1 (shell POSIX), não nesta máquina."_s);
    // The remote loop does not look at exit codes: the failing docker still printed a version.
    EXPECT_TRUE(linhas[1].startsWith(u"Instalado: git 2.39.3; node v20.11.1; "_s)) << texto.toStdString();
    EXPECT_TRUE(linhas[1].endsWith(u"docker 24.0.5; gh versão 2.0."_s)) << texto.toStdString();
    EXPECT_TRUE(linhas[2].startsWith(u"NÃO instalado: npm"_s)) << texto.toStdString();
    EXPECT_FALSE(servicos::ambiente().jaSabido()) << "this computer was never probed";
    // There is no client to probe with, so the answer has to come from the findings the turn
    // stored under this key.
    const QList<Achado> noServidor = aguardar(servicos::ambiente().sondar(nullptr, lugar()));
    // All six programs have an entry, found or not, in a fixed order: git is at 0 and node at 1.
    ASSERT_EQ(noServidor.size(), 6);
    EXPECT_EQ(noServidor.at(0).versao, u"git version 2.39.3"_s);

    // A terminal without a live client runs here; so does one on another conversation.
    Terminal semCliente{servicos::terminais()};
    semCliente.host = u"127.0.0.1"_s;
    semCliente.usuario = sshd.usuario();
    semCliente.porta = sshd.porta();
    servicos::terminais().registrar(u"d"_s, semCliente);
    EXPECT_TRUE(
        ondeRoda(u"d"_s).startsWith(u"Os comandos rodam nesta máquina: Linux, shell bash.\nInstalado: "_s));
    EXPECT_TRUE(ondeRoda(u"outra"_s).startsWith(u"Os comandos rodam nesta máquina"_s));
}

TEST_F(OndeRoda, ARemoteProbeThatEndsLateKeepsWhatWasKnown) {
    ASSERT_TRUE(sshd.iniciar());
    std::shared_ptr<ClienteSsh> cliente = conectar(u"c"_s)->clienteSsh();
    ASSERT_TRUE(cliente);
    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    // Takes the redirection away on each way out, including a fatal assertion. It is declared
    // after the list, so it is destroyed first and the redirected lines never reach a dead list.
    struct AoSair {
        ~AoSair() { depuracao::desviarParaTeste({}); }
    } aoSair;

    const QList<Achado> antes = aguardar(servicos::ambiente().sondar(cliente, lugar()));
    ASSERT_EQ(antes.at(1).versao, u"v20.11.1"_s);

    // Twenty minutes later the server's node hangs past the 20 s limit.
    avancar(20 * 60'000);
    // Sleeps two real seconds, while the 20 s limit passes on the manual clock, so the probe times
    // out long before the program ends.
    programas.criar(u"node"_s, "exec /bin/sleep 2");
    std::optional<QList<Achado>> depois;
    auto sondagem = [](std::shared_ptr<ClienteSsh> c, QString onde,
                       std::optional<QList<Achado>>& destino) -> QCoro::Task<> {
        destino = co_await servicos::ambiente().sondar(c, onde);
    };
    const int timers = relogio::RelogioManual::atual()->pendentes();
    assincrono::soltar(sondagem(cliente, lugar(), depois), u"[teste] "_s);
    // The probe's timer must be registered before time is moved, or the limit would start counting
    // after the jump.
    ate([timers] { return relogio::RelogioManual::atual()->pendentes() > timers; });
    avancar(20'000);
    ate([&] { return depois.has_value(); });
    ASSERT_EQ(depois->size(), 6);
    EXPECT_EQ(depois->at(1).versao, u"v20.11.1"_s) << "the findings from before";
    EXPECT_TRUE(linhas.contains(u"[ambiente] nao sondei "_s + lugar() + u": tempo esgotado"_s))
        << linhas.join(u"\n"_s).toStdString();

    // The failed probe did not refresh the time: the next request probes again.
    programas.criar(u"node"_s, "echo v22.0.0");
    // No time passes between the failure and this call. Had the failed probe counted as a fresh
    // one, the kept v20.11.1 would come back instead.
    const QList<Achado> deNovo = aguardar(servicos::ambiente().sondar(cliente, lugar()));
    EXPECT_EQ(deNovo.at(1).versao, u"v22.0.0"_s);
}

} // namespace
