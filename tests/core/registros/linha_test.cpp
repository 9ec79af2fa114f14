/*
 * Checks an ordered row of named values, as it is filled, compared, read by type and carried
 * through JSON. Values are reduced to a few kinds when they enter the row, and the JSON form must
 * keep those kinds apart so that a row read back equals the one written. The typed reads then rely
 * on them: they return the value, report null, or throw when the kind is wrong.
 */
#include "core/registros/linha.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Linha, KeepsColumnOrderAndReplacesInPlace) {
    Linha l{{u"b"_s, 1}, {u"a"_s, u"x"_s}};
    l.definir(u"c"_s, 2.5);
    // Replacing "b" changes its value, and even its type, but leaves it in first place.
    l.definir(u"b"_s, u"trocado"_s);
    EXPECT_EQ(l.nomes(), (QStringList{u"b"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(l.valor(u"b"), QVariant(u"trocado"_s));
    // A missing column reads like a null one, so nulo() cannot tell them apart.
    EXPECT_FALSE(l.valor(u"ausente").isValid());
    EXPECT_TRUE(l.nulo(u"ausente"));
}

TEST(Linha, NormalisesValuesToNullIntegerRealOrText) {
    Linha l;
    l.definir(u"bool"_s, true);
    l.definir(u"int"_s, 7);
    l.definir(u"uint"_s, 8u);
    l.definir(u"float"_s, 1.5f);
    l.definir(u"nullptr"_s, QVariant::fromValue(nullptr));
    l.definir(u"bytes"_s, QByteArray("ol\xc3\xa1"));
    // A boolean becomes 1, and the bytes are decoded as UTF-8: c3 a1 gives "á".
    EXPECT_EQ(json::texto(l.toJson()),
              uR"({"bool":1,"int":7,"uint":8,"float":1.5,"nullptr":null,"bytes":"olá"})"_s);
    EXPECT_EQ(l.valor(u"int").typeId(), QMetaType::LongLong);
}

TEST(Linha, CrossesJsonWithTypesIntact) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through one would give
    // ...992.
    Linha l{{u"id"_s, u"a\"b"_s},
            {u"nada"_s, QVariant()},
            {u"n"_s, qint64(9007199254740993)},
            {u"real"_s, 1.0},
            {u"vazio"_s, u""_s}};
    const QString texto = json::texto(l.toJson());
    EXPECT_EQ(texto, uR"({"id":"a\"b","nada":null,"n":9007199254740993,"real":1.0,"vazio":""})"_s);
    const Linha volta = Linha::fromJson(json::ler(texto));
    EXPECT_EQ(volta, l);
    // The ".0" in the text is what brings 1.0 back as a real; a bare 1 would return as an integer.
    EXPECT_EQ(volta.valor(u"real").typeId(), QMetaType::Double);
    EXPECT_EQ(volta.valor(u"n").toLongLong(), 9007199254740993);
    // An empty text is a value, not NULL.
    EXPECT_FALSE(volta.nulo(u"vazio"));
}

TEST(Linha, FromJsonTakesBooleansAsBitsAndRejectsNesting) {
    EXPECT_EQ(Linha::fromJson(lerJson(R"({"a":true,"b":false})")), (Linha{{u"a"_s, 1}, {u"b"_s, 0}}));
    EXPECT_THROW(Linha::fromJson(lerJson(R"([1])")), json::ErroDeFormato);
    EXPECT_THROW(Linha::fromJson(lerJson(R"({"a":[1]})")), json::ErroDeFormato);
    EXPECT_THROW(Linha::fromJson(lerJson(R"({"a":{"b":1}})")), json::ErroDeFormato);
}

TEST(Linha, EqualityTellsIntegersFromRealsAndTextFromNumbers) {
    EXPECT_FALSE((Linha{{u"a"_s, 1}}) == (Linha{{u"a"_s, 1.0}}));
    EXPECT_FALSE((Linha{{u"a"_s, 1}}) == (Linha{{u"a"_s, u"1"_s}}));
    EXPECT_FALSE((Linha{{u"a"_s, QVariant()}}) == (Linha{{u"a"_s, u""_s}}));
    // Column order is part of equality.
    EXPECT_FALSE((Linha{{u"a"_s, 1}, {u"b"_s, 2}}) == (Linha{{u"b"_s, 2}, {u"a"_s, 1}}));
}

TEST(Linha, TypedReads) {
    const Linha l{{u"t"_s, u"x"_s},     {u"i"_s, 3},  {u"r"_s, -2.7},
                  {u"n"_s, QVariant()}, {u"um"_s, 1}, {u"dois"_s, 2}};
    EXPECT_EQ(l.texto(u"t"), u"x"_s);
    EXPECT_EQ(l.texto(u"n"), std::nullopt);
    EXPECT_EQ(l.texto(u"ausente"), std::nullopt);
    EXPECT_EQ(l.inteiro(u"i"), 3);
    // Truncation goes towards zero; rounding down would give -3.
    EXPECT_EQ(l.inteiroTruncado(u"r"), -2);
    EXPECT_EQ(l.real(u"i"), 3.0);
    EXPECT_TRUE(l.booleano(u"um", false));
    // Only null falls back to the default. 2 is a value other than 1, so it reads as false even
    // with true as the default.
    EXPECT_FALSE(l.booleano(u"dois", true));
    EXPECT_TRUE(l.booleano(u"n", true));
    EXPECT_EQ(l.formaDeTexto(u"r"), u"-2.7"_s);
    // A value of another type is an error for the caller, never a silent guess.
    EXPECT_THROW(l.texto(u"i"), json::ErroDeFormato);
    // Dropping a fraction has to be asked for through inteiroTruncado().
    EXPECT_THROW(l.inteiro(u"r"), json::ErroDeFormato);
    EXPECT_THROW(l.inteiroTruncado(u"t"), json::ErroDeFormato);
    EXPECT_THROW(l.booleano(u"t", false), json::ErroDeFormato);
}
