// The browser-extension bridge against real loopback peers: HTTP requests with and without
// an extension's origin, and QWebSocket clients that set the origin header as an extension
// does. Pairing by request and by code (with its expiry and its guess limit), hello with live
// and revoked tokens, commands to the first client with their time limit and their failure
// when the connection closes, and the screenshot ceiling. Time is the manual clock. Frames of
// 16 MiB, sent by an extension on a thread of its own, are read without holding the interface
// thread, in the order they came.

#include "core/integracao_navegador/integracao_navegador.h"

#include "apoio/executor_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/ferramentas/ferramentas.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

// The handlers below capture this, so an object must stay where it was built; a copy or move would
// leave them writing to the old address. Messages reach recebidas just while the test's event loop
// turns, which is why the tests wait through proxima or girarAte.
struct Extensao {
    std::unique_ptr<QWebSocket> ws;
    QList<Json> recebidas;
    bool fechou = false;
    // Stays 0 until the disconnected handler runs, so it means something once fechou is true.
    int codigoDeFechamento = 0;

    Extensao(quint16 porta, const QString& origem = u"chrome-extension://abcdef"_s)
        : ws(std::make_unique<QWebSocket>(origem)) {
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, ws.get(),
                         [this](const QString& t) { recebidas << json::ler(t); });
        QObject::connect(ws.get(), &QWebSocket::disconnected, ws.get(), [this] {
            fechou = true;
            codigoDeFechamento = ws->closeCode();
        });
        ws->open(QUrl(u"ws://127.0.0.1:"_s + QString::number(porta) + u"/ws"_s));
        // Being closed also ends the wait: a peer whose origin is refused may have gone through
        // the connected state and left it before the condition is looked at again. Without fechou
        // here, the web-page case would fail in this constructor.
        EXPECT_TRUE(girarAte([this] { return ws->state() == QAbstractSocket::ConnectedState || fechou; }, 10'000));
    }
    void enviar(const Json& m) { ws->sendTextMessage(QString::fromStdString(json::compacto(m))); }
    // The next message received, after those already read.
    Json proxima(int& lidas) {
        // lidas is the caller's cursor into recebidas, which is never shortened. With lidas at 2,
        // the wait ends at the third message, at(2) is returned and lidas becomes 3. On a timeout
        // the cursor stays and a null Json comes back, so the caller's next expectation fails
        // instead of an index going out of range.
        EXPECT_TRUE(girarAte([&] { return recebidas.size() > lidas; }, 10'000));
        return recebidas.size() > lidas ? recebidas.at(lidas++) : Json();
    }
};

class IntegracaoNavegadorTeste : public ::testing::Test {
protected:
    relogio::RelogioManual* relogioManual = nullptr;
    // Known once SetUp has started the bridge. It keeps its value after a test destroys the
    // bridge, which lets that test knock on the old port.
    quint16 porta = 0;
    // The test's own bridge, on the root's host (its store is the test's).
    std::unique_ptr<IntegracaoNavegador> ponteDoTeste;

    void SetUp() override {
        // The store and the manual clock come before the bridge, so that it is built and started
        // with both already in place.
        apoio::abrirStoreDeTeste();
        relogioManual = &relogio::RelogioManual::instalar();
        ponteDoTeste = std::make_unique<IntegracaoNavegador>(objetosDaRaiz());
        // Port 0 lets the system pick a free one, so runs don't collide on a fixed number. The
        // real port can be read from portaAtual() after iniciar() has finished.
        ponteDoTeste->porta = 0;
        aguardar(ponteDoTeste->iniciar());
        porta = ponteDoTeste->portaAtual();
        ASSERT_NE(porta, 0);
    }
    void TearDown() override {
        // The bridge goes before the clock is uninstalled, so it doesn't outlive the clock it ran
        // on. A test may have reset the pointer already; a second reset does nothing.
        ponteDoTeste.reset();
        relogio::RelogioManual::desinstalar();
    }
    // The answer is the status and the body. When no HTTP response came, as with a refused
    // connection, the status attribute is empty and toInt() turns it into 0.
    std::pair<int, QByteArray> http(const QString& caminho, const QByteArray& origem) {
        QNetworkAccessManager rede;
        QNetworkRequest pedido(QUrl(u"http://127.0.0.1:"_s + QString::number(porta) + caminho));
        // An empty origem sends no Origin header at all, which is a different case from the
        // literal text "null".
        if (!origem.isEmpty()) pedido.setRawHeader("Origin", origem);
        // Declared after rede, so the reply is deleted first; the manager is its parent and would
        // otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> r(rede.get(pedido));
        girarAte([&] { return r->isFinished(); }, 10'000);
        return {r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll()};
    }
    // Pairs a new extension through a code and says hello; answers its token.
    QString parear(Extensao& e, int& lidas, const char* navegador = "Chrome") {
        // The code is made on the bridge's side, so this route needs no confirmation. It reads two
        // messages, the pairing's result and the hello's, and lidas therefore moves by 2.
        const QString codigo = ponteDoTeste->novoCodigoPareamento();
        e.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}, {"browser", navegador}});
        const Json r = e.proxima(lidas);
        EXPECT_EQ(r.value("ok", false), true) << r.dump();
        const QString token = json::formaDeTexto(r.value("token", Json()));
        e.enviar(Json{{"type", "hello"}, {"token", json::utf8(token)}, {"browser", navegador}, {"version", "1.2"}});
        EXPECT_EQ(e.proxima(lidas).value("ok", false), true);
        return token;
    }
};

TEST_F(IntegracaoNavegadorTeste, OnlyExtensionOriginsAreAnsweredAlsoOnHealth) {
    // A site's origin, no origin header and the opaque "null" origin are refused alike. The 403 on
    // /ws, where an extension's plain GET gets 404, shows that the origin decides before the path
    // does.
    for (const QByteArray& origem : {QByteArray("https://example.com"), QByteArray(), QByteArray("null")}) {
        EXPECT_EQ(http(u"/health"_s, origem).first, 403) << origem.toStdString();
        EXPECT_EQ(http(u"/ws"_s, origem).first, 403);
    }
    const auto saude = http(u"/health"_s, "moz-extension://x");
    EXPECT_EQ(saude.first, 200);
    // paired is false here and true at the end of this test, after parear: the health answer
    // follows the state of the bridge, not the origin that asks.
    EXPECT_EQ(json::ler(saude.second), (Json{{"ok", true}, {"paired", false}}));
    EXPECT_EQ(http(u"/ws"_s, "chrome-extension://x").first, 404) << "no upgrade";
    EXPECT_EQ(http(u"/outra"_s, "safari-web-extension://x").first, 404);

    // A web page's WebSocket is closed at once.
    Extensao pagina(porta, u"https://example.com"_s);
    EXPECT_TRUE(girarAte([&] { return pagina.fechou; }, 10'000));
    // The close must come without a message before it, so a page learns nothing from the bridge's
    // protocol.
    EXPECT_TRUE(pagina.recebidas.isEmpty());

    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    EXPECT_EQ(json::ler(http(u"/health"_s, "chrome-extension://x").second).value("paired", false), true);
}

// A local process that forges an extension's origin sends a request named like the person's
// browser just before the real extension, and replays the same message: each request waits
// with a code of its own, which only its connection is told; the person confirms the code
// their extension shows, and that pairs that connection alone.
TEST_F(IntegracaoNavegadorTeste, EveryPairingRequestWaitsWithItsOwnCodeAndOnlyThatOneIsConfirmed) {
    IntegracaoNavegador& ponte = *ponteDoTeste;
    Extensao forjada(porta);
    Extensao real(porta);
    int lf = 0;
    int lr = 0;
    const Json pedido{{"type", "request_pair"}, {"browser", "Chrome"}};
    forjada.enviar(pedido);
    // Waiting for this notice before the other connection sends fixes the order of arrival, which
    // the comparison with ambos depends on.
    const Json avisoForjado = forjada.proxima(lf);
    real.enviar(pedido);
    const Json avisoReal = real.proxima(lr);
    for (const Json* aviso : {&avisoForjado, &avisoReal}) {
        EXPECT_EQ(aviso->value("type", ""), "pair_pending") << aviso->dump();
        EXPECT_EQ(aviso->value("expires_in_ms", 0), IntegracaoNavegador::kValidadeDoPedidoMs);
        // Six digits with no leading zero, that is 100000 to 999999, so the code keeps its length
        // if it is ever handled as a number.
        EXPECT_TRUE(QRegularExpression(u"^[1-9][0-9]{5}$"_s)
                        .match(json::formaDeTexto(aviso->value("code", Json())))
                        .hasMatch())
            << aviso->dump();
    }
    const QString codigoForjado = json::formaDeTexto(avisoForjado["code"]);
    const QString codigoReal = json::formaDeTexto(avisoReal["code"]);
    EXPECT_NE(codigoForjado, codigoReal);
    // Both sent "Chrome" and are listed as "Google Chrome": the name is normalised before it is
    // shown. The list is in order of arrival.
    const QList<PedidoDePareamento> ambos{{codigoForjado, u"Google Chrome"_s},
                                          {codigoReal, u"Google Chrome"_s}};
    EXPECT_EQ(ponte.pedidosDePareamento(), ambos);

    // Again from a connection that is waiting: refused, its request and code kept.
    const Json busy{{"type", "pair_result"}, {"ok", false}, {"error", "pair_busy"}};
    // The repeat names another browser on purpose. Had it replaced the waiting request, the list
    // would show Firefox instead of being equal to ambos.
    real.enviar(Json{{"type", "request_pair"}, {"browser", "Firefox"}});
    EXPECT_EQ(real.proxima(lr), busy);
    EXPECT_EQ(ponte.pedidosDePareamento(), ambos);
    // A request's code is only shown: sent back as a pairing code, its own or the other's, it
    // pairs nothing.
    const Json invalido{{"type", "pair_result"}, {"ok", false}, {"error", "invalid_code"}};
    for (const QString& codigo : {codigoForjado, codigoReal}) {
        forjada.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}});
        EXPECT_EQ(forjada.proxima(lf), invalido);
    }
    // An empty text, a well-formed number that is not the real code, the real code with a digit
    // added and its first five digits. The comparison must be of the whole text: a prefix or a
    // longer text confirms nothing. The second entry switches to 100001 in case the drawn code is
    // 100000.
    const QStringList errados{QString(), u"100000"_s == codigoReal ? u"100001"_s : u"100000"_s,
                              codigoReal + u'0', codigoReal.left(5)};
    for (const QString& codigo : errados)
        EXPECT_FALSE(aguardar(ponte.confirmarPareamento(codigo))) << codigo.toStdString();

