#include "core/rede/servidor_http.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

using apoio::Pedaco;
using apoio::Roteiro;
using apoio::ServidorSimulado;
using servidor_http::PedidoAoServidorHttp;
using servidor_http::RespostaDoServidorHttp;
using servidor_http::ServidorHttp;

namespace {

struct Resultado {
    int status = 0;
    QByteArray corpo;
    QNetworkReply::NetworkError erro = QNetworkReply::NoError;
};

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

struct SaidaDoCurl {
    int codigo = -1;
    QByteArray saida;
};

// curl is a real client from outside Qt; run it without blocking the event loop the server needs.
SaidaDoCurl curl(const QStringList& argumentos) {
    QProcess p;
    p.start(QStringLiteral("curl"), QStringList{"-sS"} + argumentos);
    EXPECT_TRUE(p.waitForStarted());
    EXPECT_TRUE(apoio::girarAte([&p] { return p.state() == QProcess::NotRunning; }, 20'000));
    return {p.exitCode(), p.readAllStandardOutput()};
}

// A raw socket for requests no well-behaved client sends.
QByteArray conversaCrua(quint16 porta, const QByteArray& enviar, std::function<void()> depoisDeEnviar = {}) {
    QTcpSocket s;
    bool conectou = false;
    QByteArray recebido;
    QObject::connect(&s, &QTcpSocket::connected, [&] { conectou = true; });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { recebido += s.readAll(); });
    s.connectToHost(QHostAddress::LocalHost, porta);
    EXPECT_TRUE(apoio::girarAte([&] { return conectou; }));
    s.write(enviar);
    if (depoisDeEnviar) {
        apoio::girarAte([] { return false; }, 50); // let the server read what was sent
        depoisDeEnviar();
    }
    apoio::girarAte([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5'000);
    recebido += s.readAll();
    return recebido;
}

} // namespace

class ServidorHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        servidor.rota("GET", QStringLiteral("/eco"),
                      [](const PedidoAoServidorHttp& p, RespostaDoServidorHttp* r) {
                          r->definirCabecalho("X-Eco", p.cabecalho("x-pedido"));
                          r->responder(200, "caminho=" + p.caminho.toUtf8() +
                                                ";q=" + p.consulta.queryItemValue("q").toUtf8());
                      });
        servidor.rota("POST", QStringLiteral("/corpo"),
                      [](const PedidoAoServidorHttp& p, RespostaDoServidorHttp* r) {
                          r->responder(201, QByteArray::number(p.corpo.size()) + ":" + p.corpo.left(16));
                      });
        servidor.rotaPrefixo(
            "*", QStringLiteral("/a/"),
            [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) { r->responder(200, "curto"); });
        servidor.rotaPrefixo(
            "*", QStringLiteral("/a/b/"),
            [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) { r->responder(200, "longo"); });
        servidor.rota("GET", QStringLiteral("/depois"),
                      [](const PedidoAoServidorHttp&, RespostaDoServidorHttp* r) {
                          QPointer<RespostaDoServidorHttp> alvo(r);
                          relogio::depois(0, r, [alvo] {
                              if (alvo) alvo->responder(200, "mais tarde");
                          });
                      });
        ASSERT_TRUE(servidor.ouvir());
        base = QStringLiteral("http://127.0.0.1:%1").arg(servidor.porta());
    }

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
    const SaidaDoCurl s = curl({"-X", "POST", "--data-binary", QString::fromLatin1(corpo), base + "/corpo",
                                "--next", base + "/eco?q=2", "-w", " %{num_connects}"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.saida, "100000:xxxxxxxxxxxxxxxxcaminho=/eco;q=2 0");
}

TEST_F(ServidorHttpTest, RefusesTooLargeBodiesUnauthorisedAndExcessConnections) {
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 1000;
    servidor.definirLimites(limites);
    EXPECT_EQ(pedir(rede, base + "/corpo", "POST", QByteArray(1001, 'y')).status, 413);
    EXPECT_EQ(pedir(rede, base + "/corpo", "POST", QByteArray(1000, 'y')).status, 201);

    servidor.definirVerificacao(
        [](const PedidoAoServidorHttp& p) { return p.cabecalho("authorization") == "Bearer certo"; });
    EXPECT_EQ(pedir(rede, base + "/eco").status, 401);
    EXPECT_EQ(pedir(rede, base + "/eco", "GET", {}, {{"Authorization", "Bearer certo"}}).status, 200);

    limites.conexoesMaximas = 1;
    servidor.definirLimites(limites);
    QTcpSocket ocupante;
    ocupante.connectToHost(QHostAddress::LocalHost, servidor.porta());
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.conexoesAbertas() == 1; }));
    const QByteArray resposta = conversaCrua(servidor.porta(), "GET /eco HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 503 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, MalformedRequestGets400) {
    const QByteArray resposta = conversaCrua(servidor.porta(), "NOT HTTP AT ALL\r\n\r\n");
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 400 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, SlowRequestGets408WhenItsDeadlinePasses) {
    auto& manual = relogio::RelogioManual::instalar();
    servidor_http::LimitesDoServidorHttp limites;
    limites.prazoPedidoMs = 30'000;
    servidor.definirLimites(limites);
    const QByteArray resposta = conversaCrua(servidor.porta(), "GET /eco HTTP/1.1\r\nHost: x\r\n", [&] {
        manual.avancar(29'999);
        apoio::girarAte([] { return false; }, 50);
        manual.avancar(1);
    });
    relogio::RelogioManual::desinstalar();
    EXPECT_TRUE(resposta.startsWith("HTTP/1.1 408 ")) << resposta.toStdString();
}

TEST_F(ServidorHttpTest, WebSocketUpgradeIsHandedOverAndChecked) {
    QList<QWebSocket*> aceitos;
    servidor.rotaWebSocket(QStringLiteral("/ws"), [&](QWebSocket* s) {
        aceitos.append(s);
        QObject::connect(s, &QWebSocket::textMessageReceived, s,
                         [s](const QString& m) { s->sendTextMessage(u"eco:"_qs + m); });
    });
    servidor.definirVerificacao(
        [](const PedidoAoServidorHttp& p) { return p.consulta.queryItemValue("token") == "t1"; });

    QWebSocket cliente;
    QString recebida;
    QObject::connect(&cliente, &QWebSocket::textMessageReceived, [&](const QString& m) { recebida = m; });
    QObject::connect(&cliente, &QWebSocket::connected, [&] { cliente.sendTextMessage(u"oi"_qs); });
    cliente.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=t1").arg(servidor.porta())));
    ASSERT_TRUE(apoio::girarAte([&] { return !recebida.isEmpty(); }));
    EXPECT_EQ(recebida, u"eco:oi"_qs);
    EXPECT_EQ(aceitos.size(), 1);

    QWebSocket intruso;
    bool falhou = false;
    QObject::connect(&intruso, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&] { falhou = true; });
    QObject::connect(&intruso, &QWebSocket::disconnected, [&] { falhou = true; });
    intruso.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=errado").arg(servidor.porta())));
    ASSERT_TRUE(apoio::girarAte([&] { return falhou; }));
    EXPECT_NE(intruso.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(aceitos.size(), 1);
    cliente.close();
}

class ServidorSimuladoTest : public ::testing::Test {
protected:
    ServidorSimulado simulado;
    QNetworkAccessManager rede;
};

TEST_F(ServidorSimuladoTest, AnswersScriptsAndRecordsEveryRequest) {
    simulado.roteirizar("POST", u"/zu/me"_qs, Roteiro::json(200, R"({"id":"u1"})"));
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

    ASSERT_EQ(simulado.pedidos().size(), 5);
    const apoio::PedidoGravado& p = simulado.pedidos().first();
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, u"/zu/me"_qs);
    EXPECT_EQ(p.consulta, u"x=1"_qs);
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer k");
    EXPECT_EQ(p.corpo, R"({"a":1})");
    EXPECT_EQ(simulado.pedidosEm(u"/zu/fila"_qs).size(), 3);
}

