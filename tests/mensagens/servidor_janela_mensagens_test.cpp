/*
 * Runs the window's local HTTP server against raw sockets, so that each header, status and byte of
 * a reply can be checked. Janela plays the main process: it supplies the validity check, the
 * outside activity check and the executor, and can hold, fail or replace a command's result. A
 * command is posted with a sequence number, accepted with 202, run by the server's pump and then
 * fetched by that number. Waiting is done by turning the event loop, and tests about time limits
 * install a manual clock before they create the server.
 */
#include "mensagens/janela/servidor_janela_mensagens.h"

#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
namespace p = janela_mensagens_protocolo;

namespace {

// What came back over one raw connection: nothing at all when the server cut it.
struct Crua {
    QByteArray bruto;
    // Stays 0 when no complete HTTP head came back, which tells a cut connection from any real
    // reply.
    int status = 0;
    QByteArray cabeca;
    QByteArray corpo;
    // Stays null when the body is not JSON. estado(), codigo() and seq() need an object here,
    // since value() throws on anything else, so check bruto or status first where a cut is
    // expected.
    Json quadro;

    QString estado() const { return json::qs(quadro.value("estado", Json())); }
    QString codigo() const { return json::qs(quadro.value("codigo", Json())); }
    // The fallback of -1 keeps a missing number apart from 0, which the server sends in replies
    // that belong to no command.
    qint64 seq() const { return quadro.value("seq", Json(-1)).get<qint64>(); }
    bool temCabecalho(const QByteArray& linha) const { return cabeca.toLower().contains(linha.toLower()); }
};

// Collects the whole reply by reading until the socket is disconnected. It relies on the server
// closing after each answer: on a connection kept open, the wait runs out and the expectation
// fails.
Crua ler(QTcpSocket& s) {
    Crua c;
    EXPECT_TRUE(apoio::girarAte([&] {
        c.bruto += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    })) << "the server closes after its reply";
    // Picks up whatever is still buffered once the wait has ended.
    c.bruto += s.readAll();
    const qsizetype fim = c.bruto.indexOf("\r\n\r\n");
    if (fim < 0) return c;
    c.cabeca = c.bruto.left(fim);
    c.corpo = c.bruto.mid(fim + 4);
    // The first line has the form "HTTP/1.1 200 OK", so the second piece between spaces is the
    // status.
    const QList<QByteArray> linha = c.cabeca.split('\r').first().split(' ');
    if (linha.size() > 1) c.status = linha[1].toInt();
    if (auto j = json::tentarLer(c.corpo)) c.quadro = *j;
    return c;
}

// Waits for either outcome, so a refused connection ends the wait at once instead of using up the
// time limit. The state is then read again to tell success from refusal.
bool conectar(QTcpSocket& s, quint16 porta) {
    s.connectToHost(QHostAddress::LocalHost, porta);
    return apoio::girarAte([&] {
               return s.state() == QAbstractSocket::ConnectedState ||
                      s.state() == QAbstractSocket::UnconnectedState;
           }) &&
           s.state() == QAbstractSocket::ConnectedState;
}

// Uses a fresh connection for each request. The bytes go out exactly as given, which lets a test
// send malformed heads or bodies that an HTTP client would not produce.
Crua trocaCrua(quint16 porta, const QByteArray& bytes) {
    QTcpSocket s;
    conectar(s, porta);
    s.write(bytes);
    return ler(s);
}

// A command frame as the window's child writes it.
QByteArray quadro(qint64 seq, ComandoJanelaMensagens comando, const Json& argumentos) {
    return p::bytesCanonicos(PedidoJanelaMensagens(argumentos, comando, seq).paraJson());
}

// Valid arguments for "ler". Changing n changes the content, which is how tests tell a repeat of a
// command from a conflict under the same number.
Json limite(int n) {
    return Json{{"limite", n}};
}

// The main process's side of one window: the validity flag, an executor the test can hold,
// fail or answer with, and the server under test.
struct Janela {
    // The callbacks given to the server read this and the next flags through the captured pointer,
    // so a change made in mid-test counts from the server's next check. For the same reason a
    // Janela must stay where it was built.
    bool valida = true;
    bool atividadeExterna = false;
    bool atividadeLanca = false;
    bool segurar = false;
    espera_com_prazo::Gatilho liberar;
    // Filled before the hold, so a size of 1 while segurar is set means that the first command has
    // started and is waiting, not that it has finished.
    std::vector<QString> executados;
    // When set, decides the command's outcome instead of echoing its arguments.
    std::function<Json(ComandoJanelaMensagens, const Json&)> resultado;
    std::unique_ptr<ServidorJanelaMensagens> servidor;

    Janela() {
        servidor = apoio::aguardar(ServidorJanelaMensagens::abrir(
            [this] { return valida; },
            [this] {
                if (atividadeLanca) throw std::runtime_error("relay gone");
                return atividadeExterna;
            },
            [this](ComandoJanelaMensagens c, Json a) { return executar(c, std::move(a)); }));
    }
    ~Janela() {
        // The order matters: the server goes first, and the held commands are then released while
        // the flag, the signal and the callbacks they touch still exist.
        servidor.reset();
        // A command still held resumes, finds its server gone and ends.
        segurar = false;
        Q_EMIT liberar.disparou();
        // The condition is never true, so this turns the loop for the full limit and gives the
        // released coroutines time to end before the members are destroyed.
        apoio::girarAte([] { return false; }, 30);
    }

