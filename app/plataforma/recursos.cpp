/*
 * Draws the application's mark and its line icons from SVG text held in the code, so no picture is
 * read from disk. A line icon starts as a 24 × 24 fragment looked up by name; iconeDaInterface
 * gives it an svg root, writes the colour over the COR marker and hands the text to an
 * IconeVetorial, which rasterises it when Qt asks for a size. Two caches save work: a static table
 * of icons by name and colour, and in each engine a table of pixmaps by side and mode. The mark
 * goes another way: desenhar paints it at a given side, and the PNG bytes, the single pixmap and
 * the multi-size icon are made from that. The functions that return pixmaps need a running GUI
 * application.
 */
#include "plataforma/recursos.h"

#include <QBuffer>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace recursos {

namespace {
// The mark: a rounded square in the brand blue with a light speech bubble and a spark.
constexpr char arteDoIcone[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
<stop offset="0" stop-color="#3B82F6"/><stop offset="1" stop-color="#1D4ED8"/></linearGradient></defs>
<rect x="8" y="8" width="240" height="240" rx="56" fill="url(#g)"/>
<path d="M64 84c0-15.5 12.5-28 28-28h72c15.5 0 28 12.5 28 28v56c0 15.5-12.5 28-28 28h-44l-34 28v-28h-6c-8.8 0-16-7.2-16-16z" fill="#F8FAFF"/>
<path d="M128 82l9 23 23 9-23 9-9 23-9-23-23-9 23-9z" fill="#2563EB"/>
</svg>)svg";

// 24 × 24 line icons; "COR" becomes the colour asked for.
const char* arteDaInterface(const QString& nome) {
    // File types.
    if (nome == u"codigo")
        return R"(<path d="M8.5 7L3.5 12l5 5M15.5 7l5 5-5 5M13.5 5l-3 14" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The colour is written over the marker in fills as well as strokes, so the three dots follow
    // the outline. A part that has to keep its own colour carries a literal one instead.
    if (nome == u"paleta")
        return R"(<path d="M12 3a9 9 0 1 0 0 18c1.4 0 2-1 2-2 0-1.3-1-1.6-1-2.8 0-1 .8-1.7 1.8-1.7H17a4 4 0 0 0 4-4C21 6.6 17 3 12 3z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><circle cx="7.5" cy="11" r="1.3" fill="COR"/><circle cx="10" cy="7" r="1.3" fill="COR"/><circle cx="15" cy="7.5" r="1.3" fill="COR"/>)";
    // Three sub-paths share one stroke: the hexagon closed by z, the two edges that run from
    // (4,7.5) and (20,7.5) to (12,12), and the vertical from there down to (12,21). Moving the
    // centre point means changing the second and the third together.
    if (nome == u"pacote")
        return R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z M4 7.5l8 4.5 8-4.5 M12 12v9" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The ring of radius 3.5 around 12 spans 8.5 to 15.5, and the two lines stop at exactly those
    // values. The ring is hollow, so a line run through the middle would show inside it.
    if (nome == u"commit")
        return R"(<circle cx="12" cy="12" r="3.5" fill="none" stroke="COR" stroke-width="2"/><path d="M3 12h5.5M15.5 12H21" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"livro")
        return R"(<path d="M12 6.5C10 5 7 4.5 3.5 5v13c3.5-.5 6.5 0 8.5 1.5 2-1.5 5-2 8.5-1.5V5C17 4.5 14 5 12 6.5zM12 6.5v13" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"js")
        return R"(<rect x="3.5" y="3.5" width="17" height="17" rx="2.5" fill="none" stroke="COR" stroke-width="2"/><path d="M11 10v5.5a2 2 0 0 1-3.5 1.3M17 10.5a2 2 0 0 0-3.4.7c0 2.6 3.9 1.6 3.9 4.2a2 2 0 0 1-3.8.6" fill="none" stroke="COR" stroke-width="1.7" stroke-linecap="round"/>)";
    // The squares are 7 wide and start at 4 and at 13, so together they fill 4 to 20 and stay
    // centred on 12.
    if (nome == u"blocos")
        return R"(<rect x="4" y="4" width="7" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><rect x="13" y="4" width="7" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><rect x="4" y="13" width="7" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><rect x="13" y="13" width="7" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"xicara")
        return R"(<path d="M4 9h12v5a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5zM16 10.5h1.5a2.5 2.5 0 0 1 0 5H16M8 3.5v2.5M12 3.5v2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The body spans 6 to 18 and the eight pins reach 3 units out from its edges, 3 to 6 and 18 to
    // 21. A change to the body's size has to be carried to the ends of the pins.
    if (nome == u"chip")
        return R"(<rect x="6" y="6" width="12" height="12" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M9 3v3M15 3v3M9 18v3M15 18v3M3 9h3M3 15h3M18 9h3M18 15h3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><rect x="9.5" y="9.5" width="5" height="5" fill="COR"/>)";
    if (nome == u"terminal")
        return R"(<rect x="3" y="4" width="18" height="16" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M7 9l3 3-3 3 M12 15h5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The rails are broken where the knobs sit: the upper one stops at 14 and resumes at 18 for a
    // knob at 16 of radius 2, the lower one stops at 8 and resumes at 12 for a knob at 10. The
    // knobs are hollow, so an unbroken rail would show through them.
    if (nome == u"organizar")
        return R"(<path d="M4 7h10 M18 7h2 M4 17h4 M12 17h8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><circle cx="16" cy="7" r="2" fill="none" stroke="COR" stroke-width="2"/><circle cx="10" cy="17" r="2" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"premio")
        return R"(<circle cx="12" cy="9" r="6" fill="none" stroke="COR" stroke-width="2"/><path d="M8.5 14l-1.5 7 5-3 5 3-1.5-7" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The empty chat's suggestions and the long task's marks.
    if (nome == u"grafico")
        return R"(<path d="M4 4v16h16" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><path d="M7 15l4-4 3 3 5-6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"evento")
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M3.5 10h17 M8 3v4 M16 3v4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><rect x="13" y="13" width="4" height="4" rx="0.8" fill="COR"/>)";
    if (nome == u"atendente")
        return R"(<path d="M5 14v-3a7 7 0 0 1 14 0v3" fill="none" stroke="COR" stroke-width="2"/><rect x="3" y="13" width="4" height="6" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><rect x="17" y="13" width="4" height="6" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M19 19c0 2-2 2.5-5 2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // Lower-case path commands are relative and upper-case ones absolute: v-6 and v-9 climb 6 and
    // 9 units from the baseline at 20, while V6 goes up to y 6, which makes a bar of 14.
    if (nome == u"barras")
        return R"(<path d="M4 20h16 M7 20v-6 M12 20V6 M17 20v-9" fill="none" stroke="COR" stroke-width="2.4" stroke-linecap="round"/>)";
    if (nome == u"inseto")
        return R"(<ellipse cx="12" cy="14" rx="5" ry="6" fill="none" stroke="COR" stroke-width="2"/><path d="M12 8v12 M9 5l1.5 2.5 M15 5l-1.5 2.5 M7 12H3 M21 12h-4 M7 17l-3 2 M17 17l3 2 M7 9L4 7 M17 9l3-2" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"listaMarcada")
        return R"(<path d="M3 6l2 2 3-3 M3 13l2 2 3-3 M11 7h10 M11 14h10 M11 20h10 M4 20h2" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"frasco")
        return R"(<path d="M9 3h6 M10 3v6l-5.5 9.5A2 2 0 0 0 6.2 21h11.6a2 2 0 0 0 1.7-2.5L14 9V3" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/><path d="M7.5 15h9" fill="none" stroke="COR" stroke-width="2"/>)";
    // The line leaves the lower circle at its right edge, 6 + 2.2 = 8.2, and climbs by two half
    // circles of radius 3, each 6 units high, so y goes 19, 13, 7. The two arcs have opposite
    // sweep flags (0, then 1); with equal flags the line would not bend back into an S.
    if (nome == u"rota")
        return R"(<circle cx="6" cy="19" r="2.2" fill="none" stroke="COR" stroke-width="2"/><circle cx="18" cy="5" r="2.2" fill="none" stroke="COR" stroke-width="2"/><path d="M8.2 19H16a3 3 0 0 0 0-6H8a3 3 0 0 1 0-6h7.8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"pausaCirculo")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M10 8.5v7 M14 8.5v7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The folder outline is the same text as in "pastaAusente", which adds a slash where this one
    // adds a plus. A change of shape belongs in both.
    if (nome == u"pastaNova")
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M12 10v6 M9 13h6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The path names no fill, and SVG then fills with black. Nothing black shows because each
    // sub-path is a single straight segment and encloses no area; a bend added here would need
    // fill="none" as well.
    if (nome == u"hub")
        return R"(<circle cx="12" cy="12" r="3" fill="none" stroke="COR" stroke-width="2"/><circle cx="5" cy="5" r="2" fill="COR"/><circle cx="19" cy="5" r="2" fill="COR"/><circle cx="12" cy="21" r="2" fill="COR"/><path d="M6.5 6.5l3.3 3.3 M17.5 6.5l-3.3 3.3 M12 15v4" stroke="COR" stroke-width="2"/>)";
    if (nome == u"celular")
        return R"(<rect x="7" y="2" width="10" height="20" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M11 18h2" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The tip lies at 9 + 7 = 16, halfway down at y 12. "avancar" holds the same path, and
    // "voltar" is its mirror image.
    if (nome == u"chevronDireita")
        return R"(<path d="M9 5l7 7-7 7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"chevronBaixo")
        return R"(<path d="M5 9l7 7 7-7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"pontos")
        return R"(<circle cx="12" cy="5" r="1.8" fill="COR"/><circle cx="12" cy="12" r="1.8" fill="COR"/><circle cx="12" cy="19" r="1.8" fill="COR"/>)";
    // "mais" draws the same three dots; the two have to be edited together to stay alike.
    if (nome == u"pontosHorizontais")
        return R"(<circle cx="5" cy="12" r="1.8" fill="COR"/><circle cx="12" cy="12" r="1.8" fill="COR"/><circle cx="19" cy="12" r="1.8" fill="COR"/>)";
    // "alca" places its six dots at the same points with a radius of 1.5 instead of 1.6, so the
    // two differ slightly in weight but not in position.
    if (nome == u"arrastar")
        return R"(<circle cx="9" cy="6" r="1.6" fill="COR"/><circle cx="15" cy="6" r="1.6" fill="COR"/><circle cx="9" cy="12" r="1.6" fill="COR"/><circle cx="15" cy="12" r="1.6" fill="COR"/><circle cx="9" cy="18" r="1.6" fill="COR"/><circle cx="15" cy="18" r="1.6" fill="COR"/>)";
    // Two equal chevrons 7 units apart: they start at 12 and 19 and have their tips at 6 and 13.
    if (nome == u"ocultarLateral")
        return R"(<path d="M12 6l-6 6 6 6 M19 6l-6 6 6 6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // Smaller than "chevronBaixo", 12 units wide against 14. "seta_baixo" uses this same path.
    if (nome == u"expandir")
        return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"abas")
        return R"(<path d="M3 8h7l1.5-3H21v14H3z M3 8v11" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"lista")
        return R"(<path d="M9 6h11 M9 12h11 M9 18h11" stroke="COR" stroke-width="2" stroke-linecap="round"/><circle cx="4.5" cy="6" r="1.5" fill="COR"/><circle cx="4.5" cy="12" r="1.5" fill="COR"/><circle cx="4.5" cy="18" r="1.5" fill="COR"/>)";
    if (nome == u"caixaArquivo")
        return R"(<rect x="3" y="4" width="18" height="5" rx="1" fill="none" stroke="COR" stroke-width="2"/><path d="M5 9v10h14V9 M10 13h4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The lens has a radius of 6 here, against 6.5 in "buscar", and the slash runs corner to
    // corner across both the lens and the handle.
    if (nome == u"buscarDesligado")
        return R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="COR" stroke-width="2"/><path d="M15 15l5 5 M3 3l18 18" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"adicionar")
        return R"(<path d="M12 5v14 M5 12h14" stroke="COR" stroke-width="2.2" stroke-linecap="round"/>)";
    if (nome == u"pastaAusente")
        return R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z M4 4l16 16" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)";
    // "chevronDireita" mirrored about x = 12: a start at 9 becomes 24 − 9 = 15, and the tip moves
    // from 16 to 8.
    if (nome == u"voltar")
        return R"(<path d="M15 5l-7 7 7 7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "editar" is this pencil without the last sub-path, the short line that sets off the tip from
    // (13.5,7.5) to (16.5,10.5).
    if (nome == u"novo")
        return R"(<path d="M4 20h4l10.5-10.5a2.1 2.1 0 0 0-3-3L5 17v3z M13.5 7.5l3 3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // Built like "organizar", with the rails broken around hollow knobs: 13 to 17 for the one at
    // 15 and 7 to 11 for the one at 9. Moving a knob means moving the gap with it.
    if (nome == u"ajustes")
        return R"(<path d="M4 7h9M17 7h3M4 17h3M11 17h9" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><circle cx="15" cy="7" r="2" fill="none" stroke="COR" stroke-width="2"/><circle cx="9" cy="17" r="2" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"relatar")
        return R"(<path d="M5 21V4h11l-1.5 4L16 12H5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The dot of the i is a line half a unit long. The round caps add half the stroke width at
    // each end, so it comes out 2 wide and 2.5 high; with butt caps it would be a flat sliver.
    // "info" holds the same art.
    if (nome == u"sobre")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M12 11v6M12 7.5v.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"aviso")
        return R"(<path d="M12 3L2 20h20L12 3z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M12 10v4M12 17v.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The bell's body and clapper here are repeated word for word at the start of "sinoAtivo" and
    // "sinoPausado", which then append their own marks. The three have to be changed together.
    if (nome == u"sino")
        return R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z M10 20.5a2 2 0 0 0 4 0" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)";
    if (nome == u"sinoAtivo")
        return R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z M10 20.5a2 2 0 0 0 4 0 M3 8.5a9 9 0 0 1 3-4.5 M21 8.5a9 9 0 0 0-3-4.5" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)";
    if (nome == u"sinoPausado")
        return R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l2 2H4z M10 20.5a2 2 0 0 0 4 0 M10.5 9.5v4 M13.5 9.5v4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)";
    // Unlike its siblings, this bell is broken where the slash from (3,21) to (21,3) crosses it.
    // At the lower left the side ends at (6,16) and the base starts at (8,18), and the slash
    // passes through (7,17) in the middle of that gap.
    if (nome == u"sinoRiscado")
        return R"(<path d="M6 16V11a6 6 0 0 1 9.5-4.9 M18 11v5l2 2H8 M10 20.5a2 2 0 0 0 4 0 M3 21L21 3" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>)";
    if (nome == u"lateral")
        return R"(<rect x="3" y="4" width="18" height="16" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M9 4v16" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"telaCheia")
        return R"(<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The same 12-unit body as "chip", but the pins are 4 long instead of 3, reaching 2 and 22,
    // and the filled core is left out.
    if (nome == u"memoria")
        return R"(<rect x="6" y="6" width="12" height="12" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M9 2v4M15 2v4M9 18v4M15 18v4M2 9h4M2 15h4M18 9h4M18 15h4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"fechar")
        return R"(<path d="M6 6l12 12M18 6L6 18" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The bracket stands on the right and the arrow's tip is at x 6, so it points left, away from
    // it. "entrar" keeps the same bracket and turns the arrow round, with its tip at 14.
    if (nome == u"sair")
        return R"(<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4M10 16l-4-4 4-4M6 12h10" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // Window controls, edit actions and list actions.
    if (nome == u"minimizar")
        return R"(<path d="M6 12h12" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"maximizar")
        return R"(<rect x="6" y="6" width="12" height="12" rx="1.5" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"desfazer")
        return R"(<path d="M9 14L4 9l5-5M4 9h11a5 5 0 0 1 0 10h-3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "desfazer" mirrored about x = 12: each x becomes 24 − x, so 9 turns into 15 and 4 into 20.
    // Mirroring also flips the arc's sweep flag from 1 to 0; left at 1, the curve would bulge
    // towards the arrow instead of away from it.
    if (nome == u"refazer")
        return R"(<path d="M15 14l5-5-5-5M20 9H9a5 5 0 0 0 0 10h3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"recortar")
        return R"(<circle cx="6" cy="18" r="3" fill="none" stroke="COR" stroke-width="2"/><circle cx="18" cy="18" r="3" fill="none" stroke="COR" stroke-width="2"/><path d="M8 16L18 4M16 16L6 4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"colar")
        return R"(<rect x="5" y="5" width="14" height="16" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M9 3h6v4H9z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The dash lengths are in the art's units and scale with the picture: 3 on and 2 off are 3 and
    // 2 pixels at a side of 24, and 6 and 4 at a side of 48.
    if (nome == u"selecionarTudo")
        return R"(<rect x="4" y="4" width="16" height="16" rx="2" fill="none" stroke="COR" stroke-width="2" stroke-dasharray="3 2"/><path d="M8 12h8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"fixar")
        return R"(<path d="M9 3h6l-1 6 4 4H6l4-4zM12 13v8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The same pin, filled: a pinned mascot.
    if (nome == u"fixado")
        return R"(<path d="M9 3h6l-1 6 4 4H6l4-4z" fill="COR" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M12 13v8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // A unit higher at the top and taller in the body than the folder of "pastaNova" and
    // "pastaAusente": the outline starts at y 6 and its side runs 10 units, not 8. The outlines
    // are therefore not interchangeable.
    if (nome == u"pasta")
        return R"(<path d="M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // Head and shoulders are the ones used by "grupo"; the space to the right holds a plus centred
    // on (19,11) here, and the edge of a second person there.
    if (nome == u"pessoas")
        return R"(<circle cx="9" cy="8" r="3.5" fill="none" stroke="COR" stroke-width="2"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0M19 8v6M16 11h6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"lixeira")
        return R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"servidor")
        return R"(<rect x="4" y="4" width="16" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><rect x="4" y="13" width="16" height="7" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M8 7.5h.5M8 16.5h.5" fill="none" stroke="COR" stroke-width="2.4" stroke-linecap="round"/>)";
    // "arquivo" holds the same art. "desarquivar" keeps the lid and the box but replaces the short
    // slot at y 13 with an upward arrow.
    if (nome == u"arquivar")
        return R"(<rect x="3" y="4" width="18" height="5" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M5 9v9a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V9M10 13h4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "pdf" and "texto" start from this same page outline, with its folded corner at (14,3) to
    // (18,7), and add their contents in a second path.
    if (nome == u"documento")
        return R"(<path d="M6 3h8l4 4v14H6z M14 3v4h4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The hand goes 6.4 units along each axis, a length of about 9.05, so it reaches the outer
    // ring of radius 9. If the ring changes, the hand has to be worked out again as radius divided
    // by the square root of 2.
    if (nome == u"radar")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><circle cx="12" cy="12" r="5" fill="none" stroke="COR" stroke-width="2"/><path d="M12 12l6.4-6.4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><circle cx="12" cy="12" r="1.5" fill="COR"/>)";
    if (nome == u"brilhos")
        return R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M18 14l.9 2.1L21 17l-2.1.9L18 20l-.9-2.1L15 17l2.1-.9z" fill="COR"/>)";
    if (nome == u"capelo")
        return R"(<path d="M2 9l10-5 10 5-10 5z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M6 11v5c0 1.5 3 3 6 3s6-1.5 6-3v-5M22 9v6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "escudoAlerta" shares this shield outline and puts a bar and a dot where the tick is.
    if (nome == u"escudo")
        return R"(<path d="M12 3l7 3v5c0 4.5-3 8.3-7 10-4-1.7-7-5.5-7-10V6z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M8.8 12l2.2 2.2 4.2-4.4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"escudoAlerta")
        return R"(<path d="M12 3l7 3v5c0 4.5-3 8.3-7 10-4-1.7-7-5.5-7-10V6z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M12 8v5" fill="none" stroke="COR" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="16.2" r="1.3" fill="COR"/>)";
    if (nome == u"computador")
        return R"(<rect x="3" y="4" width="18" height="12" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M8 20h8M12 16v4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The last arc has no letter of its own: six-number groups that follow an A repeat the
    // command, so "4.5 4.5 0 0 0 7 18" is a second arc, back to the start. The three other cloud
    // icons copy this outline, so a change of shape has to be made in all four.
    if (nome == u"nuvem")
        return R"(<path d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.2 4.5 4.5 0 0 0 7 18z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The tick's white is literal and stays white whatever colour is asked for; the disc alone
    // follows it. A white or very pale colour would therefore hide the tick. The same holds for
    // the other icons that contain #FFFFFF.
    if (nome == u"marcado")
        return R"(<circle cx="12" cy="12" r="9" fill="COR"/><path d="M8 12.3l2.7 2.7L16.2 9.5" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"arquivo")
        return R"(<rect x="3" y="4" width="18" height="5" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M5 9v9a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V9M10 13h4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"desarquivar")
        return R"(<rect x="3" y="4" width="18" height="5" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M5 9v9a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V9M12 18v-6M9.5 14.5L12 12l2.5 2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"chave")
        return R"(<circle cx="8" cy="15" r="4" fill="none" stroke="COR" stroke-width="2"/><path d="M11 12l8-8M16 7l2.5 2.5M14 9l2 2" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"olho")
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><circle cx="12" cy="12" r="3" fill="none" stroke="COR" stroke-width="2"/>)";
    // The eyelids of "olho" with the pupil replaced by a slash from (4,4) to (20,20).
    if (nome == u"olhoFechado")
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M4 4l16 16" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The plus is centred on the lens, not on the icon: its arms run from 7.5 to 13.5 around 10.5.
    // "reduzir" keeps just the horizontal arm, and "buscar" has the bare lens and handle.
    if (nome == u"ampliar")
        return R"(<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="COR" stroke-width="2"/><path d="M15.5 15.5L20 20M10.5 7.5v6M7.5 10.5h6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"reduzir")
        return R"(<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="COR" stroke-width="2"/><path d="M15.5 15.5L20 20M7.5 10.5h6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"buscar")
        return R"(<circle cx="10.5" cy="10.5" r="6.5" fill="none" stroke="COR" stroke-width="2"/><path d="M15.5 15.5L20 20" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"erro")
        return R"(<circle cx="12" cy="12" r="9" fill="COR"/><path d="M12 7.5v5.5M12 16v.5" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/>)";
    if (nome == u"cancelar")
        return R"(<circle cx="12" cy="12" r="9" fill="COR"/><path d="M9 9l6 6M15 9l-6 6" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/>)";
    // An empty group is valid SVG that paints nothing. Callers get a real, non-null icon that is
    // fully transparent and still takes up its room, which an unknown name does not give.
    if (nome == u"vazio") return R"(<g/>)";
    // The connecting bar runs from x 6 to x 18, the centres of the two lower boxes (3 + 3 and 15 +
    // 3), and the trunk drops from 12, the centre of the upper one.
    if (nome == u"rede")
        return R"(<rect x="9" y="3" width="6" height="5" rx="1" fill="none" stroke="COR" stroke-width="2"/><rect x="3" y="16" width="6" height="5" rx="1" fill="none" stroke="COR" stroke-width="2"/><rect x="15" y="16" width="6" height="5" rx="1" fill="none" stroke="COR" stroke-width="2"/><path d="M12 8v4M6 16v-4h12v4" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"radioMarcado")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><circle cx="12" cy="12" r="4.5" fill="COR"/>)";
    // The first flag of the arc, 1, picks the long way round from (20,12) to (17.7,6.3); with 0
    // just the short piece between those two points would be drawn, and the circle would be lost.
    // The second flag makes it run clockwise.
    if (nome == u"atualizar")
        return R"(<path d="M20 12a8 8 0 1 1-2.3-5.7M20 4v5h-5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"relogio")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M12 7v5l3 2" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"instalar")
        return R"(<path d="M12 3v12M7 10l5 5 5-5M4 19h16" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"cerebro")
        return R"(<path d="M9 4a3 3 0 0 0-3 3 3 3 0 0 0-2 5 3 3 0 0 0 2 5 3 3 0 0 0 3 3 3 3 0 0 0 3-1.5V5.5A3 3 0 0 0 9 4zM15 4a3 3 0 0 1 3 3 3 3 0 0 1 2 5 3 3 0 0 1-2 5 3 3 0 0 1-3 3 3 3 0 0 1-3-1.5" fill="none" stroke="COR" stroke-width="1.8" stroke-linejoin="round"/>)";
    if (nome == u"avancar")
        return R"(<path d="M9 5l7 7-7 7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The rear sheet is an open path that stops where the front one, spanning 8 to 20, begins. The
    // front sheet is not filled, so a whole rectangle behind it would show through.
    if (nome == u"copiar")
        return R"(<rect x="8" y="8" width="12" height="12" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"editar")
        return R"(<path d="M4 20h4l10.5-10.5a2.1 2.1 0 0 0-3-3L5 17v3z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"desfazer")
        return R"(<path d="M9 14L4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"refazer")
        return R"(<path d="M15 14l5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"baixar")
        return R"(<path d="M12 4v11M7 10l5 5 5-5M5 20h14" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"setaNordeste")
        return R"(<path d="M7 17L17 7M9 7h8v8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"mais")
        return R"(<circle cx="5" cy="12" r="1.8" fill="COR"/><circle cx="12" cy="12" r="1.8" fill="COR"/><circle cx="19" cy="12" r="1.8" fill="COR"/>)";
    // Both names enter here and the inner test picks the drawing. The filled one closes its second
    // sub-path with z and takes the colour as fill too; it keeps the 2-unit stroke, so both have
    // the same outer size and swapping them does not make the button jump.
    if (nome == u"gostei" || nome == u"gosteiCheio")
        return nome == u"gostei"
                   ? R"(<path d="M7 10v10H4V10zM7 10l4-7c1.7 0 2.6 1.2 2.2 2.8L12.5 9H19a2 2 0 0 1 2 2.3l-1.3 7A2 2 0 0 1 17.7 20H7" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)"
                   : R"(<path d="M7 10v10H4V10zM7 10l4-7c1.7 0 2.6 1.2 2.2 2.8L12.5 9H19a2 2 0 0 1 2 2.3l-1.3 7A2 2 0 0 1 17.7 20H7z" fill="COR" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The hand of "gostei" turned half a turn about the centre: (x, y) becomes (24 − x, 24 − y),
    // so (7,10) becomes (17,14). A rotation, unlike a mirror image, leaves the arcs' sweep flags
    // as they were.
    if (nome == u"naoGostei" || nome == u"naoGosteiCheio")
        return nome == u"naoGostei"
                   ? R"(<path d="M17 14V4h3v10zM17 14l-4 7c-1.7 0-2.6-1.2-2.2-2.8L11.5 15H5a2 2 0 0 1-2-2.3l1.3-7A2 2 0 0 1 6.3 4H17" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)"
                   : R"(<path d="M17 14V4h3v10zM17 14l-4 7c-1.7 0-2.6-1.2-2.2-2.8L11.5 15H5a2 2 0 0 1-2-2.3l1.3-7A2 2 0 0 1 6.3 4H17z" fill="COR" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // Again the long arc of a circle of radius 8, but with the sweep flag at 0, so it runs
    // anticlockwise, the opposite way to "atualizar".
    if (nome == u"regenerar")
        return R"(<path d="M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"parar") return R"(<rect x="6" y="6" width="12" height="12" rx="2" fill="COR"/>)";
    // The triangle spans 8 to 19, not 6 to 18: its visual weight lies near the flat side, and the
    // mean of its corners, (8 + 8 + 19) / 3, is about 11.7, close to the icon's centre.
    if (nome == u"play") return R"(<path d="M8 5v14l11-7z" fill="COR"/>)";
    if (nome == u"filme")
        return R"(<rect x="3" y="4" width="18" height="16" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M7 4v16M17 4v16M3 9h4M3 15h4M17 9h4M17 15h4" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"semVideo")
        return R"(<path d="M16 16v1a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2h2m4 0h3a2 2 0 0 1 2 2v3.3l5-3.3v10" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><path d="M3 3l18 18" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"entrar")
        return R"(<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4M10 16l4-4-4-4M14 12H3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"globo")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M3 12h18M12 3c2.5 2.5 3.8 5.5 3.8 9s-1.3 6.5-3.8 9c-2.5-2.5-3.8-5.5-3.8-9S9.5 5.5 12 3z" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"globoRiscado")
        return R"(<path d="M5.6 5.6A9 9 0 0 0 18.4 18.4M8.3 3.8A9 9 0 0 1 20.2 15.7M3 12h9M16 12h5M10.6 3.1C9.4 5 8.4 7.8 8.2 10.6M13.4 3.1c1.6 2.3 2.4 5 2.4 8.1" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><path d="M3.5 3.5l17 17" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"conta")
        return R"(<circle cx="12" cy="12" r="9.5" fill="none" stroke="COR" stroke-width="1.6"/><circle cx="12" cy="9.5" r="3.2" fill="none" stroke="COR" stroke-width="1.6"/><path d="M5.8 18.2c1.4-2.4 3.6-3.6 6.2-3.6s4.8 1.2 6.2 3.6" fill="none" stroke="COR" stroke-width="1.6"/>)";
    if (nome == u"raio")
        return R"(<path d="M13 2L4 14h7l-1 8 9-12h-7z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The shackle comes down on both sides to y 10, the top edge of the body. In "cadeado_aberto"
    // the body is the same and the arc stops short at about (15.7,5.5), leaving the right side
    // free.
    if (nome == u"cadeado")
        return R"(<rect x="5" y="10" width="14" height="11" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M8 10V7a4 4 0 0 1 8 0v3" fill="none" stroke="COR" stroke-width="2"/><path d="M12 14.5v2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"nuvemRiscada")
        return R"(<path d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.2 4.5 4.5 0 0 0 7 18z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M3.5 3.5l17 17" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"nuvemCheck")
        return R"(<path d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.2 4.5 4.5 0 0 0 7 18z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M9.3 13.4l1.9 1.9 3.6-3.7" fill="none" stroke="COR" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The two arrows are drawn 1.4 wide, thinner than the cloud's 2, because they have to fit
    // inside it; "nuvemCheck" does the same for its tick with 1.6.
    if (nome == u"nuvemSync")
        return R"(<path d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.2 4.5 4.5 0 0 0 7 18z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M9.5 13.5a2.6 2.6 0 0 1 4.6-1.2M14.5 11v1.6h-1.6M14.5 13.5a2.6 2.6 0 0 1-4.6 1.2M9.5 16v-1.6h1.6" fill="none" stroke="COR" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"conversa")
        return R"(<path d="M4 6a2 2 0 0 1 2-2h12a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H10l-5 4v-4.2A2 2 0 0 1 4 15z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"email")
        return R"(<rect x="3" y="5" width="18" height="14" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M4 7l8 6 8-6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"abrirFora")
        return R"(<path d="M14 4h6v6M20 4l-9 9M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"verificado")
        return R"(<path d="M12 2l2.4 1.8 3-.2.9 2.9 2.5 1.7-1 2.8 1 2.8-2.5 1.7-.9 2.9-3-.2L12 22l-2.4-1.8-3 .2-.9-2.9-2.5-1.7 1-2.8-1-2.8 2.5-1.7.9-2.9 3 .2z" fill="COR"/><path d="M8.3 12.2l2.5 2.5 4.9-5" fill="none" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"facebook")
        return R"(<circle cx="12" cy="12" r="10" fill="COR"/><path d="M13.2 21v-7h2.3l.4-2.8h-2.7V9.5c0-.8.3-1.4 1.4-1.4H16V5.6c-.3 0-1.1-.1-2.1-.1-2.1 0-3.5 1.3-3.5 3.6v2.1H8v2.8h2.4v7z" fill="#FFFFFF"/>)";
    if (nome == u"apple")
        return R"(<path d="M16.4 12.6c0-2.3 1.9-3.4 2-3.5-1.1-1.6-2.8-1.8-3.4-1.8-1.4-.1-2.8.9-3.5.9s-1.9-.9-3.1-.8c-1.6 0-3 .9-3.8 2.3-1.6 2.8-.4 7 1.2 9.3.8 1.1 1.7 2.4 2.9 2.3 1.2 0 1.6-.7 3-.7s1.8.7 3.1.7c1.3 0 2.1-1.1 2.8-2.3.9-1.3 1.3-2.6 1.3-2.6s-2.5-1-2.5-3.8zM14.2 5.8c.6-.8 1.1-1.8 1-2.8-.9 0-2 .6-2.7 1.4-.6.7-1.1 1.7-1 2.7 1 .1 2.1-.5 2.7-1.3z" fill="COR"/>)";
    if (nome == u"anexar")
        return R"(<path d="M20 11.5l-7.8 7.8a5 5 0 0 1-7.1-7.1l8.5-8.5a3.3 3.3 0 0 1 4.7 4.7l-8.5 8.5a1.7 1.7 0 0 1-2.4-2.4l7.8-7.8" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"enviar")
        return R"(<path d="M12 19V5M6 11l6-6 6 6" fill="none" stroke="COR" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"imagem")
        return R"(<rect x="3" y="5" width="18" height="14" rx="2" fill="none" stroke="COR" stroke-width="2"/><circle cx="9" cy="10" r="1.6" fill="COR"/><path d="M4 17l5-5 4 4 3-3 4 4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"artigo")
        return R"(<rect x="4" y="3" width="16" height="18" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M8 8h8M8 12h8M8 16h5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"chaves")
        return R"(<path d="M9 4c-2 0-3 1-3 3v2c0 1.5-1 2.5-2.5 3C5 12.5 6 13.5 6 15v2c0 2 1 3 3 3M15 4c2 0 3 1 3 3v2c0 1.5 1 2.5 2.5 3-1.5.5-2.5 1.5-2.5 3v2c0 2-1 3-3 3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"link")
        return R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The link crossed out: a connection to end.
    if (nome == u"link_quebrado")
        return R"(<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1M4 4l16 16" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The composer's pills, chips and pickers.
    if (nome == u"terminal")
        return R"(<rect x="3" y="4" width="18" height="16" rx="2.5" fill="none" stroke="COR" stroke-width="2"/><path d="M7 9l3 3-3 3M12.5 15H17" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"premio")
        return R"(<circle cx="12" cy="9" r="6" fill="none" stroke="COR" stroke-width="2"/><path d="M8.5 14L7 22l5-2.6 5 2.6-1.5-8" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"grupo")
        return R"(<circle cx="9" cy="8" r="3.5" fill="none" stroke="COR" stroke-width="2"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><path d="M15.5 4.8a3.5 3.5 0 0 1 0 6.4M18 14.5a6.5 6.5 0 0 1 3.5 5.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"grupos")
        return R"(<circle cx="12" cy="7.5" r="3" fill="none" stroke="COR" stroke-width="2"/><circle cx="5" cy="10" r="2.2" fill="none" stroke="COR" stroke-width="1.8"/><circle cx="19" cy="10" r="2.2" fill="none" stroke="COR" stroke-width="1.8"/><path d="M6.5 20a5.5 5.5 0 0 1 11 0M1.5 19a3.6 3.6 0 0 1 4.5-4.3M22.5 19a3.6 3.6 0 0 0-4.5-4.3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The letters are stroked at 1.2 because their bowls are small: the first is an arc of radius
    // 1.2, 2.4 units high, and a 2-unit stroke would leave almost no opening in it.
    if (nome == u"pdf")
        return R"(<path d="M6 3h8l4 4v14H6z M14 3v4h4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M8.5 16.5v-4h1.3a1.2 1.2 0 0 1 0 2.4H8.5M12.5 16.5v-4h.8a2 2 0 0 1 0 4zM16 16.5v-4h1.6M16 14.5h1.3" fill="none" stroke="COR" stroke-width="1.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"texto")
        return R"(<path d="M6 3h8l4 4v14H6z M14 3v4h4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M9 12h6M9 15h6M9 18h4" fill="none" stroke="COR" stroke-width="1.6" stroke-linecap="round"/>)";
    // The vertical line starts at 9.5, below the first horizontal one, so the header row stays
    // undivided.
    if (nome == u"tabela")
        return R"(<rect x="3.5" y="4.5" width="17" height="15" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M3.5 9.5h17M3.5 14.5h17M9.5 9.5v10" fill="none" stroke="COR" stroke-width="1.8"/>)";
    if (nome == u"apresentacao")
        return R"(<rect x="3" y="4" width="18" height="12" rx="1.5" fill="none" stroke="COR" stroke-width="2"/><path d="M12 16v4M8 21h8M8 12l3-3 2 2 3-3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"cadeado_aberto")
        return R"(<rect x="5" y="10" width="14" height="11" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M8 10V7a4 4 0 0 1 7.7-1.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><path d="M12 14.5v2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"usuario_verificado")
        return R"(<path d="M12 2.5l7.5 3v5.8c0 4.6-3.2 8.6-7.5 10.2-4.3-1.6-7.5-5.6-7.5-10.2V5.5z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M8.8 12.2l2.3 2.3 4.2-4.4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"busca_desligada")
        return R"(<circle cx="10.5" cy="10.5" r="6" fill="none" stroke="COR" stroke-width="2"/><path d="M15 15l5.5 5.5M3 3l18 18" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"seta_baixo")
        return R"(<path d="M6 9l6 6 6-6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "seta_baixo" turned over about y = 12: its start at y 9 becomes 24 − 9 = 15.
    if (nome == u"seta_cima")
        return R"(<path d="M6 15l6-6 6 6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"check")
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5" fill="none" stroke="COR" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The ring has the same radius and stroke as in "radio_desligado", so switching between the
    // two adds or removes the dot without moving the ring. "radioMarcado" uses a ring of 9 and
    // would shift if paired with it.
    if (nome == u"radio_ligado")
        return R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="COR" stroke-width="2"/><circle cx="12" cy="12" r="4.5" fill="COR"/>)";
    if (nome == u"radio_desligado")
        return R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"adicionar")
        return R"(<path d="M12 5v14M5 12h14" fill="none" stroke="COR" stroke-width="2.2" stroke-linecap="round"/>)";
    if (nome == u"arvore")
        return R"(<circle cx="6" cy="5" r="2.2" fill="none" stroke="COR" stroke-width="2"/><circle cx="6" cy="19" r="2.2" fill="none" stroke="COR" stroke-width="2"/><circle cx="18" cy="8" r="2.2" fill="none" stroke="COR" stroke-width="2"/><path d="M6 7.2v9.6M18 10.2c0 4-6 3-10.5 6.6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"interrogacao")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6v.6M12 17v.4" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"ferramenta")
        return R"(<path d="M14.5 6.5a4 4 0 0 0 5 5l-8.8 8.8a2 2 0 0 1-2.9-2.9l8.8-8.8zM14.5 6.5a4 4 0 0 1 5-3l-2.6 2.6.4 2 2 .4 2.6-2.6a4 4 0 0 1-3 5" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // The arrow tips stop at 9 and 15, 3 units from the bar at 12 on either side, so they do not
    // run into it.
    if (nome == u"comprimir")
        return R"(<path d="M12 3v6M9 6l3 3 3-3M12 21v-6M9 18l3-3 3 3M4 12h16" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // The third line is 7 long instead of 12 and ends at 11, which leaves room for the plus that
    // spans 14 to 20.
    if (nome == u"fila")
        return R"(<path d="M4 6h12M4 11h12M4 16h7M17 14v6M14 17h6" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // A corner radius of 3 is half the width of 6, which turns the rectangle's ends into full half
    // circles.
    if (nome == u"microfone")
        return R"(<rect x="9" y="3" width="6" height="11" rx="3" fill="none" stroke="COR" stroke-width="2"/><path d="M5.5 11a6.5 6.5 0 0 0 13 0M12 17.5V21" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"plano")
        return R"(<rect x="4" y="3" width="16" height="18" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M7.5 8.5l1.5 1.5 2.5-2.5M7.5 14.5l1.5 1.5 2.5-2.5M14 9h3M14 15h3" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    // "plano" in reverse: the sheet is filled with the colour and the marks are literal white.
    // With the marks in the asked colour they would vanish into the sheet.
    if (nome == u"planoCheio")
        return R"(<rect x="4" y="3" width="16" height="18" rx="2" fill="COR"/><path d="M7.5 8.5l1.5 1.5 2.5-2.5M7.5 14.5l1.5 1.5 2.5-2.5M14 9h3M14 15h3" fill="none" stroke="#FFFFFF" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"lampada")
        return R"(<path d="M9 18h6M10 21h4M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2V16h5v-.1c0-.8.4-1.5 1-2A6 6 0 0 0 12 3z" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"hub")
        return R"(<circle cx="12" cy="12" r="2.5" fill="none" stroke="COR" stroke-width="2"/><circle cx="5" cy="5" r="2" fill="none" stroke="COR" stroke-width="2"/><circle cx="19" cy="5" r="2" fill="none" stroke="COR" stroke-width="2"/><circle cx="12" cy="20.5" r="2" fill="none" stroke="COR" stroke-width="2"/><path d="M6.5 6.5l3.7 3.7M17.5 6.5l-3.7 3.7M12 14.5v4" fill="none" stroke="COR" stroke-width="2"/>)";
    if (nome == u"maoAcenando")
        return R"(<path d="M8 13V6.5a1.5 1.5 0 0 1 3 0V11M11 10V4.5a1.5 1.5 0 0 1 3 0V11M14 10.5V6a1.5 1.5 0 0 1 3 0v7.5c0 4-2.7 7.5-6.5 7.5-2.3 0-3.9-1.2-5.2-3.2L3.6 15a1.5 1.5 0 0 1 2.4-1.8L8 15.5" fill="none" stroke="COR" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>)";
    if (nome == u"pausa")
        return R"(<path d="M9 5v14M15 5v14" fill="none" stroke="COR" stroke-width="2.4" stroke-linecap="round"/>)";
    if (nome == u"alca")
        return R"(<circle cx="9" cy="6" r="1.5" fill="COR"/><circle cx="15" cy="6" r="1.5" fill="COR"/><circle cx="9" cy="12" r="1.5" fill="COR"/><circle cx="15" cy="12" r="1.5" fill="COR"/><circle cx="9" cy="18" r="1.5" fill="COR"/><circle cx="15" cy="18" r="1.5" fill="COR"/>)";
    if (nome == u"info")
        return R"(<circle cx="12" cy="12" r="9" fill="none" stroke="COR" stroke-width="2"/><path d="M12 11v6M12 7.5v.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    // The same art as "pacote", kept under a name of its own; an edit to one does not reach the
    // other.
    if (nome == u"cubo")
        return R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z M4 7.5l8 4.5 8-4.5 M12 12v9" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"claquete")
        return R"(<rect x="3" y="9" width="18" height="11" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M3 9l17-4.5.8 3L4 12 M8 7.8l2 3.4 M13 6.5l2 3.4" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    if (nome == u"ampulheta")
        return R"(<path d="M7 3h10 M7 21h10 M8 3c0 5 8 5 8 9s-8 4-8 9 M16 3c0 5-8 5-8 9s8 4 8 9" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"arroba")
        return R"(<circle cx="12" cy="12" r="3.5" fill="none" stroke="COR" stroke-width="2"/><path d="M15.5 12v1.5a2.5 2.5 0 0 0 5 0V12a8.5 8.5 0 1 0-3.3 6.7" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"camera")
        return R"(<path d="M4 8h3l2-3h6l2 3h3a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><circle cx="12" cy="13" r="3.5" fill="none" stroke="COR" stroke-width="2"/>)";
    // Each corner square is 6 wide with a 1-unit dot in its middle: 4 to 10 has its centre at 7,
    // and the dot spans 6.5 to 7.5. The fourth corner holds the loose blocks.
    if (nome == u"qr")
        return R"(<path d="M4 4h6v6H4z M14 4h6v6h-6z M4 14h6v6H4z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/><path d="M6.5 6.5h1v1h-1z M16.5 6.5h1v1h-1z M6.5 16.5h1v1h-1z M14 14h2.5v2.5H14z M17.5 17.5H20V20h-2.5z M14 18.5h2V20h-2z M18.5 14H20v2h-1.5z" fill="COR"/>)";
    if (nome == u"lerQr")
        return R"(<path d="M3 8V5a2 2 0 0 1 2-2h3 M16 3h3a2 2 0 0 1 2 2v3 M21 16v3a2 2 0 0 1-2 2h-3 M8 21H5a2 2 0 0 1-2-2v-3 M3 12h18" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/><path d="M7 7h4v3H7z M13 7h4v3h-4z M7 14h4v3H7z M13 14h4v3h-4z" fill="COR"/>)";
    // The frame is that of "imagem"; the small disc is left out and the hills are cut short, so
    // that they do not tangle with the slash.
    if (nome == u"imagemRiscada")
        return R"(<rect x="3" y="5" width="18" height="14" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M4 17l5-5 4 4 M3 3l18 18" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round"/>)";
    if (nome == u"video")
        return R"(<rect x="3" y="6" width="13" height="12" rx="2" fill="none" stroke="COR" stroke-width="2"/><path d="M16 10l5-3v10l-5-3z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)";
    // No name matched. Names are compared whole and with their case, so "Buscar" ends here
    // although "buscar" has art. The null pointer lets iconeDaInterface tell an unknown name from
    // "vazio", whose fragment exists but draws nothing.
    return nullptr;
}

