#include "plataforma/recursos.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {
// Drawn in `cor`, give or take the rounding of an edge's partial cover.
bool naCor(const QColor& c, const QColor& cor) {
    return std::abs(c.red() - cor.red()) <= 3 && std::abs(c.green() - cor.green()) <= 3 &&
           std::abs(c.blue() - cor.blue()) <= 3;
}
} // namespace

// The interface icons are drawn from their art at the size shown, once each: an icon shown
// at one size holds that one picture, not a picture of every size it could be asked for.
TEST(IconesDaInterface, DrawEachSizeWhenFirstShownInTheirColour) {
    const QColor cor(0xD0, 0x20, 0x30);
    QIcon icone = recursos::iconeDaInterface(u"adicionar"_qs, cor);
    ASSERT_FALSE(icone.isNull());
    EXPECT_TRUE(icone.availableSizes().isEmpty()) << "nothing is drawn before it is shown";
    EXPECT_TRUE(recursos::iconeDaInterface(u"nao-existe"_qs, cor).isNull());

    for (const int lado : {16, 18, 20}) {
        const QPixmap pm = icone.pixmap(lado, lado);
        ASSERT_EQ(pm.size(), QSize(lado, lado));
        // The plus sign's strokes cross at the centre, in the colour asked.
        const QColor centro = pm.toImage().pixelColor(lado / 2, lado / 2);
        EXPECT_GT(centro.alpha(), 200) << lado;
        EXPECT_TRUE(naCor(centro, cor)) << lado << ": " << qPrintable(centro.name());
        EXPECT_EQ(pm.toImage().pixelColor(0, 0).alpha(), 0) << lado;
    }
    // A size asked again is the same picture; the same icon and colour is the same icon.
    EXPECT_EQ(icone.pixmap(16, 16).cacheKey(), icone.pixmap(16, 16).cacheKey());
    EXPECT_EQ(recursos::iconeDaInterface(u"adicionar"_qs, cor).cacheKey(), icone.cacheKey());
    QList<QSize> tamanhos = icone.availableSizes();
    std::sort(tamanhos.begin(), tamanhos.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(tamanhos, (QList<QSize>{{16, 16}, {18, 18}, {20, 20}}));

    // Painted into a rectangle, it fills it at that rectangle's size.
    QImage alvo(24, 24, QImage::Format_ARGB32_Premultiplied);
    alvo.fill(Qt::transparent);
    {
        QPainter p(&alvo);
        icone.paint(&p, QRect(0, 0, 24, 24));
    }
    EXPECT_TRUE(naCor(alvo.pixelColor(12, 12), cor));
    EXPECT_EQ(icone.availableSizes().size(), 4);

    // Disabled, it is drawn as the style draws disabled pictures: not in the colour asked.
    const QImage apagado = icone.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    ASSERT_EQ(apagado.size(), QSize(16, 16));
    EXPECT_GT(apagado.pixelColor(8, 8).alpha(), 0);
    EXPECT_FALSE(naCor(apagado.pixelColor(8, 8), cor));
}
