/*
 * Checks the theme at three levels: the colours, fonts and style sheet computed by a theme object,
 * the theme applied to the whole application, and widgets that restyle themselves on a change
 * signal. The first tests build theme objects directly and leave the application alone. The later
 * ones call aplicar(), which changes state shared by the process, so they return to light mode
 * when they finish. Captures of a sample page are saved for viewing by eye, and the unread
 * counter's label and size limits are tested at the end.
 */
#include "ui/base/tema.h"

#include "apoio/captura.h"
#include "ui/base/componentes.h"
#include "ui/base/secao_de_estado.h"
#include "ui/navegacao/contador_de_nao_lidas.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(Tema, LightAndDarkCarryTheFixedSurfacesAndASchemeFromTheSeed) {
    // Both modes at text scale 1.0, built side by side so that they can be compared without
    // applying either.
    const tema::Tema claro(false, 1.0), escuro(true, 1.0);
    EXPECT_EQ(claro.cores().fundo, QColor(0xFFF7F8FB));
    EXPECT_EQ(escuro.cores().fundo, QColor(0xFF0E1117));
    EXPECT_EQ(claro.cores().barraDeApp, QColor(Qt::white));
    EXPECT_EQ(escuro.cores().barraDeApp, QColor(0xFF0E1117));
    EXPECT_EQ(claro.cores().campo, QColor(Qt::white));
    EXPECT_EQ(escuro.cores().dialogo, QColor(0xFF171B23));
    // The primary keeps the seed's hue: a blue, darker in light mode and lighter in dark.
    const QColor semente(tema::semente);
    // Hue runs from 0 to 1, so 0.05 allows a drift of about 18 degrees from the seed.
    EXPECT_NEAR(claro.cores().primaria.hueF(), semente.hueF(), 0.05);
    EXPECT_LT(claro.cores().primaria.lightnessF(), escuro.cores().primaria.lightnessF());
    // Focus and hover are translucent tints, so it is their alpha that is checked; focus is the
    // stronger of the two.
    EXPECT_NEAR(claro.cores().foco.alphaF(), 0.16, 0.01);
    EXPECT_NEAR(claro.cores().hover.alphaF(), 0.06, 0.01);
    // Text stays readable on its surface in both modes.
    for (const tema::Tema* t : {&claro, &escuro})
        EXPECT_GT(std::abs(t->cores().naSuperficie.lightnessF() - t->cores().fundo.lightnessF()), 0.6);
    // The first family is skipped and only the order of the fallbacks after it is fixed here.
    EXPECT_EQ(claro.familias().mid(1),
              (QStringList{u"Inter"_qs, u"Noto Sans"_qs, u"Segoe UI"_qs, u"Roboto"_qs}));
}

TEST(Tema, FontsFollowTheTextScaleAndTheStyleSheetTheRadii) {
    const tema::Tema normal(false, 1.0), grande(false, 1.3);
    // Compared as a ratio, so the test holds whatever the base point size is: a scale of 1.3 must
    // give a body font 1.3 times as large.
    EXPECT_NEAR(grande.fonte(tema::Papel::corpo).pointSizeF() / normal.fonte(tema::Papel::corpo).pointSizeF(),
                1.3, 0.01);
    EXPECT_EQ(normal.fonte(tema::Papel::tituloDaBarra).weight(), QFont::Bold);
    // The list subtitle is 11.5 against 14 for body text, a ratio of about 0.82.
    EXPECT_NEAR(normal.fonte(tema::Papel::subtituloDeLista).pointSizeF() /
                    normal.fonte(tema::Papel::corpo).pointSizeF(),
                11.5 / 14, 0.01);
    const QString qss = normal.folhaDeEstilo();
    EXPECT_TRUE(qss.contains(u"border-radius: 14px"_qs)); // fields and cards
    EXPECT_TRUE(qss.contains(u"border-radius: 16px"_qs)); // snack bars
    EXPECT_TRUE(qss.contains(u"border-radius: 12px"_qs)); // filled buttons
    EXPECT_EQ(tema::modoDeTexto(u"dark"_qs), tema::Modo::escuro);
    EXPECT_EQ(tema::modoDeTexto(u"light"_qs), tema::Modo::claro);
    // Text that is neither of the two known words falls back to following the system.
    EXPECT_EQ(tema::modoDeTexto(u"qualquer"_qs), tema::Modo::sistema);
}

namespace {
// One of each themed element, for looking at both modes.
QWidget* mostruario() {
    // Made without a parent, so the caller owns the page and everything in it.
    auto* w = new QWidget;
    w->setProperty("papel", u"pagina"_qs);
    // Lets a plain widget paint a background that comes from a style sheet.
    w->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
    col->setSpacing(tema::espaco::m);
    col->addWidget(componentes::rotulo(u"Título da página"_qs, "tituloDePagina"));
    col->addWidget(componentes::rotulo(u"Texto secundário explicando algo."_qs, "secundario"));
    auto* campo = new QLineEdit;
    campo->setPlaceholderText(u"Escreva uma mensagem"_qs);
    col->addWidget(campo);
    auto* cartao = new QFrame;
    cartao->setProperty("papel", u"cartao"_qs);
    auto* c = new QVBoxLayout(cartao);
    c->addWidget(componentes::rotulo(u"Cartão"_qs, "tituloDeLista"));
    c->addWidget(componentes::rotulo(u"Subtítulo do cartão"_qs, "subtituloDeLista"));
    col->addWidget(cartao);
    col->addWidget(componentes::divisor());
    auto* linha = new QHBoxLayout;
    linha->addWidget(componentes::botao(u"Cancelar"_qs));
    linha->addWidget(componentes::botao(u"Salvar"_qs, "preenchido"));
    linha->addWidget(componentes::botao(u"Apagar"_qs, "perigo"));
    linha->addWidget(new ContadorDeNaoLidas(7));
    // Above 99, so the picture shows the capped label beside a one-digit count and a compact one.
    linha->addWidget(new ContadorDeNaoLidas(150));
    linha->addWidget(new ContadorDeNaoLidas(3, true));
    linha->addStretch();
    col->addLayout(linha);
    w->resize(520, 360);
    return w;
}
} // namespace

