#include "core/rede/canal_jsonrpc.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/rede/transport_cancelamento.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using jsonrpc::Enquadramento;
using jsonrpc::Resposta;

namespace {

jsonrpc::Opcoes opcoesDe(Enquadramento e, qint64 teto = 1'048'576) {
    jsonrpc::Opcoes o;
    o.enquadramento = e;
    o.tetoDaMensagem = teto;
    o.origem = u"par de teste"_s;
    return o;
}

const char* nomeDe(Enquadramento e) {
    return e == Enquadramento::Linhas ? "linhas" : "content-length";
}

// A channel whose peer is the test: what it writes is kept, what the peer says is fed in.
struct CanalNaMao {
    explicit CanalNaMao(jsonrpc::Opcoes opcoes)
        : canal(std::make_unique<jsonrpc::Canal>(opcoes, [this](const QByteArray& b) { escrito += b; })),
          leitorDoPar(opcoes), enquadramento(opcoes.enquadramento) {}

    // The messages written since the last call, as the peer reads them.
    std::vector<Json> escritas() {
        std::vector<Json> m = leitorDoPar.alimentar(escrito);
        escrito.clear();
        return m;
    }
    void dizer(const Json& mensagem) { canal->receber(jsonrpc::enquadrar(mensagem, enquadramento)); }

    QByteArray escrito;
    std::unique_ptr<jsonrpc::Canal> canal;
    jsonrpc::Leitor leitorDoPar;
    Enquadramento enquadramento;
};

} // namespace

// ---- Framing

TEST(LeitorJsonRpc, BothFramingsCarryMessagesCutAnywhere) {
    const std::vector<Json> mensagens = {
        Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", {{"texto", "ção, 日本語, \r\n e {chaves}"}}}},
        Json{{"jsonrpc", "2.0"}, {"method", "aviso"}, {"params", Json::array({1, 2, 3})}},
        Json{{"id", "s1"}, {"method", "ping"}},
    };
    for (const Enquadramento e : {Enquadramento::Linhas, Enquadramento::ContentLength}) {
        QByteArray fluxo;
        for (const Json& m : mensagens)
            fluxo += jsonrpc::enquadrar(m, e);
        // Pieces from one byte up to the whole stream: a slow peer and a fast one read alike.
        for (qsizetype pedaco = 1; pedaco <= fluxo.size(); pedaco = pedaco < 8 ? pedaco + 1 : pedaco * 3) {
            SCOPED_TRACE(std::string(nomeDe(e)) + " em pedaços de " + std::to_string(pedaco));
            jsonrpc::Leitor leitor(opcoesDe(e));
            std::vector<Json> lidas;
            for (qsizetype de = 0; de < fluxo.size(); de += pedaco)
                for (Json& m :
                     leitor.alimentar(QByteArrayView(fluxo).sliced(de, qMin(pedaco, fluxo.size() - de))))
                    lidas.push_back(std::move(m));
            EXPECT_FALSE(leitor.quebrado()) << leitor.motivo().toStdString();
            EXPECT_EQ(lidas, mensagens);
        }
    }
    EXPECT_EQ(jsonrpc::enquadrar(Json{{"a", "é"}}, Enquadramento::Linhas),
              QByteArray("{\"a\":\"\xc3\xa9\"}\n"));
}

