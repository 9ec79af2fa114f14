/*
 * Sends requests to simulated, TLS and hostile servers on this machine and checks that the
 * platform's client and the direct connection give the same answers, failures and cancellations.
 * Small helpers choose the road, collect the lines and turn a task's failure into a value. Time
 * limits run on a manual clock that a test installs before sending and uninstalls at its end.
 * Further tests cover secrets over clear http, host classes, line splitting, redirects and the
 * ceiling on a body whose reader is held busy.
 */
#include "llm/transport.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/servidor_hostil.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "apoio/tls_simulado.h"
#include "core/base/relogio.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using apoio::Roteiro;
using apoio::ServidorSimulado;
using transport::PedidoHttp;

namespace {

// Runs the task and returns the LlmException it fails with.
template <typename T> LlmException falhaDe(QCoro::Task<T>&& tarefa) {
    try {
        apoio::aguardar(std::move(tarefa));
    } catch (const LlmException& e) {
        return e;
    }
    // A task that succeeds is itself the failure. ADD_FAILURE does not return, so an empty
    // exception is handed back and the caller's own checks still run.
    ADD_FAILURE() << "a tarefa não falhou";
    return LlmException({});
}

// The two roads a request can take: the platform's client, or a connection of its own read
// on this thread. Both keep the same promises.
enum class Estrada { cliente, direta };

std::string nomeDaEstrada(const ::testing::TestParamInfo<Estrada>& i) {
    return i.param == Estrada::cliente ? "Cliente" : "Direta";
}

// Not a coroutine: it passes on the task of the road chosen. The direct road makes no use of the
// client.
QCoro::Task<std::unique_ptr<transport::RespostaHttp>> enviarPor(Estrada e, QNetworkAccessManager& c, PedidoHttp p) {
    if (e == Estrada::direta) return transport::enviarDiretoOrThrow(std::move(p));
    return transport::sendOrThrow(c, std::move(p));
}

// The answer is kept in this frame for the whole loop, since its pieces are what the line reader
// draws on. The client comes by reference and must outlive the task.
QCoro::Task<QStringList> linhasDe(Estrada e, QNetworkAccessManager& c, PedidoHttp p) {
    auto r = co_await enviarPor(e, c, std::move(p));
    QStringList linhas;
    QCORO_FOREACH(const QString& l, transport::sseLines(r->pedacos())) {
        linhas << l;
    }
    co_return linhas;
}

// Each test runs once per road with a fresh server and client. The client is declared after the
// server, so it is destroyed first, while the server is still there.
class TransportHttp : public ::testing::TestWithParam<Estrada> {
protected:
    ServidorSimulado _srv;
    std::unique_ptr<QNetworkAccessManager> _cliente = transport::newClient();
    QUrl url(const QString& caminho) const { return QUrl(_srv.url() + caminho); }
    QCoro::Task<std::unique_ptr<transport::RespostaHttp>> enviar(PedidoHttp p) {
        return enviarPor(GetParam(), *_cliente, std::move(p));
    }
};

TEST_P(TransportHttp, ErrorStatusIsAnAnswerWithItsBody) {
    _srv.roteirizar("POST", "/v1/x", Roteiro::json(404, R"({"detail":"Not Found"})"));
    PedidoHttp p(url("/v1/x"), "POST");
    p.corpo = R"({"a":1})";
    p.definirCabecalho("Authorization", "Bearer k"); // a key may go to loopback over http
    auto tarefa = [&]() -> QCoro::Task<std::pair<int, QByteArray>> {
        // The request is passed by copy, so the test's own stays whole.
        auto r = co_await enviar(p);
        co_return std::pair{r->status(), co_await r->corpo()};
    };
    const auto [status, corpo] = apoio::aguardar(tarefa());
    EXPECT_EQ(status, 404);
    EXPECT_EQ(corpo, R"({"detail":"Not Found"})");
    ASSERT_EQ(_srv.pedidos().size(), 1);
    EXPECT_EQ(_srv.pedidos()[0].corpo, R"({"a":1})");
    // Looked up in lower case although it was set as "Authorization": the case of a header name
    // does not matter here.
    EXPECT_EQ(_srv.pedidos()[0].cabecalho("authorization"), "Bearer k");
}

TEST_P(TransportHttp, StreamedBodyComesAsLines) {
    Roteiro r;
    r.tipo = "text/event-stream";
    // The cuts fall where a line reader can slip: inside a word ("data: d" + "ois"), between \r
    // and \n, and between the two bytes of "ê" (C3 AA). The \r\n split over two pieces must count
    // as one line end, the double \n gives the empty line, and "fim" comes out although no line
    // end follows it.
    r.pedacos = {
        {0, "data: um\r\n"}, {0, "data: d"}, {0, "ois\r"}, {0, "\ndata: tr\xC3"}, {0, "\xAAs\n\nfim"}};
    _srv.roteirizar("GET", "/s", r);
    const auto linhas = apoio::aguardar(linhasDe(GetParam(), *_cliente, PedidoHttp(url("/s"))));
    EXPECT_EQ(linhas, (QStringList{"data: um", "data: dois", "data: três", "", "fim"}));
}

TEST_P(TransportHttp, NoHeadWithinTheLimitFailsWithTheTimeoutText) {
    // Installed before the request is made, so that its limit is counted on this clock and not in
    // real time.
    auto& manual = relogio::RelogioManual::instalar();
    Roteiro r = Roteiro::json(200, "{}");
    r.segurarCabecaMs = 10 * 60'000;
    _srv.roteirizar("GET", "/lento", r);
    auto tarefa = enviar(PedidoHttp(url("/lento")));
    // The clock moves only once the server holds the request, so the time that passes is spent
    // waiting for the head.
    ASSERT_TRUE(apoio::girarAte([&] { return _srv.pedidos().size() == 1; }));
    // One millisecond short of the limit the task must still be pending; the single millisecond
    // added below ends it. Together they pin the limit exactly.
    manual.avancar(transport::kLimiteCabecalhoMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tarefa.isReady());
    manual.avancar(1);
    const auto e = falhaDe(std::move(tarefa));
    EXPECT_EQ(e.mensagem, "A resposta demorou demais e foi encerrada. Tente de novo.");
    // This failure has neither status nor kind, which is why deRede() has to know it by its text.
    EXPECT_FALSE(e.status);
    EXPECT_FALSE(e.tipo);
    // Failing the task is not enough: the connection has to be closed too, or the server would go
    // on holding it.
    EXPECT_TRUE(apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 0; }));
    relogio::RelogioManual::desinstalar();
}

