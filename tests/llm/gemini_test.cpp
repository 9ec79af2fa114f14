// The Gemini transport against the loopback stand-in speaking streamGenerateContent.

#include "llm/gemini.h"

#include "apoio/impressao.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "llm/apoio_transporte.h"

#include <gtest/gtest.h>

using apoio::Coleta;
using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// The exact path that the base address and the model id must produce together. Replies are
// scripted for this path, so a doubled slash or prefix would miss them.
const QString kCaminho = QStringLiteral("/v1beta/models/gemini-2.5-flash:streamGenerateContent");

using apoio::mensagem;

// Builds a scripted event stream and sets its content type explicitly to the plain value, without
// parameters.
Roteiro fluxo(const QList<QByteArray>& dados) {
    Roteiro r = Roteiro::eventos(dados);
    r.tipo = "text/event-stream";
    return r;
}

class GeminiTest : public ::testing::Test {
protected:
    ProviderProfile perfil() const {
        ProviderProfile p;
        p.id = "g";
        p.kind = ProviderKind::gemini;
        // Surrounded by spaces and ending in two slashes on purpose: each request made with this
        // profile also checks that the address is trimmed before the path is added.
        p.baseUrl = " " + _srv.url() + "/v1beta// ";
        return p;
    }
    // Sends one chat through the real transport to the local server. An empty history is replaced
    // by one user message, so tests about options need not supply any. A failure does not throw
    // here: it comes back in the result's erro, next to the events that arrived before it.
    Coleta conversar(QList<OutMessage> historico = {}, ChatOptions o = {},
                     std::optional<double> temp = std::nullopt, const QString& modelo = "gemini-2.5-flash",
                     QList<FerramentaSpec> ferramentas = {}, std::optional<QString> system = std::nullopt) {
        if (historico.isEmpty()) historico = {mensagem("user", "oi")};
        return apoio::aguardar(
            apoio::coletar(_t.chat("chave-g", historico, modelo, o, perfil(), ferramentas, system, temp)));
    }
    // Reads the latest recorded request, so it must come after a call that reached the server;
    // last() needs a list that is not empty.
    Json corpoEnviado() const { return json::ler(_srv.pedidos().last().corpo); }

    ServidorSimulado _srv;
    GeminiTransport _t{"9.9.9"};
};

// A call's id is its name plus its position among all calls of the reply, counted across events:
// ler_arquivo_0, ler_arquivo_1, other_2. Arguments that are missing or not an object become {}.
// Both spellings of the call field are read, while lines that are not JSON, calls without a name
// and empty texts are skipped.
TEST_F(GeminiTest, TextThoughtsAndCallsWithPositionalIds) {
    _srv.roteirizar(
        "POST", kCaminho,
        fluxo(
            {R"({"candidates":[{"content":{"parts":[{"text":"pensando","thought":true},{"text":"Vou ler."}]}}]})",
             R"({"candidates":[{"content":{"parts":[{"text":"dois","functionCall":{"name":"ler_arquivo","args":{"caminho":"a"}}},)"
             R"({"functionCall":{"name":"ler_arquivo","args":"nao-objeto"}}]}}],"usageMetadata":{"promptTokenCount":7}})",
             "nao e json", "[DONE]",
             R"({"candidates":[{"content":{"parts":[{"function_call":{"name":"other"}},{"functionCall":{"name":""}},{"text":""}]}}]})",
             R"({"usageMetadata":{"promptTokenCount":9,"candidatesTokenCount":3}})"}));
    const Coleta c = conversar();
    ASSERT_FALSE(c.erro) << c.textoDoErro().toStdString();
    // The text pieces of one read come as one event.
    QStringList tipos = c.tipos();
    // Removing duplicates keeps the first occurrence of each type. The comparison thus checks the
    // order in which the types first appear, however many deltas the text was split into.
    tipos.removeDuplicates();
    EXPECT_EQ(tipos, (QStringList{"reasoning", "delta", "ferramentas", "done"}));
    EXPECT_EQ(c.eventos[0].raciocinio, "pensando");
    QString texto;
    for (const LlmEvent& e : c.doTipo(QStringLiteral("delta")))
        texto += e.text;
    EXPECT_EQ(texto, "Vou ler.dois");
    // The calls came in two separate stream events but are handed over once, after the text, so
    // the reader gets the complete set.
    ASSERT_EQ(c.doTipo(QStringLiteral("ferramentas")).size(), 1);
    const LlmEvent f = c.doTipo(QStringLiteral("ferramentas")).first();
    QStringList ids;
    for (const PedidoFerramenta& p : f.pedidos)
        ids << p.id + "=" + p.nome + json::texto(p.argumentos);
    EXPECT_EQ(ids, (QStringList{R"(ler_arquivo_0=ler_arquivo{"caminho":"a"})", "ler_arquivo_1=ler_arquivo{}",
                                "other_2=other{}"}));
    EXPECT_TRUE(f.blocos.isEmpty());
    // Usage was reported twice, and the later report replaces the earlier: 9 prompt tokens, not 7
    // or 16.
    EXPECT_EQ(json::texto(*c.eventos.last().usage), R"({"promptTokenCount":9,"candidatesTokenCount":3})");
    EXPECT_FALSE(c.eventos.last().cortada);
}

