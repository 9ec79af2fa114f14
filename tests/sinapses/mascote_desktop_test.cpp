#include "sinapses/mascote_desktop.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/painel_da_sinapse.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class MascoteDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        CanalDeMetodos::reiniciarParaTeste();
        ASSERT_TRUE(pasta.isValid());
        painel.registrarCanal();
    }
    void TearDown() override { CanalDeMetodos::reiniciarParaTeste(); }
    QString estado(const QByteArray& conteudo) {
        QFile f(pasta.filePath(u"estado.json"_s));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return f.fileName();
    }
    QTemporaryDir pasta;
    PainelDaSinapse painel;
};

} // namespace

TEST_F(MascoteDesktopTest, TheMascotShowsItselfInTheHostPanelClickableOnTheFigureOnly) {
    QWidget* janela = apoio::aguardar(mascote_desktop::iniciarJanelaDoMascote(estado("{}"), &painel));
    EXPECT_EQ(janela, &painel);
    EXPECT_TRUE(painel.isVisible());
    EXPECT_EQ(painel.size(), QSize(168, 280));
    // The figure, 96 px, centred at the bottom.
    EXPECT_EQ(painel.regiaoEntrada(), QList<QRectF>{QRectF(36, 184, 96, 96)});
    EXPECT_FALSE(painel.windowFlags().testFlag(Qt::WindowTransparentForInput));
    apoio::salvarCaptura(&painel, u"painel_da_sinapse"_s);
}

TEST_F(MascoteDesktopTest, AnUnreadableStateShowsNothing) {
    for (const QByteArray& conteudo : {QByteArray("[1]"), QByteArray("{")}) {
        EXPECT_THROW(apoio::aguardar(mascote_desktop::iniciarJanelaDoMascote(estado(conteudo), &painel)),
                     ErroDeEstado);
    }
    EXPECT_THROW(apoio::aguardar(
                     mascote_desktop::iniciarJanelaDoMascote(pasta.filePath(u"nao-existe.json"_s), &painel)),
                 ErroDeEstado);
    EXPECT_FALSE(painel.isVisible());
}
