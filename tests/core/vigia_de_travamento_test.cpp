/*
 * Checks the process-wide tag that names the current stage of work: marking a new one moves the
 * old tag and its duration into `anterior`. The state is static, so the fixture installs the
 * manual clock before resetting the watch, and resets it again before removing the clock.
 */
#include "core/vigia_de_travamento.h"

#include "core/relogio.h"

#include <gtest/gtest.h>

class VigiaDeTravamentoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        VigiaDeTravamento::reiniciarParaTeste();
    }
    void TearDown() override {
        VigiaDeTravamento::reiniciarParaTeste();
        relogio::RelogioManual::desinstalar();
    }
};

TEST_F(VigiaDeTravamentoTest, TheTagKeepsThePreviousOneWithItsDuration) {
    VigiaDeTravamento::iniciarCronometro();
    EXPECT_EQ(VigiaDeTravamento::etapa(), u"");
    EXPECT_FALSE(VigiaDeTravamento::etapaEmUs());

    VigiaDeTravamento::marcar(u"sync"_qs);
    EXPECT_FALSE(VigiaDeTravamento::anterior());
    relogio::RelogioManual::atual()->avancarUs(1'500);
    VigiaDeTravamento::marcar(u"markdown:montar"_qs);
    EXPECT_EQ(VigiaDeTravamento::etapa(), u"markdown:montar");
    // This is the moment of marking, counted from the start of the watch, not the time spent in
    // the stage.
    EXPECT_EQ(VigiaDeTravamento::etapaEmUs(), 1'500);
    ASSERT_TRUE(VigiaDeTravamento::anterior());
    EXPECT_EQ(VigiaDeTravamento::anterior()->etapa, u"sync");
    // 1,500 µs are cut to 1 whole millisecond.
    EXPECT_EQ(VigiaDeTravamento::anterior()->duracaoMs, 1);
}

TEST_F(VigiaDeTravamentoTest, BeforeTheWatchStartsTagsHaveTimeZero) {
    relogio::RelogioManual::atual()->avancar(5'000);
    VigiaDeTravamento::marcar(u"pedido"_qs);
    EXPECT_EQ(VigiaDeTravamento::etapaEmUs(), 0);
    VigiaDeTravamento::iniciarCronometro();
    relogio::RelogioManual::atual()->avancar(40);
    VigiaDeTravamento::marcar(u"streaming"_qs);
    ASSERT_TRUE(VigiaDeTravamento::anterior());
    EXPECT_EQ(VigiaDeTravamento::anterior()->duracaoMs, 40);

    // A clock that went backwards leaves no previous tag.
    VigiaDeTravamento::iniciarCronometro();
    // The restart makes this mark 0 while "streaming" was marked at 40 ms, so the duration would
    // be negative.
    VigiaDeTravamento::marcar(u"acao"_qs);
    EXPECT_FALSE(VigiaDeTravamento::anterior());
}
