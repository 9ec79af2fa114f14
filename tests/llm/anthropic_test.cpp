// The Anthropic transport against the loopback stand-in speaking the Messages API.

#include "llm/anthropic.h"

#include "apoio/impressao.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "llm/apoio_transporte.h"

#include <gtest/gtest.h>

using apoio::Coleta;
using apoio::Pedaco;
using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// One SSE event as Anthropic sends it: an "event:" line, a "data:" line, a blank line.
QByteArray evento(const char* tipo, const char* dados) {
    return QByteArray("event: ") + tipo + "\ndata: " + dados + "\n\n";
}

Roteiro fluxo(const QList<QByteArray>& eventos) {
    Roteiro r;
    r.tipo = "text/event-stream";
    for (const QByteArray& e : eventos)
        r.pedacos << Pedaco{0, e};
    return r;
}

using apoio::mensagem;

class AnthropicTest : public ::testing::Test {
protected:
    ProviderProfile perfil(const QString& base = {}) const {
        ProviderProfile p;
        p.id = "a";
        p.kind = ProviderKind::anthropic;
        p.baseUrl = base.isEmpty() ? _srv.url() + "/v1/" : base;
        return p;
    }
    Coleta conversar(const QString& chave = "sk-ant-api03-k", QList<OutMessage> historico = {},
                     QList<FerramentaSpec> ferramentas = {}, ChatOptions o = {},
                     std::optional<QString> system = std::nullopt, std::optional<double> temp = std::nullopt,
                     const QString& modelo = "claude-sonnet-4-5") {
        if (historico.isEmpty()) historico = {mensagem("user", "oi")};
        return apoio::aguardar(
            apoio::coletar(_t.chat(chave, historico, modelo, o, perfil(), ferramentas, system, temp)));
    }
    Json corpoEnviado() const { return json::ler(_srv.pedidos().last().corpo); }

    ServidorSimulado _srv;
    AnthropicTransport _t{"9.9.9"};
};

TEST_F(AnthropicTest, ThinkingThenAToolCallTravelTogether) {
    _srv.roteirizar(
        "POST", "/v1/messages",
        fluxo(
            {evento("message_start", R"({"type":"message_start","message":{"usage":{"input_tokens":3}}})"),
             evento(
                 "content_block_start",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})"),
             evento(
                 "content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Vou "}})"),
             evento(
                 "content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"ler."}})"),
             evento(
                 "content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"sig-"}})"),
             evento(
                 "content_block_delta",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"fim"}})"),
             evento("content_block_stop", R"({"type":"content_block_stop","index":0})"),
             evento("content_block_start",
                    R"({"type":"content_block_start","index":1,"content_block":)"
                    R"({"type":"tool_use","id":"toolu_1","name":"ler_arquivo","input":{}}})"),
             evento("content_block_delta", R"({"type":"content_block_delta","index":1,"delta":)"
                                           R"({"type":"input_json_delta","partial_json":"{\"caminho\":"}})"),
             evento("content_block_delta", R"({"type":"content_block_delta","index":1,"delta":)"
                                           R"({"type":"input_json_delta","partial_json":"\"a.txt\"}"}})"),
             evento("ping", R"({"type":"ping"})"),
             evento("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"tool_use"},)"
                                     R"("usage":{"output_tokens":42}})"),
             evento("message_stop", R"({"type":"message_stop"})"),
             evento(
                 "content_block_delta",
                 R"({"type":"content_block_delta","index":2,"delta":{"type":"text_delta","text":"depois"}})")}));
    const Coleta c = conversar();
    ASSERT_FALSE(c.erro) << c.textoDoErro().toStdString();
    // The thinking pieces of one read come as one event.
    QStringList tipos = c.tipos();
    tipos.removeDuplicates();
    EXPECT_EQ(tipos, (QStringList{"reasoning", "ferramentas", "done"}));
    QString raciocinio;
    for (const LlmEvent& e : c.doTipo(QStringLiteral("reasoning")))
        raciocinio += e.raciocinio;
    EXPECT_EQ(raciocinio, "Vou ler.");
    ASSERT_EQ(c.doTipo(QStringLiteral("ferramentas")).size(), 1);
    const LlmEvent f = c.doTipo(QStringLiteral("ferramentas")).first();
    ASSERT_EQ(f.pedidos.size(), 1);
    EXPECT_EQ(f.pedidos[0].id, "toolu_1");
    EXPECT_EQ(f.pedidos[0].nome, "ler_arquivo");
    EXPECT_EQ(json::texto(f.pedidos[0].argumentos), R"({"caminho":"a.txt"})");
    ASSERT_EQ(f.blocos.size(), 1);
    EXPECT_EQ(json::texto(f.blocos[0]), R"({"type":"thinking","thinking":"Vou ler.","signature":"sig-fim"})");
    EXPECT_EQ(json::texto(*c.eventos.last().usage), R"({"output_tokens":42})");
    EXPECT_FALSE(c.eventos.last().cortada);
}

