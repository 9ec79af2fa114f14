/*
 * Feeds single lines of Markdown to semMarcasDeMarkdown and compares the plain title that comes
 * back. The table mixes lines whose markers must vanish with lines whose marker-like characters
 * must survive, so a stripping rule that is too greedy fails here as surely as one that is too
 * timid.
 */
#include "core/texto/titulo_da_conversa.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TituloDaConversa, MarkdownMarkersGoAndTheWordsStay) {
    struct Caso {
        QString linha;
        QString titulo;
    } casos[] = {
        {u"## Resposta"_s, u"Resposta"_s},
        {u"# Plano de viagem #"_s, u"Plano de viagem"_s},
        {u"> ### Citação e título"_s, u"Citação e título"_s},
        {u"- **Ajuste** do _Wi-Fi_"_s, u"Ajuste do Wi-Fi"_s},
        {u"* Lista com `código` e ~~risco~~"_s, u"Lista com código e risco"_s},
        {u"[Documentação](https://exemplo.com) do ![logo](a.png) app"_s, u"Documentação do logo app"_s},
        // Not markers: a hashtag, snake_case, a lone asterisk, an arithmetic expression.
        {u"#hashtag no título"_s, u"#hashtag no título"_s},
        {u"Renomear arquivo_de_config"_s, u"Renomear arquivo_de_config"_s},
        {u"Nota 5 * de 10"_s, u"Nota 5 * de 10"_s},
        {u"2*3*4 em C"_s, u"2*3*4 em C"_s},
        {u"   Já limpo   "_s, u"Já limpo"_s},
        {u"##"_s, QString()},
    };
    // A line made only of markers leaves nothing: "##" must give an empty title.
    for (const Caso& c : casos)
        EXPECT_EQ(titulo_da_conversa::semMarcasDeMarkdown(c.linha), c.titulo) << c.linha.toStdString();
}
