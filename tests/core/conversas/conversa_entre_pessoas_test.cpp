/*
 * Checks two display rules of a conversation: when a message begins a new block, and which tick a
 * message gets from the marks of the other people. The block tests compare an item with the one
 * before it, and most rows change one property of a common base so that the deciding rule is
 * visible. The tick tests feed JSON marks straight to tiques::tiqueDaMensagem, including malformed
 * ones, and expect the least advanced person to set the result.
 */
#include "core/conversas/conversa_entre_pessoas.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ConversaEntrePessoas, ABlockStartsWithAnotherAuthorKindDayOrAPause) {
    const QDateTime t(QDate(2026, 3, 3), QTime(10, 0));
    // The fields are id, author, time, whether the message is from this side, and whether it is a
    // system line. The rows below use the same order, and swapping the two flags would still
    // compile.
    const ItemDaConversa base{u"m1"_s, u"ana"_s, t, true, false};
    struct Caso {
        const char* nome;
        ItemDaConversa item;
        bool inicia;
    };
    // The pause limit is inclusive: 300 seconds continue the block and 301 start a new one. The
    // distance is taken without its sign, so an item 240 seconds earlier continues and one 301
    // seconds earlier does not. The next-day row is also fourteen hours later, so it does not
    // isolate the change of day; the test after this one does.
    const QList<Caso> casos = {
        {"same author, a minute later", {u"m2"_s, u"ana"_s, t.addSecs(60), true, false}, false},
        {"exactly five minutes", {u"m2"_s, u"ana"_s, t.addSecs(300), true, false}, false},
        {"past five minutes", {u"m2"_s, u"ana"_s, t.addSecs(301), true, false}, true},
        {"another author", {u"m2"_s, u"ia"_s, t.addSecs(1), false, false}, true},
        {"a system line", {u"m2"_s, u"ana"_s, t.addSecs(1), true, true}, true},
        {"next day", {u"m2"_s, u"ana"_s, QDateTime(QDate(2026, 3, 4), QTime(0, 0)), true, false}, true},
        {"earlier, within five minutes", {u"m2"_s, u"ana"_s, t.addSecs(-240), true, false}, false},
        {"earlier, past five minutes", {u"m2"_s, u"ana"_s, t.addSecs(-301), true, false}, true},
        {"the other side", {u"m2"_s, u"ana"_s, t.addSecs(1), false, false}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(conversa_entre_pessoas::iniciaBloco(c.item, base), c.inicia);
    }
    // With no earlier item there is nothing to continue, so a block always starts.
    EXPECT_TRUE(conversa_entre_pessoas::iniciaBloco(base, std::nullopt));
}

TEST(ConversaEntrePessoas, ASystemLineStandsAloneAndDaysEndAtMidnight) {
    // The two notices share an empty author and the same side and are five seconds apart, so
    // nothing but the system flag can separate them.
    const QDateTime t(QDate(2026, 3, 3), QTime(10, 0));
    const ItemDaConversa aviso{u"s1"_s, {}, t, false, true};
    const ItemDaConversa outroAviso{u"s2"_s, {}, t.addSecs(5), false, true};
    const ItemDaConversa depois{u"m1"_s, u"ana"_s, t.addSecs(10), true, false};
    EXPECT_TRUE(conversa_entre_pessoas::iniciaBloco(outroAviso, aviso)) << "two notices in a row";
    EXPECT_TRUE(conversa_entre_pessoas::iniciaBloco(depois, aviso)) << "the message after a notice";
    // 23:58 and 00:01 are three minutes apart and on two days.
    const ItemDaConversa tarde{u"m2"_s, u"ana"_s, QDateTime(QDate(2026, 3, 3), QTime(23, 58)), true, false};
    const ItemDaConversa cedo{u"m3"_s, u"ana"_s, QDateTime(QDate(2026, 3, 4), QTime(0, 1)), true, false};
    EXPECT_TRUE(conversa_entre_pessoas::iniciaBloco(cedo, tarde));
    EXPECT_FALSE(conversa_entre_pessoas::mesmoDia(tarde.criadaEm, cedo.criadaEm));
    // The last second of a day still belongs to that day.
    EXPECT_TRUE(conversa_entre_pessoas::mesmoDia(t, QDateTime(QDate(2026, 3, 3), QTime(23, 59, 59))));
}

TEST(TiqueDaMensagem, EveryOtherPersonsMarksDecideHowFarAMessageGot) {
    const auto marcas = [](const char* texto) { return json::ler(std::string_view(texto)); };
    struct Caso {
        const char* nome;
        const char* leituras;
        qint64 ordem;
        QStringList outros;
        EstadoDoTique tique;
    };
    // A message is read or received only when everybody in outros has reached its order, and a
    // seen mark also counts as received. With bia seen at 9 and caio received at 6, order 5 is
    // received by both but not seen by caio, so the tick is entregue. A person without marks, or
    // with marks of another type, stands at 0 and holds the tick at enviado. An empty outros gives
    // enviado too, even though every one of nobody has seen it.
    const QList<Caso> casos = {
        {"alone in the room", R"({"bia":{"vista":99}})", 5, {}, EstadoDoTique::enviado},
        {"nobody has marks", R"({})", 5, {u"bia"_s, u"caio"_s}, EstadoDoTique::enviado},
        {"one seen, one received",
         R"({"bia":{"vista":5},"caio":{"entregue":5}})",
         5,
         {u"bia"_s, u"caio"_s},
         EstadoDoTique::entregue},
        {"both seen",
         R"({"bia":{"vista":5},"caio":{"vista":5,"entregue":5}})",
         5,
         {u"bia"_s, u"caio"_s},
         EstadoDoTique::lida},
        {"seen beyond, received behind, counts as received",
         R"({"bia":{"vista":9,"entregue":2},"caio":{"entregue":6}})",
         5,
         {u"bia"_s, u"caio"_s},
         EstadoDoTique::entregue},
        {"one person still behind",
         R"({"bia":{"vista":5},"caio":{"entregue":4}})",
         5,
         {u"bia"_s, u"caio"_s},
         EstadoDoTique::enviado},
        {"a fraction is cut: 7.9 is 7", R"({"bia":{"vista":7.9}})", 8, {u"bia"_s}, EstadoDoTique::enviado},
        {"7.9 reaches order 7", R"({"bia":{"vista":7.9}})", 7, {u"bia"_s}, EstadoDoTique::lida},
        {"a mark of another type counts as 0",
         R"({"bia":{"vista":"9","entregue":null}})",
         5,
         {u"bia"_s},
         EstadoDoTique::enviado},
        {"marks that are no object", R"([1,2])", 1, {u"bia"_s}, EstadoDoTique::enviado},
        {"a person missing from the marks",
         R"({"bia":{"vista":5}})",
         5,
         {u"bia"_s, u"dora"_s},
         EstadoDoTique::enviado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(tiques::tiqueDaMensagem(marcas(c.leituras), c.ordem, c.outros), c.tique);
    }
}
