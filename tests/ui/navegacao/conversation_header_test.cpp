// The conversation header: its height with and without project rules, its mode tint, the
// icon of a folder's conversation and the title tap.

#include "ui/navegacao/conversation_header.h"

#include "apoio/captura.h"
#include "apoio/impressao.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An empty projeto leaves the conversation outside any folder. That alone decides the icon checked
// below: "pasta" with a project, "conversa" without one.
Conversation conversa(const QString& projeto = {}) {
    Conversation c(u"c1"_qs, u"Plano da viagem"_qs, u"p1"_qs, u"m"_qs, 1, 1, u"eu"_qs);
    c.projeto = projeto;
    return c;
}

// The rules line raises the height, but not in proportion to the scale: a base of 44 becomes 46,
// 56 and 72 at scales 1, 2 and 3. Without rules the base of 44 comes back as it is at scale 1.
TEST(CabecalhoDaConversa, HeightFollowsTheRulesLine) {
    EXPECT_EQ(ConversationHeader::alturaPara(44, true, 1.0), 46);
    EXPECT_EQ(ConversationHeader::alturaPara(44, false, 1.0), 44);
    EXPECT_EQ(ConversationHeader::alturaPara(44, true, 2.0), 56);
    EXPECT_EQ(ConversationHeader::alturaPara(44, true, 3.0), 72);
    tema::aplicar(tema::Modo::claro, 1.0);
    ConversationHeader comRegras({44, true, conversa(u"app"_qs), nullptr, nullptr, {}});
    EXPECT_EQ(comRegras.height(), 46);
    ASSERT_NE(comRegras.findChild<QLabel*>(u"regras"_qs), nullptr);
    EXPECT_EQ(comRegras.findChild<QLabel*>(u"icone-da-conversa"_qs)->property("icone").toString(), u"pasta");
    ConversationHeader semRegras({44, false, conversa(), nullptr, nullptr, {}});
    EXPECT_EQ(semRegras.height(), 44);
    EXPECT_EQ(semRegras.findChild<QLabel*>(u"regras"_qs), nullptr);
    EXPECT_EQ(semRegras.findChild<QLabel*>(u"icone-da-conversa"_qs)->property("icone").toString(),
              u"conversa");
}

TEST(CabecalhoDaConversa, ModeTintAndTitleTap) {
    // Both flags start set to show that zu wins over codigo. Clearing zu then lets the codigo
    // colour through, and a conversation with neither flag has no tint at all, not a default one.
    Conversation zu = conversa();
    zu.zu = true;
    zu.codigo = true;
    EXPECT_EQ(ConversationHeader::acentoDe(zu), QColor::fromRgba(0xFF16A34A));
    zu.zu = false;
    EXPECT_EQ(ConversationHeader::acentoDe(zu), QColor::fromRgba(0xFF5066A3));
    EXPECT_FALSE(ConversationHeader::acentoDe(conversa()).has_value());

    tema::aplicar(tema::Modo::claro, 1.0);
    ConversationHeader h({44, true, zu, nullptr, nullptr, {}});
    h.resize(420, h.height());
    h.show();
    QSignalSpy tocou(&h, &ConversationHeader::tocarTitulo);
    // The click goes to the title label's parent, because that is the widget expected to turn it
    // into tocarTitulo. Nesting the label differently would break this line.
    QTest::mouseClick(h.findChild<QLabel*>(u"titulo"_qs)->parentWidget(), Qt::LeftButton);
    EXPECT_EQ(tocou.count(), 1);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        ConversationHeader tela({44, true, zu, nullptr, nullptr, {}});
        tela.resize(420, tela.height());
        EXPECT_FALSE(apoio::salvarCaptura(&tela, escuro ? u"cabecalho_da_conversa_escuro"_qs
                                                        : u"cabecalho_da_conversa_claro"_qs)
                         .isEmpty());
    }
    // The theme is shared by the whole process, so the light one is put back for the cases that
    // run next.
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
