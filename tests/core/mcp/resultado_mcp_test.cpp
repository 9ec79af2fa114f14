#include "core/mcp/resultado_mcp.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Json item(const char* tipo, Json campos = Json::object()) {
    campos["type"] = tipo;
    return campos;
}

TEST(ResultadoMcp, ContentBecomesTextLinesAndAtMostFourImages) {
    const QString png(8, u'A');
    Json cinco = Json::array();
    for (int i = 0; i < 5; ++i)
        cinco.push_back(item("image", {{"mimeType", "IMAGE/PNG"}, {"data", json::utf8(png)}}));
    cinco.push_back(item("text", {{"text", "fim"}}));
    ResultadoMcp r = mcp::conteudoMcpParaOModelo(cinco);
    EXPECT_EQ(r.imagens.size(), 4);
    EXPECT_EQ(r.imagens[0].mime, u"image/png"_s);
    EXPECT_EQ(r.texto, u"[imagem image/png omitida: só 4 imagens por resultado]\nfim"_s);

    struct Caso {
        const char* nome;
        Json conteudo;
        QString texto;
        int imagens;
    };
    const QString teto(mcp::kTetoDaImagemB64, u'A');
    const Caso casos[] = {
        {"empty", Json::array(), u""_s, 0},
        {"image without type or data", Json::array({item("image")}),
         u"[imagem: sem tipo declarado, 0 bytes — conteúdo binário não repassado ao modelo]"_s, 0},
        {"image at the ceiling", Json::array({item("image", {{"mimeType", "image/png"}, {"data", json::utf8(teto)}})}),
         u""_s, 1},
        {"image past the ceiling",
         Json::array({item("image", {{"mimeType", "image/png"}, {"data", json::utf8(teto + u'A')}})}),
         u"[imagem image/png com 3.8 MB omitida: passa do teto de 5 MB]"_s, 0},
        {"empty image", Json::array({item("image", {{"mimeType", "image/png"}, {"data", ""}})}),
         u"[imagem image/png vazia, ignorada]"_s, 0},
        {"audio", Json::array({item("audio", {{"mimeType", "audio/wav"}, {"data", "AAAA"}})}),
         u"[áudio: audio/wav, 3 bytes — conteúdo binário não repassado ao modelo]"_s, 0},
        {"text resource", Json::array({item("resource", {{"resource", {{"uri", "file:///a.txt"}, {"text", "oi"}}}})}),
         u"[recurso file:///a.txt]\noi"_s, 0},
        {"pdf resource",
         Json::array({item("resource",
                           {{"resource", {{"uri", "file:///a.txt"}, {"mimeType", "application/pdf"}, {"blob", "AAAA"}}}})}),
         u"[recurso file:///a.txt: application/pdf, 3 bytes — conteúdo binário não repassado ao modelo]"_s, 0},
        {"image resource",
         Json::array({item("resource", {{"resource", {{"uri", "u"}, {"mimeType", "image/png"}, {"blob", ""}}}})}),
         u"[imagem image/png de u vazia, ignorada]"_s, 0},
        {"resource without content", Json::array({item("resource", {{"resource", {{"uri", "x://y"}}}})}),
         u"[recurso x://y sem conteúdo]"_s, 0},
        {"link", Json::array({item("resource_link", {{"uri", "x://y"}, {"name", "Y"}})}),
         u"[link de recurso: x://y (Y) — leia com mcp_ler_recurso]"_s, 0},
        {"video and junk", Json::array({item("video"), 3, "texto"}), u"[video]"_s, 0},
        // Markup from a server stays as it came: the screens show it as plain text.
        {"markup", Json::array({item("text", {{"text", "<b>x</b>"}})}), u"<b>x</b>"_s, 0},
    };
    for (const Caso& c : casos) {
        r = mcp::conteudoMcpParaOModelo(c.conteudo);
        EXPECT_EQ(r.texto, c.texto) << c.nome;
        EXPECT_EQ(r.imagens.size(), c.imagens) << c.nome;
    }
}

