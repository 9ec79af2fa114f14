// The mascots' sprite sheets: which frame a mood and a gaze pick from the catalogue, the one
// shared decoding of each sheet (real WebP files in a temporary folder; a missing, corrupt,
// oversized or device-backed file fails and stays failed), the sheets the program draws
// itself when none is shipped, and the figure showing its frames with the 140 ms fade.

#include "sinapses/folhas_da_sinapse.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using H = HumorDaSinapse;

// Starting from Json::array() keeps an empty list an empty JSON array; a default Json would stay
// null until the first push_back.
Json lista(std::initializer_list<const char*> nomes) {
    Json l = Json::array();
    for (const char* n : nomes)
        l.push_back(n);
    return l;
}

// Base frames and expression frames few enough to read at a glance.
Json catalogo(bool comExpressoes = true, bool comGrade = true) {
    Json c = Json::object();
    c["mascotes"] =
        Json::array({Json{{"id", "bit"}, {"forma", "gota"}, {"paleta", Json::array({"#4F8EF7"})}}});
    // The position of a name in this list is its frame number on the base sheet: parado_S is 0,
    // expressao_feliz 1, expressao_dormindo 2 and expressao_triste_erro 3. The expected values of
    // the cases depend on this order.
    c["quadros"] = lista({"parado_S", "expressao_feliz", "expressao_dormindo", "expressao_triste_erro"});
    // Without the grid the catalogue leaves out the column count and the frame side, which lets a
    // case check what is used in their place: 128 px frames, 8 columns on the base and 6 on the
    // expressions.
    if (comGrade) {
        c["colunas"] = 2;
        c["quadro"] = 16;
    }
    if (comExpressoes) {
        // Numbered the same way: the gazes take frames 2 to 6 and expressao_rindo is 7. No name
        // here serves typing or yawning, so those moods have to fall back to the base sheet.
        Json e{{"arquivo", "{id}_exp.webp"},
               {"quadros", lista({"expressao_neutro", "expressao_feliz", "olhar_L", "olhar_SE", "olhar_N",
                                  "olhar_SO", "olhar_NE", "expressao_rindo"})}};
        if (comGrade) {
            // A fractional column count is cut, not rounded: 4.9 is expected to come out as 4
            // columns.
            e["colunas"] = 4.9;
            e["quadro"] = 16;
        }
        c["expressoes"] = e;
    }
    return c;
}

