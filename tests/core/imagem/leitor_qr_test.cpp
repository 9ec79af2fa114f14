/*
 * Generates QR codes, draws them and checks that the reader gives back the same text, level and
 * corners. The pictures go from clean grids through turned, slanted, noisy and dim camera frames
 * to damaged codes, where the reader must either correct the damage or return nothing. Other
 * pictures hold no code at all, and there the list must be empty. Random patterns use fixed seeds,
 * so a failure can be repeated.
 */
#include "plataforma/leitor_qr.h"

#include "apoio/qr_de_teste.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace Qt::StringLiterals;
namespace qr = apoio::qr;
using leitor_qr::NivelDeCorrecao;

namespace {

constexpr std::array kNiveis{qr::Nivel::L, qr::Nivel::M, qr::Nivel::Q, qr::Nivel::H};

// Picks by position, so qr::Nivel has to count L, M, Q, H from 0 in that order.
NivelDeCorrecao nivelLido(qr::Nivel n) {
    return std::array{NivelDeCorrecao::L, NivelDeCorrecao::M, NivelDeCorrecao::Q,
                      NivelDeCorrecao::H}[size_t(n)];
}

const char* nome(qr::Nivel n) {
    return std::array{"L", "M", "Q", "H"}[size_t(n)];
}

// An invitation-like text: the prefix, then base64url characters.
const QString kConvite =
    u"lumoraponte:1:eyJrIjoiQUJDRGVmZ2hpams0NTY3ODkwIiwicyI6InNlZ3JlZG8iLCJ4IjoxNzAwMDAwMDAwMDAwfQ"_s;

// Keeps the reader's order, so a test with several codes has to sort before it compares.
QStringList textos(const QList<leitor_qr::CodigoLido>& lidos) {
    QStringList r;
    for (const auto& c : lidos)
        r << c.texto;
    return r;
}

// A grid's modules drawn (4 pixels a module, with its quiet zone) and read back.
std::optional<leitor_qr::CodigoLido> lerDesenho(const std::vector<bool>& modulos, int lado) {
    // Goes through the whole picture reader, so an empty result can mean that the code was not
    // found as well as that its data was refused.
    qr::Grade g;
    g.lado = lado;
    g.modulos = modulos;
    const QList<leitor_qr::CodigoLido> lidos = leitor_qr::lerCodigos(qr::desenhar(g, 4));
    if (lidos.isEmpty()) return std::nullopt;
    return lidos.first();
}

// A grid with `n` distinct data-area modules flipped, chosen from a fixed seed away from the
// finders, timing and format areas.
std::vector<bool> comModulosTrocados(const qr::Grade& g, int n, unsigned semente) {
    // Works on a copy, so one generated grid serves many seeds.
    std::vector<bool> m = g.modulos;
    std::mt19937 gerador(semente);
    std::uniform_int_distribution<int> d(0, g.lado - 1);
    std::set<int> trocados;
    // Counts distinct modules, because flipping one twice would restore it. n has to stay below
    // the number of free modules or the loop never ends: version 1, 21 modules wide, leaves 208 of
    // its 441.
    while (int(trocados.size()) < n) {
        const int x = d(gerador), y = d(gerador);
        // The corners take in each finder with its separator and format strip, and row and column
        // 6 are the timing lines. The last part is the 5 × 5 alignment square, at 16 to 20 in a
        // version 2 grid of 25. It covers one such square, which is all that versions 2 to 6 have;
        // larger ones would need more exclusions.
        const bool funcao =
            (x < 9 && y < 9) || (x >= g.lado - 8 && y < 9) || (x < 9 && y >= g.lado - 8) || x == 6 ||
            y == 6 ||
            (g.versao >= 2 && x >= g.lado - 9 && x <= g.lado - 5 && y >= g.lado - 9 && y <= g.lado - 5);
        if (funcao || !trocados.insert(y * g.lado + x).second) continue;
        m[size_t(y * g.lado + x)] = !m[size_t(y * g.lado + x)];
    }
    return m;
}

} // namespace