    EXPECT_TRUE(aguardar(ponte.confirmarPareamento(codigoReal)));
    // The token is sent to the connection that asked, after the confirmation. clientId must match
    // the id derived from that token, the same id that revogar takes in a later test.
    const Json r = real.proxima(lr);
    EXPECT_EQ(r.value("ok", false), true) << r.dump();
    const QString token = json::formaDeTexto(r["token"]);
    EXPECT_EQ(token.size(), 22);
    EXPECT_EQ(json::formaDeTexto(r["clientId"]), IntegracaoNavegador::idDoClienteParaTeste(token));
    EXPECT_EQ(r["browser"], "Google Chrome");
    // The other request still waits, unpaired and told nothing; the same code again pairs nothing.
    EXPECT_EQ(ponte.pedidosDePareamento(), (QList<PedidoDePareamento>{{codigoForjado, u"Google Chrome"_s}}));
    EXPECT_FALSE(aguardar(ponte.confirmarPareamento(codigoReal)));
    // The expected outcome is the timeout: the loop turns for 300 ms so that a message sent by
    // mistake would have time to arrive.
    EXPECT_FALSE(girarAte([&] { return forjada.recebidas.size() > lf; }, 300));

    EXPECT_TRUE(ponte.clientes().isEmpty()) << "a client only after hello";
    // The version goes as the number 3 and is kept as the text "3", so a client that sends a
    // number is accepted like one that sends "1.2".
    real.enviar(Json{{"type", "hello"}, {"token", json::utf8(token)}, {"browser", "Chrome"}, {"version", 3}});
    const Json ola = real.proxima(lr);
    // The hello's answer also carries the site policy and the blocked list, here "perguntar" and
    // an empty array from the test's store.
    EXPECT_EQ(ola, (Json{{"type", "hello_result"},
                         {"ok", true},
                         {"config", {{"policy", "perguntar"}, {"blocked", Json::array()}}}}));
    ASSERT_EQ(ponte.clientes().size(), 1);
    EXPECT_EQ(ponte.clientes().first().versao, u"3"_s);
    // The forged connection's token-less hello gets nowhere.
    forjada.enviar(Json{{"type", "hello"}, {"token", ""}});
    EXPECT_EQ(forjada.proxima(lf),
              (Json{{"type", "hello_result"}, {"ok", false}, {"error", "invalid_token"}}));

