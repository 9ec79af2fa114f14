#include "main/inicio.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/bandeja.h"
#include "core/contador_icone.h"
#include "core/janela_secundaria.h"
#include "core/janelas_flutuantes.h"
#include "core/relogio.h"
#include "data/db.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
struct Inicio : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        janela_secundaria::_desmarcarParaTeste();
        Bandeja::instance()._reiniciarParaTeste();
        ContadorIcone::instance()._reiniciarParaTeste([](int, QString) -> QCoro::Task<> { co_return; });
    }
    void TearDown() override {
        if (janela) delete janela.data();
        Bandeja::instance()._reiniciarParaTeste();
        janela_secundaria::_desmarcarParaTeste();
    }
    QPointer<QWidget> janela;
};
} // namespace

TEST_F(Inicio, TheMainWindowShowsWithItsFrameAndWiresTheTray) {
    janela = inicio::iniciarJanela(modos::escolher({}));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), u"Chat Lumora IA");
    EXPECT_EQ(Bandeja::instance().janela(), janela->windowHandle());
    EXPECT_TRUE(JanelasFlutuantes::instance().iniciarCanalDoBanco) << "the database channel is plugged in";
    // Without a tray here, a close cannot hide the window away: it minimises.
    ASSERT_TRUE(apoio::girarAte([] { return Bandeja::instance().fecharNaBandeja != nullptr; }));
    janela->windowHandle()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->windowHandle()->windowStates() & Qt::WindowMinimized);
    janela->showNormal();
    apoio::salvarCaptura(janela, u"janela_principal"_qs);
}

TEST_F(Inicio, AHiddenStartWithoutATrayEndsMinimisedNotLost) {
    janela = inicio::iniciarJanela(modos::escolher({u"--segundo-plano"_qs}));
    EXPECT_FALSE(janela->isVisible());
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isVisible(); }));
    EXPECT_TRUE(janela->windowHandle()->windowStates() & Qt::WindowMinimized);
}

TEST_F(Inicio, AFloatingChatHasNoTrayAndLeavesWithTheMainProcess) {
    auto& relogio = relogio::RelogioManual::instalar();
    janela = inicio::iniciarJanela(
        modos::escolher({u"--lumora-floating-chat=c1"_qs, u"--lumora-parent-heartbeat=/nao/existe"_qs,
                         u"--lumora-db-port=7000"_qs, u"--lumora-db-token=t"_qs}));
    EXPECT_TRUE(janela_secundaria::janelaSecundaria());
    EXPECT_TRUE(Db::instance().ehLeitor()) << "its database writes go to the main process";
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(Bandeja::instance().janela(), nullptr);
    QCoreApplication::processEvents();
    relogio.avancar(3'000); // the heartbeat cannot be read: the main process is gone
    ASSERT_TRUE(apoio::girarAte([&] { return !janela; }));
    relogio::RelogioManual::desinstalar();
}