TEST_F(AnthropicTest, StreamShapes) {
    struct Caso {
        const char* nome;
        QList<QByteArray> eventos;
        QStringList tipos;
        QString chamadas; // "id:args" of the assembled calls
        int blocos;
        const char* uso; // the "done" usage, or null
    } casos[] = {
        {"text only drops the thinking",
         {evento(
              "content_block_start",
              R"({"type":"content_block_start","index":0,"content_block":{"type":"redacted_thinking","data":"xyz"}})"),
          evento("content_block_delta",
                 R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":"Oi"}})"),
          evento("message_stop", R"({"type":"message_stop"})")},
         {"delta", "done"},
         "",
         0,
         nullptr},
        {"interleaved calls at 1 and 2, no message_stop",
         {evento(
              "content_block_start",
              R"({"type":"content_block_start","index":2,"content_block":{"type":"tool_use","id":"b","name":"g"}})"),
          evento(
              "content_block_start",
              R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"a","name":"f"}})"),
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"{\"y\":"}})"),
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{\"x\":1}"}})"),
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"2}"}})"),
          evento("message_delta", R"({"type":"message_delta","usage":{"output_tokens":1}})"),
          evento("message_delta", R"({"type":"message_delta","usage":{"output_tokens":7}})")},
         {"ferramentas", "done"},
         R"(a:{"x":1};b:{"y":2})",
         0,
         R"({"output_tokens":7})"},
        {"signature for an index without thinking, junk lines",
         {"data: nao e json\n\n", "data: [1,2]\n\n", ": comentario\n\n",
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":5,"delta":{"type":"signature_delta","signature":"s"}})"),
          evento("content_block_delta",
                 R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"ok"}})")},
         {"delta", "done"},
         "",
         0,
         nullptr},
        {"unreadable arguments still give the call",
         {evento("content_block_start",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking"}})"),
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"hm"}})"),
          evento(
              "content_block_start",
              R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"c","name":"h"}})"),
          evento(
              "content_block_delta",
              R"({"type":"content_block_delta","index":1,"delta":{"type":"input_json_delta","partial_json":"{quebrado"}})")},
         {"reasoning", "ferramentas", "done"},
         "c:{}",
         1,
         nullptr},
    };
    for (const Caso& c : casos) {
        _srv.roteirizar("POST", "/v1/messages", fluxo(c.eventos));
        const Coleta r = conversar();
        ASSERT_FALSE(r.erro) << c.nome << ": " << r.textoDoErro().toStdString();
        EXPECT_EQ(r.tipos(), c.tipos) << c.nome;
        QStringList chamadas;
        int blocos = 0;
        for (const LlmEvent& e : r.doTipo("ferramentas")) {
            for (const PedidoFerramenta& p : e.pedidos)
                chamadas << p.id + ":" + json::texto(p.argumentos);
            blocos += int(e.blocos.size());
        }
        EXPECT_EQ(chamadas.join(";"), c.chamadas) << c.nome;
        EXPECT_EQ(blocos, c.blocos) << c.nome;
        const auto& uso = r.eventos.last().usage;
        EXPECT_EQ(uso ? json::texto(*uso) : QString(), c.uso ? QString::fromUtf8(c.uso) : QString())
            << c.nome;
    }
}

