/*
 * Checks animations, pulses and a spinner under a manual clock, so that firing times can be worked
 * out beforehand and compared to the millisecond. A test starts them, avancar moves the time and
 * runs what fell due, and the recorded values or times are compared. Behind them stands one shared
 * RelogioDeQuadros, which uses a single timer and is active only while something needs it. Exact
 * pulses set its frames, and loose ones join frames near their own time. Its beat counter is
 * shared too, so the tests that count beats zero it first.
 */
#include "ui/base/animacao.h"

#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The manual clock is installed before the reduced-motion setting is rebuilt, and TearDown undoes
// the two in reverse. The rebuild also drops the setting that some tests turn on.
class AnimacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
    }
    void TearDown() override {
        apoio::refazerMovimentoReduzido();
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
    // This first value is emitted inside iniciar, before the clock moves, so the slot has to be
    // connected beforehand.
    ASSERT_EQ(valores, QList<double>{0.0}) << "a first step at once, at the start";
    EXPECT_TRUE(a.ativa());

    // 160 of 320 ms is a progress of 0.5, which OutCubic turns into 1 - 0.5³ = 0.875. At 16 ms a
    // frame about ten steps fall in this stretch; the check below asks for more than four.
    avancar(160);
    EXPECT_DOUBLE_EQ(a.progresso(), 0.5);
    EXPECT_DOUBLE_EQ(a.valor(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
    EXPECT_GT(valores.size(), 4) << "about one step per frame";
    for (qsizetype i = 1; i < valores.size(); ++i)
        EXPECT_GE(valores[i], valores[i - 1]);
    EXPECT_EQ(fim.count(), 0);

    // 160 + 170 = 330 ms goes past the 320 ms end. The last step must still be exactly 1.0, not a
    // value short of it or beyond.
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
    // 80 of 320 ms gives 0.25. Progress is the share of time before the curve is applied, and the
    // 500 ms after parar add nothing to it.
    EXPECT_DOUBLE_EQ(a.progresso(), 0.25);
    EXPECT_EQ(fim.count(), 1);
}

TEST_F(AnimacaoTest, ReducedMotionEndsAtTheStartUnlessTheAnimationTellsTime) {
    servicos::movimentoReduzido().definir(true);
    AnimacaoNoRelogio enfeite(260);
    QSignalSpy fimDoEnfeite(&enfeite, &AnimacaoNoRelogio::terminou);
    // The effective duration is 0, so the final value and the end signal both come within this
    // call, with no move of the clock. The spy is therefore attached first.
    enfeite.iniciar();
    EXPECT_EQ(enfeite.duracaoEfetivaMs(), 0);
    EXPECT_EQ(enfeite.valor(), 1.0);
    EXPECT_EQ(fimDoEnfeite.count(), 1);
    EXPECT_FALSE(enfeite.ativa());

    // The last argument marks an animation that tells time, which keeps its full length under
    // reduced motion: 2,000 of 8,000 ms is 0.25 on a linear curve.
    AnimacaoNoRelogio contagem(8'000, QEasingCurve::Linear, nullptr, true);
    contagem.iniciar();
    EXPECT_EQ(contagem.duracaoEfetivaMs(), 8'000);
    avancar(2'000);
    EXPECT_DOUBLE_EQ(contagem.valor(), 0.25);
}

namespace {

// When each pulse fired, on the manual clock, from the start of the test.
struct DisparosDoPulso {
    // Taken when the recorder is built, so recorders built at different moments count from
    // different origins.
    qint64 inicio = relogio::agoraMs();
    QList<qint64> vezes;
    void seguir(PulsoDeQuadros& p) {
        // The slot holds this recorder's address, so the recorder must neither move nor go away
        // while the pulse can still fire.
        QObject::connect(&p, &PulsoDeQuadros::pulso, [this] { vezes << relogio::agoraMs() - inicio; });
    }
};

} // namespace

TEST_F(AnimacaoTest, EveryPulseRidesTheOneTimerAndTheLooseOnesShareTheExactOnesFrames) {
    RelogioDeQuadros::zerarBatidas();
    // Started 5 ms apart, so no two would meet on their own.
    PulsoDeQuadros revelacao(30, PulsoDeQuadros::Compasso::exato);
    DisparosDoPulso r;
    r.seguir(revelacao);
    revelacao.iniciar();
    avancar(5);
    PulsoDeQuadros giro(60);
    DisparosDoPulso g;
    g.seguir(giro);
    giro.iniciar();
    avancar(5);
    PulsoDeQuadros brilho(33);
    DisparosDoPulso b;
    b.seguir(brilho);
    brilho.iniciar();
    EXPECT_EQ(RelogioDeQuadros::pulsos(), 3);
    EXPECT_TRUE(RelogioDeQuadros::ativo());
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 1) << "one timer serves them all";

    // With the two 5 ms steps this makes 3,000 ms since the exact pulse started: 3,000 / 30 = 100
    // firings, the last one right on the final millisecond.
    avancar(3'000 - 10);
    // The exact pulse keeps its own grid, to the millisecond.
    ASSERT_EQ(r.vezes.size(), 100);
    for (qsizetype i = 0; i < r.vezes.size(); ++i)
        ASSERT_EQ(r.vezes[i], 30 * (i + 1)) << i;
    // The loose ones fire only on its frames, once per period of their own.
    for (const qint64 t : std::as_const(g.vezes))
        EXPECT_TRUE(r.vezes.contains(t + 5)) << "spinner at " << t;
    for (const qint64 t : std::as_const(b.vezes))
        EXPECT_TRUE(r.vezes.contains(t + 10)) << "shimmer at " << t;
    EXPECT_NEAR(g.vezes.size(), 3'000 / 60, 1);
    // A 33 ms period on a 30 ms grid cannot fire on each frame: about 90 firings over 100 frames
    // means that roughly one frame in ten is passed over.
    EXPECT_NEAR(b.vezes.size(), 3'000 / 33, 1);
    for (qsizetype i = 1; i < g.vezes.size(); ++i)
        EXPECT_LT(g.vezes[i] - g.vezes[i - 1], 2 * 60) << "never a period skipped";
    EXPECT_EQ(RelogioDeQuadros::batidas(), 100) << "the clock fired on the reveal's frames alone";

    // It runs only while some pulse does.
    revelacao.parar();
    giro.parar();
    // Two of the three have stopped, and the loose one left is enough to keep the clock going.
    EXPECT_TRUE(RelogioDeQuadros::ativo());
    brilho.parar();
    EXPECT_EQ(RelogioDeQuadros::pulsos(), 0);
    EXPECT_FALSE(RelogioDeQuadros::ativo());
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
    avancar(1'000);
    EXPECT_EQ(RelogioDeQuadros::batidas(), 100);
    EXPECT_EQ(r.vezes.size(), 100);
}

TEST_F(AnimacaoTest, LoosePulsesAloneKeepTheirPaceAndMeetWhenTheyCan) {
    RelogioDeQuadros::zerarBatidas();
    PulsoDeQuadros giro(60);
    PulsoDeQuadros brilho(33);
    DisparosDoPulso g;
    g.seguir(giro);
    DisparosDoPulso b;
    b.seguir(brilho);
    giro.iniciar();
    brilho.iniciar();
    // The 33 ms pulse falls due first and sets the frame. The 60 ms one still has 27 ms to go and
    // fires along with it.
    avancar(60);
    // Without an exact pulse the first one due sets the frame, and the other joins it early.
    EXPECT_EQ(b.vezes, QList<qint64>{33});
    EXPECT_EQ(g.vezes, QList<qint64>{33});
    avancar(6'000 - 60);
    EXPECT_NEAR(g.vezes.size(), 100, 1);
    EXPECT_NEAR(b.vezes.size(), 6'000 / 33, 1);
    // About 100 + 181 firings need fewer than some 231 beats, so at least 50 or so are saved by
    // sharing.
    EXPECT_LT(RelogioDeQuadros::batidas(), g.vezes.size() + b.vezes.size() - 50) << "frames shared";
    // A period shorter than a frame is held to one.
    PulsoDeQuadros rapido(1);
    EXPECT_EQ(rapido.periodoMs(), PulsoDeQuadros::kMenorPeriodoMs);
}

TEST_F(AnimacaoTest, APulseMayStopOrDeleteAnotherFromItsOwnSignal) {
    // On the heap, because the other pulse's slot deletes it in the middle of a frame.
    auto* outro = new PulsoDeQuadros(30, PulsoDeQuadros::Compasso::exato);
    int doOutro = 0;
    QObject::connect(outro, &PulsoDeQuadros::pulso, [&] { ++doOutro; });
    PulsoDeQuadros primeiro(30, PulsoDeQuadros::Compasso::exato);
    int doPrimeiro = 0;
    QObject::connect(&primeiro, &PulsoDeQuadros::pulso, [&] {
        ++doPrimeiro;
        delete outro;
        outro = nullptr;
        primeiro.parar();
    });
    // Started first although built second. Both are due at 30 ms, and this one must have its turn
    // first for the deletion to come before the other fires.
    primeiro.iniciar();
    outro->iniciar();
    avancar(300);
    EXPECT_EQ(doPrimeiro, 1);
    EXPECT_EQ(doOutro, 0) << "deleted before its turn in the same frame";
    EXPECT_FALSE(RelogioDeQuadros::ativo());

    // One that starts over from its signal fires a period later, not twice in a frame.
    PulsoDeQuadros denovo(30, PulsoDeQuadros::Compasso::exato);
    DisparosDoPulso d;
    d.seguir(denovo);
    // Starting over counts the period from the present firing: 30, then 30 + 30 = 60, then 90.
    QObject::connect(&denovo, &PulsoDeQuadros::pulso, [&] { denovo.iniciar(); });
    denovo.iniciar();
    avancar(90);
    EXPECT_EQ(d.vezes, (QList<qint64>{30, 60, 90}));
}

TEST_F(AnimacaoTest, UnderReducedMotionOnlyAnAnimationThatTellsTimeKeepsTheClock) {
    servicos::movimentoReduzido().definir(true);
    AnimacaoNoRelogio enfeite(260);
    enfeite.iniciar();
    EXPECT_FALSE(RelogioDeQuadros::ativo());
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
    AnimacaoNoRelogio contagem(1'000, QEasingCurve::Linear, nullptr, true);
    contagem.iniciar();
    EXPECT_TRUE(RelogioDeQuadros::ativo());
    // 100 ms past the end, so the animation has finished and let go of the clock.
    avancar(1'100);
    EXPECT_EQ(contagem.valor(), 1.0);
    EXPECT_FALSE(RelogioDeQuadros::ativo()) << "the clock stops with its last animation";
}

TEST_F(AnimacaoTest, WhatWaitsForTheNextBeatRunsInItBeforeThePulsesAndOnlyWhileAnExactPulseRuns) {
    RelogioDeQuadros::zerarBatidas();
    QObject contexto;
    QStringList ordem;
    // Makes a callback that adds its own name to the list. The name is copied, but the list is
    // held by reference and must outlive whatever still waits.
    const auto marcar = [&ordem](const QString& o) { return [&ordem, o] { ordem << o; }; };

    // No pulse, or only loose ones: no frame is on its way, so it runs at once.
    EXPECT_FALSE(RelogioDeQuadros::naProximaBatida(&contexto, marcar(u"sem pulso"_qs)));
    PulsoDeQuadros giro(60);
    giro.iniciar();
    // False means the callback has already run by the time the call returns; true means it waits
    // for a beat.
    EXPECT_FALSE(RelogioDeQuadros::naProximaBatida(&contexto, marcar(u"solto"_qs)));
    EXPECT_EQ(ordem, (QStringList{u"sem pulso"_qs, u"solto"_qs}));
    giro.parar();
    ordem.clear();

    PulsoDeQuadros revelacao(30, PulsoDeQuadros::Compasso::exato);
    QObject::connect(&revelacao, &PulsoDeQuadros::pulso, [&] { ordem << u"pulso"_qs; });
    revelacao.iniciar();
    avancar(10);
    EXPECT_TRUE(RelogioDeQuadros::naProximaBatida(&contexto, marcar(u"a"_qs)));
    auto* morto = new QObject;
    EXPECT_TRUE(RelogioDeQuadros::naProximaBatida(morto, marcar(u"morto"_qs)));
    // Its callback is already waiting; deleting the context object must cancel it.
    delete morto;
    avancar(5);
    EXPECT_TRUE(RelogioDeQuadros::naProximaBatida(&contexto, marcar(u"b"_qs)));
    EXPECT_TRUE(ordem.isEmpty()) << "nothing before the beat";
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 1) << "still the clock's one timer";
    // 10 + 5 + 15 = 30 ms since the start, which is the exact pulse's first beat.
    avancar(15);
    EXPECT_EQ(ordem, (QStringList{u"a"_qs, u"b"_qs, u"pulso"_qs}))
        << "in the order asked, before the pulse, and not for an object gone";
    EXPECT_EQ(RelogioDeQuadros::batidas(), 1) << "in the reveal's own frame";
    avancar(60);
    EXPECT_EQ(ordem.count(u"a"_qs), 1) << "once";

    // The pulse stops before its beat: what waited still runs when that beat was due, alone.
    ordem.clear();
    // 100 ms since the start, with the next beat due at 120. After the stop the callback therefore
    // waits 20 ms more, checked as 19 and then 1.
    avancar(10);
    EXPECT_TRUE(RelogioDeQuadros::naProximaBatida(&contexto, marcar(u"c"_qs)));
    revelacao.parar();
    EXPECT_TRUE(RelogioDeQuadros::ativo());
    avancar(19);
    EXPECT_TRUE(ordem.isEmpty());
    avancar(1);
    EXPECT_EQ(ordem, QStringList{u"c"_qs});
    EXPECT_FALSE(RelogioDeQuadros::ativo()) << "and the clock stops after it";
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
}

TEST_F(AnimacaoTest, ASpinnerTurnsOnlyWhileItsWidgetIsShownAndTellsEachNewAngle) {
    QWidget dono;
    auto* giro = new GiroNoRelogio(&dono);
    QList<int> angulos;
    QObject::connect(giro, &GiroNoRelogio::girou, [&](int a) { angulos << a; });
    avancar(300);
    EXPECT_FALSE(giro->ativo()) << "not shown yet";
    dono.show();
    EXPECT_TRUE(giro->ativo());
    // 13 periods of 60 ms at 30 degrees each: the twelfth step reaches 360, told as 0, and the
    // thirteenth gives 30.
    avancar(60 * 13);
    EXPECT_EQ(angulos, (QList<int>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 0, 30}));
    dono.hide();
    EXPECT_FALSE(giro->ativo());
    EXPECT_FALSE(RelogioDeQuadros::ativo());
    avancar(600);
    EXPECT_EQ(angulos.size(), 13);
    // Shown again it goes on from where it stood.
    dono.show();
    // One more period takes the angle from 30 to 60; the 600 ms spent hidden do not count.
    avancar(60);
    EXPECT_EQ(angulos.last(), 60);
}
