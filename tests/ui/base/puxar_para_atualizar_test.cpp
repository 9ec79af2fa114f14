// Pull to refresh on a real scroll area, driven by synthetic mouse and wheel events: how far a
// drag or a run of notches must go, that one gesture refreshes once, that nothing starts while
// a refresh runs or away from the top, and the indicator the person sees meanwhile.

#include "ui/base/puxar_para_atualizar.h"

#include "apoio/captura.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> falhar(int* vezes) {
    ++*vezes;
    co_await relogio::esperar(10);
    throw std::runtime_error("sem rede");
}

// How long each refresh of the fixture takes, on the manual clock.
constexpr qint64 kDuracaoMs = 1'000;

class PuxarParaAtualizarTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        auto* conteudo = new QWidget;
        auto* v = new QVBoxLayout(conteudo);
        for (int i = 0; i < 60; ++i)
            v->addWidget(new QLabel(u"Linha %1"_s.arg(i)));
        area->setWidget(conteudo);
        area->resize(360, 300);
        area->show();
        controle = new PuxarParaAtualizar(area.get(), [this] { return atualizar(); });
        QApplication::processEvents();
        ASSERT_GT(area->verticalScrollBar()->maximum(), 500) << "the content scrolls";
    }
    void TearDown() override {
        area.reset();
        apoio::refazerMovimentoReduzido();
        relogio::RelogioManual::desinstalar();
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    QCoro::Task<> atualizar() {
        ++chamadas;
        ++emCurso;
        co_await relogio::esperar(kDuracaoMs);
        --emCurso;
    }
    QWidget* vista() const { return area->viewport(); }

    void mouse(QEvent::Type tipo, QPoint onde, Qt::MouseButton botao, Qt::MouseButtons botoes) {
        QMouseEvent e(tipo, QPointF(onde), QPointF(vista()->mapToGlobal(onde)), botao, botoes,
                      Qt::NoModifier);
        QApplication::sendEvent(vista(), &e);
    }
    // Presses at the middle, moves down by `descida` in steps of 10 and, unless told not to,
    // lets go there.
    void arrastar(int descida, Qt::MouseButton botao = Qt::LeftButton, bool soltar = true) {
        const QPoint inicio(180, 100);
        mouse(QEvent::MouseButtonPress, inicio, botao, botao);
        const int passo = descida < 0 ? -10 : 10;
        for (int d = passo; std::abs(d) < std::abs(descida); d += passo)
            mouse(QEvent::MouseMove, inicio + QPoint(0, d), Qt::NoButton, botao);
        mouse(QEvent::MouseMove, inicio + QPoint(0, descida), Qt::NoButton, botao);
        if (soltar) mouse(QEvent::MouseButtonRelease, inicio + QPoint(0, descida), botao, Qt::NoButton);
    }
    // One wheel event: `entalhes` notches (up is positive) or, with `pixels`, a touchpad's move.
    bool roda(double entalhes, Qt::ScrollPhase fase = Qt::NoScrollPhase, int pixels = 0) {
        const QPoint onde(180, 150);
        QWheelEvent e(QPointF(onde), QPointF(vista()->mapToGlobal(onde)), QPoint(0, pixels),
                      QPoint(0, int(entalhes * 120)), Qt::NoButton, Qt::NoModifier, fase, false);
        QApplication::sendEvent(vista(), &e);
        return e.isAccepted();
    }

    std::unique_ptr<QScrollArea> area;
    PuxarParaAtualizar* controle = nullptr;
    int chamadas = 0;
    int emCurso = 0;
};

} // namespace

