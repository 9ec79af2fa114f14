// The MCP bridge of a runtime turn on a real loopback socket: what reaches it without the
// prefix, the token or a loopback Host, its JSON-RPC answers, its queue of answers, the
// local turn's choice of tools, and two real clients (ours and the published one).

#include "runtime_oficial/ponte_mcp_runtime.h"

#include "apoio/fontes.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/mcp.h"
#include "core/nucleo/processo.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The description carries the full name so that the listing case can recognise it. The default
// schema is an empty object, which leaves it to the bridge to complete it for clients.
FerramentaSpec ferramenta(const QString& nome, Json parametros = Json::object()) {
    return FerramentaSpec{nome, u"descrição de "_s + nome, EsquemaCompartilhado(std::move(parametros))};
}

// A status of 0 means that no complete header arrived. Cases rely on it to tell silence from a
// refusal, which has a real status.
struct RespostaHttp {
    int status = 0;
    QMap<QByteArray, QByteArray> cabecalhos; // names in lower case
    QByteArray corpo;
    Json json() const { return json::ler(corpo); }
};

// One raw HTTP/1.1 exchange on its own connection, read while the event loop turns (the
// bridge answers on this thread).
class Troca {
public:
    // The request is written once the connection is up, and the answer is gathered piece by piece
    // because it may arrive in several reads. Nothing moves unless the event loop turns, so
    // callers wait with girarAte on pronta().
    Troca(quint16 porta, const QByteArray& bruto) {
        _socket.connectToHost(QHostAddress::LocalHost, porta);
        QObject::connect(&_socket, &QTcpSocket::connected, [this, bruto] { _socket.write(bruto); });
        QObject::connect(&_socket, &QTcpSocket::readyRead, [this] { _lido += _socket.readAll(); });
    }
    // The whole answer arrived (the server closes or the body is complete).
    bool pronta() const {
        const qsizetype fim = _lido.indexOf("\r\n\r\n");
        // With no complete header yet, only a closed socket ends the wait. This covers a refused
        // connection and a server that closes without a word.
        if (fim < 0) return _socket.state() == QAbstractSocket::UnconnectedState;
        const auto r = ler();
        // An answer without Content-Length gives -1 here and is complete only when the server
        // closes. With "Content-Length: 0" the test is 0 >= 0, so it is ready as soon as the
        // header ends.
        const qsizetype tamanho = r.cabecalhos.value("content-length", "-1").toLongLong();
        return tamanho >= 0 ? r.corpo.size() >= tamanho : _socket.state() == QAbstractSocket::UnconnectedState;
    }
    RespostaHttp ler() const {
        RespostaHttp r;
        const qsizetype fim = _lido.indexOf("\r\n\r\n");
        if (fim < 0) return r;
        // Splitting at the line feed leaves a carriage return at the end of each line, which
        // trimmed() later removes from the header values.
        const QList<QByteArray> linhas = _lido.left(fim).split('\n');
        // value() returns an empty item instead of failing on a short line, so a malformed status
        // line gives 0. "HTTP/1.1 401 Unauthorized" gives 401.
        r.status = linhas.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const qsizetype dois = linhas[i].indexOf(':');
            if (dois > 0) r.cabecalhos.insert(linhas[i].left(dois).trimmed().toLower(), linhas[i].mid(dois + 1).trimmed());
        }
        r.corpo = _lido.mid(fim + 4);
        return r;
    }

private:
    QTcpSocket _socket;
    QByteArray _lido;
};

class PonteMcpRuntime : public ::testing::Test {
protected:
    // The default tools form two groups: arquivos, with ler, eco and quebra in that order, and
    // web, with buscar alone. Cases count on both the order and the sizes.
    void abrir(QList<FerramentaSpec> ferramentas = {ferramenta(u"mcp__arquivos__ler"_s),
                                                    ferramenta(u"mcp__arquivos__eco"_s,
                                                               Json{{"type", "object"},
                                                                    {"properties", {{"texto", {{"type", "string"}}}}}}),
                                                    ferramenta(u"mcp__arquivos__quebra"_s),
                                                    ferramenta(u"mcp__web__buscar"_s)}) {
        // The lambda only hands over the task of a member coroutine. The request is moved into
        // that coroutine's own frame, so a suspended call depends on the fixture and not on the
        // lambda's captures.
        ponte = aguardar(PonteMcpDoRuntime::abrir(std::move(ferramentas), [this](PedidoFerramenta p) {
            return executar(std::move(p));
        }));
        ASSERT_TRUE(ponte);
    }
    // Stands in for the real tools, choosing its behaviour by the end of the name: quebra throws,
    // ler waits while liberarLeitura is false, and the rest echo their texto.
    QCoro::Task<RespostaFerramenta> executar(PedidoFerramenta p) {
        // Recorded before the throw and the wait, so chamadas counts calls that started, including
        // those that fail or are still held.
        chamadas << p;
        if (p.nome.endsWith(u"__quebra"_s)) throw ErroDeEstado(u"disco cheio"_s);
        while (p.nome.endsWith(u"__ler"_s) && !liberarLeitura) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = true;
        // A call without texto still succeeds and answers "eco: " with nothing after it.
        r.saida = u"eco: "_s + json::qs(p.argumentos.value("texto", Json("")));
        if (p.nome.endsWith(u"__eco"_s) && p.argumentos.value("imagem", false))
            r.imagens << ImagemB64{"iVBORw0KGgo=", u"image/png"_s};
        co_return r;
    }

