#include "ia_local/servidor_local/servidor_api_local.h"

#include "apoio/filas_tcp.h"
#include "apoio/fontes.h"
#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/rede/servidor_http.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// One raw connection: what it sends is exactly what the test wrote, and it keeps every byte
// received until the server closes.
class ClienteBrutoApi {
public:
    // `de`, when given, is the address the connection comes from (127.0.0.2 and so on are
    // this machine too, but another peer to the server).
    explicit ClienteBrutoApi(quint16 porta, const QHostAddress& onde = QHostAddress::LocalHost,
                             const QHostAddress& de = {}) {
        // These handlers capture this, so the client has to stay at one address; the helpers hand
        // it around in a unique_ptr for that reason.
        QObject::connect(&s, &QTcpSocket::readyRead, [this] { recebido += s.readAll(); });
        QObject::connect(&s, &QTcpSocket::disconnected, [this] { fechado = true; });
        // Qt also reports an error when the remote side closes, so this flag does not by itself
        // mean that connecting failed. conectado holds that answer, as it was when the constructor
        // ended.
        QObject::connect(&s, &QTcpSocket::errorOccurred, [this] { falhou = true; });
        // The source address has to be bound before connecting. Port 0 leaves the choice of source
        // port to the system.
        if (!de.isNull()) EXPECT_TRUE(s.bind(de, 0));
        s.connectToHost(onde, porta);
        // Stops on failure as well as on success, so a refused connection does not use up the ten
        // seconds.
        apoio::girarAte([this] { return falhou || s.state() == QAbstractSocket::ConnectedState; }, 10'000);
        conectado = s.state() == QAbstractSocket::ConnectedState;
    }
    // The flush hands the bytes to the system now, instead of leaving them for the next turn of
    // the event loop.
    void enviar(const QByteArray& bytes) {
        s.write(bytes);
        s.flush();
    }
    // Until the server closes or one whole answer is in (a kept-alive connection stays open).
    bool esperarFim(int ms = 20'000) {
        return apoio::girarAte([this] { return fechado || respostaInteira(); }, ms);
    }
    // Decides from the head how the end of the body is marked: by the closing chunk, or by the
    // announced length. With neither header it returns false, and esperarFim then depends on the
    // server closing.
    bool respostaInteira() const {
        const qsizetype fimDaCabeca = recebido.indexOf("\r\n\r\n");
        if (fimDaCabeca < 0) return false;
        const QByteArray c = cabeca().toLower();
        if (c.contains("transfer-encoding: chunked")) return recebido.endsWith("\r\n0\r\n\r\n");
        const qsizetype i = c.indexOf("content-length: ");
        if (i < 0) return false;
        // 16 is the length of "content-length: ". For "content-length: 42\r\n" the text between
        // there and the line end is "42", and the answer is whole once 42 body bytes are in.
        const qint64 n = c.mid(i + 16, c.indexOf("\r\n", i) - i - 16).toLongLong();
        return corpoBruto().size() >= n;
    }
    // Takes the second word of the first line: "HTTP/1.1 200 Response" gives 200. With nothing
    // received there is one empty word, and the result is 0.
    int status() const {
        const QList<QByteArray> partes = recebido.left(recebido.indexOf("\r\n")).split(' ');
        return partes.size() > 1 ? partes[1].toInt() : 0;
    }
    // Includes the blank line that ends the head. Meaningful once that line has arrived, which
    // respostaInteira checks before calling it.
    QByteArray cabeca() const { return recebido.left(recebido.indexOf("\r\n\r\n") + 4); }
    QByteArray corpoBruto() const { return recebido.mid(recebido.indexOf("\r\n\r\n") + 4); }
    // The body, unframed when chunked; `completo` tells whether the closing chunk came.
    QByteArray corpo(bool* completo = nullptr) const {
        // Removes one chunk per turn. With "5\r\nhello\r\n0\r\n\r\n" the size line ends at index 1
        // and n is 5, so "hello" is taken from index 3 and ten bytes are dropped, leaving
        // "0\r\n\r\n", which ends the loop.
        QByteArray bruto = corpoBruto();
        // For a body that is not chunked, completo is left as the caller set it.
        if (!cabeca().toLower().contains("transfer-encoding: chunked")) return bruto;
        QByteArray saida;
        if (completo) *completo = false;
        while (true) {
            const qsizetype fim = bruto.indexOf("\r\n");
            // No further size line means the stream was cut, so what was gathered is returned with
            // completo still false.
            if (fim < 0) break;
            bool ok = false;
            const qsizetype n = bruto.left(fim).toLongLong(&ok, 16);
            if (!ok) break;
            if (n == 0) {
                // Exactly the end of the size line and the final blank line must remain; extra
                // bytes after the closing chunk count as incomplete.
                if (completo) *completo = bruto.mid(fim) == "\r\n\r\n";
                break;
            }
            saida += bruto.mid(fim + 2, n);
            // Skips the size line, its two-byte ending, the data and the two bytes after the data.
            // Past the end of a truncated chunk this leaves an empty array, and the next turn
            // stops.
            bruto = bruto.mid(fim + 2 + n + 2);
        }
        return saida;
    }
    QJsonObject erro() const {
        // A body that is not JSON turns into empty objects along the way, so codigo then returns
        // an empty string instead of failing.
        return QJsonDocument::fromJson(corpo()).object().value(u"error"_s).toObject();
    }
    QString codigo() const { return erro().value(u"code"_s).toString(); }

    QTcpSocket s;
    QByteArray recebido;
    bool fechado = false;
    bool conectado = false;
    bool falhou = false;
};

// The engine stand-in: an HTTP server on loopback answering the completion routes as a test
// scripts it, recording what reached it.
struct MotorSubstitutoApi {
    servidor_http::ServidorHttp http;
    // Each request is stored before the responder runs, so a test can wait for this list to grow
    // even when the engine is scripted not to answer.
    QList<servidor_http::PedidoAoServidorHttp> pedidos;
    std::function<void(const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*)>
        responder;
    // Guarded pointers: they become null when the answer object is destroyed, so a late access can
    // be tested for.
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> respostas;
    int saidas = 0; // requests whose client (the relay) went away

    MotorSubstitutoApi() {
        http.rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                               servidor_http::RespostaDoServidorHttp* r) {
            pedidos << p;
            respostas << r;
            QObject::connect(r, &servidor_http::RespostaDoServidorHttp::clienteSaiu, [this] { ++saidas; });
            // Without a script the engine gives a complete, successful answer. Assigning an empty
            // function to responder brings this behaviour back.
            if (responder)
                responder(p, r);
            else
                r->responder(200, R"({"id":"x","choices":[],"usage":{"completion_tokens":7}})");
        });
        // Port 0 lets the system choose, and uri() reads the chosen port back.
        EXPECT_TRUE(http.ouvir(QHostAddress::LocalHost, 0));
    }
    QString uri() const { return u"http://127.0.0.1:%1/v1"_s.arg(http.porta()); }
};

// The official OpenAI client for Node and the script that drives it. scripts/deps installs
// both and scripts/test sets LUMORA_EXIGIR_CLIENTE_OPENAI: there a missing one is a failure,
// never a skipped test.
struct ClienteOficial {
    QString node;
    QString script;
    QString modulos;
};
std::optional<ClienteOficial> clienteOficial() {
    const QString fontes = apoio::pastaDasFontes();
    ClienteOficial c{QStandardPaths::findExecutable(u"node"_s),
                     QDir::cleanPath(fontes + u"/../tests/apoio/cliente_openai/cliente.mjs"_s),
                     QDir::cleanPath(fontes + u"/../js/node_modules"_s)};
    // Looks for the node program and the installed package. An empty result leaves it to the
    // calling test to skip or to fail.
    if (c.node.isEmpty() || !QFileInfo::exists(c.modulos + u"/openai/package.json"_s)) return std::nullopt;
    return c;
}

// One server-sent event: a data line followed by the blank line that ends it.
QByteArray eventoSse(const QByteArray& json) {
    return "data: " + json + "\n\n";
}

class ServidorApiLocalNaRede : public ::testing::Test {
protected:
    void SetUp() override { criar(); }