TEST(ResultadoMcp, DecodedSizes) {
    EXPECT_EQ(mcp::tamanhoDoBase64ParaTeste(1'365), u"1023 bytes"_s);
    EXPECT_EQ(mcp::tamanhoDoBase64ParaTeste(1'366), u"1 KB"_s);
    EXPECT_EQ(mcp::tamanhoDoBase64ParaTeste(1'398'102), u"1.0 MB"_s);
    EXPECT_EQ(mcp::tamanhoDoBase64ParaTeste(0), u"0 bytes"_s);
}

TEST(ResultadoMcp, ArgumentSummariesAreBounded) {
    const QString longo(601, u'x');
    EXPECT_EQ(mcp::resumirArgumentosMcp(Json{{"t", json::utf8(longo)}}),
              u"{\"t\":\""_s + QString(600, u'x') + u"… [601 caracteres]\"}"_s);
    Json numeros = Json::array();
    for (int i = 0; i < 25; ++i)
        numeros.push_back(i);
    EXPECT_EQ(mcp::resumirArgumentosMcp(Json{{"l", numeros}}),
              u"{\"l\":[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,\"[mais 5 itens]\"]}"_s);
    // The value of the fifth nested key is cut whatever it is; four deep still shows.
    const Json fundo = json::ler(std::string_view(R"({"a":{"b":{"c":{"d":{"e":1}}}}})"));
    EXPECT_EQ(mcp::resumirArgumentosMcp(fundo), u"{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":\"[conteúdo aninhado]\"}}}}}"_s);
    const Json quatro = json::ler(std::string_view(R"({"a":{"b":{"c":{"d":1}}}})"));
    EXPECT_EQ(mcp::resumirArgumentosMcp(quatro), u"{\"a\":{\"b\":{\"c\":{\"d\":1}}}}"_s);
    Json campos = Json::object();
    for (int i = 0; i < 42; ++i)
        campos[std::string(1, char('A' + i % 26)) + std::to_string(i)] = i;
    EXPECT_TRUE(mcp::resumirArgumentosMcp(campos).endsWith(u"\"…\":\"[mais 2 campos]\"}"_s));
    Json muitos = Json::array();
    for (int i = 0; i < 20; ++i)
        muitos.push_back(json::utf8(QString(600, u'y')));
    const QString resumo = mcp::resumirArgumentosMcp(muitos);
    EXPECT_EQ(resumo.size(), 5'000 + QStringLiteral("… [prévia limitada]").size());
    EXPECT_TRUE(resumo.endsWith(u"… [prévia limitada]"_s));
}

// What the prompt and the permission history show of the arguments: secret members by their
// names or by the tool's schema as a mark, secrets inside other texts as the redactor marks
// them, the rest as it was sent.
TEST(ResultadoMcp, SecretArgumentsAreShownAsAMark) {
    const Json senha = json::ler(std::string_view(R"({"type":"object","properties":{"pin":{"type":"string",
        "format":"password"},"lista":{"type":"array","items":{"type":"object","properties":{"chave":{"format":
        "password"}}}}}})"));
    const struct {
        const char* nome;
        const char* argumentos;
        Json esquema;
        const char* esperado;
    } casos[] = {
        {"the events secret", R"({"url":"https://conta.exemplo/webhook","segredo":"s3gr3d0","tipos":["a"]})",
         Json(), R"({"url":"https://conta.exemplo/webhook","segredo":"[segredo]","tipos":["a"]})"},
        {"secret names",
         R"({"password":"p4ss","api_key":12345,"token":{"v":"x"},"webhook_secret":"w","Senha":"s"})", Json(),
         R"({"password":"[segredo]","api_key":"[segredo]","token":"[segredo]","webhook_secret":"[segredo]","Senha":"[segredo]"})"},
        {"a password by the schema", R"({"pin":"4321","nome":"ana"})", senha,
         R"({"pin":"[segredo]","nome":"ana"})"},
        {"a schema inside a list", R"({"lista":[{"chave":"k1"},{"chave":"k2","outra":"v"}]})", senha,
         R"({"lista":[{"chave":"[segredo]"},{"chave":"[segredo]","outra":"v"}]})"},
        {"a secret inside a text",
         R"({"cabecalho":"Authorization: Bearer sk-segredo-muito-longo-1234567890"})", Json(),
         R"({"cabecalho":"Authorization: [SEGREDO REDIGIDO PELO LUMORA]"})"},
        {"a password in an address", R"({"url":"https://ana:minhasenha@host.exemplo/x"})", Json(),
         R"({"url":"https://ana:[SEGREDO REDIGIDO PELO LUMORA]@host.exemplo/x"})"},
        {"nothing secret", R"({"q":"<i>","n":3,"tokens":null})", Json(),
         R"({"q":"<i>","n":3,"tokens":null})"},
        {"not an object", R"("texto")", senha, R"("texto")"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EXPECT_EQ(mcp::resumirArgumentosMcp(json::ler(std::string_view(caso.argumentos)), caso.esquema),
                  QString::fromUtf8(caso.esperado));
    }
}

} // namespace