TEST_P(TransportHttp, HeadLimitIsSetPerRequest) {
    auto& manual = relogio::RelogioManual::instalar();
    Roteiro r = Roteiro::json(200, "{}");
    // The server would hold the head for 10 s and the clock moves 5 s, so what ends the wait is
    // the request's own limit and not an answer.
    r.segurarCabecaMs = 10'000;
    _srv.roteirizar("GET", "/lento", r);
    PedidoHttp p(url("/lento"));
    p.limiteCabecalhoMs = 5'000;
    auto tarefa = enviar(p);
    ASSERT_TRUE(apoio::girarAte([&] { return _srv.pedidos().size() == 1; }));
    manual.avancar(5'000);
    EXPECT_EQ(falhaDe(std::move(tarefa)).mensagem, QString::fromUtf16(transport::kTextoDemorouDemais));
    relogio::RelogioManual::desinstalar();
}

TEST_P(TransportHttp, RefusedPortIsANetworkFailureNamingTheHost) {
    quint16 porta;
    {
        // Port 0 makes the system pick a free port. Leaving the block closes the listener, so the
        // connection made afterwards finds nobody there and is refused.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
    }
    const auto e = falhaDe(enviar(PedidoHttp(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta)))));
    EXPECT_TRUE(e.mensagem.startsWith("Sem conexão com 127.0.0.1: ")) << e.mensagem.toStdString();
    EXPECT_GT(e.mensagem.size(), QStringLiteral("Sem conexão com 127.0.0.1: ").size());
    EXPECT_EQ(e.tipo, "rede");
    EXPECT_FALSE(e.status);
    ASSERT_TRUE(e.motivoDoSocket);
    // The system's own reason is both the tail of the message and a field of its own, so it can be
    // read without parsing translated text.
    EXPECT_TRUE(e.mensagem.endsWith(u": "_s + *e.motivoDoSocket)) << e.mensagem.toStdString();
}

