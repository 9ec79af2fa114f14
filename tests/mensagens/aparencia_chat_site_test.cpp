// The website chat's look as the preview computes it: colours read from text, readable text
// over a background, the window's texts in the visitor's language, the pre-chat form's height
// and labels, and where the window and the launcher stand in the preview box.

#include "mensagens/site/aparencia_chat_site.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace acs = aparencia_chat_site;

// Checks the preview's pure calculations against tables of literal inputs and results, without
// drawing anything. Colour and text lookups are called directly, while most layout cases go
// through the geometria helper, which completes the settings with their defaults before asking for
// the rectangles. Sizes there are tied together: the helper takes the outer height of the preview
// box and lays out inside 600 by that height minus 2.
TEST(AparenciaDoChatSiteCores, AColourIsReadOnlyFromTheWholeSixDigitForm) {
    // A colour that no valid case uses, so falling back to it cannot be mistaken for a successful
    // read.
    const QColor reserva(1, 2, 3);
    const struct {
        QString texto;
        QColor esperada;
    } casos[] = {
        {u"#ff00aa"_s, QColor(0xFF, 0x00, 0xAA)},
        {u"#4F46E5"_s, QColor(0x4F, 0x46, 0xE5)},
        {u"#FFF"_s, reserva},
        {u"FFFFFF"_s, reserva},
        {u" #FFFFFF"_s, reserva},
        {u"#FFFFFF "_s, reserva},
        {u"#80FF0000"_s, reserva},
        {u"#GGGGGG"_s, reserva},
        {QString(), reserva},
        {u"#12345"_s, reserva},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(acs::corDoChatSite(c.texto, reserva), c.esperada) << c.texto.toStdString();
        // The result is opaque for the fallback and for a read colour alike; the eight-digit form
        // with alpha is refused.
        EXPECT_EQ(acs::corDoChatSite(c.texto, reserva).alpha(), 255);
    }
    EXPECT_EQ(acs::corDoChatSite(u"nada"_s), QColor(0x4F, 0x46, 0xE5)) << "the default fallback";
}