    QByteArray caminho(const QString& grupo = u"arquivos"_s) const {
        return "/" + ponte->prefixo().toLatin1() + "/" + grupo.toUtf8();
    }
    QByteArray autorizacao() const { return "Bearer " + ponte->token().toLatin1(); }
    // The port is part of the value: the bridge refuses the loopback address when it comes with
    // another port.
    QByteArray hostCorreto() const { return "127.0.0.1:" + QByteArray::number(ponte->porta()); }

    // Puts the request together by hand, so a case can send headers that an ordinary HTTP client
    // would correct. The length is always the true one; a case that needs a false length, or a
    // connection kept alive, writes its own request.
    QByteArray bruto(const QByteArray& metodo, const QByteArray& alvo, const QByteArray& corpo,
                     QList<QPair<QByteArray, QByteArray>> cabecalhos) const {
        QByteArray b = metodo + " " + alvo + " HTTP/1.1\r\n";
        for (const auto& [n, v] : cabecalhos) b += n + ": " + v + "\r\n";
        b += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
        return b;
    }
    // Sends one request and waits for its answer. Without a token argument the right one goes out,
    // an empty token leaves the Authorization header out, and any other value is sent as given,
    // scheme included. Without a host argument the right Host is used.
    RespostaHttp enviar(const QByteArray& metodo, const QByteArray& alvo, const QByteArray& corpo,
                        std::optional<QByteArray> token = {}, std::optional<QByteArray> host = {},
                        QList<QPair<QByteArray, QByteArray>> extra = {}) {
        QList<QPair<QByteArray, QByteArray>> c{{"Host", host.value_or(hostCorreto())},
                                               {"Content-Type", "application/json"}};
        if (!token || !token->isEmpty()) c.append({"Authorization", token.value_or(autorizacao())});
        c += extra;
        Troca t(ponte->porta(), bruto(metodo, alvo, corpo, c));
        // A timeout records a failure but does not stop the case: whatever arrived is still
        // returned, with status 0 if the header never completed.
        EXPECT_TRUE(apoio::girarAte([&] { return t.pronta(); }, 30'000));
        return t.ler();
    }
    RespostaHttp post(const Json& corpo, const QString& grupo = u"arquivos"_s) {
        return enviar("POST", caminho(grupo), json::bytes(corpo));
    }

    std::shared_ptr<PonteMcpDoRuntime> ponte;
    QList<PedidoFerramenta> chamadas;
    // Set to false to hold the ler calls inside the executor, and back to true to let them finish.
    bool liberarLeitura = true;
};

} // namespace

TEST(PonteMcpNomes, ToolNamesSplitIntoGroups) {
    using P = QPair<QString, QString>;
    // The pair holds the tool's short name first and its group second, the reverse of their order
    // in the full name.
    EXPECT_EQ(PonteMcpDoRuntime::partesDoNome(u"mcp__lumora_arquivos__ler_arquivo"_s),
              (P{u"ler_arquivo"_s, u"lumora_arquivos"_s}));
    // The group ends at the first double underscore after the prefix; later ones belong to the
    // tool, so "mcp__srv__a__b" is tool "a__b" of group "srv".
    EXPECT_EQ(PonteMcpDoRuntime::partesDoNome(u"mcp__srv__a__b"_s), (P{u"a__b"_s, u"srv"_s}));
    EXPECT_EQ(PonteMcpDoRuntime::partesDoNome(u"mcp__gr-u_p9__x"_s), (P{u"x"_s, u"gr-u_p9"_s}));
    EXPECT_EQ(PonteMcpDoRuntime::partesDoNome(u"mcp__"_s + QString(60, u'g') + u"__x"_s),
              (P{u"x"_s, QString(60, u'g')}));
    // None of these names has a group: an empty group or tool, no second separator, no prefix or
    // one in upper case, a group of 61 characters where 60 still passes, and a dot, blank or slash
    // in the group.
    for (const QString nome :
         {u"mcp____x"_s, u"mcp__srv__"_s, u"mcp__srv"_s, u"ler_arquivo"_s, u"MCP__srv__x"_s, u"mcp__s.rv__x"_s,
          QString(u"mcp__"_s + QString(61, u'g') + u"__x"_s), u"mcp__s rv__x"_s, u"mcp__sr/v__x"_s})
        EXPECT_EQ(PonteMcpDoRuntime::partesDoNome(nome), std::nullopt) << nome.toStdString();
    // Groups come in the order of their first tool, so b precedes a, and b collects both its tools
    // although they are not adjacent. The name without a prefix joins no group.
    const auto grupos = PonteMcpDoRuntime::agrupar(
        {ferramenta(u"mcp__b__1"_s), ferramenta(u"ler_arquivo"_s), ferramenta(u"mcp__a__2"_s), ferramenta(u"mcp__b__3"_s)});
    ASSERT_EQ(grupos.size(), 2);
    EXPECT_EQ(grupos[0].first, u"b"_s);
    EXPECT_EQ(grupos[0].second.size(), 2);
    EXPECT_EQ(grupos[1].first, u"a"_s);
    // Nothing to serve: no server is opened.
    EXPECT_EQ(aguardar(PonteMcpDoRuntime::abrir({ferramenta(u"ler_arquivo"_s)}, {})), nullptr);
}

TEST_F(PonteMcpRuntime, EveryRequestMustNameThePrefixAGroupAndTheToken) {
    abrir();
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{24}$"_s).match(ponte->prefixo()).hasMatch());
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}$"_s).match(ponte->token()).hasMatch());
    EXPECT_EQ(ponte->urlDe(u"web"_s),
              u"http://127.0.0.1:"_s + QString::number(ponte->porta()) + u'/' + ponte->prefixo() + u"/web"_s);
    EXPECT_EQ(ponte->slugs(), (QStringList{u"arquivos"_s, u"web"_s}));
    // A ping is valid in itself, so a refusal below can come only from the request around it and
    // not from its body.
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    const QByteArray prefixo = ponte->prefixo().toLatin1();
    // Each row spoils one thing in an otherwise good request, so the status shows which check
    // refused it: 401 for the token, 404 for the path, 405 for the method, 403 for Host or Origin.
    // An unset token or host means the right one, while the empty token of "sem token" sends no
    // header.
    const struct {
        const char* caso;
        QByteArray metodo, alvo;
        std::optional<QByteArray> token, host;
        QList<QPair<QByteArray, QByteArray>> extra;
        int status;
    } casos[] = {
        {"token errado", "POST", caminho(), "Bearer " + QByteArray(32, 'a'), {}, {}, 401},
        {"token em maiúsculas", "POST", caminho(), "Bearer " + ponte->token().toUpper().toLatin1(), {}, {}, 401},
        {"esquema em minúsculas", "POST", caminho(), "bearer " + ponte->token().toLatin1(), {}, {}, 401},
        {"token com sobra", "POST", caminho(), autorizacao() + "0", {}, {}, 401},
        {"sem token", "POST", caminho(), QByteArray(), {}, {}, 401},
        {"grupo desconhecido", "POST", caminho(u"outro"_s), {}, {}, {}, 404},
        {"segmento a mais", "POST", caminho() + "/x", {}, {}, {}, 404},
        {"barra no fim", "POST", caminho() + "/", {}, {}, {}, 404},
        {"sem grupo", "POST", "/" + prefixo, {}, {}, {}, 404},
        {"prefixo errado", "POST", "/" + QByteArray(24, '0') + "/arquivos", {}, {}, {}, 404},
        {"GET", "GET", caminho(), {}, {}, {}, 405},
        {"PUT", "PUT", caminho(), {}, {}, {}, 405},
        {"nome de outro site", "POST", caminho(), {}, QByteArray("atacante.exemplo:80"), {}, 403},
        {"outra porta", "POST", caminho(), {}, QByteArray("127.0.0.1:1"), {}, 403},
        {"página de navegador", "POST", caminho(), {}, {}, {{"Origin", "https://atacante.exemplo"}}, 403},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const RespostaHttp r = enviar(c.metodo, c.alvo, ping, c.token, c.host, c.extra);
        EXPECT_EQ(r.status, c.status);
        // Refusals carry no body, so the caller learns nothing beyond the status.
        EXPECT_TRUE(r.corpo.isEmpty());
    }
    EXPECT_TRUE(chamadas.isEmpty());
    // A DELETE with the right path and token is accepted, unlike GET and PUT, and answers with the
    // fixed session id and no body.
    const RespostaHttp fim = enviar("DELETE", caminho(), {});
    EXPECT_EQ(fim.status, 200);
    EXPECT_TRUE(fim.corpo.isEmpty());
    EXPECT_EQ(fim.cabecalhos.value("mcp-session-id"), "lumora-ponte");
    // "localhost" names the same loopback address.
    EXPECT_EQ(enviar("POST", caminho(), ping, {}, "localhost:" + QByteArray::number(ponte->porta())).status, 200);
}