TEST_F(AnthropicTest, KeysAndHeaders) {
    _srv.roteirizar("POST", "/v1/messages", fluxo({evento("message_stop", R"({"type":"message_stop"})")}));
    ASSERT_FALSE(conversar("sk-ant-oat01-token").erro);
    const apoio::PedidoGravado conta = _srv.pedidos().last();
    EXPECT_EQ(conta.cabecalho("authorization"), "Bearer sk-ant-oat01-token");
    EXPECT_EQ(conta.cabecalho("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_TRUE(conta.cabecalho("x-api-key").isEmpty());

    ASSERT_FALSE(conversar("sk-ant-api03-chave").erro);
    const apoio::PedidoGravado api = _srv.pedidos().last();
    EXPECT_EQ(api.cabecalho("x-api-key"), "sk-ant-api03-chave");
    EXPECT_TRUE(api.cabecalho("authorization").isEmpty());
    EXPECT_TRUE(api.cabecalho("anthropic-beta").isEmpty());
    for (const auto& p : {conta, api}) {
        EXPECT_EQ(p.cabecalho("content-type"), "application/json");
        EXPECT_EQ(p.cabecalho("anthropic-version"), "2023-06-01");
        EXPECT_EQ(p.cabecalho("accept"), "text/event-stream");
        EXPECT_EQ(p.cabecalho("user-agent"), "ChatLumoraIA/9.9.9");
        // Nothing of the house travels to another provider.
        for (const auto& [nome, valor] : p.cabecalhos)
            EXPECT_FALSE(nome.toLower().startsWith("x-lumora")) << nome.toStdString();
    }
    QList<QByteArray> ordem;
    for (const auto& [nome, valor] : _t.headersParaTeste("sk-ant-oat01-x", true))
        ordem << nome;
    EXPECT_EQ(ordem, (QList<QByteArray>{"Content-Type", "Authorization", "anthropic-beta",
                                        "anthropic-version", "Accept", "User-Agent"}));
}

TEST_F(AnthropicTest, AKeyIsNeverSentOverClearHttpToAPublicHost) {
    ProviderProfile p = perfil("http://api.exemplo.com/v1");
    const Coleta c =
        apoio::aguardar(apoio::coletar(_t.chat("sk-ant-oat01-x", {mensagem("user", "oi")}, "claude", {}, p)));
    EXPECT_TRUE(
        c.textoDoErro().startsWith(u"Conexão recusada: a chave não é enviada sem criptografia (http://) para "
                                   u"api.exemplo.com."));
    EXPECT_TRUE(c.eventos.isEmpty());
}

TEST_F(AnthropicTest, RequestBodyAndHistory) {
    _srv.roteirizar("POST", "/v1/messages", fluxo({evento("message_stop", R"({"type":"message_stop"})")}));
    OutMessage usuario = mensagem("user", "veja");
    usuario.imagens = {ImagemB64{"aW1n", "image/png"}};
    usuario.documentos = {DocumentoB64{"cGRm", "application/pdf", "a.pdf"}};
    OutMessage assistente = mensagem("assistant", "Vou ler.");
    assistente.blocos = {lerJson(R"({"type":"thinking","thinking":"t","signature":"s"})")};
    PedidoFerramenta pedido;
    pedido.id = "toolu_1";
    pedido.nome = "ler_arquivo";
    pedido.argumentos = lerJson(R"({"caminho":"a"})");
    assistente.pedidos = {pedido};
    OutMessage ferramenta = mensagem("tool", {});
    RespostaFerramenta falhou;
    falhou.id = "toolu_1";
    falhou.nome = "ler_arquivo";
    falhou.saida = "não achei";
    RespostaFerramenta comImagem = falhou;
    comImagem.id = "toolu_2";
    comImagem.ok = true;
    comImagem.saida = "captura";
    comImagem.imagens = {ImagemB64{"Y2Fw", "image/jpeg"}};
    ferramenta.respostas = {falhou, comImagem};
    const QList<OutMessage> historico{mensagem("system", "regra"), usuario, assistente, ferramenta};

    ChatOptions o;
    o.thinking = "off";
    ASSERT_FALSE(conversar("k", historico,
                           {FerramentaSpec{"ler_arquivo", "lê", lerJson(R"({"type":"object"})")}}, o,
                           QStringLiteral("  sistema  "), 0.3)
                     .erro);
    const Json corpo = corpoEnviado();
    QStringList chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves,
              (QStringList{"model", "max_tokens", "stream", "system", "temperature", "tools", "messages"}));
    EXPECT_EQ(corpo["system"], "  sistema  ");
    EXPECT_EQ(corpo["stream"], true);
    EXPECT_EQ(json::texto(corpo["tools"]),
              R"([{"name":"ler_arquivo","description":"lê","input_schema":{"type":"object"}}])");
    const Json& m = corpo["messages"];
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(json::texto(m[0]), R"({"role":"user","content":[{"type":"text","text":"regra"}]})");
    EXPECT_EQ(
        json::texto(m[1]),
        R"({"role":"user","content":[{"type":"document","source":{"type":"base64","media_type":"application/pdf","data":"cGRm"},"title":"a.pdf"},)"
        R"({"type":"image","source":{"type":"base64","media_type":"image/png","data":"aW1n"}},{"type":"text","text":"veja"}]})");
    EXPECT_EQ(
        json::texto(m[2]),
        R"({"role":"assistant","content":[{"type":"thinking","thinking":"t","signature":"s"},{"type":"text","text":"Vou ler."},)"
        R"({"type":"tool_use","id":"toolu_1","name":"ler_arquivo","input":{"caminho":"a"}}]})");
    EXPECT_EQ(
        json::texto(m[3]),
        R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"não achei","is_error":true},)"
        R"({"type":"tool_result","tool_use_id":"toolu_2","content":[{"type":"text","text":"captura"},)"
        R"({"type":"image","source":{"type":"base64","media_type":"image/jpeg","data":"Y2Fw"}}]}]})");

    // A blank system text is not sent; no temperature without one.
    ASSERT_FALSE(conversar("k", {}, {}, {}, QStringLiteral("   ")).erro);
    EXPECT_FALSE(corpoEnviado().contains("system"));
    EXPECT_FALSE(corpoEnviado().contains("temperature"));
    EXPECT_FALSE(corpoEnviado().contains("tools"));
}

