/*
 * Runs the phone's side of the bridge against a real computer bridge on loopback, from pairing by
 * invitation to encrypted chats, over the local network and through a simulated relay. The
 * computer must be enabled for phones before an invitation is made, since the invitation carries
 * the listening port. Pairing leaves a key and a list entry in the in-memory secret store, and
 * connecting reads them back. Both ends share one thread and one event loop, so the tests wait by
 * running that loop. Other cases play the computer by hand to send answers the real one would not
 * give.
 */
#include "ia_local/ponte/ponte_celular.h"

#include "ia_local/ponte/ponte_app.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/repasse_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/chaves_da_fila.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop for the whole time given, unlike girarAte, which stops once its condition
// holds. It serves checks that something does not happen, and it goes by real time even when a
// manual clock is installed.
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
        // The lambdas read motor and credencialDoPc when they are called, so a test can change
        // either after SetUp and the bridge sees the new value.
        pcDaPonte = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                                []() -> QCoro::Task<Json> { co_return Json::object(); },
                                                [this] { return motor.visao(); },
                                                [this]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                                                    co_return assincrono::copia(credencialDoPc);
                                                });
        // Port 0 lets the system pick a free port, so runs do not collide; the port chosen is read
        // back through portaEmUso.
        pcDaPonte->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pcDaPonte->carregar(pasta.path()));
        celular = std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }),
            [this]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                ++pedidosDeCredencial;
                co_return assincrono::copia(credencialDoCelular);
            });
    }
    void TearDown() override {
        // The phone goes first, so that the computer sees its sessions end; the computer is
        // destroyed once the count reaches 0 or 10 s pass. The last 700 ms of event loop let
        // queued work finish while the fixture's members still exist. celular must not be null
        // here, so a test that gives it away has to put one back.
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
        // The port is the one asked for, else the one in use, else 1 when the computer is not
        // listening.
        c.e = {u"127.0.0.1:"_s + QString::number(porta.value_or(pcDaPonte->portaEmUso().value_or(1)))};
        return c.texto();
    }
    PcPareado parear() {
        // Has to come before convite(), which reads the listening port: enabling the phone is what
        // makes the computer listen.
        apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
        return apoio::aguardar(celular->parear(convite(), u"Meu telefone"_s));
    }

    // Members are destroyed in reverse order, so the two bridges at the end go before the engine,
    // the store and the credentials they refer to. Keep them last.
    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    apoio::CofreNaMemoria cofre;
    std::optional<CredencialDaConta> credencialDoPc;
    std::optional<CredencialDaConta> credencialDoCelular;
    int pedidosDeCredencial = 0;
    std::unique_ptr<PonteDoPc> pcDaPonte;
    std::unique_ptr<PonteDoCelular> celular;
};

// A case that hands the fixture's phone bridge to an app gives the fixture one of its own back
// however the case ends (the teardown shuts it down), and shuts the app's down first.
struct DevolverOCelular {
    std::unique_ptr<PonteDoCelular>& celular;
    apoio::CofreNaMemoria& cofre;
    PonteCelularApp& app;
    // Declare it after the app, so that it runs while the app still exists. celular is empty by
    // then, because the app took the bridge; the replacement uses the same store and account but
    // has no credential function, so it knows nothing of the relay.
    ~DevolverOCelular() {
        celular = std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
        apoio::aguardar(app.ponte().encerrar());
    }
};

std::vector<Json> lerChat(FluxoDoChat& f) {
    // Collects frames until the stream reports its end with an empty value. An error frame is
    // collected like the others, and each wait has its own limit of 30 s.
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
    // These names are not in alphabetical order, so the check fixes the order in which the fields
    // are written as well as the set of them.
    EXPECT_EQ(chaves, (std::vector<std::string>{"pc", "nome", "pub", "ap", "e", "nuvem", "criado"}));

    // Two concurrent connects share one connection.
    auto a = celular->conectar(pc.pc);
    // A task runs as soon as it is created, so the first attempt is already under way when this
    // one starts and the second caller joins it.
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
    // The first use spends the invitation and pairs this same computer again; only the second use
    // is refused. The reason is checked too, because a refusal for another cause would also throw
    // PonteRecusada.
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

// Shutting down while a connection is still being opened: the attempt keeps nothing it opens
// (the computer sees its session end), and a connect after the shutdown starts afresh.
TEST_F(PonteCelular, EncerrarDuranteUmaConexaoNaoDeixaNenhumaAberta) {
    const PcPareado pc = parear();
    auto abrindo = celular->conectar(pc.pc);
    auto juntando = celular->conectar(pc.pc);
    // Both callers are still waiting when the shutdown comes. They get a null connection, not an
    // exception, and the one that merely joined is answered like the one that started the attempt.
    apoio::aguardar(celular->encerrar());
    EXPECT_EQ(apoio::aguardar(std::move(abrindo)), nullptr);
    EXPECT_EQ(apoio::aguardar(std::move(juntando)), nullptr);
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 0; }, 10'000));

    // Shutting down is not final: the same object can connect again, and exactly one session is
    // then open on the computer.
    const auto depois = apoio::aguardar(celular->conectar(pc.pc));
    ASSERT_TRUE(depois);
    EXPECT_TRUE(depois->aberta());
    EXPECT_EQ(celular->estadoDe(pc.pc), u"casa"_s);
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 1);
}