TEST(EscolhaDoQuadro, AMoodAndAGazePickTheirFrameFromTheCatalogue) {
    const Json completo = catalogo();
    Json semOlharL = catalogo();
    // Only the list of names is replaced, so the expression sheet still counts as present. A
    // neutral gaze to the right then looks for olhar_L, does not find it and ends on frame 0 of
    // the base.
    semOlharL["expressoes"]["quadros"] = lista({"expressao_neutro", "expressao_feliz"});
    const Json semGrade = catalogo(true, false);
    const Json semExpressoes = catalogo(false);
    const struct {
        const char* caso;
        // The rows refer to the catalogues above instead of copying them, so those locals must
        // outlive the table.
        const Json& catalogo;
        bool comExpressao;
        H humor;
        // y grows downwards, so {0, -1} is up. A direction covers 45 degrees: {1, 0.3} is at about
        // 16.7 degrees, within the 22.5 either side of right, while {1, 0.5} is at about 26.6 and
        // falls in down-right. {0.1, 0.1} has a length of about 0.14, under the 0.18 threshold.
        QPointF olhar;
        folhas::Escolha esperado;
    } casos[] = {
        {"neutral gazing right", completo, true, H::neutro, {0.5, 0}, {true, 2, 4, 16}},
        {"a gaze under 0.18 shows the expression", completo, true, H::neutro, {0.1, 0.1}, {true, 0, 4, 16}},
        {"up", completo, true, H::neutro, {0, -1}, {true, 4, 4, 16}},
        {"down-left", completo, true, H::neutro, {-0.7, 0.7}, {true, 5, 4, 16}},
        {"up-right", completo, true, H::neutro, {0.7, -0.7}, {true, 6, 4, 16}},
        {"just under pi/8 is still right", completo, true, H::neutro, {1, 0.3}, {true, 2, 4, 16}},
        {"over pi/8 is down-right", completo, true, H::neutro, {1, 0.5}, {true, 3, 4, 16}},
        {"another mood ignores the gaze", completo, true, H::feliz, {1, 0}, {true, 1, 4, 16}},
        {"a gaze frame the sheet lacks: the standing frame",
         semOlharL,
         true,
         H::neutro,
         {1, 0},
         {false, 0, 2, 16}},
        {"yawning without an expression sheet", completo, false, H::bocejando, {}, {false, 2, 2, 16}},
        {"laughing without an expression sheet", semExpressoes, true, H::rindo, {}, {false, 1, 2, 16}},
        {"laughing with one", completo, true, H::rindo, {}, {true, 7, 4, 16}},
        {"a fallback the base lacks: frame 0", completo, true, H::digitando, {}, {false, 0, 2, 16}},
        {"worried falls back to the sad frame", completo, false, H::preocupado, {}, {false, 3, 2, 16}},
        {"no grid: 8 columns of 128 on the base", semGrade, false, H::feliz, {}, {false, 1, 8, 128}},
        {"no grid: 6 columns of 128 on the expressions", semGrade, true, H::feliz, {}, {true, 1, 6, 128}},
    };
    for (const auto& c : casos) {
        // The fields are compared one by one, with the case's text in the message, so a failure
        // tells which part of the choice is wrong and for which row.
        const folhas::Escolha e = folhas::escolher(c.catalogo, c.comExpressao, c.humor, c.olhar);
        EXPECT_EQ(e.daExpressao, c.esperado.daExpressao) << c.caso;
        EXPECT_EQ(e.quadro, c.esperado.quadro) << c.caso;
        EXPECT_EQ(e.colunas, c.esperado.colunas) << c.caso;
        EXPECT_EQ(e.lado, c.esperado.lado) << c.caso;
    }
    // The sheet is part of the key, v2 for the expressions and v1 for the base. With the number
    // alone, frame 3 of one sheet would look like frame 3 of the other and a change between them
    // would go unseen.
    EXPECT_EQ((folhas::Escolha{true, 3}).chave(), u"v2:3"_s);
    EXPECT_EQ((folhas::Escolha{false, 3}).chave(), u"v1:3"_s);
    // The id replaces {id} in the catalogue's file pattern, and it need not be a listed character:
    // tico is not one. Without an expressions entry there is no name to give.
    EXPECT_EQ(folhas::arquivoDaExpressao(completo, u"tico"_s), u"tico_exp.webp"_s);
    EXPECT_EQ(folhas::arquivoDaExpressao(semExpressoes, u"tico"_s), std::nullopt);
}

