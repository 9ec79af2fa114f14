/*
 * Checks a wrapper that holds its child at the last shown size while it is being resized, and lays
 * it out again only after 150 ms without a new size. Time comes from a manual clock, so the tests
 * step through the delay exactly instead of sleeping.
 */
#include "ui/base/tamanho_estavel.h"

#include "core/base/relogio.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class TamanhoEstavelTeste : public ::testing::Test {
public:
    // Has to be installed before a test calls avancar(), which works on the current manual clock.
    void SetUp() override { relogio::RelogioManual::instalar(1'000'000); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
};

TEST_F(TamanhoEstavelTeste, AContinuousResizeLaysTheChildOutOnce150msAfterTheLastStep) {
    auto* filho = new QWidget;
    TamanhoEstavel envoltorio(filho, 150);
    envoltorio.resize(800, 500);
    envoltorio.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(envoltorio.tamanhoMostrado(), QSize(800, 500));
    EXPECT_EQ(filho->size(), QSize(800, 500));
    // Taken as a baseline, since showing the wrapper may already have counted layouts.
    const int antes = envoltorio.relayouts();

    // Two seconds of dragging, a step every 16 ms.
    for (int passo = 1; passo <= 125; ++passo) {
        envoltorio.resize(800 - passo, 500 + passo / 2);
        QCoreApplication::processEvents();
        avancar(16);
    }
    EXPECT_EQ(envoltorio.relayouts(), antes);
    EXPECT_EQ(filho->size(), QSize(800, 500));
    // The loop's last pass already advanced 16 ms after its resize, so 133 more makes 149, one
    // short of the delay.
    avancar(149 - 16);
    EXPECT_EQ(envoltorio.relayouts(), antes);
    avancar(1);
    EXPECT_EQ(envoltorio.relayouts(), antes + 1);
    // The last step's size: 800 - 125 = 675 and 500 + 125 / 2 = 562, as the integer division gives
    // 62.
    EXPECT_EQ(filho->size(), QSize(675, 562));
    avancar(1'000);
    EXPECT_EQ(envoltorio.relayouts(), antes + 1);
}

TEST_F(TamanhoEstavelTeste, ReturningToTheShownSizeCancelsThePendingLayout) {
    auto* filho = new QWidget;
    TamanhoEstavel envoltorio(filho, 150);
    envoltorio.resize(400, 300);
    envoltorio.show();
    QCoreApplication::processEvents();
    const int antes = envoltorio.relayouts();
    envoltorio.resize(420, 300);
    QCoreApplication::processEvents();
    envoltorio.resize(400, 300);
    QCoreApplication::processEvents();
    // Well past the 150 ms, so a layout still pending from the 420 step would have run by now.
    avancar(500);
    EXPECT_EQ(envoltorio.relayouts(), antes);
    EXPECT_EQ(filho->size(), QSize(400, 300));
}

} // namespace
