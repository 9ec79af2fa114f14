#include "core/fila_prompts/previsao_paralelas.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kS = 1'000;

} // namespace

TEST(PrevisaoParalelas, SlotsFreeAsTheRunningEndAndEachIsTakenForTheUsualDuration) {
    // Three finished tasks of 100 s: the usual duration D is 100 s. Two slots, one running
    // task 40 s into it (60 s left).
    const QList<qint64> finalizadas{100 * kS, 100 * kS, 100 * kS};
    struct Caso {
        int posicao;
        qint64 espera;
    };
    const Caso casos[] = {{0, 0}, {1, 60 * kS}, {2, 100 * kS}, {3, 160 * kS}};
    for (const Caso& c : casos)
        EXPECT_EQ(previsao_paralelas::preverEsperaParalela(finalizadas, {40 * kS}, c.posicao, 2), c.espera)
            << "position " << c.posicao;
    // More running tasks than slots: only the slots that free last count.
    EXPECT_EQ(previsao_paralelas::preverEsperaParalela(finalizadas, {90 * kS, 40 * kS, 10 * kS}, 0, 2), 60 * kS);
}

TEST(PrevisaoParalelas, NoPredictionWithoutEnoughToLearnFromOrWithoutASlot) {
    const QList<qint64> tres{100 * kS, 100 * kS, 100 * kS};
    EXPECT_FALSE(previsao_paralelas::preverEsperaParalela({100 * kS, 100 * kS}, {}, 0, 2));
    EXPECT_TRUE(previsao_paralelas::preverEsperaParalela(tres, {}, 0, 2));
    // Samples the estimator refuses (0 ms, over a day) do not count.
    EXPECT_FALSE(previsao_paralelas::preverEsperaParalela({0, 90'000'000, 100 * kS, 100 * kS}, {}, 0, 2));
    EXPECT_FALSE(previsao_paralelas::preverEsperaParalela(tres, {}, -1, 2));
    EXPECT_FALSE(previsao_paralelas::preverEsperaParalela(tres, {}, 0, 0));
}
