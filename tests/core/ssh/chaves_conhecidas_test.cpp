// Trusted SSH host keys: recognising known, new and changed servers, and keeping
// the content through the store's save callback.

#include "apoio/tarefa.h"
#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/ssh/chaves_conhecidas.h"

#include <gtest/gtest.h>

namespace {
class ChavesConhecidasTeste : public ::testing::Test {
protected:
    void SetUp() override { ChavesConhecidas::reiniciarParaTeste(); }
    void TearDown() override {
        ChavesConhecidas::reiniciarParaTeste();
        depuracao::desviarParaTeste({});
    }
    ChavesConhecidas& chaves() { return ChavesConhecidas::instance(); }
};
} // namespace

TEST_F(ChavesConhecidasTeste, AKeyIsNewKnownOrChanged) {
    const QString host = QStringLiteral("example.com");
    const QString ed = QStringLiteral("ssh-ed25519");
    EXPECT_EQ(chaves().conferir(host, 22, ed, QStringLiteral("AAA")), Reconhecimento::novo);
    apoio::aguardar(chaves().confiar(host, 22, ed, QStringLiteral("AAA")));

    struct Caso {
        QString host;
        int porta;
        QString tipo;
        QString chave;
        Reconhecimento esperado;
    };
    const Caso casos[] = {
        {host, 22, ed, QStringLiteral("AAA"), Reconhecimento::conhecido},
        {host, 22, ed, QStringLiteral("BBB"), Reconhecimento::trocado},
        // Another key type of a known server: its own key is known (the RSA variants share
        // one), any other key is a changed identity.
        {host, 22, QStringLiteral("ecdsa-sha2-nistp256"), QStringLiteral("AAA"), Reconhecimento::conhecido},
        {host, 22, QStringLiteral("rsa-sha2-512"), QStringLiteral("CCC"), Reconhecimento::trocado},
        {host, 2222, ed, QStringLiteral("AAA"), Reconhecimento::novo},
        // The name system ignores case: another spelling is the same server.
        {QStringLiteral("Example.COM"), 22, ed, QStringLiteral("BBB"), Reconhecimento::trocado},
        {QStringLiteral(" example.com "), 22, ed, QStringLiteral("AAA"), Reconhecimento::conhecido},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.host.toStdString() + ":" + std::to_string(c.porta) + " " + c.chave.toStdString());
        EXPECT_EQ(chaves().conferir(c.host, c.porta, c.tipo, c.chave), c.esperado);
    }
    EXPECT_EQ(chaves().guardadaDoServidor(host, 22, QStringLiteral("rsa-sha2-512")), QStringLiteral("AAA"));
    EXPECT_EQ(chaves().guardadaDoServidor(host, 2222, ed), std::nullopt);
}

// Trusting a key makes it the server's only one: after "I reinstalled it, I trust it" for a
// key of another type, the old key is a changed identity. Other servers keep theirs.
TEST_F(ChavesConhecidasTeste, TrustingSavesTheWholeContentAndReplacesTheServersOtherKeys) {
    QStringList gravados;
    chaves().aoGravar = [&](QString texto) -> QCoro::Task<> {
        gravados << texto;
        co_return;
    };
    apoio::aguardar(
        chaves().confiar(QStringLiteral("g"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("G")));
    apoio::aguardar(
        chaves().confiar(QStringLiteral("h"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("A")));
    apoio::aguardar(
        chaves().confiar(QStringLiteral("h"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("R")));
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("A")),
              Reconhecimento::trocado);
    apoio::aguardar(
        chaves().confiar(QStringLiteral("h"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("B")));
    ASSERT_EQ(gravados.size(), 4);
    EXPECT_EQ(json::ler(gravados.last()),
              (Json{{"g:22", {{"ssh-rsa", "G"}}}, {"h:22", {{"ssh-ed25519", "B"}}}}));

    ChavesConhecidas::reiniciarParaTeste();
    chaves().carregar(gravados.last());
    EXPECT_EQ(chaves().guardada(QStringLiteral("h"), 22, QStringLiteral("ssh-rsa")), std::nullopt);
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("R")),
              Reconhecimento::trocado);
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("B")),
              Reconhecimento::conhecido);
    EXPECT_EQ(chaves().conferir(QStringLiteral("g"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("G")),
              Reconhecimento::conhecido);
}

TEST_F(ChavesConhecidasTeste, AFailedSaveIsLoggedAndTheKeyStaysTrusted) {
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    chaves().aoGravar = [](QString) -> QCoro::Task<> {
        throw std::runtime_error("disco cheio");
        co_return;
    };
    apoio::aguardar(chaves().confiar(QStringLiteral("h"), 22, QStringLiteral("t"), QStringLiteral("k")));
    EXPECT_EQ(linhas, QStringList{QStringLiteral("[chaves-conhecidas] nao gravei: disco cheio")});
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("t"), QStringLiteral("k")),
              Reconhecimento::conhecido);
}

TEST_F(ChavesConhecidasTeste, LoadingIsTolerantOfWhatWasStored) {
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });

    chaves().carregar(QStringLiteral("[\"h:22\"]"));
    EXPECT_EQ(chaves().paraJson(), QStringLiteral("{}"));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(
        linhas.first().startsWith(QStringLiteral("[chaves-conhecidas] nao li o que estava guardado: ")));

    linhas.clear();
    chaves().carregar(QStringLiteral(
        R"({"a:22":{"t":7},"b:22":"x","Velho.Host:22":{"t":"k"},"velho.host:22":{"t":"z","u":"y"}})"));
    EXPECT_TRUE(linhas.isEmpty());
    EXPECT_EQ(chaves().guardada(QStringLiteral("a"), 22, QStringLiteral("t")), QStringLiteral("7"));
    EXPECT_FALSE(chaves().guardada(QStringLiteral("b"), 22, QStringLiteral("t")).has_value());
    // Spellings saved apart before names were folded become one server.
    EXPECT_EQ(chaves().guardada(QStringLiteral("velho.host"), 22, QStringLiteral("t")), QStringLiteral("k"));
    EXPECT_EQ(chaves().guardada(QStringLiteral("VELHO.host"), 22, QStringLiteral("u")), QStringLiteral("y"));

    chaves().carregar(QStringLiteral("   "));
    EXPECT_EQ(chaves().paraJson(), QStringLiteral("{}"));
}
