#include "ui/navegacao/geometria_janela_desktop.h"

#include "core/base/erros.h"

#include <gtest/gtest.h>

#include <limits>

TEST(GeometriaJanela, PullsTheWindowOntoTheScreenItOverlapsMost) {
    using geometria_janela_desktop::limitarJanelaRestaurada;
    const QList<QRectF> telas{QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
    struct Caso {
        const char* nome;
        QRectF desejado, reserva, esperado;
    };
    const QRectF reserva(100, 100, 800, 600);
    const Caso casos[] = {
        {"inteira", QRectF(100, 100, 800, 600), reserva, QRectF(100, 100, 800, 600)},
        {"passa da borda de baixo", QRectF(1000, 900, 800, 600), reserva, QRectF(1000, 480, 800, 600)},
        {"na segunda tela", QRectF(2000, 50, 900, 700), reserva, QRectF(2000, 50, 900, 700)},
        {"maior que a tela", QRectF(1900, -50, 3000, 2000), reserva, QRectF(1920, 0, 1280, 1024)},
        {"tela que sumiu: a do centro da reserva", QRectF(5000, 5000, 800, 600), reserva,
         QRectF(1120, 480, 800, 600)},
        {"centro da reserva fora: a que mais a cobre", QRectF(5000, 5000, 800, 600),
         QRectF(3000, 900, 400, 400), QRectF(2400, 424, 800, 600)},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(limitarJanelaRestaurada(c.desejado, telas, c.reserva), c.esperado) << c.nome;
}

TEST(GeometriaJanela, RefusesBadRectanglesAndNoScreens) {
    using geometria_janela_desktop::limitarJanelaRestaurada;
    const QRectF ok(0, 0, 10, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(limitarJanelaRestaurada(QRectF(0, 0, 0, 10), {ok}, ok), ErroDeArgumento);
    EXPECT_THROW(limitarJanelaRestaurada(QRectF(nan, 0, 10, 10), {ok}, ok), ErroDeArgumento);
    EXPECT_THROW(limitarJanelaRestaurada(ok, {}, ok), ErroDeArgumento);
}