TEST_F(AnthropicTest, OldToolImagesStayBehind) {
    _srv.roteirizar("POST", "/v1/messages", fluxo({evento("message_stop", R"({"type":"message_stop"})")}));
    QList<OutMessage> historico{mensagem("user", "olhe")};
    // Five results with images after the person's message: only the last four travel.
    for (int i = 0; i < 5; ++i) {
        OutMessage t = mensagem("tool", {});
        RespostaFerramenta r;
        r.id = "t" + QString::number(i);
        r.ok = true;
        r.saida = "img";
        r.imagens = {ImagemB64{"eA==", "image/png"}};
        t.respostas = {r};
        historico << t;
    }
    ASSERT_FALSE(conversar("k", historico).erro);
    const Json corpo = corpoEnviado();
    const Json& m = corpo["messages"];
    EXPECT_EQ(m[1]["content"][0]["content"], "img\n[imagem já vista antes; omitida para economizar contexto "
                                             "— peça de novo se precisar olhar outra vez]");
    EXPECT_TRUE(m[2]["content"][0]["content"].is_array());
}

TEST_F(AnthropicTest, Failures) {
    _srv.roteirizar(
        "POST", "/v1/messages",
        Roteiro::json(
            401,
            R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})"));
    Coleta c = conversar();
    ASSERT_TRUE(c.llm());
    EXPECT_EQ(c.llm()->status, 401);
    EXPECT_EQ(c.llm()->mensagem, "Chave rejeitada (HTTP 401): invalid x-api-key");
    EXPECT_FALSE(c.llm()->tipo);

    _srv.roteirizar("POST", "/v1/messages", Roteiro::json(402, ""));
    EXPECT_EQ(conversar().textoDoErro(), "Sem saldo disponível no provedor (HTTP 402)");

    _srv.roteirizar(
        "POST", "/v1/messages",
        fluxo({evento("content_block_delta",
                      R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"a"}})"),
               evento("error",
                      R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})")}));
    c = conversar();
    EXPECT_EQ(c.tipos(), QStringList{"delta"});
    ASSERT_TRUE(c.llm());
    EXPECT_EQ(c.llm()->mensagem, "Falha HTTP 200: Overloaded");
    EXPECT_FALSE(c.llm()->status);
}

TEST_F(AnthropicTest, ModelListAndDocuments) {
    _srv.roteirizar(
        "GET", "/v1/models",
        Roteiro::json(200, R"({"data":[{"id":"claude-b"},{"id":""},{"nome":"x"},{"id":"claude-a"}]})"));
    ProviderProfile p = perfil();
    EXPECT_EQ(apoio::aguardar(_t.models("sk-ant-api03-k", p)), (QStringList{"claude-a", "claude-b"}));
    EXPECT_EQ(_srv.pedidos().last().consulta, "limit=100");
    EXPECT_EQ(_srv.pedidos().last().cabecalho("x-api-key"), "sk-ant-api03-k");
    EXPECT_TRUE(_srv.pedidos().last().cabecalho("accept").isEmpty());

    _srv.roteirizar("GET", "/v1/models", Roteiro::json(404, R"({"error":{"message":"Not Found"}})"));
    EXPECT_THROW(apoio::aguardar(_t.models("k", p)), LlmException);

    struct Caso {
        const char* modelo;
        bool aceita;
    } casos[] = {{"claude-3-5-sonnet-20241022", true}, {"claude-3-5-sonnet-20240620", false},
                 {"Claude-3-Opus-20240229", false},    {"claude-2.1", false},
                 {"claude-instant-1.2", false},        {"claude-sonnet-4-5", true}};
    for (const Caso& c : casos)
        EXPECT_EQ(AnthropicTransport::aceitaDocumento(QString::fromUtf8(c.modelo)), c.aceita) << c.modelo;
}

TEST_F(AnthropicTest, NothingIsSentUntilTheStreamIsRead) {
    _srv.roteirizar("POST", "/v1/messages", fluxo({evento("message_stop", R"({"type":"message_stop"})")}));
    {
        auto g = _t.chat("k", {mensagem("user", "oi")}, "claude", {}, perfil());
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(_srv.pedidos().isEmpty());
}

} // namespace
