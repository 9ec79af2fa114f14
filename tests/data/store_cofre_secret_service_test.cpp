// The vault against a real Secret Service (gnome-keyring in the private D-Bus session
// that scripts/test starts), and with no Secret Service reachable at all.

#include "store_fixture.h"

#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/registros/ids.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace {

QString servicoDeTeste() {
    return QStringLiteral("lumora-teste-") + app_state::newId();
}

// Files under the home folder whose bytes contain the text.
QStringList arquivosCom(const QByteArray& texto) {
    QStringList r;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texto)) r << f.fileName();
    }
    return r;
}

// The child run of a test that runs itself again in another environment: it ended and its one
// test passed.
void conferirFilho(QProcess& filho) {
    ASSERT_TRUE(filho.waitForFinished(120'000));
    const QByteArray saida = filho.readAll();
    EXPECT_EQ(filho.exitCode(), 0) << saida.constData();
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.constData();
}

} // namespace

TEST(CofreSecretService, StoresReadsReplacesAndDeletesASecret) {
    CofreKeychain cofre(servicoDeTeste());
    const QString nome = QStringLiteral("apikey_teste");
    EXPECT_FALSE(apoio::aguardar(cofre.ler(nome)).has_value());

    apoio::aguardar(cofre.gravar(nome, QStringLiteral("sk-primeiro ção")));
    EXPECT_EQ(apoio::aguardar(cofre.ler(nome)), QStringLiteral("sk-primeiro ção"));
    apoio::aguardar(cofre.gravar(nome, QStringLiteral("sk-segundo")));
    EXPECT_EQ(apoio::aguardar(cofre.ler(nome)), QStringLiteral("sk-segundo"));

    apoio::aguardar(cofre.apagar(nome));
    EXPECT_FALSE(apoio::aguardar(cofre.ler(nome)).has_value());
    apoio::aguardar(cofre.apagar(nome)); // deleting nothing succeeds
}

TEST(CofreSecretService, TheStoreKeepsSecretsInTheDesktopVaultOnly) {
    const QString servico = servicoDeTeste();
    apoio::reiniciarStore(std::make_unique<CofreKeychain>(servico));
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::aguardar(servicos::store().init());
    apoio::aguardar(
        servicos::store().writeKey(QStringLiteral("openai"), QStringLiteral("sk-so-no-cofre-7781")));
    apoio::aguardar(servicos::store().setServidoresMcp(
        QStringLiteral(R"([{"slug":"docs","token":"mcp-so-no-cofre-7781"}])")));

    // Another client of the same vault sees them: they live outside this process.
    CofreKeychain outro(servico);
    EXPECT_EQ(apoio::aguardar(outro.ler(QStringLiteral("apikey_openai"))),
              QStringLiteral("sk-so-no-cofre-7781"));
    EXPECT_EQ(
        apoio::aguardar(outro.ler(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("docs")))),
        QStringLiteral("mcp-so-no-cofre-7781"));
    EXPECT_TRUE(arquivosCom("so-no-cofre-7781").isEmpty());

    apoio::aguardar(outro.apagar(QStringLiteral("apikey_openai")));
    apoio::aguardar(outro.apagar(QStringLiteral("mcp_token_") + Store::digest(QStringLiteral("docs"))));
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
}

// Runs itself again in a child process whose session bus does not exist, since a
// process keeps the bus it first connected to.
TEST(CofreSecretServiceSemBarramento, WithNoVaultReachableSecretsAreRefusedAndNeverWrittenInClear) {
    if (qEnvironmentVariableIsEmpty("LUMORA_TESTE_SEM_BARRAMENTO")) {
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("LUMORA_TESTE_SEM_BARRAMENTO"), QStringLiteral("1"));
        ambiente.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=/nonexistent/lumora-sem-barramento"));
        ambiente.remove(QStringLiteral("DISPLAY"));
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CofreSecretServiceSemBarramento.*")});
        conferirFilho(filho);
        return;
    }

    CofreKeychain cofre(servicoDeTeste());
    try {
        apoio::aguardar(cofre.gravar(QStringLiteral("apikey_x"), QStringLiteral("sk-em-claro-nunca-4410")));
        FAIL() << "a write with no vault must be refused";
    } catch (const CofreIndisponivel& e) {
        EXPECT_FALSE(e.mensagem().isEmpty());
    }

    apoio::reiniciarStore(std::make_unique<CofreKeychain>(servicoDeTeste()));
    apoio::aguardar(servicos::store().init());
    EXPECT_THROW(apoio::aguardar(servicos::store().writeKey(QStringLiteral("openai"),
                                                            QStringLiteral("sk-em-claro-nunca-4410"))),
                 CofreIndisponivel);
    // Nor is an unreachable vault read as "no key".
    EXPECT_THROW(apoio::aguardar(servicos::store().readKey(QStringLiteral("openai"))), CofreIndisponivel);
    EXPECT_TRUE(arquivosCom("sk-em-claro-nunca-4410").isEmpty());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
}

// A fresh desktop: the Secret Service runs but has no usable default keyring. Writes are
// refused as a locked keyring (not as a vault that did not answer); once a keyring exists —
// here the service is replaced by one with a login keyring, which also leaves the old
// connection's session stale — the next write in the same process works. Runs itself again
// in a child with its own bus and service, since a process keeps the bus it first used.
TEST(CofreSecretServiceSemChaveiro, ALockedKeyringIsSaidSoAndTheNextCallUsesTheNewOne) {
    if (qEnvironmentVariableIsEmpty("LUMORA_TESTE_SEM_CHAVEIRO")) {
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("LUMORA_TESTE_SEM_CHAVEIRO"), QStringLiteral("1"));
        ambiente.remove(QStringLiteral("DISPLAY"));
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("export XDG_RUNTIME_DIR=$(mktemp -d); chmod 700 \"$XDG_RUNTIME_DIR\"; "
                                    "eval \"$(printf '' | gnome-keyring-daemon --unlock --components=secrets)\" "
                                    ">/dev/null; exec \"$0\" --gtest_filter=CofreSecretServiceSemChaveiro.*"),
                     QCoreApplication::applicationFilePath()});
        conferirFilho(filho);
        return;
    }

    CofreKeychain cofre(servicoDeTeste());
    try {
        apoio::aguardar(cofre.gravar(QStringLiteral("apikey_x"), QStringLiteral("sk-sem-chaveiro")));
        FAIL() << "a keyring-less service must refuse the write";
    } catch (const CofreIndisponivel& e) {
        EXPECT_EQ(e.causa(), CofreIndisponivel::Causa::trancado) << e.mensagem().toStdString();
    }

    QProcess novo;
    novo.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("printf '\\n' | gnome-keyring-daemon --replace --unlock --components=secrets")});
    ASSERT_TRUE(novo.waitForFinished(30'000));
    // The new service owns the bus name once its first answer comes; a few tries at most.
    bool gravou = false;
    for (int tentativa = 0; tentativa < 20 && !gravou; ++tentativa) {
        try {
            apoio::aguardar(cofre.gravar(QStringLiteral("apikey_x"), QStringLiteral("sk-com-chaveiro")));
            gravou = true;
        } catch (const CofreIndisponivel& e) {
            EXPECT_NE(e.mensagem(), QStringLiteral("The session wrapping the secret does not exist"));
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(gravou);
    EXPECT_EQ(apoio::aguardar(cofre.ler(QStringLiteral("apikey_x"))), QStringLiteral("sk-com-chaveiro"));
}
