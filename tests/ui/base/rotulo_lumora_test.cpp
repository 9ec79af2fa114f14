/*
 * Checks a label that draws a brand word followed by a mode word, in light and dark themes. One
 * test compares the word and colours given for each mode with fixed values, then renders the label
 * to an image and counts pixels to see where the colour lands. The other asks which text parts fit
 * a given width and checks the order in which they are shortened. Drawing depends on the theme
 * applied to the whole process, so the helpers apply one before they build a widget.
 */
#include "ui/base/rotulo_lumora.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// How many pixels of the image have exactly this colour.
int pixelsDe(const QImage& imagem, QRgb cor) {
    // The match is exact, so blended pixels at the edge of a letter don't count, and the alpha
    // byte of the colour must be FF to match an opaque pixel.
    int n = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            n += imagem.pixel(x, y) == cor;
    return n;
}

QImage desenhar(ContextoVisual contexto, bool escuro) {
    // The theme comes first because it is shared by the process; the label is then built and drawn
    // under it.
    tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
    RotuloLumora r(contexto, 15);
    r.resize(r.sizeHint());
    // grab() renders the widget without showing it. RGB32 has no transparency, so pixel() returns
    // values of the form 0xFFRRGGBB, the same form as the expected colours.
    return r.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The three modes beside the words that precede them on the empty chat screen.
void capturar() {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget pagina;
        auto* coluna = new QVBoxLayout(&pagina);
        for (const ContextoVisual c :
             {ContextoVisual::zuSuporte, ContextoVisual::chatAgent, ContextoVisual::vibeCoding}) {
            auto* linha = new QHBoxLayout;
            linha->addWidget(new QLabel(u"Você está em"_qs));
            linha->addWidget(new RotuloLumora(c, 17));
            linha->addStretch();
            // The row's widgets were made without a parent; joining the page's layout gives them
            // to the page, which deletes them at the end of each pass.
            coluna->addLayout(linha);
        }
        auto* estreito = new RotuloLumora(ContextoVisual::chatAgent, 11);
        // Ten pixels less than the label asks for, so the picture also shows a shortened label.
        estreito->setFixedWidth(estreito->sizeHint().width() - 10);
        coluna->addWidget(estreito);
        pagina.setAutoFillBackground(true);
        pagina.resize(360, 150);
        apoio::salvarCaptura(&pagina, escuro ? u"rotulo_lumora_escuro"_qs : u"rotulo_lumora_claro"_qs);
    }
}

} // namespace

TEST(RotuloLumora, EachModeHasItsWordAndColourInBothThemes) {
    struct Caso {
        ContextoVisual contexto;
        const char* palavra;
        QRgb cor;
    };
    for (const Caso& c : {Caso{ContextoVisual::zuSuporte, "ZU", 0xFFDCFCE7},
                          Caso{ContextoVisual::chatAgent, "Chat", 0xFFFDE68A},
                          Caso{ContextoVisual::vibeCoding, "Code", 0xFFBFDBFE}}) {
        EXPECT_EQ(RotuloLumora::palavraDo(c.contexto), QString::fromLatin1(c.palavra));
        const RotuloLumora::Cores claro = RotuloLumora::coresDo(c.contexto, false);
        EXPECT_EQ(claro.fundo, QColor::fromRgb(c.cor)) << c.palavra;
        EXPECT_EQ(claro.palavra, QColor::fromRgb(0xFF1F2937)) << c.palavra;
        const RotuloLumora::Cores escuro = RotuloLumora::coresDo(c.contexto, true);
        EXPECT_EQ(escuro.palavra, QColor::fromRgb(c.cor)) << c.palavra;
        // rgb() drops the alpha, so this compares only the hue of the tint; its strength is
        // checked on its own just below.
        EXPECT_EQ(escuro.fundo.rgb(), c.cor) << c.palavra;
        EXPECT_NEAR(escuro.fundo.alphaF(), 0.28, 0.005) << c.palavra;

        // Drawn: the light theme fills the word's box with the mode colour; the dark one
        // only tints the box, and the colour is in the word's letters.
        const int noClaro = pixelsDe(desenhar(c.contexto, false), c.cor);
        const int noEscuro = pixelsDe(desenhar(c.contexto, true), c.cor);
        EXPECT_GT(noClaro, 100) << c.palavra;
        EXPECT_GT(noEscuro, 0) << c.palavra;
        // Guards against the dark theme filling the box: with 1000 matching pixels in light, dark
        // must have fewer than 500.
        EXPECT_LT(noEscuro, noClaro / 2) << c.palavra;
    }
    capturar();
}

TEST(RotuloLumora, ANarrowStripKeepsOneLineAndEndsInAnEllipsis) {
    // At its own size hint every mode shows whole, at every size the callers use.
    for (const ContextoVisual c :
         {ContextoVisual::zuSuporte, ContextoVisual::chatAgent, ContextoVisual::vibeCoding})
        for (const double tamanho : {11.0, 13.0, 15.0, 17.0}) {
            const RotuloLumora r(c, tamanho);
            const RotuloLumora::Partes inteiro = r.partesVisiveis(r.sizeHint().width());
            EXPECT_EQ(inteiro.marca, u"Lumora ");
            EXPECT_EQ(inteiro.modo, u' ' + RotuloLumora::palavraDo(c) + u' ') << tamanho;
        }
    RotuloLumora r(ContextoVisual::vibeCoding, 11);
    // Eight pixels short of the full width: the mode word gives way first and the brand stays
    // whole.
    const RotuloLumora::Partes cortado = r.partesVisiveis(r.sizeHint().width() - 8);
    EXPECT_EQ(cortado.marca, u"Lumora ");
    EXPECT_TRUE(cortado.modo.endsWith(u'…')) << cortado.modo.toStdString();
    // At 20 pixels not even the brand fits, so it takes the ellipsis itself and the mode part is
    // empty.
    const RotuloLumora::Partes estreito = r.partesVisiveis(20);
    EXPECT_TRUE(estreito.marca.endsWith(u'…')) << estreito.marca.toStdString();
    EXPECT_TRUE(estreito.modo.isEmpty());
}
