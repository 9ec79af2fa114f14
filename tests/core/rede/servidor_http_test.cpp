/*
 * Drives an HTTP server and a scripted fake server over real loopback sockets, with Qt clients,
 * curl processes and raw sockets at the other end. Servers and Qt clients share the test thread,
 * so waits go through apoio::girarAte, which turns the event loop until a condition holds or time
 * runs out; a long blocking call here would stall the very server it waits for. Deadline tests
 * install RelogioManual before connecting, stop one millisecond short of a limit and then cross
 * it. Requests that an ordinary client would not produce are written as bytes through
 * conversaCrua, ClienteDe or POSIX sockets.
 */
#include "core/rede/servidor_http.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QWebSocket>

#include <QScopeGuard>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using apoio::Pedaco;
using apoio::Roteiro;
using apoio::ServidorSimulado;
using servidor_http::PedidoAoServidorHttp;
using servidor_http::RespostaDoServidorHttp;
using servidor_http::ServidorHttp;

namespace {

// status stays 0 when no HTTP status arrived, because toInt() on an invalid attribute yields 0;
// erro then tells how the transfer failed.
struct Resultado {
    int status = 0;
    QByteArray corpo;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
};

// Turns the loop until the reply ends, then copies status, body and error out before
// deleteLater(), so the caller holds plain values. Qt also reports 4xx and 5xx answers through
// error(), so tests of refusals compare status instead.
Resultado pedir(QNetworkAccessManager& rede, const QString& url, const QByteArray& metodo = "GET",
                const QByteArray& corpo = {}, const QList<QPair<QByteArray, QByteArray>>& cabecalhos = {}) {
    QNetworkRequest req{QUrl(url)};
    for (const auto& [n, v] : cabecalhos)
        req.setRawHeader(n, v);
    QNetworkReply* r = rede.sendCustomRequest(req, metodo, corpo);
    EXPECT_TRUE(apoio::girarAte([r] { return r->isFinished(); }));
    Resultado res{r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll(), r->error()};
    r->deleteLater();
    return res;
}

// codigo carries curl's exit status, which tests compare with 0, with 18 for a partial transfer
// and with 28 for a timeout.
struct SaidaDoCurl {
    int codigo = -1;
    QByteArray saida;
};

// curl is a real client from outside Qt; run it without blocking the event loop the server needs.
SaidaDoCurl curl(const QStringList& argumentos) {
    QProcess p;
    // -sS hides the progress meter but keeps error messages, and those go to standard error, so
    // saida holds just the response and any -w text.
    p.start(QStringLiteral("curl"), QStringList{"-sS"} + argumentos);
    EXPECT_TRUE(p.waitForStarted());
    // The process end is noticed by the same loop that serves curl's request, so both advance
    // during this wait of up to 20 seconds.
    EXPECT_TRUE(apoio::girarAte([&p] { return p.state() == QProcess::NotRunning; }, 20'000));
    return {p.exitCode(), p.readAllStandardOutput()};
}

// A raw socket for requests no well-behaved client sends.
QByteArray conversaCrua(quint16 porta, const QByteArray& enviar, std::function<void()> depoisDeEnviar = {}) {
    // Returns what arrived until the server closed the connection or five seconds passed. Nothing
    // here closes the socket earlier, so an answer that leaves the connection open costs the full
    // wait.
    QTcpSocket s;
    bool conectou = false;
    QByteArray recebido;
    QObject::connect(&s, &QTcpSocket::connected, [&] { conectou = true; });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { recebido += s.readAll(); });
    s.connectToHost(QHostAddress::LocalHost, porta);
    EXPECT_TRUE(apoio::girarAte([&] { return conectou; }));
    s.write(enviar);
    if (depoisDeEnviar) {
        // A predicate that never holds turns girarAte into a pause that still serves sockets.
        apoio::girarAte([] { return false; }, 50); // let the server read what was sent
        depoisDeEnviar();
    }
    apoio::girarAte([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5'000);
    // Bytes still buffered in the socket after the close are appended here, so the tail of the
    // answer is not lost.
    recebido += s.readAll();
    return recebido;
}

} // namespace

// Registers the common routes, starts listening and builds base from the port obtained. Each test
// gets its own servidor, so limits, checks and extra routes set in one test do not reach the next.
class ServidorHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        servidor.rota("GET", QStringLiteral("/eco"),
                      [](const PedidoAoServidorHttp& p, RespostaDoServidorHttp* r) {
                          // Header names are asked for in lower case here and in the token checks,
                          // while clients send X-Pedido or Authorization, so the lookup has to
                          // match across case.
                          r->definirCabecalho("X-Eco", p.cabecalho("x-pedido"));
                          r->responder(200, "caminho=" + p.caminho.toUtf8() +
                                                ";q=" + p.consulta.queryItemValue("q").toUtf8());
                      });
        servidor.rota("POST", QStringLiteral("/corpo"),
                      [](const PedidoAoServidorHttp& p, RespostaDoServidorHttp* r) {
                          // The size shows that the whole body came and the first 16 bytes show
                          // its content: "abcde" gives "5:abcde".
                          r->responder(201, QByteArray::number(p.corpo.size()) + ":" + p.corpo.left(16));
                      });
        // The shorter prefix is registered before the longer one, so "/a/b/c" reaching the "longo"
        // handler cannot come from taking the first match.
        servidor.rotaPrefixo(
            "*", QStringLiteral("/a/"),
            [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) { r->responder(200, "curto"); });
        servidor.rotaPrefixo(
            "*", QStringLiteral("/a/b/"),
            [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) { r->responder(200, "longo"); });
        servidor.rota("GET", QStringLiteral("/depois"),
                      [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) {
                          // QPointer turns null if the response is destroyed before the delayed
                          // call runs; the lambda then answers nothing instead of using a dead
                          // pointer.
                          QPointer<RespostaDoServidorHttp> alvo(r);
                          relogio::depois(0, r, [alvo] {
                              if (alvo) alvo->responder(200, "mais tarde");
                          });
                      });
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that is not listening.
        ASSERT_TRUE(servidor.ouvir());
        base = QStringLiteral("http://127.0.0.1:%1").arg(servidor.porta());
    }

    // Members are destroyed in reverse order, so rede and its client connections go before the
    // server does.
    ServidorHttp servidor;
    QNetworkAccessManager rede;
    QString base;
};

TEST_F(ServidorHttpTest, RoutesByMethodPathAndLongestPrefix) {
    struct Caso {
        const char* nome;
        QString caminho;
        QByteArray metodo;
        int status;
        QByteArray corpo;
    };
    // %C3%A1 is the UTF-8 percent-encoding of á, and the handler must see it decoded. A known path
    // with the wrong method gets the same 404 and body as an unknown path, not a 405.
    const QList<Caso> casos = {
        {"exact path with query and header", "/eco?q=ol%C3%A1", "GET", 200, "caminho=/eco;q=olá"},
        {"percent-decoded path", "/a/x%20y", "GET", 200, "curto"},
        {"longest prefix wins", "/a/b/c", "DELETE", 200, "longo"},
        {"wrong method", "/eco", "POST", 404, R"({"erro":"nao_encontrado"})"},
        {"unknown path", "/nada", "GET", 404, R"({"erro":"nao_encontrado"})"},
        {"handler answers later", "/depois", "GET", 200, "mais tarde"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Resultado r = pedir(rede, base + c.caminho, c.metodo, {}, {{"X-Pedido", "abc"}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.corpo, c.corpo);
    }
}

TEST_F(ServidorHttpTest, KeepsAliveAcrossRequestsAndReadsBodies) {
    // curl reuses one connection for both URLs; the body of the POST comes whole.
    const QByteArray corpo(100'000, 'x');
    // --next starts a fresh set of options, so the second URL is a plain GET and -w applies to it
    // alone. num_connects counts the connections opened for that transfer, so the final 0 shows
    // that the first one was reused.
    const SaidaDoCurl s = curl({"-X", "POST", "--data-binary", QString::fromLatin1(corpo), base + "/corpo",
                                "--next", base + "/eco?q=2", "-w", " %{num_connects}"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.saida, "100000:xxxxxxxxxxxxxxxxcaminho=/eco;q=2 0");
}

TEST_F(ServidorHttpTest, RefusesTooLargeBodiesUnauthorisedAndExcessConnections) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 1000;
    servidor.definirLimites(limites);
    // The limit is inclusive: 1001 bytes are refused and 1000 pass.
    EXPECT_EQ(pedir(rede, base + "/corpo", "POST", QByteArray(1001, 'y')).status, 413);
    EXPECT_EQ(pedir(rede, base + "/corpo", "POST", QByteArray(1000, 'y')).status, 201);

    servidor.definirVerificacao(
        [](const PedidoAoServidorHttp& p) { return p.cabecalho("authorization") == "Bearer certo"; });
    EXPECT_EQ(pedir(rede, base + "/eco").status, 401);
    EXPECT_EQ(pedir(rede, base + "/eco", "GET", {}, {{"Authorization", "Bearer certo"}}).status, 200);

    // The client's kept-alive connections go first, so the one slot is the occupant's.
    rede.clearConnectionCache();
    // The server learns of the closed connections as the loop turns, so the count has to reach 0
    // before the limit drops to one.
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 0; }));
    limites.conexoesMaximas = 1;
    servidor.definirLimites(limites);
    // The slot is held by a trusted connection (one that was served and is kept alive): a
    // silent one would give way to the newcomer.
    QTcpSocket ocupante;
    QByteArray doOcupante;
    QObject::connect(&ocupante, &QTcpSocket::readyRead, [&] { doOcupante += ocupante.readAll(); });
    ocupante.connectToHost(QHostAddress::LocalHost, servidor.porta());
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 1; }));
    // HTTP/1.1 keeps a connection open unless told otherwise, so the occupant still holds the slot
    // after its answer.
    ocupante.write("GET /eco HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer certo\r\n\r\n");
    ASSERT_TRUE(apoio::girarAte([&] { return doOcupante.contains("caminho=/eco"); }));
    // This request carries no token, yet 503 is expected and not 401: the lack of a slot decides
    // before authorisation does.
    const QByteArray resposta = conversaCrua(servidor.porta(), "GET /eco HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 503 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, MalformedRequestGets400) {
    // These words do not form a method, target and HTTP version, so the head cannot be parsed; it
    // must still be answered, not just dropped.
    const QByteArray resposta = conversaCrua(servidor.porta(), "NOT HTTP AT ALL\r\n\r\n");
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 400 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, SlowRequestGets408WhenItsDeadlinePasses) {
    // Installed before the client connects, so the request's deadline is measured on the clock
    // that the test moves.
    auto& manual = relogio::RelogioManual::instalar();
    servidor_http::LimitesDoServidorHttp limites;
    limites.prazoPedidoMs = 30'000;
    // The head's own (shorter) deadline is not what this request meets.
    limites.prazoCabecaMs = 0;
    servidor.definirLimites(limites);
    // The head lacks its closing blank line, so the request stays incomplete and a deadline has to
    // end it. The first step stops at 29,999 ms, the pause lets the loop run, and the last
    // millisecond reaches the limit of 30,000.
    const QByteArray resposta = conversaCrua(servidor.porta(), "GET /eco HTTP/1.1\r\nHost: x\r\n", [&] {
        manual.avancar(29'999);
        apoio::girarAte([] { return false; }, 50);
        manual.avancar(1);
    });
    relogio::RelogioManual::desinstalar();
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 408 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, WebSocketUpgradeIsHandedOverAndChecked) {
    // Grows by one for each upgrade handed over, so a size still at 1 at the end shows that the
    // second client never reached the handler.
    QList<QWebSocket*> aceitos;
    servidor.rotaWebSocket(QStringLiteral("/ws"), [&](QWebSocket* s) {
        aceitos.append(s);
        QObject::connect(s, &QWebSocket::textMessageReceived, s,
                         [s](const QString& m) { s->sendTextMessage(u"eco:"_qs + m); });
    });
    // This is the same hook that guards ordinary requests; for an upgrade it reads the token from
    // the query of the handshake URL.
    servidor.definirVerificacao(
        [](const PedidoAoServidorHttp& p) { return p.consulta.queryItemValue("token") == "t1"; });

    QWebSocket cliente;
    QString recebida;
    QObject::connect(&cliente, &QWebSocket::textMessageReceived, [&](const QString& m) { recebida = m; });
    // Sending waits for the connected signal, since a text message can go out only once the
    // handshake is complete.
    QObject::connect(&cliente, &QWebSocket::connected, [&] { cliente.sendTextMessage(u"oi"_qs); });
    cliente.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=t1").arg(servidor.porta())));
    ASSERT_TRUE(apoio::girarAte([&] { return !recebida.isEmpty(); }));
    EXPECT_EQ(recebida, u"eco:oi"_qs);
    EXPECT_EQ(aceitos.size(), 1);

    QWebSocket intruso;
    bool falhou = false;
    // error names both a getter and a signal in QWebSocket, so qOverload picks the signal. Either
    // this or disconnected ends the wait, whichever way the refused handshake shows itself.
    QObject::connect(&intruso, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&] { falhou = true; });
    QObject::connect(&intruso, &QWebSocket::disconnected, [&] { falhou = true; });
    intruso.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=errado").arg(servidor.porta())));
    ASSERT_TRUE(apoio::girarAte([&] { return falhou; }));
    EXPECT_NE(intruso.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(aceitos.size(), 1);
    cliente.close();
}

// Tests the scripted fake itself: a test assigns a Roteiro to a method and path, sends requests to
// simulado.url() and then reads back what pedidos() recorded. No SetUp is needed, as the fake is
// used straight after construction.
class ServidorSimuladoTest : public ::testing::Test {
protected:
    ServidorSimulado simulado;
    QNetworkAccessManager rede;
};

TEST_F(ServidorSimuladoTest, AnswersScriptsAndRecordsEveryRequest) {
    simulado.roteirizar("POST", u"/zu/me"_qs, Roteiro::json(200, R"({"id":"u1"})"));
    // A sequence gives its answers in order and then repeats the last one: the three requests
    // below get 503, 200 and 200.
    simulado.roteirizarEmSequencia("GET", u"/zu/fila"_qs,
                                   {Roteiro::json(503, "{}"), Roteiro::json(200, "[]")});
    const Resultado a = pedir(rede, simulado.url() + "/zu/me?x=1", "POST", R"({"a":1})",
                              {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.corpo, R"({"id":"u1"})");
    EXPECT_EQ(pedir(rede, simulado.url() + "/zu/fila").status, 503);
    EXPECT_EQ(pedir(rede, simulado.url() + "/zu/fila").status, 200);
    EXPECT_EQ(pedir(rede, simulado.url() + "/zu/fila").status, 200);
    EXPECT_EQ(pedir(rede, simulado.url() + "/zu/outro").status, 404);

    // The request to the unscripted path is recorded too, although it got a 404: 1 + 3 + 1 makes
    // 5.
    ASSERT_EQ(simulado.pedidos().size(), 5);
    const apoio::PedidoGravado& p = simulado.pedidos().first();
    EXPECT_EQ(p.metodo, "POST");
    // Path and query are stored apart, the query without its question mark: "/zu/me?x=1" becomes
    // "/zu/me" and "x=1".
    EXPECT_EQ(p.caminho, u"/zu/me"_qs);
    EXPECT_EQ(p.consulta, u"x=1"_qs);
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer k");
    EXPECT_EQ(p.corpo, R"({"a":1})");
    EXPECT_EQ(simulado.pedidosEm(u"/zu/fila"_qs).size(), 3);
}

TEST_F(ServidorSimuladoTest, SseChunksArriveInOrderWithTheirDelays) {
    auto& manual = relogio::RelogioManual::instalar();
    // The delay comes before each event, the first included, so event n is due at n × 1000 ms on
    // the manual clock.
    simulado.roteirizar("GET", u"/sse"_qs,
                        Roteiro::eventos({R"({"n":1})", R"({"n":2})", R"({"n":3})", "[DONE]"}, 1000));
    QNetworkReply* r = rede.get(QNetworkRequest(QUrl(simulado.url() + "/sse")));
    QByteArray recebido;
    QObject::connect(r, &QNetworkReply::readyRead, [&] { recebido += r->readAll(); });
    // Waiting for the status shows that the request was served and its head sent before the clock
    // moves, while the events are still held back.
    ASSERT_TRUE(
        apoio::girarAte([&] { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }));
    EXPECT_TRUE(recebido.isEmpty());
    for (int n = 1; n <= 3; ++n) {
        // Each round stops 1 ms short and gives an early event 30 ms of real time to show up. For
        // n = 2, one event must be there at 1,999 ms and two at 2,000.
        manual.avancar(999);
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(recebido.count("data: "), n - 1) << "event " << n << " came early";
        manual.avancar(1);
        ASSERT_TRUE(apoio::girarAte([&] { return recebido.count("data: ") == n; })) << "event " << n;
    }
    EXPECT_EQ(recebido, "data: {\"n\":1}\n\ndata: {\"n\":2}\n\ndata: {\"n\":3}\n\n");
    // The fourth delay releases "[DONE]", after which the reply finishes without an error: the end
    // of the script is also the regular end of the response.
    manual.avancar(1000);
    ASSERT_TRUE(apoio::girarAte([&] { return r->isFinished(); }));
    EXPECT_EQ(r->error(), QNetworkReply::NoError);
    EXPECT_TRUE(recebido.endsWith("data: [DONE]\n\n"));
    EXPECT_EQ(r->header(QNetworkRequest::ContentTypeHeader).toString(), u"text/event-stream"_qs);
    r->deleteLater();
    relogio::RelogioManual::desinstalar();
}

TEST_F(ServidorSimuladoTest, SseWithCurlAsARealClient) {
    // Runs on the real clock, 20 ms per event. -N turns off curl's output buffering.
    simulado.roteirizar("GET", u"/sse"_qs, Roteiro::eventos({"a", "b", "c"}, 20));
    const SaidaDoCurl s = curl({"-N", simulado.url() + "/sse"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.saida, "data: a\n\ndata: b\n\ndata: c\n\n");
}

TEST_F(ServidorSimuladoTest, HeldHeadTimesOutAClientWithAShorterLimit) {
    auto& manual = relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::json(200, "{}");
    // Holds back the status line and headers, so until 5000 ms the client has no status to read.
    lento.segurarCabecaMs = 5000;
    simulado.roteirizar("GET", u"/lento"_qs, lento);
    // The client's own limit runs on the same clock, as the transports' limits do.
    QNetworkReply* r = rede.get(QNetworkRequest(QUrl(simulado.url() + "/lento")));
    // 1000 ms is well before the 5000 ms of the held head, so the abort comes first.
    relogio::depois(1000, r, [r] { r->abort(); });
    // The clock may move only once the fake has recorded the request; otherwise the abort could
    // hit one that never reached it.
    ASSERT_TRUE(apoio::girarAte([&] { return simulado.pedidos().size() == 1; }));
    manual.avancar(1000);
    ASSERT_TRUE(apoio::girarAte([&] { return r->isFinished(); }));
    EXPECT_EQ(r->error(), QNetworkReply::OperationCanceledError);
    // No valid status means the abort came before any head, not halfway through a body.
    EXPECT_FALSE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    r->deleteLater();
    relogio::RelogioManual::desinstalar();

    // And a client from outside with a real timer: curl gives up (exit 28) before the head comes.
    lento.segurarCabecaMs = 3000;
    // With the manual clock uninstalled both limits run in real time: 0.3 s for curl against 3 s
    // for the head.
    simulado.roteirizar("GET", u"/lento"_qs, lento);
    EXPECT_EQ(curl({"-m", "0.3", simulado.url() + "/lento"}).codigo, 28);
}

TEST_F(ServidorSimuladoTest, DroppedConnectionMidBodyIsAnErrorForTheClient) {
    // derrubarNoMeio ends the connection before the body is complete, here for a body sent in
    // pieces and below for one of 4000 bytes. The client must see a failure in both, not a short
    // success.
    Roteiro caindo;
    caindo.pedacos = {{0, "data: primeiro\n\n"}, {0, "data: segundo\n\n"}};
    caindo.derrubarNoMeio = true;
    simulado.roteirizar("GET", u"/cai"_qs, caindo);
    Roteiro metade = Roteiro::json(200, QByteArray(4000, 'z'));
    metade.derrubarNoMeio = true;
    simulado.roteirizar("GET", u"/metade"_qs, metade);

    for (const QString caminho : {u"/cai"_qs, u"/metade"_qs}) {
        SCOPED_TRACE(caminho.toStdString());
        const Resultado r = pedir(rede, simulado.url() + caminho);
        // Which Qt error results is left open; curl's exit code pins the case down as a body that
        // ended too soon.
        EXPECT_NE(r.erro, QNetworkReply::NoError);
        EXPECT_EQ(curl({simulado.url() + caminho}).codigo, 18); // curl: partial file
    }
}

namespace {

// A raw connection from a chosen loopback address (127.0.0.2 and so on are this machine too,
// but another peer to the server), keeping every byte it receives.
class ClienteDe {
public:
    // The handlers are connected before connectToHost(), so no byte or close is missed. They
    // capture this, so the object must stay at one address; the tests keep several of them behind
    // unique_ptr for that.
    explicit ClienteDe(quint16 porta, const QHostAddress& de = QHostAddress::LocalHost) {
        QObject::connect(&s, &QTcpSocket::readyRead, [this] { recebido += s.readAll(); });
        QObject::connect(&s, &QTcpSocket::disconnected, [this] { fechado = true; });
        // A refused or failed connection may never emit disconnected, so an error sets fechado as
        // well.
        QObject::connect(&s, &QTcpSocket::errorOccurred, [this] { fechado = true; });
        // Binding before connecting sets the source address that the server sees, and port 0 lets
        // the system pick a free port.
        EXPECT_TRUE(s.bind(de, 0)) << de.toString().toStdString();
        s.connectToHost(QHostAddress::LocalHost, porta);
        // Connected means that the system completed the handshake; the server may not have
        // accepted it yet, which is why tests also wait on conexoesAbertas(). An early close ends
        // the wait too.
        EXPECT_TRUE(
            apoio::girarAte([this] { return fechado || s.state() == QAbstractSocket::ConnectedState; }));
    }
    void enviar(const QByteArray& b) {
        s.write(b);
        // Hands the bytes to the system now instead of at the next turn of the loop.
        s.flush();
    }
    // A close ends the wait early and the text is then looked up once more, so an answer followed
    // by a close still counts as found. The search covers everything received so far: to wait for
    // the same text twice, clear recebido in between.
    bool esperar(const QByteArray& trecho, int ms = 10'000) {
        return apoio::girarAte([&] { return recebido.contains(trecho) || fechado; }, ms) &&
               recebido.contains(trecho);
    }
    bool esperarFechar(int ms = 10'000) {
        return apoio::girarAte([&] { return fechado; }, ms);
    }
    QTcpSocket s;
    QByteArray recebido;
    bool fechado = false;
};

// Without "Connection: close" the connection stays open after the answer, so a client that sends
// this goes on holding a slot.
QByteArray comToken(const QByteArray& caminho = "/eco") {
    return "GET " + caminho + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer certo\r\n\r\n";
}

} // namespace

TEST_F(ServidorHttpTest, APeerTheServiceRefusesIsAnsweredAtTheDoorUnreadAndHoldsNoSlot) {
    int atendidos = 0;
    servidor.rota("POST", QStringLiteral("/contar"),
                  [&](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) {
                      ++atendidos;
                      r->responder(200, "ok");
                  });
    servidor_http::LimitesDoServidorHttp limites;
    // With four slots and sixteen refused clients, the admitted one could find no room if refusals
    // occupied them.
    limites.conexoesMaximas = 4;
    limites.parAdmitido = [](const QHostAddress& a) { return a == QHostAddress(QHostAddress::LocalHost); };
    // The refusal is given as raw bytes, head and body, so its Content-Length of 2 has to match
    // the body "no".
    limites.respostaAoParRecusado =
        "HTTP/1.1 403 Forbidden\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno";
    servidor.definirLimites(limites);

    // Sixteen refused peers, each announcing a large body it never sends: every one is answered
    // at once, none waits for its body, none holds a slot.
    std::vector<std::unique_ptr<ClienteDe>> recusados;
    for (int i = 0; i < 16; ++i) {
        recusados.push_back(std::make_unique<ClienteDe>(servidor.porta(), QHostAddress(u"127.0.0.2"_qs)));
        recusados.back()->enviar("POST /contar HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n");
    }
    for (auto& c : recusados) {
        EXPECT_TRUE(c->esperar("HTTP/1.1 403 Forbidden")) << c->recebido.toStdString();
        EXPECT_TRUE(c->esperarFechar());
    }
    EXPECT_EQ(servidor.conexoesAbertas(), 0);
    EXPECT_EQ(atendidos, 0);
    // The admitted peer is served as ever.
    ClienteDe bom(servidor.porta());
    // A length of 0 makes the request complete with its head, so the handler runs without waiting
    // for a body.
    bom.enviar("POST /contar HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(bom.esperar("HTTP/1.1 200 OK"));
    EXPECT_EQ(atendidos, 1);
}

TEST_F(ServidorHttpTest, ConnectionsWithoutTheTokenGiveWayWhenEverySlotIsTaken) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.conexoesMaximas = 8;
    // Judges the head alone, and so separates the connections that keep their slot from those that
    // can be displaced.
    limites.cabecaAceita = [](const PedidoAoServidorHttp& p) {
        return p.cabecalho("authorization") == "Bearer certo";
    };
    servidor.definirLimites(limites);

    struct Caso {
        const char* nome;
        QByteArray enviado; // what each of the holders sends (nothing: they only connect)
    };
    const Caso casos[] = {
        {"silent connections", {}},
        {"half a head", "GET /eco HTTP/1.1\r\nHost: x\r\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::vector<std::unique_ptr<ClienteDe>> ocupantes;
        // Seventy clients compete for eight slots, so at most eight of them hold one when a caller
        // with the token arrives.
        for (int i = 0; i < 70; ++i) {
            ocupantes.push_back(std::make_unique<ClienteDe>(servidor.porta()));
            if (!caso.enviado.isEmpty()) ocupantes.back()->enviar(caso.enviado);
        }
        ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 8; }));
        // A caller with the token is served at once, however many such connections are held.
        for (int i = 0; i < 3; ++i) {
            // chamada is destroyed at the end of each round, which closes its connection, so the
            // three rounds do not pile up served connections that cannot be displaced.
            ClienteDe chamada(servidor.porta());
            chamada.enviar(comToken());
            EXPECT_TRUE(chamada.esperar("HTTP/1.1 200 OK")) << chamada.recebido.toStdString();
        }
    }

    // A head without the token is refused at once and its connection closed: it never
    // becomes trusted.
    ClienteDe semToken(servidor.porta());
    semToken.enviar("GET /eco HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(semToken.esperar("HTTP/1.1 401 "));
    EXPECT_TRUE(semToken.esperarFechar());

    // Trusted connections (kept alive after a request with the token) are never pushed out:
    // with every slot held by one, the next connection is refused.
    std::vector<std::unique_ptr<ClienteDe>> confiaveis;
    for (int i = 0; i < 8; ++i) {
        confiaveis.push_back(std::make_unique<ClienteDe>(servidor.porta()));
        confiaveis.back()->enviar(comToken());
        // Waiting for each 200 before opening the next client matters: a connection whose head has
        // not been judged yet could still be displaced by a later one.
        ASSERT_TRUE(confiaveis.back()->esperar("HTTP/1.1 200 OK"));
    }
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 8; }));
    ClienteDe demais(servidor.porta());
    // A valid token does not help here, since no slot can be freed: the answer is 503.
    demais.enviar(comToken());
    EXPECT_TRUE(demais.esperar("HTTP/1.1 503 ")) << demais.recebido.toStdString();
    // fechado still false shows that the newcomer was turned away without costing any holder its
    // connection.
    for (auto& c : confiaveis)
        EXPECT_FALSE(c->fechado);
}