    // Can be called again within a test, replacing pool and server. Tests do that because a server
    // that was stopped cannot be started again, or because the clock was changed.
    void criar(QList<ModeloApiLocal> perfis = {}) {
        // An empty list stands for the default set: five generation profiles and one for
        // embeddings, marked by the last field. Five let a test send four requests and a fifth,
        // each to a different model.
        if (perfis.isEmpty())
            perfis = {ModeloApiLocal{u"modelo-a"_s, 10, 0, false, false},
                      ModeloApiLocal{u"modelo-b"_s, 10, 0, false, false},
                      ModeloApiLocal{u"modelo-c"_s, 10, 0, false, false},
                      ModeloApiLocal{u"modelo-d"_s, 10, 0, false, false},
                      ModeloApiLocal{u"modelo-e"_s, 10, 0, false, false},
                      ModeloApiLocal{u"modelo-a-embedding"_s, 10, 0, false, true}};
        // The profile is a by-value parameter, so the coroutine keeps its own copy while it waits
        // at the gate.
        auto carregar = [this](ModeloApiLocal m) -> QCoro::Task<DestinoApiLocal> {
            // Recorded before the wait, so a test can tell that a load has begun while it is still
            // blocked.
            carregados << m.id;
            // A slow load: it ends when the test opens the gate.
            if (cargaLenta) co_await espera_com_prazo::proximo(fimDaCarga);
            DestinoApiLocal d;
            d.uri = QUrl(motor.uri());
            d.chave = u"chave-do-motor"_s;
            // modelo-b alone has another name at the engine. The tests use it to check that the
            // name is translated on the way in and back on the way out.
            if (m.id == u"modelo-b"_s) d.modelo = u"nome-no-motor"_s;
            // modelo-c alone can become unavailable after loading, through principalDisponivel.
            if (m.id == u"modelo-c"_s) d.disponivel = [this] { return principalDisponivel; };
            // Records which destination was given back. The identifier is captured by copy because
            // m does not outlive the load.
            d.liberar = [this, id = m.id]() -> QCoro::Task<> {
                liberados << id;
                co_return;
            };
            co_return d;
        };
        pool = std::make_shared<ModelosApiLocal>(carregar, perfis, 1'000'000, 0);
        // The first callback refuses a request by throwing, and its status and code become the
        // answer; the second counts how often the server was stopped.
        servidor = std::make_unique<ServidorApiLocal>(
            [this]() -> QCoro::Task<> {
                if (!autorizado) throw FalhaApiLocal(403, u"session_changed"_s, u"Lumora session changed."_s);
                co_return;
            },
            [this]() -> QCoro::Task<> {
                ++paradas;
                co_return;
            },
            pool);
    }
    // Asks for port 0 and reads the real one from baseUrl. A failed ASSERT in this helper returns
    // from the helper, not from the test that called it.
    void ligar(bool redeLocal = false, QList<QString> ips = {}) {
        apoio::aguardar(servidor->ligar(ConfigServidorApi::criar(ips, 0, redeLocal)));
        porta = quint16(QUrl(servidor->baseUrl()).port());
        ASSERT_GT(porta, 0);
    }
    // Reads the key at the time of the call, so it has to be used after ligar, and called again
    // once the server has been replaced.
    QByteArray autorizacao() const {
        return "Authorization: Bearer " + servidor->chave().toLatin1() + "\r\n";
    }
    QByteArray host() const { return "Host: 127.0.0.1:" + QByteArray::number(porta) + "\r\n"; }
    // Announces the body's size in bytes. Text passed in extra must be whole header lines, each
    // with its own line ending, as it is placed directly before the blank line.
    QByteArray post(const QByteArray& caminho, const QByteArray& corpo, const QByteArray& extra = {}) const {
        return "POST " + caminho + " HTTP/1.1\r\n" + host() + autorizacao() +
               "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
               "\r\n" + extra + "\r\n" + corpo;
    }
    // Returns while the request is still in progress, for tests that abort, hold or time it;
    // trocar adds the wait for the answer.
    std::unique_ptr<ClienteBrutoApi> enviar(const QByteArray& bytes) {
        auto c = std::make_unique<ClienteBrutoApi>(porta);
        EXPECT_TRUE(c->conectado);
        c->enviar(bytes);
        return c;
    }
    std::unique_ptr<ClienteBrutoApi> trocar(const QByteArray& bytes) {
        auto c = enviar(bytes);
        EXPECT_TRUE(c->esperarFim()) << bytes.left(200).toStdString();
        return c;
    }

    // Declared first and therefore destroyed last, after the server and the pool that point to it.
    MotorSubstitutoApi motor;
    std::shared_ptr<ModelosApiLocal> pool;
    std::unique_ptr<ServidorApiLocal> servidor;
    QStringList carregados, liberados;
    bool autorizado = true;
    bool principalDisponivel = true;
    bool cargaLenta = false;
    // The gate for slow loads: its signal lets a load that is waiting in the callback continue.
    espera_com_prazo::Gatilho fimDaCarga;
    int paradas = 0;
    quint16 porta = 0;
};

} // namespace

TEST(EnderecosDoServidorApi, PrivateAddressesAndTheirNormalForm) {
    const struct {
        const char* ip;
        bool privado;
    } casos[] = {
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"192.168.1.20", true},
        {"192.169.0.1", false},
        {"127.0.0.1", true},
        {"::1", true},
        {"fc00::1", true},
        {"fd12::1", true},
        {"fe80::1", false},
        {"169.254.1.1", false},
        {"8.8.8.8", false},
        {"::ffff:10.0.0.5", true},
        {"::ffff:8.8.8.8", false},
        {"nome", false},
        {"", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ipPrivado(QString::fromLatin1(c.ip)), c.privado) << c.ip;
    // The mapped form is reduced to plain IPv4, so one machine has a single spelling when
    // addresses are compared.
    EXPECT_EQ(normalizarIp(u"::ffff:192.168.0.7"_s), u"192.168.0.7"_s);
    EXPECT_EQ(normalizarIp(u"192.168.0.7"_s), u"192.168.0.7"_s);
}

// Checks each origin against three configurations. Loopback gets in under all three, a listed
// machine gets in while LAN exposure is on, and the mapped spelling of an address gets the same
// result as the plain one.
TEST(EnderecosDoServidorApi, TheLanAllowlistAdmitsOnlyItsEntries) {
    const ConfigServidorApi lan = ConfigServidorApi::criar({u"192.168.1.20"_s}, 0, true);
    const ConfigServidorApi local = ConfigServidorApi::criar({}, 0, false);
    // A list kept while LAN exposure is off admits nobody from it.
    const ConfigServidorApi listaSemLan = ConfigServidorApi::criar({u"192.168.1.20"_s}, 0, false);
    // The configuration is held by pointer so that a failure message can tell which of the three
    // was in use.
    const struct {
        const char* origem;
        const ConfigServidorApi* config;
        bool admitido;
    } casos[] = {
        {"127.0.0.1", &local, true},
        {"::1", &local, true},
        {"::ffff:127.0.0.1", &local, true},
        {"192.168.1.20", &local, false},
        {"192.168.1.20", &listaSemLan, false},
        {"::ffff:192.168.1.20", &listaSemLan, false},
        {"127.0.0.1", &listaSemLan, true},
        {"192.168.1.20", &lan, true},
        {"::ffff:192.168.1.20", &lan, true},
        {"192.168.1.21", &lan, false},
        {"::ffff:192.168.1.21", &lan, false},
        {"10.0.0.1", &lan, false},
        {"127.0.0.1", &lan, true},
        {"", &lan, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ServidorApiLocal::enderecoAdmitido(QHostAddress(QString::fromLatin1(c.origem)), *c.config),
                  c.admitido)
            << c.origem
            << (c.config == &lan           ? " lan"
                : c.config == &listaSemLan ? " list, lan off"
                                           : " local");
}

TEST(ConfigServidorApiCriar, AcceptsOnlyPrivateIpv4AndAPortInRange) {
    const ConfigServidorApi c = ConfigServidorApi::criar({u" 192.168.1.20 "_s, u"10.0.0.2"_s}, 8080, true);
    EXPECT_EQ(c.ipsPermitidos, (QSet<QString>{u"192.168.1.20"_s, u"10.0.0.2"_s}));
    EXPECT_EQ(c.porta, 8080);
    EXPECT_TRUE(c.redeLocal);
    const struct {
        QList<QString> ips;
        int porta;
        bool rede;
        const char* erro;
    } ruins[] = {
        {{u"8.8.8.8"_s}, 8080, true, "Only private literal IPs are allowed"},
        {{u"127.0.0.1"_s}, 8080, true, "Only private literal IPs are allowed"},
        {{u"fd00::1"_s}, 8080, true, "Only private literal IPs are allowed"},
        {{u"192.168.1.0/24"_s}, 8080, true, "Only private literal IPs are allowed"},
        {{u"pc.local"_s}, 8080, true, "Only private literal IPs are allowed"},
        {{}, 8080, true, "Invalid port or empty LAN allowlist"},
        {{}, 65536, false, "Invalid port or empty LAN allowlist"},
        {{}, -1, false, "Invalid port or empty LAN allowlist"},
    };
    for (const auto& r : ruins) {
        try {
            // criar reports bad input by throwing; getting past this call means the input was
            // accepted, which is the failure.
            ConfigServidorApi::criar(r.ips, r.porta, r.rede);
            ADD_FAILURE() << "accepted " << r.erro;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), r.erro);
        }
    }
    // Port 0 is valid, and with LAN exposure off an empty list is too. The fixture starts its
    // servers this way.
    EXPECT_EQ(ConfigServidorApi::criar({}, 0, false).porta, 0);
}

// Feeds the meter in pieces, as a relayed answer arrives, and reads the figures after terminar.
TEST(MedidorApiLocal, ReadsTheLastUsageAndSpeedAndStopsPastItsLimit) {
    MedidorApiLocal m;
    // The first piece ends inside the name "predicted_per_second", so the meter has to join pieces
    // before it parses a line. Of the two token counts, 3 and then 9, the later one must be
    // reported.
    m.adicionar("data: {\"usage\":{\"completion_tokens\":3}}\n\ndata: {\"timings\":{\"predicted", true);
    m.adicionar("_per_second\":12.5}}\n\ndata: {\"usage\":{\"completion_tokens\":9}}\n\ndata: [DONE]\n\n",
                true);
    m.terminar();
    EXPECT_EQ(m.tokens(), 9);
    EXPECT_EQ(m.velocidade(), 12.5);

    MedidorApiLocal inteiro;
    // The negative speed must be treated as absent, while the token count beside it is still read.
    const QByteArray json =
        R"({"usage":{"completion_tokens":4},"timings":{"predicted_per_second":-1},"x":"ã"})";
    // "ã" takes two bytes in UTF-8, and the last three bytes of the text are its second byte, the
    // quote and the brace. Parsing or decoding a piece by itself would therefore fail.
    inteiro.adicionar(json.left(json.size() - 3), false); // cuts "ã" in the middle
    inteiro.adicionar(json.right(3), false);
    inteiro.terminar();
    EXPECT_EQ(inteiro.tokens(), 4);
    EXPECT_FALSE(inteiro.velocidade().has_value());

    MedidorApiLocal grande;
    // One byte over the limit makes the meter give up for the rest of the answer: the valid usage
    // that follows must not be reported.
    grande.adicionar(QByteArray(MedidorApiLocal::kLimite + 1, 'x'), false);
    grande.adicionar(R"({"usage":{"completion_tokens":4}})", false);
    grande.terminar();
    EXPECT_FALSE(grande.tokens().has_value());
}