// The address a client on an SSH host is given: the bridge's own, only its port the one the
// host forwards; a Host naming that port is accepted only once the forward is known.
TEST_F(PonteMcpRuntime, TheHostsAddressIsTheBridgesOwnWithTheForwardedPort) {
    abrir();
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // The forwarded port must differ from the bridge's own, or the first request would be accepted
    // and the 403 below would prove nothing.
    const quint16 remota = ponte->porta() == 4321 ? 4322 : 4321;
    const QByteArray hostRemoto = "127.0.0.1:" + QByteArray::number(remota);
    EXPECT_EQ(enviar("POST", caminho(), ping, {}, hostRemoto).status, 403);
    ponte->aceitarPortaDoServidor(remota);
    for (const QString& grupo : ponte->slugs()) {
        QString esperado = ponte->urlDe(grupo);
        // The colon and slash are part of the searched text, so the same digits inside the
        // hexadecimal prefix are not touched.
        esperado.replace(u":"_s + QString::number(ponte->porta()) + u'/',
                         u":"_s + QString::number(remota) + u'/');
        EXPECT_EQ(ponte->urlNoServidor(grupo), esperado);
    }
    EXPECT_EQ(enviar("POST", caminho(), ping, {}, hostRemoto).status, 200);
    EXPECT_EQ(enviar("POST", caminho(), ping, {}, "127.0.0.1:" + QByteArray::number(remota + 1)).status, 403);
}

