#include "core/base/espera_com_prazo.h"

#include "apoio/tarefa.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using espera_com_prazo::Gatilho;

namespace {

// The event loops a test runs, counted by the test itself: 0 in the test's body, 1 inside the
// first loop it starts, and so on. Each waiter notes the count it resumed at.
struct Niveis {
    int atual = 0;

    // Runs a loop one level deeper; `dentro` is called from that loop as soon as it turns.
    // A loop still running after a long while is stopped and reported, never left to hang.
    bool rodar(const std::function<void(QEventLoop&)>& dentro) {
        QEventLoop laco;
        bool esgotou = false;
        QTimer guarda;
        guarda.setSingleShot(true);
        QObject::connect(&guarda, &QTimer::timeout, &laco, [&] {
            esgotou = true;
            laco.quit();
        });
        guarda.start(60'000);
        QTimer::singleShot(0, &laco, [&] { dentro(laco); });
        ++atual;
        laco.exec();
        --atual;
        return !esgotou;
    }
};

// Waits for `g` `vezes` times and notes the level of each resumption.
QCoro::Task<> esperar(Gatilho& g, int vezes, const Niveis& niveis, QList<int>& retomadas) {
    for (int i = 0; i < vezes; ++i) {
        co_await espera_com_prazo::proximo(g);
        retomadas << niveis.atual;
    }
}

} // namespace

// The waiter never runs inside the code that fires: firings stacked before the resumption
// make one resumption, and a later firing wakes the next wait.
TEST(EsperaDoGatilho, ResumesOnceAfterTheFiringCodeReturnsAndNeverInsideIt) {
    Niveis niveis;
    Gatilho g;
    QList<int> retomadas;
    auto espera = esperar(g, 2, niveis, retomadas);
    ASSERT_TRUE(niveis.rodar([&](QEventLoop& laco) {
        Q_EMIT g.disparou();
        Q_EMIT g.disparou();
        // The firing code carries on with the waiter still where it was.
        EXPECT_TRUE(retomadas.isEmpty());
        QTimer::singleShot(0, &laco, [&] {
            EXPECT_EQ(retomadas, QList<int>{1});
            Q_EMIT g.disparou();
            EXPECT_EQ(retomadas, QList<int>{1});
            QTimer::singleShot(0, &laco, [&] { laco.quit(); });
        });
    }));
    EXPECT_EQ(retomadas, (QList<int>{1, 1}));
    EXPECT_TRUE(espera.isReady());
}

// Awaited inside a nested loop and fired there, the waiter resumes inside that loop, before
// it returns to the loop around it.
TEST(EsperaDoGatilho, AWaitInsideANestedLoopResumesInThatLoop) {
    Niveis niveis;
    Gatilho g;
    QList<int> retomadas;
    std::optional<QCoro::Task<>> espera;
    QList<int> depoisDoAninhado;
    ASSERT_TRUE(niveis.rodar([&](QEventLoop& fora) {
        EXPECT_TRUE(niveis.rodar([&](QEventLoop& dentro) {
            espera.emplace(esperar(g, 1, niveis, retomadas));
            QTimer::singleShot(0, &dentro, [&] { Q_EMIT g.disparou(); });
            QTimer::singleShot(0, &dentro, [&] { QTimer::singleShot(0, &dentro, [&] { dentro.quit(); }); });
        }));
        depoisDoAninhado = retomadas;
        fora.quit();
    }));
    EXPECT_EQ(depoisDoAninhado, QList<int>{2});
    EXPECT_TRUE(espera->isReady());
}

// Awaited in an outer loop and fired while a nested loop runs (a modal dialog, a menu, a
// synchronous wait for this very waiter): the waiter resumes inside the nested loop. Held
// back until the outer loop turned again, a nested loop that waits for it would never end.
TEST(EsperaDoGatilho, AFiringDuringADeeperLoopResumesThereSoThatLoopCanEnd) {
    Niveis niveis;
    Gatilho g;
    QList<int> retomadas;
    std::optional<QCoro::Task<>> espera;
    bool aninhadoTerminou = false;
    ASSERT_TRUE(niveis.rodar([&](QEventLoop& fora) {
        espera.emplace(esperar(g, 1, niveis, retomadas));
        // The nested loop ends only when the waiter has resumed.
        aninhadoTerminou = niveis.rodar([&](QEventLoop& dentro) {
            Q_EMIT g.disparou();
            auto* vigia = new QTimer(&dentro);
            QObject::connect(vigia, &QTimer::timeout, &dentro, [&] {
                if (!retomadas.isEmpty()) dentro.quit();
            });
            vigia->start(0);
        });
        fora.quit();
    }));
    EXPECT_TRUE(aninhadoTerminou);
    EXPECT_EQ(retomadas, QList<int>{2});
    EXPECT_TRUE(espera->isReady());
}

// Awaited inside a nested loop that has ended since: the outer loop that fires it resumes it.
TEST(EsperaDoGatilho, AWaitLeftByItsEndedLoopResumesInTheLoopThatFiresIt) {
    Niveis niveis;
    Gatilho g;
    QList<int> retomadas;
    std::optional<QCoro::Task<>> espera;
    ASSERT_TRUE(niveis.rodar([&](QEventLoop& fora) {
        EXPECT_TRUE(niveis.rodar([&](QEventLoop& dentro) {
            espera.emplace(esperar(g, 1, niveis, retomadas));
            dentro.quit();
        }));
        EXPECT_TRUE(retomadas.isEmpty());
        Q_EMIT g.disparou();
        QTimer::singleShot(0, &fora, [&] { fora.quit(); });
    }));
    EXPECT_EQ(retomadas, QList<int>{1});
    EXPECT_TRUE(espera->isReady());
}

// The waits built on it: the task's value, its failure, or none when the time runs out first;
// a signal before the limit, the emitter gone, or the limit.
TEST(EsperaComPrazo, RacesEndWithTheFirstEventAndAreDecidedByTheSystemClock) {
    relogio::RelogioManual& manual = relogio::RelogioManual::instalar();
    auto depois = [](Gatilho& g, int valor) -> QCoro::Task<int> {
        co_await espera_com_prazo::proximo(g);
        co_return valor;
    };
    auto falha = [](Gatilho& g) -> QCoro::Task<int> {
        co_await espera_com_prazo::proximo(g);
        throw std::runtime_error("falhou");
    };
    {
        Gatilho g;
        auto corrida = espera_com_prazo::comPrazo(depois(g, 7), 1'000);
        Q_EMIT g.disparou();
        EXPECT_EQ(apoio::aguardar(std::move(corrida)), std::optional<int>(7));
    }
    {
        Gatilho g;
        auto corrida = espera_com_prazo::comPrazo(falha(g), 1'000);
        Q_EMIT g.disparou();
        EXPECT_THROW(apoio::aguardar(std::move(corrida)), std::runtime_error);
    }
    {
        Gatilho g;
        auto corrida = espera_com_prazo::comPrazo(depois(g, 7), 1'000);
        manual.avancar(999);
        QCoreApplication::processEvents();
        EXPECT_FALSE(corrida.isReady());
        manual.avancar(1);
        EXPECT_EQ(apoio::aguardar(std::move(corrida)), std::nullopt);
        // The task that lost runs on; its late value goes nowhere.
        Q_EMIT g.disparou();
        QCoreApplication::processEvents();
    }
    {
        Gatilho emissor;
        auto sinal = espera_com_prazo::sinalOuPrazo(&emissor, &Gatilho::disparou, 1'000);
        Q_EMIT emissor.disparou();
        EXPECT_TRUE(apoio::aguardar(std::move(sinal)));
    }
    {
        auto* emissor = new Gatilho;
        auto sinal = espera_com_prazo::sinalOuPrazo(emissor, &Gatilho::disparou, 1'000);
        delete emissor;
        EXPECT_FALSE(apoio::aguardar(std::move(sinal)));
    }
    {
        Gatilho emissor;
        auto sinal = espera_com_prazo::sinalOuPrazo(&emissor, &Gatilho::disparou, 1'000);
        manual.avancar(1'000);
        EXPECT_FALSE(apoio::aguardar(std::move(sinal)));
    }
    relogio::RelogioManual::desinstalar();
}