TEST(ServidorApiLocalChave, KeysAreFreshAndComparedWhole) {
    const QString a = ServidorApiLocal::gerarChave(), b = ServidorApiLocal::gerarChave();
    EXPECT_NE(a, b);
    for (const QString& k : {a, b}) {
        // 24 characters are 22 of the URL-safe base64 alphabet and two of padding, the encoding of
        // 16 bytes.
        EXPECT_EQ(k.size(), 24);
        EXPECT_TRUE(k.endsWith(u"=="_s));
        EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9_-]{22}==$"_s).match(k).hasMatch()) << k.toStdString();
    }
}

// Each case breaks one or more rules at once, and the code in the answer shows which check came
// first.
TEST_F(ServidorApiLocalNaRede, ChecksRunInOrderAddressHostKeyRouteMethod) {
    ligar();
    const QByteArray chave = autorizacao();
    const QByteArray p = QByteArray::number(porta);
    // The pairs give the order away. Origin is refused with 403 with or without a key, so it is
    // looked at before the key. Two Host headers or a query string give 401 without a key, but 400
    // or 404 with one, so those come after it. In "chave com sobra", chopped(2) removes the line
    // ending so that one extra character can follow the right key.
    const struct {
        const char* nome;
        QByteArray pedido;
        int status;
        const char* codigo;
    } casos[] = {
        {"sem chave", "GET /v1/models HTTP/1.1\r\n" + host() + "\r\n", 401, "invalid_api_key"},
        {"chave errada", "GET /v1/models HTTP/1.1\r\n" + host() + "Authorization: Bearer xyz\r\n\r\n", 401,
         "invalid_api_key"},
        {"bearer em minúsculas",
         "GET /v1/models HTTP/1.1\r\n" + host() + "Authorization: bearer " + servidor->chave().toLatin1() +
             "\r\n\r\n",
         401, "invalid_api_key"},
        {"chave com sobra", "GET /v1/models HTTP/1.1\r\n" + host() + chave.chopped(2) + "x\r\n\r\n", 401,
         "invalid_api_key"},
        {"origin sem chave", "GET /v1/models HTTP/1.1\r\n" + host() + "Origin: http://a.b\r\n\r\n", 403,
         "origin_denied"},
        {"origin com chave", "GET /v1/models HTTP/1.1\r\n" + host() + chave + "Origin: null\r\n\r\n", 403,
         "origin_denied"},
        {"host sem porta", "GET /v1/models HTTP/1.1\r\nHost: 127.0.0.1\r\n" + chave + "\r\n", 403,
         "origin_denied"},
        {"host de fora", "GET /v1/models HTTP/1.1\r\nHost: exemplo.com:" + p + "\r\n" + chave + "\r\n", 403,
         "origin_denied"},
        {"host com usuário", "GET /v1/models HTTP/1.1\r\nHost: eu@localhost:" + p + "\r\n" + chave + "\r\n",
         403, "origin_denied"},
        {"host ip privado fora da rede",
         "GET /v1/models HTTP/1.1\r\nHost: 192.168.0.2:" + p + "\r\n" + chave + "\r\n", 403, "origin_denied"},
        {"sem host", "GET /v1/models HTTP/1.1\r\n" + chave + "\r\n", 403, "origin_denied"},
        {"dois hosts sem chave", "GET /v1/models HTTP/1.1\r\n" + host() + host() + "\r\n", 401,
         "invalid_api_key"},
        {"dois hosts", "GET /v1/models HTTP/1.1\r\n" + host() + host() + chave + "\r\n", 400,
         "invalid_request"},
        {"consulta sem chave", "GET /v1/models?x HTTP/1.1\r\n" + host() + "\r\n", 401, "invalid_api_key"},
        {"consulta", "GET /v1/models?x HTTP/1.1\r\n" + host() + chave + "\r\n", 404, "not_found"},
        {"consulta vazia", "GET /v1/models? HTTP/1.1\r\n" + host() + chave + "\r\n", 404, "not_found"},
        {"outra rota", "GET /v1/other HTTP/1.1\r\n" + host() + chave + "\r\n", 404, "not_found"},
        {"post nos modelos", "POST /v1/models HTTP/1.1\r\n" + host() + chave + "Content-Length: 0\r\n\r\n",
         405, "method_not_allowed"},
        {"get nas conversas", "GET /v1/chat/completions HTTP/1.1\r\n" + host() + chave + "\r\n", 405,
         "method_not_allowed"},
    };
    for (const auto& c : casos) {
        auto cliente = trocar(c.pedido);
        EXPECT_EQ(cliente->status(), c.status) << c.nome;
        EXPECT_EQ(cliente->codigo(), QString::fromUtf8(c.codigo)) << c.nome;
    }

    // The error answer's exact shape and headers.
    auto semChave = trocar("GET /v1/models HTTP/1.1\r\n" + host() + "\r\n");
    // Compared as bytes and not as parsed JSON, so the order of the keys and the explicit null for
    // param are part of what is checked.
    EXPECT_EQ(
        semChave->corpo(),
        R"({"error":{"message":"Invalid API key.","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})");
    const QByteArray cabeca = semChave->cabeca().toLower();
    EXPECT_TRUE(cabeca.contains("content-type: application/json; charset=utf-8\r\n"));
    EXPECT_TRUE(cabeca.contains("cache-control: no-store\r\n"));
    EXPECT_TRUE(cabeca.contains("connection: close\r\n"));
    // No key reaches the log, which keeps only route and status.
    for (const RegistroApiLocal& r : servidor->registros())
        EXPECT_TRUE(r.rota == u"/v1/models"_s || r.rota == u"other"_s || r.rota == u"/v1/chat/completions"_s);
}

// Asks for the list under three spellings of the loopback host, all of which must be accepted with
// the right port.
TEST_F(ServidorApiLocalNaRede, ListsEveryProfileInPoolOrder) {
    ligar();
    // trimmed() removes the line ending that host() adds, because the loop appends one to each
    // entry.
    const QByteArrayList hosts{"Host: localhost:" + QByteArray::number(porta),
                               "Host: [::1]:" + QByteArray::number(porta), host().trimmed()};
    for (const QByteArray& h : hosts) {
        auto c = trocar("GET /v1/models HTTP/1.1\r\n" + h + "\r\n" + autorizacao() + "\r\n");
        ASSERT_EQ(c->status(), 200) << h.toStdString();
        EXPECT_TRUE(c->cabeca().toLower().contains("content-type: application/json; charset=utf-8\r\n"));
        QJsonArray esperado;
        for (const QString id : {u"modelo-a"_s, u"modelo-b"_s, u"modelo-c"_s, u"modelo-d"_s, u"modelo-e"_s,
                                 u"modelo-a-embedding"_s})
            esperado.append(QJsonObject{{u"id"_s, id},
                                        {u"object"_s, u"model"_s},
                                        {u"created"_s, 0},
                                        {u"owned_by"_s, u"lumora-local"_s}});
        // Comparing QJsonObject values ignores how the keys were ordered in the text, which is why
        // the raw beginning of the body is checked as well.
        EXPECT_EQ(QJsonDocument::fromJson(c->corpo()).object(),
                  (QJsonObject{{u"object"_s, u"list"_s}, {u"data"_s, esperado}}));
        // Each model's keys in the order of their names, as clients have always read them.
        EXPECT_TRUE(c->corpo().startsWith(
            R"({"object":"list","data":[{"created":0,"id":"modelo-a","object":"model","owned_by":"lumora-local"},)"))
            << c->corpo().toStdString();
    }
    // Listing the models must not load any of them.
    EXPECT_TRUE(carregados.isEmpty());
}