TEST(LeitorQr, TodosOsNiveisEVersoesCheios) {
    // Each level at versions that change the block layout, filled to capacity so every block
    // carries data.
    for (qr::Nivel nivel : kNiveis)
        for (int versao : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 20, 27, 40}) {
            const QString texto = qr::textoQueEnche(nivel, versao, kConvite);
            const auto g = qr::gerar(texto, nivel, versao);
            // Makes sure the case tests the version it names, since another version would have
            // another block layout.
            ASSERT_TRUE(g && g->versao == versao) << nome(nivel) << versao;
            const auto grade = lerDesenho(g->modulos, g->lado);
            ASSERT_TRUE(grade) << nome(nivel) << " v" << versao;
            EXPECT_EQ(grade->texto, texto) << nome(nivel) << " v" << versao;
            EXPECT_EQ(grade->nivel, nivelLido(nivel));
            // And from a picture of it.
            const QImage imagem = qr::desenhar(*g, versao > 20 ? 3 : 4);
            const auto lidos = leitor_qr::lerCodigos(imagem);
            ASSERT_EQ(lidos.size(), 1) << nome(nivel) << " v" << versao;
            EXPECT_EQ(lidos[0].texto, texto) << nome(nivel) << " v" << versao;
        }
}

TEST(LeitorQr, SegmentosNumericoAlfanumericoEBytes) {
    struct Caso {
        QString texto;
        bool mistos;
    };
    // The lengths leave a remainder in each packing: 32 digits are ten groups of three plus two,
    // and 33 alphanumeric characters are sixteen pairs plus one. The second text also uses all
    // nine symbols of the alphanumeric set, space included.
    const std::vector<Caso> casos{
        {u"01234567890123456789012345678901"_s, true},             // numeric
        {u"HTTPS://EXEMPLO.COM/A-B C.D$%*+/:"_s, true},            // alphanumeric
        {u"LUMORA 2027 lumoraponte:1:abc 0123456789 XYZ"_s, true}, // segments of each kind
        {u"Olá, ação — 日本語のテキスト"_s, false},                // UTF-8 bytes
        {u"a"_s, false},
    };
    for (const Caso& k : casos)
        for (qr::Nivel nivel : kNiveis) {
            const auto g = qr::gerar(k.texto, nivel, 0, k.mistos);
            ASSERT_TRUE(g);
            const auto lido = lerDesenho(g->modulos, g->lado);
            ASSERT_TRUE(lido) << k.texto << " " << nome(nivel);
            EXPECT_EQ(lido->texto, k.texto) << nome(nivel);
        }
}

TEST(LeitorQr, SegmentoKanji) {
    // Kanji segments pack two-byte Shift JIS values, so the generator is given encoded bytes, not
    // a QString.
    QStringEncoder sj("Shift_JIS");
    if (!sj.isValid()) GTEST_SKIP() << "no Shift JIS converter in this Qt";
    const QString texto = u"日本語のテキスト"_s;
    const QByteArray bytes = sj.encode(texto);
    for (qr::Nivel nivel : kNiveis) {
        const auto g = qr::gerarKanji(bytes, nivel);
        ASSERT_TRUE(g);
        const auto lido = lerDesenho(g->modulos, g->lado);
        ASSERT_TRUE(lido) << nome(nivel);
        EXPECT_EQ(lido->texto, texto) << nome(nivel);
        // The raw bytes come back in Shift JIS as they were stored, while texto holds them
        // decoded.
        EXPECT_EQ(lido->bytes, bytes) << nome(nivel);
    }
}

TEST(LeitorQr, GiradoEscaladoEInclinadoNumQuadroDeCamera) {
    // A camera frame: the code somewhere in a 1280×720 grey frame, at several sizes, turned by
    // right angles and by a few degrees, and seen slightly from the side.
    const QSize quadro(1280, 720);
    struct Caso {
        const char* nome;
        int versao;
        qr::Nivel nivel;
        // Where the picture's corners land in the frame, going round from its own top-left one, so
        // index 2 is the opposite corner. A turned code keeps this order, which the corner check
        // below relies on.
        QPolygonF destino;
    };
    const QPointF meio(640, 360);
    // The smallest case gives 29 modules at most 120 pixels, about 4 pixels each. The last two are
    // uneven quadrilaterals, which no turn or scaling of a square can produce.
    const std::vector<Caso> casos{
        {"reto, pequeno", 3, qr::Nivel::L, qr::quadradoGirado(meio, 120, 0)},
        {"reto, grande", 5, qr::Nivel::M, qr::quadradoGirado(meio, 700, 0)},
        {"90°", 4, qr::Nivel::Q, qr::quadradoGirado(meio, 360, 90)},
        {"180°", 6, qr::Nivel::H, qr::quadradoGirado(meio, 360, 180)},
        {"270°", 7, qr::Nivel::L, qr::quadradoGirado(meio, 400, 270)},
        {"3°", 8, qr::Nivel::M, qr::quadradoGirado(QPointF(400, 300), 420, 3)},
        {"−7°", 10, qr::Nivel::Q, qr::quadradoGirado(QPointF(800, 380), 560, -7)},
        {"30°", 2, qr::Nivel::H, qr::quadradoGirado(meio, 300, 30)},
        {"perspectiva", 9, qr::Nivel::M,
         QPolygonF{QPointF(420, 90), QPointF(880, 130), QPointF(860, 640), QPointF(440, 610)}},
        {"perspectiva e giro", 5, qr::Nivel::L,
         QPolygonF{QPointF(560, 120), QPointF(900, 260), QPointF(760, 600), QPointF(400, 470)}},
    };
    for (const Caso& k : casos) {
        const auto g = qr::gerar(kConvite, k.nivel, k.versao);
        ASSERT_TRUE(g);
        const QImage img = qr::emQuadro(qr::desenhar(*g, 8), quadro, k.destino);
        const auto lidos = leitor_qr::lerCodigos(img);
        ASSERT_EQ(textos(lidos), QStringList{kConvite}) << k.nome;
        // Its top-left corner is where the code's top-left corner went, whatever the turn.
        const QPointF canto = k.destino[0];
        const QPointF outro = k.destino[2];
        // Compares distances instead of positions, because the quiet zone puts the code's own
        // corner a little inside the picture's. A reader that ignored the turn would report a
        // corner nearer another vertex.
        EXPECT_LT(QLineF(lidos[0].cantos[0], canto).length(), QLineF(lidos[0].cantos[0], outro).length())
            << k.nome;
    }
}