TEST_F(ServidorSimuladoTest, SseChunksArriveInOrderWithTheirDelays) {
    auto& manual = relogio::RelogioManual::instalar();
    simulado.roteirizar("GET", u"/sse"_qs,
                        Roteiro::eventos({R"({"n":1})", R"({"n":2})", R"({"n":3})", "[DONE]"}, 1000));
    QNetworkReply* r = rede.get(QNetworkRequest(QUrl(simulado.url() + "/sse")));
    QByteArray recebido;
    QObject::connect(r, &QNetworkReply::readyRead, [&] { recebido += r->readAll(); });
    ASSERT_TRUE(
        apoio::girarAte([&] { return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); }));
    EXPECT_TRUE(recebido.isEmpty());
    for (int n = 1; n <= 3; ++n) {
        manual.avancar(999);
        apoio::girarAte([] { return false; }, 30);
        EXPECT_EQ(recebido.count("data: "), n - 1) << "event " << n << " came early";
        manual.avancar(1);
        ASSERT_TRUE(apoio::girarAte([&] { return recebido.count("data: ") == n; })) << "event " << n;
    }
    EXPECT_EQ(recebido, "data: {\"n\":1}\n\ndata: {\"n\":2}\n\ndata: {\"n\":3}\n\n");
    manual.avancar(1000);
    ASSERT_TRUE(apoio::girarAte([&] { return r->isFinished(); }));
    EXPECT_EQ(r->error(), QNetworkReply::NoError);
    EXPECT_TRUE(recebido.endsWith("data: [DONE]\n\n"));
    EXPECT_EQ(r->header(QNetworkRequest::ContentTypeHeader).toString(), u"text/event-stream"_qs);
    r->deleteLater();
    relogio::RelogioManual::desinstalar();
}