// Code, paths and error details are drawn in a face the font database itself calls fixed
// pitch, whatever "monospace" resolves to on this machine (some resolve to a dual-width face).
TEST(Tema, TheMonospacedRoleUsesAFixedPitchFamily) {
    const QString familia = tema::familiaMonoespacada();
    ASSERT_FALSE(familia.isEmpty());
    EXPECT_TRUE(QFontDatabase::isFixedPitch(familia)) << familia.toStdString();
    // Checked only where that font is installed; on other machines the fixed-pitch test above is
    // the whole requirement.
    if (QFontDatabase::families().contains(u"DejaVu Sans Mono"_qs))
        EXPECT_EQ(familia, u"DejaVu Sans Mono"_qs) << "the face the deps install comes first";
    for (const bool escuro : {false, true}) {
        const QFont f = tema::Tema(escuro, 1.0).fonte(tema::Papel::monoespacado);
        EXPECT_EQ(f.family(), familia);
        // QFontInfo describes the font really matched, which can differ from the one asked for, so
        // a silent substitution by a proportional face fails here.
        EXPECT_TRUE(QFontInfo(f).fixedPitch()) << QFontInfo(f).family().toStdString();
        QLabel rotulo(u"iiii\nWWWW"_qs);
        rotulo.setFont(f);
        const QFontMetrics medidas(rotulo.font());
        // A narrow and a wide letter repeated four times must take the same width, which proves
        // the pitch by measurement and not only by what the database says.
        EXPECT_EQ(medidas.horizontalAdvance(u"iiii"_qs), medidas.horizontalAdvance(u"WWWW"_qs))
            << QFontInfo(f).family().toStdString();
    }
}

TEST(Tema, AppliedToTheApplicationInBothModes) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        EXPECT_EQ(tema::atual().escuro(), escuro);
        // The palette must change along with the style sheet, so that whatever paints from the
        // palette matches the theme.
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), tema::atual().cores().fundo);
        // The page has no parent, so the pointer deletes it at the end of each pass, before the
        // next theme is applied.
        std::unique_ptr<QWidget> w(mostruario());
        w->show();
        apoio::salvarCaptura(w.get(), escuro ? u"tema_escuro"_qs : u"tema_claro"_qs);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// A piece built with a change signal of its own takes the new theme's colours when that
// signal fires, and not when the process's does: a test or a second window hands its own.
TEST(Tema, APieceFollowsTheChangeSignalItWasGiven) {
    struct Caso {
        const char* nome;
        // Builds the piece on `avisos` and answers what its look is now.
        std::function<std::function<QString()>(tema::Avisos& avisos, QWidget* pai)> montar;
    };
    const Caso casos[] = {
        {"icon button",
         [](tema::Avisos& avisos, QWidget* pai) -> std::function<QString()> {
             QToolButton* b = componentes::botaoDeIcone(u"fechar"_qs, u"Fechar"_qs, pai, avisos);
             // An icon has no text to compare, so its cache key stands for its look: a newly built
             // icon has another key.
             return [b] { return QString::number(b->icon().cacheKey()); };
         }},
        {"status line",
         [](tema::Avisos& avisos, QWidget* pai) -> std::function<QString()> {
             auto* l = new LinhaDeEstado(u"estado"_qs, pai, avisos);
             l->mostrar(u"Salvo"_qs, false);
             // The colour of the line is in its own style sheet, so that text is enough to notice
             // a change of theme.
             return [l] { return l->styleSheet(); };
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        tema::aplicar(tema::Modo::claro, 1.0);
        // Declared before the parent widget so that it is destroyed after it: the pieces, children
        // of that parent, never outlive the signal they listen to.
        tema::Avisos proprios;
        QWidget pai;
        const std::function<QString()> aparencia = caso.montar(proprios, &pai);
        // The look in light mode, read before the switch; both checks below compare with it.
        const QString clara = aparencia();
        // The process's signal: the new theme is not taken.
        tema::aplicar(tema::Modo::escuro, 1.0);
        // The process is already dark here, yet the piece must look the same, since it was not
        // built on that signal.
        EXPECT_EQ(aparencia(), clara);
        // Its own signal: it is.
        Q_EMIT proprios.mudou();
        // The signal carries no colours: the piece reads the current theme when told, and by now
        // that is the dark one.
        EXPECT_NE(aparencia(), clara);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST(ContadorDeNaoLidas, ShowsTheLabelAndHidesBelowOne) {
    ContadorDeNaoLidas c(0);
    EXPECT_TRUE(c.isHidden());
    // The edge of the label: 99 is still written in full, and 100 is the first count shown as 99+.
    c.definirContagem(99);
    EXPECT_FALSE(c.isHidden());
    EXPECT_EQ(c.rotulo(), u"99");
    c.definirContagem(100);
    EXPECT_EQ(c.rotulo(), u"99+");
    ContadorDeNaoLidas compacto(5, true), normal(5, false);
    EXPECT_LT(compacto.sizeHint().height(), normal.sizeHint().height());
    // A single digit keeps a minimum width, 20 for the normal size and 18 for the compact one, so
    // that the badge doesn't shrink to the digit.
    EXPECT_GE(normal.sizeHint().width(), 20);
    EXPECT_GE(compacto.sizeHint().width(), 18);
}
