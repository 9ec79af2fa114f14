#include "core/diagnostico/pulso_isolado.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QThread>

#include <gtest/gtest.h>

TEST(HistoricoDoPulsoIsolado, MeasuresTicksAndTheLongestPauseInAWindow) {
    HistoricoDoPulsoIsolado h(1'000'000);
    for (const qint64 t : {1'250'000, 1'500'000, 1'500'000, 1'400'000, 3'900'000, 4'150'000})
        h.registrar(t); // repeated and earlier times are ignored
    EXPECT_EQ(h.tamanho(), 5u);
    struct Caso {
        const char* nome;
        qint64 de, ate;
        std::optional<qint64> batidas, pausaMs;
    };
    const Caso casos[] = {
        // Ticks at 1.25 and 1.5 s, then the worker itself stopped for 2.4 s.
        {"a stall of the whole process", 1'100'000, 4'000'000, 3, 2'400},
        {"the end counts as the last pause", 3'900'000, 4'000'001, 0, 101},
        {"a pause rounded up to the millisecond", 1'000'000, 1'250'001, 1, 250},
        {"before the history", 999'999, 2'000'000, std::nullopt, std::nullopt},
        {"an empty window", 2'000'000, 2'000'000, std::nullopt, std::nullopt},
    };
    for (const Caso& c : casos) {
        const auto a = h.medir(c.de, c.ate);
        ASSERT_EQ(a.has_value(), c.batidas.has_value()) << c.nome;
        if (!a) continue;
        EXPECT_EQ(a->batidas, *c.batidas) << c.nome;
        EXPECT_EQ(a->maiorPausaMs, *c.pausaMs) << c.nome;
    }
}

TEST(HistoricoDoPulsoIsolado, KeepsAbout65SecondsWithOneBaselineAndAt272Entries) {
    HistoricoDoPulsoIsolado curto(0);
    for (qint64 t = 1; t <= 1'000; ++t)
        curto.registrar(t * 250'000); // 250 s of ticks
    EXPECT_EQ(curto.tamanho(), 261u) << "65 s of ticks and one older baseline";
    EXPECT_FALSE(curto.medir(250'000'000 - 66'000'000, 250'000'000)) << "older than the baseline";
    EXPECT_TRUE(curto.medir(250'000'000 - 65'000'000, 250'000'000));

    HistoricoDoPulsoIsolado denso(0);
    for (qint64 t = 1; t <= 1'000; ++t)
        denso.registrar(t * 10'000); // a tick every 10 ms
    EXPECT_EQ(denso.tamanho(), 272u);
}

TEST(PulsoIsolado, KeepsTickingWhileTheInterfaceThreadIsBlocked) {
    const std::shared_ptr<PulsoIsolado> pulso = apoio::aguardar(PulsoIsolado::iniciar());
    ASSERT_TRUE(pulso);
    const qint64 de = pulso_isolado::relogioUs();
    QThread::msleep(1'200); // a deliberate freeze of this (the interface) thread
    const qint64 ate = pulso_isolado::relogioUs();
    const std::optional<AmostraDoPulsoIsolado> a = apoio::aguardar(pulso->medir(de, ate));
    ASSERT_TRUE(a);
    EXPECT_GE(a->batidas, 2) << "the worker ticked on its own thread";
    EXPECT_LT(a->maiorPausaMs, 1'000);
    // A window that ends in the future has no sample yet.
    EXPECT_FALSE(apoio::aguardar(pulso->medir(de, pulso_isolado::relogioUs() + 60'000'000)));
    pulso->parar();
    EXPECT_TRUE(pulso->parado());
    EXPECT_FALSE(apoio::aguardar(pulso->medir(de, ate)));
}

TEST(PulsoIsolado, AWorkerThatDoesNotAnswerIn500MsIsStoppedForGood) {
    auto& relogio = relogio::RelogioManual::instalar();
    const std::shared_ptr<PulsoIsolado> pulso = apoio::aguardar(PulsoIsolado::iniciar());
    ASSERT_TRUE(pulso);
    pulso->calarParaTeste();
    const qint64 agora = pulso_isolado::relogioUs();
    QCoro::Task<std::optional<AmostraDoPulsoIsolado>> pedido = pulso->medir(agora - 1, agora);
    EXPECT_FALSE(apoio::aguardar(pulso->medir(agora - 1, agora))) << "one request at a time";
    relogio.avancar(499);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pulso->parado());
    relogio.avancar(1);
    EXPECT_FALSE(apoio::aguardar(std::move(pedido)));
    EXPECT_TRUE(pulso->parado());
    relogio::RelogioManual::desinstalar();
}