TEST_F(PuxarParaAtualizarTest, AMouseDragRefreshesOnlyFromTheTopDownAndPastTheThreshold) {
    // The indicator travels half the pointer's way once the pointer went 8 px down, so the
    // threshold of 64 lies at 8 + 128 px.
    const struct {
        const char* caso;
        int rolagem;
        int descida;
        Qt::MouseButton botao;
        int chamadas;
    } casos[] = {
        {"a short pull springs back", 0, 60, Qt::LeftButton, 0},
        {"just short of the threshold", 0, 135, Qt::LeftButton, 0},
        {"right at the threshold", 0, 136, Qt::LeftButton, 1},
        {"far past it, still one refresh", 0, 400, Qt::LeftButton, 1},
        {"dragged up instead", 0, -200, Qt::LeftButton, 0},
        {"away from the top the content scrolls, no pull", 200, 400, Qt::LeftButton, 0},
        {"another button", 0, 400, Qt::RightButton, 0},
        {"a click that barely moved", 0, 6, Qt::LeftButton, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        chamadas = 0;
        area->verticalScrollBar()->setValue(c.rolagem);
        arrastar(c.descida, c.botao);
        EXPECT_EQ(chamadas, c.chamadas);
        EXPECT_EQ(controle->estado(),
                  c.chamadas ? PuxarParaAtualizar::Estado::atualizando : PuxarParaAtualizar::Estado::parado);
        EXPECT_EQ(controle->indicador()->isVisible(), c.chamadas > 0) << "shown only while it refreshes";
        avancar(kDuracaoMs);
        EXPECT_EQ(controle->estado(), PuxarParaAtualizar::Estado::parado);
        EXPECT_FALSE(controle->indicador()->isVisible()) << "gone when the refresh ended";
    }
}

TEST_F(PuxarParaAtualizarTest, TheIndicatorFollowsTheDragAndAPullWhileARefreshRunsDoesNothing) {
    arrastar(88, Qt::LeftButton, false);
    EXPECT_EQ(controle->estado(), PuxarParaAtualizar::Estado::puxando);
    EXPECT_DOUBLE_EQ(controle->puxado(), 40.0);
    ASSERT_TRUE(controle->indicador()->isVisible());
    const int topoAntes = controle->indicador()->y();
    // Further down, the indicator comes lower, up to its farthest travel.
    mouse(QEvent::MouseMove, QPoint(180, 100 + 168), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(controle->puxado(), 80.0);
    EXPECT_EQ(controle->indicador()->y(), topoAntes + 40);
    mouse(QEvent::MouseMove, QPoint(180, 100 + 600), Qt::NoButton, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(controle->puxado(), double(PuxarParaAtualizar::kMaximo));
    mouse(QEvent::MouseButtonRelease, QPoint(180, 700), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(chamadas, 1);
    ASSERT_EQ(emCurso, 1);

    // While it runs: another drag, a run of notches and a touchpad pull all do nothing.
    arrastar(400);
    for (int i = 0; i < 6; ++i)
        roda(1);
    roda(0, Qt::ScrollBegin);
    roda(0, Qt::ScrollUpdate, 300);
    roda(0, Qt::ScrollEnd);
    EXPECT_EQ(chamadas, 1);
    EXPECT_EQ(controle->estado(), PuxarParaAtualizar::Estado::atualizando);
    EXPECT_TRUE(controle->indicador()->isVisible());
    avancar(kDuracaoMs);
    EXPECT_EQ(emCurso, 0);
    EXPECT_FALSE(controle->indicador()->isVisible());

    // Once it ended, a pull refreshes again.
    arrastar(400);
    EXPECT_EQ(chamadas, 2);
    avancar(kDuracaoMs);

    // Mid-pull, as a person sees it, in both themes; let go there, it springs back.
    arrastar(88, Qt::LeftButton, false);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QApplication::processEvents();
        apoio::salvarCaptura(area.get(),
                             escuro ? u"puxar-para-atualizar-escuro"_s : u"puxar-para-atualizar-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    mouse(QEvent::MouseButtonRelease, QPoint(180, 188), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(chamadas, 2);
    EXPECT_FALSE(controle->indicador()->isVisible());
}

TEST_F(PuxarParaAtualizarTest, AWheelRefreshesOnceAfterEnoughNotchesPastTheTop) {
    // 24 px a notch: the third reaches the threshold. A pause of 300 ms ends a run.
    const struct {
        const char* caso;
        int rolagem;
        QList<double> entalhes;
        int chamadas;
    } casos[] = {
        {"two notches spring back", 0, {1, 1}, 0},
        {"three notches refresh", 0, {1, 1, 1}, 1},
        {"a long run refreshes once", 0, {1, 1, 1, 1, 1, 1, 1, 1}, 1},
        {"half notches add up", 0, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 1},
        {"a notch back down takes from the pull", 0, {1, 1, -1, 1}, 0},
        {"down at the top is no pull", 0, {-1, -1, -1, -1}, 0},
        {"far from the top the notches scroll", 900, {1, 1, 1}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        chamadas = 0;
        area->verticalScrollBar()->setValue(c.rolagem);
        for (double e : c.entalhes)
            roda(e);
        EXPECT_EQ(chamadas, c.chamadas);
        if (c.rolagem > 0) EXPECT_LT(area->verticalScrollBar()->value(), c.rolagem) << "it scrolled instead";
        avancar(PuxarParaAtualizar::kPausaDaRodaMs);
        EXPECT_EQ(controle->estado(),
                  c.chamadas ? PuxarParaAtualizar::Estado::atualizando : PuxarParaAtualizar::Estado::parado);
        EXPECT_EQ(chamadas, c.chamadas) << "the pause lets a short pull go without refreshing";
        avancar(kDuracaoMs);
        EXPECT_EQ(controle->estado(), PuxarParaAtualizar::Estado::parado);
    }
}

TEST_F(PuxarParaAtualizarTest, ARunOfNotchesThatOutlastsTheRefreshStartsNoSecondOne) {
    roda(1);
    roda(1);
    roda(1);
    ASSERT_EQ(chamadas, 1);
    // The refresh ends while the notches keep coming, each within the pause of the last.
    for (int i = 0; i < 20; ++i) {
        avancar(100);
        roda(1);
    }
    EXPECT_EQ(emCurso, 0) << "the refresh ended meanwhile";
    EXPECT_EQ(chamadas, 1) << "the same run of notches does not refresh again";
    avancar(PuxarParaAtualizar::kPausaDaRodaMs);
    for (int i = 0; i < 3; ++i)
        roda(1);
    EXPECT_EQ(chamadas, 2) << "a new run after a pause does";
    avancar(kDuracaoMs);
}

TEST_F(PuxarParaAtualizarTest, ATouchpadRefreshesWhenTheFingersLiftPastTheThreshold) {
    // A touchpad moves in pixels, halved like a drag, and counts at the end of the gesture.
    const struct {
        const char* caso;
        QList<int> pixels;
        int chamadas;
    } casos[] = {
        {"a short pull", {40, 40}, 0},
        {"past the threshold", {60, 60, 20}, 1},
        {"pulled and then back up", {80, 80, -120}, 0},
        {"upward from the top", {-100}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        chamadas = 0;
        area->verticalScrollBar()->setValue(0);
        roda(0, Qt::ScrollBegin);
        for (int p : c.pixels)
            roda(0, Qt::ScrollUpdate, p);
        EXPECT_EQ(chamadas, 0) << "nothing before the fingers lift";
        roda(0, Qt::ScrollEnd);
        EXPECT_EQ(chamadas, c.chamadas);
        // The glide after the lift adds no pull and starts nothing.
        roda(0, Qt::ScrollMomentum, 200);
        roda(0, Qt::ScrollMomentum, 200);
        EXPECT_EQ(chamadas, c.chamadas);
        avancar(kDuracaoMs);
        EXPECT_EQ(controle->estado(), PuxarParaAtualizar::Estado::parado);
    }
}

TEST_F(PuxarParaAtualizarTest, AnActionThatFailsStillEndsTheRefreshAndTheControlGoesWithItsArea) {
    auto outra = std::make_unique<QScrollArea>();
    outra->setWidget(new QLabel(u"Pouco"_s));
    outra->resize(200, 200);
    outra->show();
    int falhas = 0;
    auto* c = new PuxarParaAtualizar(outra.get(), [&falhas] { return falhar(&falhas); });
    EXPECT_EQ(PuxarParaAtualizar::de(outra.get()), c);
    EXPECT_EQ(PuxarParaAtualizar::de(area.get()), controle);
    QMouseEvent aperto(QEvent::MouseButtonPress, QPointF(100, 20),
                       QPointF(outra->viewport()->mapToGlobal(QPoint(100, 20))), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outra->viewport(), &aperto);
    QMouseEvent movimento(QEvent::MouseMove, QPointF(100, 220),
                          QPointF(outra->viewport()->mapToGlobal(QPoint(100, 220))), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outra->viewport(), &movimento);
    QMouseEvent soltura(QEvent::MouseButtonRelease, QPointF(100, 220),
                        QPointF(outra->viewport()->mapToGlobal(QPoint(100, 220))), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(outra->viewport(), &soltura);
    ASSERT_EQ(falhas, 1) << "a content shorter than its view is at its top";
    EXPECT_EQ(c->estado(), PuxarParaAtualizar::Estado::atualizando);
    avancar(10);
    EXPECT_EQ(c->estado(), PuxarParaAtualizar::Estado::parado);
    EXPECT_FALSE(c->indicador()->isVisible());

    // The area goes while a refresh runs: the refresh's end finds nothing to touch.
    arrastar(400);
    ASSERT_EQ(emCurso, 1);
    area.reset();
    avancar(kDuracaoMs);
    EXPECT_EQ(emCurso, 0);
}