// Covers faults in the body, its type and its size. The two checks after the loop prove that none
// of these requests loaded a model or reached the engine.
TEST_F(ServidorApiLocalNaRede, BodiesAreCheckedBeforeAnyModelIsTaken) {
    ligar();
    const QByteArray p = QByteArray::number(porta);
    // 2097153 is one byte more than 2 MiB, and those two cases send no body, so the refusal has to
    // come from the announced length. The same size without a key gives 401, which puts the key
    // check before the size check.
    const struct {
        const char* nome;
        QByteArray pedido;
        int status;
        const char* codigo;
    } casos[] = {
        {"array", post("/v1/chat/completions", "[1,2]"), 400, "invalid_json"},
        {"json quebrado", post("/v1/chat/completions", "{\"model\":"), 400, "invalid_json"},
        {"utf-8 inválido", post("/v1/chat/completions", "{\"model\":\"a\xff\"}"), 400, "invalid_json"},
        {"modelo vazio", post("/v1/chat/completions", R"({"model":""})"), 400, "invalid_model"},
        {"modelo número", post("/v1/chat/completions", R"({"model":3})"), 400, "invalid_model"},
        {"sem modelo", post("/v1/completions", R"({"prompt":"x"})"), 400, "invalid_model"},
        {"embedding na conversa", post("/v1/chat/completions", R"({"model":"modelo-a-embedding"})"), 400,
         "model_endpoint_mismatch"},
        {"geração nos embeddings", post("/v1/embeddings", R"({"model":"modelo-a"})"), 400,
         "model_endpoint_mismatch"},
        {"modelo desconhecido", post("/v1/chat/completions", R"({"model":"outro"})"), 404, "model_not_found"},
        {"texto puro",
         "POST /v1/chat/completions HTTP/1.1\r\n" + host() + autorizacao() +
             "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\n{}",
         415, "invalid_content_type"},
        {"declarado grande demais",
         "POST /v1/chat/completions HTTP/1.1\r\n" + host() + autorizacao() +
             "Content-Type: application/json\r\nContent-Length: 2097153\r\n\r\n",
         413, "body_too_large"},
        {"grande demais sem chave",
         "POST /v1/chat/completions HTTP/1.1\r\n" + host() +
             "Content-Type: application/json\r\nContent-Length: 2097153\r\n\r\n",
         401, "invalid_api_key"},
    };
    for (const auto& c : casos) {
        auto cliente = trocar(c.pedido);
        EXPECT_EQ(cliente->status(), c.status) << c.nome;
        EXPECT_EQ(cliente->codigo(), QString::fromUtf8(c.codigo)) << c.nome;
    }
    EXPECT_TRUE(carregados.isEmpty());
    EXPECT_TRUE(motor.pedidos.isEmpty());

    // A chunked body one byte over the limit is refused once that byte arrives.
    QByteArray pedacos;
    const QByteArray bloco(65'536, 'x');
    // 32 chunks of 65,536 bytes (hexadecimal 10000) are exactly 2,097,152 bytes, the whole
    // allowance; the one-byte chunk added after the loop goes over it. No length is announced
    // here, so the server has to count what arrives.
    for (int i = 0; i < 32; ++i)
        pedacos += "10000\r\n" + bloco + "\r\n";
    pedacos += "1\r\nx\r\n0\r\n\r\n";
    auto emPedacos = trocar("POST /v1/chat/completions HTTP/1.1\r\n" + host() + autorizacao() +
                            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + pedacos);
    EXPECT_EQ(emPedacos->status(), 413);
    EXPECT_EQ(emPedacos->codigo(), u"body_too_large"_s);
    EXPECT_EQ(servidor->registros().last().status, 413);
    EXPECT_EQ(servidor->registros().last().rota, u"/v1/chat/completions"_s);
    // A refused body must give its place back, or refusals would use up the limit on concurrent
    // requests.
    EXPECT_EQ(servidor->ativos(), 0);

    // A head past the parser's ceiling is refused before any check or body.
    auto cabecaEnorme = trocar("GET /v1/models HTTP/1.1\r\n" + host() + autorizacao() +
                               "X-Grande: " + QByteArray(200'000, 'a') + "\r\n\r\n");
    EXPECT_EQ(cabecaEnorme->status(), 400);
    EXPECT_TRUE(carregados.isEmpty());
}

// Shows that the deadline covers the body as a whole: bytes that keep arriving do not extend it.
TEST_F(ServidorApiLocalNaRede, ABodyTricklingPastFifteenSecondsTimesOut) {
    // The server made in SetUp is dropped first, so that the one under test is created with the
    // manual clock already installed.
    servidor.reset();
    relogio::RelogioManual::instalar();
    criar();
    ligar();
    const QByteArray corpo = R"({"model":"modelo-a","messages":[]})";
    auto c = enviar("POST /v1/chat/completions HTTP/1.1\r\n" + host() + autorizacao() +
                    "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(corpo.size()) +
                    "\r\n\r\n" + corpo.left(5));
    QCoreApplication::processEvents();
    // Each turn sends one byte, lets the event loop run for 30 real milliseconds so it is
    // received, and then moves the clock one second. After 14 turns, 19 of the 34 body bytes have
    // been sent and 14 seconds have passed.
    for (int i = 0; i < 14; ++i) {
        c->enviar(corpo.mid(5 + i, 1));
        // A condition that stays false turns girarAte into a pause during which events are still
        // handled.
        apoio::girarAte([] { return false; }, 30);
        relogio::RelogioManual::atual()->avancar(1'000);
    }
    EXPECT_FALSE(c->fechado);
    // Brings the total to 15.001 seconds, just past the limit.
    relogio::RelogioManual::atual()->avancar(1'001);
    ASSERT_TRUE(c->esperarFim());
    relogio::RelogioManual::desinstalar();
    EXPECT_EQ(c->status(), 408);
    EXPECT_EQ(c->codigo(), u"timeout"_s);
    EXPECT_EQ(c->erro().value(u"message"_s).toString(), u"Request timed out."_s);
    EXPECT_TRUE(motor.pedidos.isEmpty());
}

// Follows one streamed request in both directions: the exact head and body that the caller gets,
// the exact request that the engine gets, and the log entry left behind.
TEST_F(ServidorApiLocalNaRede, AnEventStreamIsRelayedByteForByteInChunks) {
    // Two events carry usage figures. The log must show the later ones, 11 tokens and 31.25 per
    // second, not the 5 and 20.5 before them.
    const QList<QByteArray> eventos{
        eventoSse(R"({"choices":[{"delta":{"content":"Olá"}}]})"),
        eventoSse(
            R"({"choices":[],"usage":{"completion_tokens":5},"timings":{"predicted_per_second":20.5}})"),
        eventoSse(
            R"({"choices":[],"usage":{"completion_tokens":11},"timings":{"predicted_per_second":31.25}})"),
        "data: [DONE]\n\n",
    };
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) {
        r->iniciarEventos(200);
        for (const QByteArray& e : eventos)
            r->escrever(e);
        r->terminar();
    };
    ligar();
    auto c = trocar(post(
        "/v1/chat/completions",
        R"({"model":"modelo-b","messages":[{"role":"user","content":"Oi"}],"stream":true,"tools":[1]})"));
    // The whole head is compared, so a header that is added, lost or moved fails the test.
    EXPECT_EQ(c->cabeca(), "HTTP/1.1 200 Response\r\n"
                           "Content-Type: text/event-stream; charset=utf-8\r\n"
                           "Cache-Control: no-store\r\n"
                           "X-Content-Type-Options: nosniff\r\n"
                           "Transfer-Encoding: chunked\r\n"
                           "Connection: close\r\n\r\n");
    bool completo = false;
    // Unframing must give back the engine's bytes, whatever chunk sizes the relay chose.
    EXPECT_EQ(c->corpo(&completo), eventos.join());
    EXPECT_TRUE(completo);
    EXPECT_TRUE(c->corpoBruto().endsWith("\r\n0\r\n\r\n"));

    // What reached the engine: its own key, the caller's body with the engine's model name.
    ASSERT_EQ(motor.pedidos.size(), 1);
    const servidor_http::PedidoAoServidorHttp& p = motor.pedidos[0];
    EXPECT_EQ(p.caminho, u"/v1/chat/completions"_s);
    // The caller's own key must not be passed on; the engine gets the key from the destination
    // that the load callback returned.
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-do-motor");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json; charset=utf-8");
    const QJsonObject corpo = QJsonDocument::fromJson(p.corpo).object();
    EXPECT_EQ(corpo.value(u"model"_s).toString(), u"nome-no-motor"_s);
    EXPECT_EQ(corpo.value(u"stream"_s), QJsonValue(true));
    // The tools value makes no sense as a tool list, which shows that fields other than the model
    // are passed on without being interpreted.
    EXPECT_EQ(corpo.value(u"tools"_s), QJsonValue(QJsonArray{1}));
    EXPECT_EQ(corpo.value(u"messages"_s).toArray().at(0).toObject().value(u"content"_s).toString(), u"Oi"_s);
    // Every object's keys in the order of their names, as the engine has always been handed them.
    EXPECT_EQ(
        p.corpo,
        R"({"messages":[{"content":"Oi","role":"user"}],"model":"nome-no-motor","stream":true,"tools":[1]})");

    // The log entry may be written after the caller has seen the end of the answer, so the test
    // waits for it.
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor->registros().isEmpty(); }));
    const RegistroApiLocal r = servidor->registros().last();
    EXPECT_EQ(r.rota, u"/v1/chat/completions"_s);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.tokens, 11);
    EXPECT_EQ(r.tokensPorSegundo, 31.25);
    EXPECT_EQ(servidor->ativos(), 0);
    // The hold went back: the same profile serves the next request.
    auto outra = trocar(post("/v1/chat/completions", R"({"model":"modelo-b","stream":true})"));
    EXPECT_EQ(outra->status(), 200);
    // A single load for two requests: the second one found the model still loaded.
    EXPECT_EQ(carregados, QStringList{u"modelo-b"_s});
}

