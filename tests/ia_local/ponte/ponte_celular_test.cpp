#include "ia_local/ponte/ponte_celular.h"

#include "ia_local/ponte/ponte_app.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/repasse_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/fila_prompts/chaves.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void girarPor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A computer (the real bridge on loopback, with the engine stand-in) and a phone bridge
// with an in-memory secret store.
class PonteCelular : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        pcDaPonte = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                                []() -> QCoro::Task<QJsonObject> { co_return QJsonObject{}; },
                                                [this] { return motor.visao(); },
                                                [this]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                                                    co_return assincrono::copia(credencialDoPc);
                                                });
        pcDaPonte->_definirEscuta(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pcDaPonte->carregar(pasta.path()));
        celular = std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }),
            [this]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                ++pedidosDeCredencial;
                co_return assincrono::copia(credencialDoCelular);
            });
    }
    void TearDown() override {
        apoio::aguardar(celular->encerrar());
        celular.reset();
        apoio::aguardar(pcDaPonte->encerrar());
        apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 0; }, 10'000);
        pcDaPonte.reset();
        girarPor(700);
    }
    // An invitation whose only endpoint is this computer's loopback listener.
    QString convite(std::optional<quint16> porta = std::nullopt) {
        ConviteDaPonte c = apoio::aguardar(pcDaPonte->novoConvite());
        c.e = {u"127.0.0.1:"_s + QString::number(porta.value_or(pcDaPonte->portaEmUso().value_or(1)))};
        return c.texto();
    }
    PcPareado parear() {
        apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
        return apoio::aguardar(celular->parear(convite(), u"Meu telefone"_s));
    }

    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    apoio::CofreNaMemoria cofre;
    std::optional<CredencialDaConta> credencialDoPc;
    std::optional<CredencialDaConta> credencialDoCelular;
    int pedidosDeCredencial = 0;
    std::unique_ptr<PonteDoPc> pcDaPonte;
    std::unique_ptr<PonteDoCelular> celular;
};