TEST(LeitorJsonRpc, LinesPassOverWhatIsNotJsonAndMendBrokenText) {
    jsonrpc::Opcoes o = opcoesDe(Enquadramento::Linhas);
    o.profundidadeMaxima = 4;
    jsonrpc::Leitor leitor(o);
    const std::vector<Json> lidas = leitor.alimentar("servidor pronto na porta 9\n"
                                                     "\n"
                                                     "   {\"id\":1,\"result\":{}}\r\n"
                                                     "{\"id\":2,\"result\":\"a\xff"
                                                     "b\"}\n"
                                                     "{\"id\":3,\"result\":[[[[[1]]]]]}\n"
                                                     "{\"id\": 4, \"result\": tru\n"
                                                     "[1,2]\n"
                                                     "{\"id\":5}");
    ASSERT_EQ(lidas.size(), 3u);
    EXPECT_EQ(lidas[0], (Json{{"id", 1}, {"result", Json::object()}}));
    // Bytes that are not UTF-8 become a replacement character, the rest of the line kept.
    EXPECT_EQ(lidas[1]["result"], "a\xef\xbf\xbd"
                                  "b");
    // Nesting past the limit and a broken line are passed over like any other text; a JSON
    // value that is no object is handed on (the channel drops it); the line without its end
    // waits.
    EXPECT_EQ(lidas[2], Json::array({1, 2}));
    EXPECT_FALSE(leitor.quebrado());
    EXPECT_EQ(leitor.alimentar("\n"), (std::vector<Json>{Json{{"id", 5}}}));
}

// Each stream breaks where it stops being one: at a line or a header over its ceiling,
// at a length over the message ceiling (refused before its body is read), at a header that
// is not ASCII or a length that is not a number, and at a body that is not JSON. What came
// before the break is still handed on, nothing after it.
TEST(LeitorJsonRpc, BrokenStreamsStopWithTheirReason) {
    const QString excesso64 = nucleo::LeituraExcedida(64, u"par de teste"_s).frase();
    const QString excessoCabecalho = nucleo::LeituraExcedida(100, u"par de teste"_s).frase();
    const QString cabecalhoInvalido =
        u"\"par de teste\" trouxe um cabeçalho de mensagem inválido; o canal foi fechado."_s;
    const QString naoJson =
        u"\"par de teste\" trouxe uma mensagem que não é JSON válido; o canal foi fechado."_s;
    const QByteArray antes = "Content-Length: 8\r\n\r\n{\"id\":1}";
    struct Caso {
        const char* nome;
        Enquadramento enquadramento;
        QByteArray fluxo;
        int antesDaQuebra;
        QString motivo;
    };
    const Caso casos[] = {
        {"a line of exactly the ceiling", Enquadramento::Linhas,
         "{\"a\":\"" + QByteArray(64 - 8, 'x') + "\"}\n", 1, QString()},
        {"a line one byte over", Enquadramento::Linhas,
         "{\"id\":1}\n{\"a\":\"" + QByteArray(64 - 7, 'x') + "\"}\n{\"id\":2}\n", 1, excesso64},
        {"a line without end", Enquadramento::Linhas, QByteArray(200, 'z'), 0, excesso64},
        {"a body of exactly the ceiling", Enquadramento::ContentLength,
         "Content-Length: 64\r\n\r\n{\"a\":\"" + QByteArray(64 - 8, 'x') + "\"}", 1, QString()},
        {"a length one byte over", Enquadramento::ContentLength, antes + "Content-Length: 65\r\n\r\n{", 1,
         excesso64},
        {"a huge length", Enquadramento::ContentLength,
         antes + "Content-Length: 10000000000\r\n\r\n{\"id\":2}", 1, excesso64},
        {"a length past 64 bits", Enquadramento::ContentLength,
         antes + "Content-Length: 99999999999999999999999999999999\r\n\r\n{}", 1, excesso64},
        {"a header without end", Enquadramento::ContentLength,
         antes + "Content-Type: " + QByteArray(300, 'a'), 1, excessoCabecalho},
        {"a header byte outside ASCII", Enquadramento::ContentLength,
         antes + "Content-Type: \xc3\xa9\r\nContent-Length: 2\r\n\r\n{}", 1, cabecalhoInvalido},
        {"a body that is not JSON", Enquadramento::ContentLength,
         antes + "Content-Length: 8\r\n\r\n{\"id\":1" + antes, 1, naoJson},
        {"an empty body", Enquadramento::ContentLength, antes + "Content-Length: 0\r\n\r\n" + antes, 1,
         naoJson},
        {"a body that is not UTF-8", Enquadramento::ContentLength,
         antes + "Content-Length: 9\r\n\r\n{\"a\":\"\xff\"}", 1, naoJson},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        jsonrpc::Opcoes o = opcoesDe(c.enquadramento, 64);
        o.tetoDoCabecalho = 100;
        // Whole, and one byte at a time: the break comes at the same place.
        for (const qsizetype pedaco : {c.fluxo.size(), qsizetype(1)}) {
            jsonrpc::Leitor leitor(o);
            int lidas = 0;
            for (qsizetype de = 0; de < c.fluxo.size(); de += pedaco)
                lidas += int(
                    leitor.alimentar(QByteArrayView(c.fluxo).sliced(de, qMin(pedaco, c.fluxo.size() - de)))
                        .size());
            EXPECT_EQ(lidas, c.antesDaQuebra);
            EXPECT_EQ(leitor.motivo(), c.motivo);
            if (!c.motivo.isEmpty()) EXPECT_TRUE(leitor.alimentar("{\"id\":9}\n").empty());
        }
    }
    // The owner's words for a message past its ceiling.
    jsonrpc::Opcoes o = opcoesDe(Enquadramento::Linhas, 8);
    o.fraseDoExcesso = u"longa demais"_s;
    jsonrpc::Leitor leitor(o);
    leitor.alimentar("123456789\n");
    EXPECT_EQ(leitor.motivo(), u"longa demais"_s);
}

