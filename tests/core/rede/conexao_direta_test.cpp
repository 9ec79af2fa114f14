// The direct road of a streamed request: what it sends, how it reads a server that breaks the
// rules, TLS, back-pressure, and when a request takes it.

#include "core/rede/conexao_direta.h"
#include "core/rede/transport_http.h"

#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_hostil.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using apoio::Roteiro;
using apoio::ServidorSimulado;
using transport::PedidoHttp;

namespace {

// Answers every connection, once its request head has come, with `pedacos` written one by
// one, each alone on the wire a few milliseconds after the last; then closes when `fechar`.
class ServidorCru : public QObject {
public:
    ServidorCru(QList<QByteArray> pedacos, bool fechar) : _pedacos(std::move(pedacos)), _fechar(fechar) {
        _tcp.listen(QHostAddress::LocalHost, 0);
        connect(&_tcp, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _tcp.nextPendingConnection()) {
                ++_conexoes;
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto recebido = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, recebido] {
                    const bool tinhaCabeca = recebido->contains("\r\n\r\n");
                    *recebido += s->readAll();
                    _recebido = *recebido;
                    if (!tinhaCabeca && recebido->contains("\r\n\r\n")) escrever(s, 0);
                });
            }
        });
    }
    QString url() const { return u"http://127.0.0.1:%1"_s.arg(_tcp.serverPort()); }
    int conexoes() const { return _conexoes; }
    const QByteArray& recebido() const { return _recebido; }

private:
    void escrever(QTcpSocket* s, qsizetype i) {
        if (i == _pedacos.size()) {
            if (_fechar) s->disconnectFromHost();
            return;
        }
        s->write(_pedacos.at(i));
        s->flush();
        QPointer<QTcpSocket> vivo = s;
        QTimer::singleShot(3, this, [this, vivo, i] {
            if (vivo) escrever(vivo, i + 1);
        });
    }

    QTcpServer _tcp;
    QList<QByteArray> _pedacos;
    bool _fechar;
    int _conexoes = 0;
    QByteArray _recebido;
};

struct Lido {
    int status = 0;
    QByteArray corpo;
    std::optional<LlmException> falha;
};

QCoro::Task<Lido> lerTudo(QCoro::Task<std::unique_ptr<transport::RespostaHttp>> envio) {
    Lido l;
    try {
        auto r = co_await std::move(envio);
        l.status = r->status();
        QCORO_FOREACH(const QByteArray& b, r->pedacos()) {
            l.corpo += b;
        }
    } catch (const LlmException& e) {
        l.falha = e;
    }
    co_return l;
}

Lido lerDireto(PedidoHttp p) {
    return apoio::aguardar(lerTudo(transport::enviarDiretoOrThrow(std::move(p))));
}

QList<QByteArray> umAUm(const QByteArray& bytes) {
    QList<QByteArray> r;
    for (char c : bytes)
        r << QByteArray(1, c);
    return r;
}

constexpr char kInvalida[] = "O servidor mandou uma resposta HTTP inválida. (127.0.0.1)";
constexpr char kFechou[] = "Sem conexão com 127.0.0.1: Connection closed";

} // namespace