// A profile the engine serves under its alias is answered under the name the caller asked
// for, whether the answer streams in pieces or comes whole; the rest passes as it came.
TEST_F(ServidorApiLocalNaRede, TheAnswerNamesTheModelTheCallerAskedFor) {
    // The engine's name also appears in the content, where it must be left alone; a plain search
    // and replace over the stream would change both places.
    const QByteArray evento =
        eventoSse(R"({"model":"nome-no-motor","choices":[{"delta":{"content":"nome-no-motor"}}]})");
    const QByteArray inteiro =
        R"({"id":"c1","model":"nome-no-motor","choices":[{"message":{"role":"assistant","content":"Oi"}}]})";
    // Captured by reference in the responder, so one script serves the streamed answer first and
    // the whole one after the switch.
    bool emFluxo = true;
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) {
        if (!emFluxo) return r->responder(200, inteiro);
        r->iniciarEventos(200);
        // Cut inside the field the server rewrites.
        for (qsizetype i = 0; i < evento.size(); i += 5)
            r->escrever(evento.mid(i, 5));
        r->escrever("data: [DONE]\n\n");
        r->terminar();
    };
    ligar();
    auto fluxo = trocar(post("/v1/chat/completions", R"({"model":"modelo-b","stream":true})"));
    bool completo = false;
    // The cuts every five bytes split the field's name and value between writes, yet the event
    // must come out whole and rewritten.
    EXPECT_EQ(fluxo->corpo(&completo),
              eventoSse(R"({"model":"modelo-b","choices":[{"delta":{"content":"nome-no-motor"}}]})") +
                  "data: [DONE]\n\n");
    EXPECT_TRUE(completo);
    emFluxo = false;
    auto todo = trocar(post("/v1/chat/completions", R"({"model":"modelo-b"})"));
    EXPECT_EQ(todo->status(), 200);
    EXPECT_EQ(
        todo->corpo(),
        R"({"id":"c1","model":"modelo-b","choices":[{"message":{"role":"assistant","content":"Oi"}}]})");
}

// Uses Qt's own HTTP client instead of raw bytes, so the answers must also hold up for an ordinary
// client.
TEST_F(ServidorApiLocalNaRede, AWholeAnswerReachesAnOpenAiStyleClient) {
    motor.responder = [](const servidor_http::PedidoAoServidorHttp& p,
                         servidor_http::RespostaDoServidorHttp* r) {
        if (p.caminho == u"/v1/embeddings"_s)
            r->responder(200, R"({"object":"list","data":[{"embedding":[0.5,0.25]}]})");
        else
            r->responder(
                200,
                R"({"id":"c1","object":"chat.completion","choices":[{"message":{"role":"assistant","content":"Oi!"}}],"usage":{"completion_tokens":2}})");
    };
    ligar();
    QNetworkAccessManager nam;
    // Keeps proxy settings of the machine from being applied to these loopback requests.
    nam.setProxy(QNetworkProxy::NoProxy);
    // baseUrl already ends in "/v1", so the path passed in starts after it. The lambda waits for
    // the reply and returns the status with the parsed body.
    auto postar = [&](const QString& caminho, const QJsonObject& corpo) {
        QNetworkRequest req(QUrl(servidor->baseUrl() + caminho));
        req.setRawHeader("Authorization", "Bearer " + servidor->chave().toLatin1());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.post(req, QJsonDocument(corpo).toJson());
        EXPECT_TRUE(apoio::girarAte([&] { return reply->isFinished(); }));
        // deleteLater takes effect when control returns to the event loop, so the reply can still
        // be read in the return statement.
        reply->deleteLater();
        return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         QJsonDocument::fromJson(reply->readAll()).object()};
    };
    const auto [status, resposta] =
        postar(u"/chat/completions"_s,
               {{u"model"_s, u"modelo-a"_s},
                {u"messages"_s, QJsonArray{QJsonObject{{u"role"_s, u"user"_s}, {u"content"_s, u"Oi"_s}}}}});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(resposta.value(u"choices"_s)
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(u"message"_s)
                  .toObject()
                  .value(u"content"_s),
              QJsonValue(u"Oi!"_s));
    const auto [statusEmb, emb] =
        postar(u"/embeddings"_s, {{u"model"_s, u"modelo-a-embedding"_s}, {u"input"_s, u"x"_s}});
    EXPECT_EQ(statusEmb, 200);
    EXPECT_EQ(emb.value(u"data"_s).toArray().at(0).toObject().value(u"embedding"_s).toArray().size(), 2);
    // The model name the caller wrote reaches a dedicated engine as it is.
    EXPECT_EQ(QJsonDocument::fromJson(motor.pedidos[0].corpo).object().value(u"model"_s),
              QJsonValue(u"modelo-a"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->registros().size() == 2; }));
    EXPECT_EQ(servidor->registros()[0].tokens, 2);
    EXPECT_EQ(servidor->registros()[1].rota, u"/v1/embeddings"_s);

    // An engine error answer passes through with its status and a JSON type.
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) {
        r->responder(400, R"({"error":{"message":"context too long"}})");
    };
    auto c = trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"));
    EXPECT_EQ(c->status(), 400);
    EXPECT_EQ(c->corpo(), R"({"error":{"message":"context too long"}})");
    EXPECT_TRUE(c->cabeca().toLower().contains("x-content-type-options: nosniff\r\n"));
}