TEST_F(PonteMcpRuntime, BodiesAreCappedAndMalformedOnesAnswered) {
    abrir();
    // Without the token only a small body is read at all.
    const QByteArray grande(PonteMcpDoRuntime::kCorpoSemToken + 1, ' ');
    // One byte over the smaller cap gives 413 and not 401, so the size is judged before the wrong
    // token is answered.
    EXPECT_EQ(enviar("POST", caminho(), grande, "Bearer errado").status, 413);
    // With it, a body past the cap is refused from its announced length, before it is read.
    Troca enorme(ponte->porta(), "POST " + caminho() + " HTTP/1.1\r\nHost: " + hostCorreto() +
                                     "\r\nAuthorization: " + autorizacao() + "\r\nContent-Length: " +
                                     QByteArray::number(PonteMcpDoRuntime::kCorpoMaximo + 1) + "\r\n\r\n");
    // None of the announced body was sent, so an answer here shows that the bridge did not wait
    // for it. The request is written by hand because bruto() would announce the true length of 0.
    ASSERT_TRUE(apoio::girarAte([&] { return enorme.pronta(); }));
    EXPECT_EQ(enorme.ler().status, 413);
    // Just under the larger cap the size check lets the body through. Blanks are not JSON, yet the
    // status is 200, as for the truncated body below.
    EXPECT_EQ(enviar("POST", caminho(), QByteArray(PonteMcpDoRuntime::kCorpoMaximo - 64, ' ')).status, 200);
    const RespostaHttp ruim = enviar("POST", caminho(), "{\"jsonrpc\":");
    EXPECT_EQ(ruim.status, 200);
    // A body that cannot be parsed is answered inside a 200 as a JSON-RPC error, with a null id
    // because none could be read.
    EXPECT_EQ(ruim.corpo, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"JSON inválido"}})");
    EXPECT_EQ(ruim.cabecalhos.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(ruim.cabecalhos.value("mcp-session-id"), "lumora-ponte");
    // Nesting deep enough to exhaust a recursive reader is refused as not JSON.
    const QByteArray fundo = QByteArray(100'000, '[') + QByteArray(100'000, ']');
    EXPECT_EQ(enviar("POST", caminho(), fundo).json()["error"]["code"], -32700);
    // Text and numbers are well-formed JSON but neither a request nor a batch, so they get 400
    // instead of the JSON-RPC parse error.
    EXPECT_EQ(enviar("POST", caminho(), "\"texto\"").status, 400);
    EXPECT_EQ(enviar("POST", caminho(), "42").status, 400);
    // The byte C3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The invalid text sits
    // in the id and gives a 500, not the parse error.
    EXPECT_EQ(enviar("POST", caminho(), "{\"method\":\"ping\",\"id\":\"\xC3\x28\"}").status, 500);
    // Notifications get no answer and run nothing, whatever their method.
    const RespostaHttp lote = post(Json::parse(R"([{"jsonrpc":"2.0","method":"notifications/initialized"},
        {"jsonrpc":"2.0","method":"tools/call","params":{"name":"eco"}},{"jsonrpc":"2.0","id":null,"method":"ping"}, 7])"));
    // Nothing in this batch counts as a request: two items have no id, one has a null id, and the
    // last is a bare number. With nothing to answer, the status is 202 with an empty body.
    EXPECT_EQ(lote.status, 202);
    EXPECT_TRUE(lote.corpo.isEmpty());
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"eco"}})")).status, 202);
    // Both bodies named a real tool, so an empty list shows that a tools/call without an id is
    // dropped before the executor.
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_TRUE(ponte->retirarRespostas().isEmpty());
}

