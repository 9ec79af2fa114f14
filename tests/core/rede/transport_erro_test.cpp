/*
 * Checks how an HTTP error answer turns into the text a person reads and into the fields callers
 * branch on. The table drives the text function alone; the later tests build exceptions from a
 * status and body, or by hand, and look at the kind, the details object and the network test.
 */
#include "llm/transport.h"

#include <gtest/gtest.h>

namespace {

struct CasoHumano {
    const char* nome;
    int status;
    QString corpo;
    QString esperado;
};

TEST(HumanError, ReadableTextPerStatusAndBody) {
    const QString mil(1000, u'x');
    QString milComEspaco = QString(1000, u'y');
    // The space lies inside the 400 characters that are kept, so the cut text stands alone, while
    // the same length without a space keeps its status prefix.
    milComEspaco[10] = u' ';
    // A readable body replaces the status text when it is a longer sentence: the 34 characters of
    // "Incorrect API key provided: sk-abc" stand alone, yet "Not Found", which also has a space,
    // still follows its prefix. The type is used when the object has no message, and an object
    // with no known key is shown as JSON.
    const CasoHumano casos[] = {
        {"429 empty", 429, "", "Limite de uso atingido (HTTP 429)"},
        {"503 empty", 503, "  \n", "Provedor com erro (HTTP 503)"},
        {"418 one word", 418, "teapot", "Falha HTTP 418: teapot"},
        {"404 detail", 404, R"({"detail":"Not Found"})",
         "Endpoint ou modelo não encontrado (HTTP 404): Not Found"},
        {"401 type only", 401, R"({"error":{"type":"invalid_api_key"}})",
         "Chave rejeitada (HTTP 401): invalid_api_key"},
        {"401 long sentence alone", 401,
         R"({"error":{"message":"Incorrect API key provided: sk-abc","type":"x"}})",
         "Incorrect API key provided: sk-abc"},
        {"403 short message", 403, R"({"error":{"message":"forbidden"}})",
         "Chave rejeitada (HTTP 403): forbidden"},
        {"error as text", 400, R"({"error":"bad"})", "Falha HTTP 400: bad"},
        {"detail object", 422, R"({"detail":{"message":"campo"}})", "Falha HTTP 422: campo"},
        {"object without known keys", 500, R"({"error":{"code":7}})",
         R"(Provedor com erro (HTTP 500): {"code":7})"},
        {"object itself when no error", 400, R"({"message":"curto"})", "Falha HTTP 400: curto"},
        {"json list left as body", 400, "[1, 2]", "Falha HTTP 400: [1, 2]"},
        {"402 from the house", 402, "", "Sem saldo disponível no Lumora (HTTP 402)"},
        {"1000 chars without space cut", 400, mil, "Falha HTTP 400: " + mil.left(400) + "..."},
        {"1000 chars with space cut alone", 400, milComEspaco, milComEspaco.left(400) + "..."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(transport::textoHumanoDoErro(c.status, c.corpo), c.esperado) << c.nome;
}

TEST(HumanError, PaymentRequiredOfAnotherProviderDoesNotNameTheHouse) {
    // The third argument changes who the 402 text names; the table leaves it out and gets the
    // house's own name.
    EXPECT_EQ(transport::textoHumanoDoErro(402, "", false), "Sem saldo disponível no provedor (HTTP 402)");
    EXPECT_EQ(LlmException::http(402, "", false).mensagem, "Sem saldo disponível no provedor (HTTP 402)");
}

TEST(LlmExceptionHttp, DetailsAndKindComeFromTheErrorObject) {
    const auto e = LlmException::http(401, R"({"error":{"type":" invalid_api_key ","message":"no"}})");
    EXPECT_EQ(e.status, 401);
    // The kind is trimmed, while the details below keep the object as it came, spaces included.
    EXPECT_EQ(e.tipo, "invalid_api_key");
    ASSERT_TRUE(e.detalhes);
    EXPECT_EQ(json::texto(*e.detalhes), R"({"type":" invalid_api_key ","message":"no"})");
    EXPECT_STREQ(e.what(), "Chave rejeitada (HTTP 401): no");

    // An error given as plain text is no object, so it yields neither details nor a kind.
    const auto texto = LlmException::http(400, R"({"error":"plain"})");
    EXPECT_FALSE(texto.detalhes);
    EXPECT_FALSE(texto.tipo);

    // A type made of blanks trims to nothing and counts as no kind, but the object is still kept
    // as details.
    const auto semTipo = LlmException::http(500, R"({"error":{"type":"  "}})");
    EXPECT_TRUE(semTipo.detalhes);
    EXPECT_FALSE(semTipo.tipo);

    const auto ilegivel = LlmException::http(502, "<html>");
    EXPECT_FALSE(ilegivel.detalhes);
    EXPECT_EQ(ilegivel.mensagem, "Provedor com erro (HTTP 502): <html>");
}

TEST(LlmExceptionRede, RecognisedByKindOrHeadTimeoutText) {
    EXPECT_TRUE(LlmException("x", std::nullopt, QStringLiteral("rede")).deRede());
    EXPECT_TRUE(LlmException(QString::fromUtf16(transport::kTextoDemorouDemais)).deRede());
    // The same timeout text with a status is an answer from the server, not a network failure.
    EXPECT_FALSE(LlmException(QString::fromUtf16(transport::kTextoDemorouDemais), 504).deRede());
    EXPECT_FALSE(LlmException::http(500, "").deRede());
}

} // namespace