// Paints the mark into a square image whose side is in pixels. Called without a target rectangle,
// render stretches the art's 256-unit view box over the whole image: at a side of 32 the scale is
// 1/8, so the blue square's margin of 8 units becomes 1 pixel and its width of 240 becomes 30. The
// side is used as given, with no lower limit, so callers have to pass a positive one.
QImage desenhar(int lado) {
    QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels. The art does not cover the corners outside the
    // rounded square, so without this they would show whatever the memory held.
    img.fill(Qt::transparent);
    // fromRawData wraps the constant without copying it, which is allowed because the array lives
    // as long as the program. The size drops the terminating null, which is not part of the XML.
    QSvgRenderer arte(QByteArray::fromRawData(arteDoIcone, sizeof(arteDoIcone) - 1));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    arte.render(&p);
    return img;
}
} // namespace

// Answers for one path, matched exactly; any other gives an empty optional, which the caller can
// take to mean that no such asset exists. The PNG is drawn and encoded again at each call.
std::optional<QByteArray> bytesDoAsset(const QString& caminho) {
    if (caminho != u"assets/icone.png") return std::nullopt;
    QByteArray png;
    // The buffer writes straight into png, which is declared first and so outlives it. QBuffer
    // does no buffering of its own, so the bytes are in place once save returns, with no close
    // needed before the return.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // At a side of 256, one unit of the art is one pixel. The format is named because a buffer has
    // no file name from which it could be inferred.
    desenhar(256).save(&buf, "PNG");
    return png;
}

