#include "ui/base/animacao.h"

#include "core/base/relogio.h"
#include "plataforma/movimento_reduzido.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class AnimacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        MovimentoReduzido::reiniciarParaTeste();
    }
    void TearDown() override {
        MovimentoReduzido::reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
};

} // namespace

TEST_F(AnimacaoTest, StepsFollowTheClockThroughTheCurveAndEndOnce) {
    // 320 ms: 20 frames of 16 ms.
    AnimacaoNoRelogio a(320, QEasingCurve::OutCubic);
    QList<double> valores;
    QObject::connect(&a, &AnimacaoNoRelogio::passo, [&](double v) { valores << v; });
    QSignalSpy fim(&a, &AnimacaoNoRelogio::terminou);
    a.iniciar();
    ASSERT_EQ(valores, QList<double>{0.0}) << "a first step at once, at the start";
    EXPECT_TRUE(a.ativa());

    avancar(160);
    EXPECT_DOUBLE_EQ(a.progresso(), 0.5);
    EXPECT_DOUBLE_EQ(a.valor(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
    EXPECT_GT(valores.size(), 4) << "about one step per frame";
    for (qsizetype i = 1; i < valores.size(); ++i)
        EXPECT_GE(valores[i], valores[i - 1]);
    EXPECT_EQ(fim.count(), 0);

    avancar(170);
    EXPECT_EQ(valores.last(), 1.0);
    EXPECT_EQ(fim.count(), 1);
    EXPECT_FALSE(a.ativa());
    const qsizetype passos = valores.size();
    avancar(500);
    EXPECT_EQ(valores.size(), passos) << "nothing after the end";

    // Starting again starts over; stopping leaves it where it is, with no end.
    a.iniciar();
    avancar(80);
    a.parar();
    avancar(500);
    EXPECT_DOUBLE_EQ(a.progresso(), 0.25);
    EXPECT_EQ(fim.count(), 1);
}

TEST_F(AnimacaoTest, ReducedMotionEndsAtTheStartUnlessTheAnimationTellsTime) {
    MovimentoReduzido::instance().definir(true);
    AnimacaoNoRelogio enfeite(260);
    QSignalSpy fimDoEnfeite(&enfeite, &AnimacaoNoRelogio::terminou);
    enfeite.iniciar();
    EXPECT_EQ(enfeite.duracaoEfetivaMs(), 0);
    EXPECT_EQ(enfeite.valor(), 1.0);
    EXPECT_EQ(fimDoEnfeite.count(), 1);
    EXPECT_FALSE(enfeite.ativa());

    AnimacaoNoRelogio contagem(8'000, QEasingCurve::Linear, nullptr, true);
    contagem.iniciar();
    EXPECT_EQ(contagem.duracaoEfetivaMs(), 8'000);
    avancar(2'000);
    EXPECT_DOUBLE_EQ(contagem.valor(), 0.25);
}