TEST_F(PonteCelular, RevogadoNaRedeNaoTentaORepasseEQuedaEncerraOsChats) {
    const PcPareado pc = parear();
    auto c = apoio::aguardar(celular->conectar(pc.pc));
    ASSERT_TRUE(c);
    // A chat waiting when the computer revokes the device ends with "pc_offline".
    motor.segurar = true;
    auto fluxo = c->chat(Json{{"stream", true}});
    // Waits until the engine holds the request. Revoking earlier could catch the chat before it
    // reached the computer, and the case would no longer be about a chat in progress.
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 1; }, 10'000));
    apoio::aguardar(pcDaPonte->revogar(pcDaPonte->aparelhos()[0].id));
    const std::vector<Json> quadros = lerChat(*fluxo);
    ASSERT_EQ(quadros.size(), 1u);
    EXPECT_EQ(quadros[0], Json({{"op", "erro"}, {"st", 503}, {"tipo", "pc_offline"}}));
    EXPECT_TRUE(c->revogada());
    EXPECT_EQ(celular->estadoDe(pc.pc), u"revogado"_s);

    // A credential is supplied so that the relay would be an option, and the counter starts again
    // at 0. If the phone tried the relay after the refusal, it would ask for the credential and
    // the count would show it.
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
    EXPECT_EQ(apoio::aguardar(PonteDoCelular::primeiroQueConectaParaTeste({})), nullptr);
    EXPECT_EQ(apoio::aguardar(PonteDoCelular::primeiroQueConectaParaTeste({u":47815"_s, u"semdoispontos"_s})),
              nullptr);
    auto canal = apoio::aguardar(PonteDoCelular::primeiroQueConectaParaTeste({u":47815"_s, a, b}));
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
    // By now at least one side has closed. The extra 100 ms give a wrong second close time to
    // show, and the comparison then holds only if exactly one of the two sockets is closed: two
    // closed or two open make both sides equal.
    girarPor(100);
    EXPECT_NE(sa->state() == QAbstractSocket::UnconnectedState,
              sb->state() == QAbstractSocket::UnconnectedState);
    canal->fechar();
}

// An invitation's endpoints are dialled as literal private addresses, a few at most: a host
// name is never looked up and dialled, and hundreds of entries cost a few attempts.
TEST_F(PonteCelular, OConviteSoDiscaPoucosIpsPrivadosLiterais) {
    apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
    const quint16 porta = pcDaPonte->portaEmUso().value();
    // Starts from a real, unspent invitation and swaps only the endpoints, so a failure to pair
    // comes from the addresses and not from the keys or the expiry.
    const auto comEnderecos = [&](const QStringList& e) {
        ConviteDaPonte c = apoio::aguardar(pcDaPonte->novoConvite());
        c.e = e;
        return c.texto();
    };
    // Turns the outcome into text that can be compared. Only the "no connection" error is caught;
    // a refusal or a store failure escapes and fails the test, so it cannot pass for an address
    // that was not dialled.
    const auto pareia = [&](const QString& convite) {
        try {
            apoio::aguardar(celular->parear(convite, u"Telefone"_s));
            return QStringLiteral("pareou");
        } catch (const PonteSemConexao& e) {
            return QString::fromUtf8(e.what());
        }
    };
    // A name that leads to the computer is still not dialled.
    EXPECT_EQ(pareia(comEnderecos({u"localhost:"_s + QString::number(porta)})), u"pc_offline"_s);
    // Past the first few entries nothing is dialled, the computer's own address included
    // (hundreds of entries: as many as an invitation's text may hold).
    QStringList muitos;
    for (int i = 0; i < 499; ++i)
        muitos << u"127.1."_s + QString::number(1 + i / 250) + u'.' + QString::number(i % 250 + 1) + u":1"_s;
    muitos << u"127.0.0.1:"_s + QString::number(porta);
    EXPECT_EQ(pareia(comEnderecos(muitos)), u"pc_offline"_s);
    EXPECT_TRUE(pcDaPonte->aparelhos().isEmpty());
    // Its own address among the first: paired.
    EXPECT_EQ(pareia(comEnderecos({u"pc.local:47815"_s, u"127.0.0.1:"_s + QString::number(porta)})),
              u"pareou"_s);
    EXPECT_EQ(pcDaPonte->aparelhos().size(), 1);
}

