/*
 * Runs a table of Markdown texts through substituirBlocoDeTextoEditavel, which swaps the body of
 * one fenced block and gives back the whole text, or nullopt when no editable block fits. The
 * block is found by its old body plus an index. The fence lines and the text around the block come
 * back as they were, and the new body takes on the line breaks of the text.
 */
#include "core/texto/bloco_texto_editavel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(BlocoTextoEditavel, SubstituiSoOBlocoEditavelDoIndice) {
    const struct {
        const char* nome;
        QString texto;
        QString antigo;
        QString novo;
        // Counts from 0 among the editable blocks whose body equals antigo: with bodies A and C, C
        // has index 0 although it is the second block.
        int indice;
        std::optional<QString> esperado;
    } casos[] = {
        {"primeiro bloco", u"Oi\n```text\nola\n```\nfim"_s, u"ola"_s, u"olá mundo"_s, 0,
         u"Oi\n```text\nolá mundo\n```\nfim"_s},
        {"segundo de dois iguais", u"```txt\nA\n```\n```email\nA\n```"_s, u"A"_s, u"B"_s, 1,
         u"```txt\nA\n```\n```email\nB\n```"_s},
        {"índice além dos iguais", u"```txt\nA\n```"_s, u"A"_s, u"B"_s, 1, std::nullopt},
        {"índice negativo", u"```txt\nA\n```"_s, u"A"_s, u"B"_s, -1, std::nullopt},
        {"python não é editável", u"```python\nx = 1\n```"_s, u"x = 1"_s, u"x = 2"_s, 0, std::nullopt},
        {"bloco diferente não conta", u"```text\nA\n```\n```text\nC\n```"_s, u"C"_s, u"D"_s, 0,
         u"```text\nA\n```\n```text\nD\n```"_s},
        {"palavra de info com espaços e maiúsculas", u"~~~~  Prose extra\nlinha 1\nlinha 2\n~~~~"_s,
         u"linha 1\nlinha 2"_s, u"nova"_s, 0, u"~~~~  Prose extra\nnova\n~~~~"_s},
        {"CR LF mantido", u"```mensagem\r\nA\r\nB\r\n```\r\n"_s, u"A\nB"_s, u"C\nD"_s, 0,
         u"```mensagem\r\nC\r\nD\r\n```\r\n"_s},
        {"LF quando o bloco usa LF", u"```text\nA\n```"_s, u"A"_s, u"X\r\nY"_s, 0, u"```text\nX\nY\n```"_s},
        {"cerca de crases dentro de til", u"~~~text\n```\n~~~"_s, u"```"_s, u"ok"_s, 0,
         u"~~~text\nok\n~~~"_s},
        {"bloco vazio", u"```text\n```"_s, u""_s, u"novo"_s, 0, u"```text\nnovo\n```"_s},
    };
    // The call takes the old body before the whole text, unlike the struct; both are QString, so a
    // swap would still compile.
    for (const auto& c : casos)
        EXPECT_EQ(bloco_texto_editavel::substituirBlocoDeTextoEditavel(c.antigo, c.texto, c.novo, c.indice),
                  c.esperado)
            << c.nome;
}

} // namespace