TEST(LeitorJsonRpc, EnvelopesWithAndWithoutTheVersion) {
    EXPECT_EQ(json::texto(jsonrpc::pedido(7, u"a/b"_s, Json{{"x", 1}})),
              uR"({"jsonrpc":"2.0","id":7,"method":"a/b","params":{"x":1}})"_s);
    EXPECT_EQ(json::texto(jsonrpc::pedido(7, u"a/b"_s, Json::object(), false)),
              uR"({"method":"a/b","id":7,"params":{}})"_s);
    EXPECT_EQ(json::texto(jsonrpc::notificacao(u"pronto"_s)), uR"({"jsonrpc":"2.0","method":"pronto"})"_s);
    EXPECT_EQ(json::texto(jsonrpc::notificacao(u"pronto"_s, Json::object(), false)),
              uR"({"method":"pronto","params":{}})"_s);
    EXPECT_EQ(json::texto(jsonrpc::resultado("s1", Json::array())),
              uR"({"jsonrpc":"2.0","id":"s1","result":[]})"_s);
    EXPECT_EQ(json::texto(jsonrpc::erro(nullptr, -32700, u"JSON inválido"_s)),
              uR"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"JSON inválido"}})"_s);
}

// ---- Requests and answers

TEST(CanalJsonRpc, AnswersOutOfOrderReachTheirOwnRequestsAndStrayOnesAreDropped) {
    for (const Enquadramento e : {Enquadramento::Linhas, Enquadramento::ContentLength}) {
        SCOPED_TRACE(nomeDe(e));
        CanalNaMao par(opcoesDe(e));
        auto a = par.canal->pedir(u"a"_s, Json{{"n", 1}}, 10'000);
        auto b = par.canal->pedir(u"b"_s, Json::object(), 10'000);
        auto c = par.canal->pedir(u"c"_s, Json::object(), 10'000);
        const std::vector<Json> enviadas = par.escritas();
        ASSERT_EQ(enviadas.size(), 3u);
        EXPECT_EQ(enviadas[0], jsonrpc::pedido(1, u"a"_s, Json{{"n", 1}}));
        EXPECT_EQ(enviadas[2]["id"], 3);
        EXPECT_EQ(par.canal->pendentes(), 3);

        // An id never sent, a text id, and no id at all answer nobody.
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 99}, {"result", "perdido"}});
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", "1"}, {"result", "texto"}});
        par.dizer(Json{{"jsonrpc", "2.0"}, {"result", "sem id"}});
        EXPECT_EQ(par.canal->pendentes(), 3);
        // Last first; an id written as 2.0 still answers request 2; a second answer to 3 is
        // dropped.
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", "c"}});
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", "c de novo"}});
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 2.0}, {"error", {{"code", 1}, {"message", "b falhou"}}}});
        par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", "a"}, {"error", nullptr}});
        const Resposta rc = apoio::aguardar(std::move(c));
        const Resposta rb = apoio::aguardar(std::move(b));
        const Resposta ra = apoio::aguardar(std::move(a));
        EXPECT_EQ(rc.fim, Resposta::Fim::Respondido);
        EXPECT_EQ(rc.mensagem["result"], "c");
        ASSERT_NE(rb.erro(), nullptr);
        EXPECT_EQ((*rb.erro())["message"], "b falhou");
        EXPECT_EQ(ra.erro(), nullptr) << "a null error is no error";
        EXPECT_EQ(ra.mensagem["result"], "a");
        EXPECT_EQ(par.canal->pendentes(), 0);
        EXPECT_TRUE(par.escritas().empty()) << "answers are never answered";
    }
}

