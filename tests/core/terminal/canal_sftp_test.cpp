// The SFTP file channel against a real sshd on loopback: kinds of paths, reading with a
// limit, listing, writes that keep the old mode and leave nothing half-written, removal.

#include "core/terminal/canal_sftp.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/terminal/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Each test gets its own server, folder and connection. The server runs on this machine, so a test
// can prepare or inspect through QFile the same files that the channel reaches over SFTP.
class CanalSftp : public ::testing::Test {
protected:
    void SetUp() override {
        // The known keys are reset through a static call, here and in TearDown, so that what one
        // test's server left behind does not reach the next.
        ChavesConhecidas::reiniciarParaTeste();
        // GoogleTest still runs TearDown after a skip, so the teardown must cope with a server
        // that never started and a terminal that never connected.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        // Links in the temporary folder's own path are resolved here; otherwise they could be
        // mistaken for the link that passaPorLink is tested with.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
    }
    void TearDown() override {
        // The connection closes while the server is still up; the server stops last.
        apoio::aguardar(terminal.desconectar());
        ChavesConhecidas::reiniciarParaTeste();
        sshd.parar();
    }
    QString em(const QString& relativo) const { return raiz + u'/' + relativo; }
    // The failure text of a call, empty when it worked.
    template <typename T> static QString falhaDe(QCoro::Task<T>&& tarefa) {
        try {
            aguardar(std::move(tarefa));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        // Reached only when nothing was thrown; the result itself is dropped, so this helper suits
        // calls where only the failure matters.
        return {};
    }

    // Members are destroyed in reverse order: the client and the terminal go before the folder and
    // the server declared above them.
    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    QString raiz;
    Terminal terminal;
    std::shared_ptr<ClienteSsh> cliente;
};

} // namespace