// The words a person reads follow the chosen language, and what callers tell apart does not
// depend on them.
TEST_P(TransportHttp, ANetworkFailureReadsInThePersonsLanguage) {
    quint16 porta;
    {
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost, 0));
        porta = livre.serverPort();
    }
    struct Caso {
        const char* lingua;
        const char* semConexao;
        const char* tls;
    };
    const Caso casos[] = {
        {"en", "No connection to 127.0.0.1: ",
         "TLS failed while connecting. An invalid certificate is not accepted."},
        {"es",
         "Sin conexión con 127.0.0.1: ", "Falló TLS al conectar. No se acepta un certificado no válido."},
        {"ja", "接続なし: 127.0.0.1: ", "接続時に TLS が失敗しました。無効な証明書は受け入れられません。"},
    };
    // One TLS server serves all the languages; its certificate is refused in each of them.
    apoio::ServidorTlsSimulado tls;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        // Set before the request, because the text is expected in the language in force when the
        // failure is built.
        Idioma::aplicar(QString::fromUtf8(c.lingua));
        const auto e = falhaDe(enviar(PedidoHttp(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(porta)))));
        EXPECT_TRUE(e.mensagem.startsWith(QString::fromUtf8(c.semConexao))) << e.mensagem.toStdString();
        EXPECT_TRUE(e.motivoDoSocket);
        const auto t = falhaDe(enviar(PedidoHttp(QUrl(tls.url() + "/v1/models"))));
        EXPECT_EQ(t.mensagem, QString::fromUtf8(c.tls));
        // A refused port carries the socket's reason, a refused certificate does not; this holds
        // in each language tried.
        EXPECT_FALSE(t.motivoDoSocket);
    }
    // The language lasts beyond this test. The checks after it is changed are EXPECTs, which do
    // not leave the test, so a failed one does not skip this line.
    apoio::refazerIdioma();
}

TEST_P(TransportHttp, SelfSignedCertificateIsRefused) {
    apoio::ServidorTlsSimulado tls;
    const auto e = falhaDe(enviar(PedidoHttp(QUrl(tls.url() + "/v1/models"))));
    EXPECT_EQ(e.mensagem, "Falha de TLS ao conectar. Certificado inválido não é aceito.");
    EXPECT_EQ(e.tipo, "rede");
    // Shows that the refusal came after reaching the server. It is a lower bound, as the number of
    // attempts is not part of the promise.
    EXPECT_GE(tls.conexoes(), 1);
}

TEST_P(TransportHttp, CancellingBeforeTheHeadAbortsTheConnection) {
    Roteiro r = Roteiro::json(200, "{}");
    r.segurarCabecaMs = 60'000;
    _srv.roteirizar("POST", "/c", r);
    PedidoHttp p(url("/c"), "POST");
    p.cancelamento = CancelamentoDaResposta::criar();
    auto tarefa = enviar(p);
    // Waits until the request has arrived while its head is held back, so the cancel falls between
    // sending and the answer.
    ASSERT_TRUE(
        apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 1 && !_srv.pedidos().isEmpty(); }));
    // The request was sent as a copy that shares this token, so cancelling here reaches the one in
    // flight.
    p.cancelamento->cancelar();
    const auto e = falhaDe(std::move(tarefa));
    EXPECT_EQ(e.tipo, "rede");
    EXPECT_TRUE(e.mensagem.endsWith(" (127.0.0.1)")) << e.mensagem.toStdString();
    EXPECT_TRUE(apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 0; }));
    // A finished request takes its listener off the token, which may outlive many requests.
    EXPECT_EQ(p.cancelamento->ouvintes(), 0);
}

