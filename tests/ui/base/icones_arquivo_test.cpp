/*
 * Checks how a file name becomes an icon name with an optional colour, and how a missing colour is
 * then taken from the theme's palette. The first table covers whole names, extensions and names
 * that fall back to the generic document. The second test switches the process-wide theme to dark
 * and puts the light one back at its end.
 */
#include "ui/base/icones_arquivo.h"

#include "ui/base/tema.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(IconesArquivo, WholeNamesThenTheLastExtension) {
    // Folders with either slash, upper case and outer spaces must not matter. A whole name wins
    // over its extension: "docs/README.md" gives the book, while "notas.md" gives plain text.
    const struct {
        QString nome;
        QString icone;
        QString cor; // "" for none
    } casos[] = {
        {u"Dockerfile"_s, u"pacote"_s, u"#2496ed"_s},
        {u"infra/docker-compose.YML"_s, u"pacote"_s, u"#2496ed"_s},
        {u".gitignore"_s, u"commit"_s, u"#f05033"_s},
        {u"Makefile"_s, u"ferramenta"_s, u"#607d8b"_s},
        {u"app\\.env"_s, u"chave"_s, u"#b7791f"_s},
        {u" LUMORA.md "_s, u"cerebro"_s, u"#7e57c2"_s},
        {u"docs/README.md"_s, u"livro"_s, u"#607d8b"_s},
        {u"notas.md"_s, u"texto"_s, u""_s},
        {u"app/main.PY"_s, u"chaves"_s, u"#3776ab"_s},
        {u"index.tsx"_s, u"codigo"_s, u"#3178c6"_s},
        {u"Main.kt"_s, u"xicara"_s, u"#e76f00"_s},
        {u"driver.c"_s, u"chip"_s, u"#5c6bc0"_s},
        {u"estilo.scss"_s, u"paleta"_s, u"#2965f1"_s},
        {u"relatorio.final.pdf"_s, u"pdf"_s, u"#e53935"_s},
        // No extension, only a leading dot, an unknown extension, an empty name.
        {u"LICENSE"_s, u"documento"_s, u""_s},
        {u".bashrc"_s, u"documento"_s, u""_s},
        {u"dados.xyz"_s, u"documento"_s, u""_s},
        {u"pasta/"_s, u"documento"_s, u""_s},
    };
    for (const auto& c : casos) {
        const TipoDeArquivoVisual v = icones_arquivo::visualDoArquivo(c.nome);
        EXPECT_EQ(v.icone, c.icone) << c.nome.toStdString();
        // QColor::name() answers in lower case, so the table's colours are written that way.
        EXPECT_EQ(v.cor ? v.cor->name() : QString(), c.cor) << c.nome.toStdString();
    }
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u"main.py"_s, true).icone, u"pasta"_s);
}

TEST(IconesArquivo, ATypeWithoutColourTakesTheMutedTextColour) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    const tema::Cores& c = tema::atual().cores();
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u"LICENSE"_s).corNo(c), c.naSuperficieVariante);
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u"a.go"_s).corNo(c), QColor(u"#00ADD8"_s));
    // An invalid colour plays a palette without the muted tone, which makes corNo fall back to
    // naSuperficie.
    tema::Cores semVariante = c;
    semVariante.naSuperficieVariante = QColor();
    EXPECT_EQ(icones_arquivo::visualDoArquivo(u"LICENSE"_s).corNo(semVariante), c.naSuperficie);
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