TEST_F(ServidorSimuladoTest, SseWithCurlAsARealClient) {
    simulado.roteirizar("GET", u"/sse"_qs, Roteiro::eventos({"a", "b", "c"}, 20));
    const SaidaDoCurl s = curl({"-N", simulado.url() + "/sse"});
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.saida, "data: a\n\ndata: b\n\ndata: c\n\n");
}

TEST_F(ServidorSimuladoTest, HeldHeadTimesOutAClientWithAShorterLimit) {
    auto& manual = relogio::RelogioManual::instalar();
    Roteiro lento = Roteiro::json(200, "{}");
    lento.segurarCabecaMs = 5000;
    simulado.roteirizar("GET", u"/lento"_qs, lento);
    // The client's own limit runs on the same clock, as the transports' limits do.
    QNetworkReply* r = rede.get(QNetworkRequest(QUrl(simulado.url() + "/lento")));
    relogio::depois(1000, r, [r] { r->abort(); });
    ASSERT_TRUE(apoio::girarAte([&] { return simulado.pedidos().size() == 1; }));
    manual.avancar(1000);
    ASSERT_TRUE(apoio::girarAte([&] { return r->isFinished(); }));
    EXPECT_EQ(r->error(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    r->deleteLater();
    relogio::RelogioManual::desinstalar();

    // And a client from outside with a real timer: curl gives up (exit 28) before the head comes.
    lento.segurarCabecaMs = 3000;
    simulado.roteirizar("GET", u"/lento"_qs, lento);
    EXPECT_EQ(curl({"-m", "0.3", simulado.url() + "/lento"}).codigo, 28);
}

TEST_F(ServidorSimuladoTest, DroppedConnectionMidBodyIsAnErrorForTheClient) {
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
        EXPECT_NE(r.erro, QNetworkReply::NoError);
        EXPECT_EQ(curl({simulado.url() + caminho}).codigo, 18); // curl: partial file
    }
}
