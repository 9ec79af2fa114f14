#include "mensagens/janela_mensagens_protocolo.h"

#include "core/base/json.h"

#include <gtest/gtest.h>

namespace {
const QString janela = u"--lumora-mensagens-window=1"_qs;
const QString porta = u"--lumora-mensagens-port=4711"_qs;
const QString token = u"--lumora-mensagens-token=abc123"_qs;
} // namespace

TEST(ArgumentosJanelaMensagens, TheThreeSwitchesInAnyOrder) {
    for (const QStringList& args : {QStringList{janela, porta, token}, QStringList{token, janela, porta},
                                    QStringList{porta, token, janela}}) {
        const auto c = janela_mensagens_protocolo::analisarArgumentosJanelaMensagens(args);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->porta, 4711);
        EXPECT_EQ(c->token, u"abc123");
        EXPECT_FALSE(c->texto().contains(u"abc123"_qs));
    }
    EXPECT_EQ(janela_mensagens_protocolo::analisarArgumentosJanelaMensagens(
                  {janela, u"--lumora-mensagens-port=65535"_qs, token})
                  ->porta,
              65535);
}

TEST(ArgumentosJanelaMensagens, OtherArgumentsAreNotTheMessagesWindow) {
    for (const QStringList& args :
         {QStringList{}, QStringList{u"--segundo-plano"_qs}, QStringList{u"lumora://conversa/x"_qs}})
        EXPECT_FALSE(janela_mensagens_protocolo::analisarArgumentosJanelaMensagens(args).has_value());
}

TEST(ArgumentosJanelaMensagens, MalformedSwitchesAreOneFormatError) {
    const QStringList casos[] = {
        {janela, porta, token, u"--segundo-plano"_qs},
        {janela, porta, porta},
        {u"--lumora-mensagens-window=2"_qs, porta, token},
        {janela, u"--lumora-mensagens-port=0"_qs, token},
        {janela, u"--lumora-mensagens-port=08080"_qs, token},
        {janela, u"--lumora-mensagens-port=123456"_qs, token},
        {janela, u"--lumora-mensagens-port=99999"_qs, token},
        {janela, porta, u"--lumora-mensagens-token=a=b"_qs},
        {janela, porta, u"--lumora-mensagens-token=a b"_qs},
        {u"--LUMORA-MENSAGENS-WINDOW=1"_qs},
        {janela, porta},
    };
    for (const QStringList& args : casos) {
        try {
            janela_mensagens_protocolo::analisarArgumentosJanelaMensagens(args);
            ADD_FAILURE() << args.join(u' ').toStdString();
        } catch (const json::ErroDeFormato& e) {
            EXPECT_STREQ(e.what(), "FormatException: janela_mensagens_argumentos");
        }
    }
}
