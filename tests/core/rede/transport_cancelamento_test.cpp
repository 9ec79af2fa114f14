/*
 * Exercises a cancellation token that may hang from a parent. Cancelling runs the registered
 * listeners and resumes whoever awaits the token, and a parent hands its cancellation down to its
 * children. The listener count makes that link visible, so the tests watch it fall when the parent
 * fires, a child is cancelled or a child is dropped.
 */
#include "core/rede/transport_cancelamento.h"

#include "apoio/tarefa.h"

#include <gtest/gtest.h>

namespace {

TEST(CancelamentoDaResposta, ParentCancelsEveryLiveChildOnce) {
    auto pai = CancelamentoDaResposta::criar();
    auto a = CancelamentoDaResposta::criar(pai);
    auto b = CancelamentoDaResposta::criar(pai);
    int vezesA = 0, vezesB = 0;
    a->ouvir([&] { ++vezesA; });
    b->ouvir([&] { ++vezesB; });
    pai->cancelar();
    pai->cancelar();
    EXPECT_TRUE(a->cancelado());
    EXPECT_TRUE(b->cancelado());
    EXPECT_EQ(vezesA, 1);
    EXPECT_EQ(vezesB, 1);
    EXPECT_EQ(pai->ouvintes(), 0);
}

TEST(CancelamentoDaResposta, ChildOfCancelledParentIsBornCancelled) {
    auto pai = CancelamentoDaResposta::criar();
    pai->cancelar();
    auto filho = CancelamentoDaResposta::criar(pai);
    EXPECT_TRUE(filho->cancelado());
    apoio::aguardar(filho->aguardar(), 1000); // resumes at once
}

TEST(CancelamentoDaResposta, CancellingAChildLeavesTheParentLiveAndDropsItsListener) {
    auto pai = CancelamentoDaResposta::criar();
    auto filho = CancelamentoDaResposta::criar(pai);
    auto outro = CancelamentoDaResposta::criar(pai);
    // Each child is tied to the parent by one listener, hence 2 for two children.
    EXPECT_EQ(pai->ouvintes(), 2);
    filho->cancelar();
    EXPECT_FALSE(pai->cancelado());
    EXPECT_FALSE(outro->cancelado());
    EXPECT_EQ(pai->ouvintes(), 1);
    outro.reset(); // a dropped child leaves no listener behind
    EXPECT_EQ(pai->ouvintes(), 0);
}

TEST(CancelamentoDaResposta, ListenersRunInOrderAndAThrowStopsTheRest) {
    auto c = CancelamentoDaResposta::criar();
    QStringList ordem;
    c->ouvir([&] { ordem << "1"; });
    const auto id = c->ouvir([&] { ordem << "removido"; });
    c->ouvir([&] {
        ordem << "2";
        throw std::runtime_error("falhou");
    });
    c->ouvir([&] { ordem << "3"; });
    c->deixarDeOuvir(id);
    EXPECT_THROW(c->cancelar(), std::runtime_error);
    EXPECT_EQ(ordem, (QStringList{"1", "2"}));
    // The token counts as cancelled even though a listener threw halfway through the run.
    EXPECT_TRUE(c->cancelado());
    c->cancelar(); // stays cancelled, nothing more runs
    EXPECT_EQ(ordem.size(), 2);
}

TEST(CancelamentoDaResposta, WaitersResumeWhenCancelled) {
    auto c = CancelamentoDaResposta::criar();
    bool acordou = false;
    // The lambda stays in a named local because its coroutine reads the captures through the
    // closure, which must outlive the suspension.
    auto esperar = [&]() -> QCoro::Task<> {
        co_await c->aguardar();
        acordou = true;
    };
    auto espera = esperar();
    // Gives a waiter that resumed too early the chance to show itself before the flag is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(acordou);
    c->cancelar();
    apoio::aguardar(std::move(espera), 1000);
    EXPECT_TRUE(acordou);
}

} // namespace