// Nothing is cached here: each call parses and paints the mark afresh at exactly the side asked
// for.
QPixmap iconeDoApp(int lado) {
    return QPixmap::fromImage(desenhar(lado));
}

namespace {

// A line icon drawn from its vector art at each size it is asked for, when first asked: of
// the many sizes a button, a row or a menu could ask for, an icon is mostly shown at one.
class IconeVetorial final : public QIconEngine {
public:
    explicit IconeVetorial(QByteArray svg) : _svg(std::move(svg)) {}

    // Qt calls this to draw the icon into a rectangle given in the painter's logical units. The
    // picture is fetched at the device's real pixel count, which keeps it sharp on dense screens:
    // a 20 × 20 rectangle at a ratio of 1.5 fetches 30 × 30 pixels.
    void paint(QPainter* p, const QRect& r, QIcon::Mode modo, QIcon::State estado) override {
        // With no device there is no ratio to read, and one pixel for each unit is assumed.
        const qreal razao = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = scaledPixmap(r.size() * razao, modo, estado, razao);
        // The target is the whole rectangle, not its corner. The picture holds device pixels, and
        // 30 of them placed at a point would cover 30 logical units where 20 were meant.
        p->drawPixmap(r, pm);
    }
    // No ratio is passed in here, so the size is taken as a count of pixels. The picture comes
    // from the same table that paint uses.
    QPixmap pixmap(const QSize& tamanho, QIcon::Mode modo, QIcon::State estado) override {
        return scaledPixmap(tamanho, modo, estado, 1.0);
    }
    // The one place where pictures are made and kept; paint and pixmap both end here. The size
    // already counts device pixels, so the scale argument is not used. The on/off state is ignored
    // too: a checked button shows the same picture as an unchecked one, and the state has no place
    // in the key.
    QPixmap scaledPixmap(const QSize& tamanho, QIcon::Mode modo, QIcon::State, qreal) override {
        // The art is square: the largest square that fits.
        const int lado = std::max(1, std::min(tamanho.width(), tamanho.height()));
        // The mode takes the low 8 bits and the side the rest: a side of 24 gives 24 × 256 = 6144
        // for Normal (0) and 6145 for Disabled (1). Sizes with the same smaller edge, such as 40 ×
        // 24 and 24 × 24, share a key. The side is at least 1 by now, since an empty size would
        // otherwise lead to a null image.
        const quint64 chave = (quint64(lado) << 8) | quint64(modo);
        if (const auto it = _feitos.constFind(chave); it != _feitos.cend()) return *it;
        QPixmap pm;
        // These three modes get identical art, though each is drawn and stored under its own key.
        // The other branch calls this method again for the Normal picture, which comes through
        // here, so the recursion goes one level deep and leaves a Normal entry in the table as
        // well.
        if (modo == QIcon::Normal || modo == QIcon::Active || modo == QIcon::Selected) {
            QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            // The text is parsed again for each new side and mode. The engine keeps the text and
            // the finished pixmaps, not the renderer.
            QSvgRenderer r(_svg);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            r.render(&p);
            // The painter has to let go of the image before it is moved into the pixmap; still
            // active, it would be left holding a device whose pixels had gone elsewhere.
            p.end();
            pm = QPixmap::fromImage(std::move(img));
        } else {
            // A disabled icon looks as the style draws disabled pictures.
            pm = QIcon(scaledPixmap(tamanho, QIcon::Normal, QIcon::Off, 1.0)).pixmap(QSize(lado, lado), modo);
        }
        // This comes after the inner call, which may have added an entry of its own. The iterator
        // from the lookup is out of scope by then, so a rehash cannot leave it dangling. Entries
        // are not removed, so the table grows with the number of distinct sides and modes shown.
        _feitos.insert(chave, pm);
        return pm;
    }
    // Tells layouts which square will be drawn, by the same smaller-edge rule as scaledPixmap: 40
    // × 16 gives 16 × 16. If the two rules parted, widgets would reserve room for a picture of
    // another size.
    QSize actualSize(const QSize& tamanho, QIcon::Mode, QIcon::State) override {
        const int lado = std::min(tamanho.width(), tamanho.height());
        return {lado, lado};
    }
    // Lists what has been drawn so far in this mode, not what could be drawn: a fresh icon gives
    // an empty list, and after one Normal picture of side 24 the Normal list holds 24 × 24. The
    // order is that of the hash, so it is not sorted.
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State) override {
        QList<QSize> tamanhos;
        // The low byte of each key is the mode as scaledPixmap packed it, so 6145 & 0xFF gives 1,
        // Disabled. The shift there and the mask here have to change together.
        for (auto it = _feitos.cbegin(); it != _feitos.cend(); ++it)
            if (QIcon::Mode(it.key() & 0xFF) == modo) tamanhos << it->size();
        return tamanhos;
    }
    // The art can be drawn on demand, so the icon counts as present even while its table is empty
    // and availableSizes lists nothing.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("IconeVetorial"); }
    // Qt asks for a copy when a shared icon is about to be modified, and takes ownership of it.
    // The text and the table are implicitly shared, so the copy is cheap and starts with the
    // pictures already drawn; later additions stay with the engine that made them.
    QIconEngine* clone() const override { return new IconeVetorial(*this); }

private:
    // A whole SVG document with the colour already written in. The engine has no colour of its
    // own, so another colour means another engine.
    QByteArray _svg;
    // By side and mode.
    QHash<quint64, QPixmap> _feitos;
};

} // namespace