// The engine's stream is left open on purpose, so the caller's departure is what ends it.
TEST_F(ServidorApiLocalNaRede, ACallerLeavingMidStreamCutsTheEngineAtOnce) {
    QPointer<servidor_http::RespostaDoServidorHttp> doMotor;
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) {
        doMotor = r;
        r->iniciarEventos(200);
        r->escrever(eventoSse(R"({"choices":[{"delta":{"content":"a"}}]})"));
    };
    ligar();
    auto c = enviar(post("/v1/chat/completions", R"({"model":"modelo-a","stream":true})"));
    // The caller must already have part of the stream; leaving earlier would test a different
    // moment of the request.
    ASSERT_TRUE(apoio::girarAte([&] { return c->corpoBruto().contains("data: "); }));
    EXPECT_EQ(motor.saidas, 0);
    c->s.abort();
    ASSERT_TRUE(apoio::girarAte([&] { return motor.saidas == 1; }, 10'000));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->registros().size() == 1; }));
    // The status had already gone out with the head, so the log keeps 200 even though the answer
    // was cut short.
    EXPECT_EQ(servidor->registros()[0].status, 200);
    EXPECT_EQ(servidor->ativos(), 0);
    // The profile is free again.
    motor.responder = {};
    // A second request for the same model succeeds, so the interrupted one did not keep hold of
    // it.
    EXPECT_EQ(trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"))->status(), 200);
}

TEST_F(ServidorApiLocalNaRede, ASlowCallerGetsTheWholeStreamInOrder) {
    // Counting numbers separated by commas make up just over 8 MiB, so a lost, repeated or
    // displaced part shows in the comparison, which a run of equal bytes would hide.
    QByteArray enorme;
    for (int i = 0; enorme.size() < 8 * 1024 * 1024; ++i)
        enorme += QByteArray::number(i) + ',';
    QPointer<servidor_http::RespostaDoServidorHttp> doMotor;
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) {
        doMotor = r;
        r->iniciarEventos(200);
        r->escrever("data: " + enorme + "\n\n");
    };
    ligar();
    ClienteBrutoApi c(porta);
    // Together with removing the read handler, this makes the caller slow: Qt takes in at most 64
    // KiB, and after that the data backs up in the connection.
    c.s.setReadBufferSize(64 * 1024);
    // Removes every handler of the signal, including the one from the constructor that would have
    // read the data on arrival.
    QObject::disconnect(&c.s, &QTcpSocket::readyRead, nullptr, nullptr);
    c.enviar(post("/v1/chat/completions", R"({"model":"modelo-a","stream":true})"));
    ASSERT_TRUE(apoio::girarAte([&] { return bool(doMotor); }));
    apoio::girarAte([] { return false; }, 1'000);
    // The caller has read almost nothing; the relay's socket holds a bounded part meanwhile.
    EXPECT_FALSE(c.fechado);
    ASSERT_TRUE(doMotor);
    // The engine ends its answer while the caller is still behind, so the relay must deliver what
    // is waiting before it closes.
    doMotor->terminar();
    // Read now, everything arrives in order.
    QObject::connect(&c.s, &QTcpSocket::readyRead, [&] { c.recebido += c.s.readAll(); });
    // The first read is done by hand: with the buffer already full, no new arrival would trigger
    // the handler that was just connected.
    c.recebido += c.s.readAll();
    ASSERT_TRUE(c.esperarFim(60'000));
    bool completo = false;
    EXPECT_EQ(c.corpo(&completo), "data: " + enorme + "\n\n");
    EXPECT_TRUE(completo);
}

TEST_F(ServidorApiLocalNaRede, TheFifthConcurrentRequestIsRefusedAndLeavesTheCountAlone) {
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> presos;
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) { presos << r; };
    ligar();
    std::vector<std::unique_ptr<ClienteBrutoApi>> clientes;
    // A different model for each request, so the refusal of the fifth shows a limit for the whole
    // server and not for one model.
    for (const QByteArray m : {"modelo-a", "modelo-b", "modelo-c", "modelo-d"})
        clientes.push_back(enviar(post("/v1/chat/completions", "{\"model\":\"" + m + "\"}")));
    // Waits until the four are held at the engine; a fifth sent sooner might find a free place.
    ASSERT_TRUE(apoio::girarAte([&] { return presos.size() == 4; }));
    EXPECT_EQ(servidor->ativos(), 4);
    auto quinto = trocar(post("/v1/chat/completions", R"({"model":"modelo-e"})"));
    EXPECT_EQ(quinto->status(), 429);
    EXPECT_EQ(quinto->codigo(), u"server_busy"_s);
    EXPECT_EQ(quinto->erro().value(u"message"_s).toString(), u"Too many active requests."_s);
    EXPECT_EQ(servidor->ativos(), 4);
    // The fifth was turned away before its model was loaded.
    EXPECT_FALSE(carregados.contains(u"modelo-e"_s));
    // The guarded pointer is tested because an answer object may be gone by now.
    for (auto& r : presos)
        if (r) r->responder(200, "{}");
    for (auto& c : clientes) {
        ASSERT_TRUE(c->esperarFim());
        EXPECT_EQ(c->status(), 200);
    }
    EXPECT_EQ(servidor->ativos(), 0);
}

// Two refusals that depend on the state of the program and not on the request: the authorization
// callback throws, and a model reports itself unavailable.
TEST_F(ServidorApiLocalNaRede, SessionChangeAndSharedModelChangeAreRefused) {
    ligar();
    autorizado = false;
    auto c = trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"));
    EXPECT_EQ(c->status(), 403);
    EXPECT_EQ(c->codigo(), u"session_changed"_s);
    EXPECT_EQ(c->erro().value(u"message"_s).toString(), u"Lumora session changed."_s);
    autorizado = true;
    principalDisponivel = false;
    // modelo-c is the profile whose destination has an availability check, so the refusal comes
    // after the destination was obtained and before the engine is contacted.
    auto d = trocar(post("/v1/chat/completions", R"({"model":"modelo-c"})"));
    EXPECT_EQ(d->status(), 503);
    EXPECT_EQ(d->codigo(), u"model_changed"_s);
    EXPECT_TRUE(motor.pedidos.isEmpty());
}

// Goes through four ways in which an engine can fail, with the manual clock standing in for the
// long waits.
TEST_F(ServidorApiLocalNaRede, EngineFailuresBecomeTimeoutsOrBackendErrors) {
    // As with the slow body, the server is rebuilt after the clock is installed.
    servidor.reset();
    relogio::RelogioManual::instalar();
    criar();
    ligar();
    // No head within 120 s.
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*) {
    };
    auto c = enviar(post("/v1/chat/completions", R"({"model":"modelo-a"})"));
    // The request must be at the engine before the clock jumps, so that the wait for its answer
    // has already begun.
    ASSERT_TRUE(apoio::girarAte([&] { return motor.pedidos.size() == 1; }));
    relogio::RelogioManual::atual()->avancar(120'001);
    ASSERT_TRUE(c->esperarFim());
    EXPECT_EQ(c->status(), 408);
    EXPECT_EQ(c->codigo(), u"timeout"_s);
    // A head, then 120 s of silence: the stream is cut without its closing chunk.
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) {
        r->iniciarEventos(200);
        r->escrever("data: {}\n\n");
    };
    auto d = enviar(post("/v1/chat/completions", R"({"model":"modelo-a","stream":true})"));
    // By now the caller has received status 200, so the timeout can no longer be told through the
    // status; the absence of the closing chunk is the sign left to the caller.
    ASSERT_TRUE(apoio::girarAte([&] { return d->corpoBruto().contains("data: {}"); }));
    relogio::RelogioManual::atual()->avancar(120'001);
    ASSERT_TRUE(d->esperarFim());
    // Starts as true, so the check passes only if corpo itself finds the stream incomplete.
    bool completo = true;
    d->corpo(&completo);
    EXPECT_FALSE(completo);
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->registros().size() == 2; }));
    // The log records the timeout even though the caller saw 200 in the head.
    EXPECT_EQ(servidor->registros()[1].status, 408);
    // A redirect is refused.
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) {
        // The relay must answer 502 itself instead of following the address or handing the
        // redirect to the caller.
        r->definirCabecalho("Location", "http://exemplo.com/");
        r->responder(302, {});
    };
    auto e = trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"));
    EXPECT_EQ(e->status(), 502);
    EXPECT_EQ(e->codigo(), u"backend_redirect"_s);
    // The engine gone.
    motor.http.fechar();
    // Should a request still arrive over a connection that is already open, it is closed without
    // an answer, so the same error is expected either way.
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) { r->fecharSemResposta(); };
    auto f = trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"));
    EXPECT_EQ(f->status(), 502);
    EXPECT_EQ(f->codigo(), u"backend_unavailable"_s);
    relogio::RelogioManual::desinstalar();
}

// Stops the server while a stream is open and checks what is left: no key, no port, no log, and no
// way to start the same object again.
TEST_F(ServidorApiLocalNaRede, StoppingCutsStreamsForgetsTheKeyAndCannotBeUndone) {
    motor.responder = [](const servidor_http::PedidoAoServidorHttp&,
                         servidor_http::RespostaDoServidorHttp* r) {
        r->iniciarEventos(200);
        r->escrever("data: {}\n\n");
    };
    int eventos = 0;
    // Declared after the counter and therefore destroyed before it. That disconnects the handler,
    // which writes to a local variable, while the server still lives on in the fixture.
    QObject contexto;
    QObject::connect(servidor.get(), &ServidorApiLocal::mudancas, &contexto, [&] { ++eventos; });
    ligar();
    EXPECT_EQ(eventos, 1);
    const QString primeiraChave = servidor->chave();
    auto c = enviar(post("/v1/chat/completions", R"({"model":"modelo-a","stream":true})"));
    ASSERT_TRUE(apoio::girarAte([&] { return c->corpoBruto().contains("data: {}"); }));
    trocar("GET /v1/models HTTP/1.1\r\n" + host() + autorizacao() + "\r\n");
    EXPECT_FALSE(servidor->registros().isEmpty());

    apoio::aguardar(servidor->desligar());
    EXPECT_TRUE(c->esperarFim());
    // Stopping must reach the engine too: its side of the open stream sees the client leave.
    ASSERT_TRUE(apoio::girarAte([&] { return motor.saidas == 1; }));
    EXPECT_EQ(servidor->chave(), u""_s);
    // With no port in use the address shows port 0, so code that keeps using baseUrl does not find
    // the old one there.
    EXPECT_EQ(servidor->baseUrl(), u"http://127.0.0.1:0/v1"_s);
    EXPECT_TRUE(servidor->registros().isEmpty());
    EXPECT_EQ(paradas, 1);
    EXPECT_EQ(liberados, QStringList{u"modelo-a"_s});
    // A second stop changes nothing: the stop callback is still counted once.
    apoio::aguardar(servidor->desligar());
    EXPECT_EQ(paradas, 1);
    // Gives work left over from the cut stream a chance to run; it must not write to the log that
    // was just emptied.
    QCoreApplication::processEvents();
    EXPECT_TRUE(servidor->registros().isEmpty());
    try {
        apoio::aguardar(servidor->ligar(ConfigServidorApi::criar({}, 0, false)));
        ADD_FAILURE() << "started twice";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Server already used");
    }
    // Nothing listens there any more.
    ClienteBrutoApi depois(porta);
    // Checks conectado and not falhou, since that flag records whether the connection was made.
    EXPECT_FALSE(depois.conectado);

    // A new server has a new key.
    criar();
    ligar();
    EXPECT_NE(servidor->chave(), primeiraChave);
    EXPECT_EQ(servidor->chave().size(), 24);
}

// Sends 101 requests, the first without a key. Its 401 is the oldest entry, so a log limited to
// 100 has to be left with 200 entries alone.
TEST_F(ServidorApiLocalNaRede, TheLogKeepsTheNewestHundred) {
    ligar();
    for (int i = 0; i < 101; ++i)
        trocar("GET /v1/models HTTP/1.1\r\n" + host() + (i == 0 ? QByteArray() : autorizacao()) + "\r\n");
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->registros().size() == 100; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(servidor->registros().size(), 100);
    // The 401 of the first request went out.
    for (const RegistroApiLocal& r : servidor->registros())
        EXPECT_EQ(r.status, 200);
}

// Uses a real private address of this machine as the peer, first with another address listed and
// then with its own.
TEST_F(ServidorApiLocalNaRede, OnTheLanOnlyListedAddressesGetIn) {
    QHostAddress meu;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && ipPrivado(a.toString()))
            meu = a;
    // Without such an address there is no peer to play the part, so the test is skipped and not
    // failed.
    if (meu.isNull()) GTEST_SKIP() << "no private IPv4 address on this machine";
    ligar(true, {u"10.254.254.254"_s});
    const QByteArray hostLan =
        "Host: " + meu.toString().toLatin1() + ":" + QByteArray::number(porta) + "\r\n";
    ClienteBrutoApi fora(porta, meu);
    ASSERT_TRUE(fora.conectado);
    // The request carries an Origin header as well, which would be refused by itself. The answer
    // "ip_denied" shows that the address is checked before it.
    fora.enviar("GET /v1/models HTTP/1.1\r\n" + hostLan + autorizacao() + "Origin: x\r\n\r\n");
    ASSERT_TRUE(fora.esperarFim());
    EXPECT_EQ(fora.status(), 403);
    EXPECT_EQ(fora.codigo(), u"ip_denied"_s);
    apoio::aguardar(servidor->desligar());

    // A server that was stopped cannot be started again, so the second configuration needs a new
    // one.
    criar();
    ligar(true, {meu.toString()});
    ClienteBrutoApi dentro(porta, meu);
    dentro.enviar("GET /v1/models HTTP/1.1\r\n" + hostLan + autorizacao() + "\r\n");
    ASSERT_TRUE(dentro.esperarFim());
    EXPECT_EQ(dentro.status(), 200);
    // The machine's address must be written in Host literally.
    ClienteBrutoApi nome(porta, meu);
    nome.enviar("GET /v1/models HTTP/1.1\r\nHost: pc.local:" + QByteArray::number(porta) + "\r\n" +
                autorizacao() + "\r\n");
    ASSERT_TRUE(nome.esperarFim());
    EXPECT_EQ(nome.codigo(), u"origin_denied"_s);
    // The base address stays on loopback.
    EXPECT_TRUE(servidor->baseUrl().startsWith(u"http://127.0.0.1:"_s));
}

