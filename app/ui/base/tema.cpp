/*
 * Derives a whole theme from one seed colour, a light or dark choice and a text scale. The seed's
 * hue feeds several tonal palettes, from which most colour roles are picked; sizes start as
 * logical pixels and are turned into points. A theme object holds the results and renders them as
 * fonts, a palette and style sheets. One current theme is shared: applying a mode replaces it,
 * hands it to the application and then signals the change, so listeners read the new values.
 * Reading it before that makes a light default that is not applied.
 */
#include "ui/base/tema.h"

#include "ui/base/componentes.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tema {

namespace {

// ---- Tonal palettes: a tone is the CIELAB L* of the colour (as in Material's tones);
// hue and chroma come from OKLab, which keeps a blue blue at every lightness, and the
// chroma shrinks only as far as the sRGB gamut requires.

double linear(double c) {
    // The sRGB curve is straight near black and a power above; 0.5 becomes about 0.214.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double gama(double c) {
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

struct Lch {
    double l, c, h; // OKLab lightness, chroma, hue (radians)
};

// Goes from linear RGB to three cone responses, takes their cube roots, mixes those into a
// lightness and two colour axes, and turns the axes into polar form. Alpha is ignored. White ends
// at lightness 1 and chroma 0, to within rounding; a grey has no meaningful hue, since its axes
// are nearly zero.
Lch paraLch(QRgb rgb) {
    const double r = linear(qRed(rgb) / 255.0), g = linear(qGreen(rgb) / 255.0),
                 b = linear(qBlue(rgb) / 255.0);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double L = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    const double A = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double B = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    return {L, std::hypot(A, B), std::atan2(B, A)};
}

// Converts back; false when the colour lies outside sRGB.
bool deLch(const Lch& c, QRgb& saida) {
    // The reverse path: polar to axes, axes to cube roots, then cubed and mixed into linear RGB,
    // still unclamped so that values out of range can be seen.
    const double A = c.c * std::cos(c.h), B = c.c * std::sin(c.h);
    const double l = std::pow(c.l + 0.3963377774 * A + 0.2158037573 * B, 3);
    const double m = std::pow(c.l - 0.1055613458 * A - 0.0638541728 * B, 3);
    const double s = std::pow(c.l - 0.0894841775 * A - 1.2914855480 * B, 3);
    const double r = 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s;
    const double g = -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s;
    const double b = -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s;
    constexpr double folga = 1e-4;
    // The small slack accepts rounding errors at the gamut's edge, such as white at 1.00001; on
    // failure saida is left as it was.
    if (r < -folga || g < -folga || b < -folga || r > 1 + folga || g > 1 + folga || b > 1 + folga)
        return false;
    auto canal = [](double v) {
        return int(std::lround(std::clamp(gama(std::clamp(v, 0.0, 1.0)), 0.0, 1.0) * 255));
    };
    saida = qRgb(canal(r), canal(g), canal(b));
    return true;
}

// The OKLab lightness of the grey whose L* is `tom`.
double claridadeDoTom(double tom) {
    // Inverts the L* formula to a luminance, whose cube root is the OKLab lightness of a grey.
    // Tone 50 gives f = 66/116 = 0.569 and that is also the result, since the cube and its root
    // cancel. From tone 8 down the formula is linear: tone 4 gives 4/903.3 = 0.0044 and a
    // lightness of about 0.164.
    const double f = (tom + 16) / 116;
    const double y = f * f * f > 216.0 / 24389 ? f * f * f : (116 * f - 16) / (24389.0 / 27);
    return std::cbrt(y);
}

// One hue with a wanted chroma, from which tones are cut. The chroma is a ceiling: a tone that
// cannot hold it in sRGB gets less, while hue and lightness stay.
struct Paleta {
    double hue, chroma;
    QColor tom(double t) const {
        if (t >= 100) return QColor(255, 255, 255);
        if (t <= 0) return QColor(0, 0, 0);
        const double l = claridadeDoTom(t);
        QRgb r = 0;
        if (deLch({l, chroma, hue}, r)) return QColor(r);
        // The largest chroma up to the wanted one that stays in gamut.
        double baixo = 0, alto = chroma;
        // baixo starts at 0, a grey that fits, and moves only to values that fit; alto starts at a
        // chroma that failed. Each pass halves the gap, so 24 passes shrink it about 16.8 million
        // times, far below one 8-bit step.
        for (int i = 0; i < 24; ++i) {
            const double meio = (baixo + alto) / 2;
            QRgb tmp;
            if (deLch({l, meio, hue}, tmp))
                baixo = meio;
            else
                alto = meio;
        }
        // Converts again from baixo, since the last attempt in the loop may have failed and its
        // output went to tmp.
        deLch({l, baixo, hue}, r);
        return QColor(r);
    }
};

using componentes::comAlfa;

// The screen's logical DPI turns logical pixels into points.
double pontosPorPixel() {
    const QScreen* tela = QGuiApplication::primaryScreen();
    const double dpi = tela ? tela->logicalDotsPerInch() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

QString pt(double pixels) {
    // The number is written with a dot whatever the locale, as a style sheet needs: 14 pixels at
    // 96 dpi become 10.50pt.
    return QString::number(pixels * pontosPorPixel(), 'f', 2) + u"pt";
}

QPalette& paletaDoSistema() {
    // Taken once, before our own palette replaces it.
    static QPalette p = QGuiApplication::palette();
    return p;
}

// Owns the current theme, empty until first read or applied. Replacing it destroys the old one, so
// a reference from atual() must not be kept across a change.
std::unique_ptr<Tema>& temaAtual() {
    static std::unique_ptr<Tema> t;
    return t;
}

} // namespace

Modo modoDeTexto(const QString& texto) {
    if (texto == u"light") return Modo::claro;
    if (texto == u"dark") return Modo::escuro;
    return Modo::sistema;
}

Cores coresDe(QRgb semente, bool escuro) {
    const Lch s = paraLch(semente);
    // The accent keeps at least 0.12 of chroma, so a dull seed of 0.05 still gives coloured
    // buttons. The next four palettes derive their hue from the seed and have fixed chroma.
    const Paleta p{s.h, std::max(s.c, 0.12)};
    const Paleta sec{s.h, 0.04};
    // Turned by 60 degrees. The sum may pass half a turn, which is harmless because the angle is
    // used just through sine and cosine.
    const Paleta ter{s.h + M_PI / 3, 0.07};
    const Paleta neu{s.h, 0.008};
    const Paleta neuVar{s.h, 0.018};
    // Only the hue of this red is used, so within a mode errors look the same whatever the seed.
    const Paleta err{paraLch(0xFFBA1A1A).h, 0.19};

    // The Material roles: which tone of which palette each one takes, light and dark.
    struct Tons {
        double cor, naCor, container, naContainer;
    };
    // The two sets keep at least 60 tones between a colour and what is drawn on it: 40 under 100
    // and 90 under 10 in light, 80 under 20 and 30 under 90 in dark.
    const Tons acento = escuro ? Tons{80, 20, 30, 90} : Tons{40, 100, 90, 10};
    const auto papeis = [&](const Paleta& pal, QColor& cor, QColor& naCor, QColor* container,
                            QColor* naContainer) {
        cor = pal.tom(acento.cor);
        naCor = pal.tom(acento.naCor);
        if (container) *container = pal.tom(acento.container);
        if (naContainer) *naContainer = pal.tom(acento.naContainer);
    };
    Cores c;
    papeis(p, c.primaria, c.naPrimaria, &c.containerPrimario, &c.naContainerPrimario);
    papeis(sec, c.secundaria, c.naSecundaria, &c.containerSecundario, &c.naContainerSecundario);
    papeis(ter, c.terciaria, c.naTerciaria, nullptr, nullptr);
    papeis(err, c.erro, c.naErro, &c.containerErro, &c.naContainerErro);
    // Surfaces come from the almost grey palettes. In light the lowest container is whiter than
    // the surface (100 against 98) and the highest darker (90); in dark they are 4, 6 and 22.
    c.superficie = neu.tom(escuro ? 6 : 98);
    c.naSuperficie = neu.tom(escuro ? 90 : 10);
    c.superficieVariante = neuVar.tom(escuro ? 30 : 90);
    c.naSuperficieVariante = neuVar.tom(escuro ? 80 : 30);
    c.containerMaisBaixo = neu.tom(escuro ? 4 : 100);
    c.containerMaisAlto = neu.tom(escuro ? 22 : 90);
    c.contorno = neuVar.tom(escuro ? 60 : 50);
    c.contornoVariante = neuVar.tom(escuro ? 30 : 80);
    c.fundo = escuro ? QColor(0xFF0E1117) : QColor(0xFFF7F8FB);
    c.barraDeApp = escuro ? QColor(0xFF0E1117) : QColor(Qt::white);
    c.campo = escuro ? QColor(0xFF171B23) : QColor(Qt::white);
    c.dialogo = c.campo;
    // Translucent tints of primaria and contorno, so both must be set before this point; they
    // blend with whatever lies under them.
    c.foco = comAlfa(c.primaria, 0.16);
    c.hover = comAlfa(c.primaria, 0.06);
    c.cartaoBorda = comAlfa(c.contorno, 0.55);
    c.divisor = comAlfa(c.contorno, 0.40);
    c.avisoBorda = comAlfa(c.contorno, 0.80);
    return c;
}

double tamanhoDe(Papel papel) {
    switch (papel) {
    case Papel::corpo:
        return 14;
    case Papel::corpoGrande:
        return 16;
    case Papel::legenda:
        return 12;
    case Papel::tituloDaBarra:
        return 17;
    case Papel::tituloDePagina:
        return 22;
    case Papel::tituloDeDialogo:
        return 20;
    case Papel::tituloDeLista:
        return 14;
    case Papel::subtituloDeLista:
        return 11.5;
    case Papel::botao:
        return 14;
    case Papel::aviso:
        return 13;
    case Papel::dica:
        return 12;
    case Papel::pilula:
        return 11;
    case Papel::pilulaCompacta:
        return 10.5;
    case Papel::monoespacado:
        return 12.5;
    }
    return 14;
}

QString familiaMonoespacada() {
    // Chosen once: only a family the font database itself reports as fixed pitch, so a
    // "monospace" alias that resolves to a dual-width face (as some Noto fonts are) never
    // draws code or paths.
    static const QString escolhida = [] {
        const QStringList preferidas{QStringLiteral("DejaVu Sans Mono"),
                                     QStringLiteral("Liberation Mono"),
                                     QStringLiteral("Ubuntu Mono"),
                                     QStringLiteral("Noto Mono"),
                                     QStringLiteral("Menlo"),
                                     QStringLiteral("Consolas")};
        const QStringList instaladas = QFontDatabase::families();
        for (const QString& f : preferidas)
            if (instaladas.contains(f) && QFontDatabase::isFixedPitch(f)) return f;
        const QString doSistema = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (QFontDatabase::isFixedPitch(doSistema)) return doSistema;
        // Without a preferred or a system face that qualifies, takes the first fixed-pitch family
        // found, skipping those the platform keeps private.
        for (const QString& f : instaladas)
            if (QFontDatabase::isFixedPitch(f) && !QFontDatabase::isPrivateFamily(f)) return f;
        return doSistema;
    }();
    return escolhida;
}

// A scale of zero or less becomes 1, so sizes stay above zero. The colours are worked out once
// here, and a change of mode or scale needs a new object.
Tema::Tema(bool escuro, double escalaTexto)
    : _escuro(escuro), _escala(escalaTexto > 0 ? escalaTexto : 1.0), _cores(coresDe(semente, escuro)) {
    // The system's own family leads; the others serve in order when it is missing or lacks a
    // glyph.
    _familias = {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), QStringLiteral("Inter"),
                 QStringLiteral("Noto Sans"), QStringLiteral("Segoe UI"), QStringLiteral("Roboto")};
}

QFont Tema::fonte(Papel papel) const {
    QFont f;
    if (papel == Papel::monoespacado) {
        f = QFont(familiaMonoespacada());
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
    } else {
        f.setFamilies(_familias);
    }
    // A bar title of 17 at scale 1.2 and 96 dpi is 17 * 1.2 * 0.75 = 15.3 points.
    f.setPointSizeF(tamanhoDe(papel) * _escala * pontosPorPixel());
    switch (papel) {
    case Papel::tituloDaBarra:
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.1);
        break;
    case Papel::tituloDePagina:
    case Papel::tituloDeDialogo:
        f.setWeight(QFont::DemiBold);
        break;
    case Papel::tituloDeLista:
    case Papel::botao:
        f.setWeight(QFont::Medium);
        break;
    case Papel::pilula:
    case Papel::pilulaCompacta:
        f.setWeight(QFont::Bold);
        break;
    default:
        break;
    }
    return f;
}

