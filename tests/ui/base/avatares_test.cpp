/*
 * Checks two widgets by their outcome: the form an avatar takes for a given picture and name, and
 * the place a width-limited column gets in its window.
 */
#include "ui/base/avatares.h"
#include "ui/base/miolo.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AvatarUsuario, PictureLetterOrIcon) {
    tema::aplicar(tema::Modo::claro, 1.0);
    AvatarUsuario a(30);
    a.definir({}, QString());
    EXPECT_EQ(a.forma(), u"icone"_s);
    a.definir({}, u" ana"_s);
    EXPECT_EQ(a.forma(), u"letra"_s);
    EXPECT_EQ(a.letra(), u"A"_s);
    a.definir({}, u"   "_s);
    EXPECT_EQ(a.forma(), u"icone"_s);
    // This emoji takes two UTF-16 units, so the letter has to be a whole code point and not the
    // first QChar.
    a.definir({}, u"😀 feliz"_s);
    EXPECT_EQ(a.letra(), u"😀"_s);
    QImage foto(8, 8, QImage::Format_RGB32);
    foto.fill(Qt::red);
    // A picture wins over the name, which alone would give a letter.
    a.definir(foto, u"ana"_s);
    EXPECT_EQ(a.forma(), u"foto"_s);
    // Drawn: the picture fills the circle's middle.
    const QImage desenho = a.grab().toImage();
    EXPECT_EQ(desenho.pixelColor(desenho.width() / 2, desenho.height() / 2), QColor(Qt::red));
}

TEST(Miolo, CentresAndLimitsTheWidth) {
    // At 1400 the content stops at 860 and starts at (1400 - 860) / 2 = 270. At 700 it fills the
    // window from 0.
    const struct { int janela, largura; } casos[] = {{1400, 860}, {700, 700}};
    for (const auto& c : casos) {
        QWidget janela;
        auto* conteudo = new QLabel(u"conteúdo"_s);
        conteudo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* miolo = new Miolo(conteudo, 860, &janela);
        miolo->setGeometry(0, 0, c.janela, 600);
        janela.resize(c.janela, 600);
        janela.show();
        QApplication::processEvents();
        EXPECT_EQ(conteudo->width(), c.largura);
        EXPECT_EQ(conteudo->x(), (c.janela - c.largura) / 2);
    }
}

} // namespace