TEST(LeitorQr, RuidoEContrasteFraco) {
    const auto g = qr::gerar(kConvite, qr::Nivel::M, 5);
    ASSERT_TRUE(g);
    const QImage limpo =
        qr::emQuadro(qr::desenhar(*g, 8), QSize(1280, 720), qr::quadradoGirado({640, 360}, 420, 4));
    for (const int amplitude : {30, 60, 90}) {
        const auto lidos = leitor_qr::lerCodigos(qr::comRuido(limpo, amplitude));
        EXPECT_EQ(textos(lidos), QStringList{kConvite}) << amplitude;
    }
    // Dim light: dark modules at 70, light at 120, with a gradient across the frame.
    QImage fraco = limpo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < fraco.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(fraco.scanLine(y));
        for (int x = 0; x < fraco.width(); ++x) {
            // Black becomes 70 and white 120, and the gradient adds 0 at the left up to 39 at the
            // right edge. Dark modules there would reach 109, yet dark and light side by side stay
            // 50 apart. The highest value is 159, so nothing overflows.
            const int v = 70 + qGray(l[x]) * 50 / 255 + x * 40 / fraco.width();
            l[x] = qRgb(v, v, v);
        }
    }
    EXPECT_EQ(textos(leitor_qr::lerCodigos(fraco)), QStringList{kConvite});
}

TEST(LeitorQr, DanoDentroDaCorrecaoLeEAlemDelaRecusa) {
    // Single-block symbols, so every flipped module counts against the one block's budget:
    // up to half the correction codewords (less the ones small symbols keep for detection).
    struct Caso {
        int versao;
        qr::Nivel nivel;
        int trocados;
        bool le;
    };
    // A flip spoils at most one codeword, so as many flips as the budget must always read. 1-M has
    // 10 correction codewords and keeps 2, giving (10 − 2) / 2 = 4; 1-L gives (7 − 3) / 2 = 2, and
    // 2-Q 22 / 2 = 11. The false cases go far beyond the budget.
    const std::vector<Caso> casos{
        {1, qr::Nivel::M, 4, true},    {1, qr::Nivel::H, 8, true},    {2, qr::Nivel::Q, 11, true},
        {3, qr::Nivel::M, 13, true},   {4, qr::Nivel::L, 10, true},   {1, qr::Nivel::L, 2, true},
        {1, qr::Nivel::M, 60, false},  {2, qr::Nivel::Q, 80, false},  {3, qr::Nivel::M, 120, false},
        {4, qr::Nivel::L, 150, false}, {5, qr::Nivel::H, 300, false},
    };
    for (const Caso& k : casos) {
        const QString texto = qr::textoQueEnche(k.nivel, k.versao, kConvite);
        const auto g = qr::gerar(texto, k.nivel, k.versao);
        ASSERT_TRUE(g && g->versao == k.versao);
        // Twenty seeds spread the same number of flips differently, so the outcome can't hang on
        // one lucky pattern.
        for (unsigned semente = 1; semente <= 20; ++semente) {
            const auto lido = lerDesenho(comModulosTrocados(*g, k.trocados, semente), g->lado);
            if (k.le) {
                ASSERT_TRUE(lido) << "v" << k.versao << nome(k.nivel) << " " << k.trocados << " semente "
                                  << semente;
                EXPECT_EQ(lido->texto, texto);
            } else {
                // Damage past the limit has to give no code at all; a wrong correction would show
                // up here with its text.
                EXPECT_FALSE(lido) << "v" << k.versao << nome(k.nivel) << " " << k.trocados << " semente "
                                   << semente << ": " << lido->texto;
            }
        }
    }
}

