// How this computer fences a long task in, measured on the real machine, and the SSH host's
// cores and memory measured over a real sshd.

#include "core/tarefas/isolamento_tarefa.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/registros/hardware_tarefa_longa.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/ssh/cliente_ssh.h"
#include "core/terminal/terminal.h"
#include "plataforma/sonda_de_hardware.h"
#include "core/app_state/servicos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

// Each line is read as a pid followed by its parent, and the pid sought must be the whole first
// column: 4242 is not found in "99 4242", nor in "42420 1". A line without a parent does not
// count, and pid 0 is never found, even when "0 0" is listed.
TEST(IsolamentoDaTarefa, AListingHoldsAProcessOnlyOnAWellFormedLineOfItsPid) {
    struct Caso {
        const char* nome;
        QString listagem;
        qint64 pid;
        bool tem;
    };
    const Caso casos[] = {
        {"pid and parent", u"  1     0\n 4242     1\n"_s, 4242, true},
        {"carriage returns", u"1 0\r\n4242 1\r\n"_s, 4242, true},
        {"only as a parent", u"99 4242\n"_s, 4242, false},
        {"a pid alone", u"4242\n"_s, 4242, false},
        {"a longer number", u"42420 1\n"_s, 4242, false},
        {"not a number", u"abc 1\nPID PPID\n"_s, 4242, false},
        {"empty", QString(), 4242, false},
        {"no pid asked", u"0 0\n"_s, 0, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(isolamento_tarefa::listagemTemProcesso(c.listagem, c.pid), c.tem) << c.nome;
}

TEST(IsolamentoDaTarefa, ThisComputerIsMonitoredByLumoraForEitherNetworkPolicy) {
    for (const PoliticaRedeMissao rede :
         {PoliticaRedeMissao::conformePermissoes, PoliticaRedeMissao::semRede}) {
        const DiagnosticoIsolamentoTarefa d = aguardar(isolamento_tarefa::diagnosticarIsolamentoLocal(rede));
        EXPECT_EQ(d.nivel, NivelIsolamentoTarefa::monitorado);
        EXPECT_EQ(d.mecanismo, u"monitor Lumora"_s);
        EXPECT_EQ(d.explicacao, isolamento_tarefa::explicacaoDoMonitor());
    }
}

TEST(IsolamentoDaTarefa, WithoutAProcessListingTheDiagnosticSaysTheLimitsCannotBeChecked) {
    // PATH belongs to the whole process, so it is put back at the end for the tests that follow.
    const QByteArray pathAntes = qgetenv("PATH");
    QTemporaryDir vazia;
    // A "ps" that fails, then one that lists other processes only, then none at all.
    const QString ps = vazia.filePath(u"ps"_s);
    const auto escrever = [&](const QByteArray& corpo) {
        QFile f(ps);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + corpo);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    qputenv("PATH", vazia.path().toUtf8());
    // The body echoing '1 0' exits normally with a well-formed line, so a successful exit is not
    // enough: the listing must also hold the process looked for. The level stays monitorado
    // throughout, and the explanation is what changes.
    for (const QByteArray& corpo :
         {QByteArray("exit 3\n"), QByteArray("echo '1 0'\n"), QByteArray("head -c 100 /dev/zero\n")}) {
        escrever(corpo);
        const DiagnosticoIsolamentoTarefa d = aguardar(isolamento_tarefa::diagnosticarIsolamentoLocal());
        EXPECT_EQ(d.nivel, NivelIsolamentoTarefa::monitorado) << corpo.constData();
        EXPECT_EQ(d.explicacao, isolamento_tarefa::explicacaoSemListagem()) << corpo.constData();
    }
    // With the script gone, PATH has no ps at all, which must give the same explanation as one
    // that does not work.
    QFile::remove(ps);
    const DiagnosticoIsolamentoTarefa d = aguardar(isolamento_tarefa::diagnosticarIsolamentoLocal());
    EXPECT_EQ(d.explicacao, isolamento_tarefa::explicacaoSemListagem());
    qputenv("PATH", pathAntes);
}

// ---- The SSH host's cores and memory

namespace {

// Runs a local sshd and reaches it through the program's shared terminals, skipping the case where
// sshd is not installed.
class HardwareDoHostSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
    }
    void TearDown() override {
        // TearDown still runs after a skip in SetUp, so the same check avoids closing things that
        // were never opened.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) return;
        // Terminals are closed while the server is still up. They live in the shared services, so
        // "hw" would otherwise outlast the case.
        aguardar(servicos::terminais().fecharTodos());
        sshd.parar();
    }
    // Starts sshd, connects the terminal "hw" and returns its client, or null when the server does
    // not start. ADD_FAILURE does not stop the test, so callers assert on the result before using
    // it.
    std::shared_ptr<ClienteSsh> conectar() {
        if (!sshd.iniciar()) {
            ADD_FAILURE() << "sshd did not start; its log is " << sshd.registro().toStdString();
            return nullptr;
        }
        const std::shared_ptr<Terminal> t = servicos::terminais().de(u"hw"_s);
        aguardar(t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        return t->clienteSsh();
    }
    apoio::SshdLocal sshd;
    QTemporaryDir shims;
};

} // namespace

TEST_F(HardwareDoHostSsh, TheHostIsMeasuredOverTheConnection) {
    // The host is this computer: the same cores and memory as measured here.
    const std::shared_ptr<ClienteSsh> cliente = conectar();
    ASSERT_TRUE(cliente && cliente->aberto());
    const HardwareTarefaLonga aqui = aguardar(hardware_tarefa_longa::detectarHardwareTarefaLonga());
    // Without this, two unmeasured defaults would compare equal and the next check would pass
    // without measuring anything.
    ASSERT_TRUE(aqui.medido);
    EXPECT_EQ(aguardar(hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente)), aqui);
    // No connection: the conservative assumption.
    EXPECT_EQ(aguardar(hardware_tarefa_longa::detectarHardwareSshTarefaLonga(nullptr)),
              HardwareTarefaLonga{});
}

