#include "ui/mensagem/formulas.h"

#include "core/app_state/servicos.h"
#include "core/js/motor_js.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each case draws with formulas of its own, on the process's JavaScript worker.
struct FormulasTeste : ::testing::Test {
    Formulas f;
    // MathJax loads on the worker the first time; its answer is an event to wait for.
    static bool esperarPronta(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(120'000); }
};

TEST_F(FormulasTeste, MathJaxDrawsAFormulaOnceAndKeepsIt) {
    QSignalSpy pronta(&f, &Formulas::pronta);
    EXPECT_FALSE(f.svg(u"\\frac{a}{b}"_s, true));
    ASSERT_TRUE(esperarPronta(pronta));
    const auto svg = f.svg(u"\\frac{a}{b}"_s, true);
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg->startsWith(u"<svg"_s));
    EXPECT_FALSE(f.falhou(u"\\frac{a}{b}"_s, true));
    // Drawn in the colour asked, at a size that follows the text.
    const auto pequena = f.imagem(u"\\frac{a}{b}"_s, true, Qt::red, 12, 1.0);
    const auto grande = f.imagem(u"\\frac{a}{b}"_s, true, Qt::red, 24, 1.0);
    ASSERT_TRUE(pequena && grande);
    EXPECT_GT(grande->height(), pequena->height());
    bool vermelho = false;
    for (int y = 0; y < pequena->height() && !vermelho; ++y)
        for (int x = 0; x < pequena->width() && !vermelho; ++x)
            vermelho = pequena->pixelColor(x, y).red() > 150 && pequena->pixelColor(x, y).alpha() > 150;
    EXPECT_TRUE(vermelho);
    // Asked again: no new request.
    EXPECT_TRUE(f.svg(u"\\frac{a}{b}"_s, true));
    EXPECT_EQ(servicos::motorJs().pendentes(), 0);
}

TEST_F(FormulasTeste, UnreadableTexFallsBackToItsSource) {
    QSignalSpy pronta(&f, &Formulas::pronta);
    EXPECT_FALSE(f.svg(u"\\frac{a"_s, false));
    ASSERT_TRUE(esperarPronta(pronta));
    EXPECT_TRUE(f.falhou(u"\\frac{a"_s, false));
    EXPECT_FALSE(f.imagem(u"\\frac{a"_s, false, Qt::black, 14, 1.0));
    // The source stands in, never an empty picture.
    EXPECT_FALSE(f.imagemOuEspera(u"\\frac{a"_s, false, Qt::black, 14, 1.0).isNull());
}

} // namespace
