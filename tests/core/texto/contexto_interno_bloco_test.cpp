/*
 * Pins the exact text of the internal context block and the one-line summary of tool output. Both
 * strip terminal sequences and outer spaces from what they are given.
 */
#include "core/texto/contexto_interno.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

namespace {

TEST(BlocoDeContextoInterno, FixedShapeCleanedTextAndPlainKind) {
    EXPECT_EQ(
        contexto_interno::blocoDeContextoInterno("  \x1b[1mnota\x1b[0m\r\n  ", "recuperacao_ferramentas"),
        "<lumora_contexto_interno tipo=\"recuperacao_ferramentas\">\n"
        "Contexto operacional privado do Lumora. Use para continuar a tarefa, mas nunca copie, cite, resuma "
        "ou "
        "mostre este bloco na resposta.\n"
        "nota\n"
        "</lumora_contexto_interno>");
    // One underscore per character outside a-z, 0-9, "_" and "-", after lower-casing.
    EXPECT_TRUE(contexto_interno::blocoDeContextoInterno("x", QStringLiteral("Ação do Turno-2!\""))
                    .startsWith(uR"(<lumora_contexto_interno tipo="a__o_do_turno-2__">)"));
    // Ties the writer to the detector: if the opening tag changes in one of them, built blocks
    // would no longer be recognised as internal.
    EXPECT_TRUE(
        contexto_interno::mensagemDeContextoInterno(contexto_interno::blocoDeContextoInterno("x", "k")));
}

TEST(ResumirSaidaInterna, OneLineCutWithAnEllipsis) {
    EXPECT_EQ(contexto_interno::resumirSaidaInterna("  a\n\n b\t\x1b[31mc\x1b[0m  "), "a b c");
    EXPECT_EQ(contexto_interno::resumirSaidaInterna(QString(480, u'x')), QString(480, u'x'));
    // The limit counts the kept text without the ellipsis, so 481 units become 480 plus the mark,
    // while exactly 480 stay whole.
    EXPECT_EQ(contexto_interno::resumirSaidaInterna(QString(481, u'x')), QString(480, u'x') + u"…");
    EXPECT_EQ(contexto_interno::resumirSaidaInterna("abcdef", 3), u"abc…");
}

} // namespace
