// The paginated memory text: how a text is cut into pages of at most 12,000 UTF-16 units
// without splitting a surrogate pair, and the navigation row a person uses over the pages.

#include "ui/projeto/texto_memoria_paginado.h"
#include "apoio/idioma_de_teste.h"

#include "core/texto/idioma.h"

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Partes = QList<QPair<qsizetype, qsizetype>>;

namespace {

// `n` units of 'a' with a surrogate pair (U+1F600) whose high half is unit `par`.
QString comPar(qsizetype n, qsizetype par) {
    QString t(n, u'a');
    t[par] = QChar(0xD83D);
    t[par + 1] = QChar(0xDE00);
    return t;
}

} // namespace

TEST(TextoMemoriaPaginadoCorte, PagesHoldAtMostTwelveThousandUnitsAndNeverSplitAPair) {
    struct Caso {
        const char* nome;
        QString texto;
        Partes partes;
    };
    const Caso casos[] = {
        {"empty", QString(), {{0, 0}}},
        {"one unit", u"x"_s, {{0, 1}}},
        {"exactly one page", QString(12'000, u'a'), {{0, 12'000}}},
        {"one unit more", QString(12'001, u'a'), {{0, 12'000}, {12'000, 12'001}}},
        {"pair across the edge", comPar(12'500, 11'999), {{0, 11'999}, {11'999, 12'500}}},
        {"pair just inside", comPar(12'500, 11'998), {{0, 12'000}, {12'000, 12'500}}},
        {"pair just after", comPar(12'500, 12'000), {{0, 12'000}, {12'000, 12'500}}},
        {"three pages", QString(30'000, u'a'), {{0, 12'000}, {12'000, 24'000}, {24'000, 30'000}}},
        // A lone high surrogate at the edge (damaged text) is not a pair: the page stays whole.
        {"lone high half",
         [] {
             QString t(12'500, u'a');
             t[11'999] = QChar(0xD83D);
             return t;
         }(),
         {{0, 12'000}, {12'000, 12'500}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(texto_memoria_paginado::dividir(c.texto), c.partes);
    }
    // A long run of pairs: every page is within the bound, consecutive, and starts on a whole pair.
    QString emojis;
    for (int i = 0; i < 20'000; ++i)
        emojis += QString::fromUcs4(U"\U0001F600", 1);
    const Partes partes = texto_memoria_paginado::dividir(emojis);
    qsizetype fim = 0;
    for (const auto& [inicio, ate] : partes) {
        EXPECT_EQ(inicio, fim);
        EXPECT_LE(ate - inicio, 12'000);
        EXPECT_FALSE(emojis.at(inicio).isLowSurrogate());
        fim = ate;
    }
    EXPECT_EQ(fim, emojis.size());
}

TEST(TextoMemoriaPaginadoTela, TheRowMovesOverThePagesAndANewTextStartsAgain) {
    apoio::refazerIdioma();
    QString texto = QString(12'000, u'a') + QString(12'000, u'b') + QString(6'000, u'c');
    TextoMemoriaPaginado t(texto);
    t.resize(500, 300);
    t.show();
    EXPECT_TRUE(t.navegacao()->isVisible());
    EXPECT_EQ(t.rotuloDaParte()->text(), u"Parte 1 de 3"_s);
    EXPECT_FALSE(t.primeira()->isEnabled());
    EXPECT_FALSE(t.anterior()->isEnabled());
    EXPECT_TRUE(t.proxima()->isEnabled());
    EXPECT_TRUE(t.ultima()->isEnabled());
    EXPECT_EQ(t.primeira()->toolTip(), u"Primeira parte"_s);
    EXPECT_EQ(t.ultima()->toolTip(), u"Última parte"_s);
    EXPECT_EQ(t.visor()->toPlainText(), QString(12'000, u'a'));

    QTest::mouseClick(t.proxima(), Qt::LeftButton);
    EXPECT_EQ(t.pagina(), 1);
    EXPECT_EQ(t.rotuloDaParte()->text(), u"Parte 2 de 3"_s);
    EXPECT_EQ(t.visor()->toPlainText(), QString(12'000, u'b'));
    EXPECT_TRUE(t.anterior()->isEnabled());
    QTest::mouseClick(t.ultima(), Qt::LeftButton);
    EXPECT_EQ(t.visor()->toPlainText(), QString(6'000, u'c'));
    EXPECT_FALSE(t.proxima()->isEnabled());
    EXPECT_FALSE(t.ultima()->isEnabled());
    QTest::mouseClick(t.anterior(), Qt::LeftButton);
    EXPECT_EQ(t.pagina(), 1);

    // The same text keeps the page; another one goes back to the first.
    t.definirTexto(texto);
    EXPECT_EQ(t.pagina(), 1);
    t.definirTexto(texto + u"d"_s);
    EXPECT_EQ(t.pagina(), 0);
    EXPECT_EQ(t.rotuloDaParte()->text(), u"Parte 1 de 3"_s);

    // One page: no row, and the text is shown as written.
    t.definirTexto(u"<b>sem marcação</b>"_s);
    EXPECT_FALSE(t.navegacao()->isVisible());
    EXPECT_EQ(t.visor()->toPlainText(), u"<b>sem marcação</b>"_s);
    EXPECT_TRUE(t.visor()->isReadOnly());
    // Read at a line height of 1.5, every line of the part.
    t.definirTexto(u"primeira\nsegunda\nterceira"_s);
    for (QTextBlock b = t.visor()->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        EXPECT_EQ(b.blockFormat().lineHeight(), 150.0);
    }
    EXPECT_EQ(t.visor()->document()->blockCount(), 3);

    Idioma::aplicar(u"en"_s);
    TextoMemoriaPaginado ingles(QString(24'001, u'x'));
    EXPECT_EQ(ingles.rotuloDaParte()->text(), u"Part 1 of 3"_s);
    apoio::refazerIdioma();
}

TEST(TextoMemoriaPaginadoTela, TheRowShowsOnlyWhenTheTextNeedsMoreThanOnePage) {
    apoio::refazerIdioma();
    const struct {
        const char* nome;
        QString texto;
        bool linha;
        const char16_t* rotulo;
    } casos[] = {
        {"empty", QString(), false, u""},
        {"exactly one page", QString(12'000, u'a'), false, u""},
        {"one unit more", QString(12'001, u'a'), true, u"Parte 1 de 2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TextoMemoriaPaginado t(c.texto);
        t.resize(500, 300);
        t.show();
        EXPECT_EQ(t.navegacao()->isVisible(), c.linha);
        if (c.linha) EXPECT_EQ(t.rotuloDaParte()->text(), QString::fromUtf16(c.rotulo));
        // Only the page shown is laid out: never more than one page of text in the view.
        EXPECT_EQ(t.visor()->toPlainText(), c.texto.left(12'000));
        EXPECT_TRUE(t.visor()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    }
    // Read to the last page, then a longer text arrives: back to its first page.
    TextoMemoriaPaginado t(QString(12'001, u'a'));
    t.irPara(1);
    ASSERT_EQ(t.pagina(), 1);
    t.definirTexto(QString(30'000, u'b'));
    EXPECT_EQ(t.pagina(), 0);
    EXPECT_EQ(t.rotuloDaParte()->text(), u"Parte 1 de 3"_s);
    EXPECT_EQ(t.visor()->toPlainText(), QString(12'000, u'b'));
}
