/*
 * Checks how a lost SSH project connection is retried and what becomes of the prompts queued
 * behind it, against a test server that stays down until iniciar is called. A failed
 * conectarEReligar opens a cycle of growing waits, which the tests cross by moving the clock
 * themselves. The cycle ends when the server answers, the login is refused or another conversation
 * is opened. The second fixture takes the SSH key from the account's vault, played by a simulated
 * account, and also exercises the hook through which a dropped terminal asks for it.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/religador/religador.h"

#include "apoio/conta_simulada.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"

#include <QFile>

using namespace estado_teste;

namespace {

const QString kConversa = QStringLiteral("c1");

// The open conversation c1 works on the SSH project "remoto".
class Religacao : public EstadoComSshd {
public:
    void SetUp() override {
        EstadoComSshd::SetUp();
        // The cycle gives up once another conversation is open, so c1 has to be the current one
        // before a test starts.
        estado().conversaAberta().mudarAtual(conversa(kConversa));
    }
    void TearDown() override {
        // The diverted log lambda holds a reference to a list local to its test, so it is removed
        // before the base teardown can log. This also runs when an ASSERT leaves the test early.
        depuracao::desviarParaTeste(nullptr);
        EstadoComSshd::TearDown();
    }
    // A queued prompt in c1, its queue stopped for that reason.
    void filaParada(MotivoDaParada motivo) {
        // Both halves are needed: a message with the queued status and a stop recorded under the
        // same conversation. The reason in the stop decides whether a reconnection may lift it.
        estado().envio().definirFilaParaTeste(
            kConversa, {usuario(kConversa, QStringLiteral("oi"), 1, models::statusNaFila)});
        estado().envio().definirParadaParaTeste(kConversa, ParadaDaFila{QString(), motivo});
    }
    static int tentativas() { return estado().religador().tentativasDoReligador(); }
};

TEST_F(Religacao, EsperasCrescemEOServidorQueVoltaRetomaAFila) {
    // The drain stays off: what matters is that the queue is let go.
    estado().definirEncerrandoParaTeste();
    filaParada(MotivoDaParada::falhou);
    QStringList linhas;
    depuracao::desviarParaTeste([&](const QString& l) { linhas << l; });

    // The server has not been started yet, so this first attempt fails and counts as attempt 1.
    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    EXPECT_EQ(tentativas(), 1);
    EXPECT_EQ(estado().religador().conversaDoReligador(), kConversa);
    EXPECT_TRUE(estado().religador().falhasDeSsh().contains(kProjeto));
    // Wait after each failed attempt, in milliseconds. Attempt 1 is followed by 2'000, attempt 2
    // by 5'000, and so on up to attempt 6; the repeated 60'000 shows that the wait stops growing.
    const qint64 esperas[] = {2'000, 5'000, 10'000, 20'000, 30'000, 60'000, 60'000};
    for (qint64 espera : esperas) {
        const int antes = tentativas();
        // One millisecond short of the wait: pending work gets its turn and the count must still
        // be the same, which proves that no retry comes early.
        avancar(espera - 1);
        girar();
        EXPECT_EQ(tentativas(), antes) << espera;
        // On the seventh entry the clock stays 1 ms before the end of the wait, so the server can
        // be started while the retry is still pending.
        if (antes == 7) break;
        avancar(1);
        ate([&] { return tentativas() == antes + 1; });
    }
    // The server comes back before the seventh wait ends.
    ASSERT_TRUE(sshd.iniciar());
    // The missing millisecond of the seventh wait: this retry finds the server up.
    avancar(1);
    ate([&] { return estado().religador().conversaDoReligador().isEmpty(); });
    // Success resets the count instead of leaving it at 8, so a later drop begins again with the
    // shortest wait.
    EXPECT_EQ(tentativas(), 0);
    EXPECT_FALSE(estado().religador().religadorEsperando());
    EXPECT_TRUE(servicos::terminais().de(kConversa)->conectado());
    EXPECT_TRUE(
        servicos::store().readSshLastConnection(QStringLiteral("127.0.0.1"), sshd.porta(), sshd.usuario()))
        << "remembered for automatic connections";
    EXPECT_FALSE(estado().religador().falhasDeSsh().contains(kProjeto));
    EXPECT_FALSE(estado().envio().estado().paradas.contains(kConversa));
    EXPECT_TRUE(linhas.contains(QStringLiteral("[religador] servidor voltou; a fila de c1 continua")));
}

TEST_F(Religacao, LoginRecusadoParaNaHora) {
    ASSERT_TRUE(sshd.iniciar());
    // The server is up but does not know this key, so the failure is one of credentials and not of
    // reach. No cycle opens: the count stays 0, where an unreachable server gives 1.
    usarChave(sshd.chaveDesconhecida());
    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    EXPECT_EQ(servicos::terminais().de(kConversa)->tipoDaFalha, TipoDaFalhaSsh::credencial);
    EXPECT_EQ(tentativas(), 0);
    EXPECT_TRUE(estado().religador().conversaDoReligador().isEmpty());
    EXPECT_FALSE(estado().religador().religadorEsperando());
}

TEST_F(Religacao, OutraConversaAbertaParaSemConectar) {
    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    ASSERT_EQ(tentativas(), 1);
    // The switch happens while the first 2'000 ms wait is running. The server is then started so
    // that a retry would succeed, which makes the unconnected terminal below proof that none was
    // tried.
    estado().conversaAberta().mudarAtual(conversa(QStringLiteral("c2")));
    ASSERT_TRUE(sshd.iniciar());
    avancar(2'000);
    ate([&] { return tentativas() == 0; });
    girar();
    EXPECT_TRUE(estado().religador().conversaDoReligador().isEmpty());
    EXPECT_FALSE(servicos::terminais().de(kConversa)->conectado());
}

TEST_F(Religacao, SoFilaQueFalhouOuReabertaContinua) {
    estado().definirEncerrandoParaTeste();
    const std::pair<MotivoDaParada, bool> casos[] = {{MotivoDaParada::falhou, true},
                                                     {MotivoDaParada::reaberta, true},
                                                     {MotivoDaParada::desativada, false},
                                                     {MotivoDaParada::interrompida, false}};
    for (const auto& [motivo, continua] : casos) {
        filaParada(motivo);
        aguardar(estado().religador().retomarFilaDepoisDeReligar(kConversa));
        // The stop disappearing from paradas is what lets the queue go on, so its absence is
        // compared with the expected value.
        EXPECT_EQ(!estado().envio().estado().paradas.contains(kConversa), continua) << int(motivo);
    }
    // A queue that is not stopped stays as it is.
    estado().envio().definirParadaParaTeste(kConversa, std::nullopt);
    aguardar(estado().religador().retomarFilaDepoisDeReligar(kConversa));
    EXPECT_FALSE(estado().envio().estado().paradas.contains(kConversa));
}

// The project's server holds no key or password of this device: the account's vault does.
class ReligacaoPeloCofre : public Religacao {
public:
    void SetUp() override {
        Religacao::SetUp();
        usarChave(QString());
        ProviderProfile sync = perfil(QStringLiteral("sync"));
        sync.baseUrl = conta.base();
        sync.zuSync = true;
        acrescentarPerfis({sync});
        // The entry name is "apikey_" followed by the name of the sync profile.
        cofre->itens.insert(QStringLiteral("apikey_sync"), QStringLiteral("chave-s"));
        QFile chave(sshd.chaveAutorizada());
        ASSERT_TRUE(chave.open(QIODevice::ReadOnly));
        const std::optional<Projeto> p = servicos::projetos().porNome(kProjeto);
        ASSERT_TRUE(p);
        // The vault is indexed by the project's own reference. The host has to be the server's
        // address, because an answer for another host is skipped.
        conta.chavesDaNuvem.insert(p->referenciaCofreSsh(),
                                   Json{{"chave_pem", json::js(QString::fromUtf8(chave.readAll()))},
                                        {"host", "127.0.0.1"}});
        ASSERT_TRUE(sshd.iniciar());
    }
    // Puts the account in place directly, with no login request. Each test calls it itself, after
    // SetUp.
    void entrar() {
        estado().sessaoDaConta().definirContaParaTeste(ZuAccount::fromJson(
            json::ler(std::string_view(R"({"id":"u1","email":"eu@x.com","plan":"pro"})"))));
    }
    // Lets a test tell whether the vault was asked at all, which the connection result alone does
    // not show.
    int pedidosAoCofre() const { return conta.pedidos("GET", QStringLiteral("/ssh-nuvem/chave")); }
    apoio::ContaSimulada conta;
};

TEST_F(ReligacaoPeloCofre, AProjectWithoutALocalCredentialConnectsWithTheVaultsKey) {
    // (Without an account-sync provider the vault is not asked: ProjetosRemotos covers it.)
    entrar();
    EXPECT_TRUE(aguardar(estado().religador().conectarProjetoRemoto(kConversa, kProjeto, true)));
    EXPECT_GE(pedidosAoCofre(), 1);
    const std::shared_ptr<Terminal> t = servicos::terminais().de(kConversa);
    EXPECT_TRUE(t->conectado());
    EXPECT_FALSE(estado().religador().falhasDeSsh().contains(kProjeto));
    // The vault's key is not made this device's own.
    EXPECT_FALSE(servicos::store().readSshKeyPath(QStringLiteral("127.0.0.1"), sshd.porta(), sshd.usuario()));
}

TEST_F(ReligacaoPeloCofre, ADroppedTerminalReconnectsThroughTheVaultHook) {
    entrar();
    const std::shared_ptr<Terminal> t = servicos::terminais().de(kConversa);
    const Servidor servidor{QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta(), QString()};
    AnfitriaoDosTerminais& anfitriao = servicos::terminais().anfitriao();
    // The result has three values: empty when no service answers, false when one answers without
    // connecting, true when the terminal is connected again.
    const auto religar = [&anfitriao](std::shared_ptr<Terminal> qual, Servidor onde) {
        return aguardar(anfitriao.religarPeloCofre(std::move(qual), std::move(onde)));
    };
    const std::optional<bool> religou = religar(t, servidor);
    ASSERT_TRUE(religou) << "the central state's reconnection service answers";
    EXPECT_TRUE(*religou);
    EXPECT_TRUE(t->conectado());

    // A server no project names is not the vault's to answer.
    aguardar(t->desconectar());
    // Taken after the successful reconnection, which already asked the vault; only the difference
    // matters.
    const int antes = pedidosAoCofre();
    EXPECT_EQ(religar(t, Servidor{QStringLiteral("127.0.0.1"), QStringLiteral("outra"), sshd.porta(), {}}),
              std::optional<bool>(false));
    EXPECT_EQ(pedidosAoCofre(), antes);
    // A vault answer naming another server is skipped: nothing connects.
    const std::optional<Projeto> p = servicos::projetos().porNome(kProjeto);
    conta.chavesDaNuvem[p->referenciaCofreSsh()]["host"] = "10.0.0.9";
    EXPECT_EQ(religar(t, servidor), std::optional<bool>(false));
    EXPECT_FALSE(t->conectado());
}

} // namespace