// The wanted colour wins if its contrast reaches 4.5. Otherwise the dark #111827 is preferred
// where it is readable: a white background gets it although black would pass too. Mid grey defeats
// both the dark text and white, which leaves black.
TEST(AparenciaDoChatSiteCores, TextKeepsItsWantedColourOnlyWhileItStaysReadable) {
    const QColor branco(Qt::white), preto(Qt::black), escuro(0x11, 0x18, 0x27);
    const struct {
        QColor fundo, desejada, esperada;
        const char* porque;
    } casos[] = {
        {branco, branco, escuro, "white on white has contrast 1"},
        {QColor(0x80, 0x80, 0x80), branco, preto, "neither #111827 (4.49) nor white (3.95) reaches 4.5"},
        {QColor(0x4F, 0x46, 0xE5), branco, branco, "the default primary keeps white (6.29)"},
        {QColor(0xFF, 0xEB, 0x3B), branco, escuro, "a yellow primary gets the dark text"},
        {QColor(0x12, 0x19, 0x23), branco, branco, "the dark window keeps white"},
        {preto, preto, branco, "#111827 on black falls short, white does not"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(acs::textoComContrasteDoSite(c.fundo, c.desejada), c.esperada) << c.porque;
    EXPECT_NEAR(acs::contrasteDoSite(QColor(0x80, 0x80, 0x80), escuro), 4.49, 0.01);
    EXPECT_NEAR(acs::contrasteDoSite(QColor(0x80, 0x80, 0x80), branco), 3.95, 0.01);
    EXPECT_NEAR(acs::contrasteDoSite(QColor(0x4F, 0x46, 0xE5), branco), 6.29, 0.01);
}

// An unknown language falls back to Portuguese, and "EN" counts as unknown because the code is
// compared exactly. An unknown key comes back unchanged.
TEST(AparenciaDoChatSiteTextos, TheWindowTextsFollowTheVisitorsLanguage) {
    const struct {
        QString chave, codigo, esperado;
    } casos[] = {
        {u"abrir"_s, u"fr"_s, u"Abrir conversa"_s},
        {u"abrir"_s, u"en"_s, u"Open chat"_s},
        {u"comecar"_s, u"es"_s, u"Iniciar conversación"_s},
        {u"telefone"_s, u"ja"_s, u"電話番号"_s},
        {u"emailCampo"_s, u"pt"_s, u"E-mail"_s},
        {u"saudacao"_s, u"EN"_s, u"Oi! Como posso ajudar?"_s},
        {u"desconhecida"_s, u"en"_s, u"desconhecida"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(acs::textoDaJanelaDoSite(c.chave, c.codigo), c.esperado)
            << c.chave.toStdString() << "/" << c.codigo.toStdString();
}

// The heights add up from 16 for the form, 46 for each field and 44 for the consent line. The last
// case has four fields: 16 + 4 x 46 + 44 = 244. A field marked as required counts even without its
// own flag, and so does required consent without a text. A form that is not switched on with a
// boolean true takes no height.
TEST(AparenciaDoChatSiteFormulario, TheFormsHeightCountsItsFieldsAndTheConsentLine) {
    const struct {
        std::optional<Json> form;
        int altura;
    } casos[] = {
        {std::nullopt, 0},
        {Json{{"ligado", false}, {"email", true}}, 0},
        {Json{{"ligado", "sim"}}, 0},
        {Json{{"ligado", true}}, 16},
        {Json{{"ligado", true}, {"email_obrigatorio", true}}, 62},
        {Json{{"ligado", true}, {"consentimento_texto", "   "}}, 16},
        {Json{{"ligado", true}, {"consentimento_obrigatorio", true}}, 60},
        {Json{{"ligado", true},
              {"email", true},
              {"telefone", true},
              {"campos", Json::array({Json::object(), Json::object()})},
              {"consentimento_texto", "Aceito"}},
         244},
    };
    for (const auto& c : casos)
        EXPECT_EQ(acs::alturaDoFormularioDaPrevia(c.form), c.altura) << (c.form ? c.form->dump() : "none");
}

TEST(AparenciaDoChatSiteFormulario, AStandardFieldsOwnLabelWinsUnlessItIsBlank) {
    const auto tx = [](const QString& k) { return acs::textoDaJanelaDoSite(k, u"en"_s); };
    // One label to trim, one blank and one that is not text; the last two fall back to the
    // translated name.
    const Json form{{"rotulos", {{"nome", " Seu nome "}, {"email", "   "}, {"telefone", 5}}}};
    EXPECT_EQ(acs::rotuloDoCampoDoSite(form, u"nome"_s, tx), u"Seu nome"_s);
    EXPECT_EQ(acs::rotuloDoCampoDoSite(form, u"email"_s, tx), u"Email"_s);
    EXPECT_EQ(acs::rotuloDoCampoDoSite(form, u"telefone"_s, tx), u"Phone"_s);
    // When "rotulos" is no object, the lookup must still give a text, and the field "outro" ends
    // up with the label for the name.
    EXPECT_EQ(acs::rotuloDoCampoDoSite(Json{{"rotulos", "x"}}, u"outro"_s, tx), u"Name"_s);
}

namespace {

acs::GeometriaDaPrevia geometria(Json aparencia, bool celular, int altura, int form = 0,
                                 const QString& posicao = u"direita"_s, bool aberta = true) {
    acs::EntradaDaGeometria e;
    // Fills in what a case leaves out. An empty object, for instance, ends up with margins of 20
    // and a floating window.
    e.aparencia = acs::aparenciaPadraoDoSite(std::move(aparencia));
    e.posicao = posicao;
    e.celular = celular;
    // The interior is 2 shorter than the box, so a box of 500 is laid out in 498.
    e.interno = QSize(600, altura - 2);
    e.alturaDoFormulario = form;
    // Fixed so that the pill's width is predictable: 100 + 2 x 12 = 124.
    e.larguraDoConteudoDaPilula = 100;
    e.aberta = aberta;
    return acs::geometriaDaPrevia(e);
}

} // namespace

// On the desktop the window starts at 236 and grows with the form: in a box of 500, a form of 100
// gives 336. A form of 244 would need 480 and is held at 404, the same as a form of 900. The phone
// starts at 286, so a form of 16 gives 302, but in a box of 330 it is held at 236 as well.
TEST(AparenciaDoChatSiteGeometria, TheWindowsHeightIsCappedByTheBox) {
    const struct {
        bool celular;
        int caixa, form, altura;
    } casos[] = {
        {false, 330, 0, 236},   {false, 330, 244, 236}, {false, 330, 400, 236},
        {true, 330, 0, 236},    {false, 500, 0, 236},   {false, 500, 244, 404},
        {false, 500, 100, 336}, {true, 600, 16, 302},   {false, 500, 900, 404},
    };
    for (const auto& c : casos)
        EXPECT_EQ(geometria(Json::object(), c.celular, c.caixa, c.form).janela.height(), c.altura)
            << c.celular << " " << c.caixa << " " << c.form;
}

TEST(AparenciaDoChatSiteGeometria, WindowAndLauncherStandWhereTheSettingsSay) {
    // The interior that geometria produces for a box of H + 2. The rectangles below are written
    // from its right and bottom edges, so these must change together with the helper.
    const int W = 600, H = 498;
    const struct {
        Json aparencia;
        bool celular;
        QString posicao;
        // The first case in numbers: the window's left is 600 - 8 - 260 = 332 and its top 498 - 78
        // - 236 = 184. The launcher follows the vertical margin, but the floating window keeps its
        // 78 from the bottom whatever borda_y says.
        QRect janela, lancador;
        // The window's corners follow "cantos" unless it fills the height at an edge or the whole
        // phone, where they are 0. The launcher's do not follow it: 28, half of 56, makes the
        // usual one round.
        int cantosJanela, cantosLancador;
        const char* caso;
    } casos[] = {
        {{{"borda_x", 0}, {"borda_y", 0}},
         false,
         u"direita"_s,
         QRect(W - 8 - 260, H - 78 - 236, 260, 236),
         QRect(W - 8 - 56, H - 8 - 56, 56, 56),
         16,
         28,
         "borda_x 0 is drawn at 8"},
        {{{"borda_x", 96}, {"borda_y", 96}},
         false,
         u"esquerda"_s,
         QRect(24, H - 78 - 236, 260, 236),
         QRect(24, H - 24 - 56, 56, 56),
         16,
         28,
         "borda_x 96 is drawn at 24, on the left"},
        {{{"lancador", "aba"}, {"borda_x", 20}},
         false,
         u""_s,
         QRect(W - 20 - 260, H - 78 - 236, 260, 236),
         QRect(W - 44, H - 20 - 104, 44, 104),
         16,
         12,
         "a tab sits at the edge; an empty side is the right"},
        {{{"lancador", "pilula"}, {"cantos", 3}},
         false,
         u"esquerda"_s,
         QRect(20, H - 78 - 236, 260, 236),
         QRect(20, H - 20 - 56, 124, 56),
         3,
         28,
         "a pill is its content plus 12 each side"},
        {{{"lancador", "outro"}, {"janela", "lateral"}},
         false,
         u"esquerda"_s,
         QRect(0, 0, 260, H),
         QRect(20, H - 20 - 56, 56, 56),
         0,
         12,
         "a side panel fills top to bottom at the edge"},
        {{{"janela", "lateral"}},
         true,
         u"direita"_s,
         QRect(0, H - 286, W, 286),
         QRect(W - 20 - 56, H - 76, 56, 56),
         16,
         28,
         "the phone draws a side panel as a bottom sheet"},
        {{{"janela", "tela_cheia"}},
         true,
         u"direita"_s,
         QRect(0, 0, W, H),
         QRect(W - 76, H - 76, 56, 56),
         0,
         28,
         "full screen on the phone"},
        {{{"janela", "tela_cheia"}},
         false,
         u"direita"_s,
         QRect(W - 20 - 260, H - 78 - 236, 260, 236),
         QRect(W - 76, H - 76, 56, 56),
         16,
         28,
         "full screen on the desktop floats"},
        {{{"janela", "inferior"}},
         false,
         u"direita"_s,
         QRect(W - 20 - 260, H - 236, 260, 236),
         QRect(W - 76, H - 76, 56, 56),
         16,
         28,
         "a sheet from below on the desktop"},
    };
    for (const auto& c : casos) {
        const acs::GeometriaDaPrevia g = geometria(c.aparencia, c.celular, H + 2, 0, c.posicao);
        EXPECT_EQ(g.janela, c.janela) << c.caso;
        EXPECT_EQ(g.lancador, c.lancador) << c.caso;
        EXPECT_EQ(g.cantosDaJanela, c.cantosJanela) << c.caso;
        EXPECT_EQ(g.cantosDoLancador, c.cantosLancador) << c.caso;
    }
    const acs::GeometriaDaPrevia estreita = geometria(Json::object(), false, 330);
    EXPECT_EQ(geometria(Json::object(), false, 330).janela.width(), 260);
    acs::EntradaDaGeometria pequena;
    pequena.aparencia = acs::aparenciaPadraoDoSite(std::nullopt);
    // Set directly because the helper's width is fixed at 600, where the window already stands at
    // its widest, 260.
    pequena.interno = QSize(200, 328);
    EXPECT_EQ(acs::geometriaDaPrevia(pequena).janela.width(), 160) << "0.68 x 200 is raised to 160";
    pequena.interno = QSize(300, 328);
    // 0.68 x 300 = 204 lies between the limits of 160 and 260, so it is used as it is.
    EXPECT_EQ(acs::geometriaDaPrevia(pequena).janela.width(), 204);
    EXPECT_EQ(estreita.margemDireita, 12);
}

// The page's margin grows to the panel's width of 260 on the side where the panel stands. That
// takes an open panel on the desktop; otherwise the margin stays at 12.
TEST(AparenciaDoChatSiteGeometria, AnOpenSidePanelPushesThePageAside) {
    const Json lateral{{"janela", "lateral"}};
    EXPECT_EQ(geometria(lateral, false, 500, 0, u"direita"_s, true).margemDireita, 260);
    EXPECT_EQ(geometria(lateral, false, 500, 0, u"esquerda"_s, true).margemEsquerda, 260);
    EXPECT_EQ(geometria(lateral, false, 500, 0, u"direita"_s, false).margemDireita, 12) << "closed: no push";
    EXPECT_EQ(geometria(lateral, true, 500, 0, u"direita"_s, true).margemDireita, 12) << "phone: no push";
}