TEST_P(TransportHttp, CancellingMidBodyEndsTheStreamAndClosesTheSocket) {
    relogio::RelogioManual::instalar();
    _srv.roteirizar("GET", "/s", Roteiro::eventos({"a", "b"}, 1'000));
    PedidoHttp p(url("/s"));
    p.cancelamento = CancelamentoDaResposta::criar();
    QStringList vistas;
    auto tarefa = [&]() -> QCoro::Task<> {
        auto r = co_await enviar(p);
        QCORO_FOREACH(const QString& l, transport::sseLines(r->pedacos())) {
            vistas << l;
            // Runs for both lines of the first event. The second call changes nothing, since a
            // token fires once.
            p.cancelamento->cancelar();
        }
    };
    relogio::RelogioManual::atual()->avancar(1'000);
    auto t = tarefa();
    // The first event arrives only after the clock moves again.
    ASSERT_TRUE(
        apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 1 && !_srv.pedidos().isEmpty(); }));
    // Lets event "a" out while "b" is still 1000 ms away, so the stream is open and unfinished
    // when the reader cancels.
    relogio::RelogioManual::atual()->avancar(1'000);
    const auto e = falhaDe(std::move(t));
    EXPECT_EQ(vistas, (QStringList{"data: a", ""})); // the rest of the piece that had arrived
    EXPECT_EQ(e.tipo, "rede");
    EXPECT_TRUE(apoio::girarAte([&] { return _srv.servidor().conexoesAbertas() == 0; }));
    relogio::RelogioManual::desinstalar();
}

TEST_P(TransportHttp, AlreadyCancelledRequestFailsWithoutAnAnswer) {
    _srv.roteirizar("GET", "/c", Roteiro::json(200, "{}"));
    PedidoHttp p(url("/c"));
    p.cancelamento = CancelamentoDaResposta::criar();
    p.cancelamento->cancelar();
    // Cancelled before it starts, the request fails with the same kind as one cancelled on its
    // way, so callers need a single check.
    EXPECT_EQ(falhaDe(enviar(p)).tipo, "rede");
}

INSTANTIATE_TEST_SUITE_P(Estradas, TransportHttp, ::testing::Values(Estrada::cliente, Estrada::direta),
                         nomeDaEstrada);

TEST(TransportHttpSegredos, KeyOrPasswordIsNeverSentInClearToAPublicHost) {
    auto cliente = transport::newClient();
    // A null header name means that the secret, if there is one, is in the address itself.
    auto comChave = [](const char* url, const char* cab) {
        PedidoHttp p(QUrl(QString::fromLatin1(url)), "POST");
        if (cab) p.definirCabecalho(cab, "segredo");
        return p;
    };
    // A secret is recognised in four ways: an Authorization header, an x-api-key header, a key= in
    // the query, or the levaSegredo flag. Header names match in any case, as the last entry shows.
    const PedidoHttp recusados[] = {
        comChave("http://api.example.com/v1/chat/completions", "Authorization"),
        comChave("http://api.example.com/v1/messages", "x-api-key"),
        comChave("http://api.example.com/v1beta/models?key=segredo", nullptr),
        [] {
            PedidoHttp p(QUrl(QStringLiteral("http://conta.example.com/zu/auth/signin")), "POST");
            // Nothing in this address or its headers gives a secret away, as when it travels in
            // the body; the flag alone gets the request refused.
            p.levaSegredo = true;
            return p;
        }(),
        comChave("http://fdn.example.com/v1", "Authorization"),
        // A private network is not this computer: anyone on it could read the key.
        comChave("http://192.168.0.10:9/v1/chat/completions", "Authorization"),
        comChave("http://10.0.0.2:9/v1/messages", "x-api-key"),
        comChave("http://[fd12::1]:9/v1beta/models?key=segredo", nullptr),
        comChave("http://host.docker.internal:9/v1", "Authorization"),
        // A folder-sharing key of the person's devices travels over TLS only: to a device of
        // the same network over clear http it is refused like any other key.
        comChave("http://192.168.0.10:9/ler?c=/x", "authorization"),
    };
    // The rule is tried on both roads, since each is entered by a different function.
    for (const Estrada estrada : {Estrada::cliente, Estrada::direta})
        for (const auto& p : recusados) {
            const auto e = falhaDe(enviarPor(estrada, *cliente, p));
            EXPECT_TRUE(e.mensagem.startsWith("Conexão recusada: a chave não é enviada sem criptografia"))
                << p.url().toString().toStdString() << (estrada == Estrada::direta ? " direct" : "");
            EXPECT_TRUE(e.mensagem.contains(p.url().host()));
        }
}

TEST(TransportHttpSegredos, APinnedCertificateIsRefusedOverClearHttpBeforeAnythingIsSent) {
    auto cliente = transport::newClient();
    for (const QByteArray& pino : {QByteArray("ab12"), QByteArray()}) {
        // The host is loopback, where even a key may go in clear, so the refusal can come from the
        // pin alone.
        PedidoHttp p(QUrl(u"http://127.0.0.1:9/ola"_s));
        p.certificadoFixado = pino;
        for (const Estrada estrada : {Estrada::cliente, Estrada::direta}) {
            const auto e = falhaDe(enviarPor(estrada, *cliente, p));
            EXPECT_TRUE(e.mensagem.startsWith("Conexão recusada: o certificado fixado só vale com https://"))
                << e.mensagem.toStdString();
        }
    }
}

// hostLocal: this computer or a private network; hostDeLoopback: this computer only.
TEST(TransportHostLocal, LoopbackAndPrivateLiteralsOnly) {
    // The edges matter most. Private 172 addresses run from 172.16 to 172.31, so 172.15 and 172.32
    // are out; fc and fd IPv6 literals are in, fe80 is out. An IPv4 address mapped into IPv6 is
    // judged by its IPv4 part. Names that merely begin like a local address, such as
    // 10.example.com or 127.evil.com, are not local.
    const struct {
        const char* host;
        bool local;
        bool loopback;
    } casos[] = {
        {"localhost", true, true},
        {"LOCALHOST", true, true},
        {"127.0.0.1", true, true},
        {"127.8.9.10", true, true},
        {"0.0.0.0", true, true},
        {"10.1.2.3", true, false},
        {"192.168.0.10", true, false},
        {"172.16.0.1", true, false},
        {"172.31.255.1", true, false},
        {"172.15.0.1", false, false},
        {"172.32.0.1", false, false},
        {"::1", true, true},
        {"[::1]", true, true},
        {"::ffff:127.0.0.1", true, true},
        {"fd12:3456::1", true, false},
        {"fc00::1", true, false},
        {"fe80::1", false, false},
        {"::ffff:10.0.0.1", true, false},
        {"host.docker.internal", true, false},
        {"fdn.example.com", false, false},
        {"fc.example.com", false, false},
        {"10.example.com", false, false},
        {"127.evil.com", false, false},
        {"localhost.evil.com", false, false},
        {"8.8.8.8", false, false},
        {"", false, false},
        {"api.openai.com", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(transport::hostLocal(QString::fromLatin1(c.host)), c.local) << c.host;
        EXPECT_EQ(transport::hostDeLoopback(QString::fromLatin1(c.host)), c.loopback) << c.host;
    }
}

TEST(TransportLinhas, SplitsAtEveryLineEndAndToleratesBadBytes) {
    struct Caso {
        const char* nome;
        QList<QByteArray> pedacos;
        QStringList linhas;
    };
    // In "a\r", "b\r", "\r\n" the \r after b already ends that line. The next piece opens with
    // another \r, so this is a new line end, and the \n belongs to it: one empty line, not two.
    // Had the piece opened with \n, it would have been swallowed as the rest of the earlier \r\n.
    const Caso casos[] = {
        {"crlf", {"a\r\nb\r\n"}, {"a", "b"}},
        {"lone cr", {"a\rb"}, {"a", "b"}},
        {"crlf split over pieces", {"a\r", "\nb"}, {"a", "b"}},
        {"crlf split around an empty piece", {"a\r", "", "\nb"}, {"a", "b"}},
        {"lone cr ending a piece", {"a\r", "b\r", "\r\n"}, {"a", "b", ""}},
        {"a line over many pieces", {"da", "ta: ", "x", "y\n\n"}, {"data: xy", ""}},
        {"empty lines kept", {"a\n\n\nb\n"}, {"a", "", "", "b"}},
        {"last line without end", {"x\ny"}, {"x", "y"}},
        {"invalid byte",
         {"a\xFF"
          "b\n"},
         {QString::fromUtf16(u"a\uFFFDb")}},
        {"sequence cut between pieces", {"\xE2\x82", "\xAC\n"}, {QString::fromUtf16(u"\u20AC")}},
        {"sequence cut at the very end", {"ok\n\xE2\x82"}, {"ok", QString::fromUtf16(u"\uFFFD")}},
    };
    for (const auto& c : casos) {
        // A new splitter per case, because it carries state from piece to piece: an unfinished
        // line, a \r that may still get its \n, and the first bytes of a cut UTF-8 character.
        transport::DivisorDeLinhas d;
        QStringList linhas;
        for (const auto& p : c.pedacos)
            linhas << d.alimentar(p);
        // Hands over what is still waiting. "x\ny" gives "y" here, and the two bytes left of a cut
        // character become a single U+FFFD. Text that ended in a line end adds no extra empty
        // line.
        linhas << d.terminar();
        EXPECT_EQ(linhas, c.linhas) << c.nome;
    }
}

} // namespace

// A request that carries a key gets the 3xx itself: the client never sends the key on to the
// host the answer names. A request without one keeps the client's ordinary redirects.
namespace {

// "/v1/x" on `origem` answers 307 to `outro`, which answers {"de":"outro"} to anything.
struct Redirecionamento {
    // Both servers are on this machine but on different ports, so the redirect leads to another
    // origin.
    ServidorSimulado origem;
    ServidorSimulado outro;
    Redirecionamento() {
        outro.roteirizar("*", u"/*"_s, Roteiro::json(200, R"({"de":"outro"})"));
        Roteiro r = Roteiro::json(307, {});
        // The target's address is known only at run time; both members are already built when the
        // constructor body runs.
        r.cabecalhos = {{"Location", (outro.url() + u"/destino"_s).toUtf8()}};
        origem.roteirizar("*", u"/v1/x"_s, r);
    }
};

} // namespace

TEST(TransportHttpRedirecionamento, AKeyNeverFollowsARedirect) {
    Redirecionamento redirecionamento;
    ServidorSimulado& origem = redirecionamento.origem;
    ServidorSimulado& outro = redirecionamento.outro;
    auto cliente = transport::newClient();
    // Returns the status with the body, as a redirect that was not followed shows as 307 and an
    // empty body.
    const auto ler = [&](PedidoHttp p) -> QCoro::Task<std::pair<int, QByteArray>> {
        auto resposta = co_await transport::sendOrThrow(*cliente, std::move(p));
        co_return std::pair{resposta->status(), co_await resposta->corpo()};
    };
    const auto comChave = [&](const char* nome, const char* valor, const QString& consulta = {}) {
        PedidoHttp p(QUrl(origem.url() + u"/v1/x"_s + consulta));
        if (nome) p.definirCabecalho(nome, valor);
        return p;
    };
    // The same four ways of carrying a secret as in the clear http test; each one has to stop the
    // redirect by itself.
    const PedidoHttp comChaves[] = {comChave("Authorization", "Bearer segredo"),
                                    comChave("x-api-key", "segredo"),
                                    comChave(nullptr, nullptr, u"?key=segredo"_s), [&] {
                                        PedidoHttp p = comChave(nullptr, nullptr);
                                        p.levaSegredo = true;
                                        return p;
                                    }()};
    for (const PedidoHttp& p : comChaves) {
        const auto [status, corpo] = apoio::aguardar(ler(p));
        EXPECT_EQ(status, 307);
        EXPECT_TRUE(corpo.isEmpty());
    }
    // The 307 alone would not prove that the key stayed home; the other server's empty list of
    // requests does.
    EXPECT_TRUE(outro.pedidos().isEmpty());
    // Nothing secret aboard: the redirect is followed as before (the head first seen is the 3xx).
    EXPECT_EQ(apoio::aguardar(ler(comChave("Accept", "application/json"))).second, R"({"de":"outro"})");
    // Still 1 after five requests, so the four with a secret did not arrive late either.
    EXPECT_EQ(outro.pedidos().size(), 1);
}

// The direct road follows no redirect. A key never follows one (the 3xx is the answer); without
// one, the request goes again on the platform's client, which follows it as it always did (a
// GET here: that client does not follow one for a request of a verb of the caller's own).
TEST(TransportHttpRedirecionamento, AStreamSentDirectFollowsOnlyWithoutAKey) {
    Redirecionamento redirecionamento;
    const ServidorSimulado& outro = redirecionamento.outro;
    const QUrl url(redirecionamento.origem.url() + u"/v1/x"_s);
    const auto ler = [&](PedidoHttp p) -> QCoro::Task<std::pair<int, QByteArray>> {
        // Takes no client from the caller, unlike sendOrThrow, so the repeat on the platform's
        // client is arranged inside the call.
        auto resposta = co_await transport::enviarFluxoOrThrow(std::move(p));
        co_return std::pair{resposta->status(), co_await resposta->corpo()};
    };
    PedidoHttp comChave(url, "POST");
    comChave.definirCabecalho("Authorization", "Bearer segredo");
    EXPECT_EQ(apoio::aguardar(ler(comChave)).first, 307);
    EXPECT_TRUE(outro.pedidos().isEmpty());

    // The body is the target's (the head first seen is still the 3xx, as on that client alone).
    EXPECT_EQ(apoio::aguardar(ler(PedidoHttp(url))).second, R"({"de":"outro"})");
    // The target was reached once, by the request without a key.
    EXPECT_EQ(outro.pedidos().size(), 1);
}

namespace {

// The hostile peer on a thread of its own: it writes as fast as the socket drains even while
// the interface thread is held.
class PeerNoSeuFio {
public:
    PeerNoSeuFio() {
        // Calls invoked on this object run in the peer's thread. It is moved before the thread
        // starts and has no parent, which moveToThread requires.
        _contexto.moveToThread(&_fio);
        _fio.start();
        // The peer is built on its own thread, because Qt sockets belong to the thread that
        // creates them. The blocking call returns once it exists, so url() can be used straight
        // after construction.
        QMetaObject::invokeMethod(
            &_contexto,
            [this] {
                _peer = std::make_unique<apoio::ServidorHostil>(apoio::ServidorHostil::Corpo::pedacosSemFim);
            },
            Qt::BlockingQueuedConnection);
    }
    // The order is needed: the peer is destroyed on its own thread while that thread still runs
    // events. After quit() nobody would serve the blocking call and it would wait for ever.
    ~PeerNoSeuFio() {
        QMetaObject::invokeMethod(
            &_contexto, [this] { _peer.reset(); }, Qt::BlockingQueuedConnection);
        _fio.quit();
        _fio.wait();
    }
    QString url() const { return _peer->url(); }
    // The count is read on the peer's thread, so it does not race with the writing. Calling this
    // from that same thread would deadlock.
    qint64 enviados() {
        qint64 n = 0;
        QMetaObject::invokeMethod(
            &_contexto, [&] { n = _peer->enviados(); }, Qt::BlockingQueuedConnection);
        return n;
    }

private:
    QThread _fio;
    QObject _contexto;
    std::unique_ptr<apoio::ServidorHostil> _peer;
};

// What this computer's loopback may hold between two ends on its own: the largest receive and
// send buffers TCP grows to (the last field of each setting).
qint64 buffersDoNucleo() {
    // A setting that cannot be opened adds 0, which makes the bound in the test tighter.
    qint64 total = 0;
    for (const char* caminho : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile f(QString::fromLatin1(caminho));
        // A setting holds three numbers parted by tabs; simplified() turns the tabs into single
        // spaces for the split. For example, "4096 131072 6291456" adds 6291456.
        if (f.open(QIODevice::ReadOnly)) total += f.readAll().simplified().split(' ').last().toLongLong();
    }
    return total;
}

} // namespace

// A reader held busy (a loaded machine, a long layout) while the peer writes for ever: the
// client stops taking bytes in near its ceiling instead of queueing whatever the network
// thread reads, so the peer stalls at the ceiling plus the kernel's buffers.
class TransportHttpTeto : public ::testing::TestWithParam<Estrada> {};

TEST_P(TransportHttpTeto, ABusyReaderTakesInNoMoreThanItsCeilingHoweverFastThePeerWrites) {
    // What the peer may have sent beyond the ceiling: bytes resting in the kernel plus 4 MiB for
    // the client's own buffers.
    const qint64 folga = buffersDoNucleo() + 4LL * 1024 * 1024;
    // Two ceilings show that the intake follows the value asked for; a fixed buffer somewhere
    // could satisfy one of them by chance.
    for (const qint64 teto : {qint64(4) * 1024 * 1024, qint64(16) * 1024 * 1024}) {
        SCOPED_TRACE(teto);
        PeerNoSeuFio peer;
        auto cliente = transport::newClient();
        const auto ler = [&]() -> QCoro::Task<bool> {
            auto resposta = co_await enviarPor(GetParam(), *cliente, PedidoHttp(QUrl(peer.url() + u"/x"_s)));
            // A QCoro task starts running when it is created, so the read with its ceiling is
            // under way before the thread is held; its result is awaited after the loop.
            QCoro::Task<QByteArray> leitura = resposta->corpo(teto);
            // The interface thread held until the peer stalls, or has sent well past the ceiling.
            QElapsedTimer desde;
            desde.start();
            // No count can be -1, so the first reading is taken as progress and restarts the quiet
            // timer.
            qint64 antes = -1;
            QElapsedTimer parado;
            parado.start();
            // The loop ends when the count stands still for over 300 ms, when far too much has
            // been sent, or after 5 s at the latest.
            while (desde.elapsed() < 5000) {
                const qint64 agora = peer.enviados();
                // With a 4 MiB ceiling this is 24 MiB plus the kernel's buffers, well past the
                // allowed bound, so the check at the end fails without waiting out the 5 s.
                if (agora > teto + folga + 16LL * 1024 * 1024) break;
                if (agora != antes) {
                    antes = agora;
                    parado.restart();
                } else if (parado.elapsed() > 300) {
                    break;
                }
                // Sleeping runs no events on this thread, which is what keeps the reader busy.
                // Waiting in an event loop would let it drain the data and spoil the test.
                QThread::msleep(5);
            }
            try {
                // The body has no end, so the read can finish properly in one way: by passing its
                // ceiling and throwing.
                co_await std::move(leitura);
            } catch (const nucleo::LeituraExcedida&) {
                co_return true;
            }
            co_return false;
        };
        EXPECT_TRUE(apoio::aguardar(ler())) << "the endless body is cut at its ceiling";
        // The peer counts bytes once they leave it, including those the client never took, so the
        // bound is the ceiling plus the slack and not the ceiling alone.
        EXPECT_LE(peer.enviados(), teto + folga);
    }
}

INSTANTIATE_TEST_SUITE_P(Estradas, TransportHttpTeto, ::testing::Values(Estrada::cliente, Estrada::direta),
                         nomeDaEstrada);
