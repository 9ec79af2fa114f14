/*
 * Checks the three pulsing dots of a conversation: their opacity over a cycle, the painted result,
 * and when the animation runs. The static function opacidade is tested as plain arithmetic, while
 * pausing and resuming are driven through the shared reduced motion service and by hiding the
 * widget. That service and the theme outlive a test, so the fixture resets the service around
 * every test and restores the light theme afterwards.
 */
#include "ui/base/pontos_da_conversa.h"

#include "apoio/captura.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QImage>
#include <QVariantAnimation>
#include <cmath>

#include <gtest/gtest.h>

namespace {

class Pontos : public ::testing::Test {
protected:
    void SetUp() override { apoio::refazerMovimentoReduzido(); }
    void TearDown() override {
        apoio::refazerMovimentoReduzido();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Dividing a whole number by 1000 gives the same double as the three-decimal literal, so
    // results can be compared with EXPECT_EQ.
    static double arredondado(double v) { return std::round(v * 1000) / 1000; }
};

} // namespace

TEST_F(Pontos, StillDotsStandAtTheOpacitiesOfTheStart) {
    servicos::movimentoReduzido().definir(true);
    PontosDaConversa pontos;
    pontos.show();
    EXPECT_FALSE(pontos.animando());
    EXPECT_EQ(pontos.valor(), 0.0);
    // The values fit 0.35 + 0.65 * (1 + sin(-0.8 * i)) / 2. For i = 1 the sine is about -0.717,
    // which gives 0.442; for i = 2 it is close to -1, the bottom of the range.
    EXPECT_EQ(arredondado(PontosDaConversa::opacidade(0, pontos.valor())), 0.675);
    EXPECT_EQ(arredondado(PontosDaConversa::opacidade(1, pontos.valor())), 0.442);
    EXPECT_EQ(arredondado(PontosDaConversa::opacidade(2, pontos.valor())), 0.350);
    EXPECT_EQ(pontos.sizeHint(), QSize(27, 5));

    // What is drawn follows: the left dot stands out most from the background.
    const QImage imagem = pontos.grab().toImage();
    const int fundo = qGray(imagem.pixel(0, 0));
    const auto contraste = [&](int i) {
        // The 27 px width gives each dot 9 px, so the samples fall at x = 4, 13 and 22. The
        // absolute difference works on light and dark backgrounds.
        return std::abs(qGray(imagem.pixel(i * 9 + 4, imagem.height() / 2)) - fundo);
    };
    EXPECT_GT(contraste(0), contraste(1));
    EXPECT_GT(contraste(1), contraste(2));
    EXPECT_GT(contraste(2), 0);
}

TEST_F(Pontos, ACycleTakesOnePointOneSecondsAndEveryOpacityStaysInItsRange) {
    PontosDaConversa pontos;
    pontos.show();
    EXPECT_TRUE(pontos.animando());
    EXPECT_EQ(pontos.animacao()->duration(), 1100);
    EXPECT_EQ(pontos.animacao()->loopCount(), -1);
    for (int passo = 0; passo <= 100; ++passo) {
        const double t = passo / 100.0;
        for (int i = 0; i < 3; ++i) {
            const double o = PontosDaConversa::opacidade(i, t);
            EXPECT_GE(o, 0.35 - 1e-9);
            EXPECT_LE(o, 1.0 + 1e-9);
        }
    }
    // Each dot runs 0.8 radians behind the one on its left.
    const double atraso = 0.8 / (2 * M_PI);
    // Time counts in cycles, so 0.8 radians are about 0.127: dot 1 at 0.427 must match dot 0 at
    // 0.3.
    EXPECT_NEAR(PontosDaConversa::opacidade(1, 0.3 + atraso), PontosDaConversa::opacidade(0, 0.3), 1e-9);

    // The desktop asks for fewer animations: it stops where it is, and goes on from there.
    pontos.animacao()->setCurrentTime(400);
    const double antes = pontos.valor();
    servicos::movimentoReduzido().definir(true);
    EXPECT_FALSE(pontos.animando());
    EXPECT_DOUBLE_EQ(pontos.valor(), antes);
    servicos::movimentoReduzido().definir(false);
    EXPECT_TRUE(pontos.animando());
    // A stopped animation would start again from 0, so finding 400 shows it was held and resumed.
    // No event loop runs in between to advance it.
    EXPECT_EQ(pontos.animacao()->currentTime(), 400);

    // Hidden, it does not run.
    pontos.hide();
    EXPECT_FALSE(pontos.animando());
    pontos.show();
    EXPECT_TRUE(pontos.animando());
}

TEST_F(Pontos, Screenshots) {
    // Without motion the dots stay at their starting opacities, so the captures do not depend on
    // timing.
    servicos::movimentoReduzido().definir(true);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget fundo;
        fundo.setAttribute(Qt::WA_StyledBackground);
        fundo.setProperty("papel", QStringLiteral("pagina"));
        auto* linha = new QHBoxLayout(&fundo);
        linha->setContentsMargins(12, 10, 12, 10);
        linha->addWidget(new PontosDaConversa);
        fundo.show();
        const QString caminho = apoio::salvarCaptura(&fundo, escuro ? QStringLiteral("pontos_da_conversa_escuro")
                                                                    : QStringLiteral("pontos_da_conversa_claro"));
        // The dots are drawn: the row holds more than its background colour.
        const QImage imagem(caminho);
        // An empty row would hold a single colour; the dots add their own shades to it.
        EXPECT_GT(apoio::coresEm(imagem, imagem.rect()), 2);
    }
}