std::vector<Json> lerChat(FluxoDoChat& f) {
    std::vector<Json> q;
    while (auto j = apoio::aguardar(f.proximo(), 30'000))
        q.push_back(*j);
    return q;
}

} // namespace

TEST_F(PonteCelular, PareiaGuardaNoCofreEConversaPelaRede) {
    const PcPareado pc = parear();
    EXPECT_EQ(pc.pc, pcDaPonte->pc());
    EXPECT_EQ(pc.pub, pcDaPonte->publica());
    EXPECT_EQ(pc.ap.size(), 16);
    ASSERT_EQ(pcDaPonte->aparelhos().size(), 1u);
    EXPECT_EQ(pcDaPonte->aparelhos()[0].nome, u"Meu telefone"_s);
    // The private key and the list live in the secret store under the account.
    const QString nomeDaChave = u"ponte-pc-chave:"_s + pc.pc + u"@conta-1"_s;
    ASSERT_TRUE(cofre.itens.contains(nomeDaChave));
    EXPECT_EQ(ChavesDaFila::deB64(cofre.itens[nomeDaChave]).size(), 32);
    ASSERT_TRUE(cofre.itens.contains(u"ponte-pc-lista@conta-1"_s));
    const Json lista = json::ler(cofre.itens[u"ponte-pc-lista@conta-1"_s]);
    ASSERT_EQ(lista.size(), 1u);
    std::vector<std::string> chaves;
    for (auto it = lista[0].begin(); it != lista[0].end(); ++it)
        chaves.push_back(it.key());
    EXPECT_EQ(chaves, (std::vector<std::string>{"pc", "nome", "pub", "ap", "e", "nuvem", "criado"}));

    // Two concurrent connects share one connection.
    auto a = celular->conectar(pc.pc);
    auto b = celular->conectar(pc.pc);
    const auto ca = apoio::aguardar(std::move(a));
    const auto cb = apoio::aguardar(std::move(b));
    ASSERT_TRUE(ca);
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 1);
    EXPECT_EQ(celular->estadoDe(pc.pc), u"casa"_s);
    EXPECT_EQ(celular->modeloDe(pc.pc), u"modelo-local"_s);
    EXPECT_EQ(celular->motorDe(pc.pc), u"ligado"_s);

    auto fluxo = ca->chat(Json{{"messages", Json::array()}, {"stream", true}});
    const std::vector<Json> quadros = lerChat(*fluxo);
    ASSERT_FALSE(quadros.empty());
    EXPECT_EQ(quadros.back().at("op"), "fim");
    QString junto;
    for (const Json& q : quadros)
        if (q.at("op") == "sse") junto += json::qs(q.at("x"));
    EXPECT_TRUE(junto.contains(u"Olá"_s)) << junto;

    EXPECT_EQ(apoio::aguardar(ca->estado()).at("op"), "estado");
    apoio::aguardar(celular->atualizarEstados());
    EXPECT_EQ(celular->estadoDe(pc.pc), u"casa"_s);

    // After the connection closed, a chat gets one "pc_offline" and ends.
    ca->fechar();
    auto tarde = ca->chat(Json::object());
    const std::vector<Json> depois = lerChat(*tarde);
    ASSERT_EQ(depois.size(), 1u);
    EXPECT_EQ(depois[0].at("st"), 503);
    EXPECT_EQ(depois[0].at("tipo"), "pc_offline");

    // A second pairing with the same invitation is refused.
    const QString usado = convite();
    apoio::aguardar(celular->parear(usado, u"x"_s));
    try {
        apoio::aguardar(celular->parear(usado, u"x"_s));
        ADD_FAILURE() << "pareou duas vezes";
    } catch (const PonteRecusada& r) {
        EXPECT_EQ(r.motivo(), u"convite"_s);
    }
    // Forgetting removes the key from the store.
    apoio::aguardar(celular->esquecer(pc.pc));
    EXPECT_FALSE(cofre.itens.contains(nomeDaChave));
    EXPECT_EQ(celular->pc(pc.pc), nullptr);
}

TEST_F(PonteCelular, RevogadoNaRedeNaoTentaORepasseEQuedaEncerraOsChats) {
    const PcPareado pc = parear();
    auto c = apoio::aguardar(celular->conectar(pc.pc));
    ASSERT_TRUE(c);
    // A chat waiting when the computer revokes the device ends with "pc_offline".
    motor.segurar = true;
    auto fluxo = c->chat(Json{{"stream", true}});
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 1; }, 10'000));
    apoio::aguardar(pcDaPonte->revogar(pcDaPonte->aparelhos()[0].id));
    const std::vector<Json> quadros = lerChat(*fluxo);
    ASSERT_EQ(quadros.size(), 1u);
    EXPECT_EQ(quadros[0], Json({{"op", "erro"}, {"st", 503}, {"tipo", "pc_offline"}}));
    EXPECT_TRUE(c->revogada());
    EXPECT_EQ(celular->estadoDe(pc.pc), u"revogado"_s);

    credencialDoCelular = CredencialDaConta{u"http://127.0.0.1:1"_s, u"k"_s};
    pedidosDeCredencial = 0;
    EXPECT_EQ(apoio::aguardar(celular->conectar(pc.pc)), nullptr);
    EXPECT_EQ(celular->estadoDe(pc.pc), u"revogado"_s);
    EXPECT_EQ(pedidosDeCredencial, 0) << "uma recusa na rede não tenta o repasse";
    motor.soltar();
}