// On a busy thread the connections that push in may all be taken before a waiting head is
// read: the connection whose trusted head is there, unread, is not the one pushed out for them.
TEST_F(ServidorHttpTest, AHeadWaitingToBeReadKeepsItsConnectionWhenNewcomersPushIn) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.conexoesMaximas = 4;
    limites.cabecaAceita = [](const PedidoAoServidorHttp& p) {
        return p.cabecalho("authorization") == "Bearer certo";
    };
    servidor.definirLimites(limites);
    // Connected by the system alone (blocking, into the listen queue), never through this
    // thread's loop, so the server takes them in one pass, in this order.
    std::vector<int> abertos;
    // The system completes a loopback connect() while the connection waits in the listen queue, so
    // the call returns although the server has not accepted it. The loop does not turn between
    // these calls, so several connections pile up.
    const auto conectar = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(servidor.porta());
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
        // returns fd.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        abertos.push_back(fd);
        return fd;
    };
    // Plain descriptors have no owner, so the guard closes them on every way out, including an
    // early return from ASSERT.
    const auto fechar = qScopeGuard([&] {
        for (int fd : abertos)
            ::close(fd);
    });
    for (int i = 0; i < 4; ++i)
        conectar();
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 4; }));
    // The four silent connections already fill the slots, so this one needs one of them to give
    // way. Four more silent ones queue behind it before the loop turns again; they compete for the
    // remaining three slots, and filho must not be the one to go.
    const int filho = conectar();
    const QByteArray pedido = comToken();
    // Comparing the count with the size makes sure that the system took the whole head before the
    // loop turns.
    ASSERT_EQ(::send(filho, pedido.constData(), size_t(pedido.size()), 0), pedido.size());
    for (int i = 0; i < 4; ++i)
        conectar();
    QByteArray recebido;
    EXPECT_TRUE(apoio::girarAte([&] {
        char b[4096];
        // MSG_DONTWAIT keeps recv() from blocking the thread that also runs the server. n is
        // negative while nothing has come and 0 once the server has closed, which ends the wait so
        // that the check below can report it.
        const ssize_t n = ::recv(filho, b, sizeof b, MSG_DONTWAIT);
        if (n > 0) recebido.append(b, qsizetype(n));
        return recebido.startsWith("HTTP/1.1 200 OK") || n == 0;
    })) << recebido.toStdString();
    EXPECT_TRUE(recebido.startsWith("HTTP/1.1 200 OK")) << recebido.toStdString();
}