    // Takes its arguments by value because it is a coroutine: it can be suspended long after the
    // caller's own objects are gone, and the copies live in its frame.
    QCoro::Task<Json> executar(ComandoJanelaMensagens c, Json a) {
        executados.push_back(p::nome(c));
        // Checks the flag again after each wake-up, so a signal sent while segurar is still true
        // does not let the command through.
        while (segurar)
            co_await espera_com_prazo::proximo(liberar);
        // An exception thrown in here leaves through the task and reaches the server, which is how
        // the failure tests inject their errors.
        if (resultado) co_return resultado(c, a);
        co_return Json{{"eco", a}};
    }
    void soltar() {
        // The flag must be cleared before the signal; otherwise the resumed loop would find it
        // still set and wait again.
        segurar = false;
        Q_EMIT liberar.disparou();
    }

    // Also used after revocation, when tests knock at the old port to see that it is closed.
    quint16 porta() const { return quint16(servidor->configuracao().porta()); }
    QByteArray token() const { return servidor->configuracao().token().toLatin1(); }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(porta()); }

    // A request with the right token and host, plus `extras` header lines.
    QByteArray pedido(const QByteArray& metodo, const QByteArray& alvo, const QByteArray& corpo = {},
                      const QByteArray& extras = {}, bool comTipo = true) const {
        // Only a POST gets a type and a length here. For other methods a test that wants a body
        // adds the length through extras and appends the bytes itself. With comTipo false, extras
        // can carry a different content type without sending two.
        QByteArray r = metodo + ' ' + alvo + " HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Bearer " +
                       token() + "\r\n" + extras;
        if (metodo == "POST") {
            if (comTipo) r += "Content-Type: application/json; charset=utf-8\r\n";
            r += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
        }
        return r + "\r\n" + corpo;
    }
    Crua postar(qint64 seq, ComandoJanelaMensagens c, const Json& a) const {
        return trocaCrua(porta(), pedido("POST", "/comando", quadro(seq, c, a)));
    }
    Crua resultadoDe(qint64 seq) const {
        return trocaCrua(porta(), pedido("GET", "/resultado/" + QByteArray::number(seq)));
    }
    // Asks over HTTP, so it needs a server that still answers. Asking does not raise the number
    // itself: the tests see 1 after a command is accepted and 2 after its answer, with other reads
    // in between.
    qint64 revisao() const {
        const Crua c = trocaCrua(porta(), pedido("GET", "/pulso"));
        return c.quadro["dados"]["revisao"].get<qint64>();
    }
    // Turns the event loop until the pump is idle again.
    bool ocioso() const {
        // Idle also means no open request and no outside activity, so this cannot succeed while
        // atividadeExterna or atividadeLanca is set.
        return apoio::girarAte([&] { return !servidor->emAtividade(); });
    }
};

// Declare it before the Janela: the server is then created under the manual clock, and is
// destroyed before that clock is removed.
struct RelogioDoTeste {
    relogio::RelogioManual& r = relogio::RelogioManual::instalar();
    ~RelogioDoTeste() { relogio::RelogioManual::desinstalar(); }
};

} // namespace

TEST(ServidorJanelaMensagens, OpensOnLoopbackWithAFreshTokenAndRefusesAnInvalidWindow) {
    Janela a, b;
    EXPECT_NE(a.porta(), 0);
    EXPECT_EQ(a.token().size(), 64);
    EXPECT_NE(a.token(), b.token());
    try {
        // An invalid window is reported by an exception and not by an empty pointer, so reaching
        // the line after this call is a failure.
        apoio::aguardar(ServidorJanelaMensagens::abrir(
            [] { return false; }, [] { return false; },
            [](ComandoJanelaMensagens, Json) -> QCoro::Task<Json> { co_return Json(); }));
        ADD_FAILURE() << "an invalid window gets no server";
    } catch (const ErroProtocoloJanelaMensagens& e) {
        EXPECT_EQ(e.codigo(), CodigoJanelaMensagens::sessaoRevogada);
    }
    // A validity check that throws counts as invalid.
    EXPECT_THROW(apoio::aguardar(ServidorJanelaMensagens::abrir(
                     []() -> bool { throw std::runtime_error("x"); }, [] { return false; },
                     [](ComandoJanelaMensagens, Json) -> QCoro::Task<Json> { co_return Json(); })),
                 ErroProtocoloJanelaMensagens);
}

