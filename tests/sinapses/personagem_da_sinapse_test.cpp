// The simple mascot looks drawn for each mood and gaze, and the sprite frame picked from a
// sheet, checked on the pixels they draw.

#include "sinapses/personagem_da_sinapse.h"

#include "apoio/captura.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using H = HumorDaSinapse;

const QColor kCorpo(0x65, 0x74, 0xCF);

QImage desenhar(PersonagemDaSinapse p, QSize tamanho = QSize(128, 128)) {
    QImage img(tamanho, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter pintor(&img);
    p.paint(pintor, tamanho);
    return img;
}

PersonagemDaSinapse personagem(H humor, QPointF olhar = {}, QString forma = u"bolinha"_s) {
    return {std::move(forma), kCorpo, humor, olhar};
}

// Whether the pixel shows a feature (dark) rather than the body.
bool traco(const QImage& img, int x, int y) {
    return QColor(img.pixel(x, y)).lightness() < 80;
}

TEST(PersonagemDaSinapseTest, EyesOpenCloseAndWinkByMood) {
    const struct {
        H humor;
        bool esquerdo, direito;
    } casos[] = {
        {H::neutro, true, true},     {H::piscando, false, true},   {H::rindo, false, false},
        {H::dormindo, false, false}, {H::bocejando, false, false}, {H::descansando, false, false},
        {H::surpreso, true, true},
    };
    for (const auto& c : casos) {
        const QImage img = desenhar(personagem(c.humor));
        // 3 below the eye line: inside an open eye (10 high), clear of a closed one (a line).
        EXPECT_EQ(traco(img, 48, 63), c.esquerdo) << humor_da_sinapse::nome(c.humor).toStdString();
        EXPECT_EQ(traco(img, 80, 63), c.direito) << humor_da_sinapse::nome(c.humor).toStdString();
    }
}

TEST(PersonagemDaSinapseTest, TheGazeIsClampedAndClosedEyesIgnoreIt) {
    EXPECT_EQ(desenhar(personagem(H::neutro, {5, -5})), desenhar(personagem(H::neutro, {1, -1})));
    EXPECT_NE(desenhar(personagem(H::neutro, {1, -1})), desenhar(personagem(H::neutro)));
    // Shifted 3 right and 2 up: the eye's right edge moves from 51.5 to 54.5.
    const QImage olhando = desenhar(personagem(H::neutro, {1, -1}));
    EXPECT_TRUE(traco(olhando, 53, 58));
    EXPECT_FALSE(traco(desenhar(personagem(H::neutro)), 53, 58));
    EXPECT_EQ(desenhar(personagem(H::dormindo, {1, -1})), desenhar(personagem(H::dormindo)));
}

TEST(PersonagemDaSinapseTest, BrowsCheeksAndMouthsShowTheMood) {
    const QImage neutro = desenhar(personagem(H::neutro));
    // Cheeks are pink: redder than the body there.
    for (H h : {H::timido, H::acolhedor})
        EXPECT_GT(QColor(desenhar(personagem(h)).pixel(38, 74)).red(), QColor(neutro.pixel(38, 74)).red());
    EXPECT_EQ(QColor(desenhar(personagem(H::feliz)).pixel(38, 74)), QColor(neutro.pixel(38, 74)));
    // Worried brows: the inner end high (47), the outer low (51); angry the other way.
    const QImage preocupado = desenhar(personagem(H::preocupado));
    const QImage bravo = desenhar(personagem(H::bravo));
    EXPECT_TRUE(traco(preocupado, 53, 47));
    EXPECT_FALSE(traco(preocupado, 53, 51));
    EXPECT_TRUE(traco(bravo, 53, 51));
    EXPECT_FALSE(traco(neutro, 53, 47));
    // The laughing mouth is filled; the smile is an outline; the frown opens down.
    EXPECT_TRUE(traco(desenhar(personagem(H::rindo)), 64, 88));
    EXPECT_FALSE(traco(neutro, 64, 82));
    EXPECT_TRUE(traco(neutro, 64, 87));
    EXPECT_TRUE(traco(preocupado, 64, 82));
    // The yawn is a wider ring than the thinking one.
    EXPECT_TRUE(traco(desenhar(personagem(H::bocejando)), 55, 81));
    EXPECT_FALSE(traco(desenhar(personagem(H::pensando)), 55, 81));
}

TEST(PersonagemDaSinapseTest, ShapesScaleAndUnknownOnesAreTheEllipse) {
    EXPECT_EQ(desenhar(personagem(H::neutro, {}, u"qualquer"_s)), desenhar(personagem(H::neutro)));
    for (const QString forma : {u"gota"_s, u"estrela"_s, u"fantasminha"_s, u"bloco"_s, u"nuvem"_s})
        EXPECT_NE(desenhar(personagem(H::neutro, {}, forma)), desenhar(personagem(H::neutro)))
            << forma.toStdString();
    // The star's top point is at (64, 12); the ellipse starts at 18.
    EXPECT_GT(qAlpha(desenhar(personagem(H::neutro, {}, u"estrela"_s)).pixel(64, 14)), 200);
    EXPECT_EQ(qAlpha(desenhar(personagem(H::neutro)).pixel(64, 14)), 0);
    // Twice the canvas is the same drawing twice as large.
    const QImage grande = desenhar(personagem(H::surpreso), QSize(256, 256));
    const QImage pequeno = desenhar(personagem(H::surpreso));
    for (const QPoint p : {QPoint(48, 63), QPoint(64, 81), QPoint(64, 30), QPoint(20, 20)})
        EXPECT_EQ(traco(grande, 2 * p.x(), 2 * p.y()), traco(pequeno, p.x(), p.y())) << p.x() << "," << p.y();
    // A wide canvas stretches it: the eyes sit at 48/128 and 80/128 of the width.
    const QImage largo = desenhar(personagem(H::neutro), QSize(256, 128));
    EXPECT_TRUE(traco(largo, 96, 63));
    EXPECT_TRUE(traco(largo, 160, 63));

    PersonagemDaSinapse a = personagem(H::neutro);
    EXPECT_FALSE(a.shouldRepaint(a));
    for (auto mudar : std::initializer_list<void (*)(PersonagemDaSinapse&)>{
             [](PersonagemDaSinapse& p) { p.humor = H::feliz; },
             [](PersonagemDaSinapse& p) {
                 p.olhar = {0.5, 0};
             },
             [](PersonagemDaSinapse& p) { p.cor = Qt::red; },
             [](PersonagemDaSinapse& p) { p.forma = u"gota"_s; }}) {
        PersonagemDaSinapse b = a;
        mudar(b);
        EXPECT_TRUE(b.shouldRepaint(a));
    }

    // Every mood, for a person to look at.
    QImage todos(8 * 96, 3 * 96, QImage::Format_ARGB32_Premultiplied);
    todos.fill(Qt::white);
    QPainter pintor(&todos);
    for (int i = 0; i <= int(H::bocejando); ++i) {
        pintor.save();
        pintor.translate((i % 8) * 96, (i / 8) * 96);
        personagem(H(i), {}, i % 2 ? u"gota"_s : u"bolinha"_s).paint(pintor, QSizeF(96, 96));
        pintor.restore();
    }
    pintor.end();
    apoio::salvarCaptura(todos, u"personagem_da_sinapse_humores"_s);
}

TEST(QuadroDaSinapseTest, TheFrameIsColumnByModuloAndRowByDivision) {
    // A sheet of 6 × 3 frames of 10 px, each frame its own colour.
    QImage folha(60, 30, QImage::Format_ARGB32);
    for (int linha = 0; linha < 3; ++linha)
        for (int coluna = 0; coluna < 6; ++coluna)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    folha.setPixel(coluna * 10 + x, linha * 10 + y, qRgb(coluna * 40, linha * 100, 7));
    const QuadroDaSinapse q{folha, 13, 6, 10};
    EXPECT_EQ(q.origem(), QRect(10, 20, 10, 10));
    QImage tela(40, 40, QImage::Format_ARGB32);
    tela.fill(Qt::black);
    QPainter pintor(&tela);
    q.paint(pintor, QSizeF(40, 40));
    pintor.end();
    EXPECT_EQ(tela.pixel(20, 20), qRgb(40, 200, 7));
    EXPECT_EQ(tela.pixel(1, 38), qRgb(40, 200, 7));
    EXPECT_EQ((QuadroDaSinapse{folha, 5, 0, 10}.origem()), QRect(0, 50, 10, 10)); // a count below 1 is 1

    EXPECT_FALSE(q.shouldRepaint(q));
    EXPECT_TRUE((QuadroDaSinapse{folha, 12, 6, 10}.shouldRepaint(q)));
    EXPECT_TRUE((QuadroDaSinapse{folha.copy(), 13, 6, 10}.shouldRepaint(q)));
}

} // namespace