// The prefix "models/" is added only when the id lacks it, so both forms reach one path. A reply
// without candidates is not an error and still ends with a done event.
TEST_F(GeminiTest, ModelIdWithOrWithoutPrefixHitsTheSameUrl) {
    _srv.roteirizar("POST", kCaminho, fluxo({R"({"candidates":[]})"}));
    for (const QString& modelo :
         {QStringLiteral("gemini-2.5-flash"), QStringLiteral("models/gemini-2.5-flash")}) {
        const Coleta c = conversar({}, {}, std::nullopt, modelo);
        ASSERT_FALSE(c.erro) << modelo.toStdString() << c.textoDoErro().toStdString();
        EXPECT_EQ(c.tipos(), QStringList{"done"});
        EXPECT_EQ(_srv.pedidos().last().caminho, kCaminho);
        EXPECT_EQ(_srv.pedidos().last().consulta, "alt=sse");
    }
    const apoio::PedidoGravado p = _srv.pedidos().last();
    EXPECT_EQ(p.cabecalho("x-goog-api-key"), "chave-g");
    EXPECT_EQ(p.cabecalho("accept"), "text/event-stream");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    EXPECT_EQ(p.cabecalho("user-agent"), "ChatLumoraIA/9.9.9");
    // The key travels in x-goog-api-key alone, so no authorization header may carry it as well.
    EXPECT_TRUE(p.cabecalho("authorization").isEmpty());
    for (const auto& [nome, valor] : p.cabecalhos)
        EXPECT_FALSE(nome.toLower().startsWith("x-lumora")) << nome.toStdString();
}

// Calls the transport directly, as conversar uses the local server's address. The refusal must
// come as the failure itself, with no event before it.
TEST_F(GeminiTest, AKeyIsNeverSentOverClearHttpToAPublicHost) {
    ProviderProfile p = perfil();
    p.baseUrl = "http://generativelanguage.exemplo.com/v1beta";
    const Coleta c =
        apoio::aguardar(apoio::coletar(_t.chat("chave-g", {mensagem("user", "oi")}, "gemini", {}, p)));
    EXPECT_TRUE(
        c.textoDoErro().startsWith(u"Conexão recusada: a chave não é enviada sem criptografia (http://)"));
    EXPECT_TRUE(c.eventos.isEmpty());
}

// Level "auto" without a temperature leaves the field out, while an empty level sends it as an
// empty object. "off" states a budget of 0 instead of omitting it. The temperature is independent
// of the level: "auto" with 0.5 sends the temperature alone, and "high" with 0.2 sends both
// settings.
TEST_F(GeminiTest, GenerationConfigOnlyWhenAsked) {
    _srv.roteirizar("POST", kCaminho, fluxo({R"({"candidates":[]})"}));
    struct Caso {
        const char* nivel;
        std::optional<double> temperatura;
        const char* config; // null: no "generationConfig"
    } casos[] = {
        {"auto", std::nullopt, nullptr},
        {"", std::nullopt, "{}"},
        {"off", std::nullopt, R"({"thinkingConfig":{"thinkingBudget":0,"includeThoughts":false}})"},
        {"auto", 0.5, R"({"temperature":0.5})"},
        {"high", 0.2,
         R"({"temperature":0.2,"thinkingConfig":{"thinkingBudget":12288,"includeThoughts":true}})"},
    };
    for (const Caso& c : casos) {
        ChatOptions o;
        o.thinking = QString::fromUtf8(c.nivel);
        ASSERT_FALSE(conversar({}, o, c.temperatura).erro) << c.nivel;
        const Json corpo = corpoEnviado();
        // A missing field gives a null pointer, turned into an empty text below. That keeps "not
        // sent" apart from "{}", which the second case expects.
        const Json* config = json::campo(corpo, "generationConfig");
        EXPECT_EQ(config ? json::texto(*config) : QString(),
                  c.config ? QString::fromUtf8(c.config) : QString())
            << c.nivel;
    }
}