// Each request is wrong in one way, or in two where the order is the point. Authorization comes
// first, then browser headers, then host and path, method, and last the content. A request with an
// Origin header and no token is therefore refused for "autorizacao", while one with the token is
// refused for "origem".
TEST(ServidorJanelaMensagens, RefusesRequestsInTheOrderOfItsChecks) {
    Janela j;
    const QByteArray token = j.token();
    const QByteArray host = "Host: " + j.host() + "\r\n";
    const QByteArray autorizado = "Authorization: Bearer " + token + "\r\n";
    // A valid frame, so that in the content type cases the body itself cannot be the reason for
    // the refusal.
    const QByteArray frame = quadro(1, ComandoJanelaMensagens::ler, limite(5));
    const auto post = [&](const QByteArray& cabecalhos, const QByteArray& corpo) -> QByteArray {
        return "POST /comando HTTP/1.1\r\n" + cabecalhos +
               "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n\r\n" + corpo;
    };
    const QByteArray json = "Content-Type: application/json\r\n";
    struct Caso {
        const char* nome;
        QByteArray bytes;
        int status;
        const char* estado;
        const char* codigo;
        // Refusals carry 0 unless a case says otherwise. The exception is a result number within
        // range but above the highest one used: it comes back as asked, here 5.
        qint64 seq = 0;
    };
    // The sizes sit one byte past the limit: 256 KiB is 262,144 bytes, so 262,145 is declared, and
    // the chunk header 40001 is the same number in hexadecimal. The declared case sends no body at
    // all, so the length header alone must bring the 413. Likewise 2147483649 is 2^31 + 1.
    const std::vector<Caso> casos = {
        {"no authorization", "GET /pulso HTTP/1.1\r\n" + host + "\r\n", 403, "rejeitada", "autorizacao"},
        {"lower-case scheme",
         "GET /pulso HTTP/1.1\r\n" + host + "Authorization: bearer " + token + "\r\n\r\n", 403, "rejeitada",
         "autorizacao"},
        {"63-character token",
         "GET /pulso HTTP/1.1\r\n" + host + "Authorization: Bearer " + token.left(63) + "\r\n\r\n", 403,
         "rejeitada", "autorizacao"},
        {"65-character token",
         "GET /pulso HTTP/1.1\r\n" + host + "Authorization: Bearer " + token + "0\r\n\r\n", 403, "rejeitada",
         "autorizacao"},
        {"another token of the right length",
         "GET /pulso HTTP/1.1\r\n" + host + "Authorization: Bearer " + QByteArray(64, 'a') + "\r\n\r\n", 403,
         "rejeitada", "autorizacao"},
        {"two authorization headers", "GET /pulso HTTP/1.1\r\n" + host + autorizado + autorizado + "\r\n",
         403, "rejeitada", "autorizacao"},
        {"a browser's origin before a wrong token",
         "GET /pulso HTTP/1.1\r\n" + host + "Origin: http://127.0.0.1\r\n\r\n", 403, "rejeitada",
         "autorizacao"},
        {"origin, in lower case",
         "GET /pulso HTTP/1.1\r\n" + host + autorizado + "origin: http://evil.example\r\n\r\n", 403,
         "rejeitada", "origem"},
        {"referer", "GET /pulso HTTP/1.1\r\n" + host + autorizado + "Referer: http://x/\r\n\r\n", 403,
         "rejeitada", "origem"},
        {"fetch metadata", "GET /pulso HTTP/1.1\r\n" + host + autorizado + "Sec-Fetch-Mode: cors\r\n\r\n",
         403, "rejeitada", "origem"},
        {"origin before a wrong host",
         "GET /pulso HTTP/1.1\r\nHost: localhost:1\r\n" + autorizado + "Sec-Fetch-Dest: empty\r\n\r\n", 403,
         "rejeitada", "origem"},
        {"host localhost",
         "GET /pulso HTTP/1.1\r\nHost: localhost:" + QByteArray::number(j.porta()) + "\r\n" + autorizado +
             "\r\n",
         404, "rejeitada", "rota"},
        {"host without the port", "GET /pulso HTTP/1.1\r\nHost: 127.0.0.1\r\n" + autorizado + "\r\n", 404,
         "rejeitada", "rota"},
        {"no host", "GET /pulso HTTP/1.1\r\n" + autorizado + "\r\n", 404, "rejeitada", "rota"},
        // Two Host headers: the HTTP server hands the head to the window's own refusal.
        {"two hosts", "GET /pulso HTTP/1.1\r\n" + host + host + autorizado + "\r\n", 404, "rejeitada",
         "rota"},
        {"a query string", j.pedido("GET", "/pulso?x=1"), 404, "rejeitada", "rota"},
        {"an unknown path", j.pedido("GET", "/comandos"), 404, "rejeitada", "rota"},
        {"a percent-encoded path", j.pedido("GET", "/%70ulso"), 404, "rejeitada", "rota"},
        {"result number 0", j.pedido("GET", "/resultado/0"), 404, "rejeitada", "rota"},
        {"result number with a leading 0", j.pedido("GET", "/resultado/01"), 404, "rejeitada", "rota"},
        {"result number of 11 digits", j.pedido("GET", "/resultado/12345678901"), 404, "rejeitada", "rota"},
        {"POST /pulso", j.pedido("POST", "/pulso", "{}"), 405, "rejeitada", "metodo"},
        {"GET /comando", j.pedido("GET", "/comando"), 405, "rejeitada", "metodo"},
        {"PUT /comando", j.pedido("PUT", "/comando"), 405, "rejeitada", "metodo"},
        {"GET with a body", j.pedido("GET", "/pulso", {}, "Content-Length: 2\r\n") + "{}", 400, "rejeitada",
         "protocolo"},
        {"GET with transfer-encoding",
         j.pedido("GET", "/pulso", {}, "Transfer-Encoding: chunked\r\n") + "0\r\n\r\n", 400, "rejeitada",
         "protocolo"},
        {"result above the highest number", j.pedido("GET", "/resultado/5"), 400, "rejeitada", "sequencia",
         5},
        {"result number above 2^31", j.pedido("GET", "/resultado/2147483649"), 400, "rejeitada", "sequencia"},
        {"a text body", j.pedido("POST", "/comando", frame, "Content-Type: text/plain\r\n", false), 400,
         "rejeitada", "protocolo"},
        {"no content type", j.pedido("POST", "/comando", frame, {}, false), 400, "rejeitada", "protocolo"},
        {"a wrong type before the size",
         "POST /comando HTTP/1.1\r\n" + host + autorizado +
             "Content-Type: text/plain\r\nContent-Length: 262145\r\n\r\n",
         400, "rejeitada", "protocolo"},
        {"a declared size above 256 KiB",
         "POST /comando HTTP/1.1\r\n" + host + autorizado + json + "Content-Length: 262145\r\n\r\n", 413,
         "rejeitada", "tamanho"},
        {"a chunked body above 256 KiB",
         "POST /comando HTTP/1.1\r\n" + host + autorizado + json +
             "Transfer-Encoding: chunked\r\n\r\n40001\r\n" + QByteArray(0x40001, ' '),
         413, "rejeitada", "tamanho"},
        {"an empty body", post(host + autorizado + json, {}), 413, "rejeitada", "tamanho"},
        {"not JSON", post(host + autorizado + json, "{\"seq\":"), 400, "rejeitada", "protocolo"},
        {"a key twice",
         post(host + autorizado + json, R"({"seq":1,"seq":1,"versao":1,"comando":"ler","argumentos":{}})"),
         400, "rejeitada", "protocolo"},
        {"an unknown command",
         post(host + autorizado + json, R"({"argumentos":{},"comando":"apagarTudo","seq":1,"versao":1})"),
         400, "rejeitada", "protocolo"},
        {"arguments against the rules",
         post(host + autorizado + json,
              R"({"argumentos":{"limite":2.0},"comando":"ler","seq":1,"versao":1})"),
         400, "rejeitada", "protocolo"},
        {"sequence 0",
         post(host + autorizado + json, R"({"argumentos":{},"comando":"ler","seq":0,"versao":1})"), 400,
         "rejeitada", "sequencia"},
        {"sequence above 2^31",
         post(host + autorizado + json, R"({"argumentos":{},"comando":"ler","seq":2147483649,"versao":1})"),
         400, "rejeitada", "sequencia"},
    };
    for (const Caso& c : casos) {
        // All cases go to the same server in turn, so a refusal that stopped it would also show in
        // the cases after it.
        const Crua r = trocaCrua(j.porta(), c.bytes);
        EXPECT_EQ(r.status, c.status) << c.nome << "\n" << r.bruto.left(300).toStdString();
        EXPECT_EQ(r.estado(), QString::fromLatin1(c.estado)) << c.nome;
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << c.nome;
        EXPECT_EQ(r.seq(), c.seq) << c.nome;
        EXPECT_TRUE(r.temCabecalho("connection: close")) << c.nome;
    }
    // Bytes that are no HTTP, and a head past the parser's limit, leave the server serving.
    for (const QByteArray& lixo :
         {QByteArray("\x00\xff\x16\x03 nada\r\n\r\n", 16),
          QByteArray("GET /pulso HTTP/1.1\r\nX-Grande: " + QByteArray(200'000, 'a') + "\r\n\r\n")})
        EXPECT_NE(trocaCrua(j.porta(), lixo).status, 200);
    EXPECT_EQ(trocaCrua(j.porta(), j.pedido("GET", "/pulso")).status, 200);
    // None of them reached the executor or used up a number.
    EXPECT_TRUE(j.executados.empty());
    // Number 1 appeared in several refused frames above, and it is still free: the first valid
    // command gets it.
    EXPECT_EQ(j.postar(1, ComandoJanelaMensagens::ler, limite(5)).status, 202);
}

TEST(ServidorJanelaMensagens, AnswersAreCanonicalFramesThatNoBrowserCachesOrSniffs) {
    Janela j;
    const Crua r = trocaCrua(j.porta(), j.pedido("GET", "/pulso"));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.temCabecalho("content-type: application/json; charset=utf-8"));
    EXPECT_TRUE(r.temCabecalho("cache-control: no-store"));
    EXPECT_TRUE(r.temCabecalho("x-content-type-options: nosniff"));
    EXPECT_TRUE(r.temCabecalho("content-length: " + QByteArray::number(r.corpo.size())));
    // Compared byte for byte: keys in alphabetical order, no spaces, number 0 because a pulse is
    // not a command, and revision 0 because nothing has been accepted yet.
    EXPECT_EQ(r.corpo, R"({"dados":{"revisao":0,"valida":true},"estado":"ok","seq":0,"versao":1})");
}

TEST(ServidorJanelaMensagens, ACommandIsInProgressThenAnsweredThenKeptFor120Seconds) {
    RelogioDoTeste relogio;
    Janela j;
    // Must be set before the post; otherwise the command could finish before its "in progress"
    // state is looked at.
    j.segurar = true;
    const Crua aceito = j.postar(1, ComandoJanelaMensagens::ler, limite(5));
    EXPECT_EQ(aceito.status, 202);
    EXPECT_EQ(aceito.estado(), u"emCurso"_s);
    EXPECT_EQ(aceito.seq(), 1);
    EXPECT_EQ(j.revisao(), 1) << "one more per accepted command";
    // The 202 only confirms acceptance. The executor starts on its own turn of the loop, so its
    // start has to be waited for.
    ASSERT_TRUE(apoio::girarAte([&] { return j.executados.size() == 1; }));
    EXPECT_EQ(j.resultadoDe(1).status, 202) << "still running";
    j.soltar();
    ASSERT_TRUE(j.ocioso());
    EXPECT_EQ(j.revisao(), 2) << "and one more per answer";

    const Crua feito = j.resultadoDe(1);
    EXPECT_EQ(feito.status, 200);
    EXPECT_EQ(feito.corpo, R"({"dados":{"eco":{"limite":5}},"estado":"ok","seq":1,"versao":1})");
    // A repeat of the same command (a reply that was lost) gets the stored answer; it does not
    // run again. The same number with other content is a conflict.
    const Crua repetido = j.postar(1, ComandoJanelaMensagens::ler, limite(5));
    EXPECT_EQ(repetido.status, 200);
    EXPECT_EQ(repetido.corpo, feito.corpo);
    EXPECT_EQ(j.executados.size(), 1u);
    const Crua outro = j.postar(1, ComandoJanelaMensagens::ler, limite(6));
    EXPECT_EQ(outro.status, 409);
    EXPECT_EQ(outro.codigo(), u"conflito"_s);
    EXPECT_EQ(outro.seq(), 1);
    // The command is part of the content too: another command under number 1 conflicts just as
    // other arguments do.
    EXPECT_EQ(j.postar(1, ComandoJanelaMensagens::fixar, Json{{"mensagemId", "m"}}).codigo(), u"conflito"_s);

    // Tests both sides of the limit: one millisecond before the end of the retention the answer is
    // still there, and at the exact end it is gone.
    relogio.r.avancar(ServidorJanelaMensagens::retencaoMs - 1);
    EXPECT_EQ(j.resultadoDe(1).corpo, feito.corpo);
    relogio.r.avancar(1);
    const Crua expirado = j.resultadoDe(1);
    EXPECT_EQ(expirado.status, 410);
    EXPECT_EQ(expirado.estado(), u"consumida"_s);
    EXPECT_EQ(expirado.codigo(), u"consumida"_s);
    const Crua reenviado = j.postar(1, ComandoJanelaMensagens::ler, limite(5));
    EXPECT_EQ(reenviado.status, 410) << "a number below the highest whose entry is gone";
    EXPECT_EQ(j.executados.size(), 1u);
    // Expiry gives back the bytes of the answer as well; only the highest number is still
    // remembered, which is why the repeat above gets 410 and does not run.
    EXPECT_EQ(j.servidor->bytesRetidos(), 0);
}

TEST(ServidorJanelaMensagens, AdmitsFourUnansweredCommandsAndRunsThemInOrder) {
    RelogioDoTeste relogio;
    Janela j;
    j.segurar = true;
    // The first command is held in the executor and still counts as unanswered, so it takes one of
    // the four places and only three more fit behind it.
    for (int seq = 1; seq <= 4; ++seq)
        EXPECT_EQ(j.postar(seq, ComandoJanelaMensagens::ler, limite(seq)).status, 202) << seq;
    const Crua quinto = j.postar(5, ComandoJanelaMensagens::ler, limite(5));
    EXPECT_EQ(quinto.status, 409);
    EXPECT_EQ(quinto.estado(), u"rejeitada"_s);
    EXPECT_EQ(quinto.codigo(), u"filaCheia"_s);
    EXPECT_EQ(quinto.seq(), 5);
    // The refusal is stored under number 5, so that number is used up. Sending it again cannot run
    // the command later, and the next new command has to be number 6.
    EXPECT_EQ(j.postar(5, ComandoJanelaMensagens::ler, limite(5)).corpo, quinto.corpo)
        << "a retry of the refused command gets the same answer";
    EXPECT_EQ(j.resultadoDe(5).codigo(), u"filaCheia"_s);
    EXPECT_TRUE(j.servidor->emAtividade());

    // Returns the arguments unchanged. Since each command was sent with its own number as the
    // limit, the check below also shows that no answer went to the wrong number.
    j.resultado = [](ComandoJanelaMensagens, const Json& a) { return a; };
    // One release is enough for all four: the flag stays off, so the queued commands pass the hold
    // without waiting.
    j.soltar();
    ASSERT_TRUE(j.ocioso());
    EXPECT_EQ(j.executados.size(), 4u) << "the refused command never ran";
    for (int seq = 1; seq <= 4; ++seq)
        EXPECT_EQ(j.resultadoDe(seq).quadro["dados"], limite(seq)) << seq;
    // With the queue drained a new command is admitted again.
    EXPECT_EQ(j.postar(6, ComandoJanelaMensagens::ler, limite(6)).status, 202);
}

TEST(ServidorJanelaMensagens, AQueuedCommandWhoseWaitLimitPassesNeverRuns) {
    RelogioDoTeste relogio;
    Janela j;
    j.segurar = true;
    // "sugerir" waits up to 122 s; "ler" behind it only 7 s.
    ASSERT_EQ(j.postar(1, ComandoJanelaMensagens::sugerir, Json::object()).status, 202);
    // The first command has to be running already, so that the second one is certainly in the
    // queue when the clock moves.
    ASSERT_TRUE(apoio::girarAte([&] { return j.executados.size() == 1; }));
    ASSERT_EQ(j.postar(2, ComandoJanelaMensagens::ler, limite(1)).status, 202);
    // Moves the clock by exactly the wait limit of "ler". That ends the second command's wait but
    // is far below the 122 seconds of "sugerir".
    relogio.r.avancar(p::limiteEsperaComandoJanelaMensagens(ComandoJanelaMensagens::ler).count());
    const Crua atrasado = j.resultadoDe(2);
    // The refusal is visible while the first command still occupies the executor, so it does not
    // depend on the queue moving on.
    EXPECT_EQ(atrasado.status, 409);
    EXPECT_EQ(atrasado.estado(), u"rejeitada"_s);
    EXPECT_EQ(atrasado.codigo(), u"prazo"_s);
    EXPECT_EQ(j.resultadoDe(1).status, 202) << "the running command is not cut by its neighbour's limit";
    j.soltar();
    ASSERT_TRUE(j.ocioso());
    EXPECT_EQ(j.executados, std::vector<QString>{u"sugerir"_s});
    EXPECT_EQ(j.resultadoDe(1).status, 200);
}

TEST(ServidorJanelaMensagens, TurnsTheExecutorsFailuresIntoAnswers) {
    Janela j;
    struct Caso {
        std::function<void()> falhar;
        int status;
        const char* estado;
        const char* codigo;
    };
    // A refusal or a consumed command is a known outcome and gets its own answer. Any other
    // exception gives "incerta", because the command may have done part of its work. A protocol
    // error thrown by the executor belongs there too: its "rota" code does not become a 404.
    const std::vector<Caso> casos = {
        {[] { throw ComandoJanelaMensagensRecusado(CodigoJanelaMensagens::autorizacao); }, 409, "rejeitada",
         "autorizacao"},
        {[] { throw ComandoJanelaMensagensConsumido(); }, 410, "consumida", "aceiteConfirmado"},
        {[] { throw std::runtime_error("banco travado"); }, 504, "incerta", "falhaNoComando"},
        {[] { throw ErroProtocoloJanelaMensagens(CodigoJanelaMensagens::rota); }, 504, "incerta",
         "falhaNoComando"},
    };
    qint64 seq = 0;
    for (const Caso& c : casos) {
        // Capturing the loop variable by reference works because the pump is idle again before the
        // next case begins. The return after the call only gives the lambda a result on paper,
        // since falhar() throws.
        j.resultado = [&c](ComandoJanelaMensagens, const Json&) -> Json {
            c.falhar();
            return Json();
        };
        ++seq;
        ASSERT_EQ(j.postar(seq, ComandoJanelaMensagens::ler, limite(1)).status, 202);
        ASSERT_TRUE(j.ocioso());
        const Crua r = j.resultadoDe(seq);
        EXPECT_EQ(r.status, c.status) << c.codigo;
        EXPECT_EQ(r.estado(), QString::fromLatin1(c.estado));
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo));
        EXPECT_EQ(r.seq(), seq);
    }
    // An answer that would pass 1 MiB is not kept: the command ran, its answer is too big.
    j.resultado = [](ComandoJanelaMensagens, const Json&) {
        return Json(std::string(p::maiorResposta, 'x'));
    };
    ASSERT_EQ(j.postar(++seq, ComandoJanelaMensagens::ler, limite(1)).status, 202);
    ASSERT_TRUE(j.ocioso());
    const Crua grande = j.resultadoDe(seq);
    EXPECT_EQ(grande.status, 504);
    EXPECT_EQ(grande.codigo(), u"respostaGrande"_s);
    // Shows that the large answer was dropped and only the short replies are kept.
    EXPECT_LT(j.servidor->bytesRetidos(), 10'000);
}

TEST(ServidorJanelaMensagens, KeepsAtMost128EntriesAnd4MiBDroppingTheOldestAnswers) {
    Janela j;
    // Tiny answers, so the limit on entries is reached long before the limit on bytes.
    j.resultado = [](ComandoJanelaMensagens, const Json&) { return Json(); };
    for (int seq = 1; seq <= 130; ++seq) {
        ASSERT_EQ(j.postar(seq, ComandoJanelaMensagens::ler, limite(1)).status, 202) << seq;
        // Waiting for each command keeps the queue short; without it, a post could be refused once
        // four were unanswered.
        ASSERT_TRUE(j.ocioso());
    }
    EXPECT_EQ(j.servidor->entradas(), 128);
    // 130 commands with room for 128 means the two oldest are gone: 1 and 2 answer 410, and 3 is
    // the first one still kept.
    EXPECT_EQ(j.resultadoDe(1).status, 410);
    EXPECT_EQ(j.resultadoDe(2).status, 410);
    EXPECT_EQ(j.resultadoDe(3).status, 200);
    EXPECT_EQ(j.resultadoDe(130).status, 200);

    // Answers near 1 MiB each: the fifth pushes the oldest ones out of the 4 MiB.
    Janela g;
    // The 200 bytes left free make room for the frame, so each answer is just small enough to be
    // kept.
    const std::string quase(p::maiorResposta - 200, 'y');
    g.resultado = [&quase](ComandoJanelaMensagens, const Json&) { return Json(quase); };
    for (int seq = 1; seq <= 5; ++seq) {
        ASSERT_EQ(g.postar(seq, ComandoJanelaMensagens::ler, limite(1)).status, 202) << seq;
        ASSERT_TRUE(g.ocioso());
        // Checked after each command and not just at the end, because the limit has to hold while
        // the answers pile up too.
        EXPECT_LE(g.servidor->bytesRetidos(), ServidorJanelaMensagens::bytesRetidosMaximos) << seq;
    }
    EXPECT_EQ(g.resultadoDe(1).status, 410);
    const Crua ultimo = g.resultadoDe(5);
    EXPECT_EQ(ultimo.status, 200);
    EXPECT_EQ(ultimo.quadro["dados"].get<std::string>().size(), quase.size());
}

// Twelve connections at most. One that never showed the token (silent, half a head, or here a
// head without it whose body is still on its way) gives its place to a new one, oldest first;
// while twelve that did are being served, a thirteenth is cut without a reply.
TEST(ServidorJanelaMensagens, ConnectionsWithoutTheTokenGiveWayAndTheThirteenthOfTheChildsIsCut) {
    Janela j;
    std::vector<std::unique_ptr<QTcpSocket>> semToken;
    for (int i = 0; i < ServidorJanelaMensagens::pedidosMaximos; ++i) {
        semToken.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(conectar(*semToken.back(), j.porta()));
        // Declares 100 bytes and sends one, so the request stays open and keeps its place. The
        // head has no Authorization line.
        semToken.back()->write("POST /comando HTTP/1.1\r\nHost: " + j.host() +
                               "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
    }
    ASSERT_TRUE(apoio::girarAte([&] { return j.servidor->emAtividade(); }));
    // Gives the server time to read all twelve heads before the next connection arrives.
    apoio::girarAte([] { return false; }, 50);
    // The child's own exchange gets through; the oldest of the others was cut to make room.
    EXPECT_EQ(trocaCrua(j.porta(), j.pedido("GET", "/pulso")).status, 200);
    ASSERT_TRUE(
        apoio::girarAte([&] { return semToken.front()->state() == QAbstractSocket::UnconnectedState; }));
    semToken.clear();

    // Twelve of the child's own, each a command whose body is still on its way: all slots held.
    std::vector<std::unique_ptr<QTcpSocket>> doFilho;
    for (int i = 0; i < ServidorJanelaMensagens::pedidosMaximos; ++i) {
        doFilho.push_back(std::make_unique<QTcpSocket>());
        ASSERT_TRUE(conectar(*doFilho.back(), j.porta()));
        // The same unfinished body, but now with the token, which protects these connections from
        // being displaced.
        doFilho.back()->write("POST /comando HTTP/1.1\r\nHost: " + j.host() + "\r\nAuthorization: Bearer " +
                              j.token() +
                              "\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
    }
    apoio::girarAte([] { return false; }, 50);
    QTcpSocket decimaTerceira;
    // Does not go through conectar, because the server may cut this connection at once; ler
    // accepts that and returns with nothing read.
    decimaTerceira.connectToHost(QHostAddress::LocalHost, j.porta());
    const Crua r = ler(decimaTerceira);
    EXPECT_TRUE(r.bruto.isEmpty()) << r.bruto.toStdString();
    doFilho.clear();
    // The server learns of the closed sockets only as the loop turns, so the places are free only
    // after this wait.
    ASSERT_TRUE(apoio::girarAte([&] { return !j.servidor->emAtividade(); }));
    EXPECT_EQ(trocaCrua(j.porta(), j.pedido("GET", "/pulso")).status, 200) << "room again once they are gone";
}

TEST(ServidorJanelaMensagens, ABodyNotWholeWithinFiveSecondsIsATimeout) {
    RelogioDoTeste relogio;
    Janela j;
    QTcpSocket s;
    ASSERT_TRUE(conectar(s, j.porta()));
    const QByteArray frame = quadro(1, ComandoJanelaMensagens::ler, limite(1));
    QByteArray pedido = j.pedido("POST", "/comando", frame);
    // Holds back the last three bytes: the head is complete and correct, and only the body is
    // missing its end.
    s.write(pedido.left(pedido.size() - 3));
    // The request must have reached the server before the clock moves, or its time would start
    // counting only after the jump.
    apoio::girarAte([] { return false; }, 100);
    relogio.r.avancar(ServidorJanelaMensagens::prazoDoPedidoMs - 1);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(s.bytesAvailable(), 0);
    relogio.r.avancar(1);
    const Crua r = ler(s);
    EXPECT_EQ(r.status, 408);
    EXPECT_EQ(r.estado(), u"rejeitada"_s);
    EXPECT_EQ(r.codigo(), u"prazo"_s);
    EXPECT_TRUE(j.executados.empty());
    // A slow head with a wrong token is still refused for its token.
    QTcpSocket t;
    ASSERT_TRUE(conectar(t, j.porta()));
    t.write("POST /comando HTTP/1.1\r\nHost: " + j.host() +
            "\r\nAuthorization: Bearer x\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n{");
    apoio::girarAte([] { return false; }, 100);
    relogio.r.avancar(ServidorJanelaMensagens::prazoDoPedidoMs);
    // The body is just as late as above, yet the answer names the token and not the time limit, so
    // the order of the checks also holds here.
    EXPECT_EQ(ler(t).codigo(), u"autorizacao"_s);
}

TEST(ServidorJanelaMensagens, RevocationAnswersWhatIsPendingAndClosesThePort) {
    Janela j;
    j.segurar = true;
    ASSERT_EQ(j.postar(1, ComandoJanelaMensagens::ler, limite(1)).status, 202);
    ASSERT_EQ(j.postar(2, ComandoJanelaMensagens::ler, limite(2)).status, 202);
    // Sets up both kinds of pending work: command 1 is held inside the executor and command 2 is
    // still in the queue.
    ASSERT_TRUE(apoio::girarAte([&] { return j.executados.size() == 1; }));
    const qint64 antes = j.revisao();
    int avisos = 0;
    QObject::connect(j.servidor.get(), &ServidorJanelaMensagens::revogou, [&] { ++avisos; });
    // Both calls start before either is awaited. The second must finish as well, without sending
    // the signal a second time.
    auto primeira = j.servidor->revogar();
    auto segunda = j.servidor->revogar();
    apoio::aguardar(std::move(primeira));
    apoio::aguardar(std::move(segunda));
    EXPECT_EQ(avisos, 1);
    EXPECT_TRUE(j.servidor->revogado());
    EXPECT_GT(j.servidor->revisao(), antes);
    EXPECT_EQ(j.servidor->entradas(), 0);
    EXPECT_EQ(j.servidor->bytesRetidos(), 0);
    QTcpSocket s;
    EXPECT_FALSE(conectar(s, j.porta())) << "the port is closed";
    // Only now can command 1 resume, with its server already revoked. The extra turns of the loop
    // would expose command 2 if it were still to be started.
    j.soltar();
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(j.executados.size(), 1u) << "the queued command never runs";
}

TEST(ServidorJanelaMensagens, AWindowThatTurnsInvalidRevokesTheServer) {
    // Found at a request: the connection gets no reply, and the server is revoked.
    {
        Janela j;
        j.valida = false;
        const Crua r = trocaCrua(j.porta(), j.pedido("GET", "/pulso"));
        EXPECT_TRUE(r.bruto.isEmpty()) << r.bruto.toStdString();
        EXPECT_TRUE(j.servidor->revogado());
        // A refusal before the validity check is rewritten, never sent as it was.
    }
    {
        Janela j;
        j.valida = false;
        // With a valid window this is a 405 for the wrong method. The refusal is still answered,
        // but as "revogada", unlike the correct request above, which gets no reply.
        const Crua r = trocaCrua(j.porta(), j.pedido("POST", "/pulso", "{}"));
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.estado(), u"revogada"_s);
        EXPECT_EQ(r.codigo(), u"sessaoRevogada"_s);
    }
    // Found by the pump after the command ran: the answer is "revogada", the command's result
    // is never handed out.
    {
        Janela j;
        j.segurar = true;
        ASSERT_EQ(j.postar(1, ComandoJanelaMensagens::ler, limite(1)).status, 202);
        ASSERT_TRUE(apoio::girarAte([&] { return j.executados.size() == 1; }));
        // The window was valid when the command was accepted and turns invalid while it runs, so
        // only the check after the command can notice.
        j.valida = false;
        j.soltar();
        // No request is sent here: the pump revokes the server by itself once the command has
        // returned.
        ASSERT_TRUE(apoio::girarAte([&] { return j.servidor->revogado(); }));
        QTcpSocket s;
        EXPECT_FALSE(conectar(s, j.porta()));
    }
}

TEST(ServidorJanelaMensagens, ActivityCountsThePumpTheRequestsAndTheOutsideWork) {
    Janela j;
    EXPECT_FALSE(j.servidor->emAtividade());
    j.atividadeExterna = true;
    EXPECT_TRUE(j.servidor->emAtividade());
    j.atividadeExterna = false;
    // The outside check throws from here on, although the activity flag itself is off.
    j.atividadeLanca = true;
    EXPECT_TRUE(j.servidor->emAtividade()) << "an outside check that throws counts as busy";
    j.atividadeLanca = false;
    j.segurar = true;
    ASSERT_EQ(j.postar(1, ComandoJanelaMensagens::ler, limite(1)).status, 202);
    ASSERT_TRUE(apoio::girarAte([&] { return j.executados.size() == 1; }));
    // With both outside flags off, the held command alone keeps the server busy.
    EXPECT_TRUE(j.servidor->emAtividade());
    j.soltar();
    EXPECT_TRUE(j.ocioso());
}
