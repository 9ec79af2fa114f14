/*
 * Checks a bar of buttons that appears by a message bubble while the pointer is over either of
 * them. Placement is tested first, on plain rectangles. The fixture then puts a bubble and its bar
 * in a scrolling window and sends enter and leave events by hand, under a manual clock. The bar
 * has to survive the pointer's trip from the bubble, hide 180 ms after the pointer has left both,
 * and follow the bubble when the list scrolls.
 */
#include "ui/mensagem/ferramentas_ao_passar.h"

#include "apoio/captura.h"
#include "core/base/relogio.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace fap = ferramentas_ao_passar;

namespace {

TEST(FerramentasAoPassarPosicao, AboveRightAlignedBelowAtTheTopAndClampedOtherwise) {
    // With room above, x = 300 + 240 - 120 = 420 and y = 200 - 4 - 32 = 164. With the bubble at y
    // 10 the same sum gives -26, so the bar goes below it, at 10 + 60 + 4 = 74.
    const QSize area(800, 600);
    // In an area 100 high, a bar below would end at 10 + 80 + 4 + 32 = 126, past the edge, so it
    // returns above and -26 is raised to 8. In an area 200 wide, a bar of 500 is cut to 200 - 16 =
    // 184.
    const QSize barra(120, 32);
    // Room above: 4 above the bubble, right edges aligned.
    EXPECT_EQ(fap::posicaoDasFerramentas(area, barra, QRect(300, 200, 240, 60)), QRect(420, 164, 120, 32));
    // At the very top: below it.
    EXPECT_EQ(fap::posicaoDasFerramentas(area, barra, QRect(300, 10, 240, 60)), QRect(420, 74, 120, 32));
    // Neither fits: above, pushed down into the margin.
    EXPECT_EQ(fap::posicaoDasFerramentas(QSize(800, 100), barra, QRect(300, 10, 240, 80)),
              QRect(420, 8, 120, 32));
    // Near the left edge the bar stays 8 inside.
    EXPECT_EQ(fap::posicaoDasFerramentas(area, barra, QRect(0, 200, 60, 40)).x(), 8);
    // A bar wider than the overlay minus 16 is limited to that width.
    EXPECT_EQ(fap::posicaoDasFerramentas(QSize(200, 600), QSize(500, 32), QRect(10, 300, 100, 40)),
              QRect(8, 264, 184, 32));
    // A bubble not laid out yet: the top-left limits.
    EXPECT_EQ(fap::posicaoDasFerramentas(area, barra, QRect()), QRect(8, 8, 120, 32));
}

struct FerramentasNaLista : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::instalar();
        janela = std::make_unique<QWidget>();
        janela->resize(640, 420);
        auto* l = new QVBoxLayout(janela.get());
        l->setContentsMargins(0, 0, 0, 0);
        rolagem = new QScrollArea;
        rolagem->setWidgetResizable(true);
        auto* coluna = new QWidget;
        auto* c = new QVBoxLayout(coluna);
        // Leaves room over the bubble, so the bar takes its place above it.
        c->addSpacing(120);
        auto* bolha = new QLabel(u"Uma mensagem da sala da equipe"_s);
        bolha->setFixedSize(260, 48);
        bolha->setStyleSheet(u"background: #DBEAFE; border-radius: 12px; padding: 8px;"_s);
        auto* barra = new QWidget;
        auto* h = new QHBoxLayout(barra);
        h->setContentsMargins(4, 2, 4, 2);
        for (const QString& t : {u"👍"_s, u"↩"_s, u"⋯"_s}) {
            auto* b = new QToolButton;
            b->setText(t);
            h->addWidget(b);
        }
        barra->setStyleSheet(u"background: white; border: 1px solid #CBD5E1; border-radius: 8px;"_s);
        ferramentas = new FerramentasAoPassar(bolha, barra);
        c->addWidget(ferramentas, 0, Qt::AlignRight);
        // Makes the column taller than the 420 px window, so there is something to scroll.
        c->addSpacing(900);
        rolagem->setWidget(coluna);
        l->addWidget(rolagem);
        janela->show();
    }
    void TearDown() override {
        // The window goes before the clock: SetUp installs the manual clock before creating any
        // widget, so the widgets live entirely under it.
        janela.reset();
        relogio::RelogioManual::desinstalar();
    }
    // Qt hands Enter to its handlers as a QEnterEvent, so a plain QEvent of that type would be
    // cast to the wrong class. sendEvent delivers at once, without a turn of the event loop.
    static void enviar(QWidget* w, QEvent::Type tipo) {
        if (tipo == QEvent::Enter) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(w, &e);
        } else {
            QEvent e(tipo);
            QCoreApplication::sendEvent(w, &e);
        }
    }
    std::unique_ptr<QWidget> janela;
    // This pointer and the next belong to the widget tree under janela and are dangling once
    // TearDown resets it.
    QScrollArea* rolagem = nullptr;
    FerramentasAoPassar* ferramentas = nullptr;
};

TEST_F(FerramentasNaLista, MovingFromTheBubbleToTheBarWithin180msKeepsIt) {
    enviar(ferramentas, QEvent::Enter);
    ASSERT_TRUE(ferramentas->mostrada());
    QWidget* barra = ferramentas->barra();
    // The bar is a child of the window, not of the scrolled column, so scrolling does not carry it
    // along and it has to be moved.
    EXPECT_EQ(barra->parentWidget(), janela.get());
    const QRect bolha = ferramentas->retangulo();
    // QRect::bottom() is the last row inside the rectangle, so 1 reaches the edge and 4 is the
    // gap.
    EXPECT_EQ(barra->geometry().bottom() + 1 + 4, bolha.top());
    EXPECT_EQ(barra->geometry().right(), bolha.right());
    apoio::salvarCaptura(janela.get(), u"ferramentas_ao_passar_claro"_s);

    enviar(ferramentas, QEvent::Leave);
    // 170 ms is within the 180 ms wait. Entering the bar has to cancel the hiding, or the 500 ms
    // that follow would complete it.
    relogio::RelogioManual::atual()->avancar(170);
    enviar(barra, QEvent::Enter);
    relogio::RelogioManual::atual()->avancar(500);
    EXPECT_TRUE(ferramentas->mostrada());
    // Leaving both hides it 180 ms later.
    enviar(barra, QEvent::Leave);
    relogio::RelogioManual::atual()->avancar(179);
    EXPECT_TRUE(ferramentas->mostrada());
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_FALSE(ferramentas->mostrada());
}

TEST_F(FerramentasNaLista, TheBarFollowsTheBubbleWithOneMeasurePerFrame) {
    enviar(ferramentas, QEvent::Enter);
    const int medidas = ferramentas->medidas();
    const int antes = ferramentas->barra()->y();
    for (int passo = 1; passo <= 5; ++passo)
        rolagem->verticalScrollBar()->setValue(passo * 10);
    // Five scroll steps in one turn measure nothing by themselves. The posted events then bring a
    // single measure, and the bar moves by the final 50 px in one go.
    EXPECT_EQ(ferramentas->medidas(), medidas);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ferramentas->medidas(), medidas + 1);
    EXPECT_EQ(ferramentas->barra()->y(), antes - 50);
}

} // namespace