TEST_F(PonteMcpRuntime, JsonRpcAnswersAndTheQueueOfToolAnswers) {
    abrir();
    const RespostaHttp inicio = post(Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})"));
    EXPECT_EQ(inicio.status, 200);
    EXPECT_EQ(inicio.corpo, R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-03-26","capabilities":)"
                            R"({"tools":{"listChanged":false}},"serverInfo":{"name":"lumora-arquivos","version":"1"}}})");
    EXPECT_EQ(inicio.cabecalhos.value("mcp-session-id"), "lumora-ponte");
    // The version the client asks for is returned to it, whereas the request above, which asked
    // for none, got the bridge's default. The id may be text as well as a number.
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"protocolVersion":"2025-06-18"}})"))
                  .json()["result"]["protocolVersion"],
              "2025-06-18");
    // Params given as an array are treated as if no version had been asked for.
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":[1]})"))
                  .json()["result"]["protocolVersion"],
              "2025-03-26");
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":3,"method":"ping"})")).corpo,
              R"({"jsonrpc":"2.0","id":3,"result":{}})");

    const Json lista = post(Json::parse(R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})")).json()["result"]["tools"];
    ASSERT_EQ(lista.size(), 3u);
    // The listed name loses its "mcp__arquivos__" part, since the group is already in the address,
    // and the empty schema is completed with a type and empty properties.
    EXPECT_EQ(lista[0], Json::parse(R"({"name":"ler","description":"descrição de mcp__arquivos__ler",)"
                                    R"("inputSchema":{"type":"object","properties":{}}})"));
    EXPECT_EQ(lista[1]["inputSchema"]["properties"]["texto"]["type"], "string");
    // Each group's address lists only its own tools; here that is buscar alone.
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})"), u"web"_s).json()["result"]["tools"].size(), 1u);

    const Json eco = post(Json::parse(R"({"jsonrpc":"2.0","id":6,"method":"tools/call",
        "params":{"name":"eco","arguments":{"texto":"olá","imagem":true}}})")).json();
    // The text comes first and the images follow it as separate content items.
    EXPECT_EQ(eco["result"], Json::parse(R"({"content":[{"type":"text","text":"eco: olá"},)"
                                         R"({"type":"image","data":"iVBORw0KGgo=","mimeType":"image/png"}],"isError":false})"));
    // A tool that throws still gives a JSON-RPC result, marked with isError, so the model can read
    // the reason. Protocol errors such as an unknown tool use "error" instead.
    const Json falha = post(Json::parse(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"quebra","arguments":[1]}})"))
                           .json();
    EXPECT_EQ(falha["result"]["isError"], true);
    EXPECT_EQ(falha["result"]["content"][0]["text"], "A ferramenta falhou: disco cheio");
    // A tool of another group is unknown here and runs nothing.
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"buscar"}})")).json()["error"],
              Json::parse(R"({"code":-32602,"message":"Ferramenta desconhecida: buscar"})"));
    EXPECT_EQ(post(Json::parse(R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})")).json()["error"],
              Json::parse(R"({"code":-32601,"message":"Método não suportado: resources/list"})"));

    // Only eco and quebra got this far; the unknown tool and the unsupported method were answered
    // without the executor.
    ASSERT_EQ(chamadas.size(), 2);
    // The bridge numbers calls itself, from 0, whatever id the JSON-RPC request carried (6 for
    // this one).
    EXPECT_EQ(chamadas[0].id, u"runtime-mcp-0"_s);
    // The executor receives the full name again, although the client called the tool by its short
    // one.
    EXPECT_EQ(chamadas[0].nome, u"mcp__arquivos__eco"_s);
    EXPECT_FALSE(chamadas[0].argumentosIlegiveis);
    EXPECT_EQ(chamadas[1].id, u"runtime-mcp-1"_s);
    // The request carried [1] as its arguments; anything that is not an object reaches the tool as
    // an empty object.
    EXPECT_EQ(chamadas[1].argumentos, Json::object());
    // Failed calls are queued as well, with ok false and a label made from the short name.
    const QList<RespostaFerramenta> fila = ponte->retirarRespostas();
    ASSERT_EQ(fila.size(), 2);
    EXPECT_TRUE(fila[0].ok);
    EXPECT_EQ(fila[1].id, u"runtime-mcp-1"_s);
    EXPECT_EQ(fila[1].nome, u"mcp__arquivos__quebra"_s);
    EXPECT_FALSE(fila[1].ok);
    EXPECT_EQ(fila[1].rotulo, u"Falhou quebra"_s);
    // Handed over once.
    EXPECT_TRUE(ponte->retirarRespostas().isEmpty());

    // A batch answers its requests in order and skips its notifications.
    const RespostaHttp lote = post(Json::parse(R"([{"jsonrpc":"2.0","id":"x","method":"ping"},
        {"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":"y","method":"tools/call","params":{"name":"eco"}}])"));
    EXPECT_EQ(lote.status, 200);
    ASSERT_EQ(lote.json().size(), 2u);
    EXPECT_EQ(lote.json()[0]["id"], "x");
    EXPECT_EQ(lote.json()[1]["id"], "y");
    // The count goes on from 1 to 2, so the refused buscar call used up no number.
    EXPECT_EQ(ponte->retirarRespostas().value(0).id, u"runtime-mcp-2"_s);
}

