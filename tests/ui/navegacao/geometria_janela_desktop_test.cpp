/*
 * Checks how a saved window rectangle is fitted to the usable screen areas. The first two tests
 * compare the returned rectangle with one worked out by hand, covering the choice of screen, the
 * cut in size and the shift back inside. The last feeds in bad input and expects an exception that
 * names the argument at fault.
 */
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
    // Its centre (500, 400) lies on the first screen, so a window that overlaps no screen lands
    // there.
    const QRectF reserva(100, 100, 800, 600);
    // Size is capped first, then position: a bottom edge at 1500 moves y to 1080 - 600 = 480. In
    // the last case the reserve's centre (3200, 1100) is on no screen, but the reserve overlaps
    // the second, giving x = 3200 - 800 and y = 1024 - 600. The size still comes from the desired
    // rectangle, not the 400 by 400 reserve.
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

TEST(GeometriaJanela, TooWideIsCutToTheAreaAtItsLeftEdgeAndTiesGoToTheFirst) {
    using geometria_janela_desktop::limitarJanelaRestaurada;
    const QRectF area(100, 0, 1440, 900);
    EXPECT_EQ(limitarJanelaRestaurada(QRectF(50, 10, 2000, 600), {area}, QRectF(200, 10, 400, 300)),
              QRectF(100, 10, 1440, 600));
    // Half on each of two equal displays: the first listed wins.
    const QList<QRectF> duas{QRectF(0, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};
    // Each display holds 200 x 300 of the window. The reserve lies on the second, yet does not
    // break the tie; x becomes 1000 - 400 = 600.
    EXPECT_EQ(limitarJanelaRestaurada(QRectF(800, 100, 400, 300), duas, QRectF(1200, 100, 10, 10)),
              QRectF(600, 100, 400, 300));
}

TEST(GeometriaJanela, RefusesBadRectanglesAndNoScreensNamingTheArgument) {
    using geometria_janela_desktop::ErroDeArgumentoNomeado;
    using geometria_janela_desktop::limitarJanelaRestaurada;
    const QRectF ok(0, 0, 10, 10);
    // Used as x with a positive width and height, so checking the size alone would miss it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* caso;
        QRectF desejada, reserva;
        QList<QRectF> areas;
        // The argument name the error must carry, which differs from this struct's field names.
        const char* nome;
        const char16_t* mensagem;
    } casos[] = {
        {"largura 0", QRectF(0, 0, 0, 10), ok, {ok}, "desejada", u"Retângulo finito e positivo obrigatório"},
        {"borda NaN",
         QRectF(nan, 0, 10, 10),
         ok,
         {ok},
         "desejada",
         u"Retângulo finito e positivo obrigatório"},
        {"reserva infinita",
         ok,
         QRectF(0, 0, inf, 10),
         {ok},
         "fallback",
         u"Retângulo finito e positivo obrigatório"},
        {"área negativa",
         ok,
         ok,
         {ok, QRectF(0, 0, 10, -5)},
         "areasUteis",
         u"Retângulo finito e positivo obrigatório"},
        {"sem áreas", ok, ok, {}, "areasUteis", u"Nenhuma área útil do SO"},
        {"retângulos antes da lista vazia",
         QRectF(0, 0, 0, 0),
         ok,
         {},
         "desejada",
         u"Retângulo finito e positivo obrigatório"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        try {
            limitarJanelaRestaurada(c.desejada, c.areas, c.reserva);
            // Reached only when nothing was thrown; it is non-fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << "não recusou";
        } catch (const ErroDeArgumentoNomeado& e) {
            EXPECT_EQ(e.nome(), QString::fromLatin1(c.nome));
            EXPECT_EQ(e.mensagem(), QString::fromUtf16(c.mensagem));
        }
    }
}
