/*
 * Checks a notice widget against the per-conversation notice held in the central state. It stays
 * hidden without a conversation or with one that has no notice, shows the stored text for its own,
 * and a click on its close button clears the state's entry and hides it.
 */
#include "ui/chat/aviso_do_motor.h"

#include "apoio/captura.h"
#include "apoio/raiz_nova.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct AvisoDoMotorUi : ::testing::Test {
    void SetUp() override { apoio::raizNova(); }
    void TearDown() override { apoio::raizNova(); }
};

TEST_F(AvisoDoMotorUi, ShowsTheNoticeUntilDismissed) {
    AppState& estado = AppState::instance();
    const QString texto = u"IA local desligada — continuando no Lumora."_qs;
    estado.ajustes().mostrarAvisoDoMotor(u"c1"_qs, texto);

    // The notice was stored before either widget is built, so both must settle their visibility
    // from the state already there, not from a later change.
    AvisoDoMotorDaConversa semConversa(std::nullopt);
    EXPECT_TRUE(semConversa.isHidden());

    AvisoDoMotorDaConversa aviso(u"c1"_qs);
    aviso.resize(520, 56);
    aviso.show();
    EXPECT_TRUE(aviso.isVisible());
    EXPECT_EQ(aviso.texto()->text(), texto);
    EXPECT_EQ(aviso.botaoFechar()->toolTip(), u"Fechar"_qs);
    apoio::salvarCaptura(&aviso, u"aviso_do_motor"_qs);

    // Another conversation's notice is not this one's.
    aviso.definirConversa(u"c2"_qs);
    EXPECT_FALSE(aviso.isVisible());
    aviso.definirConversa(u"c1"_qs);
    EXPECT_TRUE(aviso.isVisible());

    QTest::mouseClick(aviso.botaoFechar(), Qt::LeftButton);
    EXPECT_FALSE(estado.ajustes().avisoDoMotor(u"c1"_qs));
    EXPECT_FALSE(aviso.isVisible()) << "rebuilt when the state notified";
}

} // namespace