// Compares the whole body as text, so the order of the keys counts too. The assistant's role
// becomes "model", and its empty text adds no part. Tool results go under "user", with the
// result's image after both functionResponse parts. The attached document leaves no trace in the
// expected body, nor does the call's id.
TEST_F(GeminiTest, RequestBodyAndHistory) {
    _srv.roteirizar("POST", kCaminho, fluxo({R"({"candidates":[]})"}));
    OutMessage usuario = mensagem("user", "veja");
    usuario.imagens = {ImagemB64{"aW1n", "image/png"}};
    usuario.documentos = {DocumentoB64{"cGRm", "application/pdf", "a.pdf"}};
    OutMessage modelo = mensagem("assistant", "");
    PedidoFerramenta p;
    p.id = "ler_arquivo_0";
    p.nome = "ler_arquivo";
    p.argumentos = lerJson(R"({"caminho":"a"})");
    modelo.pedidos = {p};
    OutMessage ferramenta = mensagem("tool", {});
    RespostaFerramenta comImagem;
    comImagem.nome = "capturar_tela";
    comImagem.ok = true;
    comImagem.saida = "captura";
    comImagem.imagens = {ImagemB64{"Y2Fw", "image/jpeg"}};
    RespostaFerramenta semImagem;
    semImagem.nome = "ler_arquivo";
    // The ok field is not set here, and the body below expects false for it, so a result counts as
    // failed unless it is marked otherwise.
    semImagem.saida = "falhou";
    ferramenta.respostas = {comImagem, semImagem};
    ASSERT_FALSE(conversar({usuario, modelo, ferramenta}, {}, std::nullopt, "gemini-2.5-flash",
                           {FerramentaSpec{"ler_arquivo", "lê", lerJson(R"({"type":"object"})")}},
                           QStringLiteral("regras"))
                     .erro);
    EXPECT_EQ(
        json::texto(corpoEnviado()),
        R"({"contents":[)"
        R"({"role":"user","parts":[{"text":"veja"},{"inline_data":{"mime_type":"image/png","data":"aW1n"}}]},)"
        R"({"role":"model","parts":[{"functionCall":{"name":"ler_arquivo","args":{"caminho":"a"}}}]},)"
        R"({"role":"user","parts":[{"functionResponse":{"name":"capturar_tela","response":{"ok":true,"resultado":"captura"}}},)"
        R"({"functionResponse":{"name":"ler_arquivo","response":{"ok":false,"resultado":"falhou"}}},)"
        R"({"inline_data":{"mime_type":"image/jpeg","data":"Y2Fw"}}]}],)"
        R"("tools":[{"functionDeclarations":[{"name":"ler_arquivo","description":"lê","parameters":{"type":"object"}}]}],)"
        R"("system_instruction":{"parts":[{"text":"regras"}]}})");
}

// An HTTP failure gives the message from the error body together with the status. An error inside
// a stream that began with 200 comes after a delta already delivered: the text names HTTP 200, the
// status stays empty, and the 503 in the body is not taken as one.
TEST_F(GeminiTest, Failures) {
    _srv.roteirizar(
        "POST", kCaminho,
        Roteiro::json(
            400,
            R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"));
    Coleta c = conversar();
    ASSERT_TRUE(c.llm());
    EXPECT_EQ(c.llm()->status, 400);
    EXPECT_EQ(c.llm()->mensagem, "API key not valid. Please pass a valid API key.");

    _srv.roteirizar("POST", kCaminho,
                    fluxo({R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}]})",
                           R"({"error":{"code":503,"message":"overloaded"}})"}));
    c = conversar();
    EXPECT_EQ(c.tipos(), QStringList{"delta"});
    ASSERT_TRUE(c.llm());
    EXPECT_EQ(c.llm()->mensagem, "Falha HTTP 200: overloaded");
    EXPECT_FALSE(c.llm()->status);
}

// A model that lists its methods must include generateContent; one without such a list, gemini-a,
// is kept. Entries with no name, or with nothing after "models/", are dropped. The prefix is
// removed and the result sorted, as gemini-b comes first in the reply.
TEST_F(GeminiTest, ModelList) {
    _srv.roteirizar(
        "GET", "/v1beta/models",
        Roteiro::json(
            200, R"({"models":[{"name":"models/gemini-b","supportedGenerationMethods":["generateContent"]},)"
                 R"({"name":"models/embedding","supportedGenerationMethods":["embedContent"]},)"
                 R"({"name":"gemini-a"},{"displayName":"sem nome"},{"name":"models/"}]})"));
    ProviderProfile p = perfil();
    EXPECT_EQ(apoio::aguardar(_t.models("chave-g", p)), (QStringList{"gemini-a", "gemini-b"}));
    EXPECT_EQ(_srv.pedidos().last().consulta, "pageSize=200");
    EXPECT_EQ(_srv.pedidos().last().cabecalho("x-goog-api-key"), "chave-g");

    // The body is empty, so there is no message to extract and the text has to be built from the
    // status code.
    _srv.roteirizar("GET", "/v1beta/models", Roteiro::json(403, ""));
    try {
        apoio::aguardar(_t.models("x", p));
        ADD_FAILURE();
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 403);
        EXPECT_EQ(e.mensagem, "Chave rejeitada (HTTP 403)");
    }
}

} // namespace