TEST_F(PonteCelular, ConversaPeloRepasseSoComQuadrosSeladosDepoisDoOla) {
    apoio::RepasseDaPonteSimulado repasse;
    const CredencialDaConta cred{repasse.base(), u"chave-do-repasse"_s};
    // Both ends must present the same credential to meet at the relay, and it has to be set before
    // pairing, while the bridges can still pick it up.
    credencialDoPc = cred;
    credencialDoCelular = cred;
    const PcPareado pc = parear();
    ASSERT_TRUE(apoio::girarAte([&] { return repasse.pcOnline(pc.pc); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->nuvemConectada(); }, 20'000))
        << repasse.contar(u"/pc/esperar"_s);
    // Away from home: the LAN listener goes away, so the stored endpoint fails.
    apoio::aguardar(pcDaPonte->definirControleRemoto(true, true));
    apoio::aguardar(pcDaPonte->sincronizar(false));
    // Without this the phone could still reach the computer directly, and the chat below would say
    // nothing about the relay. The cloud link is then awaited again, since it may have been
    // renewed by the change.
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
    // Each request to the relay holds a list of items, and each item is itself JSON in a string,
    // so it is parsed a second time. The order of sending is kept, which lets the first item be
    // told from the rest.
    for (const Json& corpo : repasse.corpos(u"/ap/enviar"_s))
        for (const Json& i : corpo.at("itens"))
            itens << json::ler(json::qs(i));
    // At least the hello and one sealed frame have to be there; with the hello alone the loop
    // below would check nothing.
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
    // The record is filled by hand with just what this handshake uses: the two ids and the
    // computer's public key.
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
        // The computer combines its private key with the phone's public one, and the phone does
        // the reverse, so both reach the same secret without sending it. The two ids go in as
        // well, which ties the secret to this pair.
        const QByteArray segredo =
            apoio::aguardar(PonteCripto::segredoDoAparelho(pc.ap, pcPar.privada, pc.pc, celularPar.publica));
        auto sessao = apoio::aguardar(
            SessaoCifrada::criar(ChavesDaFila::deB64(json::qs(ola.at("nc"))), ns, segredo, true));
        // The computer's nonce travels in the clear and ahead of the sealed frame, because the
        // phone needs both nonces before it can open that frame.
        doPc->enviar(json::texto(Json{{"t", "ola"}, {"ns", json::js(ChavesDaFila::b64(ns))}}));
        apoio::aguardar(
            sessao->selarEEnviar(Json{{"op", primeiro}, {"nome", "Outro nome"}}, [&](const QString& s) {
                doPc->enviar(json::texto(Json{{"t", "q"}, {"d", json::js(s)}}));
            }));
        // The "pong" frame is sealed with the right keys and opens correctly, and is refused all
        // the same: the first frame must be the state. The error reaches the caller and the
        // channel is closed, so no half-open connection is left.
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
    // Installed before the app exists, so that the app's timer runs on this clock. It starts at
    // the present time, which keeps the expiry of new invitations meaningful.
    auto& relogio = relogio::RelogioManual::instalar(relogio::agoraMs());
    // Declared before the app and the guard below, so it is destroyed after them: the manual clock
    // stays in place until the timer that uses it is gone.
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    PonteCelularApp app(std::move(celular));
    DevolverOCelular devolver{celular, cofre, app};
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
    // The bridge was shut down directly and not through the app, so the timer is still armed. One
    // millisecond short of the interval must not fire it; the 300 ms of real time that follow
    // would let a wrong reconnection show, and the last millisecond then brings the tick.
    relogio.avancar(PonteCelularApp::kIntervaloMs - 1);
    girarPor(300);
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 0);
    relogio.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 1; }, 10'000))
        << app.relogioArmado() << " " << app.ponte().estadoDe(pc.pc);
}

