#include "plataforma/instancia_unica.h"

#include "apoio/tarefa.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Every case gets its own private runtime folder, so no socket of a real session is touched,
// and its own socket object.
struct InstanciaUnicaTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(execucao.isValid());
        antes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao.path()));
        instancia.emplace();
    }
    void TearDown() override {
        instancia.reset();
        qputenv("XDG_RUNTIME_DIR", antes);
    }
    bool servir() {
        return instancia->servir([this](QString link) { recebidos << link; });
    }
    // A peer in this process, without blocking: writes `bytes` and collects the answer.
    QByteArray enviar(const QByteArray& bytes, bool* fechou = nullptr) {
        QLocalSocket par;
        QByteArray resposta;
        bool desconectado = false;
        QObject::connect(&par, &QLocalSocket::readyRead, [&] { resposta += par.readAll(); });
        QObject::connect(&par, &QLocalSocket::disconnected, [&] { desconectado = true; });
        par.connectToServer(instancia_unica::caminhoDoSoquete());
        EXPECT_TRUE(
            apoio::girarAte([&] { return par.state() == QLocalSocket::ConnectedState || desconectado; }));
        par.write(bytes);
        EXPECT_TRUE(apoio::girarAte([&] { return desconectado; }));
        if (fechou) *fechou = desconectado;
        return resposta;
    }

    QTemporaryDir execucao;
    QByteArray antes;
    std::optional<InstanciaUnica> instancia;
    QStringList recebidos;
};

} // namespace

TEST_F(InstanciaUnicaTest, ALinkLineIsTakenAnsweredAndHandedOn) {
    ASSERT_TRUE(servir());
    EXPECT_TRUE(instancia->servindo());
    const QString link = u"lumora://conversa/3f2a9c1e-8b7d-4e6f-9a1b-2c3d4e5f6a7b"_qs;
    EXPECT_EQ(enviar(link.toUtf8() + '\n'), "ok\n");
    EXPECT_EQ(recebidos, QStringList{link});
    // One per connection, each on its own.
    EXPECT_EQ(enviar("lumora://atualizar\n"), "ok\n");
    EXPECT_EQ(recebidos, (QStringList{link, u"lumora://atualizar"_qs}));
    // A launch without a link still reaches the window, which comes to the front.
    EXPECT_EQ(enviar("\n"), "ok\n");
    EXPECT_EQ(recebidos, (QStringList{link, u"lumora://atualizar"_qs, QString()}));
}

// A start claims the socket before its window exists: launches during its boot are answered
// at once, and their links wait, in order, for the receiver the window gives later. A flood
// of launches keeps only the last few; another claim by the same process only sets the receiver.
TEST_F(InstanciaUnicaTest, LinksThatArriveBeforeTheReceiverWaitForIt) {
    ASSERT_TRUE(instancia->servir(nullptr));
    EXPECT_TRUE(instancia->servindo());
    EXPECT_EQ(enviar("lumora://atualizar\n"), "ok\n");
    EXPECT_EQ(enviar("\n"), "ok\n");
    EXPECT_TRUE(recebidos.isEmpty());
    EXPECT_TRUE(instancia->servir(nullptr)) << "still serving, still waiting";
    ASSERT_TRUE(servir());
    EXPECT_EQ(recebidos, (QStringList{u"lumora://atualizar"_qs, QString()}));
    // From now on each link goes straight to the receiver, and only once.
    EXPECT_EQ(enviar("lumora://conversa/x\n"), "ok\n");
    EXPECT_EQ(recebidos, (QStringList{u"lumora://atualizar"_qs, QString(), u"lumora://conversa/x"_qs}));

    instancia->pararDeServir();
    recebidos.clear();
    ASSERT_TRUE(instancia->servir(nullptr));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(enviar("lumora://n/" + QByteArray::number(i) + '\n'), "ok\n");
    ASSERT_TRUE(servir());
    ASSERT_EQ(recebidos.size(), 32);
    EXPECT_EQ(recebidos.first(), u"lumora://n/8"_qs);
    EXPECT_EQ(recebidos.last(), u"lumora://n/39"_qs);
}

// A window that stops serving leaves no socket behind, nor anything of what waited: the next
// launch finds nobody, and a later claim by this process starts from nothing.
TEST_F(InstanciaUnicaTest, StoppingRemovesTheSocketAndDropsWhatWaited) {
    ASSERT_TRUE(instancia->servir(nullptr));
    EXPECT_EQ(enviar("lumora://atualizar\n"), "ok\n");
    instancia->pararDeServir();
    EXPECT_FALSE(instancia->servindo());
    EXPECT_FALSE(QFile::exists(instancia_unica::caminhoDoSoquete()));
    EXPECT_FALSE(instancia_unica::janelaPrincipalResponde(200));
    ASSERT_TRUE(instancia->servir(nullptr));
    ASSERT_TRUE(servir());
    EXPECT_TRUE(recebidos.isEmpty()) << recebidos.join(u' ').toStdString();
    EXPECT_EQ(enviar("lumora://conversa/y\n"), "ok\n");
    EXPECT_EQ(recebidos, QStringList{u"lumora://conversa/y"_qs});
}

TEST_F(InstanciaUnicaTest, AnOverlongLineIsDroppedWithoutAnAnswer) {
    ASSERT_TRUE(servir());
    EXPECT_EQ(enviar(QByteArray(9 * 1024, 'a')), "");
    EXPECT_TRUE(recebidos.isEmpty());
    // The next peer is served as usual.
    EXPECT_EQ(enviar("lumora://atualizar\n"), "ok\n");
    EXPECT_EQ(recebidos, QStringList{u"lumora://atualizar"_qs});
}

// A window that already answers keeps the socket; a file left by a window that crashed
// is taken over.
TEST_F(InstanciaUnicaTest, ALiveSocketIsLeftAloneAndAStaleOneIsReplaced) {
    const QString caminho = instancia_unica::caminhoDoSoquete();
    {
        QLocalServer outro;
        ASSERT_TRUE(outro.listen(caminho));
        EXPECT_FALSE(servir());
        EXPECT_FALSE(instancia->servindo());
        EXPECT_TRUE(outro.isListening());
    }
    // A bound socket whose process is gone: the file stays, nobody answers.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const QByteArray nome = QFile::encodeName(caminho);
    std::memcpy(endereco.sun_path, nome.constData(), size_t(nome.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(caminho));
    ASSERT_TRUE(servir());
    EXPECT_EQ(enviar("lumora://atualizar\n"), "ok\n");
    EXPECT_EQ(recebidos, QStringList{u"lumora://atualizar"_qs});
}

TEST_F(InstanciaUnicaTest, NothingToHandOverToWhenNoWindowServes) {
    EXPECT_FALSE(instancia_unica::entregar(u"lumora://atualizar"_qs, 200));
}
