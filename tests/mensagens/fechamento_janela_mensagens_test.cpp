/*
 * Checks that a protected window closes through one asynchronous action, however often and by
 * whatever route closing is asked for. proteger installs the guard on the native window,
 * comAtalhos adds the keyboard shortcut, and encerrar starts the closing or joins the one already
 * started. The tests need a running event loop, because the action runs after the event that asked
 * for it.
 */
#include "mensagens/janela/fechamento_janela_mensagens.h"

#include "apoio/tarefa.h"
#include "core/base/erros.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
struct Janela {
    QWidget w;
    Janela() {
        w.resize(300, 200);
        // Asking for the id creates the native window at once; without it windowHandle could still
        // be null.
        w.winId();
        w.show();
    }
    QWindow* handle() { return w.windowHandle(); }
};
} // namespace

TEST(FechamentoJanelaMensagens, CloseButtonAndCtrlWRunTheActionOnce) {
    Janela j;
    int acoes = 0;
    FechamentoJanelaMensagens guarda([&]() -> QCoro::Task<> {
        ++acoes;
        co_return;
    });
    guarda.proteger(j.handle());
    QWidget* raiz = guarda.comAtalhos(new QWidget(&j.w));
    raiz->show();
    QApplication::setActiveWindow(&j.w);
    // Shortcuts only reach an active window, so the key press must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j.w));

    QTest::keyClick(raiz, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(guarda.fechando());
    EXPECT_EQ(acoes, 0) << "the action runs after the current event";
    j.handle()->close();
    EXPECT_TRUE(j.w.isVisible()) << "the window does not vanish by itself";
    // Joins the closing begun by Ctrl+W instead of starting another, so its future also tells when
    // that one ends.
    const QFuture<void> a = guarda.encerrar();
    ASSERT_TRUE(apoio::girarAte([&] { return a.isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(acoes, 1);
    EXPECT_FALSE(guarda.instalado());
}

TEST(FechamentoJanelaMensagens, ClosingBeforeInstallingLeavesNothingInstalled) {
    Janela j;
    int acoes = 0;
    FechamentoJanelaMensagens guarda([&]() -> QCoro::Task<> {
        ++acoes;
        co_return;
    });
    // Closing comes first here, and the later proteger must then refuse to install.
    const QFuture<void> f = guarda.encerrar();
    guarda.proteger(j.handle());
    EXPECT_FALSE(guarda.instalado());
    guarda.soltar(); // not installed: nothing happens
    ASSERT_TRUE(apoio::girarAte([&] { return f.isFinished(); }));
    EXPECT_EQ(acoes, 1);
    // Never protected, the window closes on its own.
    j.handle()->close();
    EXPECT_FALSE(j.w.isVisible());
}

TEST(FechamentoJanelaMensagens, AFailedActionIsNotRetried) {
    int acoes = 0;
    FechamentoJanelaMensagens guarda([&]() -> QCoro::Task<> {
        ++acoes;
        throw std::runtime_error("não destruiu");
        // Never reached, but its presence is what makes the lambda a coroutine, so the exception
        // ends up in the returned task.
        co_return;
    });
    QFuture<void> primeira = guarda.encerrar();
    ASSERT_TRUE(apoio::girarAte([&] { return primeira.isFinished(); }));
    // The second request gets the result of the first, finished and with the same exception.
    QFuture<void> segunda = guarda.encerrar();
    EXPECT_TRUE(segunda.isFinished());
    EXPECT_THROW(segunda.waitForFinished(), std::runtime_error);
    EXPECT_EQ(acoes, 1);
}

TEST(FechamentoJanelaMensagens, InstallingTwiceOrWithoutAWindowChangesNothing) {
    Janela j;
    int acoes = 0;
    FechamentoJanelaMensagens guarda([&]() -> QCoro::Task<> {
        ++acoes;
        // The guard itself keeps the window open; the action has to hide it.
        j.w.hide();
        co_return;
    });
    EXPECT_THROW(guarda.proteger(nullptr), ErroDeEstado);
    EXPECT_FALSE(guarda.instalado());
    guarda.proteger(j.handle());
    guarda.proteger(j.handle());
    EXPECT_TRUE(guarda.instalado());
    // The close button twice, while installed: one action, and it is what hides the window.
    j.handle()->close();
    j.handle()->close();
    EXPECT_TRUE(j.w.isVisible());
    // Waits for both conditions, as the action only runs once the event loop turns.
    ASSERT_TRUE(apoio::girarAte([&] { return acoes == 1 && !j.w.isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(acoes, 1);
    // Closing for good: installing again does nothing.
    guarda.proteger(j.handle());
    EXPECT_FALSE(guarda.instalado());
}
