// Project snapshots of a folder on an SSH host, against a real sshd on loopback: the same maps
// as the capture of the same folder on this computer, links recorded and never followed,
// special files and roots reached through a link refused, the size limits at their edge.

#include "core/checkpoints/foto_arquivos_runtime.h"

#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::escreverArquivo;

namespace {

class FotoArquivosRemota : public ::testing::Test {
protected:
    void SetUp() override {
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/projeto"_s;
        QDir().mkpath(raiz);
        aguardar(terminal.conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        cliente = terminal.clienteSsh();
        ASSERT_TRUE(cliente);
    }
    void TearDown() override {
        aguardar(terminal.desconectar());
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
    }
    FotoArquivosRuntime capturar(const QString& p, std::function<void()> validar = {}) {
        return aguardar(FotoArquivosRuntime::capturar(p, cliente, std::move(validar)));
    }
    // The capture's failure text; empty when it succeeded.
    QString recusa(const QString& p) {
        try {
            capturar(p);
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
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

TEST_F(FotoArquivosRemota, TakesWhatTheLocalCaptureTakesAndNeverFollowsALink) {
    escreverArquivo(raiz + u"/a.txt"_s, "um\n");
    escreverArquivo(raiz + u"/sub/fundo/b.bin"_s, QByteArray("\0\1\2", 3));
    escreverArquivo(raiz + u"/vazio"_s, {});
    escreverArquivo(raiz + u"/node_modules/x.js"_s, "ignorado");
    escreverArquivo(raiz + u"/src/build/y.o"_s, "ignorado");
    escreverArquivo(raiz + u"/.lumora-anexos-abc/imagem-0.png"_s, "ignorado");
    escreverArquivo(pasta.path() + u"/segredo"_s, "fora do projeto");
    ASSERT_EQ(::symlink("../segredo", QFile::encodeName(raiz + u"/fora"_s).constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(raiz + u"/zero"_s).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(pasta.path()).constData(),
                        QFile::encodeName(raiz + u"/sub/acima"_s).constData()),
              0);

    int perguntas = 0;
    const FotoArquivosRuntime remota = capturar(raiz, [&perguntas] { ++perguntas; });
    const FotoArquivosRuntime local = aguardar(FotoArquivosRuntime::capturar(raiz));
    EXPECT_EQ(remota.raiz, raiz);
    EXPECT_EQ(remota.conteudos, local.conteudos);
    EXPECT_EQ(remota.links, local.links);
    EXPECT_EQ(remota.conteudos.keys(),
              (QStringList{raiz + u"/a.txt"_s, raiz + u"/sub/fundo/b.bin"_s, raiz + u"/vazio"_s}));
    EXPECT_EQ(remota.links.value(raiz + u"/fora"_s), u"../segredo");
    EXPECT_EQ(remota.links.value(raiz + u"/zero"_s), u"/dev/zero");
    EXPECT_TRUE(remota.modos.isEmpty()) << "a capture over the connection keeps no modes";
    EXPECT_GT(perguntas, 3);

    // Two captures give what changed, the link untouched.
    escreverArquivo(raiz + u"/a.txt"_s, "dois\n");
    escreverArquivo(raiz + u"/novo.txt"_s, "novo");
    ASSERT_TRUE(QFile::remove(raiz + u"/vazio"_s));
    const QList<AlteracaoArquivoRuntime> mudou = FotoArquivosRuntime::diferencas(remota, capturar(raiz));
    ASSERT_EQ(mudou.size(), 3);
    EXPECT_EQ(mudou[0].caminho, raiz + u"/a.txt"_s);
    EXPECT_EQ(mudou[0].antes, std::optional<QByteArray>("um\n"));
    EXPECT_EQ(mudou[0].depois, std::optional<QByteArray>("dois\n"));
    EXPECT_EQ(mudou[1].caminho, raiz + u"/novo.txt"_s);
    EXPECT_FALSE(mudou[1].antes);
    EXPECT_EQ(mudou[2].caminho, raiz + u"/vazio"_s);
    EXPECT_FALSE(mudou[2].depois);
}

TEST_F(FotoArquivosRemota, ARootThatIsNoFolderOfItsOwnOrASpecialFileIsRefused) {
    const QString link = pasta.path() + u"/atalho"_s;
    ASSERT_EQ(::symlink(QFile::encodeName(raiz).constData(), QFile::encodeName(link).constData()), 0);
    QDir().mkpath(raiz + u"/dentro"_s);
    ASSERT_EQ(::symlink(QFile::encodeName(raiz).constData(),
                        QFile::encodeName(raiz + u"/dentro/volta"_s).constData()),
              0);
    escreverArquivo(raiz + u"/arquivo"_s, "x");
    const struct {
        QString raiz;
        QString texto;
    } casos[] = {
        {u"projeto"_s, u"O projeto precisa ter um caminho absoluto."_s},
        {link, u"A raiz do projeto contém um link ou não existe."_s},
        {link + u"/dentro"_s, u"A raiz do projeto contém um link ou não existe."_s},
        {raiz + u"/dentro/volta"_s, u"A raiz do projeto contém um link ou não existe."_s},
        {raiz + u"/ausente"_s, u"A raiz do projeto contém um link ou não existe."_s},
        {raiz + u"/arquivo"_s, u"A raiz do projeto contém um link ou não existe."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.raiz.toStdString());
        EXPECT_EQ(recusa(c.raiz), c.texto);
    }

    // A FIFO is refused from the listing, never opened (an open would wait for a writer).
    ASSERT_EQ(::mkfifo(QFile::encodeName(raiz + u"/dentro/fila"_s).constData(), 0600), 0);
    EXPECT_EQ(recusa(raiz), u"O projeto contém um arquivo remoto não revisável.");
}

TEST_F(FotoArquivosRemota, AFileOfTheLimitIsTakenAndOneByteMoreStopsTheCapture) {
    escreverArquivo(raiz + u"/cheio"_s, QByteArray(FotoArquivosRuntime::kLimiteDoArquivo, 'x'));
    EXPECT_EQ(capturar(raiz).conteudos.value(raiz + u"/cheio"_s).size(),
              FotoArquivosRuntime::kLimiteDoArquivo);
    escreverArquivo(raiz + u"/demais"_s, QByteArray(FotoArquivosRuntime::kLimiteDoArquivo + 1, 'x'));
    EXPECT_EQ(recusa(raiz), u"O projeto ultrapassa o limite seguro de revisão de arquivos. Escolha uma pasta "
                            u"menor; a captura não foi concluída.");
}

TEST_F(FotoArquivosRemota, TheGivenCheckStopsTheCaptureWithItsOwnFailure) {
    for (int i = 0; i < 20; ++i)
        escreverArquivo(raiz + u"/f"_s + QString::number(i), "x");
    int perguntas = 0;
    try {
        capturar(raiz, [&perguntas] {
            if (++perguntas == 8) throw ErroDeEstado(u"project_mismatch"_s);
        });
        FAIL() << "the capture went on after its check refused";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"project_mismatch");
    }
    EXPECT_EQ(perguntas, 8);
}