// Every way a server can frame a body, and every way it can get one wrong. What arrived before a
// failure is handed on before the failure, and a body that ends by its framing ends there, with
// no wait for the server to close.
TEST(ConexaoDireta, ReadsEveryFramingAndRefusesWhatBreaksIt) {
    const QByteArray pedacos = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nX-Trailer: a\r\n\r\n";
    const QByteArray cabecaPedacos = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Caso {
        const char* nome;
        QList<QByteArray> pedacos;
        bool fechar;
        int status;
        QByteArray corpo;
        const char* falha;
    };
    const Caso casos[] = {
        {"chunks a byte at a time", umAUm(pedacos), false, 200, "hello world", nullptr},
        {"chunks at once", {pedacos}, false, 200, "hello world", nullptr},
        {"a length, and bytes past it", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"}, false, 200,
         "hello", nullptr},
        {"repeated lengths that agree", {"HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok"}, false, 200, "ok",
         nullptr},
        {"until the server closes", {"HTTP/1.0 200 OK\r\n\r\nall ", "of it"}, true, 200, "all of it", nullptr},
        {"an interim head first", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"},
         false, 200, "ok", nullptr},
        {"bare line feeds", {"HTTP/1.1 200 OK\nContent-Length: 2\n\nok"}, false, 200, "ok", nullptr},
        {"no body after 204", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, 204, "", nullptr},
        {"a status of letters", {"HTTP/1.1 2x0 OK\r\n\r\n"}, false, 0, "", kInvalida},
        {"not HTTP at all", {"ICY 200 OK\r\n\r\n"}, false, 0, "", kInvalida},
        {"a folded header", {"HTTP/1.1 200 OK\r\nX-A: 1\r\n continued\r\nContent-Length: 0\r\n\r\n"}, false, 0, "",
         kInvalida},
        {"a name with a space", {"HTTP/1.1 200 OK\r\nContent-Length : 0\r\n\r\n"}, false, 0, "", kInvalida},
        {"an upgrade nobody asked for", {"HTTP/1.1 101 Switching Protocols\r\n\r\n"}, false, 0, "", kInvalida},
        {"lengths that disagree", {"HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\nhello"}, false, 0, "",
         kInvalida},
        {"a negative length", {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"}, false, 0, "", kInvalida},
        {"a body compressed though none was asked",
         {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 3\r\n\r\nabc"}, false, 0, "", kInvalida},
        {"a transfer coding besides chunks", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"}, false,
         0, "", kInvalida},
        {"a head that never ends", {"HTTP/1.1 200 OK\r\nX-P: " + QByteArray(300 * 1024, 'a')}, false, 0, "",
         kInvalida},
        {"a chunk size that is not hex", {cabecaPedacos + "zz\r\n"}, false, 200, "", kInvalida},
        {"a chunk size of sixteen digits", {cabecaPedacos + "1000000000000000\r\n"}, false, 200, "", kInvalida},
        {"a chunk size line that never ends", {cabecaPedacos + QByteArray(5000, ' ')}, false, 200, "", kInvalida},
        {"a chunk without its line end", {cabecaPedacos + "5\r\nhelloXX0\r\n\r\n"}, false, 200, "hello", kInvalida},
        {"closed before the length", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello"}, true, 200, "hello",
         kFechou},
        {"closed before the last chunk", {cabecaPedacos + "5\r\nhello\r\n"}, true, 200, "hello", kFechou},
        {"closed inside the head", {"HTTP/1.1 200"}, true, 0, "", kFechou},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorCru servidor(c.pedacos, c.fechar);
        const Lido l = lerDireto(PedidoHttp(QUrl(servidor.url() + u"/x"_s)));
        EXPECT_EQ(l.status, c.status);
        EXPECT_EQ(l.corpo, c.corpo);
        if (c.falha) {
            ASSERT_TRUE(l.falha);
            EXPECT_EQ(l.falha->mensagem, QString::fromUtf8(c.falha));
            EXPECT_EQ(l.falha->tipo, "rede");
        } else {
            EXPECT_FALSE(l.falha) << l.falha->mensagem.toStdString();
        }
    }
}

// The request as the server reads it: its line, the host with its port, the caller's headers,
// the body's length, and the defaults the platform's client would send.
TEST(ConexaoDireta, SendsTheRequestWhole) {
    ServidorSimulado srv;
    srv.roteirizar("POST", "/v1/chat", Roteiro::json(200, R"({"ok":true})"));
    PedidoHttp p(QUrl(srv.url() + u"/v1/chat?a=b%20c"_s), "POST");
    p.definirCabecalho("Authorization", "Bearer k");
    p.definirCabecalho("Content-Type", "application/json");
    p.corpo = R"({"model":"m"})";
    const Lido l = lerDireto(p);
    EXPECT_EQ(l.status, 200);
    EXPECT_EQ(l.corpo, R"({"ok":true})");
    ASSERT_EQ(srv.pedidos().size(), 1);
    const auto& recebido = srv.pedidos().first();
    EXPECT_EQ(recebido.metodo, "POST");
    EXPECT_EQ(recebido.alvo, "/v1/chat?a=b%20c");
    EXPECT_EQ(recebido.cabecalho("host"), "127.0.0.1:" + QByteArray::number(srv.porta()));
    EXPECT_EQ(recebido.cabecalho("authorization"), "Bearer k");
    EXPECT_EQ(recebido.cabecalho("content-type"), "application/json");
    EXPECT_EQ(recebido.cabecalho("content-length"), "13");
    EXPECT_EQ(recebido.cabecalho("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(recebido.cabecalho("accept-encoding"), "identity");
    EXPECT_EQ(recebido.corpo, R"({"model":"m"})");
}

// A line break in a header's value would end it and start a header of the caller's choosing;
// such a request never leaves this computer.
TEST(ConexaoDireta, AHeaderThatWouldSmuggleAnotherIsRefusedBeforeAnythingIsSent) {
    ServidorCru servidor({"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, false);
    const QList<QPair<QByteArray, QByteArray>> ruins = {
        {"X-A", "a\r\nX-Injetado: 1"}, {"X-A", "a\nb"}, {"X-A", QByteArray("a\0b", 3)}, {"X A", "1"}, {"X:A", "1"}};
    for (const auto& [nome, valor] : ruins) {
        PedidoHttp p(QUrl(servidor.url() + u"/x"_s), "POST");
        p.definirCabecalho(nome, valor);
        const Lido l = lerDireto(p);
        ASSERT_TRUE(l.falha) << nome.toStdString();
        EXPECT_EQ(l.falha->mensagem, "O pedido não foi enviado: um cabeçalho tem um caractere inválido.");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(servidor.conexoes(), 0);
}

// Over https the certificate is checked against the request's authorities and the name it
// must carry; a name that does not match fails the handshake before the request is sent.
TEST(ConexaoDireta, TlsChecksTheCertificateAndItsName) {
    ServidorSimulado srv;
    srv.roteirizar("GET", "/x", Roteiro::json(200, "cifrado"));
    apoio::RetransmissorTls tls(srv.porta());
    const auto pedido = [&](const char* nome) {
        PedidoHttp p(QUrl(u"https://127.0.0.1:%1/x"_s.arg(tls.porta())));
        QSslConfiguration c = p.requisicao.sslConfiguration();
        c.setCaCertificates({apoio::RetransmissorTls::certificado()});
        p.requisicao.setSslConfiguration(c);
        p.requisicao.setPeerVerifyName(QString::fromLatin1(nome));
        return p;
    };
    const auto ler = [&](PedidoHttp p) -> QCoro::Task<std::pair<QByteArray, QByteArray>> {
        auto r = co_await transport::enviarDiretoOrThrow(std::move(p));
        co_return std::pair{co_await r->corpo(), r->impressaoDoCertificado()};
    };
    const auto [corpo, impressao] = apoio::aguardar(ler(pedido(apoio::RetransmissorTls::host)));
    EXPECT_EQ(corpo, "cifrado");
    EXPECT_EQ(impressao, apoio::RetransmissorTls::certificado().digest(QCryptographicHash::Sha256).toHex());

    const Lido outroNome = lerDireto(pedido("outro.lumora.teste"));
    ASSERT_TRUE(outroNome.falha);
    EXPECT_EQ(outroNome.falha->mensagem, "Falha de TLS ao conectar. Certificado inválido não é aceito.");
    EXPECT_EQ(srv.pedidos().size(), 1);
}

// A server that takes the connection and never answers the handshake: the connection's own
// limit ends the request, on either road.
TEST(ConexaoDireta, AHandshakeThatNeverComesMeetsTheConnectionLimit) {
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    auto& manual = relogio::RelogioManual::instalar();
    auto cliente = transport::newClient();
    for (const bool direto : {true, false}) {
        SCOPED_TRACE(direto);
        PedidoHttp p(QUrl(u"https://127.0.0.1:%1/x"_s.arg(mudo.serverPort())));
        p.limiteConexaoMs = 5'000;
        auto tarefa = lerTudo(direto ? transport::enviarDiretoOrThrow(p) : transport::sendOrThrow(*cliente, p));
        ASSERT_TRUE(apoio::girarAte([&] { return mudo.hasPendingConnections(); }));
        while (QTcpSocket* s = mudo.nextPendingConnection())
            s->setParent(&mudo);
        manual.avancar(4'999);
        QCoreApplication::processEvents();
        EXPECT_FALSE(tarefa.isReady());
        manual.avancar(1);
        const Lido l = apoio::aguardar(std::move(tarefa));
        ASSERT_TRUE(l.falha);
        EXPECT_EQ(l.falha->mensagem, QString::fromUtf16(transport::kTextoConexaoDemorou));
        EXPECT_EQ(l.falha->tipo, "rede");
    }
    relogio::RelogioManual::desinstalar();
}

// How far the request got, as callers that resend only what never arrived read it.
TEST(ConexaoDireta, TellsHowFarTheRequestGot) {
    ServidorSimulado srv;
    srv.roteirizar("POST", "/x", Roteiro::json(200, "{}"));
    PedidoHttp p(QUrl(srv.url() + u"/x"_s), "POST");
    p.corpo = "corpo";
    p.rastro = std::make_shared<transport::RastroDoPedido>();
    EXPECT_FALSE(lerDireto(p).falha);
    EXPECT_TRUE(p.rastro->escrito);
    EXPECT_EQ(p.rastro->falha, QNetworkReply::NoError);

    quint16 livre;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        livre = s.serverPort();
    }
    PedidoHttp recusado(QUrl(u"http://127.0.0.1:%1/x"_s.arg(livre)), "POST");
    recusado.rastro = std::make_shared<transport::RastroDoPedido>();
    const Lido l = lerDireto(recusado);
    ASSERT_TRUE(l.falha);
    EXPECT_TRUE(l.falha->motivoDoSocket);
    EXPECT_FALSE(recusado.rastro->escrito);
    EXPECT_EQ(recusado.rastro->falha, QNetworkReply::ConnectionRefusedError);
}

// A reader that takes nothing for a while: the socket stops being read near the connection's
// bound, so a server writing for ever is held back by the system instead of filling memory;
// once the reader takes again the bytes flow, and dropping the answer closes the connection.
TEST(ConexaoDireta, AReaderThatLagsHoldsTheServerBack) {
    apoio::ServidorHostil hostil(apoio::ServidorHostil::Corpo::comprimentoEnorme);
    const auto tarefa = [&]() -> QCoro::Task<std::pair<qint64, qint64>> {
        auto r = co_await transport::enviarDiretoOrThrow(PedidoHttp(QUrl(hostil.url() + u"/x"_s)));
        // The loop turns without the reader for half a second.
        QEventLoop laco;
        QTimer::singleShot(500, &laco, &QEventLoop::quit);
        laco.exec();
        const qint64 parado = hostil.enviados();
        qint64 lidos = 0;
        QCORO_FOREACH(const QByteArray& b, r->pedacos()) {
            lidos += b.size();
            if (lidos > 64LL * 1024 * 1024) break;
        }
        co_return std::pair{parado, lidos};
    };
    const auto [parado, lidos] = apoio::aguardar(tarefa());
    // What the connection keeps, Qt's socket buffer, one piece read, and the queues the peer allows.
    EXPECT_LE(parado, 3 * transport::ConexaoDireta::kPendenteMaximo + 4LL * 1024 * 1024);
    EXPECT_GT(parado, 0);
    EXPECT_GT(lidos, 64LL * 1024 * 1024);
    EXPECT_TRUE(apoio::girarAte([&] { return hostil.fechadas() == 1; }));
}

// Which requests go straight to their server: the platform's own client in use, no proxy set
// anywhere, no pinned certificate, http or https.
TEST(ConexaoDireta, GoesDirectOnlyWhenNothingStandsBetween) {
    const auto vai = [](const char* url, const std::function<void(PedidoHttp&)>& ajuste = {}) {
        PedidoHttp p(QUrl(QString::fromLatin1(url)), "POST");
        if (ajuste) ajuste(p);
        return transport::vaiDireto(p);
    };
    EXPECT_TRUE(vai("http://127.0.0.1:9/v1/chat/completions"));
    EXPECT_TRUE(vai("https://api.example.com/v1/messages"));
    EXPECT_FALSE(vai("ftp://api.example.com/x"));
    EXPECT_FALSE(vai("https://api.example.com/x", [](PedidoHttp& p) { p.certificadoFixado = QByteArray("ab"); }));

    for (const char* variavel : {"https_proxy", "HTTP_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variavel);
        qputenv(variavel, "http://127.0.0.1:9");
        EXPECT_FALSE(vai("https://api.example.com/x"));
        qunsetenv(variavel);
    }
    EXPECT_TRUE(vai("https://api.example.com/x"));

    const QNetworkProxy antes = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 9));
    EXPECT_FALSE(vai("https://api.example.com/x"));
    QNetworkProxy::setApplicationProxy(antes);
    EXPECT_TRUE(vai("https://api.example.com/x"));

    const transport::FabricaDeClientes original = transport::clienteHttp();
    transport::clienteHttp() = [] { return std::make_unique<QNetworkAccessManager>(); };
    EXPECT_FALSE(vai("https://api.example.com/x"));
    transport::clienteHttp() = original;
    EXPECT_TRUE(vai("https://api.example.com/x"));
}

// A stream takes the direct road when it may and the platform's client when a factory stands in
// its place; the answer reads the same either way.
TEST(ConexaoDireta, AStreamTakesTheRoadItMay) {
    ServidorSimulado srv;
    srv.roteirizar("POST", "/v1/chat/completions", Roteiro::eventos({"um", "dois"}));
    const auto ler = [&]() -> QCoro::Task<std::pair<bool, QByteArray>> {
        auto r = co_await transport::enviarFluxoOrThrow(PedidoHttp(QUrl(srv.url() + u"/v1/chat/completions"_s), "POST"));
        const bool direto = r->reply() == nullptr;
        co_return std::pair{direto, co_await r->corpo()};
    };
    const auto [direto, corpo] = apoio::aguardar(ler());
    EXPECT_TRUE(direto);
    EXPECT_EQ(corpo, "data: um\n\ndata: dois\n\n");

    const transport::FabricaDeClientes original = transport::clienteHttp();
    transport::clienteHttp() = [] { return std::make_unique<QNetworkAccessManager>(); };
    const auto [pelaFabrica, mesmoCorpo] = apoio::aguardar(ler());
    transport::clienteHttp() = original;
    EXPECT_FALSE(pelaFabrica);
    EXPECT_EQ(mesmoCorpo, corpo);
}