TEST(CanalJsonRpc, NotificationsAndThePeersOwnRequests) {
    CanalNaMao par(opcoesDe(Enquadramento::Linhas));
    std::vector<Json> avisos;
    par.canal->aoNotificar = [&](const Json& m) { avisos.push_back(m); };
    // Without a hook, a request is refused as an unknown method.
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 5}, {"method", "sampling/createMessage"}});
    EXPECT_EQ(par.escritas(),
              (std::vector<Json>{jsonrpc::erro(5, -32601, u"Method not found: sampling/createMessage"_s)}));

    par.canal->aoPedido = [](const QString& metodo, const Json& m) -> std::optional<Json> {
        if (metodo == u"ping") return Json::object();
        if (metodo == u"eco") return m["params"];
        if (metodo == u"calado") return std::nullopt;
        if (metodo == u"quebra") throw std::runtime_error("falha interna");
        throw jsonrpc::ErroDoPedido(-32602, u"não sei: "_s + metodo);
    };
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", "s1"}, {"method", "ping"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 6}, {"method", "eco"}, {"params", {{"x", 1}}}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 7}, {"method", "calado"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 8}, {"method", "outro"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 9}, {"method", "quebra"}});
    // An id that is neither a text nor an integer makes no request, and no notification.
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", {{"x", 1}}}, {"method", "ping"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 1.5}, {"method", "ping"}});
    // No id, or a null one: a notification.
    par.dizer(Json{{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", {{"p", 1}}}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"method", "ping"}});
    EXPECT_EQ(par.escritas(), (std::vector<Json>{
                                  jsonrpc::resultado("s1", Json::object()),
                                  jsonrpc::resultado(6, Json{{"x", 1}}),
                                  jsonrpc::erro(8, -32602, u"não sei: outro"_s),
                                  jsonrpc::erro(9, -32603, u"falha interna"_s),
                              }));
    ASSERT_EQ(avisos.size(), 2u);
    EXPECT_EQ(avisos[0]["method"], "notifications/progress");
    EXPECT_EQ(avisos[1]["method"], "ping");

    // The lighter dialect answers without the version too.
    jsonrpc::Opcoes leve = opcoesDe(Enquadramento::Linhas);
    leve.marca = false;
    CanalNaMao semVersao(leve);
    semVersao.dizer(Json{{"id", 1}, {"method", "x"}});
    semVersao.canal->notificar(u"initialized"_s, Json::object());
    EXPECT_EQ(semVersao.escrito,
              "{\"id\":1,\"error\":{\"code\":-32601,\"message\":\"Method not found: x\"}}\n"
              "{\"method\":\"initialized\",\"params\":{}}\n");
}

TEST(CanalJsonRpc, DeadlinesAndCancellationEndTheWaitAndLateAnswersFindNoOne) {
    auto& relogio = relogio::RelogioManual::instalar();
    struct Desinstalar {
        ~Desinstalar() { relogio::RelogioManual::desinstalar(); }
    } desinstalar;
    CanalNaMao par(opcoesDe(Enquadramento::ContentLength));
    auto lenta = par.canal->pedir(u"lenta"_s, Json::object(), 5'000);
    auto outra = par.canal->pedir(u"outra"_s, Json::object(), 60'000);
    auto cancelamento = CancelamentoDaResposta::criar();
    auto cancelada = par.canal->pedir(u"cancelada"_s, Json::object(), 60'000, cancelamento);
    relogio.avancar(4'999);
    QCoreApplication::processEvents();
    EXPECT_EQ(par.canal->pendentes(), 3);
    relogio.avancar(1);
    EXPECT_EQ(apoio::aguardar(std::move(lenta)).fim, Resposta::Fim::Prazo);
    cancelamento->cancelar();
    EXPECT_EQ(apoio::aguardar(std::move(cancelada)).fim, Resposta::Fim::Cancelado);
    EXPECT_EQ(cancelamento->ouvintes(), 0);
    EXPECT_EQ(par.canal->pendentes(), 1);
    // The answers of both come late and are dropped; the other request still gets its own.
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"result", "tarde"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 3}, {"result", "tarde"}});
    par.dizer(Json{{"jsonrpc", "2.0"}, {"id", 2}, {"result", "a tempo"}});
    const Resposta r = apoio::aguardar(std::move(outra));
    EXPECT_EQ(r.mensagem["result"], "a tempo");
    // Cancelled before it is sent: nothing goes out.
    par.escritas();
    EXPECT_EQ(apoio::aguardar(par.canal->pedir(u"nunca"_s, Json::object(), 1'000, cancelamento)).fim,
              Resposta::Fim::Cancelado);
    EXPECT_TRUE(par.escrito.isEmpty());
}

TEST(CanalJsonRpc, AClosedOrBrokenChannelEndsEveryWaitWithItsReason) {
    {
        CanalNaMao par(opcoesDe(Enquadramento::Linhas));
        auto a = par.canal->pedir(u"a"_s, Json::object(), 10'000);
        auto b = par.canal->pedir(u"b"_s, Json::object(), 10'000);
        par.canal->fechar(u"o par terminou"_s);
        par.canal->fechar(u"outro motivo"_s);
        for (auto* t : {&a, &b}) {
            const Resposta r = apoio::aguardar(std::move(*t));
            EXPECT_EQ(r.fim, Resposta::Fim::Fechado);
            EXPECT_EQ(r.motivo, u"o par terminou"_s);
        }
        par.escritas();
        const Resposta depois = apoio::aguardar(par.canal->pedir(u"c"_s, Json::object(), 10'000));
        EXPECT_EQ(depois.motivo, u"o par terminou"_s);
        par.canal->notificar(u"n"_s);
        EXPECT_TRUE(par.escrito.isEmpty()) << "nothing is sent once closed";
        EXPECT_EQ(par.canal->ultimoId(), 2);
    }
    {
        // The stream breaks: the waits end with its reason, the owner hears it once, and
        // nothing after the break is taken, even an answer.
        CanalNaMao par(opcoesDe(Enquadramento::ContentLength));
        QStringList quebras;
        par.canal->aoQuebrar = [&](const QString& motivo) { quebras << motivo; };
        auto a = par.canal->pedir(u"a"_s, Json::object(), 10'000);
        auto b = par.canal->pedir(u"b"_s, Json::object(), 10'000);
        par.canal->receber("Content-Length: 8\r\n\r\n{\"id\":1}Content-Length: 3\r\n\r\n{x}"
                           "Content-Length: 8\r\n\r\n{\"id\":2}");
        EXPECT_EQ(apoio::aguardar(std::move(a)).fim, Resposta::Fim::Respondido);
        const Resposta rb = apoio::aguardar(std::move(b));
        EXPECT_EQ(rb.fim, Resposta::Fim::Fechado);
        EXPECT_EQ(rb.motivo,
                  u"\"par de teste\" trouxe uma mensagem que não é JSON válido; o canal foi fechado."_s);
        par.canal->receber("Content-Length: 2\r\n\r\n{}");
        EXPECT_EQ(quebras, QStringList{rb.motivo});
    }
    {
        // A request waiting when the channel goes ends as closed, and its task finishes.
        CanalNaMao par(opcoesDe(Enquadramento::Linhas));
        auto a = par.canal->pedir(u"a"_s, Json::object(), 10'000);
        par.canal.reset();
        EXPECT_EQ(apoio::aguardar(std::move(a)).fim, Resposta::Fim::Fechado);
    }
}

// A hook may end the channel's owner, and the channel with it, while a batch of messages is
// being handed out: the rest of the batch is dropped, never handed out by a channel gone.
TEST(CanalJsonRpc, AHookThatEndsTheChannelStopsTheRestOfTheBatch) {
    CanalNaMao par(opcoesDe(Enquadramento::Linhas));
    int vistas = 0;
    par.canal->aoNotificar = [&](const Json&) {
        ++vistas;
        par.canal.reset();
    };
    QPointer<jsonrpc::Canal> canal(par.canal.get());
    canal->receber("{\"method\":\"a\"}\n{\"method\":\"b\"}\n{\"id\":1,\"method\":\"c\"}\n");
    EXPECT_EQ(vistas, 1);
    EXPECT_TRUE(canal.isNull());
    EXPECT_TRUE(par.escrito.isEmpty());
}

// ---- Real peers on a child's standard streams

namespace {

// A python peer on the channel: its output fed in as it comes, and once it ends, what it
// left is read and the channel closed with "o par terminou".
class ParEmProcesso {
public:
    ParEmProcesso(jsonrpc::Opcoes opcoes, const char* programa, const QStringList& argumentos) {
        nucleo::Pedido pedido;
        pedido.programa = QStandardPaths::findExecutable(u"python3"_s);
        pedido.argumentos = QStringList{u"-c"_s, QString::fromUtf8(programa)} + argumentos;
        pedido.entradaNula = false;
        processo = std::make_unique<nucleo::Processo>(std::move(pedido));
        canal = std::make_unique<jsonrpc::Canal>(std::move(opcoes), [this](const QByteArray& b) {
            if (processo->rodando()) processo->qprocess().write(b);
        });
        canal->aoQuebrar = [this](const QString&) { processo->pararJa(1'000); };
        QProcess& q = processo->qprocess();
        QObject::connect(&q, &QProcess::readyReadStandardOutput, canal.get(),
                         [this] { canal->lerDe(processo->qprocess()); });
        QObject::connect(processo.get(), &nucleo::Processo::terminou, canal.get(), [this] {
            canal->lerDe(processo->qprocess());
            canal->fechar(u"o par terminou"_s);
        });
    }
    ~ParEmProcesso() {
        canal.reset();
        processo->pararJa(1'000);
    }
    bool iniciar() { return apoio::aguardar(processo->iniciar()); }

    std::unique_ptr<nucleo::Processo> processo;
    std::unique_ptr<jsonrpc::Canal> canal;
};

// Reads one request of either framing from its input and answers it, then what the scene
// of argv[1] says.
constexpr char kPar[] = R"PY(
import json, os, sys, time
cena, quadro = sys.argv[1], sys.argv[2]
entrada, saida = sys.stdin.buffer, sys.stdout.buffer
def ler():
    if quadro == "linhas":
        return json.loads(entrada.readline())
    cab = b""
    while not cab.endswith(b"\r\n\r\n"):
        cab += entrada.read(1)
    return json.loads(entrada.read(int(cab.split(b":")[1])))
def enquadrar(m):
    corpo = json.dumps(m).encode()
    return corpo + b"\n" if quadro == "linhas" else b"Content-Length: %d\r\n\r\n" % len(corpo) + corpo
m = ler()
r = enquadrar({"jsonrpc": "2.0", "id": m["id"], "result": {"eco": m["params"], "texto": "ção" * 300}})
if cena == "devagar":
    saida.write(enquadrar({"jsonrpc": "2.0", "method": "progresso"}))
    saida.flush()
    for i in range(len(r)):
        saida.write(r[i:i+1])
        saida.flush()
        time.sleep(0.0005)
    time.sleep(30)
elif cena == "morre":
    saida.write(r[: len(r) // 2])
    saida.flush()
    os._exit(0)
elif cena == "inunda":
    while True:
        saida.write(b"z" * 65536)
)PY";

} // namespace

TEST(CanalJsonRpcProcesso, ASlowPeerADeadOneAndAFloodingOne) {
    ASSERT_FALSE(QStandardPaths::findExecutable(u"python3"_s).isEmpty());
    for (const Enquadramento e : {Enquadramento::Linhas, Enquadramento::ContentLength}) {
        const QString quadro = e == Enquadramento::Linhas ? u"linhas"_s : u"cl"_s;
        {
            SCOPED_TRACE(std::string(nomeDe(e)) + ": one byte at a time");
            ParEmProcesso par(opcoesDe(e), kPar, {u"devagar"_s, quadro});
            int avisos = 0;
            par.canal->aoNotificar = [&](const Json&) { ++avisos; };
            ASSERT_TRUE(par.iniciar());
            const Resposta r = apoio::aguardar(par.canal->pedir(u"eco"_s, Json{{"x", "é"}}, 60'000));
            ASSERT_EQ(r.fim, Resposta::Fim::Respondido) << r.motivo.toStdString();
            EXPECT_EQ(r.mensagem["result"]["eco"], (Json{{"x", "é"}}));
            EXPECT_EQ(json::qs(r.mensagem["result"]["texto"]), u"ção"_s.repeated(300));
            EXPECT_EQ(avisos, 1);
        }
        {
            SCOPED_TRACE(std::string(nomeDe(e)) + ": dies in the middle of its answer");
            ParEmProcesso par(opcoesDe(e), kPar, {u"morre"_s, quadro});
            ASSERT_TRUE(par.iniciar());
            const Resposta r = apoio::aguardar(par.canal->pedir(u"eco"_s, Json::object(), 60'000));
            EXPECT_EQ(r.fim, Resposta::Fim::Fechado);
            EXPECT_EQ(r.motivo, u"o par terminou"_s);
        }
        {
            SCOPED_TRACE(std::string(nomeDe(e)) + ": floods past the ceiling");
            ParEmProcesso par(opcoesDe(e, 262'144), kPar, {u"inunda"_s, quadro});
            QStringList quebras;
            par.canal->aoQuebrar = [&](const QString& motivo) {
                quebras << motivo;
                par.processo->pararJa(1'000);
            };
            ASSERT_TRUE(par.iniciar());
            const Resposta r = apoio::aguardar(par.canal->pedir(u"eco"_s, Json::object(), 60'000));
            EXPECT_EQ(r.fim, Resposta::Fim::Fechado);
            // Lines break at the message ceiling; a header that never ends, at its own.
            const qint64 teto = e == Enquadramento::Linhas ? 262'144 : 65'536;
            EXPECT_EQ(r.motivo, nucleo::LeituraExcedida(teto, u"par de teste"_s).frase());
            EXPECT_EQ(quebras, QStringList{r.motivo});
            EXPECT_TRUE(apoio::girarAte([&] { return !par.processo->rodando(); }, 10'000));
        }
    }
}