TEST_F(PonteMcpRuntime, ParallelCallsQueueInTheOrderTheyFinishAndAClosedBridgeAnswersNothing) {
    abrir();
    liberarLeitura = false;
    // The tool's name serves as the request id too, which keeps the two parallel requests apart.
    const auto corpo = [](const char* nome) {
        return json::bytes(Json{{"jsonrpc", "2.0"}, {"id", nome}, {"method", "tools/call"}, {"params", {{"name", nome}}}});
    };
    const QList<QPair<QByteArray, QByteArray>> c{{"Host", hostCorreto()}, {"Authorization", autorizacao()}};
    Troca lenta(ponte->porta(), bruto("POST", caminho(), corpo("ler"), c));
    // Waits until the slow call is inside the executor, so it surely holds number 0 before the
    // fast one is sent.
    ASSERT_TRUE(apoio::girarAte([&] { return chamadas.size() == 1; }));
    Troca rapida(ponte->porta(), bruto("POST", caminho(), corpo("eco"), c));
    ASSERT_TRUE(apoio::girarAte([&] { return rapida.pronta(); }));
    // The fast answer came while the slow call was still held, so one call does not block another,
    // even within the same group.
    EXPECT_FALSE(lenta.pronta());
    liberarLeitura = true;
    ASSERT_TRUE(apoio::girarAte([&] { return lenta.pronta(); }));
    const auto fila = ponte->retirarRespostas();
    ASSERT_EQ(fila.size(), 2);
    // Each call took its number when it started; the queue follows the ends.
    EXPECT_EQ(fila[0].id, u"runtime-mcp-1"_s);
    EXPECT_EQ(fila[1].id, u"runtime-mcp-0"_s);

    // A call in flight when the bridge goes away is neither answered nor queued, and
    // nothing of the bridge is touched after it is gone.
    liberarLeitura = false;
    auto pendente = std::make_unique<Troca>(ponte->porta(), bruto("POST", caminho(), corpo("ler"), c));
    // The third start is this call; the two before it were the slow and the fast one.
    ASSERT_TRUE(apoio::girarAte([&] { return chamadas.size() == 3; }));
    // Read now because the bridge is destroyed before the port is used again.
    const quint16 porta = ponte->porta();
    aguardar(ponte->fechar());
    ponte.reset();
    liberarLeitura = true;
    // The condition never holds, so this only turns the event loop for 100 ms. The held call polls
    // every 5 ms, so it has time to finish and come back to a bridge that no longer exists.
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(pendente->ler().status, 0);
    // Nothing listens on the port any more: the connection is refused, the socket ends
    // unconnected, and that is what makes pronta() true here.
    Troca depois(porta, "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(apoio::girarAte([&] { return depois.pronta(); }));
    EXPECT_EQ(depois.ler().status, 0);
}

TEST_F(PonteMcpRuntime, TheErrorTextLosesTheBridgeToken) {
    abrir();
    const QString token = ponte->token();
    // Both occurrences have to go; replacing only the first would still leave the token readable.
    EXPECT_EQ(RuntimeOficialTransport::erroSeguroParaTeste(
                  u"falhou com "_s + token + u" e de novo "_s + token, ponte.get()),
              u"falhou com [chave removida] e de novo [chave removida]"_s);
    // Without a bridge the token is not looked for (a hex text of that form is no secret).
    EXPECT_FALSE(RuntimeOficialTransport::erroSeguroParaTeste(u"nada "_s + token, nullptr)
                     .contains(u"[chave removida]"_s));
    // Text shaped like a key assignment is removed without a bridge too, so this part does not
    // depend on knowing the token.
    EXPECT_FALSE(RuntimeOficialTransport::erroSeguroParaTeste(
                     u"OPENAI_API_KEY=sk-proj-abcdefghijklmnopqrstuvwx"_s, nullptr)
                     .contains(u"sk-proj-abcdefghijklmnopqrstuvwx"_s));
}

TEST(PonteMcpDoTurno, TheLocalTurnOffersItsMcpToolsAndTheApprovedFileTools) {
    ChatOptions o;
    // Each executor below notes its calls in its own list, which later shows the route a call
    // took.
    QList<PedidoFerramenta> mcp, arquivo;
    // The second name has no MCP prefix and so forms no group, although it stands in the list of
    // MCP tools.
    o.ferramentasMcp = {ferramenta(u"mcp__github__issues"_s), ferramenta(u"ler_arquivo"_s)};
    o.executarFerramenta = [&](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        mcp << p;
        co_return RespostaFerramenta{.id = p.id, .nome = p.nome, .ok = true, .saida = u"issues"_s};
    };
    o.ferramentasDeArquivo = {ferramenta(u"ler_arquivo"_s), ferramenta(u"escrever_arquivo"_s)};
    o.executarFerramentaDoRuntime = [&](PedidoFerramenta p) -> QCoro::Task<RespostaFerramenta> {
        arquivo << p;
        co_return RespostaFerramenta{.id = p.id, .nome = p.nome, .ok = true, .saida = u"gravado"_s};
    };
    // This runtime gets no bridge at all, even though the options hold tools that could be served.
    EXPECT_EQ(aguardar(RuntimeOficialTransport::abrirPonteParaTeste(u"gemini"_s, o)), nullptr);
    {
        // Outside code mode only the MCP tools are offered.
        const auto p = aguardar(RuntimeOficialTransport::abrirPonteParaTeste(u"codex"_s, o));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->slugs(), QStringList{u"github"_s});
    }
    o.modoCodigo = true;
    o.aprovarAntesDeGravar = true;
    bool turnoValido = true;
    // Reads turnoValido by reference, so a bridge that is already open sees the change made
    // further down.
    o.validarCofre = [&] {
        if (!turnoValido) throw ErroDeEstado(u"project_mismatch"_s);
    };
    const auto ponte = aguardar(RuntimeOficialTransport::abrirPonteParaTeste(u"claude"_s, o));
    ASSERT_TRUE(ponte);
    EXPECT_EQ(ponte->slugs(), (QStringList{u"github"_s, u"lumora_arquivos"_s}));
    // Asks the bridge directly, without a socket, so prefix, token and Host play no part here.
    // value() throws if the bridge has no answer to give.
    auto chamar = [&](const QString& grupo, const char* nome) {
        return aguardar(ponte->responderParaTeste(
                            grupo, Json{{"jsonrpc", "2.0"},
                                        {"id", 1},
                                        {"method", "tools/call"},
                                        {"params", {{"name", nome}, {"arguments", {{"caminho", "a.txt"}}}}}}))
            .value();
    };
    EXPECT_EQ(chamar(u"lumora_arquivos"_s, "escrever_arquivo")["result"]["content"][0]["text"], "gravado");
    ASSERT_EQ(arquivo.size(), 1);
    // File tools reach their executor under the plain name the turn offered, while MCP tools keep
    // their full one. Both kinds draw their ids from the same count.
    EXPECT_EQ(arquivo[0].nome, u"escrever_arquivo"_s);
    EXPECT_EQ(arquivo[0].id, u"runtime-mcp-0"_s);
    EXPECT_EQ(arquivo[0].argumentos, (Json{{"caminho", "a.txt"}}));
    // The turn does not have remover_arquivo: it is not listed and calling it is unknown.
    const Json lista =
        aguardar(ponte->responderParaTeste(u"lumora_arquivos"_s, Json{{"id", 2}, {"method", "tools/list"}}))
            .value()["result"]["tools"];
    // These are ler_arquivo and escrever_arquivo. The request leaves out the "jsonrpc" member and
    // is answered all the same.
    EXPECT_EQ(lista.size(), 2u);
    EXPECT_EQ(chamar(u"lumora_arquivos"_s, "remover_arquivo")["error"]["code"], -32602);
    EXPECT_EQ(chamar(u"github"_s, "issues")["result"]["isError"], false);
    ASSERT_EQ(mcp.size(), 1);
    EXPECT_EQ(mcp[0].nome, u"mcp__github__issues"_s);
    // A turn that left its project fails every call before it runs.
    turnoValido = false;
    const Json recusada = chamar(u"lumora_arquivos"_s, "escrever_arquivo");
    EXPECT_EQ(recusada["result"]["isError"], true);
    EXPECT_EQ(recusada["result"]["content"][0]["text"], "A ferramenta falhou: project_mismatch");
    // The count has not moved since the first write, so the refusal came before the executor and
    // not from it.
    EXPECT_EQ(arquivo.size(), 1);
    // Two successes and the refused write are queued. The call to the unknown remover_arquivo is
    // not, because it never became a tool call.
    EXPECT_EQ(ponte->retirarRespostas().size(), 3);
}