// Carries the colours to what reads the palette and not the style sheet, such as custom painting.
// Tooltips swap surface and text, so they stand out from the page.
QPalette Tema::paleta() const {
    const Cores& c = _cores;
    QPalette p;
    p.setColor(QPalette::Window, c.fundo);
    p.setColor(QPalette::WindowText, c.naSuperficie);
    p.setColor(QPalette::Base, c.campo);
    p.setColor(QPalette::AlternateBase, c.superficieVariante);
    p.setColor(QPalette::Text, c.naSuperficie);
    p.setColor(QPalette::PlaceholderText, c.naSuperficieVariante);
    p.setColor(QPalette::Button, c.superficie);
    p.setColor(QPalette::ButtonText, c.primaria);
    p.setColor(QPalette::Highlight, c.primaria);
    p.setColor(QPalette::HighlightedText, c.naPrimaria);
    p.setColor(QPalette::ToolTipBase, c.naSuperficie);
    p.setColor(QPalette::ToolTipText, c.superficie);
    p.setColor(QPalette::Link, c.primaria);
    p.setColor(QPalette::Mid, c.contornoVariante);
    p.setColor(QPalette::Dark, c.contorno);
    // Setting a role without a group writes all groups, Disabled too, so these three lines must
    // come after the ones above or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, comAlfa(c.naSuperficie, 0.38));
    p.setColor(QPalette::Disabled, QPalette::WindowText, comAlfa(c.naSuperficie, 0.38));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, comAlfa(c.naSuperficie, 0.38));
    return p;
}

