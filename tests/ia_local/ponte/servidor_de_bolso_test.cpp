/*
 * Drives a real ServidorDeBolso over loopback sockets, with a PonteDoPc and a paired
 * PonteDoCelular behind it and a simulated engine at the far end. A request built by the fixture
 * goes from a raw socket into the pocket server, through the phone's side of the bridge to the
 * computer's side, and from there to the engine; the answer comes back the same way. The tests
 * steer the outcome through shared state: the engine's fields, the engine state string that a
 * callback reads, and the closing or revoking of one side. The fixture must pair the two sides
 * before it starts the server, since request paths carry the paired computer's identifier.
 */
#include "ia_local/ponte/servidor_de_bolso.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/assincrono.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_celular.h"
#include "ia_local/ponte/ponte_pc.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One HTTP exchange on a raw loopback socket, read as it arrives.
struct Troca {
    std::unique_ptr<QTcpSocket> s = std::make_unique<QTcpSocket>();
    QByteArray recebido;
    QElapsedTimer relogio;
    qint64 primeiroPedacoMs = -1; // when the first answer text arrived

    // Connects and sends in one go, then returns without waiting for an answer. The read handler
    // captures this, so the object has to stay in place while data may still arrive; trocar hands
    // it back only after esperar has run.
    Troca(quint16 porta, const QByteArray& pedido) {
        // Started before the connection, so primeiroPedacoMs counts from the moment the exchange
        // begins.
        relogio.start();
        QObject::connect(s.get(), &QTcpSocket::readyRead, [this] {
            recebido += s->readAll();
            // Looks for the two ASCII letters rather than the whole "Olá", so a read that ends
            // between the two bytes of "á" still counts as the first piece.
            if (primeiroPedacoMs < 0 && recebido.contains("Ol")) primeiroPedacoMs = relogio.elapsed();
        });
        s->connectToHost(QHostAddress::LocalHost, porta);
        s->waitForConnected(5'000);
        s->write(pedido);
    }
    // The end of the answer is taken to be the server closing the connection, which is why pedido
    // asks for "Connection: close". On a connection kept open, esperar would run its whole 30
    // seconds.
    bool fim() const { return s->state() == QAbstractSocket::UnconnectedState; }
    void esperar() {
        apoio::girarAte([&] { return fim(); }, 30'000);
    }
    // Skips the nine characters of "HTTP/1.1 " and reads the next three: "HTTP/1.1 429 ..." gives
    // 429. With nothing received it gives 0, which matches no expected status.
    int status() const { return recebido.mid(9, 3).toInt(); }
    // Everything after the blank line exactly as received, with no unframing. Streamed answers are
    // therefore tested with contains, and whole ones are parsed. The blank line must already have
    // arrived.
    QByteArray corpo() const { return recebido.mid(recebido.indexOf("\r\n\r\n") + 4); }
    // A body that does not parse falls back to a default Json instead of dereferencing an empty
    // optional, so a malformed answer appears as a failed comparison in the test.
    Json erro() const { return json::tentarLer(corpo()).value_or(Json())["error"]; }
};

// Builds the whole chain for each test: computer side, phone side, pairing between them, and the
// pocket server in front of the phone side.
class ServidorDeBolsoTeste : public ::testing::Test {
protected:
    // The order matters: the computer side must be listening before its invitation is rewritten
    // with the port in use, pairing needs that invitation, and the pocket server is built on a
    // phone side that is already paired.
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        // The last callback reads estadoDoMotor when it is called, not when it is created, so a
        // test can turn the engine off halfway by assigning the string.
        pc = std::make_unique<PonteDoPc>([](bool) -> QCoro::Task<> { co_return; },
                                         []() -> QCoro::Task<Json> { co_return Json::object(); },
                                         [this] { return motor.visao(estadoDoMotor); });
        pc->definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
        apoio::aguardar(pc->carregar(pasta.path()));
        apoio::aguardar(pc->definirUsarNoCelular(true, true));
        celular = std::make_unique<PonteDoCelular>(
            std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(u"conta-1"_s); }));
        ConviteDaPonte c = apoio::aguardar(pc->novoConvite());
        c.e = {u"127.0.0.1:"_s + QString::number(pc->portaEmUso().value_or(1))};
        pareado = apoio::aguardar(celular->parear(c.texto(), u"Telefone"_s));
        bolso = std::make_unique<ServidorDeBolso>(*celular, &PonteCelularApp::textoOfflineParaTeste);
        porta = apoio::aguardar(bolso->iniciar());
    }
    // Takes things down in the reverse order of SetUp. The pocket server was built on *celular, so
    // it is stopped and destroyed first; the computer side is destroyed after the wait for its
    // active sessions to reach zero.
    void TearDown() override {
        apoio::aguardar(bolso->parar());
        bolso.reset();
        apoio::aguardar(celular->encerrar());
        celular.reset();
        apoio::aguardar(pc->encerrar());
        apoio::girarAte([&] { return pc->sessoesAtivas() == 0; }, 10'000);
        pc.reset();
    }
    // Builds the request text by hand so a test can send headers that an HTTP library would refuse
    // or correct. For the two optionals, nullopt means the correct value, while an empty
    // QByteArray sends the header with an empty value: that is how the "sem chave" case is made.
    QByteArray pedido(const QByteArray& metodo, const QString& caminho, const QByteArray& corpo = {},
                      std::optional<QByteArray> autorizacao = std::nullopt,
                      std::optional<QByteArray> host = std::nullopt) const {
        QByteArray p = metodo + ' ' + caminho.toUtf8() + " HTTP/1.1\r\n";
        p += "Host: " + host.value_or("127.0.0.1:" + QByteArray::number(porta)) + "\r\n";
        p += "Authorization: " + autorizacao.value_or("Bearer " + bolso->token().toUtf8()) + "\r\n";
        p += "Connection: close\r\n";
        // A POST with an empty body still announces "Content-Length: 0"; a GET without a body
        // carries neither of these two headers.
        if (!corpo.isEmpty() || metodo == "POST")
            p += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
                 "\r\n";
        return p + "\r\n" + corpo;
    }
    // For answers that end by themselves. A test that must look at an exchange still in progress
    // builds a Troca directly, because this call waits for the end.
    Troca trocar(const QByteArray& p) {
        Troca t(porta, p);
        t.esperar();
        return t;
    }
    // Ends with a slash, so callers append a route without one: base() + "models" gives
    // "/<pc>/v1/models".
    QString base() const { return u"/"_s + pareado.pc + u"/v1/"_s; }

    QTemporaryDir pasta;
    apoio::MotorDaPonteSimulado motor;
    QString estadoDoMotor = u"ligado"_s;
    apoio::CofreNaMemoria cofre;
    std::unique_ptr<PonteDoPc> pc;
    std::unique_ptr<PonteDoCelular> celular;
    PcPareado pareado;
    std::unique_ptr<ServidorDeBolso> bolso;
    quint16 porta = 0;
};

} // namespace