TEST_F(PonteMcpRuntime, OurOwnMcpClientWorksThroughTheBridge) {
    abrir();
    ServidorMcp s;
    s.nome = u"Arquivos"_s;
    s.url = ponte->urlDe(u"arquivos"_s);
    s.token = ponte->token();
    CanalHttpMcp canal(s);
    aguardar(canal.abrir());
    // The client took the session id from the bridge's answer while opening, so the header has to
    // be there from the first exchange.
    EXPECT_EQ(canal.sessao(), u"lumora-ponte"_s);
    const Json lista = aguardar(canal.chamar(u"tools/list"_s, Json::object()));
    EXPECT_EQ(lista["tools"].size(), 3u);
    // Results arrive already unwrapped: content is read directly, without the surrounding "result"
    // member.
    const Json eco = aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "eco"}, {"arguments", {{"texto", "olá"}}}}));
    EXPECT_EQ(eco["content"][0]["text"], "eco: olá");
    aguardar(canal.fechar());
    // The same client with another token is refused.
    s.token = QString(32, u'0');
    CanalHttpMcp intruso(s);
    EXPECT_ANY_THROW(aguardar(intruso.abrir()));
    // Only the eco call of the first client reached the executor.
    EXPECT_EQ(chamadas.size(), 1);
}

