/*
 * Pins the LIKE pattern built from text that must match literally, with ! as the escape character
 * and a % at each end.
 */
#include "core/registros/busca_historico.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PadraoDeBuscaLiteral, EscapesLikeWildcardsWithBang) {
    struct Caso {
        QString texto;
        bool emJson;
        QString padrao;
    };
    // The ! must itself be doubled: "!%" becomes !!!% between the outer signs. With emJson,
    // quotes, backslashes and newlines take their JSON escapes, while á and / stay as they are.
    const Caso casos[] = {
        {u"50%_a!"_s, false, u"%50!%!_a!!%"_s},
        {u"!%"_s, false, u"%!!!%%"_s},
        {u""_s, false, u"%%"_s},
        {u"olá"_s, true, u"%olá%"_s},
        // The form the text has inside a stored JSON column.
        {u"diz \"oi\""_s, true, u"%diz \\\"oi\\\"%"_s},
        {u"a\\b\nc/d"_s, true, u"%a\\\\b\\nc/d%"_s},
        {u"diz \"oi\""_s, false, u"%diz \"oi\"%"_s},
        {u"100%_\"x\""_s, true, u"%100!%!_\\\"x\\\"%"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(busca_historico::padraoDeBuscaLiteral(c.texto, c.emJson), c.padrao)
            << c.texto.toStdString();
}
