/*
 * Checks how MCP addresses are normalised and how a notice is read from and written to JSON.
 */
#include "core/aviso_mcp.h"

#include <QList>

#include <gtest/gtest.h>

// Rejected input yields an empty string. Port 443 is dropped as the https default, while 8443
// stays.
TEST(AvisoMcpTest, NormalisesOnlyUsableHttpsAddresses) {
    struct Caso {
        QString entrada, saida;
    };
    const QList<Caso> casos = {
        {u" https://Mcp.Loja.com/api/// "_qs, u"https://mcp.loja.com/api"_qs},
        {u"https://h:443"_qs, u"https://h/"_qs},
        {u"https://h:8443/x?token=1#f"_qs, u"https://h:8443/x"_qs},
        {u"http://h/x"_qs, {}},
        {u"https://ana:senha@h/x"_qs, {}},
        {u"https:///x"_qs, {}},
        {u"não é url"_qs, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(aviso_mcp::normalizarUrlDeMcp(c.entrada), c.saida) << c.entrada.toStdString();
}

// Outer spaces are trimmed, the number 3 becomes text and the unknown field is not written back.
// An object without url, or an array, gives no notice.
TEST(AvisoMcpTest, ReadsAndWritesTheNotice) {
    const auto a = AvisoMcp::fromJson(Json{{"url", " https://h/x "}, {"conexao", 3}, {"outro", 1}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->url, u"https://h/x");
    EXPECT_EQ(a->conexao, u"3");
    EXPECT_EQ(json::compacto(a->toJson()), R"({"url":"https://h/x","conexao":"3"})");
    EXPECT_FALSE(AvisoMcp::fromJson(Json{{"nome", "x"}}));
    EXPECT_FALSE(AvisoMcp::fromJson(Json::array()));
}