TEST(EscolhaDoQuadro, TheShippedCatalogueNamesEveryFrameTheMoodsAndGazesAskFor) {
    QFile f(u":/assets/sinapses/catalogo.json"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json c = json::ler(f.readAll());
    // These checks are fatal, so a catalogue of another shape stops the test here, before the
    // loops below index and walk its arrays.
    ASSERT_TRUE(c.contains("quadros") && c["quadros"].is_array());
    ASSERT_TRUE(c.contains("expressoes") && c["expressoes"].is_object());
    ASSERT_TRUE(c["expressoes"].contains("quadros") && c["expressoes"]["quadros"].is_array());
    // The two sheets of a character are two files.
    for (const Json& m : c["mascotes"]) {
        const QString id = json::qs(m["id"]);
        EXPECT_NE(folhas::arquivoDaExpressao(c, id), folhas::arquivoDaBase(id)) << id.toStdString();
    }
    QStringList base, expressao;
    for (const Json& n : c["quadros"])
        base << json::qs(n);
    for (const Json& n : c["expressoes"]["quadros"])
        expressao << json::qs(n);
    // Moods are walked by number from 0 up to bocejando, which relies on it being the last one
    // declared. A mood added after it would escape this check.
    for (int i = 0; i <= int(H::bocejando); ++i) {
        const H h = H(i);
        // Both names are required of each mood: the base sheet must hold the fallback even where
        // the expression sheet has a frame of its own.
        EXPECT_TRUE(base.contains(folhas::quadroReserva(h))) << folhas::quadroReserva(h).toStdString();
        EXPECT_TRUE(expressao.contains(folhas::quadroDaExpressao(h)))
            << folhas::quadroDaExpressao(h).toStdString();
    }
    for (const QString& d : folhas::direcoes())
        EXPECT_TRUE(expressao.contains(u"olhar_"_s + d)) << d.toStdString();
}

// A sheet of square frames, frame n filled with cores[n].
QImage folhaDeCores(const QList<QColor>& cores, int colunas, int lado) {
    // Rounds the row count up: 8 colours in 4 columns give (8 + 3) / 4 = 2 rows, and 5 colours
    // would also give 2, the second one partly filled.
    const int linhas = (int(cores.size()) + colunas - 1) / colunas;
    QImage img(colunas * lado, linhas * lado, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so slots after the last colour would show garbage
    // without this.
    img.fill(Qt::transparent);
    for (int n = 0; n < cores.size(); ++n)
        for (int y = 0; y < lado; ++y)
            for (int x = 0; x < lado; ++x)
                img.setPixelColor((n % colunas) * lado + x, (n / colunas) * lado + y, cores[n]);
    return img;
}

// The ASSERT leaves only this helper, not the test that called it: after a failed write the
// failure is recorded and the caller goes on.
void gravarWebp(const QString& caminho, const QImage& img) {
    QImageWriter w(caminho, "webp");
    w.setQuality(100); // lossless
    ASSERT_TRUE(w.write(img)) << w.errorString().toStdString();
}

// Compares each channel with a tolerance of 6, so small differences from encoding or painting
// still match: 249, 134, 6 passes for 255, 128, 0. Alpha is not looked at.
bool parecida(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

// Gives each case a temporary folder, a catalogue and a cache of its own. _folhas is declared
// after pasta and cat, so it is destroyed before the folder it reads and the catalogue its
// function returns.
class FolhasDaSinapseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        // The sheets live one level below the temporary folder, which leaves a real place for
        // "../" to lead to, still inside what QTemporaryDir removes.
        ASSERT_TRUE(QDir(pasta.path()).mkdir(u"folhas"_s));
        _folhas.pasta = pasta.filePath(u"folhas/"_s);
        // The function reads cat at the moment it is called, so a case can assign another
        // catalogue before its first request.
        _folhas.catalogo = [this] { return cat; };
    }
    void TearDown() override {
        // The clock is installed globally, so one left behind would reach the next case. Doing it
        // here also covers a case that stopped at a failed ASSERT.
        if (relogio::RelogioManual::atual()) relogio::RelogioManual::desinstalar();
    }
    // The case's own cache, which its figures draw from.
    FolhasDaSinapse& folhas() { return _folhas; }
    // Turns the event loop until the sheet is no longer loading and returns its entry. The sheet
    // must have been requested before, since the entry is dereferenced straight away. On a timeout
    // the failure is recorded and the entry returned is still the loading one.
    FolhasDaSinapse::Entrada esperar(const QString& arquivo) {
        EXPECT_TRUE(apoio::girarAte(
            [&] { return folhas().entrada(arquivo)->estado != FolhasDaSinapse::Estado::carregando; }));
        return *folhas().entrada(arquivo);
    }
    QString arquivo(const QString& nome) const { return pasta.filePath(u"folhas/"_s + nome); }
    QTemporaryDir pasta;
    std::optional<Json> cat = catalogo();
    FolhasDaSinapse _folhas;
    // Listed by frame number to match catalogo(): the sleeping frame, 2, is blue.
    const QList<QColor> base{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // Also by frame number: happy is 1, magenta; the right gaze is 2, orange; laughing is 7,
    // white. The figure's case recognises the frame shown by these colours.
    const QList<QColor> expressoes{Qt::cyan,
                                   Qt::magenta,
                                   QColor(255, 128, 0),
                                   QColor(128, 0, 255),
                                   QColor(0, 128, 128),
                                   QColor(128, 128, 0),
                                   QColor(20, 20, 20),
                                   Qt::white};
};

TEST_F(FolhasDaSinapseTest, OneDecodingPerSheetSharedByEveryAskerAndAFailureStays) {
    gravarWebp(arquivo(u"bit.webp"_s), folhaDeCores(base, 2, 16));
    // Beside the folder, where "../" would reach.
    gravarWebp(pasta.filePath(u"bit.webp"_s), folhaDeCores(base, 2, 16));
    QFile lixo(arquivo(u"lixo.webp"_s));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("RIFF\x10\0\0\0WEBPVP8 not really");
    lixo.close();
    // Over the ceiling: a sparse file, nothing written through to a device.
    QFile grande(arquivo(u"grande.webp"_s));
    ASSERT_TRUE(grande.open(QIODevice::WriteOnly));
    // One byte more than the ceiling, the smallest size that has to be refused.
    ASSERT_TRUE(grande.resize(folhas::kTetoDoArquivo + 1));
    grande.close();
    // Reading /dev/zero has no end, so a loader that followed the link and read until the end of
    // the file would not finish.
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, arquivo(u"zero.webp"_s)));

    QSignalSpy terminou(&folhas(), &FolhasDaSinapse::terminou);
    // The event loop does not turn between the two requests, so the second one meets the first
    // still loading. It counts as a hit and starts no decoding.
    EXPECT_EQ(folhas().pedir(u"bit.webp"_s).estado, FolhasDaSinapse::Estado::carregando);
    EXPECT_EQ(folhas().pedir(u"bit.webp"_s).estado, FolhasDaSinapse::Estado::carregando)
        << "shared, not a second";
    EXPECT_EQ(folhas().decodificacoes(), 1);
    EXPECT_EQ(folhas().acertos(), 1);
    const FolhasDaSinapse::Entrada pronta = esperar(u"bit.webp"_s);
    EXPECT_EQ(pronta.estado, FolhasDaSinapse::Estado::pronta);
    EXPECT_EQ(pronta.imagem.size(), QSize(32, 32));
    EXPECT_TRUE(parecida(pronta.imagem.pixelColor(20, 20), Qt::yellow)) << "frame 3: column 1, row 1";
    EXPECT_EQ(terminou.count(), 1);
    // Copies of a QImage share their data and keep the same cacheKey, so equal keys show one
    // shared image and not merely two with equal pixels.
    EXPECT_EQ(folhas().pedir(u"bit.webp"_s).imagem.cacheKey(), pronta.imagem.cacheKey()) << "the same image";

    // "../bit.webp" names a valid sheet written above, so its failure comes from the path being
    // refused and not from a file that is absent.
    const struct {
        const char* caso;
        QString arquivo;
    } falhas[] = {
        {"missing and not a catalogue sheet", u"nada.webp"_s},
        {"not an image", u"lixo.webp"_s},
        {"over the ceiling", u"grande.webp"_s},
        {"a link to a device", u"zero.webp"_s},
        {"a path out of the folder", u"../bit.webp"_s},
        {"a path into a folder", u"sub/bit.webp"_s},
    };
    for (const auto& c : falhas) {
        folhas().pedir(c.arquivo);
        EXPECT_EQ(esperar(c.arquivo).estado, FolhasDaSinapse::Estado::falhou) << c.caso;
    }
    // A failure stays: asked again, it is not decoded again, even once the file is good.
    const int antes = folhas().decodificacoes();
    gravarWebp(arquivo(u"lixo.webp"_s), folhaDeCores(base, 2, 16));
    EXPECT_EQ(folhas().pedir(u"lixo.webp"_s).estado, FolhasDaSinapse::Estado::falhou);
    EXPECT_EQ(folhas().decodificacoes(), antes);
}