TEST(LeitorQr, ManchaNaImagem) {
    // A blot over a few modules of a multi-block H code is corrected; one over a third of the
    // code is refused.
    const auto g = qr::gerar(kConvite, qr::Nivel::H, 6);
    ASSERT_TRUE(g);
    const int px = 8, margem = 4;
    // Takes the blot in modules and shifts it by the quiet zone: module 14 starts at pixel (14 +
    // 4) × 8 = 144. Black spoils only the modules that should be light.
    const auto manchado = [&](QRect modulos) {
        QImage img = qr::desenhar(*g, px, margem);
        QPainter p(&img);
        p.fillRect(QRect(modulos.topLeft() * px + QPoint(margem, margem) * px, modulos.size() * px),
                   Qt::black);
        // The painter has to let go of img before it is read and returned.
        p.end();
        // The target is as wide as the picture itself, so the code stays at 8 pixels a module.
        return qr::emQuadro(img, QSize(1280, 720), qr::quadradoGirado({640, 360}, img.width(), 0));
    };
    EXPECT_EQ(textos(leitor_qr::lerCodigos(manchado(QRect(14, 14, 5, 5)))), QStringList{kConvite});
    // This blot starts at module 9, past the finders, the timing lines and the format strips, so
    // the code can still be located and what it loses is mostly data.
    EXPECT_TRUE(leitor_qr::lerCodigos(manchado(QRect(9, 9, 28, 28))).isEmpty());
}

TEST(LeitorQr, DoisCodigosNoMesmoQuadro) {
    const auto a = qr::gerar(u"https://exemplo.com/outra-coisa"_s, qr::Nivel::M, 3);
    const auto b = qr::gerar(kConvite, qr::Nivel::L, 6);
    ASSERT_TRUE(a && b);
    QImage quadro =
        qr::emQuadro(qr::desenhar(*a, 8), QSize(1280, 720), qr::quadradoGirado({320, 360}, 300, 0));
    const QImage segundo = qr::desenhar(*b, 8);
    QPainter p(&quadro);
    // The first code spans x from 170 to 470, so the two don't overlap.
    p.drawImage(QRectF(680, 140, 440, 440), segundo);
    p.end();
    QStringList lidos = textos(leitor_qr::lerCodigos(quadro));
    // The order in which the reader finds codes is not part of the check.
    lidos.sort();
    EXPECT_EQ(lidos, (QStringList{u"https://exemplo.com/outra-coisa"_s, kConvite}));
}