TEST_F(ServidorHttpTest, OnePeerHoldsAtMostItsShareAndOthersStillGetIn) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.conexoesPorPar = 3;
    servidor.definirLimites(limites);
    const QHostAddress hostil(u"127.0.0.2"_qs);
    // The hostile peer's trusted connections fill its share; one more from it is refused.
    std::vector<std::unique_ptr<ClienteDe>> dele;
    for (int i = 0; i < 3; ++i) {
        dele.push_back(std::make_unique<ClienteDe>(servidor.porta(), hostil));
        dele.back()->enviar(comToken());
        ASSERT_TRUE(dele.back()->esperar("HTTP/1.1 200 OK"));
    }
    // No cabecaAceita is set in this test; having been served is enough to keep a connection from
    // being displaced, so the fourth from this address gets 503.
    ClienteDe quarta(servidor.porta(), hostil);
    quarta.enviar(comToken());
    EXPECT_TRUE(quarta.esperar("HTTP/1.1 503 ")) << quarta.recebido.toStdString();
    // Silent connections of the same peer give way to its next one instead.
    dele.clear();
    // clear() closes the client ends, but the server notices as the loop turns. Going on before
    // the count is 0 would mix old connections into the peer's share of three.
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 0; }));
    std::vector<std::unique_ptr<ClienteDe>> mudas;
    for (int i = 0; i < 3; ++i)
        mudas.push_back(std::make_unique<ClienteDe>(servidor.porta(), hostil));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 3; }));
    ClienteDe depois(servidor.porta(), hostil);
    depois.enviar(comToken());
    EXPECT_TRUE(depois.esperar("HTTP/1.1 200 OK")) << depois.recebido.toStdString();
    // Other peers were never counted against it.
    for (const char* outro : {"127.0.0.1", "127.0.0.3"}) {
        ClienteDe c(servidor.porta(), QHostAddress(QString::fromLatin1(outro)));
        c.enviar(comToken());
        EXPECT_TRUE(c.esperar("HTTP/1.1 200 OK")) << outro;
    }
}

