// The SFTP file channel against a real sshd on loopback: kinds of paths, reading with a
// limit, listing, writes that keep the old mode and leave nothing half-written, removal, and
// replaces that never leave the target missing.

#include "core/ssh/canal_sftp.h"
#include "core/texto/idioma.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

class CanalSftp : public ::testing::Test {
protected:
    void SetUp() override {
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
    }
    void TearDown() override {
        apoio::aguardar(terminal.desconectar());
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
    }
    QString em(const QString& relativo) const { return raiz + u'/' + relativo; }
    // Restarted with file sessions served by OpenSSH's sftp-server, which notes each request.
    void comRegistroDePedidos() {
        apoio::aguardar(terminal.desconectar());
        sshd.parar();
        sshd.registrarPedidosDeArquivos();
        ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
    }
    QString pedidos() const {
        QFile f(sshd.registroDeArquivos());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Ends the sftp-server processes of this test's sshd (found by their parents from the
    // server's pid file): the file channel drops as it would with the connection.
    void derrubarSessaoDeArquivos() const {
        const QList<qint64> servidores = sshd.processos("sftp-server");
        ASSERT_FALSE(servidores.isEmpty());
        for (const qint64 pid : servidores) {
            ::kill(pid_t(pid), SIGKILL);
            // Gone (or a zombie) before anything else is asked of it.
            const QString estado = u"/proc/"_s + QString::number(pid) + u"/stat"_s;
            for (int espera = 0; espera < 5'000; ++espera) {
                QFile f(estado);
                if (!f.open(QIODevice::ReadOnly)) break;
                const QByteArray linha = f.readAll();
                if (linha.mid(linha.lastIndexOf(')') + 2, 1) == "Z") break;
                ::usleep(1'000);
            }
        }
    }
    // The failure text of a call, empty when it worked.
    template <typename T> static QString falhaDe(QCoro::Task<T>&& tarefa) {
        try {
            aguardar(std::move(tarefa));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    QString raiz;
    Terminal terminal{servicos::terminais()};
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

    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"a.txt"_s))), false);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"sub"_s))), true);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"nada"_s))), std::nullopt);

    const qint64 tudo = 1'000'000;
    const qint64 pouco = 10;
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"a.txt"_s), tudo))->size(), 100'000);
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
    EXPECT_EQ(aguardar(canal_sftp::lerInteiro(cliente, em(u"nada"_s), 10)), std::nullopt);
    EXPECT_EQ(aguardar(canal_sftp::lerInteiro(cliente, em(u"sub"_s), 10)), std::nullopt);

    EXPECT_FALSE(aguardar(canal_sftp::passaPorLink(cliente, em(u"sub/novo.txt"_s))));
    EXPECT_TRUE(aguardar(canal_sftp::passaPorLink(cliente, em(u"atalho/novo.txt"_s))));

    QList<canal_sftp::ItemRemoto> itens = aguardar(canal_sftp::listar(cliente, raiz));
    std::sort(itens.begin(), itens.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    ASSERT_EQ(itens.size(), 3);
    EXPECT_EQ(itens[0].nome, u"a.txt"_s);
    EXPECT_EQ(itens[0].tamanho, 100'000);
    EXPECT_TRUE(itens[1].link);
    EXPECT_TRUE(itens[2].pasta);
    EXPECT_TRUE(falhaDe(canal_sftp::listar(cliente, em(u"nada"_s))).startsWith(u"Não consegui listar "_s));
}

TEST_F(CanalSftp, WritesReplaceWholeFilesAndKeepTheirMode) {
    const QString script = em(u"bin/rodar.sh"_s);
    aguardar(canal_sftp::gravar(cliente, script, "#!/bin/sh\necho 1\n"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "#!/bin/sh\necho 1\n");
    f.close();
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A bigger write than one block replaces the file and keeps it executable.
    const QByteArray grande = "#!/bin/sh\n" + QByteArray(200'000, '#') + "\n";
    aguardar(canal_sftp::gravar(cliente, script, grande));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), grande);
    EXPECT_TRUE(QFileInfo(script).permissions() & QFile::ExeOwner);
    EXPECT_EQ(QDir(em(u"bin"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"rodar.sh"_s});

    EXPECT_EQ(falhaDe(canal_sftp::gravar(cliente, em(u"bin"_s), "x")),
              u"Já existe uma pasta com esse nome: "_s + em(u"bin"_s));
    // In the person's language, the path kept as it is.
    for (const auto& [codigo, frase] : {std::pair{u"en"_s, u"A folder with that name already exists: "_s},
                                        std::pair{u"ja"_s, u"その名前のフォルダーがすでにあります: "_s}}) {
        Idioma::aplicar(codigo);
        EXPECT_EQ(falhaDe(canal_sftp::gravar(cliente, em(u"bin"_s), "x")), frase + em(u"bin"_s));
    }
    Idioma::aplicar(u"pt"_s);

    aguardar(canal_sftp::remover(cliente, script));
    EXPECT_FALSE(QFileInfo::exists(script));
    EXPECT_TRUE(falhaDe(canal_sftp::remover(cliente, script)).contains(u"não existe"_s));

    // Without a connection nothing is reached.
    const std::shared_ptr<ClienteSsh> nenhum;
    EXPECT_EQ(falhaDe(canal_sftp::ler(nenhum, script, 1'000)), u"Sem conexão com o servidor."_s);
}

TEST_F(CanalSftp, FileCallsShareOneSessionOfTheConnection) {
    // The server notes every file session it starts.
    apoio::aguardar(terminal.desconectar());
    sshd.parar();
    sshd.acrescentarAoConfig(u"LogLevel VERBOSE"_s);
    ASSERT_TRUE(sshd.iniciar());
    aguardar(
        terminal.conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    cliente = terminal.clienteSsh();
    ASSERT_TRUE(cliente);
    const auto sessoes = [&] {
        QFile log(sshd.registro());
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("Starting session: subsystem 'sftp'"))
                                             : -1;
    };
    ASSERT_EQ(sessoes(), 0);

    aguardar(canal_sftp::gravar(cliente, em(u"a/b.txt"_s), "um"));
    EXPECT_EQ(aguardar(canal_sftp::ler(cliente, em(u"a/b.txt"_s), 1'000)), std::optional<QByteArray>("um"));
    EXPECT_EQ(aguardar(canal_sftp::listar(cliente, em(u"a"_s))).size(), 1);
    EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, em(u"a"_s))), std::optional<bool>(true));
    aguardar(canal_sftp::remover(cliente, em(u"a/b.txt"_s)));
    EXPECT_FALSE(QFileInfo::exists(em(u"a/b.txt"_s)));
    QFile log(sshd.registro());
    log.open(QIODevice::ReadOnly);
    EXPECT_EQ(sessoes(), 1) << log.readAll().toStdString();
}

TEST_F(CanalSftp, AReplaceIsOneAtomicRenameWhereTheServerOffersIt) {
    comRegistroDePedidos();
    const QString alvo = em(u"a.txt"_s);
    aguardar(canal_sftp::gravar(cliente, alvo, "velho\n"));
    aguardar(canal_sftp::gravar(cliente, alvo, "novo\n"));
    aguardar(canal_sftp::gravar(cliente, em(u"b.txt"_s), "b\n"));
    aguardar(canal_sftp::substituir(cliente, em(u"b.txt"_s), alvo));
    QFile f(alvo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "b\n");
    EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});
    // The target was only ever the new name of a rename the server made in one step: never
    // moved aside, so never missing.
    const QString registro = pedidos();
    EXPECT_EQ(registro.count(u"posix-rename old "_s), 4) << registro.toStdString();
    EXPECT_FALSE(registro.contains(u"old \""_s + alvo + u'"')) << registro.toStdString();
}

TEST_F(CanalSftp, ATargetADroppedReplaceLeftMissingIsBackAtTheNextAccess) {
    comRegistroDePedidos();
    const QString alvo = em(u"a.txt"_s);
    const QByteArray velho = QByteArray(100'000, 'v') + "\n";
    const struct {
        const char* acesso;
        std::function<void()> passo;
    } casos[] = {
        {"a read",
         [&] {
             EXPECT_EQ(aguardar(canal_sftp::ler(cliente, alvo, 1'000'000)), std::optional<QByteArray>(velho));
         }},
        {"its attributes",
         [&] {
             const auto a = aguardar(canal_sftp::atributos(cliente, alvo));
             ASSERT_TRUE(a);
             EXPECT_EQ(a->tamanho, velho.size());
         }},
        {"its kind",
         [&] { EXPECT_EQ(aguardar(canal_sftp::tipo(cliente, alvo)), std::optional<bool>(false)); }},
        {"a write keeping its mode",
         [&] {
             aguardar(canal_sftp::gravar(cliente, alvo, velho));
             EXPECT_TRUE(QFileInfo(alvo).permissions() & QFile::ExeOwner);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.acesso);
        aguardar(canal_sftp::gravar(cliente, alvo, velho, 0750));
        // The connection drops right after the old file was moved aside.
        canal_sftp::teste::trocaEmDoisPassos([this] { derrubarSessaoDeArquivos(); });
        EXPECT_FALSE(falhaDe(canal_sftp::gravar(cliente, alvo, "novo")).isEmpty());
        canal_sftp::teste::trocaEmDoisPassos({});
        EXPECT_FALSE(QFileInfo::exists(alvo)) << "the drop came between the renames";
        caso.passo();
        QFile f(alvo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), velho);
        EXPECT_EQ(QDir(raiz).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.txt"_s});
    }
}