TEST_F(FolhasDaSinapseTest, ASheetNotShippedIsDrawnFromTheCharacterWithTheCataloguesFrames) {
    // Must come before the first request. With no grid given, the sheets are laid out by the
    // default columns and side. The folder is left empty, so nothing can be loaded from it.
    cat = catalogo(true, false);
    folhas().pedir(u"bit.webp"_s);
    folhas().pedir(u"bit_exp.webp"_s);
    const FolhasDaSinapse::Entrada b = esperar(u"bit.webp"_s);
    const FolhasDaSinapse::Entrada e = esperar(u"bit_exp.webp"_s);
    ASSERT_EQ(b.estado, FolhasDaSinapse::Estado::pronta);
    ASSERT_EQ(e.estado, FolhasDaSinapse::Estado::pronta);
    // 4 base frames on one row of 8, 8 expression frames on two rows of 6; 128 px squares.
    EXPECT_EQ(b.imagem.size(), QSize(8 * 128, 128));
    EXPECT_EQ(e.imagem.size(), QSize(6 * 128, 2 * 128));
    apoio::salvarCaptura(b.imagem, u"folha_gerada_base"_s);
    apoio::salvarCaptura(e.imagem, u"folha_gerada_expressoes"_s);
    // Each frame holds the character in its palette colour; the slots past the last are empty.
    const QColor azul(u"#4F8EF7"_s);
    // Looks for the palette colour in the square of frame n, testing one pixel in 4 each way, 32
    // by 32 points. Detail thinner than 4 px can slip through, but the character's body cannot be
    // missed that way.
    const auto temCor = [&](const QImage& img, int n, int colunas) {
        const QRect r((n % colunas) * 128, (n / colunas) * 128, 128, 128);
        for (int y = r.top(); y <= r.bottom(); y += 4)
            for (int x = r.left(); x <= r.right(); x += 4)
                if (parecida(img.pixelColor(x, y), azul)) return true;
        return false;
    };
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(temCor(b.imagem, n, 8)) << n;
    // The four base frames fill slots 0 to 3 of a row of 8, so slot 5 must hold no character.
    EXPECT_FALSE(temCor(b.imagem, 5, 8));
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(temCor(e.imagem, n, 6)) << n;
    // The gaze frames differ from each other (the eyes move).
    const auto quadro = [&](int n) { return e.imagem.copy((n % 6) * 128, (n / 6) * 128, 128, 128); };
    EXPECT_NE(quadro(2), quadro(4)) << "right and up";
    // A name not of the catalogue's characters is not drawn.
    folhas().pedir(u"outro.webp"_s);
    EXPECT_EQ(esperar(u"outro.webp"_s).estado, FolhasDaSinapse::Estado::falhou);
}

