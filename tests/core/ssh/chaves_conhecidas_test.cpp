// Trusted SSH host keys: recognising known, new and changed servers, and keeping
// the content in the settings store once loaded from it.

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/ssh/chaves_conhecidas.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace {
// The keys' host: the settings store the test program opened, asked at each read and write.
class LojaDasChaves final : public AnfitriaoDoSsh {
public:
    Store& store() override { return servicos::store(); }
};

class ChavesConhecidasTeste : public ::testing::Test {
protected:
    void TearDown() override {
        depuracao::desviarParaTeste({});
        if (bloqueada) QDir(Store::caminhoDasPreferencias()).removeRecursively();
    }
    ChavesConhecidas& chaves() { return *_chaves; }
    // New keys, as a later start of the program makes them: empty until loaded.
    void refazer() { _chaves.emplace(_loja); }
    static std::optional<Json> naLoja() {
        const std::optional<QString> texto = servicos::store().chavesConhecidas();
        return texto ? std::optional<Json>(json::ler(*texto)) : std::nullopt;
    }
    // The settings file can no longer be replaced: every write of it fails from now on.
    void bloquearPreferencias() {
        const QString caminho = Store::caminhoDasPreferencias();
        QFile::remove(caminho);
        ASSERT_TRUE(QDir().mkpath(caminho + QStringLiteral("/bloqueio")));
        bloqueada = true;
    }
    bool bloqueada = false;

private:
    LojaDasChaves _loja;
    std::optional<ChavesConhecidas> _chaves{std::in_place, _loja};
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
    apoio::abrirStoreDeTeste();
    ASSERT_TRUE(apoio::aguardar(
        servicos::store().setChavesConhecidas(QStringLiteral(R"({"g:22":{"ssh-rsa":"G"}})"))));
    // Nothing is saved before the keys come from the store.
    apoio::aguardar(
        chaves().confiar(QStringLiteral("x"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("X")));
    EXPECT_EQ(naLoja(), (Json{{"g:22", {{"ssh-rsa", "G"}}}}));

    chaves().carregarDaLoja();
    EXPECT_EQ(chaves().guardada(QStringLiteral("x"), 22, QStringLiteral("ssh-rsa")), std::nullopt);
    // Every trust saves the whole content, the server's other keys gone.
    struct Passo {
        QString tipo, chave;
        Json salvo;
    };
    const Json g = {{"ssh-rsa", "G"}};
    const Passo passos[] = {
        {QStringLiteral("ssh-ed25519"), QStringLiteral("A"), {{"g:22", g}, {"h:22", {{"ssh-ed25519", "A"}}}}},
        {QStringLiteral("ssh-rsa"), QStringLiteral("R"), {{"g:22", g}, {"h:22", {{"ssh-rsa", "R"}}}}},
        {QStringLiteral("ssh-ed25519"), QStringLiteral("B"), {{"g:22", g}, {"h:22", {{"ssh-ed25519", "B"}}}}},
    };
    for (const Passo& p : passos) {
        apoio::aguardar(chaves().confiar(QStringLiteral("h"), 22, p.tipo, p.chave));
        EXPECT_EQ(naLoja(), p.salvo) << p.chave.toStdString();
    }

    refazer();
    chaves().carregarDaLoja();
    EXPECT_EQ(chaves().guardada(QStringLiteral("h"), 22, QStringLiteral("ssh-rsa")), std::nullopt);
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("R")),
              Reconhecimento::trocado);
    EXPECT_EQ(chaves().conferir(QStringLiteral("h"), 22, QStringLiteral("ssh-ed25519"), QStringLiteral("B")),
              Reconhecimento::conhecido);
    EXPECT_EQ(chaves().conferir(QStringLiteral("g"), 22, QStringLiteral("ssh-rsa"), QStringLiteral("G")),
              Reconhecimento::conhecido);
}

// The store answers false for a write it could not make: the failure is logged as such and
// the key stays trusted for this run.
TEST_F(ChavesConhecidasTeste, AFailedSaveIsLoggedAndTheKeyStaysTrusted) {
    apoio::abrirStoreDeTeste();
    chaves().carregarDaLoja();
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });
    bloquearPreferencias();
    apoio::aguardar(chaves().confiar(QStringLiteral("h"), 22, QStringLiteral("t"), QStringLiteral("k")));
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("[chaves-conhecidas] nao gravei: a loja de preferencias nao gravou")))
        << linhas.join(u'\n').toStdString();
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