TEST_F(PonteCelular, CorridaDeEnderecos) {
    QTcpServer primeiro, segundo;
    ASSERT_TRUE(primeiro.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(segundo.listen(QHostAddress::LocalHost, 0));
    const QString a = u"127.0.0.1:"_s + QString::number(primeiro.serverPort());
    const QString b = u"127.0.0.1:"_s + QString::number(segundo.serverPort());
    EXPECT_EQ(apoio::aguardar(PonteDoCelular::_primeiroQueConecta({})), nullptr);
    EXPECT_EQ(apoio::aguardar(PonteDoCelular::_primeiroQueConecta({u":47815"_s, u"semdoispontos"_s})),
              nullptr);
    auto canal = apoio::aguardar(PonteDoCelular::_primeiroQueConecta({u":47815"_s, a, b}));
    ASSERT_TRUE(canal);
    // Both accepted; one is the channel, the other is closed at once.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return primeiro.hasPendingConnections() && segundo.hasPendingConnections(); }, 10'000));
    std::unique_ptr<QTcpSocket> sa(primeiro.nextPendingConnection()), sb(segundo.nextPendingConnection());
    sa->setParent(nullptr);
    sb->setParent(nullptr);
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return sa->state() == QAbstractSocket::UnconnectedState ||
                   sb->state() == QAbstractSocket::UnconnectedState;
        },
        10'000));
    girarPor(100);
    EXPECT_NE(sa->state() == QAbstractSocket::UnconnectedState,
              sb->state() == QAbstractSocket::UnconnectedState);
    canal->fechar();
}