TEST_F(FolhasDaSinapseTest, AFigureShowsItsFramesFadingOneIntoTheNextAndAListSharesTheDecoding) {
    // The clock has to be in place before the figure exists. From here on time moves for the fade
    // only through avancar, while the sheets are still decoded by turning the real event loop.
    relogio::RelogioManual::instalar(1'767'225'600'000);
    gravarWebp(arquivo(u"bit.webp"_s), folhaDeCores(base, 2, 16));
    gravarWebp(arquivo(u"bit_exp.webp"_s), folhaDeCores(expressoes, 4, 16));
    const AparenciaDaSinapse bit{u"mascote"_s, u"bit"_s, u"#4F8EF7"_s};
    MascoteDaSinapse figura(bit, H::feliz, 32, nullptr, folhas());
    EXPECT_FALSE(figura.quadro()) << "the drawn character while the sheets decode";
    ASSERT_TRUE(apoio::girarAte([&] { return figura.quadro().has_value(); }));
    // Paints the figure at the moment of the call and reads the middle of its 32 px square, so
    // each use sees the current state of the fade.
    const auto centro = [&] { return figura.grab().toImage().pixelColor(16, 16); };
    EXPECT_EQ(figura.quadro()->chave(), u"v2:1"_s);
    EXPECT_TRUE(parecida(centro(), Qt::magenta));

    // Neutral, gazing right: the right-gaze frame fades in over the happy one in 140 ms.
    figura.definirOlhar({1, 0});
    EXPECT_EQ(figura.quadro()->chave(), u"v2:1"_s) << "a happy figure's gaze picks no frame";
    // The gaze given while happy was kept: once neutral, {1, 0} picks olhar_L, frame 2, and the
    // happy frame goes out.
    figura.definirHumor(H::neutro);
    EXPECT_EQ(figura.quadro()->chave(), u"v2:2"_s);
    ASSERT_EQ(figura.saindo().size(), 1);
    EXPECT_EQ(figura.saindo()[0].chave(), u"v2:1"_s);
    relogio::RelogioManual::atual()->avancar(70);
    const QColor meio = centro();
    // At 70 of 140 ms neither frame may be seen alone. An even mix of 255, 0, 255 and 255, 128, 0
    // would be near 255, 64, 128, far outside the tolerance from both.
    EXPECT_FALSE(parecida(meio, Qt::magenta)) << "half way";
    EXPECT_FALSE(parecida(meio, QColor(255, 128, 0))) << "half way";
    EXPECT_GT(meio.red(), 200) << "both frames are red-heavy";
    relogio::RelogioManual::atual()->avancar(70);
    EXPECT_TRUE(figura.saindo().isEmpty());
    EXPECT_TRUE(parecida(centro(), QColor(255, 128, 0)));
    // Two changes inside one fade stack both outgoing frames.
    relogio::RelogioManual::atual()->avancar(100);
    figura.definirHumor(H::rindo);
    relogio::RelogioManual::atual()->avancar(20);
    // Only 20 ms of the fade to the laughing frame have passed, so the right-gaze frame is still
    // going out when the laughing one joins it.
    figura.definirHumor(H::bocejando);
    EXPECT_EQ(figura.quadro()->chave(), u"v1:2"_s) << "no yawn in either sheet: the base's sleeping frame";
    EXPECT_EQ(figura.saindo().size(), 2);
    // Reduced motion: the new frame at once.
    figura.definirMovimentoReduzido(true);
    // Two frames were still going out at this point; the change must drop them too, not just skip
    // the new fade.
    figura.definirHumor(H::rindo);
    EXPECT_TRUE(figura.saindo().isEmpty());
    EXPECT_TRUE(parecida(centro(), Qt::white));

    // A list of figures of the same character decodes nothing more: every ask is a hit.
    const int decodificacoes = folhas().decodificacoes();
    const int acertos = folhas().acertos();
    std::vector<std::unique_ptr<MascoteDaSinapse>> listaDeFiguras;
    for (int i = 0; i < 10; ++i)
        listaDeFiguras.push_back(std::make_unique<MascoteDaSinapse>(bit, H::neutro, 28, nullptr, folhas()));
    EXPECT_EQ(folhas().decodificacoes(), decodificacoes);
    EXPECT_EQ(folhas().acertos(), acertos + 20) << "base and expression sheet each";
    // The event loop has not turned since these were built, so their frames come from sheets
    // already in the cache.
    for (const auto& f : listaDeFiguras)
        EXPECT_TRUE(f->quadro().has_value()) << "shown from the first paint";

    // A plain colour asks for no sheet; a character without sheets keeps its drawing.
    MascoteDaSinapse bola({u"cor"_s, u"x"_s, u"#FF0000"_s}, H::neutro, 32, nullptr, folhas());
    // Checked before the next figure is made, because that one does start a decoding.
    EXPECT_EQ(folhas().decodificacoes(), decodificacoes);
    MascoteDaSinapse semFolha({u"mascote"_s, u"tico"_s, u"#FF0000"_s}, H::neutro, 32, nullptr, folhas());
    // The figure requested its sheets when it was built, so the entry exists by the time it is
    // dereferenced here.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return folhas().entrada(u"tico.webp"_s)->estado == FolhasDaSinapse::Estado::falhou; }));
    EXPECT_FALSE(semFolha.quadro().has_value());
    EXPECT_FALSE(bola.quadro().has_value());
    // An id that would lead out of the sheets' folder is never read.
    gravarWebp(pasta.filePath(u"fora.webp"_s), folhaDeCores(base, 2, 16));
    // From the sheets' folder, "../fora.webp" leads exactly to the valid file just written. The
    // entry is expected to be failed right after construction, with no turn of the event loop.
    MascoteDaSinapse fora({u"mascote"_s, u"../fora"_s, u"#FF0000"_s}, H::feliz, 32, nullptr, folhas());
    ASSERT_TRUE(folhas().entrada(u"../fora.webp"_s).has_value());
    EXPECT_EQ(folhas().entrada(u"../fora.webp"_s)->estado, FolhasDaSinapse::Estado::falhou)
        << "refused unread";
    EXPECT_FALSE(fora.quadro().has_value());
}

} // namespace