QString css(const QColor& cor) {
    // The #rrggbb form has no place for alpha, so a translucent colour takes the rgba form, with
    // alpha from 0 to 255: half-transparent black is rgba(0,0,0,128).
    if (cor.alpha() == 255) return cor.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(cor.red())
        .arg(cor.green())
        .arg(cor.blue())
        .arg(cor.alpha());
}

// Builds the application's sheet from general to particular. Widgets choose a look through the
// dynamic property papel, which a selector reads when the widget is polished: changing it later
// needs the style to polish the widget again. At equal weight the later rule wins, so order
// counts.
QString Tema::folhaDeEstilo() const {
    const Cores& c = _cores;
    const double e = _escala;
    auto tam = [e](Papel p) { return pt(tamanhoDe(p) * e); };
    QString s;
    s +=
        QStringLiteral("QWidget { color: %1; font-size: %2; }\n").arg(css(c.naSuperficie), tam(Papel::corpo));
    s += QStringLiteral("QMainWindow, QDialog, QWidget[papel=\"pagina\"] { background: %1; }\n")
             .arg(css(c.fundo));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(css(c.dialogo));
    // App bar and title bar: flat, title 17 bold.
    s += QStringLiteral("QWidget[papel=\"barra\"] { background: %1; border-bottom: %2px solid %3; }\n")
             .arg(css(c.barraDeApp))
             .arg(linha::divisor)
             .arg(css(c.divisor));
    s += QStringLiteral("QWidget[papel=\"lateral\"] { background: %1; border-right: %2px solid %3; }\n")
             .arg(css(c.superficie))
             .arg(linha::divisor)
             .arg(css(c.divisor));
    s += QStringLiteral("QLabel[papel=\"tituloDaBarra\"] { font-size: %1; font-weight: 700; }\n")
             .arg(tam(Papel::tituloDaBarra));
    s += QStringLiteral("QLabel[papel=\"tituloDePagina\"] { font-size: %1; font-weight: 600; }\n")
             .arg(tam(Papel::tituloDePagina));
    s += QStringLiteral("QLabel[papel=\"tituloDeDialogo\"] { font-size: %1; font-weight: 600; }\n")
             .arg(tam(Papel::tituloDeDialogo));
    s += QStringLiteral("QLabel[papel=\"secundario\"] { color: %1; }\n").arg(css(c.naSuperficieVariante));
    s += QStringLiteral("QLabel[papel=\"legenda\"] { color: %1; font-size: %2; }\n")
             .arg(css(c.naSuperficieVariante), tam(Papel::legenda));
    s += QStringLiteral("QLabel[papel=\"tituloDeLista\"] { font-size: %1; font-weight: 500; }\n")
             .arg(tam(Papel::tituloDeLista));
    s += QStringLiteral("QLabel[papel=\"subtituloDeLista\"] { color: %1; font-size: %2; }\n")
             .arg(css(c.naSuperficieVariante), tam(Papel::subtituloDeLista));
    // Text fields: filled, no border line, radius 14.
    s += QStringLiteral(
             "QLineEdit, QTextEdit, QPlainTextEdit { background: %1; border: none; border-radius: %2px;"
             " padding: %3px %4px; selection-background-color: %5; }\n")
             .arg(css(c.campo))
             .arg(raio::campo)
             .arg(espaco::m)
             .arg(espaco::g)
             .arg(css(c.foco));
    s += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { background: %1; }\n")
             .arg(css(c.campo));
    // Cards: radius 14, outline at 55 %.
    s += QStringLiteral(
             "QFrame[papel=\"cartao\"] { background: %1; border: %2px solid %3; border-radius: %4px; }\n")
             .arg(css(c.superficie))
             .arg(linha::borda)
             .arg(css(c.cartaoBorda))
             .arg(raio::cartao);
    // Dividers: 1 point, outline at 40 %.
    s += QStringLiteral("QFrame[papel=\"divisor\"] { background: %1; border: none; min-height: %2px; "
                        "max-height: %2px; }\n")
             .arg(css(c.divisor))
             .arg(linha::divisor);
    // Snack bars: radius 16, outline at 80 %, text 13.
    s += QStringLiteral(
             "QFrame[papel=\"aviso\"] { background: %1; border: %2px solid %3; border-radius: %4px; }\n"
             "QFrame[papel=\"aviso\"] QLabel { font-size: %5; }\n")
             .arg(css(c.superficie))
             .arg(linha::borda)
             .arg(css(c.avisoBorda))
             .arg(raio::aviso)
             .arg(tam(Papel::aviso));
    // Buttons: text buttons flat; filled buttons radius 12 in the primary (or error) colours.
    s += QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: %2px;"
                        " padding: %3px %4px; font-size: %5; font-weight: 500; }\n"
                        "QPushButton:hover { background: %6; }\n"
                        "QPushButton:focus { background: %7; outline: none; }\n")
             .arg(css(c.primaria))
             .arg(raio::botao)
             .arg(espaco::p + espaco::xxs)
             .arg(espaco::g)
             .arg(tam(Papel::botao))
             .arg(css(c.hover))
             .arg(css(c.foco));
    s += QStringLiteral("QPushButton[papel=\"preenchido\"] { background: %1; color: %2; }\n"
                        "QPushButton[papel=\"preenchido\"]:hover { background: %3; }\n")
             .arg(css(c.primaria), css(c.naPrimaria), css(c.primaria.lighter(110)));
    s += QStringLiteral("QPushButton[papel=\"contorno\"] { border: %1px solid %2; }\n"
                        "QPushButton[papel=\"contorno\"]:disabled { color: %3; border-color: %4; }\n")
             .arg(linha::borda)
             .arg(css(c.contorno), css(c.naSuperficieVariante), css(c.contornoVariante));
    // The plain rule changes just the text, so a filled button needs its own to lose the primary
    // background as well.
    s += QStringLiteral("QPushButton:disabled { color: %1; }\n"
                        "QPushButton[papel=\"preenchido\"]:disabled { background: %2; color: %1; }\n")
             .arg(css(c.naSuperficieVariante), css(c.contornoVariante));
    s += QStringLiteral("QPushButton[papel=\"perigo\"] { background: %1; color: %2; }\n"
                        "QPushButton[papel=\"perigo\"]:hover { background: %3; }\n")
             .arg(css(c.erro), css(c.naErro), css(c.erro.lighter(110)));
    // Choice chips: rounded, outlined; the chosen one tinted.
    s += QStringLiteral("QPushButton[papel=\"ficha\"] { border: %1px solid %2; border-radius: 14px; padding: 4px 12px;"
                        " color: %3; }\n"
                        "QPushButton[papel=\"ficha\"]:checked { background: %4; border-color: %5; color: %6; }\n"
                        "QPushButton[papel=\"ficha\"]:focus:!checked { background: transparent; border-color: %5; }\n")
             .arg(linha::borda)
             .arg(css(c.contornoVariante), css(c.naSuperficieVariante), css(c.foco), css(c.primaria),
                  css(c.naSuperficie));
    // Icon buttons of bars and lists.
    s += QStringLiteral(
             "QToolButton { background: transparent; border: none; border-radius: %1px; padding: %2px; }\n"
             "QToolButton:hover { background: %3; }\n"
             "QToolButton:pressed, QToolButton:focus { background: %4; }\n")
             .arg(raio::pequeno)
             .arg(espaco::xs + espaco::xxs)
             .arg(css(c.hover), css(c.foco));
    s += QStringLiteral("QToolButton[papel=\"menu\"]::menu-indicator { image: none; width: 0; }\n");
    s += QStringLiteral(
             "QToolTip { color: %1; background: %2; border: none; font-size: %3; padding: %4px; }\n")
             .arg(css(c.superficie), css(c.naSuperficie), tam(Papel::dica))
             .arg(espaco::xs);
    s += estiloDeMenu();
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    s += QStringLiteral("QListWidget { background: transparent; border: none; }\n"
                        "QListWidget::item { padding: %1px; border-radius: %2px; }\n"
                        "QListWidget::item:selected { background: %3; color: %4; }\n")
             .arg(espaco::p)
             .arg(raio::pequeno)
             .arg(css(c.containerPrimario), css(c.naContainerPrimario));
    return s;
}