TEST(LeitorQr, QuadrosSemCodigoNaoDaoNada) {
    std::mt19937 gerador(3);
    QImage ruido(1280, 720, QImage::Format_Grayscale8);
    for (int y = 0; y < ruido.height(); ++y) {
        uchar* l = ruido.scanLine(y);
        for (int x = 0; x < ruido.width(); ++x)
            l[x] = uchar(gerador() & 0xFF);
    }
    // Blocks of random dark and light squares: many finder-like runs, no code.
    QImage blocos(1280, 720, QImage::Format_Grayscale8);
    for (int y = 0; y < blocos.height(); ++y) {
        uchar* l = blocos.scanLine(y);
        // The integer divisions make squares of 6 pixels, dark where the sum divides by 3. The sum
        // stays near 14 million, well within an int.
        for (int x = 0; x < blocos.width(); ++x)
            l[x] = ((x / 6 * 7919 + y / 6 * 104729 + (x / 6) * (y / 6)) % 3) ? 255 : 0;
    }
    QImage tabuleiro(640, 640, QImage::Format_Grayscale8);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            tabuleiro.scanLine(y)[x] = ((x / 8 + y / 8) % 2) ? 255 : 0;
    // Three finder squares alone, with no valid grid between them.
    QImage soLocalizadores(600, 600, QImage::Format_RGB32);
    soLocalizadores.fill(Qt::white);
    {
        QPainter p(&soLocalizadores);
        // Rings of 10 pixels around a core of 30 give the runs 1:1:3:1:1 that mark a finder, so
        // the corners look real and the refusal has to come from what lies between them.
        for (const QPoint o : {QPoint(50, 50), QPoint(400, 50), QPoint(50, 400)}) {
            p.fillRect(QRect(o, QSize(70, 70)), Qt::black);
            p.fillRect(QRect(o + QPoint(10, 10), QSize(50, 50)), Qt::white);
            p.fillRect(QRect(o + QPoint(20, 20), QSize(30, 30)), Qt::black);
        }
    }
    // A wall of finder squares on a regular grid: every three make a right angle, none a code.
    QImage paredeDeLocalizadores(1280, 720, QImage::Format_RGB32);
    paredeDeLocalizadores.fill(Qt::white);
    {
        QPainter p(&paredeDeLocalizadores);
        // The bounds keep each square whole within the frame: 8 rows of 14, or 112 finders. Trying
        // every three would mean 227,920 combinations, so this case also loads the reader's
        // search.
        for (int y = 10; y + 56 < 720; y += 90)
            for (int x = 10; x + 56 < 1280; x += 90) {
                p.fillRect(QRect(x, y, 56, 56), Qt::black);
                p.fillRect(QRect(x + 8, y + 8, 40, 40), Qt::white);
                p.fillRect(QRect(x + 16, y + 16, 24, 24), Qt::black);
            }
    }
    QImage enorme(6000, 4000, QImage::Format_Grayscale8);
    enorme.fill(200);
    QImage branco(1280, 720, QImage::Format_RGB32);
    branco.fill(Qt::white);
    QImage preto(1280, 720, QImage::Format_RGB32);
    preto.fill(Qt::black);
    const std::vector<std::pair<const char*, QImage>> casos{
        {"nula", QImage()},
        {"1×1", QImage(1, 1, QImage::Format_RGB32)},
        {"branca", branco},
        {"preta", preto},
        {"ruído", ruido},
        {"blocos", blocos},
        {"tabuleiro", tabuleiro},
        {"só cantos", soLocalizadores},
        {"parede de cantos", paredeDeLocalizadores},
        {"6000×4000", enorme},
    };
    // A null picture has to give an empty list like the others, not an error.
    for (const auto& [n, img] : casos)
        EXPECT_TRUE(leitor_qr::lerCodigos(img).isEmpty()) << n;
}

TEST(LeitorQr, CodigoEmImagemEnormeELidoDaCopiaReduzida) {
    const auto g = qr::gerar(kConvite, qr::Nivel::Q, 4);
    ASSERT_TRUE(g);
    QImage enorme(5000, 3000, QImage::Format_RGB32);
    enorme.fill(Qt::white);
    QPainter p(&enorme);
    p.drawImage(QRect(2000, 1000, 1200, 1200), qr::desenhar(*g, 30));
    p.end();
    const auto lidos = leitor_qr::lerCodigos(enorme);
    // Stops the test if nothing was read, as the lines below index the first code.
    ASSERT_EQ(textos(lidos), QStringList{kConvite});
    // The corners come back in the picture's own pixels.
    EXPECT_GT(lidos[0].cantos[0].x(), 2000);
    // The quiet zone puts the code's corner somewhat right of 2000. A corner left in the scale of
    // a copy reduced by half would lie near 1000 and miss the lower bound.
    EXPECT_LT(lidos[0].cantos[0].x(), 2400);
}

TEST(LeitorQr, GradesInvalidasSaoRecusadas) {
    const auto g = qr::gerar(kConvite, qr::Nivel::M, 2);
    ASSERT_TRUE(g);
    // 25 is the side of version 2 (17 + 4 × 2), so the size is valid and only the content is
    // wrong.
    EXPECT_FALSE(lerDesenho(std::vector<bool>(size_t(25 * 25), false), 25)); // all light
    EXPECT_FALSE(lerDesenho(std::vector<bool>(size_t(25 * 25), true), 25));  // all dark
    // The format information destroyed in both copies.
    std::vector<bool> semFormato = g->modulos;
    // Flips nine modules at a time along row 8 and column 8: from the top-left corner, from the
    // right edge and from the bottom. With a side of 25 the last two cover 24 down to 16. The data
    // modules beyond these strips stay as generated.
    for (int i = 0; i < 9; ++i) {
        semFormato[size_t(8 * g->lado + i)] = !semFormato[size_t(8 * g->lado + i)];
        semFormato[size_t(i * g->lado + 8)] = !semFormato[size_t(i * g->lado + 8)];
        semFormato[size_t(8 * g->lado + g->lado - 1 - i)] =
            !semFormato[size_t(8 * g->lado + g->lado - 1 - i)];
        semFormato[size_t((g->lado - 1 - i) * g->lado + 8)] =
            !semFormato[size_t((g->lado - 1 - i) * g->lado + 8)];
    }
    EXPECT_FALSE(lerDesenho(semFormato, g->lado));
}