    // After 60 s the waiting request is gone and its code confirms nothing; the connection may
    // ask again, and gets a new request.
    relogioManual->avancar(60'001);
    EXPECT_TRUE(ponte.pedidosDePareamento().isEmpty());
    EXPECT_FALSE(aguardar(ponte.confirmarPareamento(codigoForjado)));
    // "Microsoft Edg/120" holds the short form browsers use in their user agent, and must still be
    // listed as "Microsoft Edge".
    forjada.enviar(Json{{"type", "request_pair"}, {"browser", "Microsoft Edg/120"}});
    const Json outroAviso = forjada.proxima(lf);
    EXPECT_EQ(outroAviso.value("type", ""), "pair_pending");
    ASSERT_EQ(ponte.pedidosDePareamento().size(), 1);
    EXPECT_EQ(ponte.pedidosDePareamento().first().navegador, u"Microsoft Edge"_s);
    EXPECT_EQ(ponte.pedidosDePareamento().first().codigo, json::formaDeTexto(outroAviso["code"]));
}

// A process that opens connection after connection holds at most a few requests; a request
// leaves with its connection, and its place is free again.
TEST_F(IntegracaoNavegadorTeste, PendingRequestsAreFewAndLeaveWithTheirConnection) {
    IntegracaoNavegador& ponte = *ponteDoTeste;
    // The vector holds pointers because an Extensao can't be moved: growing the vector moves the
    // pointers and leaves the objects, which their handlers refer to, in place.
    std::vector<std::unique_ptr<Extensao>> muitas;
    QSet<QString> codigos;
    for (int i = 0; i < IntegracaoNavegador::kMaisPedidos; ++i) {
        muitas.push_back(std::make_unique<Extensao>(porta));
        int lidas = 0;
        muitas.back()->enviar(Json{{"type", "request_pair"}, {"browser", "Chrome"}});
        codigos << json::formaDeTexto(muitas.back()->proxima(lidas)["code"]);
    }
    // A set keeps equal codes once, so its size reaches kMaisPedidos just when no two connections
    // were given the same code. A missing code, read as the same text for several, would show here
    // too.
    EXPECT_EQ(codigos.size(), IntegracaoNavegador::kMaisPedidos) << "every code differs";
    Extensao demais(porta);
    int ld = 0;
    demais.enviar(Json{{"type", "request_pair"}, {"browser", "Chrome"}});
    EXPECT_EQ(demais.proxima(ld), (Json{{"type", "pair_result"}, {"ok", false}, {"error", "pair_busy"}}));
    // The request over the limit is refused and pushes none of the waiting ones out.
    EXPECT_EQ(ponte.pedidosDePareamento().size(), IntegracaoNavegador::kMaisPedidos);

    const QString codigoDaPrimeira = ponte.pedidosDePareamento().first().codigo;
    muitas.front()->ws->close();
    // The close travels over the loopback, so the bridge learns of it some turns of the loop
    // later; reading the list at once could still show the old count.
    EXPECT_TRUE(girarAte(
        [&] { return ponte.pedidosDePareamento().size() == IntegracaoNavegador::kMaisPedidos - 1; }));
    for (const PedidoDePareamento& p : ponte.pedidosDePareamento())
        EXPECT_NE(p.codigo, codigoDaPrimeira);
    EXPECT_FALSE(aguardar(ponte.confirmarPareamento(codigoDaPrimeira)));
    // The connection refused earlier asks again without reconnecting. A refusal leaves it open and
    // unlisted, and its new request goes to the end of the list.
    demais.enviar(Json{{"type", "request_pair"}, {"browser", "Firefox"}});
    EXPECT_EQ(demais.proxima(ld).value("type", ""), "pair_pending");
    EXPECT_EQ(ponte.pedidosDePareamento().last().navegador, u"Firefox"_s);
}

TEST_F(IntegracaoNavegadorTeste, ACodeWorksOnceExpiresAndTakesFewGuesses) {
    // One connection serves the whole test: wrong, used and expired codes are answered with
    // invalid_code and don't close it.
    Extensao e(porta);
    int lidas = 0;
    const Json invalido{{"type", "pair_result"}, {"ok", false}, {"error", "invalid_code"}};
    QString codigo = ponteDoTeste->novoCodigoPareamento();
    EXPECT_EQ(codigo.size(), 6);
    e.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}});
    EXPECT_EQ(e.proxima(lidas).value("ok", false), true);
    e.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}});
    EXPECT_EQ(e.proxima(lidas), invalido) << "a code works once";

    codigo = ponteDoTeste->novoCodigoPareamento();
    // Just past five minutes. The code was never used, so its age is the one thing that can make
    // it fail.
    relogioManual->avancar(300'001);
    e.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}});
    EXPECT_EQ(e.proxima(lidas), invalido) << "expired";

    codigo = ponteDoTeste->novoCodigoPareamento();
    // Well formed but wrong, so it counts as a real guess. If the drawn code happens to be 100000,
    // the guess becomes 100001; otherwise the first guess would pair.
    const QString errado = codigo == u"100000"_s ? u"100001"_s : u"100000"_s;
    for (int i = 0; i < IntegracaoNavegador::kTentativasDoCodigo; ++i) {
        e.enviar(Json{{"type", "pair"}, {"code", json::utf8(errado)}});
        EXPECT_EQ(e.proxima(lidas), invalido);
    }
    // The answer is the same invalid_code as for the wrong guesses, so the client can't tell from
    // it that this code was the right one.
    e.enviar(Json{{"type", "pair"}, {"code", json::utf8(codigo)}});
    EXPECT_EQ(e.proxima(lidas), invalido) << "after the guess limit the right code is void too";
}

