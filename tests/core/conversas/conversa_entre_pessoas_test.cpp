#include "core/conversas/conversa_entre_pessoas.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ConversaEntrePessoas, ABlockStartsWithAnotherAuthorKindDayOrAPause) {
    const QDateTime t(QDate(2026, 3, 3), QTime(10, 0));
    const ItemDaConversa base{u"m1"_s, u"ana"_s, t, true, false};
    struct Caso {
        const char* nome;
        ItemDaConversa item;
        bool inicia;
    };
    const QList<Caso> casos = {
        {"same author, a minute later", {u"m2"_s, u"ana"_s, t.addSecs(60), true, false}, false},
        {"exactly five minutes", {u"m2"_s, u"ana"_s, t.addSecs(300), true, false}, false},
        {"past five minutes", {u"m2"_s, u"ana"_s, t.addSecs(301), true, false}, true},
        {"another author", {u"m2"_s, u"ia"_s, t.addSecs(1), false, false}, true},
        {"a system line", {u"m2"_s, u"ana"_s, t.addSecs(1), true, true}, true},
        {"next day", {u"m2"_s, u"ana"_s, QDateTime(QDate(2026, 3, 4), QTime(0, 0)), true, false}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(conversa_entre_pessoas::iniciaBloco(c.item, base), c.inicia);
    }
    EXPECT_TRUE(conversa_entre_pessoas::iniciaBloco(base, std::nullopt));
}