QString Tema::estiloDeMenu() const {
    const Cores& c = _cores;
    // arg() fills the lowest number left, and reads %10 as ten, not as %1 followed by a zero. The
    // first six calls fill %1 to %6 and the last one fills %7 to %10 together; a marker used
    // twice, such as %5, is replaced in all its places.
    return QStringLiteral(
               "QMenu { background: %1; color: %10; border: %2px solid %3; border-radius: %4px; padding: "
               "%5px; }\n"
               "QMenu::item { padding: %5px %6px; border-radius: %5px; background: transparent; }\n"
               "QMenu::item:selected { background: %7; }\n"
               "QMenu::item:disabled { color: %8; }\n"
               "QMenu::separator { height: %2px; background: %9; margin: %5px 0; }\n")
        .arg(css(c.dialogo))
        .arg(linha::borda)
        .arg(css(c.cartaoBorda))
        .arg(raio::pequeno)
        .arg(espaco::xs)
        .arg(espaco::m)
        .arg(css(c.foco), css(c.naSuperficieVariante), css(c.divisor), css(c.naSuperficie));
}

QString Tema::estiloDeAbas() const {
    const Cores& c = _cores;
    // Unselected tabs carry a transparent underline of the same 2 pixels, so selecting one changes
    // just the colour and does not move the text.
    return QStringLiteral(
               "QTabBar::tab { padding: %1px %2px; margin: 0; border: none; border-bottom: 2px solid "
               "transparent; background: transparent; color: %3; }\n"
               "QTabBar::tab:selected { color: %4; border-bottom-color: %4; }\n"
               "QTabBar::tab:hover:!selected { color: %5; }\n")
        .arg(espaco::p - espaco::xxs)
        .arg(espaco::p - espaco::xxs)
        .arg(css(c.naSuperficieVariante), css(c.primaria), css(c.naSuperficie));
}

