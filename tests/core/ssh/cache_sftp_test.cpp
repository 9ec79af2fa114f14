// The per-conversation SFTP cache on a real sshd: one channel for calls made together, a new
// client or owner closing the old channel, a situation that stops holding while a channel
// opens.

#include "core/ssh/cache_sftp.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/ssh/cliente_ssh.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using canal_sftp::CanalAberto;

namespace {

class CacheSftp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << sshd.registro().toStdString();
    }
    // A client logged in with the authorised key.
    std::shared_ptr<ClienteSsh> cliente() {
        auto c = std::make_shared<ClienteSsh>();
        const Servidor s{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};
        EXPECT_TRUE(c->ligar(s).erro.isEmpty());
        EXPECT_TRUE(c->autenticar(sshd.chaveAutorizada(), std::nullopt).erro.isEmpty());
        return c;
    }
    static std::function<bool()> sempre() {
        return [] { return true; };
    }
    apoio::SshdLocal sshd;
};

// Two calls of one conversation started together: one channel, the one the first stored.
TEST_F(CacheSftp, CallsMadeTogetherShareOneChannel) {
    CacheSftpDaConversa cache;
    const auto a = cliente();
    auto duas = [&]() -> QCoro::Task<std::pair<std::shared_ptr<CanalAberto>, std::shared_ptr<CanalAberto>>> {
        QCoro::Task<std::shared_ptr<CanalAberto>> primeira = cache.obter(u"c1"_s, a, u"ana"_s, sempre());
        QCoro::Task<std::shared_ptr<CanalAberto>> segunda = cache.obter(u"c1"_s, a, u"ana"_s, sempre());
        auto p = co_await std::move(primeira);
        auto s = co_await std::move(segunda);
        co_return std::pair{p, s};
    };
    const auto [primeira, segunda] = aguardar(duas());
    ASSERT_TRUE(primeira);
    EXPECT_EQ(primeira, segunda);
    EXPECT_EQ(a->canaisAbertos.load(), 1);
    EXPECT_TRUE(primeira->aberto());
    // The file calls use that channel; none opens another.
    EXPECT_TRUE(aguardar(canal_sftp::tipo(a, u"/"_s)).value_or(false));
    EXPECT_EQ(a->canaisAbertos.load(), 1);

    // Another conversation gets its own, on its own queue.
    const auto b = cliente();
    const auto outra = aguardar(cache.obter(u"c2"_s, b, u"ana"_s, sempre()));
    EXPECT_NE(outra, primeira);
    EXPECT_EQ(cache.tamanho(), 2);
    aguardar(cache.invalidar(u"c1"_s));
    EXPECT_FALSE(primeira->aberto());
    EXPECT_TRUE(a->aberto()) << "the SSH client stays";
    EXPECT_TRUE(outra->aberto());
    EXPECT_EQ(cache.tamanho(), 1);
    // Nothing to forget: it ends at once.
    aguardar(cache.invalidar(u"c9"_s));
}

TEST_F(CacheSftp, ANewClientOrOwnerClosesTheOldChannel) {
    CacheSftpDaConversa cache;
    const auto a = cliente();
    const auto doA = aguardar(cache.obter(u"c1"_s, a, u"ana"_s, sempre()));
    ASSERT_TRUE(doA);
    // A reconnection: another client object for the same conversation.
    const auto b = cliente();
    const auto doB = aguardar(cache.obter(u"c1"_s, b, u"ana"_s, sempre()));
    ASSERT_TRUE(doB);
    EXPECT_NE(doA, doB);
    EXPECT_FALSE(doA->aberto()) << "the old channel is closed";
    EXPECT_EQ(a->sftpAberta, nullptr);
    EXPECT_TRUE(a->aberto());
    EXPECT_TRUE(doB->aberto());
    // Another account on the same client: the old channel is not handed out.
    const auto daBia = aguardar(cache.obter(u"c1"_s, b, u"bia"_s, sempre()));
    ASSERT_TRUE(daBia);
    EXPECT_NE(daBia, doB);
    EXPECT_FALSE(doB->aberto());
    EXPECT_EQ(b->canaisAbertos.load(), 2);
}

TEST_F(CacheSftp, ASituationThatNoLongerHoldsGetsNoChannel) {
    CacheSftpDaConversa cache;
    const auto a = cliente();
    EXPECT_FALSE(aguardar(cache.obter(u"c1"_s, a, u"ana"_s, [] { return false; })));
    EXPECT_EQ(a->canaisAbertos.load(), 0) << "nothing opened";

    // The terminal disconnects while the channel opens: the new channel closes again.
    int perguntas = 0;
    EXPECT_FALSE(aguardar(cache.obter(u"c1"_s, a, u"ana"_s, [&] { return ++perguntas == 1; })));
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(a->canaisAbertos.load(), 1);
    EXPECT_EQ(a->sftpAberta, nullptr);
    EXPECT_EQ(cache.tamanho(), 0);

    // The callback's error passes, and the channel it was opening is closed.
    int vez = 0;
    EXPECT_THROW(aguardar(cache.obter(u"c1"_s, a, u"ana"_s,
                                      [&]() -> bool {
                                          if (++vez == 2) throw ErroDeEstado(u"conta trocada"_s);
                                          return true;
                                      })),
                 ErroDeEstado);
    EXPECT_EQ(a->sftpAberta, nullptr);
    EXPECT_EQ(cache.tamanho(), 0);

    // A client whose connection ended: the opening's failure reaches the caller.
    auto fechado = std::make_shared<ClienteSsh>();
    EXPECT_THROW(aguardar(cache.obter(u"c1"_s, fechado, u"ana"_s, sempre())), ErroDeEstado);
    EXPECT_EQ(cache.tamanho(), 0);
    // The queue goes on after a failure.
    EXPECT_TRUE(aguardar(cache.obter(u"c1"_s, a, u"ana"_s, sempre())));
}

} // namespace