TEST_F(IntegracaoNavegadorTeste, ARevokedTokenIsRefusedAndItsConnectionClosed) {
    Extensao e(porta);
    int lidas = 0;
    const QString token = parear(e, lidas);
    // Revoking goes by the client's id, not by its token, so the id is derived from the token
    // first.
    aguardar(ponteDoTeste->revogar(IntegracaoNavegador::idDoClienteParaTeste(token)));
    EXPECT_TRUE(girarAte([&] { return e.fechou; }, 10'000));
    // 1008 is WebSocket's close code for a policy violation; an ordinary close would give another
    // code and fail this.
    EXPECT_EQ(e.codigoDeFechamento, 1008);
    Extensao outra(porta);
    int lo = 0;
    outra.enviar(Json{{"type", "hello"}, {"token", json::utf8(token)}});
    EXPECT_EQ(outra.proxima(lo), (Json{{"type", "hello_result"}, {"ok", false}, {"error", "invalid_token"}}));
    // A failed hello leaves the connection open but unauthenticated: a tab update is answered with
    // an error and isn't taken in.
    outra.enviar(Json{{"type", "tab"}, {"title", "x"}});
    EXPECT_EQ(outra.proxima(lo), (Json{{"type", "error"}, {"message", "not_authenticated"}}));
    // Valid JSON, but an array. A message has to be an object, so this gets invalid_json, and it
    // gets it before the missing authentication is reported.
    outra.enviar(Json::array({1, 2}));
    EXPECT_EQ(outra.proxima(lo), (Json{{"type", "error"}, {"message", "invalid_json"}}));
}

// A bridge made apart from the root ends with its server: its waiting commands fail, its
// connections close and its port is free again.
TEST_F(IntegracaoNavegadorTeste, ADestroyedBridgeStopsItsServerAndFailsWhatWaited) {
    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    QString motivo;
    bool terminou = false;
    // The bridge comes in as a plain pointer because ponteDoTeste is reset while this coroutine is
    // suspended. It must not touch ponte after the wait, and doesn't: the failure is caught and
    // kept in the test's own variables.
    auto historico = [&](IntegracaoNavegador* ponte) -> QCoro::Task<> {
        try {
            co_await ponte->lerHistorico(3);
        } catch (const FalhaDoNavegador& f) {
            motivo = f.motivo;
        }
        terminou = true;
    };
    auto t = historico(ponteDoTeste.get());
    // Reading the command at the extension's end proves that it was sent and is waiting for an
    // answer when the bridge is destroyed.
    EXPECT_EQ(e.proxima(lidas).value("action", ""), "read_history");
    ponteDoTeste.reset();
    aguardar(std::move(t), 10'000);
    EXPECT_TRUE(terminou);
    // This reason is not the "browser_not_connected" of a connection that closed by itself, so a
    // caller can tell the two endings apart.
    EXPECT_EQ(motivo, u"integração encerrada"_s);
    EXPECT_TRUE(girarAte([&] { return e.fechou; }, 10'000));
    EXPECT_EQ(http(u"/health"_s, "chrome-extension://abcdef").first, 0) << "nothing answers on its port";

    // Asks for the very port of the destroyed bridge. Getting it back shows that the old listener
    // is gone, which a new port chosen by the system would not.
    IntegracaoNavegador seguinte(objetosDaRaiz());
    seguinte.porta = porta;
    aguardar(seguinte.iniciar());
    EXPECT_EQ(seguinte.portaAtual(), porta);
}

TEST_F(IntegracaoNavegadorTeste, CommandsGoToTheFirstClientAndFailOnTimeOrClose) {
    Extensao primeira(porta);
    Extensao segunda(porta);
    int l1 = 0;
    int l2 = 0;
    parear(primeira, l1, "Chrome");
    parear(segunda, l2, "Firefox");

    std::optional<QString> aba;
    bool pronto = false;
    auto ler = [&]() -> QCoro::Task<> {
        aba = co_await ponteDoTeste->lerAbaAtiva();
        pronto = true;
    };
    // A QCoro task runs at once up to its first wait, so the command has left before aguardar is
    // called. The test can therefore play the extension's part in between.
    auto t = ler();
    const Json comando = primeira.proxima(l1);
    EXPECT_EQ(comando["type"], "command");
    EXPECT_EQ(comando["action"], "read_active_tab");
    // l2 counts what the second client read while pairing; a size equal to it means nothing has
    // come since.
    EXPECT_EQ(segunda.recebidas.size(), l2) << "only the first client gets commands";
    primeira.enviar(Json{{"type", "result"}, {"id", comando["id"]}, {"ok", true}, {"title", " Página "},
                         {"url", "https://a.b/"}, {"text", "  corpo  "}, {"visual", {{"x", 1}}}});
    aguardar(std::move(t));
    ASSERT_TRUE(aba.has_value());
    // The caller gets title and text trimmed, "Página" and "corpo", while the client's own record
    // keeps the title as it was sent, spaces included.
    EXPECT_EQ(json::ler(*aba), (Json{{"title", "Página"}, {"url", "https://a.b/"}, {"text", "corpo"}, {"visual", {{"x", 1}}}}));
    EXPECT_EQ(ponteDoTeste->clientes().first().titulo, u" Página "_s);

    // Unanswered: it fails when the 12 s are up.
    bool falhou = false;
    auto agir = [&]() -> QCoro::Task<> {
        // extra is not a field the bridge passes on: the command that arrives has selector, type,
        // id and action alone.
        Json campos{{"selector", "#b"}, {"extra", 1}};
        try {
            co_await ponteDoTeste->agir(u"click"_s, std::move(campos));
        } catch (const FalhaDoNavegador& f) {
            falhou = f.motivo == u"timeout"_s;
        }
    };
    auto t2 = agir();
    const Json clique = primeira.proxima(l1);
    // The id is taken from the message itself because the test can't foretell it; the comparison
    // still requires that the field exist and that there be no others.
    EXPECT_EQ(clique, (Json{{"selector", "#b"}, {"type", "command"}, {"id", clique["id"]}, {"action", "click"}}));
    relogioManual->avancar(IntegracaoNavegador::kPrazoDoComandoMs - 1);
    // Gives a failure that came too early the chance to reach the coroutine. At one millisecond
    // below the limit it must still be waiting, and the next millisecond ends it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(falhou);
    relogioManual->avancar(1);
    aguardar(std::move(t2));
    EXPECT_TRUE(falhou);
    // A late answer still updates the tab.
    primeira.enviar(Json{{"type", "result"}, {"id", clique["id"]}, {"ok", true}, {"url", "https://tarde/"}});
    EXPECT_TRUE(girarAte([this] { return ponteDoTeste->clientes().first().url == u"https://tarde/"_s; }));

    // A command whose connection closes fails at once.
    QString motivo;
    auto historico = [&]() -> QCoro::Task<> {
        try {
            co_await ponteDoTeste->lerHistorico(0);
        } catch (const FalhaDoNavegador& f) {
            motivo = f.motivo;
        }
    };
    auto t3 = historico();
    // Zero days asked for becomes 7 in the command, while a request for 3 is sent as 3 in the next
    // test.
    EXPECT_EQ(primeira.proxima(l1)["days"], 7);
    primeira.ws->close();
    aguardar(std::move(t3), 10'000);
    EXPECT_EQ(motivo, u"browser_not_connected"_s);
    // The second client now takes the commands.
    EXPECT_TRUE(girarAte([this] { return ponteDoTeste->clientes().size() == 1; }));
    EXPECT_EQ(ponteDoTeste->clientes().first().nome, u"Firefox"_s);
}

TEST_F(IntegracaoNavegadorTeste, TheScreenshotCeilingAndTheHistoryCap) {
    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    // One whole round: start the capture, read the command, answer with this data URL under the
    // command's id, and return what the caller got. No value means that the bridge refused the
    // answer.
    auto capturar = [&](const QString& dataUrl) {
        std::optional<QByteArray> bytes;
        // The closure is named: a coroutine reads its captures through it after the first wait.
        auto corpo = [&]() -> QCoro::Task<> { bytes = co_await ponteDoTeste->capturarAbaAtiva(); };
        auto t = corpo();
        const Json c = e.proxima(lidas);
        e.enviar(Json{{"type", "result"}, {"id", c["id"]}, {"ok", true}, {"dataUrl", json::utf8(dataUrl)}});
        aguardar(std::move(t));
        return bytes;
    };
    const QString png = u"data:image/png;base64,"_s;
    // The ceiling counts decoded bytes, not the longer base64 text: exactly kMaximoDaCaptura
    // passes and one more byte doesn't. The content is just the letter p, so the bridge itself
    // doesn't ask for a real image.
    const auto cheio = capturar(png + QString::fromLatin1(QByteArray(IntegracaoNavegador::kMaximoDaCaptura, 'p').toBase64()));
    ASSERT_TRUE(cheio.has_value());
    EXPECT_EQ(cheio->size(), IntegracaoNavegador::kMaximoDaCaptura);
    EXPECT_FALSE(capturar(png + QString::fromLatin1(QByteArray(IntegracaoNavegador::kMaximoDaCaptura + 1, 'p').toBase64())));
    // The prefix with nothing after it gives no value rather than an empty capture, and another
    // image type is refused whatever its content.
    EXPECT_FALSE(capturar(png));
    EXPECT_FALSE(capturar(u"data:image/jpeg;base64,"_s + QString::fromLatin1(QByteArray("x").toBase64())));

    QList<ItemDoHistorico> itens;
    auto corpo = [&]() -> QCoro::Task<> { itens = co_await ponteDoTeste->lerHistorico(3); };
    auto t = corpo();
    const Json c = e.proxima(lidas);
    EXPECT_EQ(c["days"], 3);
    Json lista = Json::array();
    // 500 items go in and the first 300 come out, so the last one kept has title 299. It was sent
    // as a number and comes back as text.
    for (int i = 0; i < 500; ++i) lista.push_back(Json{{"title", i}, {"domain", "d"}, {"time", i}});
    e.enviar(Json{{"type", "result"}, {"id", c["id"]}, {"ok", true}, {"items", lista}});
    aguardar(std::move(t));
    EXPECT_EQ(itens.size(), 300);
    EXPECT_EQ(itens.last().titulo, u"299"_s);
}

TEST_F(IntegracaoNavegadorTeste, TheExecutorsCaptureIsACompactImageInTheLibrary) {
    Ferramentas& executor = apoio::executorDeTeste();
    // Fills the executor's browser functions with ones that work through this bridge; the capture
    // below is asked of the executor and still reaches the extension.
    integracao_navegador::ligarAoExecutor(executor, *ponteDoTeste);
    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    auto capturar = [&](const QByteArray& conteudo) {
        std::optional<QString> resposta;
        auto corpo = [&]() -> QCoro::Task<> { resposta = co_await executor.capturarAbaAtiva(); };
        auto t = corpo();
        const Json c = e.proxima(lidas);
        EXPECT_EQ(c.value("action", ""), "capture_screenshot");
        e.enviar(Json{{"type", "result"},
                      {"id", c["id"]},
                      {"ok", true},
                      {"dataUrl", "data:image/png;base64," + conteudo.toBase64().toStdString()}});
        aguardar(std::move(t));
        return resposta;
    };

    // A wide page with a transparent corner, as a screen of a large display sends it.
    QImage aba(2'400, 1'200, QImage::Format_ARGB32);
    aba.fill(QColor(20, 90, 200));
    // Alpha 0 over black. If the alpha were merely dropped this corner would turn black in the
    // JPEG, which has no transparency, so the colour read later shows whether it was laid over
    // white.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) aba.setPixel(x, y, qRgba(0, 0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(aba.save(&buffer, "PNG"));

    const std::optional<QString> resposta = capturar(png);
    ASSERT_TRUE(resposta.has_value());
    const Json j = json::ler(*resposta);
    ASSERT_TRUE(j.is_object()) << resposta->toStdString();
    EXPECT_EQ(j.size(), 3u) << "exactly path, mime and bytes";
    EXPECT_EQ(j.value("mime", ""), "image/jpeg");
    const QFileInfo arquivo(json::formaDeTexto(j.value("path", Json())));
    ASSERT_TRUE(arquivo.isFile());
    EXPECT_EQ(arquivo.absoluteDir().dirName(), u"imagens"_s);
    EXPECT_TRUE(QRegularExpression(u"^[0-9]+-[0-9a-f]{12}\\.jpg$"_s).match(arquivo.fileName()).hasMatch())
        << arquivo.fileName().toStdString();
    // The default of -1 can't be a file's size, so a missing field fails instead of matching an
    // empty file.
    EXPECT_EQ(j.value("bytes", qint64(-1)), arquivo.size());
    // 716,800 is 700 × 1,024 bytes.
    EXPECT_LE(arquivo.size(), 716'800);
    const QImage guardada(arquivo.absoluteFilePath(), "JPEG");
    ASSERT_FALSE(guardada.isNull());
    // The factor is 1,920 / 2,400 = 0.8, which takes the height from 1,200 to 960 and the
    // 100-pixel clear corner to 80. The pixel at (10, 10) is thus well inside that corner.
    EXPECT_EQ(guardada.size(), QSize(1'920, 960)) << "the longer side is brought to 1,920";
    const QColor canto = guardada.pixelColor(10, 10);
    // Above 240 instead of exactly 255, because JPEG is lossy and may shift a plain white a
    // little.
    EXPECT_GT(canto.red(), 240) << "transparency becomes white";
    EXPECT_GT(canto.green(), 240);

    // Bytes that are no image leave nothing: no answer and no new file.
    const qsizetype antes = arquivo.absoluteDir().entryList(QDir::Files).size();
    // 64 bytes are far below the ceiling, and the bridge would pass them on; it is the executor's
    // side, which has to decode the image, that gives no answer.
    EXPECT_FALSE(capturar(QByteArray(64, 'p')).has_value());
    EXPECT_EQ(arquivo.absoluteDir().entryList(QDir::Files).size(), antes);
    // The executor isn't owned by this test, while the bridge dies in TearDown. The functions that
    // reach the bridge are cleared so that none is called after it is gone.
    executor.lerAbaAtiva = nullptr;
    executor.agirNoNavegador = nullptr;
    executor.capturarAbaAtiva = nullptr;
}

TEST_F(IntegracaoNavegadorTeste, AnExtensionCannotOpenTheSitePolicy) {
    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    e.enviar(Json{{"type", "site_policy"}, {"policy", "todos"}});
    // Works as a marker. Frames are handled in order, so once this title shows, the policy message
    // before it has been dealt with and the checks below aren't made too early.
    e.enviar(Json{{"type", "tab"}, {"title", "depois"}});
    EXPECT_TRUE(girarAte([this] { return ponteDoTeste->clientes().first().titulo == u"depois"_s; }));
    EXPECT_NE(servicos::store().politicaSitesNavegador(), u"todos"_s);
    EXPECT_EQ(e.recebidas.size(), lidas) << "no configuration was pushed";
    // A blank name falls back to "Navegador", and "Mozilla Safari" is listed as "Safari", without
    // the word before it.
    EXPECT_EQ(IntegracaoNavegador::normalizarNavegadorParaTeste(u"  "_s), u"Navegador"_s);
    EXPECT_EQ(IntegracaoNavegador::normalizarNavegadorParaTeste(u"Mozilla Safari"_s), u"Safari"_s);
}

// An extension whose socket lives on a thread of its own, so that building, masking and
// sending its 16 MiB frames never runs on the interface thread the test measures.
class ExtensaoAparte {
public:
    explicit ExtensaoAparte(quint16 porta) {
        _linha.start();
        _contexto.moveToThread(&_linha);
        // The socket is created by a call queued to the new thread, because a QObject belongs to
        // the thread that creates it. The constructor then waits for _conectado, so a caller never
        // sends on a socket that isn't open.
        noFio([this, porta] {
            _ws = new QWebSocket(u"chrome-extension://abcdef"_s);
            QObject::connect(_ws, &QWebSocket::textMessageReceived, _ws, [this](const QString& t) {
                // Runs on the extension's thread, while proxima and quantas read the list from the
                // test's thread; hence the lock.
                const QMutexLocker trava(&_trava);
                _recebidas << json::ler(t);
            });
            QObject::connect(_ws, &QWebSocket::connected, _ws, [this] { _conectado = true; });
            _ws->open(QUrl(u"ws://127.0.0.1:"_s + QString::number(porta) + u"/ws"_s));
        });
        EXPECT_TRUE(girarAte([this] { return _conectado.load(); }, 10'000));
    }
    ~ExtensaoAparte() {
        QThread* aqui = QThread::currentThread();
        // The socket has to be deleted on its own thread, and an object can be moved to another
        // thread just from the one it lives on, so both are done there. The call blocks until
        // then, and it must come from another thread than _linha or it would wait for itself. Only
        // afterwards may the loop be stopped.
        QMetaObject::invokeMethod(
            &_contexto,
            [this, aqui] {
                delete _ws;
                _contexto.moveToThread(aqui);
            },
            Qt::BlockingQueuedConnection);
        _linha.quit();
        _linha.wait();
    }
    // Sends what `montar` builds, built and sent on the extension's thread.
    void enviar(std::function<Json()> montar) {
        // Returns before anything is built. montar runs later on the other thread, so it must own
        // what it uses: the callers capture by value.
        noFio([this, montar = std::move(montar)] {
            _ws->sendTextMessage(QString::fromStdString(json::compacto(montar())));
        });
    }
    Json proxima(int& lidas) {
        EXPECT_TRUE(girarAte([&] { return quantas() > lidas; }, 30'000));
        // Taken after the wait, not around it: quantas locks the same mutex, which isn't
        // recursive, and the receiving thread needs it to add messages.
        const QMutexLocker trava(&_trava);
        return _recebidas.size() > lidas ? _recebidas.at(lidas++) : Json();
    }
    int quantas() {
        const QMutexLocker trava(&_trava);
        return int(_recebidas.size());
    }

private:
    void noFio(std::function<void()> f) {
        // Queued calls to the same object run in the order they were made, so frames leave in the
        // order of the calls to enviar.
        QMetaObject::invokeMethod(&_contexto, std::move(f), Qt::QueuedConnection);
    }

    QThread _linha;
    QObject _contexto;
    QWebSocket* _ws = nullptr;
    std::atomic<bool> _conectado{false};
    QMutex _trava;
    QList<Json> _recebidas;
};

// Measures of the interface thread run alone (the suite's name ends in "SemTravar").
class IntegracaoNavegadorSemTravar : public IntegracaoNavegadorTeste {};

TEST_F(IntegracaoNavegadorSemTravar, SixteenMebibyteFramesAreReadOffTheInterfaceThreadInOrder) {
    ExtensaoAparte e(porta);
    int lidas = 0;
    const QString codigo = ponteDoTeste->novoCodigoPareamento();
    e.enviar(
        [codigo] { return Json{{"type", "pair"}, {"code", json::utf8(codigo)}, {"browser", "Chrome"}}; });
    const Json par = e.proxima(lidas);
    ASSERT_EQ(par.value("ok", false), true) << par.dump();
    const std::string token = par.value("token", "");
    e.enviar([token] { return Json{{"type", "hello"}, {"token", token}, {"browser", "Chrome"}}; });
    ASSERT_EQ(e.proxima(lidas).value("ok", false), true);

    // Room left in a 16 MiB frame once its other fields are in.
    const auto enchimento = [](std::size_t usado) {
        return std::string(16 * 1024 * 1024 - usado - 4096, 'e');
    };
    const QByteArray png(IntegracaoNavegador::kMaximoDaCaptura, 'p');
    const std::string dataUrl = "data:image/png;base64," + png.toBase64().toStdString();
    const std::string texto = std::string(15 * 1024 * 1024, 't') + "fim";

    {
        // The whole largest capture, then the rest of the frame padded.
        std::optional<QByteArray> bytes;
        auto corpo = [&]() -> QCoro::Task<> {
            bytes = co_await ponteDoTeste->capturarAbaAtiva();
        };
        auto t = corpo();
        const Json c = e.proxima(lidas);
        ASSERT_EQ(c.value("action", ""), "capture_screenshot");
        // Starts after the command has been read, so pairing isn't measured, just the arrival of
        // the big frame.
        apoio::VigiaDaInterface vigia;
        e.enviar([id = c["id"], dataUrl, enchimento] {
            return Json{{"type", "result"},
                        {"id", id},
                        {"ok", true},
                        {"dataUrl", dataUrl},
                        {"resto", enchimento(dataUrl.size())}};
        });
        aguardar(std::move(t), 60'000);
        // Puts the figure in the test's report even when it passes, so a slow drift towards the
        // limit can be seen.
        RecordProperty("maior_retencao_captura_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, png);
    }
    {
        // A tab of 15 MiB of text, with a tab update and a late answer queued behind it: the
        // update lands after the big frame and before the next one, as they were sent.
        std::optional<QString> aba;
        auto corpo = [&]() -> QCoro::Task<> { aba = co_await ponteDoTeste->lerAbaAtiva(); };
        auto t = corpo();
        const Json c = e.proxima(lidas);
        ASSERT_EQ(c.value("action", ""), "read_active_tab");
        apoio::VigiaDaInterface vigia;
        e.enviar([id = c["id"], texto, enchimento] {
            return Json{{"type", "result"},
                        {"id", id},
                        {"ok", true},
                        {"title", "grande"},
                        {"url", "https://a/"},
                        {"text", texto},
                        {"resto", enchimento(texto.size())}};
        });
        e.enviar([] { return Json{{"type", "tab"}, {"title", "depois"}, {"url", "https://b/"}}; });
        aguardar(std::move(t), 60'000);
        // The read may resume its caller before the queued update has been handled, so the update
        // is waited for separately.
        EXPECT_TRUE(girarAte(
            [this] { return ponteDoTeste->clientes().first().titulo == u"depois"_s; }));
        RecordProperty("maior_retencao_aba_ms", int(vigia.maiorRetencaoMs()));
        EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
            << vigia.resumo().toStdString();
        ASSERT_TRUE(aba.has_value());
        // Parsing 15 MiB here holds the interface thread itself, so it comes after the measure has
        // been read and checked.
        const Json j = json::ler(*aba);
        EXPECT_EQ(j.value("title", ""), "grande");
        EXPECT_EQ(j.value("text", "").size(), texto.size());
        EXPECT_EQ(ponteDoTeste->clientes().first().url, u"https://b/"_s);
    }
}

// Small frames could overtake a large one that a worker is still reading, and the closing could
// remove the client before its answer is in. This pins down the order for both.
TEST_F(IntegracaoNavegadorTeste, FramesBehindALargeOneKeepTheirOrderAndTheClosingComesLast) {
    Extensao e(porta);
    int lidas = 0;
    parear(e, lidas);
    std::optional<QString> aba;
    auto corpo = [&]() -> QCoro::Task<> { aba = co_await ponteDoTeste->lerAbaAtiva(); };
    auto t = corpo();
    const Json c = e.proxima(lidas);
    // A tab update, then the answer big enough for a worker, then small frames, then the
    // closing: the answer still arrives, the tab ends as the last frame left it.
    e.enviar(Json{{"type", "tab"}, {"title", "um"}});
    e.enviar(Json{{"type", "result"},
                  {"id", c["id"]},
                  {"ok", true},
                  {"title", "dois"},
                  {"text", std::string(IntegracaoNavegador::kQuadroPequeno + 1, 'x')}});
    e.enviar(Json{{"type", "tab"}, {"title", "tres"}});
    e.enviar(Json{{"type", "tab"}, {"title", "quatro"}});
    QList<QString> titulos;
    // Declared after titulos, so it is destroyed first and cuts the connection. The bridge lives
    // on until TearDown and could otherwise emit mudou into a list that no longer exists.
    QObject ouvinte;
    QObject::connect(ponteDoTeste.get(), &IntegracaoNavegador::mudou, &ouvinte, [&] {
        const auto cs = ponteDoTeste->clientes();
        // mudou can come more than once for the same title, so a repeat of the last one is skipped
        // and the list holds changes alone.
        if (!cs.isEmpty() && cs.first().titulo && (titulos.isEmpty() || titulos.last() != *cs.first().titulo))
            titulos << *cs.first().titulo;
    });
    // Closes with the frames still unread: the test hasn't turned the event loop since sending
    // them, so all four titles and the closing are handled during the waits below.
    e.ws->close();
    aguardar(std::move(t), 30'000);
    ASSERT_TRUE(aba.has_value()) << "the answer sent before the closing is read";
    EXPECT_EQ(json::ler(*aba).value("title", ""), "dois");
    EXPECT_TRUE(girarAte([this] { return ponteDoTeste->clientes().isEmpty(); }));
    EXPECT_EQ(titulos, (QList<QString>{u"um"_s, u"dois"_s, u"tres"_s, u"quatro"_s}));
}

} // namespace