TEST_F(ServidorHttpTest, AConnectionMustSendAWholeHeadSoonButATrustedOneMayIdle) {
    auto& manual = relogio::RelogioManual::instalar();
    // The destructor uninstalls the clock even when an ASSERT returns early. Declared before the
    // clients, it runs after they are destroyed.
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    servidor_http::LimitesDoServidorHttp limites;
    // Three separate limits: 5 s for a whole head, 30 s for the request and 60 s for an idle
    // connection. The 5,000 ms advanced below reach only the first.
    limites.prazoCabecaMs = 5'000;
    limites.prazoPedidoMs = 30'000;
    limites.prazoOciosoMs = 60'000;
    servidor.definirLimites(limites);
    ClienteDe muda(servidor.porta());
    ClienteDe meia(servidor.porta());
    meia.enviar("GET /eco HTTP/1.1\r\nHost: x\r\n");
    ClienteDe confiavel(servidor.porta());
    confiavel.enviar(comToken());
    ASSERT_TRUE(confiavel.esperar("HTTP/1.1 200 OK"));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 3; }));
    manual.avancar(4'999);
    // Gives a premature close 100 ms of real time to reach the clients; without the pause the two
    // checks below could pass before the news arrived.
    apoio::girarAte([] { return false; }, 100);
    EXPECT_FALSE(muda.fechado);
    EXPECT_FALSE(meia.fechado);
    manual.avancar(1);
    EXPECT_TRUE(muda.esperarFechar());
    // Closed without a word: a 408 left there would answer the next request the client
    // writes on that connection.
    EXPECT_TRUE(muda.recebido.isEmpty()) << muda.recebido.toStdString();
    EXPECT_TRUE(meia.esperar("HTTP/1.1 408 "));
    // Once served, this connection is under the idle limit of 60,000 ms, so the 5,000 ms that end
    // the other two leave it open.
    EXPECT_FALSE(confiavel.fechado);
    // The trusted one idles until the idle limit, then may ask again.
    confiavel.recebido.clear();
    // recebido was emptied first, since the earlier 200 would satisfy esperar before the second
    // answer came.
    confiavel.enviar(comToken());
    EXPECT_TRUE(confiavel.esperar("HTTP/1.1 200 OK"));
}

