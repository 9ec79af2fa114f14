#include "core/terminal/terminal.h"

#include "apoio/sshd_local.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/terminal/chaves_conhecidas.h"

#include <gtest/gtest.h>

namespace {

TEST(EsperaParaReligar, CresceAteUmMinuto) {
    const std::pair<int, qint64> casos[] = {{0, 2'000},  {1, 2'000},  {2, 5'000},  {3, 10'000},
                                            {4, 20'000}, {5, 30'000}, {6, 60'000}, {40, 60'000}};
    for (const auto& [tentativa, espera] : casos)
        EXPECT_EQ(falha_ssh::esperaParaReligar(tentativa), espera) << tentativa;
}

TEST(TipoDaFalhaSsh, PeloErro) {
    const std::pair<std::exception_ptr, TipoDaFalhaSsh> casos[] = {
        {std::make_exception_ptr(IdentidadeDoServidorMudou(QStringLiteral("h"), 22,
                                                           QStringLiteral("ssh-ed25519"), QStringLiteral("a"),
                                                           QStringLiteral("b"))),
         TipoDaFalhaSsh::identidade},
        {std::make_exception_ptr(std::runtime_error("Authentication failed")), TipoDaFalhaSsh::credencial},
        {std::make_exception_ptr(std::runtime_error("wrong passphrase")), TipoDaFalhaSsh::credencial},
        {std::make_exception_ptr(std::runtime_error("Connection refused")), TipoDaFalhaSsh::passageira},
        {nullptr, TipoDaFalhaSsh::passageira},
    };
    for (const auto& [erro, tipo] : casos)
        EXPECT_EQ(terminal::tipoDaFalhaSsh(erro), tipo);
}

class TerminalSsh : public ::testing::Test {
public:
    void SetUp() override {
        ChavesConhecidas::reiniciarParaTeste();
        ASSERT_TRUE(sshd.iniciar());
    }
    void TearDown() override {
        apoio::aguardar(Terminais::instance().fecharTodos());
        ChavesConhecidas::reiniciarParaTeste();
    }
    Servidor servidor(const QString& chave) const {
        return Servidor{QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta(), chave};
    }
    // Connects and answers the failure kind, none when it connected.
    std::optional<TipoDaFalhaSsh> conectar(Terminal& t, const QString& chave) {
        try {
            apoio::aguardar(t.conectar(servidor(chave)));
        } catch (...) {
            EXPECT_TRUE(t.tipoDaFalha);
            return terminal::tipoDaFalhaSsh(std::current_exception());
        }
        return std::nullopt;
    }
    apoio::SshdLocal sshd;
};

TEST_F(TerminalSsh, PrimeiraConexaoConfiaNaChaveDoServidor) {
    const std::shared_ptr<Terminal> t = Terminais::instance().de(QStringLiteral("c1"));
    EXPECT_EQ(Terminais::instance().de(QStringLiteral("c1")), t) << "one terminal per id";
    EXPECT_FALSE(conectar(*t, sshd.chaveAutorizada()));
    EXPECT_TRUE(t->conectado());
    EXPECT_FALSE(t->tipoDaFalha);
    EXPECT_EQ(t->host, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(ChavesConhecidas::instance().guardada(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                      QStringLiteral("ssh-ed25519")))
        << "a new host key is trusted";
    apoio::aguardar(t->desconectar());
    EXPECT_FALSE(t->conectado());
}

TEST_F(TerminalSsh, FalhasPorTipo) {
    Terminal t;
    // A key the server does not know: the login is refused.
    EXPECT_EQ(conectar(t, sshd.chaveDesconhecida()), TipoDaFalhaSsh::credencial);
    EXPECT_FALSE(t.conectado());
    // No key and no password.
    EXPECT_EQ(conectar(t, QString()), TipoDaFalhaSsh::credencial);

    // The server answers with another identity than the one trusted.
    EXPECT_FALSE(conectar(t, sshd.chaveAutorizada()));
    apoio::aguardar(t.desconectar());
    sshd.parar();
    EXPECT_EQ(conectar(t, sshd.chaveAutorizada()), TipoDaFalhaSsh::passageira) << "nobody listens";
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    EXPECT_EQ(conectar(t, sshd.chaveAutorizada()), TipoDaFalhaSsh::identidade);
    EXPECT_FALSE(t.conectado());
    EXPECT_TRUE(t.falha.contains(QStringLiteral("127.0.0.1")));
}

} // namespace
