#include "core/conta/freio_de_recusa.h"

#include "core/rede/transport_erro.h"

#include <gtest/gtest.h>

namespace {

std::exception_ptr http(int status) {
    return std::make_exception_ptr(LlmException(QStringLiteral("x"), status));
}

TEST(FreioDeRecusa, EsperaDezMinutosDepoisUmaHoraEntaoPara) {
    FreioDeRecusa f;
    const QString id = QStringLiteral("k1");
    qint64 t = 1'000;
    ASSERT_TRUE(f.podeTentar(id, t));
    f.registrar(id, t, http(401));
    EXPECT_EQ(f.liberaEm(), t + 600'000);
    EXPECT_FALSE(f.podeTentar(id, t + 599'999));
    EXPECT_TRUE(f.podeTentar(id, t + 600'000));
    t += 600'000;
    f.registrar(id, t, http(403));
    EXPECT_EQ(f.liberaEm(), t + 3'600'000);
    t += 3'600'000;
    EXPECT_TRUE(f.podeTentar(id, t));
    f.registrar(id, t, http(401));
    EXPECT_EQ(f.liberaEm(), std::nullopt);
    EXPECT_FALSE(f.podeTentar(id, t + 100'000'000)) << "stopped after the third refusal";
    EXPECT_TRUE(f.podeTentar(QStringLiteral("k2"), t)) << "a new key tries at once";
    EXPECT_EQ(f.recusas, 0);
}

TEST(FreioDeRecusa, OutrasFalhasEIdentidadesAntigasNaoContam) {
    FreioDeRecusa f;
    f.podeTentar(QStringLiteral("k1"), 0);
    for (int status : {500, 404, 429})
        f.registrar(QStringLiteral("k1"), 0, http(status));
    f.registrar(QStringLiteral("k1"), 0, std::make_exception_ptr(std::runtime_error("rede")));
    EXPECT_EQ(f.recusas, 0);
    f.podeTentar(QStringLiteral("k2"), 0);
    f.registrar(QStringLiteral("k1"), 0, http(401));
    EXPECT_EQ(f.recusas, 0) << "an old key's refusal does not count against the new one";
    f.registrar(QStringLiteral("k2"), 0, http(401));
    EXPECT_EQ(f.recusas, 1);
    f.registrar(QStringLiteral("k2"), 5, nullptr);
    EXPECT_EQ(f.recusas, 0);
    EXPECT_EQ(f.liberaEm(), std::nullopt);
    f.registrar(QStringLiteral("k2"), 0, http(401));
    f.zerar();
    EXPECT_TRUE(f.podeTentar(QStringLiteral("k2"), 0));
}

} // namespace
