/*
 * Checks limparControlesDeTerminal case by case: colour, cursor and title sequences vanish whole,
 * stray control characters are dropped and ordinary text, accents included, passes unchanged.
 */
#include "core/texto/contexto_interno.h"

#include "apoio/impressao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(LimparControlesDeTerminal, RemovesSequencesAndControlCharacters) {
    struct Caso {
        QString entrada;
        QString esperado;
        const char* nome;
    };
    const QChar esc(0x1B);
    // The character 0x9B opens a sequence by itself, as ESC and "[" do together. A title sequence
    // ends at BEL or at ESC and a backslash, and its content goes with it. CR LF turns into one
    // LF, not two, and a lone CR becomes an LF as well.
    const Caso casos[] = {
        {esc + u"[1;32mverde"_s + esc + u"[0m"_s, u"verde"_s, "cores"},
        {QChar(0x9B) + u"2Jlimpo"_s, u"limpo"_s, "CSI de um caractere"},
        {esc + u"[?25lcursor"_s + esc + u"[?25h"_s, u"cursor"_s, "parâmetros privados"},
        {esc + u"]0;título"_s + QChar(0x07) + u"texto"_s, u"texto"_s, "OSC até BEL"},
        {esc + u"]8;;https://x.com"_s + esc + u"\\link"_s + esc + u"]8;;"_s + esc + u"\\"_s, u"link"_s,
         "OSC até ST"},
        {esc + u"(Bascii"_s + esc + u")0"_s, u"ascii"_s, "conjuntos de caracteres"},
        {u"a\r\nb\rc\n"_s, u"a\nb\nc\n"_s, "fins de linha"},
        {u"a"_s + QChar(0) + u"b"_s + QChar(7) + u"c"_s + QChar(8) + u"d"_s + QChar(0x7F) + u"e"_s +
             QChar(0x1C) + u"f\tg"_s,
         u"abcdef\tg"_s, "controles soltos, tab fica"},
        // A lone escape is not one of the deleted controls, and an unfinished sequence stays.
        {esc + u"[31"_s, esc + u"[31"_s, "sequência sem final"},
        {u"olá — ünïcode"_s, u"olá — ünïcode"_s, "texto comum"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(contexto_interno::limparControlesDeTerminal(c.entrada), c.esperado) << c.nome;
}
