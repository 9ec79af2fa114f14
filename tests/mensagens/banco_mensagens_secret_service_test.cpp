// The messaging store against a real Secret Service (gnome-keyring in the private D-Bus
// session that scripts/test starts): its key lives in the desktop's vault and nowhere on disk.

#include "mensagens/banco/banco_mensagens.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/portas/chaves_da_fila.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BancoMensagensSecretService, TheStoreKeyLivesInTheDesktopVaultOnly) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "sem sessão D-Bus";
    // A random service name keeps this run's entries apart from those of other runs in the same
    // keyring.
    const QString servico = u"lumora-teste-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Removed before init(), so the store doesn't start from preferences left by an earlier run.
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::reiniciarStore(std::make_unique<CofreKeychain>(servico));
    apoio::aguardar(servicos::store().init());
    QTemporaryDir pasta;
    BancoMensagens::definirPastaParaTeste(pasta.path());
    const auto banco = apoio::aguardar(BancoMensagens::de(servicos::store(), u"u-keychain"_s));
    ASSERT_TRUE(
        apoio::aguardar(banco->gravarMensagem(MensagemMsg::deEvento(Json{{"conta", "whatsapp:1"},
                                                                         {"conversa", "55"},
                                                                         {"id", "w1"},
                                                                         {"ts", 10},
                                                                         {"origem", "webhook"},
                                                                         {"texto", "guardada-no-cofre"}}),
                                              u"eu"_s)));
    // Closing here makes the later de() open the database anew and fetch the key again, instead of
    // handing back the store that already has it.
    apoio::aguardar(BancoMensagens::fechar());

    const QString nome = u"mensagens_chave_"_s + BancoMensagens::nomeDeParaTeste(u"u-keychain"_s);
    // A second vault object under the same service name reads the entry, so the check doesn't
    // depend on anything the first object holds in memory.
    CofreKeychain outro(servico);
    const auto chave = apoio::aguardar(outro.ler(nome));
    ASSERT_TRUE(chave);
    EXPECT_EQ(ChavesDaFila::deB64(*chave).size(), 32);
    EXPECT_TRUE(QDir(pasta.path()).entryList({u"*.chave"_s}).isEmpty());
    // Both the store's folder and the whole home directory are searched, hidden files included.
    // Entries that can't be opened are skipped. The key is looked for in its stored text form.
    for (const QString& raiz : {pasta.path(), QDir::homePath()}) {
        QDirIterator it(raiz, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            EXPECT_FALSE(bytes.contains(chave->toUtf8())) << f.fileName().toStdString();
            EXPECT_FALSE(bytes.contains("guardada-no-cofre")) << f.fileName().toStdString();
        }
    }
    // Opened again, the kept key reads the stored message.
    const auto deNovo = apoio::aguardar(BancoMensagens::de(servicos::store(), u"u-keychain"_s));
    const auto m = apoio::aguardar(deNovo->mensagem(u"whatsapp:1"_s, u"w1"_s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texto, u"guardada-no-cofre"_s);
    apoio::aguardar(BancoMensagens::fechar());
    // The entry would outlive the process in the keyring, so it is deleted by hand. The in-memory
    // vault installed afterwards keeps later tests in this process away from the desktop's.
    apoio::aguardar(outro.apagar(nome));
    BancoMensagens::definirPastaParaTeste(std::nullopt);
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
}

// Runs itself again in a child whose session bus does not exist (a headless machine): the
// store still opens, its key in a file only this user can read, and the key stays the same.
TEST(BancoMensagensSemBarramento, WithNoSecretServiceTheKeyGoesToAPrivateFile) {
    // The variable tells the two roles apart: without it the test is the parent and only starts
    // and judges the child; with it the test goes on to the real checks.
    if (qEnvironmentVariableIsEmpty("LUMORA_TESTE_MENSAGENS_SEM_BARRAMENTO")) {
        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(u"LUMORA_TESTE_MENSAGENS_SEM_BARRAMENTO"_s, u"1"_s);
        // A bus address that can't be reached is set, rather than none, because with no address
        // the D-Bus library may look for a bus by itself. DISPLAY is removed since X11 autolaunch
        // depends on it.
        ambiente.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/lumora-sem-barramento"_s);
        ambiente.remove(u"DISPLAY"_s);
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=BancoMensagensSemBarramento.*"_s});
        ASSERT_TRUE(filho.waitForFinished(120'000));
        const QByteArray saida = filho.readAll();
        EXPECT_EQ(filho.exitCode(), 0) << saida.constData();
        // The exit code alone is not enough: a filter that matches no test also ends with 0, so
        // the output must say that one test passed.
        EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.constData();
        return;
    }
    QFile::remove(Store::caminhoDasPreferencias());
    apoio::reiniciarStore(std::make_unique<CofreKeychain>(u"lumora-teste-sem-barramento"_s));
    apoio::aguardar(servicos::store().init());
    QTemporaryDir pasta;
    BancoMensagens::definirPastaParaTeste(pasta.path());
    const auto banco = apoio::aguardar(BancoMensagens::de(servicos::store(), u"u-sem"_s));
    ASSERT_TRUE(apoio::aguardar(banco->gravarMensagem(
        MensagemMsg::deEvento(
            Json{{"conta", "whatsapp:1"}, {"conversa", "55"}, {"id", "w1"}, {"texto", "oi"}}),
        u"eu"_s)));
    apoio::aguardar(BancoMensagens::fechar());
    const QString arquivo =
        QDir(pasta.path()).filePath(BancoMensagens::nomeDeParaTeste(u"u-sem"_s) + u".chave"_s);
    ASSERT_TRUE(QFile::exists(arquivo));
    // Clears the owner's read and write bits and expects nothing to remain. Qt reports the current
    // user's rights as separate User flags, hence both pairs. A mode of 0640, for example, would
    // leave ReadGroup and fail.
    EXPECT_EQ(QFile::permissions(arquivo) &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions());
    const auto deNovo = apoio::aguardar(BancoMensagens::de(servicos::store(), u"u-sem"_s));
    // The text can only come back if the second opening took the same key from the file; with a
    // fresh key the sealed row would not read.
    EXPECT_EQ(apoio::aguardar(deNovo->mensagem(u"whatsapp:1"_s, u"w1"_s))->texto, u"oi"_s);
    apoio::aguardar(BancoMensagens::fechar());
    BancoMensagens::definirPastaParaTeste(std::nullopt);
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
}