// The application's own lifecycle reaches the service: hidden or suspended closes the
// connections and stops the refresh; a window that only lost the focus keeps streaming;
// active again refreshes.
TEST_F(PonteCelular, OCicloDeVidaDoAplicativoChegaAoServico) {
    PonteCelularApp app(std::move(celular));
    DevolverOCelular devolver{celular, cofre, app};
    apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
    const PcPareado pc = apoio::aguardar(app.ponte().parear(convite(), u"Telefone"_s));
    ASSERT_TRUE(apoio::aguardar(app.ponte().conectar(pc.pc)));
    ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 1; }, 10'000));
    // The same state passed straight to didChangeAppLifecycleState, as the test above does, closes
    // the connections. Coming as the application's signal it only means lost focus, so the app
    // must count as in the foreground and keep the session.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    girarPor(200);
    EXPECT_TRUE(app.emPrimeiroPlano());
    EXPECT_EQ(pcDaPonte->sessoesAtivas(), 1);
    for (const Qt::ApplicationState fora : {Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        Q_EMIT qGuiApp->applicationStateChanged(fora);
        EXPECT_FALSE(app.emPrimeiroPlano());
        EXPECT_FALSE(app.relogioArmado());
        ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 0; }, 10'000));
        // Going back to active inside the loop gives the suspended round an open session to close,
        // so its wait for 0 is a real check.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_TRUE(app.emPrimeiroPlano());
        EXPECT_TRUE(app.relogioArmado());
        ASSERT_TRUE(apoio::girarAte([&] { return pcDaPonte->sessoesAtivas() == 1; }, 10'000));
    }
}

TEST_F(PonteCelular, PareiaDeNovoOMesmoPcGuardaUmRegistroENuvemAntiga) {
    const PcPareado primeiro = parear();
    EXPECT_FALSE(primeiro.nuvem) << "um PC novo começa sem a nuvem";
    EXPECT_EQ(primeiro.idDoProvedor(), u"ponte-pc-"_s + primeiro.pc);
    apoio::aguardar(celular->definirNuvemSeSumir(primeiro.pc, true));
    ASSERT_TRUE(celular->pc(primeiro.pc));
    EXPECT_TRUE(celular->pc(primeiro.pc)->nuvem);
    EXPECT_TRUE(json::ler(cofre.itens[u"ponte-pc-lista@conta-1"_s])[0].at("nuvem").get<bool>());
    // An unknown computer changes nothing and writes nothing.
    const int gravacoes = int(cofre.operacoes.filter(u"gravar"_s).size());
    apoio::aguardar(celular->definirNuvemSeSumir(u"outro-pc"_s, true));
    EXPECT_EQ(int(cofre.operacoes.filter(u"gravar"_s).size()), gravacoes);

    // A connection is left open across the second pairing, to show that one made with the replaced
    // keys does not stay in use.
    auto aberta = apoio::aguardar(celular->conectar(primeiro.pc));
    ASSERT_TRUE(aberta);
    const QString chave = u"ponte-pc-chave:"_s + primeiro.pc + u"@conta-1"_s;
    const QString chaveAntiga = cofre.itens[chave];

    // The same computer again, with a fresh invitation.
    const PcPareado segundo = apoio::aguardar(celular->parear(convite(), u"Meu telefone"_s));
    EXPECT_EQ(segundo.pc, primeiro.pc);
    EXPECT_NE(segundo.ap, primeiro.ap);
    EXPECT_TRUE(segundo.nuvem) << "a nuvem do registro antigo fica";
    ASSERT_EQ(celular->pcs().size(), 1);
    EXPECT_EQ(celular->pcs()[0].ap, segundo.ap);
    EXPECT_NE(cofre.itens[chave], chaveAntiga) << "as chaves novas substituem as antigas";
    EXPECT_EQ(json::ler(cofre.itens[u"ponte-pc-lista@conta-1"_s]).size(), 1u);
    EXPECT_FALSE(aberta->aberta()) << "a conexão com as chaves antigas foi fechada";
    // The next use connects with the new keys.
    auto nova = apoio::aguardar(celular->conectar(segundo.pc));
    ASSERT_TRUE(nova);
    // aberta still holds the old object, so a new connection cannot reuse its address and the
    // pointers can be compared.
    EXPECT_NE(nova, aberta);
    EXPECT_EQ(apoio::aguardar(nova->estado()).at("op"), "estado");
}

namespace {

// A listener on loopback that plays a computer: for each connection it reads the pairing line
// and answers `resposta` (nothing: closes without a word).
struct PcFalso {
    QTcpServer servidor;
    std::optional<QByteArray> resposta;
    QList<QByteArray> recebidos;
    // Owns the accepted sockets, which are also children of the server. Being declared after it,
    // they are destroyed first and leave the server's list of children, so none is deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> conexoes;
    PcFalso() {
        servidor.listen(QHostAddress::LocalHost, 0);
        // The handlers capture this, so a PcFalso must stay where it was built: a copy or a move
        // would leave them pointing at the old object. resposta is read when a request arrives and
        // can be set after construction.
        QObject::connect(&servidor, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = servidor.nextPendingConnection()) {
                conexoes.emplace_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    // TCP may deliver the request in pieces. Until a whole line is there the
                    // handler waits for the next readyRead, so that a partial request is not
                    // recorded.
                    if (!s->canReadLine()) return;
                    recebidos << s->readLine();
                    if (resposta) s->write(*resposta + "\n");
                    s->flush();
                    // Closes after the written bytes have gone out, so the phone gets the answer
                    // first and then the end of the stream.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString convite(std::optional<quint16> porta = std::nullopt) const {
        ConviteDaPonte c;
        c.pc = u"PcFalsoPcFalso12"_s;
        c.n = u"PC falso"_s;
        // Key and secret are filler of the expected lengths, 32 and 16 bytes. With an expiry
        // 300,000 ms ahead, the invitation passes the phone's own checks and the outcome depends
        // on the answer.
        c.k = QByteArray(32, '\x09');
        c.s = QByteArray(16, '\x07');
        c.e = {u"127.0.0.1:"_s + QString::number(porta.value_or(servidor.serverPort()))};
        c.x = relogio::agoraMs() + 300'000;
        return c.texto();
    }
};

// Gives the sentence a person would read for the error that f throws. When nothing is thrown it
// returns a text that matches none of the expected sentences, so a missing error shows up as a
// failed comparison.
QString frase(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return PonteCelularApp::explicarErro(e);
    }
    return u"(sem erro)"_s;
}

} // namespace

TEST_F(PonteCelular, RespostasForjadasOuAusentesNaoGuardamNada) {
    // Each answer a computer might give that is not a valid confirmation, and what the person is
    // told; nothing reaches the secret store.
    struct Caso {
        const char* nome;
        std::optional<QByteArray> resposta;
        const char* inicio;
    };
    // Silence, a forged seal, a wrong type and text that is not JSON share one general sentence,
    // because the phone cannot tell what went wrong. A refusal is reported as such, and only the
    // reason "convite" has advice of its own; another reason, such as "cheio", gets the short
    // form.
    const std::vector<Caso> casos{
        {"sem resposta", std::nullopt, "Não consegui parear agora."},
        {"selo forjado", R"({"t":"pareado","selo":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})",
         "Não consegui parear agora."},
        {"tipo estranho", R"({"t":"ola","ns":"x"})", "Não consegui parear agora."},
        {"não é JSON", "isto não é json", "Não consegui parear agora."},
        {"recusa", R"({"t":"recusa","motivo":"convite"})",
         "O PC recusou: este QR já foi usado ou venceu. Gere outro no computador."},
        {"outra recusa", R"({"t":"recusa","motivo":"cheio"})", "O PC recusou o pareamento."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PcFalso falso;
        falso.resposta = caso.resposta;
        const QString texto = falso.convite();
        EXPECT_TRUE(frase([&] {
                        apoio::aguardar(celular->parear(texto, u"Meu telefone"_s));
                    }).startsWith(QString::fromUtf8(caso.inicio)));
        // One connection and one request: the phone does not try again after a bad answer.
        ASSERT_EQ(falso.recebidos.size(), 1);
        const Json pedido = json::ler(falso.recebidos[0]);
        EXPECT_EQ(pedido.at("t"), "parear");
        EXPECT_FALSE(pedido.contains("plat")) << "o nome e a plataforma vão selados, não às claras";
        EXPECT_FALSE(pedido.contains("nome"));
        // The new key is stored before the computer is asked, so an empty store here means that
        // the failed pairing took it back.
        EXPECT_TRUE(cofre.itens.isEmpty());
        EXPECT_TRUE(celular->pcs().isEmpty());
    }
    // Nobody listens at the endpoint: the computer could not be found.
    PcFalso fechado;
    const QString semNinguem = fechado.convite(1);
    EXPECT_TRUE(
        frase([&] { apoio::aguardar(celular->parear(semNinguem, u"x"_s)); }).startsWith(u"Não achei o PC"_s));
    EXPECT_TRUE(cofre.itens.isEmpty());
}

TEST_F(PonteCelular, AppPareiaEExplicaConviteVencidoUsadoOuAlheio) {
    apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
    auto* cru = celular.release();
    PonteCelularApp app{std::unique_ptr<PonteDoCelular>(cru)};
    const QString bom = convite();
    const PcPareado pc = apoio::aguardar(app.parear(bom, u"Meu telefone"_s));
    EXPECT_EQ(pc.nome, PonteDoPc::nome());
    EXPECT_EQ(app.ponte().pcs().size(), 1);
    // The refresh started by the pairing connects on its own.
    ASSERT_TRUE(apoio::girarAte([&] { return app.ponte().estadoDe(pc.pc) == u"casa"; }, 20'000));

    EXPECT_EQ(frase([&] { apoio::aguardar(app.parear(bom, u"x"_s)); }),
              u"O PC recusou: este QR já foi usado ou venceu. Gere outro no computador."_s);
    ConviteDaPonte vencido = ConviteDaPonte::ler(bom, 0);
    // One millisecond past is enough. The sentence differs from the one for a spent invitation,
    // which begins with the computer's refusal: an expired one is turned down on the phone.
    vencido.x = relogio::agoraMs() - 1;
    EXPECT_EQ(frase([&] { apoio::aguardar(app.parear(vencido.texto(), u"x"_s)); }),
              u"Este QR venceu. Gere outro no computador."_s);
    EXPECT_EQ(frase([&] { apoio::aguardar(app.parear(u"https://exemplo.com/qr"_s, u"x"_s)); }),
              u"Este QR não é da IA local do Lumora."_s);
    // The prefix is right and the rest cannot be read. The person gets the same sentence as for a
    // foreign QR code, not a parsing error.
    EXPECT_EQ(frase([&] { apoio::aguardar(app.parear(u"lumoraponte:1:@@@"_s, u"x"_s)); }),
              u"Este QR não é da IA local do Lumora."_s);
    EXPECT_EQ(app.ponte().pcs().size(), 1);
    apoio::aguardar(app.ponte().encerrar());
    // The app kept the fixture's bridge, and TearDown needs one to shut down.
    celular = std::make_unique<PonteDoCelular>(
        std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
}

// Tests a quick look at the text, not its validity: "abc" is not a readable invitation and still
// passes. After trimming, the prefix has to stand at the very start and with version 1, so another
// version or a letter before it fails.
TEST(ConviteDaPonte, PareceConviteSoComOPrefixoDepoisDeAparar) {
    EXPECT_TRUE(ConviteDaPonte::pareceConvite(u"  lumoraponte:1:abc\n"_s));
    EXPECT_FALSE(ConviteDaPonte::pareceConvite(u""_s));
    EXPECT_FALSE(ConviteDaPonte::pareceConvite(u"   "_s));
    EXPECT_FALSE(ConviteDaPonte::pareceConvite(u"lumoraponte:2:abc"_s));
    EXPECT_FALSE(ConviteDaPonte::pareceConvite(u"xlumoraponte:1:abc"_s));
}

TEST_F(PonteCelular, ChaveGuardadaAntesDoPcRegistrarEDevolvidaSeOPareamentoFalha) {
    apoio::aguardar(pcDaPonte->definirUsarNoCelular(true, true));
    const QString texto = convite();
    // A secret store that cannot keep the key stops the pairing before the computer hears of
    // this device: no record there that nobody could use.
    cofre.falharSe = [](const QString& operacao, const QString& nome) {
        // Only writes of the private key fail. The other operations still work, so the exception
        // below can come only from the step that saves the key.
        return operacao == u"gravar" && nome.startsWith(u"ponte-pc-chave:"_s);
    };
    EXPECT_THROW(apoio::aguardar(celular->parear(texto, u"Meu telefone"_s)), CofreIndisponivel);
    EXPECT_TRUE(pcDaPonte->aparelhos().isEmpty());
    EXPECT_TRUE(celular->pcs().isEmpty());
    // The invitation was never spent: with the store back, it pairs.
    cofre.falharSe = nullptr;
    const PcPareado pc = apoio::aguardar(celular->parear(texto, u"Meu telefone"_s));
    ASSERT_EQ(pcDaPonte->aparelhos().size(), 1);
    const QString nome = u"ponte-pc-chave:"_s + pc.pc + u"@conta-1"_s;
    const QString chave = cofre.itens.value(nome);
    // Without this, a missing key would compare equal to another missing key further down, and the
    // check that it was put back would pass for nothing.
    ASSERT_FALSE(chave.isEmpty());
    // A refused pairing with the spent invitation puts the working key back.
    EXPECT_THROW(apoio::aguardar(celular->parear(texto, u"Meu telefone"_s)), PonteRecusada);
    // The attempt wrote a new key over this one before the computer refused. Left there, it would
    // not match the device the computer knows, and the existing pairing would stop working.
    EXPECT_EQ(cofre.itens.value(nome), chave);
    EXPECT_EQ(celular->pcs().size(), 1);
    EXPECT_TRUE(apoio::aguardar(celular->conectar(pc.pc))) << "a chave que ficou ainda abre a conexão";
}

TEST_F(PonteCelular, ListaSalvaVoltaNoProximoInicioEUmaIlegivelNaoDerruba) {
    const PcPareado pc = parear();
    apoio::aguardar(celular->definirNuvemSeSumir(pc.pc, true));
    apoio::aguardar(celular->encerrar());

    // A new run over the same secret store reads the list back; the key is read when used.
    const auto novo = [&] {
        return std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
    };
    auto depois = novo();
    QSignalSpy mudou(depois.get(), &PonteDoCelular::mudou);
    apoio::aguardar(depois->carregar());
    EXPECT_GE(mudou.count(), 1);
    ASSERT_EQ(depois->pcs().size(), 1);
    EXPECT_EQ(depois->pcs()[0].pc, pc.pc);
    EXPECT_EQ(depois->pcs()[0].ap, pc.ap);
    EXPECT_EQ(depois->pcs()[0].pub, pc.pub);
    EXPECT_TRUE(depois->pcs()[0].nuvem);
    // The list holds no private key, so this works only if the key is found in the store under the
    // computer's id and the account. No credential function was given, so the connection is over
    // the local network.
    auto c = apoio::aguardar(depois->conectar(pc.pc));
    ASSERT_TRUE(c);
    EXPECT_EQ(apoio::aguardar(c->estado()).at("op"), "estado");
    apoio::aguardar(depois->encerrar());

    // Another account's run sees nothing of it.
    PonteDoCelular outraConta(
        std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-2"_s); }));
    // Same store, other account: entry names end in the account, so this run looks for names that
    // do not exist and starts with an empty list.
    apoio::aguardar(outraConta.carregar());
    EXPECT_TRUE(outraConta.pcs().isEmpty());

    // A list that is not JSON, or not a list, is left out; items that are not objects are skipped.
    for (const QString& texto :
         {u"{não é json"_s, u"{\"pc\":\"x\"}"_s, QString(u'[' + QString(200, u'[') + u']')}) {
        // The three texts are broken JSON, an object where a list belongs, and 201 opening
        // brackets with a single closing one, which tries deep nesting as well as a missing end.
        // Loading must finish without an exception and leave the list empty.
        cofre.itens[u"ponte-pc-lista@conta-1"_s] = texto;
        auto lido = novo();
        apoio::aguardar(lido->carregar());
        EXPECT_TRUE(lido->pcs().isEmpty()) << texto.left(20).toStdString();
    }
    // A number and a string sit before the one usable object. They are skipped one by one, so a
    // bad item does not cost the good ones, and fields the object lacks do not keep it out.
    cofre.itens[u"ponte-pc-lista@conta-1"_s] = u"[1,\"x\",{\"pc\":\"p1\",\"nome\":\"PC\"}]"_s;
    auto misto = novo();
    apoio::aguardar(misto->carregar());
    ASSERT_EQ(misto->pcs().size(), 1);
    EXPECT_EQ(misto->pcs()[0].pc, u"p1"_s);
    EXPECT_FALSE(misto->pcs()[0].nuvem) << "sem o campo, a nuvem fica desligada";
}