// The official OpenAI client for Node speaks to the server: the models list, a whole and a
// streamed chat completion, and a wrong key.
TEST_F(ServidorApiLocalNaRede, TheOfficialOpenAiClientUsesTheServer) {
    const auto cliente = clienteOficial();
    if (!cliente) {
        // Where the variable is set, a missing client fails the test; elsewhere the test is
        // skipped.
        if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_CLIENTE_OPENAI"))
            FAIL() << "node or the openai package (scripts/deps) is missing";
        GTEST_SKIP() << "node or the openai package (scripts/deps) is missing";
    }
    const auto& [node, script, modulos] = *cliente;
    motor.responder = [](const servidor_http::PedidoAoServidorHttp& p,
                         servidor_http::RespostaDoServidorHttp* r) {
        if (!QJsonDocument::fromJson(p.corpo).object().value(u"stream"_s).toBool()) {
            r->responder(
                200,
                R"({"id":"c1","object":"chat.completion","created":0,"model":"modelo-a","choices":[{"index":0,"message":{"role":"assistant","content":"Olá!"},"finish_reason":"stop"}]})");
            return;
        }
        r->iniciarEventos(200);
        // Three separate pieces, with the accented letter alone in the middle one, so the client
        // has to report them one by one and undamaged. They are placed into the JSON as plain
        // text, which works because none of them needs escaping.
        for (const char* pedaco : {"Ol", "á", "!"})
            r->escrever(eventoSse(
                R"({"id":"c1","object":"chat.completion.chunk","created":0,"model":"modelo-a","choices":[{"index":0,"delta":{"content":")" +
                QByteArray(pedaco) + R"("},"finish_reason":null}]})"));
        r->escrever("data: [DONE]\n\n");
        r->terminar();
    };
    ligar();
    nucleo::Pedido pedido;
    pedido.programa = node;
    pedido.argumentos = {script, modulos};
    // The script learns the address and the key from its environment, not from its arguments.
    pedido.ambiente.insert(u"LUMORA_BASE"_s, servidor->baseUrl());
    pedido.ambiente.insert(u"LUMORA_LOCAL_KEY"_s, servidor->chave());
    const nucleo::Resultado r = apoio::aguardar(nucleo::executar(pedido, nucleo::Limites{1 << 20, 60'000}));
    ASSERT_TRUE(r.completo()) << r.erroDeInicio.toStdString();
    ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
    const QJsonObject visto = QJsonDocument::fromJson(r.saida).object();
    const QJsonArray modelos = visto.value(u"modelos"_s).toArray();
    ASSERT_EQ(modelos.size(), 6);
    EXPECT_EQ(modelos[0].toArray(), (QJsonArray{u"modelo-a"_s, u"model"_s, u"lumora-local"_s}));
    EXPECT_EQ(visto.value(u"inteira"_s).toString(), u"Olá!"_s);
    EXPECT_EQ(visto.value(u"pedacos"_s).toArray(), (QJsonArray{u"Ol"_s, u"á"_s, u"!"_s}));
    // The script also tries a wrong key and reports what the client made of the refusal, as status
    // and code.
    EXPECT_EQ(visto.value(u"chaveErrada"_s).toArray(), (QJsonArray{401, u"invalid_api_key"_s}));
}

// The same client meets the server's limits: a body over 2 MiB and a fifth request while four
// are in progress.
TEST_F(ServidorApiLocalNaRede, TheOfficialOpenAiClientMeetsTheLimits) {
    const auto cliente = clienteOficial();
    if (!cliente) {
        if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_CLIENTE_OPENAI"))
            FAIL() << "node or the openai package (scripts/deps) is missing";
        GTEST_SKIP() << "node or the openai package (scripts/deps) is missing";
    }
    const auto& [node, script, modulos] = *cliente;
    // The engine holds every answer until the server has refused the fifth request.
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> presos;
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) { presos << r; };
    QTimer soltar;
    // Polls the log for a 429 entry. Answers are released when four requests are held and one has
    // been refused; releasing sooner could free a place and let the fifth request in.
    QObject::connect(&soltar, &QTimer::timeout, [&] {
        bool recusou = false;
        for (const RegistroApiLocal& r : servidor->registros())
            recusou |= r.status == 429;
        if (presos.size() < 4 || !recusou) return;
        for (auto& p : presos)
            if (p)
                p->responder(200,
                             R"({"id":"c","object":"chat.completion","created":0,"model":"m","choices":[]})");
        // Emptying the list keeps the next tick from answering the same requests again.
        presos.clear();
    });
    soltar.start(20);
    ligar();
    nucleo::Pedido pedido;
    pedido.programa = node;
    // The extra argument selects the part of the script that tries the limits.
    pedido.argumentos = {script, modulos, u"limites"_s};
    pedido.ambiente.insert(u"LUMORA_BASE"_s, servidor->baseUrl());
    pedido.ambiente.insert(u"LUMORA_LOCAL_KEY"_s, servidor->chave());
    const nucleo::Resultado r = apoio::aguardar(nucleo::executar(pedido, nucleo::Limites{1 << 20, 60'000}));
    ASSERT_TRUE(r.completo()) << r.erroDeInicio.toStdString();
    ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
    const QJsonObject visto = QJsonDocument::fromJson(r.saida).object();
    EXPECT_EQ(visto.value(u"grande"_s).toArray(), (QJsonArray{413, u"body_too_large"_s}))
        << r.saida.toStdString();
    const QJsonArray cinco = visto.value(u"cinco"_s).toArray();
    ASSERT_EQ(cinco.size(), 5) << r.saida.toStdString();
    // Which of the five is refused depends on timing, so results are counted and not compared by
    // position. The script reports an accepted request as the number 200 and a refused one as a
    // pair of status and code.
    int aceitos = 0, ocupados = 0;
    for (const QJsonValue& v : cinco) {
        if (v == QJsonValue(200)) ++aceitos;
        if (v.toArray() == QJsonArray{429, u"server_busy"_s}) ++ocupados;
    }
    EXPECT_EQ(aceitos, 4) << r.saida.toStdString();
    EXPECT_EQ(ocupados, 1) << r.saida.toStdString();
}

// Other loopback addresses stand for machines of the network: 127.0.0.3 is listed, 127.0.0.2
// is not. The unlisted machine holds 64 connections, silent or announcing a 2 MiB body it
// never sends: every one is answered "ip_denied" at once, none of its bodies is waited for, and the
// listed machine is served meanwhile; a head that fails its checks is answered before its body.
TEST_F(ServidorApiLocalNaRede, AnUnlistedPeerIsRefusedAtTheDoorAndNeverHoldsTheListedOnesSlots) {
    ServidorApiLocal::definirDesteComputadorParaTeste(
        [](const QHostAddress& a) { return a == QHostAddress(QHostAddress::LocalHost); });
    // The replaced rule is static and shared with the other tests. Restoring it in a destructor
    // also works when an ASSERT leaves the test early.
    struct Restaurar {
        ~Restaurar() {
            ServidorApiLocal::definirDesteComputadorParaTeste(
                [](const QHostAddress& a) { return a.isLoopback(); });
        }
    } restaurar;
    // Filled in field by field because ConfigServidorApi::criar refuses loopback addresses as list
    // entries.
    ConfigServidorApi config;
    config.redeLocal = true;
    config.ipsPermitidos = {u"127.0.0.3"_s};
    apoio::aguardar(servidor->ligar(config));
    porta = quint16(QUrl(servidor->baseUrl()).port());
    const QHostAddress fora(u"127.0.0.2"_s), listado(u"127.0.0.3"_s);
    // The key and host are valid, so the sender's address is what is left to refuse. The announced
    // length stays under the 2 MiB limit for the same reason.
    const QByteArray cabecaGrande = "POST /v1/chat/completions HTTP/1.1\r\n" + host() + autorizacao() +
                                    "Content-Type: application/json\r\nContent-Length: 2000000\r\n\r\n";

    std::vector<std::unique_ptr<ClienteBrutoApi>> recusados;
    for (int i = 0; i < 64; ++i) {
        // Half of them say nothing at all. Each is answered and closed at once: it may be gone
        // before it writes.
        recusados.push_back(
            std::make_unique<ClienteBrutoApi>(porta, QHostAddress(QHostAddress::LocalHost), fora));
        if (i % 2) recusados.back()->enviar(cabecaGrande);
    }
    for (auto& c : recusados) {
        // The clients with an even index sent nothing, so their 403 shows that the refusal comes
        // on connecting and does not wait for a request.
        ASSERT_TRUE(c->esperarFim(10'000));
        EXPECT_EQ(c->status(), 403);
        EXPECT_EQ(c->codigo(), u"ip_denied"_s);
    }
    // The listed machine, meanwhile.
    ClienteBrutoApi bom(porta, QHostAddress(QHostAddress::LocalHost), listado);
    bom.enviar("GET /v1/models HTTP/1.1\r\n" + host() + autorizacao() + "\r\n");
    ASSERT_TRUE(bom.esperarFim());
    EXPECT_EQ(bom.status(), 200);
    // A listed machine with a wrong key is answered before it sends its 2 MiB.
    ClienteBrutoApi chaveErrada(porta, QHostAddress(QHostAddress::LocalHost), listado);
    chaveErrada.enviar("POST /v1/chat/completions HTTP/1.1\r\n" + host() +
                       "Authorization: Bearer errada\r\nContent-Type: application/json\r\nContent-Length: "
                       "2000000\r\n\r\n");
    ASSERT_TRUE(chaveErrada.esperarFim(10'000));
    EXPECT_EQ(chaveErrada.status(), 401);
    EXPECT_EQ(chaveErrada.codigo(), u"invalid_api_key"_s);
    EXPECT_TRUE(carregados.isEmpty());
    EXPECT_TRUE(motor.pedidos.isEmpty());
}

// A caller that gives up while its model loads: the engine never sees its request, the log
// says the caller left, and the model and the slot are free again.
TEST_F(ServidorApiLocalNaRede, ACallerGoneWhileTheModelLoadsNeverReachesTheEngine) {
    // Makes the load callback stop at the gate, so the caller can leave while the model is still
    // loading.
    cargaLenta = true;
    ligar();
    const struct {
        const char* modelo;
        QByteArray corpo;
    } casos[] = {
        {"modelo-a", R"({"model":"modelo-a"})"},
        {"modelo-d", R"({"model":"modelo-d","stream":true})"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.modelo);
        // The log grows over both cases, so the test waits for one entry more than there was
        // before.
        const int antes = int(servidor->registros().size());
        auto c = enviar(post("/v1/chat/completions", caso.corpo));
        // The caller leaves once its load is known to have begun; leaving sooner might cancel the
        // request before the pool was involved.
        ASSERT_TRUE(apoio::girarAte([&] { return carregados.contains(QString::fromLatin1(caso.modelo)); }));
        EXPECT_EQ(servidor->ativos(), 1);
        c->s.abort();
        // Gives the server time to notice the closed connection before the load is allowed to
        // finish.
        apoio::girarAte([] { return false; }, 100);
        Q_EMIT fimDaCarga.disparou();
        ASSERT_TRUE(apoio::girarAte([&] { return int(servidor->registros().size()) == antes + 1; }));
        // With no answer sent to anybody, the log uses the server's own value for a caller that
        // left.
        EXPECT_EQ(servidor->registros().last().status, ServidorApiLocal::kClienteSaiu);
        EXPECT_TRUE(motor.pedidos.isEmpty());
        EXPECT_EQ(servidor->ativos(), 0);
    }
    // Callers that stay are served by the models loaded meanwhile.
    cargaLenta = false;
    EXPECT_EQ(trocar(post("/v1/chat/completions", R"({"model":"modelo-a"})"))->status(), 200);
    EXPECT_EQ(trocar(post("/v1/chat/completions", R"({"model":"modelo-d"})"))->status(), 200);
    EXPECT_EQ(motor.pedidos.size(), 2);
    // One load for each model, although the first callers had gone: the finished loads were kept
    // and served the later requests.
    EXPECT_EQ(carregados, (QStringList{u"modelo-a"_s, u"modelo-d"_s}));
}

// A caller that reads nothing: the relay stops reading the engine once a bounded part of the
// answer waits, so the engine is held back (it cannot send the rest) instead of the program
// taking all of it into memory; once the caller reads, the whole answer arrives in order.
TEST_F(ServidorApiLocalNaRede, ACallerThatReadsNothingHoldsTheEngineBackNotTheProgramsMemory) {
    constexpr qint64 kTotal = 96ll * 1024 * 1024;
    // "data: " and the two line feeds take eight bytes, so a piece is exactly 65,536 bytes. 1,536
    // of them make 96 MiB, and escritos can therefore land exactly on kTotal.
    const QByteArray pedaco = "data: " + QByteArray(64 * 1024 - 8, 'x') + "\n\n";
    qint64 escritos = 0;
    QPointer<servidor_http::RespostaDoServidorHttp> doMotor;
    // The engine writes as fast as its socket takes it, never more than 1 MiB ahead.
    std::function<void()> bombear = [&] {
        // Goes on while less than 1 MiB waits in the engine's own socket, so escritos follows what
        // the connection accepts instead of jumping to the total at once.
        while (doMotor && escritos < kTotal && doMotor->pendentes() < 1024 * 1024) {
            doMotor->escrever(pedaco);
            escritos += pedaco.size();
        }
        if (doMotor && escritos >= kTotal) doMotor->terminar();
    };
    motor.responder = [&](const servidor_http::PedidoAoServidorHttp&,
                          servidor_http::RespostaDoServidorHttp* r) {
        doMotor = r;
        // The pump runs again whenever the engine's socket has sent something. Using the answer as
        // context ends the connection along with it.
        QObject::connect(r, &servidor_http::RespostaDoServidorHttp::enviou, r, [&] { bombear(); });
        r->iniciarEventos(200);
        bombear();
    };
    ligar();
    ClienteBrutoApi c(porta);
    c.s.setReadBufferSize(64 * 1024);
    // Without a reading handler, and with Qt's buffer limited to 64 KiB, the caller stops taking
    // data and the pressure travels back towards the engine.
    QObject::disconnect(&c.s, &QTcpSocket::readyRead, nullptr, nullptr);
    // What the engine had written when the answer's head reached the caller: the relay limits
    // the engine's reply once it has its head, and the network thread counts toward that limit
    // only from when it hears of it, so what it handed over before then waits on top.
    qint64 antesDaCabeca = -1;
    // Notes the moment without reading, so the caller still counts as one that reads nothing.
    QObject::connect(&c.s, &QTcpSocket::readyRead, [&] {
        if (antesDaCabeca < 0) antesDaCabeca = escritos;
    });
    c.enviar(post("/v1/chat/completions", R"({"model":"modelo-a","stream":true})"));
    ASSERT_TRUE(apoio::girarAte([&] { return bool(doMotor); }));
    // Until the engine stops getting anywhere.
    QElapsedTimer parado;
    parado.start();
    qint64 visto = -1;
    apoio::girarAte(
        [&] {
            // Progress restarts the stopwatch, and one second without any ends the wait. How much
            // the system's queues take varies, so the test looks for standstill and not for a
            // fixed amount.
            if (escritos != visto) {
                visto = escritos;
                parado.restart();
            }
            return parado.elapsed() > 1'000;
        },
        60'000);
    // The engine was held back: it could not write the whole answer.
    EXPECT_LT(escritos, kTotal);
    // Makes sure the head did arrive; a value still at -1 would falsify the limit calculated
    // below.
    ASSERT_GE(antesDaCabeca, 0);
    // What is out of the engine and not yet read by the caller lies in the system's socket
    // queues (which grow with the connections' autotuning: tens of MiB on a busy machine), in
    // the engine's and the caller's own buffers, and in the relay. The relay's share is its two
    // limits, what waits for the caller's socket and what waits in the engine's reply, each
    // passed by a read or two of 64 KiB, and what came before the head: never the rest of the
    // answer.
    const qint64 noSistema = apoio::filasDoSistema({porta, motor.http.porta()});
    // What remains after subtracting the places that can be measured is the relay's share. With 20
    // MiB written, 15 in the system's queues, 1 pending at the engine and 64 KiB unread at the
    // caller, it would be just under 4 MiB.
    const qint64 noRelay = escritos - noSistema - (doMotor ? doMotor->pendentes() : 0) - c.s.bytesAvailable();
    EXPECT_LE(noRelay, 2 * ServidorApiLocal::kPendentesMaximos + 4 * 64 * 1024 + antesDaCabeca)
        << "written " << escritos << " (" << antesDaCabeca << " before the head), in the system's queues "
        << noSistema;
    EXPECT_FALSE(c.fechado);
    // Read now: everything arrives, in order.
    qint64 recebidos = 0;
    QByteArray inicio;
    // Counts the bytes and keeps just the beginning and the last 64, enough to recognise the head
    // and the closing chunk without storing 96 MiB in the test.
    const auto ler = [&] {
        const QByteArray b = c.s.readAll();
        if (inicio.size() < 4096) inicio += b.left(4096);
        recebidos += b.size();
        c.recebido = QByteArray(c.recebido + b).right(64);
    };
    QObject::connect(&c.s, &QTcpSocket::readyRead, ler);
    // Called once by hand to empty the full buffer; reading makes room for more data, and its
    // arrival then triggers the handler.
    ler();
    ASSERT_TRUE(apoio::girarAte([&] { return c.recebido.endsWith("\r\n0\r\n\r\n"); }, 120'000));
    EXPECT_EQ(escritos, kTotal);
    // More than the payload arrives, because the head and the chunk framing are counted too.
    EXPECT_GT(recebidos, kTotal);
    EXPECT_TRUE(inicio.contains("\r\n\r\n"));
    EXPECT_TRUE(inicio.contains("data: xxxx"));
}