TEST_F(PonteCelular, ConversaPeloRepasseSoComQuadrosSeladosDepoisDoOla) {
    apoio::RepasseDaPonteSimulado repasse;
    const CredencialDaConta cred{repasse.base(), u"chave-do-repasse"_s};
    credencialDoPc = cred;
    credencialDoCelular = cred;
    const PcPareado pc = parear();
    ASSERT_TRUE(apoio::girarAte([&] { return repasse.pcOnline(pc.pc); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->nuvemConectada(); }, 20'000))
        << repasse.contar(u"/pc/esperar"_s);
    // Away from home: the LAN listener goes away, so the stored endpoint fails.
    apoio::aguardar(pcDaPonte->definirControleRemoto(true, true));
    apoio::aguardar(pcDaPonte->sincronizar(false));
    ASSERT_FALSE(pcDaPonte->portaEmUso().has_value());
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->nuvemConectada(); }, 20'000))
        << pcDaPonte->ativa() << pcDaPonte->temCredencial() << " " << repasse.contar(u"/pc/esperar"_s) << " "
        << repasse.contar(u"/pc/sair"_s);

    auto c = apoio::aguardar(celular->conectar(pc.pc), 60'000);
    ASSERT_TRUE(c);
    EXPECT_EQ(celular->estadoDe(pc.pc), u"nuvem"_s);
    auto fluxo = c->chat(Json{{"messages", Json::array()}, {"stream", true}});
    const std::vector<Json> quadros = lerChat(*fluxo);
    ASSERT_FALSE(quadros.empty());
    EXPECT_EQ(quadros.back().at("op"), "fim");

    // What the relay carried from the phone: the hello, then only sealed carriers.
    QList<Json> itens;
    for (const Json& corpo : repasse.corpos(u"/ap/enviar"_s))
        for (const Json& i : corpo.at("itens"))
            itens << json::ler(json::qs(i));
    ASSERT_GE(itens.size(), 2);
    EXPECT_EQ(itens[0].at("t"), "ola");
    for (qsizetype i = 1; i < itens.size(); ++i)
        EXPECT_EQ(itens[i].at("t"), "q") << itens[i].dump();
    c->fechar();
}

TEST(ConexaoComPc, OlaSoAbreComOEstadoSeladoComoPrimeiroQuadro) {
    // The computer is played here: it answers the hello and then seals another first frame.
    const ParDaPonte pcPar = apoio::aguardar(PonteCripto::novoPar());
    const ParDaPonte celularPar = apoio::aguardar(PonteCripto::novoPar());
    PcPareado pc;
    pc.pc = u"pc-de-teste"_s;
    pc.ap = u"ap-de-teste"_s;
    pc.pub = pcPar.publica;
    for (const char* primeiro : {"pong", "estado"}) {
        SCOPED_TRACE(primeiro);
        OuvinteTcpDaPonte ouvinte;
        ASSERT_TRUE(ouvinte.ouvir(QHostAddress::LocalHost, 0));
        std::unique_ptr<CanalTcp> doPc;
        ouvinte.aoAceitar([&](std::unique_ptr<CanalTcp> c) { doPc = std::move(c); });
        auto canal = std::shared_ptr<CanalDaPonte>(
            apoio::aguardar(CanalTcp::conectar(u"127.0.0.1"_s, *ouvinte.porta())));
        auto abrindo = ConexaoComPc::abrir(canal, pc, celularPar.privada);
        ASSERT_TRUE(apoio::girarAte([&] { return doPc != nullptr; }, 10'000));
        const Json ola = json::ler(*apoio::aguardar(doPc->proximo()));
        const QByteArray ns = PonteCripto::aleatorio(16);
        const QByteArray segredo =
            apoio::aguardar(PonteCripto::segredoDoAparelho(pc.ap, pcPar.privada, pc.pc, celularPar.publica));
        auto sessao = apoio::aguardar(
            SessaoCifrada::criar(ChavesDaFila::deB64(json::qs(ola.at("nc"))), ns, segredo, true));
        doPc->enviar(json::texto(Json{{"t", "ola"}, {"ns", json::js(ChavesDaFila::b64(ns))}}));
        apoio::aguardar(
            sessao->selarEEnviar(Json{{"op", primeiro}, {"nome", "Outro nome"}}, [&](const QString& s) {
                doPc->enviar(json::texto(Json{{"t", "q"}, {"d", json::js(s)}}));
            }));
        if (std::string(primeiro) == "pong") {
            EXPECT_THROW(apoio::aguardar(std::move(abrindo)), PonteCifraErro);
            EXPECT_TRUE(canal->fechado());
        } else {
            auto conexao = apoio::aguardar(std::move(abrindo));
            ASSERT_TRUE(conexao);
            EXPECT_EQ(conexao->estadoDoOla().at("nome"), "Outro nome");
            // A frame that does not open closes the connection.
            doPc->enviar(json::texto(Json{{"t", "q"}, {"d", "AAAAAAAAAAAAAAAAAAAAAAAAAAA"}}));
            ASSERT_TRUE(apoio::girarAte([&] { return !conexao->aberta(); }, 10'000));
        }
    }
}

TEST_F(PonteCelular, AppAtualizaACada30sNoPrimeiroPlanoEFechaAoSair) {
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    PonteCelularApp app(std::move(celular));
    EXPECT_FALSE(app.relogioArmado()) << "sem PCs pareados, nada a atualizar";
    apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
    const PcPareado pc = apoio::aguardar(app.ponte().parear(convite(), u"Telefone"_s));
    EXPECT_TRUE(app.relogioArmado());
    ASSERT_TRUE(apoio::aguardar(app.ponte().conectar(pc.pc)));
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 1);

    // Leaving the foreground closes the connection and stops the timer.
    app.didChangeAppLifecycleState(Qt::ApplicationInactive);
    EXPECT_FALSE(app.relogioArmado());
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 0; }, 10'000));
    // Coming back refreshes at once, which connects again, and every 30 s after.
    app.didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(app.relogioArmado());
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 1; }, 10'000));
    EXPECT_EQ(app.ponte().estadoDe(pc.pc), u"casa"_s);
    // The connection dropped meanwhile: the next tick, 30 s on, connects again.
    apoio::aguardar(app.ponte().encerrar());
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 0; }, 10'000));
    relogio.avancar(PonteCelularApp::kIntervaloMs - 1);
    girarPor(300);
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 0);
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 1; }, 10'000))
        << app.relogioArmado() << " " << app.ponte().estadoDe(pc.pc);
    celular = std::make_unique<PonteDoCelular>(
        std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
    apoio::aguardar(app.ponte().encerrar());
    relogio::RelogioManual::desinstalar();
}