TEST_F(ServidorHttpTest, ExpectContinueIsAnsweredOnceTheHeadIsAcceptedAndNeverForARefusedOne) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 1000;
    servidor.definirLimites(limites);
    struct Caso {
        const char* nome;
        QByteArray cabeca;
        bool continuar;
        QByteArray fim; // what the answer after the body (or instead of it) begins with
    };
    // The second case writes "100-Continue", so the value must match in any case. A length of 1001
    // is one above corpoMaximo, so that refusal can be decided from the head alone.
    const Caso casos[] = {
        {"announced body",
         "POST /corpo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n", true,
         "HTTP/1.1 201 "},
        {"chunked body",
         "POST /corpo HTTP/1.1\r\nHost: x\r\nExpect: 100-Continue\r\nTransfer-Encoding: chunked\r\n\r\n",
         true, "HTTP/1.1 201 "},
        {"too large: refused, never told to go on",
         "POST /corpo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 1001\r\n\r\n", false,
         "HTTP/1.1 413 "},
        {"no expectation", "POST /corpo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n", false,
         "HTTP/1.1 201 "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ClienteDe cliente(servidor.porta());
        cliente.enviar(c.cabeca);
        if (c.continuar) {
            ASSERT_TRUE(cliente.esperar("HTTP/1.1 100 Continue\r\n\r\n"));
            // The exact comparison shows that the interim answer came alone: the body has not been
            // sent yet, so a final status here would be premature.
            EXPECT_EQ(cliente.recebido, "HTTP/1.1 100 Continue\r\n\r\n");
        } else {
            // Absence cannot be waited for, so a wrong go-ahead gets 100 ms to show up.
            apoio::girarAte([] { return false; }, 100);
            EXPECT_FALSE(cliente.recebido.contains("100 Continue"));
        }
        // The refused client sends no body. In the chunked form, 5 is the hexadecimal size of
        // "abcde" and the chunk of size 0 ends the body.
        if (!c.fim.startsWith("HTTP/1.1 413"))
            cliente.enviar(c.cabeca.contains("chunked") ? QByteArray("5\r\nabcde\r\n0\r\n\r\n")
                                                        : QByteArray("abcde"));
        ASSERT_TRUE(cliente.esperar(c.fim)) << cliente.recebido.toStdString();
        // Both framings must give the handler the same five bytes.
        if (c.fim.startsWith("HTTP/1.1 201")) EXPECT_TRUE(cliente.esperar("5:abcde"));
    }
    // curl waits for the go-ahead before a large body (its own limit would be 1 s).
    const QByteArray corpo(900, 'z');
    QElapsedTimer t;
    t.start();
    const SaidaDoCurl s = curl({"--expect100-timeout", "20", "-H", "Expect: 100-continue", "--data-binary",
                                QString::fromLatin1(corpo), base + "/corpo"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.saida, "900:zzzzzzzzzzzzzzzz");
    // Without the server's 100 Continue, curl would hold the body back for its 20 s timeout, so
    // finishing in under 10 s shows that the go-ahead came.
    EXPECT_LT(t.elapsed(), 10'000);
}

TEST_F(ServidorHttpTest, TwoHostHeadersAreABadRequest) {
    int atendidos = 0;
    servidor.rota("GET", QStringLiteral("/hosts"),
                  [&](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) {
                      ++atendidos;
                      r->responder(200, "ok");
                  });
    struct Caso {
        const char* nome;
        QByteArray pedido;
        int status;
    };
    // "Connection: close" lets conversaCrua return at the server's close instead of waiting out
    // its five seconds. The third case repeats the same value, so equal Hosts are refused as well
    // as different ones.
    const Caso casos[] = {
        {"one Host", "GET /hosts HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200},
        {"two Hosts", "GET /hosts HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"two Hosts in other cases", "GET /hosts HTTP/1.1\r\nhost: a\r\nHOST: a\r\n\r\n", 400},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray r = conversaCrua(servidor.porta(), c.pedido);
        EXPECT_TRUE(r.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(c.status) + ' ')))
            << r.toStdString();
    }
    // Of the three requests, the one with a single Host may reach the handler.
    EXPECT_EQ(atendidos, 1);
}

namespace {

// A client that writes its whole request before it reads anything, with the blocking calls of
// its own thread (as many real clients do): the server's answer to a request it refused early
// must still reach it once it has written everything.
struct ClienteQueEscreveTudo {
    // The test thread polls this while correr runs on another. It is written last, and the other
    // two members are read after join(), so they need no atomics.
    std::atomic<bool> terminou{false};
    qint64 enviados = 0;
    QByteArray recebido;

    // corpo is the number of body bytes to reach, and a negative value means writing until send()
    // fails. Each pass offers a whole piece, so enviados can end above corpo.
    void correr(quint16 porta, QByteArray cabeca, QByteArray pedacoDoCorpo, qint64 corpo) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Limits of 20 s on receiving and sending keep a stuck call from holding the thread, and
        // the join() that waits for it, for ever.
        timeval prazo{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &prazo, sizeof prazo);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &prazo, sizeof prazo);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(porta);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
            // SIGPIPE, which would end the test process.
            bool falhou = ::send(fd, cabeca.constData(), size_t(cabeca.size()), MSG_NOSIGNAL) < 0;
            while (!falhou && (corpo < 0 || enviados < corpo)) {
                const ssize_t n =
                    ::send(fd, pedacoDoCorpo.constData(), size_t(pedacoDoCorpo.size()), MSG_NOSIGNAL);
                if (n <= 0)
                    falhou = true;
                else
                    enviados += n;
            }
            char buf[4096];
            // Reading starts only now, whether the body went out whole or send() failed, and goes
            // on until the server closes, an error comes or the limit passes.
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
                recebido.append(buf, qsizetype(n));
        }
        ::close(fd);
        terminou = true;
    }
};

} // namespace

