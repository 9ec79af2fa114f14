#include "core/ssh/falha_ssh.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

TEST(FalhaSsh, WaitsGrowThenStayAtOneMinute) {
    const QList<QPair<int, qint64>> casos{{0, 2'000},  {1, 2'000},  {2, 5'000},  {3, 10'000},
                                          {4, 20'000}, {5, 30'000}, {6, 60'000}, {40, 60'000}};
    for (const auto& [n, ms] : casos)
        EXPECT_EQ(falha_ssh::esperaParaReligar(n), ms) << n;
}
