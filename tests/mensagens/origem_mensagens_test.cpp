#include "mensagens/site/moderacao_previa.h"
#include "mensagens/origem_mensagens.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace origem_mensagens;

TEST(OrigemMensagens, HostDaOrigemKeepsOnlyACleanHost) {
    struct Caso {
        QString entrada;
        QString esperado;
    };
    const Caso casos[] = {
        {u"Loja.Exemplo.COM/produtos/1?x=2"_s, u"loja.exemplo.com"_s},
        {u"  http://loja.exemplo.com/a  "_s, u"loja.exemplo.com"_s},
        {u"https://loja.exemplo.com:8443/"_s, u"loja.exemplo.com"_s},
        {u"ftp://loja.exemplo.com"_s, {}},
        {u"javascript://loja.exemplo.com"_s, {}},
        {u"https://ana:segredo@loja.exemplo.com"_s, {}},
        {u"ana@loja.exemplo.com"_s, {}},
        {u"loja exemplo.com"_s, {}},
        {u"*.exemplo.com"_s, {}},
        {u"localhost"_s, {}},
        {u"https://intranet/"_s, {}},
        {u""_s, {}},
        {u"   "_s, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(hostDaOrigem(c.entrada), c.esperado) << c.entrada.toStdString();
}

TEST(OrigemMensagens, DominiosDaOrigemDropsRepeatsAndNonTexts) {
    const Json lista =
        Json::array({"https://loja.exemplo.com", "loja.exemplo.com", 42, "outra.exemplo.org/x", "x"});
    EXPECT_EQ(dominiosDaOrigem(lista), (QStringList{u"loja.exemplo.com"_s, u"outra.exemplo.org"_s}));
    EXPECT_TRUE(dominiosDaOrigem(Json("loja.exemplo.com")).isEmpty());
    EXPECT_TRUE(dominiosDaOrigem(Json::object()).isEmpty());
}

TEST(OrigemMensagens, HostDaNotaDoSiteReadsOnlyTheOpeningNote) {
    EXPECT_EQ(
        hostDaNotaDoSite(u"Visitante do site · página: https://Loja.Exemplo.com/carrinho · navegador: X"_s),
        u"loja.exemplo.com"_s);
    EXPECT_EQ(hostDaNotaDoSite(u"Visitante do site · idioma: pt · página: http://b.exemplo.net/p"_s),
              u"b.exemplo.net"_s);
    EXPECT_EQ(hostDaNotaDoSite(u"Nota · página: https://loja.exemplo.com/"_s), QString());
    EXPECT_EQ(hostDaNotaDoSite(u"Visitante do site · sem página"_s), QString());
    // A word that merely ends in "página:" is not the page item.
    EXPECT_EQ(hostDaNotaDoSite(u"Visitante do site · outrapágina: https://loja.exemplo.com/"_s), QString());
}

TEST(OrigemMensagens, NomeDaOrigemOfTheWebsiteChatNeverShowsAddressParts) {
    EXPECT_EQ(nomeDaOrigem(u"Loja"_s, u"site"_s, {}, {}, {}), u"Loja"_s);
    EXPECT_EQ(nomeDaOrigem(u"Loja"_s, u"site"_s, {}, {}, u"https://Loja.Exemplo.com/x"_s),
              u"loja.exemplo.com"_s);
    EXPECT_EQ(nomeDaOrigem(u"loja.exemplo.com/x"_s, u"site"_s, {}, {}, {}), u"loja.exemplo.com"_s);
    for (const QString& apelido : {u"loja/admin"_s, u"Loja?id=1"_s, u"Loja#topo"_s, u"ana:senha@loja"_s,
                                   u"mailto:ana"_s, u"file:///etc/passwd"_s, u"Minha loja c:\\temp"_s})
        EXPECT_EQ(nomeDaOrigem(apelido, u"site"_s, {}, {}, {}), QString()) << apelido.toStdString();
}

TEST(OrigemMensagens, NomeDaOrigemOfOtherChannelsAddsTheHintOnce) {
    EXPECT_EQ(nomeDaOrigem(u" Vendas "_s, u"whatsapp"_s, {}, u"SP"_s, {}), u"Vendas · SP"_s);
    EXPECT_EQ(nomeDaOrigem(u"Vendas SP"_s, u"whatsapp"_s, {}, u"SP"_s, {}), u"Vendas SP"_s);
    EXPECT_EQ(nomeDaOrigem(u"Vendas"_s, u"whatsapp"_s, u"Número principal"_s, {}, {}), u"Número principal"_s);
}

TEST(OrigemMensagens, RotuloUnicoCountsRepeatsOrUsesTheExtraText) {
    QSet<QString> usados;
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, usados), u"Loja (4)"_s);
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, usados), u"Loja #2 (4)"_s);
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, usados), u"Loja #3 (4)"_s);

    QSet<QString> outros;
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, outros, u" WhatsApp "_s), u"Loja (4)"_s);
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, outros, u"WhatsApp"_s), u"Loja · WhatsApp (4)"_s);
    EXPECT_EQ(rotuloUnico(u"Loja"_s, 4, outros, u"WhatsApp"_s), u"Loja · WhatsApp #2 (4)"_s);
}

TEST(ModeracaoPrevia, SeesThroughDisguisesButNotLongerWords) {
    struct Caso {
        QString texto;
        bool impropria;
    };
    const Caso casos[] = {
        {u"FILHO DA PUTA"_s, true},
        {u"Fílh0... d@  PÚT4!!!"_s, true},
        {u"vai   tomar—no cu"_s, true},
        {u"s3u l1x0"_s, true},
        {u"F*U*C*K Y0U"_s, false}, // the separators split the word itself
        {u"fuck youth"_s, false},
        {u"seu lixeiro chegou"_s, false},
        {u"filho, da vizinha, puta que calor"_s, false},
        {u"fuck 2 you"_s, false}, // 2 is not read as a letter
        {u"Bom dia, quero um orçamento"_s, false},
        {u""_s, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(moderacao_previa::previaImpropriaDoVisitante(c.texto), c.impropria)
            << c.texto.toStdString();
}