TEST_F(ServidorHttpTest, ARequestRefusedBeforeItsBodyIsReadStillGetsItsAnswerToAClientThatWritesItAll) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 1000;
    servidor.definirLimites(limites);
    constexpr qint64 kCorpo = 16LL * 1024 * 1024; // far more than the system's buffers hold
    // A chunk size is written in hexadecimal: 10000 is 65,536, the length of the data. With its
    // line ends the piece is 65,545 bytes.
    const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'c') + "\r\n";
    struct Caso {
        const char* nome;
        QByteArray cabeca;
        QByteArray pedaco;
        QByteArray esperado;
    };
    // The first and third cases can be refused from the head. The chunked one announces no length,
    // so its excess over 1000 bytes shows only when the body begins to arrive.
    const Caso casos[] = {
        {"refused at its announced length",
         "POST /corpo HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(kCorpo) + "\r\n\r\n",
         QByteArray(0x10000, 'y'), "HTTP/1.1 413 "},
        {"refused inside a chunked body",
         "POST /corpo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, "HTTP/1.1 413 "},
        {"refused for a bad head",
         "POST /corpo HTTP/1.1\r\nHost: a\r\nHost: b\r\nContent-Length: " + QByteArray::number(kCorpo) +
             "\r\n\r\n",
         QByteArray(0x10000, 'y'), "HTTP/1.1 400 "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ClienteQueEscreveTudo cliente;
        // The client blocks in send() and recv(), so it runs on its own thread while this one
        // turns the loop for the server.
        std::thread t([&] { cliente.correr(servidor.porta(), c.cabeca, c.pedaco, kCorpo); });
        const bool terminou = apoio::girarAte([&] { return cliente.terminou.load(); }, 60'000);
        // join() comes before the ASSERT, since leaving the scope with a thread still joinable
        // calls std::terminate.
        t.join();
        ASSERT_TRUE(terminou);
        // The server must go on reading after it has refused. Closing with unread data can make
        // the system reset the connection, which would fail the client's send() or discard the
        // answer before it is read.
        EXPECT_GE(cliente.enviados, kCorpo);
        EXPECT_TRUE(cliente.recebido.startsWith(c.esperado)) << cliente.recebido.left(200).toStdString();
        EXPECT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 0; }));
    }
}

