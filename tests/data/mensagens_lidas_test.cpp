#include "data/mensagens_lidas.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Linha linhaDaMensagem(const QString& id, const QString& texto) {
    return Linha{{u"id"_s, id},
                 {u"conversation_id"_s, u"c"_s},
                 {u"role"_s, u"user"_s},
                 {u"content_json"_s, QString(uR"([{"type":"text","text":")"_s + texto + uR"("}])"_s)},
                 {u"created_at"_s, qint64(1)},
                 {u"updated_at"_s, qint64(1)}};
}

} // namespace

// Rows that differ in anything a parse may read have different digests: a value's type, NULL
// against an empty text, a column's name or place.
TEST(MensagensLidas, RowsThatDifferInAnyColumnHaveDifferentDigests) {
    const Linha base{{u"a"_s, qint64(1)}, {u"b"_s, u"x"_s}};
    struct Caso {
        const char* nome;
        Linha linha;
    };
    const QList<Caso> casos = {
        {"an integer as text", Linha{{u"a"_s, u"1"_s}, {u"b"_s, u"x"_s}}},
        {"an integer as a real", Linha{{u"a"_s, 1.0}, {u"b"_s, u"x"_s}}},
        {"NULL for a text", Linha{{u"a"_s, qint64(1)}, {u"b"_s, QVariant()}}},
        {"an empty text", Linha{{u"a"_s, qint64(1)}, {u"b"_s, u""_s}}},
        {"another name", Linha{{u"a"_s, qint64(1)}, {u"c"_s, u"x"_s}}},
        {"columns swapped", Linha{{u"b"_s, u"x"_s}, {u"a"_s, qint64(1)}}},
        {"text moved between columns", Linha{{u"a"_s, qint64(1)}, {u"bx"_s, u""_s}}},
        {"one more column", Linha{{u"a"_s, qint64(1)}, {u"b"_s, u"x"_s}, {u"c"_s, QVariant()}}},
    };
    EXPECT_EQ(MensagensLidas::digesto(base), MensagensLidas::digesto(Linha{{u"a"_s, qint64(1)}, {u"b"_s, u"x"_s}}));
    for (const Caso& c : casos)
        EXPECT_NE(MensagensLidas::digesto(c.linha), MensagensLidas::digesto(base)) << c.nome;
}

// Only changed rows are parsed again, and only the conversations read last keep their parses.
TEST(MensagensLidas, OnlyChangedRowsAndForgottenConversationsAreParsedAgain) {
    MensagensLidas lidas;
    const QList<Linha> linhas{linhaDaMensagem(u"m1"_s, u"um"_s), linhaDaMensagem(u"m2"_s, u"dois"_s)};
    EXPECT_EQ(lidas.ler(u"c"_s, linhas).size(), 2);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
    const QList<Message> outra = lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 0);
    ASSERT_EQ(outra.size(), 2);
    EXPECT_EQ(outra[1].text(), u"dois"_s);

    const QList<Message> mudada = lidas.ler(u"c"_s, {linhas[0], linhaDaMensagem(u"m2"_s, u"três"_s)});
    EXPECT_EQ(lidas.lidasDeNovo(), 1);
    EXPECT_EQ(mudada[1].text(), u"três"_s);
    // The row that went away and came back is parsed again.
    lidas.ler(u"c"_s, {linhas[0]});
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 1);

    for (qsizetype i = 0; i < MensagensLidas::kConversasLembradas; ++i)
        lidas.ler(u"outra-%1"_s.arg(i), {linhaDaMensagem(u"o%1"_s.arg(i), u"x"_s)});
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
    lidas.esquecer();
    lidas.ler(u"c"_s, linhas);
    EXPECT_EQ(lidas.lidasDeNovo(), 2);
}
