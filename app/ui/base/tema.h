#pragma once

// The one theme of every screen: colours (light and dark, generated from one seed
// colour), fonts, spacing, radii and icon sizes, and the application-wide palette and
// style sheet built from them. Screens take every colour, size and font from here.
//
// Components mark themselves for the style sheet with the dynamic property "papel"
// (for example a QFrame with papel "cartao", a QPushButton with papel "preenchido").

#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

namespace tema {

enum class Modo { claro, escuro, sistema };

// "light", "dark" or anything else (system) -> Modo.
Modo modoDeTexto(const QString& texto);

// Seed of the generated colour scheme.
inline constexpr QRgb semente = 0xFF2563EB;

struct Cores {
    QColor primaria, naPrimaria, containerPrimario, naContainerPrimario;
    QColor secundaria, naSecundaria, containerSecundario, naContainerSecundario;
    QColor terciaria, naTerciaria;
    QColor erro, naErro, containerErro, naContainerErro;
    QColor superficie, naSuperficie, superficieVariante, naSuperficieVariante;
    QColor containerMaisBaixo, containerMaisAlto; // lowest and highest surface-container tones
    QColor contorno, contornoVariante;
    QColor fundo;                            // page background
    QColor barraDeApp;                       // app bar and title bar background
    QColor campo;                            // text-field fill
    QColor dialogo;                          // dialog background
    QColor foco;                             // primary at 16 %
    QColor hover;                            // primary at 6 %
    QColor cartaoBorda, divisor, avisoBorda; // outline at 55 %, 40 %, 80 %
};

// Colours that are the same in both modes.
namespace fixas {
inline constexpr QRgb pilulaNaoLidas = 0xFF25D366;
inline constexpr QRgb textoNaPilula = 0xFFFFFFFF;
inline constexpr QRgb fundoDaFalha = 0xFF1A1030;      // start-up failure and error panel
inline constexpr QRgb textoDaFalha = 0xFFFCA5A5;      // error text on that background
inline constexpr QRgb encontrado = 0xFF16A34A;        // green of a found/checked mark
inline constexpr QRgb sementeDaAbertura = 0xFF5066A3; // the splash's own scheme
inline constexpr QRgb modoZu = 0xFFDCFCE7;            // mode label: pale green
inline constexpr QRgb modoChat = 0xFFFDE68A;          // pale yellow
inline constexpr QRgb modoCode = 0xFFBFDBFE;          // pale blue
inline constexpr QRgb palavraDoModo = 0xFF1F2937;     // the mode word on its colour, light theme
inline constexpr QRgb programaPresente = 0xFF2E7D32;  // system tools: a program that was found
inline constexpr QRgb programaAusente = 0xFFB3261E;   // system tools: a program that is missing
} // namespace fixas

// Spacing steps, in logical pixels.
namespace espaco {
inline constexpr int xxs = 2, xs = 4, p = 8, m = 12, g = 16, gg = 24, ggg = 32;
} // namespace espaco

// Corner radii, in logical pixels.
namespace raio {
inline constexpr int campo = 14, cartao = 14, dialogo = 18, aviso = 16, botao = 12, pequeno = 8;
inline constexpr int cartaoDeFerramenta = 12;
} // namespace raio

// Icon sizes, in logical pixels.
namespace icone {
inline constexpr int barra = 21, acao = 20, lista = 20, ferramenta = 22;
} // namespace icone

// Line widths and elevations.
namespace linha {
inline constexpr int divisor = 1, borda = 1;
inline constexpr double elevacaoBarraComRolagem = 0.5, elevacaoDialogo = 8, elevacaoGaveta = 1;
} // namespace linha

// Text roles. Sizes are logical pixels at text scale 1.0.
enum class Papel {
    corpo,            // 14
    corpoGrande,      // 16
    legenda,          // 12
    tituloDaBarra,    // 17, bold, letter spacing -0.1
    tituloDePagina,   // 22, semi-bold
    tituloDeDialogo,  // 20, semi-bold
    tituloDeLista,    // 14, medium
    subtituloDeLista, // 11.5
    botao,            // 14, medium
    aviso,            // 13 (snack bars)
    dica,             // 12 (tooltips)
    pilula,           // 11, bold
    pilulaCompacta,   // 10.5, bold
    monoespacado,     // 12.5, fixed pitch
};

// Size in logical pixels of a role at text scale 1.0.
double tamanhoDe(Papel papel);

// The family of `Papel::monoespacado`: an installed family the font database reports as
// fixed pitch (DejaVu Sans Mono first), else the system's fixed font.
QString familiaMonoespacada();

class Tema {
public:
    Tema(bool escuro, double escalaTexto);

    bool escuro() const { return _escuro; }
    double escalaTexto() const { return _escala; }
    const Cores& cores() const { return _cores; }
    // The families in order: the system UI font, then "Inter", "Noto Sans", "Segoe UI", "Roboto".
    const QStringList& familias() const { return _familias; }

    QFont fonte(Papel papel) const;
    QPalette paleta() const;
    QString folhaDeEstilo() const;
    // The rules of a pop-up menu (its surface, border, radius, rows, separators), the ones of
    // the application's sheet: a menu whose parent has a sheet of its own sets them on itself,
    // as a parent's rules outrank the application's.
    QString estiloDeMenu() const;
    // Compact tabs of a bar, underlined in the primary colour when chosen, no frame.
    QString estiloDeAbas() const;
    // A slim scroll bar of either direction set on the bar itself: no groove of its own (the
    // surface under it shows through), no arrows, a rounded handle in the outline colours. The
    // application's sheet makes scroll areas transparent but leaves their bars to the platform
    // style, which paints the groove from the palette's button colour: a lighter strip down a
    // dark page.
    QString estiloDeRolagem() const;

private:
    bool _escuro;
    double _escala;
    Cores _cores;
    QStringList _familias;
};

// The generated scheme alone (no fonts), for any seed.
Cores coresDe(QRgb semente, bool escuro);

// Resolves Modo::sistema from the platform's own palette.
bool escuroPara(Modo modo);

// The theme in use (light at scale 1.0 until aplicar runs).
const Tema& atual();

// The theme's change signal; the window's root makes the program's one and hands it down
// (servicos_ui::avisos()).
class Avisos : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void mudou();
};

// Makes the theme of `modo` at `escalaTexto` the application's: palette, font and style
// sheet; emits `avisos`' mudou when anything changed.
void aplicar(Modo modo, double escalaTexto, Avisos& avisos = servicos_ui::avisos());

// "#rrggbb" or "rgba(r,g,b,a)" for style sheets.
QString css(const QColor& cor);

} // namespace tema