// Finds, or builds and keeps, the icon for a name and a colour. An unknown name gives a null QIcon
// and is not stored, so it is searched for again at the next call. Callers that ask for the same
// pair share one engine, and with it the pictures already drawn.
QIcon iconeDaInterface(const QString& nome, const QColor& cor) {
    // Lists rebuild their rows often: each icon and colour is made once (interface thread only),
    // and each of its sizes drawn once, when first shown.
    static QHash<QString, QIcon> feitos;
    // The colour goes in as hexadecimal with its alpha first: "buscar" in opaque #3B82F6 gives
    // "buscar#ff3b82f6".
    const QString chave = nome + u'#' + QString::number(cor.rgba(), 16);
    if (const auto it = feitos.constFind(chave); it != feitos.cend()) return *it;
    const char* arte = arteDaInterface(nome);
    if (!arte) return {};
    // The fragments have no root element. This one supplies the namespace a standalone SVG
    // document needs and the 24-unit view box in which their coordinates are written; with another
    // box they would be scaled wrongly or cut off.
    QByteArray svg =
        QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)") + arte + "</svg>";
    // Each occurrence of the upper-case marker becomes a value such as #3b82f6, so new art must
    // not contain those three letters for another purpose. HexRgb carries no alpha, so the art is
    // drawn opaque.
    svg.replace("COR", cor.name(QColor::HexRgb).toLatin1());
    // The QIcon takes ownership of the engine, so nothing here deletes it. No picture is drawn
    // yet; that waits until a widget paints the icon or asks for a pixmap.
    const QIcon icone(new IconeVetorial(std::move(svg)));
    // The table and the caller hold copies that share one engine, so a size drawn through either
    // is there for the other.
    feitos.insert(chave, icone);
    return icone;
}

// The mark is not drawn on demand like the line icons: its eight sizes are painted now and held as
// plain pixmaps, so choosing among them later involves no SVG work. The result is not cached, and
// each call paints them all again.
QIcon iconeDoApp() {
    QIcon icone;
    // Each side is rendered from the vector art instead of being shrunk from the largest. Qt meets
    // a request in between, such as 40, from the stored pixmaps, and does not enlarge them for one
    // above 256.
    for (int lado : {16, 22, 24, 32, 48, 64, 128, 256})
        icone.addPixmap(iconeDoApp(lado));
    return icone;
}

} // namespace recursos