// Sends one bad request per case and checks status, error type and content type, then confirms at
// the end that the engine received no body.
TEST_F(ServidorDeBolsoTeste, ChaveHostCaminhosECorposRecusados) {
    EXPECT_EQ(bolso->token().size(), 38);
    EXPECT_NE(bolso->token(), ServidorDeBolso::novoToken());
    struct Caso {
        const char* nome;
        QByteArray pedido;
        int status;
        const char* tipo;
    };
    const QByteArray token = bolso->token().toUtf8();
    // "outra chave" uses a freshly generated key, well formed but not this server's, so its
    // refusal rests on the value and not on the shape. The path cases separate two answers: a
    // wrong version or route gives "not_found", while a well-formed v1 path naming another
    // computer gives "pc_desconhecido".
    const std::vector<Caso> casos{
        {"bearer minúsculo", pedido("GET", base() + u"models"_s, {}, "bearer " + token), 401,
         "invalid_api_key"},
        {"sem chave", pedido("GET", base() + u"models"_s, {}, QByteArray()), 401, "invalid_api_key"},
        {"outra chave",
         pedido("GET", base() + u"models"_s, {}, "Bearer " + ServidorDeBolso::novoToken().toUtf8()), 401,
         "invalid_api_key"},
        {"host de fora",
         pedido("GET", base() + u"models"_s, {}, std::nullopt, "exemplo.com:" + QByteArray::number(porta)),
         403, "forbidden"},
        {"host em outra porta", pedido("GET", base() + u"models"_s, {}, std::nullopt, "127.0.0.1:1"), 403,
         "forbidden"},
        {"só pc e v1", pedido("GET", u"/"_s + pareado.pc + u"/v1"_s), 404, "not_found"},
        {"v2", pedido("GET", u"/pc/v2/models"_s), 404, "not_found"},
        {"segundo segmento errado", pedido("GET", u"/"_s + pareado.pc + u"/v2/models"_s), 404, "not_found"},
        {"pc desconhecido", pedido("GET", u"/outro-pc/v1/models"_s), 404, "pc_desconhecido"},
        {"POST em models", pedido("POST", base() + u"models"_s, "{}"), 404, "not_found"},
        {"GET em chat", pedido("GET", base() + u"chat/completions"_s), 404, "not_found"},
        {"barra no fim", pedido("GET", base() + u"models/"_s), 404, "not_found"},
        {"corpo lista", pedido("POST", base() + u"chat/completions"_s, "[]"), 400, "bad_request"},
        {"UTF-8 inválido", pedido("POST", base() + u"chat/completions"_s, "{\"a\":\"\xff\xfe\"}"), 400,
         "bad_request"},
        {"JSON cortado", pedido("POST", base() + u"chat/completions"_s, "{\"messages\":["), 400,
         "bad_request"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Troca t = trocar(c.pedido);
        EXPECT_EQ(t.status(), c.status) << t.recebido.left(300).toStdString();
        EXPECT_EQ(t.erro()["type"], c.tipo);
        EXPECT_TRUE(t.recebido.contains("application/json; charset=utf-8"));
    }
    EXPECT_EQ(trocar(pedido("POST", base() + u"chat/completions"_s, "[]")).erro()["message"], "invalid json");
    // A body announced past the cap is refused from the head, before it is read.
    QByteArray cabeca = pedido("POST", base() + u"chat/completions"_s, "{}");
    const QByteArray anunciado = "Content-Length: " + QByteArray::number(ServidorDeBolso::kCorpoMaximo + 1);
    // The body "{}" has two bytes, so the built head says "Content-Length: 2"; that becomes one
    // byte over the cap. Chopping the last two characters then removes the body, leaving a head
    // that announces data which is not sent. A server that waited for the body would leave this
    // exchange hanging.
    cabeca.replace(QByteArrayLiteral("Content-Length: 2"), anunciado);
    cabeca.chop(2);
    const Troca grande = trocar(cabeca);
    EXPECT_EQ(grande.status(), 413);
    EXPECT_TRUE(motor.corpos.isEmpty()) << "nada chegou ao motor";
}

TEST_F(ServidorDeBolsoTeste, ModelosEChatTransmitidoDoMotorDoPc) {
    Troca modelos = trocar(pedido("GET", base() + u"models"_s));
    EXPECT_EQ(modelos.status(), 200);
    EXPECT_EQ(json::ler(modelos.corpo()),
              Json({{"object", "list"},
                    {"data",
                     Json::array({Json{{"id", "modelo-local"}, {"object", "model"}, {"owned_by", "pc"}}})}}));

    // The engine sends a piece every 400 ms: the first reaches the client long before the end.
    motor.intervaloMs = 400;
    // Built directly and not through trocar, because the next checks look at the exchange while it
    // is still running.
    Troca t(porta,
            pedido("POST", base() + u"chat/completions"_s,
                   R"({"model":"qualquer","messages":[{"role":"user","content":"oi"}],"stream":true})"));
    ASSERT_TRUE(apoio::girarAte([&] { return t.primeiroPedacoMs >= 0; }, 20'000));
    EXPECT_FALSE(t.fim()) << "o primeiro pedaço chegou antes do fim da resposta";
    t.esperar();
    EXPECT_EQ(t.status(), 200);
    EXPECT_TRUE(t.recebido.contains("text/event-stream; charset=utf-8"));
    EXPECT_TRUE(t.recebido.toLower().contains("cache-control: no-cache"));
    EXPECT_TRUE(t.corpo().contains("Olá"));
    EXPECT_TRUE(t.corpo().contains("[DONE]"));
    // The models request left no entry in motor.corpos, so the chat's body is the first and sole
    // one.
    ASSERT_EQ(motor.corpos.size(), 1);
    EXPECT_EQ(motor.corpos[0]["messages"][0]["content"], "oi");

    // A whole answer keeps the engine's status and body.
    motor.fluxo = false;
    // An error status is used on purpose: a relay that replaced the engine's status with 200 would
    // pass with a successful one.
    motor.status = 400;
    const Troca inteira = trocar(pedido("POST", base() + u"chat/completions"_s, R"({"messages":[]})"));
    EXPECT_EQ(inteira.status(), 400);
    EXPECT_EQ(json::ler(inteira.corpo()), json::ler(motor.corpoSimples));
}

// Runs several failures in sequence on one pairing. Each part releases the engine or restores its
// state before the next, and revocation comes last because it ends this phone's access.
TEST_F(ServidorDeBolsoTeste, LimiteDoPcMotorDesligadoQuedaERevogacao) {
    // Two chats held at the engine fill the computer's limit: the third gets 429 before any piece.
    motor.segurar = true;
    const QByteArray chat = R"({"messages":[],"stream":true})";
    Troca a(porta, pedido("POST", base() + u"chat/completions"_s, chat));
    Troca b(porta, pedido("POST", base() + u"chat/completions"_s, chat));
    // Both chats must be at the engine before the third is sent. Otherwise the third could take a
    // place that one of them had not yet filled, and would not be refused.
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 2; }, 20'000));
    const Troca terceira = trocar(pedido("POST", base() + u"chat/completions"_s, chat));
    EXPECT_EQ(terceira.status(), 429);
    EXPECT_EQ(terceira.erro(),
              Json({{"message", "Muitos pedidos ao mesmo tempo para o PC. Tente de novo em instantes."},
                    {"type", "limite"}}));
    motor.soltar();
    a.esperar();
    b.esperar();
    EXPECT_EQ(a.status(), 200);
    EXPECT_EQ(b.status(), 200);

    // The computer's engine is off.
    estadoDoMotor = u"desligado"_s;
    // The computer side now sees "desligado" through the callback given in SetUp, so the refusal
    // comes from the bridge and not from the simulated engine's status field.
    const Troca desligado = trocar(pedido("POST", base() + u"chat/completions"_s, chat));
    EXPECT_EQ(desligado.status(), 503);
    EXPECT_EQ(desligado.erro()["type"], "motor_desligado");
    EXPECT_EQ(desligado.erro()["message"],
              json::utf8(u"A IA local do seu PC ("_s + pareado.nome +
                         u") está desligada. Ligue em IA local no computador."_s));
    estadoDoMotor = u"ligado"_s;

    // The connection drops while a chat waits: 503 "pc_offline" with the no-answer sentence.
    motor.segurar = true;
    Troca caindo(porta, pedido("POST", base() + u"chat/completions"_s, chat));
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 1; }, 20'000));
    // Closes the phone's side while the engine still holds the chat. No answer bytes have been
    // sent to the client yet, so a proper 503 can still be given.
    apoio::aguardar(celular->encerrar());
    caindo.esperar();
    EXPECT_EQ(caindo.status(), 503);
    EXPECT_EQ(caindo.erro()["type"], "pc_offline");
    EXPECT_TRUE(
        json::qs(caindo.erro()["message"]).startsWith(u"Seu PC ("_s + pareado.nome + u") não respondeu"_s));
    motor.soltar();

    // Revoked at the computer: models answer 503 with the revoked sentence.
    apoio::aguardar(pc->revogar(pc->aparelhos()[0].id));
    // The phone's side was closed above, yet this request must produce the revoked sentence and
    // not the no-answer one.
    const Troca revogado = trocar(pedido("GET", base() + u"models"_s));
    EXPECT_EQ(revogado.status(), 503);
    EXPECT_EQ(revogado.erro()["type"], "pc_offline");
    EXPECT_TRUE(json::qs(revogado.erro()["message"]).startsWith(u"O acesso deste celular foi revogado"_s));
}

// Covers a client that disappears in mid-request, then a computer that is no longer there.
TEST_F(ServidorDeBolsoTeste, ClienteQueSaiCancelaNoPcESemPcResponde503) {
    motor.segurar = true;
    {
        Troca t(porta, pedido("POST", base() + u"chat/completions"_s, R"({"messages":[],"stream":true})"));
        ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.size() == 1; }, 20'000));
        // Drops the connection at once, without waiting for pending data, as a client that crashes
        // or is closed would.
        t.s->abort();
    }
    // The computer stops the request: its held answer to the engine is dropped.
    ASSERT_TRUE(apoio::girarAte([&] { return motor.presas.isEmpty() || !motor.presas[0]; }, 20'000));
    motor.soltar();

    // The computer is gone altogether.
    apoio::aguardar(celular->encerrar());
    // TearDown calls encerrar on both sides again after this, so encerrar has to tolerate being
    // called twice.
    apoio::aguardar(pc->encerrar());
    const Troca t = trocar(pedido("GET", base() + u"models"_s));
    EXPECT_EQ(t.status(), 503);
    EXPECT_EQ(t.erro()["type"], "pc_offline");
}

// Needs no pairing: it looks at the listening port alone, from choosing it to giving it up.
TEST(ServidorDeBolso, PortaOcupadaDaUmaLivreNoLoopback) {
    apoio::CofreNaMemoria cofre;
    PonteDoCelular ponte(std::make_unique<CofreDoSistema>(cofre, [] { return std::optional<QString>(); }));
    // Whoever holds 47817 (this test or another program), a second server takes another port.
    QTcpServer ocupante;
    // The result is not checked, because both outcomes serve: either this socket takes the port,
    // or it was already taken by something else.
    ocupante.listen(QHostAddress::LocalHost, ServidorDeBolso::kPorta);
    ServidorDeBolso a(ponte, {});
    const quint16 pa = apoio::aguardar(a.iniciar());
    EXPECT_NE(pa, ServidorDeBolso::kPorta);
    EXPECT_NE(pa, 0);
    EXPECT_EQ(apoio::aguardar(a.iniciar()), pa) << "iniciar de novo dá a mesma porta";
    EXPECT_EQ(a.porta(), std::optional<quint16>(pa));
    apoio::aguardar(a.parar());
    EXPECT_EQ(a.porta(), std::nullopt);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, pa);
    EXPECT_FALSE(s.waitForConnected(1'000)) << "parado, ninguém atende";
}
