#include "core/base/relogio.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

using relogio::RelogioManual;
using relogio::Temporizador;
using namespace Qt::StringLiterals;

class RelogioManualTest : public ::testing::Test {
protected:
    void SetUp() override { _manual = &RelogioManual::instalar(1'000'000); }
    void TearDown() override { RelogioManual::desinstalar(); }
    RelogioManual* _manual = nullptr;
};

TEST_F(RelogioManualTest, TimersFireInDueOrderEachSeeingItsOwnTime) {
    QStringList disparos;
    Temporizador a, b, c, d;
    auto anotar = [&](const char* nome) {
        return [&disparos, nome] {
            disparos << QStringLiteral("%1@%2").arg(QLatin1String(nome)).arg(relogio::agoraMs());
        };
    };
    QObject::connect(&a, &Temporizador::disparou, anotar("a"));
    QObject::connect(&b, &Temporizador::disparou, anotar("b"));
    QObject::connect(&c, &Temporizador::disparou, anotar("c"));
    QObject::connect(&d, &Temporizador::disparou, anotar("d"));
    a.iniciar(300);
    b.iniciar(100);
    c.iniciar(200);
    d.iniciar(200); // same due time as c, started later
    _manual->avancar(250);
    EXPECT_EQ(disparos, (QStringList{"b@1000100", "c@1000200", "d@1000200"}));
    EXPECT_EQ(relogio::agoraMs(), 1'000'250);
    _manual->avancar(50);
    EXPECT_EQ(disparos.last(), "a@1000300");
    EXPECT_EQ(_manual->pendentes(), 0);
}

TEST_F(RelogioManualTest, RepeatingTimerFiresOncePerIntervalAndStops) {
    int vezes = 0;
    Temporizador t;
    t.setRepetir(true);
    QObject::connect(&t, &Temporizador::disparou, [&] { ++vezes; });
    t.iniciar(2000);
    _manual->avancar(9000);
    EXPECT_EQ(vezes, 4);
    t.parar();
    _manual->avancar(10000);
    EXPECT_EQ(vezes, 4);
}

TEST_F(RelogioManualTest, RestartingAndDestroyingTimersCancelTheirTurns) {
    int vezes = 0;
    Temporizador t;
    QObject::connect(&t, &Temporizador::disparou, [&] { ++vezes; });
    t.iniciar(100);
    _manual->avancar(90);
    t.iniciar(100); // starts over from now
    _manual->avancar(90);
    EXPECT_EQ(vezes, 0);
    _manual->avancar(10);
    EXPECT_EQ(vezes, 1);
    {
        Temporizador curto;
        curto.iniciar(5);
    }
    EXPECT_EQ(_manual->pendentes(), 0);
}

TEST_F(RelogioManualTest, TimerStartedWhileFiringRunsInTheSameAdvanceWhenDue) {
    QStringList disparos;
    Temporizador primeiro, segundo;
    QObject::connect(&segundo, &Temporizador::disparou, [&] { disparos << "segundo"; });
    QObject::connect(&primeiro, &Temporizador::disparou, [&] {
        disparos << "primeiro";
        segundo.iniciar(50);
    });
    primeiro.iniciar(100);
    _manual->avancar(200);
    EXPECT_EQ(disparos, (QStringList{"primeiro", "segundo"}));
}

namespace {
QCoro::Task<> esperarEAnotar(QStringList* anotacoes, qint64 primeiro, qint64 segundo) {
    co_await relogio::esperar(primeiro);
    *anotacoes << QStringLiteral("primeiro@%1").arg(relogio::agoraMs());
    co_await relogio::esperar(segundo);
    *anotacoes << QStringLiteral("segundo@%1").arg(relogio::agoraMs());
}
} // namespace

TEST_F(RelogioManualTest, AwaitedDelayResumesOnlyWhenTheClockPassesIt) {
    QStringList anotacoes;
    auto tarefa = esperarEAnotar(&anotacoes, 45'000, 100);
    _manual->avancar(44'999);
    QCoreApplication::processEvents();
    EXPECT_TRUE(anotacoes.isEmpty());
    // One advance covers both waits; the second is counted from the first's due time.
    _manual->avancar(101);
    EXPECT_EQ(anotacoes, (QStringList{"primeiro@1045000", "segundo@1045100"}));
    apoio::aguardar(std::move(tarefa));
}

// An interruption resumes the waits begun on it at once and takes their timers off the clock;
// one that comes after a wait ended, or a wait on another interruption, is left alone.
TEST_F(RelogioManualTest, InterruptedWaitResumesAtOnceAndLeavesNothingOnTheClock) {
    relogio::Interrupcao parar, outra;
    QStringList anotacoes;
    const auto esperarCom = [&](relogio::Interrupcao& i, QString nome, qint64 ms) -> QCoro::Task<> {
        co_await relogio::esperar(ms, i);
        anotacoes << nome + u'@' + QString::number(relogio::agoraMs());
    };
    auto a = esperarCom(parar, u"a"_s, 10'000);
    auto b = esperarCom(parar, u"b"_s, 20'000);
    auto c = esperarCom(outra, u"c"_s, 30'000);
    ASSERT_EQ(_manual->pendentes(), 3);
    _manual->avancar(1'000);
    parar.interromper();
    EXPECT_EQ(anotacoes, (QStringList{u"a@1001000"_s, u"b@1001000"_s}));
    EXPECT_EQ(_manual->pendentes(), 1) << "only the other interruption's wait is left";
    _manual->avancar(30'000);
    EXPECT_EQ(anotacoes.size(), 3);
    parar.interromper();
    outra.interromper();
    EXPECT_EQ(anotacoes, (QStringList{u"a@1001000"_s, u"b@1001000"_s, u"c@1030000"_s}))
        << "a wait that ended resumes nothing twice";
    apoio::aguardar(std::move(a));
    apoio::aguardar(std::move(b));
    apoio::aguardar(std::move(c));
}

TEST_F(RelogioManualTest, NowMsIsTheFloorOfMicroseconds) {
    _manual->avancarUs(999);
    EXPECT_EQ(relogio::agoraMs(), 1'000'000);
    _manual->avancarUs(1);
    EXPECT_EQ(relogio::agoraMs(), 1'000'001);
}

TEST(Relogio, RealClockDelayResumes) {
    apoio::aguardar([]() -> QCoro::Task<> { co_await relogio::esperar(5); }());
    SUCCEED();
}
