/*
 * Pins the emoji panel to its three sections of 12, 10 and 10, and checks which texts may be sent
 * as a reaction.
 */
#include "mensagens/conversa/emojis_mensagens.h"

#include <gtest/gtest.h>

TEST(EmojisMensagens, ThirtyTwoEmojiInThreeSectionsAndTheReactionRule) {
    const auto& s = emojis_mensagens::secoes();
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].first, u"Expressões");
    EXPECT_EQ(s[0].second.size(), 12);
    EXPECT_EQ(s[1].first, u"Gestos");
    EXPECT_EQ(s[1].second.size(), 10);
    EXPECT_EQ(s[2].first, u"Objetos");
    EXPECT_EQ(s[2].second.size(), 10);
    // The empty text counts as valid too.
    for (const QString& e : {QString(), u"😀"_qs, u"\u270C\uFE0F"_qs, u"\u2764\uFE0F"_qs, u"🎁"_qs})
        EXPECT_TRUE(emojis_mensagens::emojiDeReacaoMensagensValido(e)) << e.toStdString();
    // The match is exact: a missing U+FE0F, a doubled emoji or a trailing space is refused.
    for (const QString& e : {u"\u270C"_qs, u"\u2764"_qs, u"🦄"_qs, u"😀😀"_qs, u" "_qs, u"😀 "_qs})
        EXPECT_FALSE(emojis_mensagens::emojiDeReacaoMensagensValido(e)) << e.toStdString();
}
