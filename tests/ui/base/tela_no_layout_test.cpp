/*
 * Checks how a screen is opened: as a page on a navigator when hosting is off, or inside an area
 * of the main layout when it is on. abrirTela() takes the shared screens object, which records the
 * current screen and announces changes, while a stage object shows the matching area with a
 * navigator of its own. The tests follow an opening through to replacement, going back and
 * closing. Areas are removed by deferred deletion, so the event queue must run before their
 * absence can be checked.
 */
#include "ui/base/tela_no_layout.h"

#include "apoio/tarefa.h"
#include "ui/base/navegador.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

class TelasTest : public ::testing::Test {
protected:
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static std::function<QWidget*()> rotulo(const QString& t) {
        // The title is captured by value, so the factory stays valid after the caller's string is
        // gone, and each call makes a new label.
        return [t] { return new QLabel(t); };
    }
    // The cases' own screens; what a case leaves to be deleted later goes in TearDown, while
    // they still stand.
    TelasNoLayout telas;
};

} // namespace

TEST_F(TelasTest, WithoutHostingScreensArePagesAndWithoutANavigatorNothingHappens) {
    QSignalSpy avisos(&telas, &TelasNoLayout::mudou);
    // Neither an origin widget nor a navigator is given, so there is nowhere to push: no current
    // screen and no notice.
    tela_no_layout::abrirTela(nullptr, u"ajustes"_qs, rotulo(u"Ajustes"_qs), DestinoDoTrilho::ajustes,
                              nullptr, telas);
    EXPECT_FALSE(telas.atual());
    EXPECT_EQ(avisos.count(), 0);

    Navegador nav(nullptr, false);
    nav.definirInicio(new QLabel(u"início"_qs));
    auto* dentro = new QLabel(u"uma página"_qs);
    nav.empurrar(dentro);
    tela_no_layout::abrirTela(dentro, u"ajustes"_qs, rotulo(u"Ajustes"_qs), DestinoDoTrilho::ajustes, nullptr,
                              telas);
    // Three pages: the start page, the one pushed by hand and the new screen, found by starting
    // from a widget inside the navigator.
    EXPECT_EQ(nav.count(), 3) << "pushed on the nearest navigator";
    EXPECT_EQ(nav.paginaAtual()->objectName(), u"ajustes");
    EXPECT_FALSE(telas.atual());
}

TEST_F(TelasTest, HostingPopsToTheFirstPageReplacesScreensAndClosesOnce) {
    QWidget janela;
    auto* nav = new Navegador(nullptr, false);
    nav->definirInicio(new QLabel(u"chat"_qs));
    PalcoDasTelas palco(nav, &janela, telas);
    // Hosting is switched on only once the stage exists, so that openings have a place to appear.
    telas.definirHospeda(true);
    nav->empurrar(new QLabel(u"diálogo"_qs));
    QSignalSpy avisos(&telas, &TelasNoLayout::mudou);

    EXPECT_EQ(telas.destinoDestacado(), DestinoDoTrilho::inicio);
    tela_no_layout::abrirTela(nav->paginaAtual(), u"ajustes"_qs, rotulo(u"Ajustes"_qs),
                              DestinoDoTrilho::ajustes, nullptr, telas);
    EXPECT_EQ(nav->count(), 1) << "the page over the main one is closed first";
    ASSERT_TRUE(telas.atual());
    EXPECT_EQ(telas.atual()->id, u"ajustes");
    EXPECT_EQ(telas.destinoDestacado(), DestinoDoTrilho::ajustes);
    ASSERT_TRUE(palco.area());
    EXPECT_TRUE(palco.area()->findChild<QLabel*>(u"tela-no-layout-ajustes"_qs));
    // Kept to show that replacing a screen counts as a new opening: the number must grow by
    // exactly one.
    const int primeira = telas.geracao();

    tela_no_layout::abrirTela(nullptr, u"biblioteca"_qs, rotulo(u"Biblioteca"_qs), std::nullopt, nav, telas);
    EXPECT_EQ(telas.geracao(), primeira + 1);
    EXPECT_EQ(telas.destinoDestacado(), std::nullopt) << "a screen without a rail destination";
    ASSERT_TRUE(palco.area());
    EXPECT_TRUE(palco.area()->findChild<QLabel*>(u"tela-no-layout-biblioteca"_qs));
    EXPECT_EQ(telas.navegador(), palco.area()->navegador());

    // Drops the notices from the two openings, so the count below covers only the closings.
    avisos.clear();
    telas.fechar();
    telas.fechar();
    EXPECT_EQ(avisos.count(), 1) << "closing twice notifies once";
    EXPECT_FALSE(telas.voltar()) << "no screen: the caller pops its own navigator";
    // Runs the pending deferred deletions at once; the area is expected to be gone only after
    // that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(palco.area(), nullptr);
    telas.definirHospeda(false);
}

TEST_F(TelasTest, BackPopsNestedPagesFirstThenClosesTheScreen) {
    QWidget janela;
    PalcoDasTelas palco(new QLabel(u"chat"_qs), &janela, telas);
    telas.definirHospeda(true);
    tela_no_layout::abrirTela(nullptr, u"aprender"_qs, rotulo(u"Aprender"_qs), std::nullopt, nullptr, telas);
    ASSERT_TRUE(palco.area());
    Navegador* dentro = palco.area()->navegador();
    // The area's navigator holds a base page under the screen, so popping the screen uncovers the
    // base, and that is how going back closes the area.
    ASSERT_EQ(dentro->count(), 2);
    EXPECT_EQ(dentro->widget(0)->objectName(), u"/fundo-da-area");
    EXPECT_EQ(dentro->widget(1)->objectName(), u"/tela/aprender");
    dentro->empurrar(new QLabel(u"artigo"_qs));

    // Three pages are stacked here, so this pops the article and leaves the screen in place over
    // the base.
    EXPECT_TRUE(telas.voltar());
    QCoreApplication::processEvents();
    EXPECT_EQ(dentro->count(), 2);
    EXPECT_TRUE(telas.atual()) << "a page inside the area went first";

    EXPECT_TRUE(telas.voltar());
    // The close follows the pop through the event loop, so the test spins events until it happens
    // instead of checking at once.
    ASSERT_TRUE(apoio::girarAte([&] { return !telas.atual(); }));

    // An area replaced by a newer opening closes nothing when its base shows again.
    tela_no_layout::abrirTela(nullptr, u"a"_qs, rotulo(u"A"_qs), std::nullopt, nullptr, telas);
    // A guarded pointer, because opening the next screen may delete this navigator; it then
    // becomes null and the step back is skipped.
    QPointer<Navegador> velho = palco.area()->navegador();
    tela_no_layout::abrirTela(nullptr, u"b"_qs, rotulo(u"B"_qs), std::nullopt, nullptr, telas);
    if (velho) velho->voltar();
    // Events are run twice so that a close queued by the old area would have had its turn before
    // the check that the newer screen is still there.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(telas.atual());
    EXPECT_EQ(telas.atual()->id, u"b");
    telas.definirHospeda(false);
}