TEST_F(HardwareDoHostSsh, AnImplausibleOrHugeAnswerGivesTheConservativeAssumption) {
    // The host's getconf and awk answer what a broken or hostile host would.
    struct Caso {
        const char* nome;
        // Shell bodies for the two fake commands: getconf answers for the cores, awk for the
        // memory.
        QByteArray getconf;
        QByteArray awk;
    };
    const Caso casos[] = {
        {"no cores", "echo 0", "printf 8192"},
        {"too many cores", "echo 5000", "printf 8192"},
        {"too little memory", "echo 4", "printf 100"},
        {"not numbers", "echo quatro", "printf muita"},
        {"a huge answer", "head -c 3000000 /dev/zero | tr '\\0' 7", "printf 8192"},
    };
    // The shims come first on the sessions' PATH; each command reads them anew.
    sshd.acrescentarAoConfig(u"SetEnv PATH="_s + shims.path() + u":/usr/bin:/bin"_s);
    // conectar() starts sshd, so the SetEnv line has to be in its configuration before this call.
    const std::shared_ptr<ClienteSsh> cliente = conectar();
    ASSERT_TRUE(cliente && cliente->aberto());
    for (const Caso& c : casos) {
        // Both scripts are rewritten for each case, so no answer carries over from the one before.
        for (const auto& [nome, corpo] : {std::pair{"getconf", c.getconf}, std::pair{"awk", c.awk}}) {
            QFile f(shims.filePath(QString::fromLatin1(nome)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("#!/bin/sh\n" + corpo + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                             QFile::ExeOther);
        }
        // One bad value discards the pair: "echo 0" with a plausible 8192 still gives the full
        // default, not zero cores with 8192 of memory.
        EXPECT_EQ(aguardar(hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente)),
                  HardwareTarefaLonga{})
            << c.nome;
    }
    // Plausible answers from the same shims are taken as measured.
    for (const auto& [nome, corpo] :
         {std::pair{"getconf", QByteArray("echo 6")}, std::pair{"awk", QByteArray("printf 12288")}}) {
        // Truncating an existing file keeps its permissions, so the execute bits set in the loop
        // above still hold. Each file is closed at the end of its pass, before the host is
        // measured.
        QFile f(shims.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + corpo + "\n");
    }
    // "echo 6" and "printf 12288" become 6 cores and 12288 of memory, with the measured flag set.
    // This uses the same connection as the refused answers, so those did not leave it unusable.
    EXPECT_EQ(aguardar(hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente)),
              (HardwareTarefaLonga{6, 12288, true}));
}