TEST_F(CanalSftp, KindsReadsAndListings) {
    QDir().mkpath(em(u"sub"_s));
    QFile f(em(u"a.txt"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100'000, 'a'));
    f.close();
    ASSERT_TRUE(QFile::link(em(u"sub"_s), em(u"atalho"_s)));

    // The answer has three values: false for a file, true for a folder, and nullopt when nothing
    // is there.
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"a.txt"_s))), false);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"sub"_s))), true);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"nada"_s))), std::nullopt);

    const qint64 tudo = 1'000'000;
    const qint64 pouco = 10;
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"a.txt"_s), tudo))->size(), 100'000);
    // Unlike lerInteiro, ler cuts at its ceiling without an error: 100,000 bytes read with a
    // ceiling of 10 give the first 10.
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"a.txt"_s), pouco)), QByteArray(10, 'a'));
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"nada"_s), tudo)), std::nullopt);
    // A folder is no file to read.
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"sub"_s), tudo)), std::nullopt);
    // A read always has a ceiling: none is refused before the server is asked.
    EXPECT_THROW(aguardar(canal_sftp::ler(cliente, em(u"a.txt"_s), -1)), ErroDeArgumento);
    EXPECT_THROW(aguardar(canal_sftp::lerInteiro(cliente, em(u"a.txt"_s), -1)), ErroDeArgumento);
    // A whole read takes a file that fits its ceiling exactly and refuses one a byte larger,
    // never handing back the first bytes as if they were all.
    EXPECT_EQ(aguardar(canal_sftp::lerInteiro(cliente, em(u"a.txt"_s), 100'000))->size(), 100'000);
    EXPECT_THROW(aguardar(canal_sftp::lerInteiro(cliente, em(u"a.txt"_s), 99'999)), nucleo::LeituraExcedida);
    // A missing path or a folder is an empty result, not an exception; only a file over the
    // ceiling throws LeituraExcedida.
    EXPECT_EQ(aguardar(canal_sftp::lerInteiro(cliente, em(u"nada"_s), 10)), std::nullopt);
    EXPECT_EQ(aguardar(canal_sftp::lerInteiro(cliente, em(u"sub"_s), 10)), std::nullopt);

    // novo.txt exists in neither place, so the answer comes from the folders leading to it.
    EXPECT_FALSE(aguardar(canal_sftp::passaPorLink(cliente, em(u"sub/novo.txt"_s))));
    EXPECT_TRUE(aguardar(canal_sftp::passaPorLink(cliente, em(u"atalho/novo.txt"_s))));

    QList<canal_sftp::ItemRemoto> itens = aguardar(canal_sftp::listar(cliente, raiz));
    // Sorting gives the checks below fixed positions whatever order the server lists in: a.txt,
    // atalho, sub, since '.' sorts before 't'.
    std::sort(itens.begin(), itens.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    ASSERT_EQ(itens.size(), 3);
    EXPECT_EQ(itens[0].nome, u"a.txt"_s);
    EXPECT_EQ(itens[0].tamanho, 100'000);
    // The entry is reported as a link itself, although it points to a folder.
    EXPECT_TRUE(itens[1].link);
    EXPECT_TRUE(itens[2].pasta);
    EXPECT_TRUE(falhaDe(canal_sftp::listar(cliente, em(u"nada"_s))).startsWith(u"Não consegui listar "_s));
}

TEST_F(CanalSftp, WritesReplaceWholeFilesAndKeepTheirMode) {
    const QString script = em(u"bin/rodar.sh"_s);
    // The folder bin does not exist yet, so the write has to create it.
    aguardar(canal_sftp::gravar(cliente, script, "#!/bin/sh\necho 1\n"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "#!/bin/sh\necho 1\n");
    f.close();
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A bigger write than one block replaces the file and keeps it executable.
    const QByteArray grande = "#!/bin/sh\n" + QByteArray(200'000, '#') + "\n";
    aguardar(canal_sftp::gravar(cliente, script, grande));
    // The file is opened again by name, so this reads what the path holds now even if the write
    // put a new file in its place.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), grande);
    EXPECT_TRUE(QFileInfo(script).permissions() & QFile::ExeOwner);
    // Hidden files are listed too, so a leftover temporary file would fail this even with a name
    // starting with a dot.
    EXPECT_EQ(QDir(em(u"bin"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"rodar.sh"_s});

    EXPECT_EQ(falhaDe(canal_sftp::gravar(cliente, em(u"bin"_s), "x")),
              u"Já existe uma pasta com esse nome: "_s + em(u"bin"_s));

    aguardar(canal_sftp::remover(cliente, script));
    EXPECT_FALSE(QFileInfo::exists(script));
    // Removing a file that is already gone is reported as a failure, not taken as done.
    EXPECT_TRUE(falhaDe(canal_sftp::remover(cliente, script)).contains(u"não existe"_s));

    // Without a connection nothing is reached.
    const std::shared_ptr<ClienteSsh> nenhum;
    EXPECT_EQ(falhaDe(canal_sftp::ler(nenhum, script, 1'000)), u"Sem conexão com o servidor."_s);
}

TEST_F(CanalSftp, FileCallsShareOneSessionOfTheConnection) {
    // The server notes every file session it starts.
    apoio::aguardar(terminal.desconectar());
    sshd.parar();
    // sshd reads its configuration when it starts, so the line goes in between the stop and the
    // new start.
    sshd.acrescentarAoConfig(u"LogLevel VERBOSE"_s);
    ASSERT_TRUE(sshd.iniciar());
    aguardar(
        terminal.conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    // The client taken in SetUp belonged to the closed connection; the calls below need the new
    // one.
    cliente = terminal.clienteSsh();
    ASSERT_TRUE(cliente);
    // The log is opened anew for each count. An unreadable log gives -1, which matches neither
    // expected count and so cannot pass for "no sessions".
    const auto sessoes = [&] {
        QFile log(sshd.registro());
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("Starting session: subsystem 'sftp'"))
                                             : -1;
    };
    // Connecting alone opens no file session, so the one counted at the end comes from the calls
    // below.
    ASSERT_EQ(sessoes(), 0);

    aguardar(canal_sftp::gravar(cliente, em(u"a/b.txt"_s), "um"));
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"a/b.txt"_s), 1'000)), std::optional<QByteArray>("um"));
    EXPECT_EQ(aguardar(canal_sftp::listar(cliente, em(u"a"_s))).size(), 1);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"a"_s))), std::optional<bool>(true));
    aguardar(canal_sftp::remover(cliente, em(u"a/b.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(em(u"a/b.txt"_s)));
    QFile log(sshd.registro());
    log.open(QIODevice::ReadOnly);
    // Five calls ran: a write, a read, a listing, a kind check and a removal. One session each
    // would have counted 5.
    EXPECT_EQ(sessoes(), 1) << log.readAll().toStdString();
}