TEST_F(PonteMcpRuntime, ThePublishedMcpClientWorksThroughTheBridge) {
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    const QString pasta = QDir::cleanPath(apoio::pastaDasFontes() + u"/../tests/servidores_mcp"_s);
    const QString sdk = pasta + u"/node_modules/@modelcontextprotocol/sdk/package.json"_s;
    if (node.isEmpty() || !QFile::exists(sdk)) {
        const char* falta = node.isEmpty() ? "node is not installed" : "the MCP SDK is not installed in tests/servidores_mcp";
        // With the variable set, a missing dependency fails the case instead of skipping it, so an
        // environment meant to have the client cannot pass silently without it.
        if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_SERVIDORES_MCP")) GTEST_FAIL() << falta;
        GTEST_SKIP() << falta << " (scripts/deps installs it)";
    }
    abrir();
    nucleo::Pedido pedido;
    pedido.programa = node;
    pedido.argumentos = {pasta + u"/cliente_da_ponte.mjs"_s, ponte->urlDe(u"arquivos"_s), ponte->token()};
    // The client is a separate process, but the bridge answers on this thread. The wait must keep
    // the event loop turning, since a blocking one would leave the client's requests unanswered.
    const nucleo::Resultado r = aguardar(nucleo::executar(pedido, nucleo::Limites{1 << 20, 60'000}));
    ASSERT_TRUE(r.completo()) << r.erro.toStdString();
    ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
    const QList<QByteArray> linhas = r.saida.trimmed().split('\n');
    // The script prints one JSON object per line in a fixed order: the handshake, the tool list,
    // the eco call, the failing call and the unknown tool.
    ASSERT_EQ(linhas.size(), 5) << r.saida.toStdString();
    const Json inicio = json::ler(linhas[0]);
    EXPECT_EQ(inicio["servidor"]["name"], "lumora-arquivos");
    EXPECT_EQ(inicio["sessao"], "lumora-ponte");
    const Json ferramentas = json::ler(linhas[1])["ferramentas"];
    ASSERT_EQ(ferramentas.size(), 3u);
    EXPECT_EQ(ferramentas[1]["name"], "eco");
    EXPECT_EQ(json::ler(linhas[2])["chamada"]["content"][0]["text"], "eco: olá");
    const Json falha = json::ler(linhas[3])["chamada"];
    // A failing tool reaches the client as an ordinary result with isError, while the unknown tool
    // further down arrives as an error of the client itself.
    EXPECT_EQ(falha["isError"], true);
    EXPECT_EQ(falha["content"][0]["text"], "A ferramenta falhou: disco cheio");
    EXPECT_TRUE(json::qs(json::ler(linhas[4])["erro"]).contains(u"Ferramenta desconhecida: nao_existe"_s))
        << linhas[4].toStdString();
    // Only eco and quebra ran; the unknown tool was turned away before the executor, so it is not
    // in the queue either.
    EXPECT_EQ(chamadas.size(), 2);
    EXPECT_EQ(ponte->retirarRespostas().size(), 2);
}

// Another local program holds more connections than the bridge has slots, silent or sending
// requests without the token on kept-alive connections: the agent's call still answers.
TEST_F(PonteMcpRuntime, ConnectionsHeldWithoutTheTokenNeverKeepTheAgentsCallOut) {
    abrir();
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Written by hand because bruto() adds "Connection: close". Without that header an HTTP/1.1
    // connection stays open after its answer and goes on holding its place.
    const QByteArray semToken =
        "POST " + caminho() + " HTTP/1.1\r\nHost: " + hostCorreto() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(ping.size()) +
        "\r\n\r\n" + ping;
    for (const bool perguntam : {false, true}) {
        SCOPED_TRACE(perguntam ? "requests without the token, kept alive" : "silent connections");
        std::vector<std::unique_ptr<QTcpSocket>> ocupantes;
        // Those that ask: refused (401) or already pushed out by a later one.
        auto acabados = std::make_shared<int>(0);
        for (int i = 0; i < 70; ++i) {
            auto s = std::make_unique<QTcpSocket>();
            QTcpSocket* c = s.get();
            if (perguntam) {
                // One flag per socket: a connection may receive its 401 and be closed afterwards,
                // and it must count once or the total would pass 70. The handlers share ownership
                // of both counters, so these stay valid even if a socket reports its disconnection
                // while being destroyed.
                auto contado = std::make_shared<bool>(false);
                const auto acabou = [acabados, contado] {
                    if (!*contado) ++*acabados;
                    *contado = true;
                };
                QObject::connect(c, &QTcpSocket::connected, [c, semToken] { c->write(semToken); });
                QObject::connect(c, &QTcpSocket::readyRead, [c, acabou] {
                    if (c->readAll().startsWith("HTTP/1.1 401")) acabou();
                });
                QObject::connect(c, &QTcpSocket::disconnected, acabou);
            }
            c->connectToHost(QHostAddress::LocalHost, ponte->porta());
            ocupantes.push_back(std::move(s));
        }
        // Waits for every occupant to settle before the agent calls. Those that ask settle by a
        // refusal or by being disconnected.
        if (perguntam)
            ASSERT_TRUE(apoio::girarAte([&] { return *acabados == 70; }, 30'000));
        else
            ASSERT_TRUE(apoio::girarAte([&] {
                // Silent connections settle either by being accepted or by having been dropped
                // already to make room, so both states count.
                return std::all_of(ocupantes.begin(), ocupantes.end(), [](const auto& c) {
                    return c->state() == QAbstractSocket::ConnectedState ||
                           c->state() == QAbstractSocket::UnconnectedState;
                });
            }));
        // Every post opens a fresh connection while the occupants are still alive, as their vector
        // lasts until the end of the round. Three in a row show that the first success was not
        // luck.
        for (int i = 0; i < 3; ++i) {
            const RespostaHttp r = post(Json::parse(R"({"jsonrpc":"2.0","id":6,"method":"tools/call",
                "params":{"name":"eco","arguments":{"texto":"olá"}}})"));
            EXPECT_EQ(r.status, 200) << i;
            EXPECT_EQ(r.json()["result"]["content"][0]["text"], "eco: olá");
        }
    }
    // Two rounds of three calls; none of the occupants' requests ran a tool.
    EXPECT_EQ(chamadas.size(), 6);
}
