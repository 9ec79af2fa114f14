#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/religador/religador.h"

#include "core/base/depuracao.h"

using namespace estado_teste;

namespace {

const QString kConversa = QStringLiteral("c1");

// The open conversation c1 works on the SSH project "remoto".
class Religacao : public EstadoComSshd {
public:
    void SetUp() override {
        EstadoComSshd::SetUp();
        estado().conversaAberta().mudarAtual(conversa(kConversa));
    }
    void TearDown() override {
        depuracao::desviarParaTeste(nullptr);
        EstadoComSshd::TearDown();
    }
    // A queued prompt in c1, its queue stopped for that reason.
    void filaParada(MotivoDaParada motivo) {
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

    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    EXPECT_EQ(tentativas(), 1);
    EXPECT_EQ(estado().religador().conversaDoReligador(), kConversa);
    EXPECT_TRUE(estado().religador().falhasDeSsh().contains(kProjeto));
    const qint64 esperas[] = {2'000, 5'000, 10'000, 20'000, 30'000, 60'000, 60'000};
    for (qint64 espera : esperas) {
        const int antes = tentativas();
        avancar(espera - 1);
        girar();
        EXPECT_EQ(tentativas(), antes) << espera;
        if (antes == 7) break;
        avancar(1);
        ate([&] { return tentativas() == antes + 1; });
    }
    // The server comes back before the seventh wait ends.
    ASSERT_TRUE(sshd.iniciar());
    avancar(1);
    ate([&] { return estado().religador().conversaDoReligador().isEmpty(); });
    EXPECT_EQ(tentativas(), 0);
    EXPECT_FALSE(estado().religador().religadorEsperando());
    EXPECT_TRUE(Terminais::instance().de(kConversa)->conectado());
    EXPECT_TRUE(
        Store::instance().readSshLastConnection(QStringLiteral("127.0.0.1"), sshd.porta(), sshd.usuario()))
        << "remembered for automatic connections";
    EXPECT_FALSE(estado().religador().falhasDeSsh().contains(kProjeto));
    EXPECT_FALSE(estado().envio().estado().paradas.contains(kConversa));
    EXPECT_TRUE(linhas.contains(QStringLiteral("[religador] servidor voltou; a fila de c1 continua")));
}

TEST_F(Religacao, LoginRecusadoParaNaHora) {
    ASSERT_TRUE(sshd.iniciar());
    usarChave(sshd.chaveDesconhecida());
    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    EXPECT_EQ(Terminais::instance().de(kConversa)->tipoDaFalha, TipoDaFalhaSsh::credencial);
    EXPECT_EQ(tentativas(), 0);
    EXPECT_TRUE(estado().religador().conversaDoReligador().isEmpty());
    EXPECT_FALSE(estado().religador().religadorEsperando());
}

TEST_F(Religacao, OutraConversaAbertaParaSemConectar) {
    EXPECT_FALSE(aguardar(estado().religador().conectarEReligar(kConversa, kProjeto)));
    ASSERT_EQ(tentativas(), 1);
    estado().conversaAberta().mudarAtual(conversa(QStringLiteral("c2")));
    ASSERT_TRUE(sshd.iniciar());
    avancar(2'000);
    ate([&] { return tentativas() == 0; });
    girar();
    EXPECT_TRUE(estado().religador().conversaDoReligador().isEmpty());
    EXPECT_FALSE(Terminais::instance().de(kConversa)->conectado());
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
        EXPECT_EQ(!estado().envio().estado().paradas.contains(kConversa), continua) << int(motivo);
    }
    // A queue that is not stopped stays as it is.
    estado().envio().definirParadaParaTeste(kConversa, std::nullopt);
    aguardar(estado().religador().retomarFilaDepoisDeReligar(kConversa));
    EXPECT_FALSE(estado().envio().estado().paradas.contains(kConversa));
}

} // namespace