TEST_F(ServidorHttpTest, WhatARefusedClientGoesOnSendingIsDrainedOnlyForAWhileAndUpToACeiling) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 1000;
    servidor.definirLimites(limites);
    // The announced length is far above the limit, so the head alone brings the refusal, and
    // neither client below gets near sending that much.
    const QByteArray cabeca = "POST /corpo HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n";

    // One that never stops sending is cut once it has sent the ceiling's worth.
    {
        ClienteQueEscreveTudo cliente;
        // -1 keeps the client writing until the server's close makes send() fail.
        std::thread t([&] { cliente.correr(servidor.porta(), cabeca, QByteArray(0x10000, 'y'), -1); });
        const bool terminou = apoio::girarAte([&] { return cliente.terminou.load(); }, 60'000);
        t.join();
        ASSERT_TRUE(terminou);
        EXPECT_GE(cliente.enviados, 64LL * 1024 * 1024);
        // enviados counts what the client's system accepted, which can exceed what the server
        // read. The 16 MiB between the two bounds leave room for data still in buffers.
        EXPECT_LT(cliente.enviados, 80LL * 1024 * 1024);
        EXPECT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 0; }));
    }
    // One that keeps its side open without sending more is cut when the drain's time is up.
    auto& manual = relogio::RelogioManual::instalar();
    const auto desfazer = qScopeGuard([] { relogio::RelogioManual::desinstalar(); });
    // A raw socket: a Qt one would close its side on the server's end of sending.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const auto fechar = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(servidor.porta());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Four body bytes follow the head and then nothing: the client neither sends more nor closes,
    // so time has to end the drain.
    const QByteArray pedido = cabeca + "algo";
    ASSERT_EQ(::send(fd, pedido.constData(), size_t(pedido.size()), MSG_NOSIGNAL), pedido.size());
    QByteArray recebido;
    // Takes what is there without blocking, because this thread also runs the server.
    const auto receber = [&] {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            recebido.append(buf, qsizetype(n));
    };
    // Waits for the brace that ends the JSON body, so the answer is complete while the client's
    // side is still open.
    ASSERT_TRUE(apoio::girarAte([&] {
        receber();
        return recebido.contains("}");
    }));
    EXPECT_TRUE(recebido.startsWith("HTTP/1.1 413 ")) << recebido.toStdString();
    apoio::girarAte([] { return false; }, 100);
    // The answer has gone out, yet the connection still counts as open while the server waits for
    // the client to finish.
    EXPECT_EQ(servidor.conexoesAbertas(), 1);
    // At 4,999 ms the connection must still be counted; the next millisecond reaches 5,000 and
    // ends the drain.
    manual.avancar(4'999);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(servidor.conexoesAbertas(), 1);
    manual.avancar(1);
    EXPECT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 0; }));
}
