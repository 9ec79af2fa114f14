// The set of recent marks: only the last values put in are kept, in the order first put.

#include "core/base/conjunto_recente.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(ConjuntoRecente, KeepsTheLastValuesPutInAndForgetsTheOldest) {
    ConjuntoRecente<QString> marcas(3);
    for (const char* v : {"a", "b", "c"})
        marcas.insert(QString::fromLatin1(v));
    // Putting in a value it holds moves nothing: "a" is still the oldest.
    marcas.insert(QStringLiteral("a"));
    marcas.insert(QStringLiteral("d"));
    struct Caso {
        const char* valor;
        bool guardado;
    };
    for (const Caso& caso : {Caso{"a", false}, Caso{"b", true}, Caso{"c", true}, Caso{"d", true}})
        EXPECT_EQ(marcas.contains(QString::fromLatin1(caso.valor)), caso.guardado) << caso.valor;
    EXPECT_EQ(marcas.size(), 3);

    // A long run keeps its size.
    for (int i = 0; i < 10'000; ++i)
        marcas.insert(QString::number(i));
    EXPECT_EQ(marcas.size(), 3);
    EXPECT_TRUE(marcas.contains(QStringLiteral("9999")));
    EXPECT_FALSE(marcas.contains(QStringLiteral("9996")));

    marcas.clear();
    EXPECT_EQ(marcas.size(), 0);
    marcas.insert(QStringLiteral("x"));
    EXPECT_TRUE(marcas.contains(QStringLiteral("x")));
}

} // namespace
