#include "ui/mensagem/links_da_conversa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace links_da_conversa;

namespace {

TEST(LinksDaConversa, SafeWebAddresses) {
    EXPECT_TRUE(uriWebSeguraDaConversa(u" https://a.example/x "_s));
    EXPECT_TRUE(uriWebSeguraDaConversa(u"HTTP://a.example"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"ftp://a.example"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"https:///sem-host"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"javascript:alert(1)"_s));
    EXPECT_FALSE(uriWebSeguraDaConversa(u"src/a.cpp"_s));
}

TEST(LinksDaConversa, LineOfAReference) {
    const struct {
        QString destino, visivel;
        std::optional<int> linha;
    } casos[] = {
        {u"src/a.cpp"_s, u"a.cpp (linha 12)"_s, 12},
        {u"src/a.cpp#L40"_s, u"a.cpp"_s, 40},
        {u"src/a.cpp:7:2"_s, u"a.cpp"_s, 7},
        {u"src/a.cpp:0"_s, u"a.cpp"_s, std::nullopt},
        {u"src/a.cpp"_s, u"a.cpp"_s, std::nullopt},
        // The visible text wins over the destination.
        {u"src/a.cpp:3"_s, u"a.cpp (line 9)"_s, 9},
    };
    for (const auto& c : casos)
        EXPECT_EQ(linhaDaReferenciaDaConversa(c.destino, c.visivel), c.linha) << c.destino.toStdString();
}

TEST(LinksDaConversa, KindOfACodeSpan) {
    const struct {
        QString texto;
        TipoReferenciaDaConversa tipo;
    } casos[] = {
        {u"src/main.cpp"_s, TipoReferenciaDaConversa::arquivo},
        {u"main.cpp:12"_s, TipoReferenciaDaConversa::arquivo},
        {u"dados.sqlite"_s, TipoReferenciaDaConversa::banco},
        {u"table:usuarios"_s, TipoReferenciaDaConversa::banco},
        {u"/usr/bin/env"_s, TipoReferenciaDaConversa::codigo},
        {u"ls -la"_s, TipoReferenciaDaConversa::codigo},
        {u"https://a.b/c"_s, TipoReferenciaDaConversa::codigo},
        {u"src/componentes"_s, TipoReferenciaDaConversa::pasta},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tipoReferenciaDaConversa(c.texto), c.tipo) << c.texto.toStdString();
}

} // namespace