QString Tema::estiloDeRolagem() const {
    const Cores& c = _cores;
    // The handle has a minimum length so it can still be grabbed in a very long page; the arrow
    // buttons get no size and the track stays see-through.
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: %1px; margin: %2px %3px %2px 0; }\n"
               "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0 %2px %3px %2px; }\n"
               "QScrollBar::handle { background: %4; border-radius: %5px; }\n"
               "QScrollBar::handle:vertical { min-height: %6px; }\n"
               "QScrollBar::handle:horizontal { min-width: %6px; }\n"
               "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %7; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
        .arg(espaco::p + espaco::xxs)
        .arg(espaco::xs)
        .arg(espaco::xxs)
        .arg(css(c.contornoVariante))
        .arg(espaco::xs)
        .arg(espaco::ggg)
        .arg(css(c.contorno));
}

bool escuroPara(Modo modo) {
    if (modo == Modo::claro) return false;
    if (modo == Modo::escuro) return true;
    const QPalette& sistema = paletaDoSistema();
    // The system counts as dark when its window is darker than its text, say lightness 40 against
    // 230; equal values count as light.
    return sistema.color(QPalette::Window).lightness() < sistema.color(QPalette::WindowText).lightness();
}

const Tema& atual() {
    auto& t = temaAtual();
    if (!t) t = std::make_unique<Tema>(false, 1.0);
    return *t;
}

void aplicar(Modo modo, double escalaTexto, Avisos& avisos) {
    // Called for its side effect: escuroPara does not read the system palette for a fixed mode, so
    // starting in light and switching to system later would otherwise capture our own colours.
    paletaDoSistema();
    const bool escuro = escuroPara(modo);
    auto& t = temaAtual();
    // Skips the costly restyling when nothing changes. The style sheet test matters because
    // atual() may have made a light theme at scale 1 without applying it: applying that same one
    // must still go through.
    if (t && t->escuro() == escuro && qFuzzyCompare(t->escalaTexto(), escalaTexto) && qApp &&
        !qApp->styleSheet().isEmpty())
        return;
    // Replaced before the application is touched, so widgets that read atual() while being
    // restyled get the new theme.
    t = std::make_unique<Tema>(escuro, escalaTexto);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setPalette(t->paleta());
        app->setFont(t->fonte(Papel::corpo));
        app->setStyleSheet(t->folhaDeEstilo());
    }
    Q_EMIT avisos.mudou();
}

} // namespace tema
