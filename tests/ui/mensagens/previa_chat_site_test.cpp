// The website chat's live preview and its appearance controls: the colours the mock window
// is drawn in (sampled from the grabbed pixels), the launcher and the close button as the only
// way to open and close it, the own desktop/phone switch, and controls that store only valid
// values, always on a copy of the record they were given.

#include "ui/mensagens/aparencia_chat_site.h"

#include "core/texto/idioma.h"
#include "mensagens/site/aparencia_chat_site.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace acs = aparencia_chat_site;

namespace {

// Gives an open desktop preview with a valid primary colour, on a record completed with the
// default appearance. Name and greeting contain markup on purpose, to be drawn as characters.
// Tests that need the device switch must reset celular, since a set value fixes the device.
EntradaDaPrevia entrada(Json aparencia, bool aberta = true) {
    EntradaDaPrevia e;
    e.aparencia = acs::aparenciaPadraoDoSite(std::move(aparencia));
    e.cor = u"#4F46E5"_s;
    e.posicao = u"direita"_s;
    e.nome = u"<b>Loja</b> & cia"_s;
    e.saudacao = u"Olá <i>visitante</i>"_s;
    e.celular = false;
    e.altura = 500;
    e.comecaAberta = aberta;
    return e;
}

// The colour of the window's body, a few pixels inside its left edge, under the header.
QColor corDoCorpo(PreviaDoChatSite& p) {
    const QImage img = p.caixa()->grab().toImage();
    // Recomputes the window's position with the same geometry function and inputs as the preview,
    // so the sample point follows changes of margin, size or side.
    acs::EntradaDaGeometria g;
    g.aparencia = p.entrada().aparencia;
    g.posicao = p.entrada().posicao;
    g.celular = p.celular();
    // The geometry works inside a one-pixel frame: a box 700 wide gives an inner width of 698, and
    // the result is moved by (1, 1) to return to the box's own coordinates.
    g.interno = p.caixa()->size() - QSize(2, 2);
    // The window is taken as open, so the caller must have opened the preview, or the sample lands
    // on whatever lies behind it.
    g.aberta = true;
    const QRect j = acs::geometriaDaPrevia(g).janela.translated(1, 1);
    return img.pixelColor(j.left() + 4, j.bottom() - 60);
}

// Does nothing unless the environment variable names a folder, so ordinary runs write no files.
void capturar(QWidget& w, const QString& nome) {
    const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
    if (pasta.isEmpty()) return;
    QDir().mkpath(pasta);
    w.grab().save(QDir(pasta).filePath(nome + u".png"_s));
}

class PreviaDoChatSiteTela : public ::testing::Test {
protected:
    // The theme belongs to the whole application. Restoring it keeps a dark case from changing the
    // tests that follow.
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }
};

} // namespace

TEST_F(PreviaDoChatSiteTela, TheWindowIsDrawnInTheColoursTheThemeRulesGive) {
    const QColor escuro(0x12, 0x19, 0x23);
    // Each row gives the stored appearance, the visitor's theme (none means not stated), the app's
    // theme and the expected colours. texto is the colour before the contrast rule, which the loop
    // applies to it.
    const struct {
        Json aparencia;
        std::optional<QString> temaDaPrevia;
        tema::Modo app;
        QColor fundo, texto;
        const char* caso;
    } casos[] = {
        {{{"tema", "claro"}, {"fundo", "#FFFFFF"}, {"texto", "#FFFFFF"}},
         std::nullopt,
         tema::Modo::claro,
         QColor(Qt::white),
         QColor(0x11, 0x18, 0x27),
         "white on white reads as #111827"},
        {{{"tema", "auto"}, {"fundo", "#FFEB3B"}, {"texto", "#FFEB3B"}},
         u"escuro"_s,
         tema::Modo::claro,
         escuro,
         QColor(Qt::white),
         "auto with a dark visitor ignores fundo and texto"},
        {{{"tema", "claro"}, {"fundo", "#F0F0F0"}},
         u"escuro"_s,
         tema::Modo::claro,
         QColor(0xF0, 0xF0, 0xF0),
         QColor(0x17, 0x20, 0x33),
         "claro stays light under a dark visitor"},
        {{{"tema", "auto"}},
         std::nullopt,
         tema::Modo::escuro,
         escuro,
         QColor(Qt::white),
         "auto without a visitor theme follows the app"},
        {{{"tema", "escuro"}, {"fundo", "#FFFFFF"}},
         u"claro"_s,
         tema::Modo::claro,
         escuro,
         QColor(Qt::white),
         "escuro is dark whatever the visitor"},
        {{{"tema", "outro"}, {"fundo", "xyz"}, {"texto", "#808080"}},
         std::nullopt,
         tema::Modo::escuro,
         QColor(Qt::white),
         QColor(0x80, 0x80, 0x80).darker(100),
         "an unknown theme is light; a bad fundo is white"},
    };
    for (const auto& c : casos) {
        // The app theme is set before the preview is built, because the row with "auto" and no
        // visitor theme takes its colours from it.
        tema::aplicar(c.app, 1.0);
        EntradaDaPrevia e = entrada(c.aparencia);
        e.temaDaPrevia = c.temaDaPrevia;
        PreviaDoChatSite p(e);
        p.resize(700, 500);
        p.show();
        // Lets layout and painting settle before pixels are read from the grab.
        QApplication::processEvents();
        EXPECT_EQ(p.fundoDaJanela(), c.fundo) << c.caso;
        // The expected text goes through the same contrast function as the window's text, so this
        // compares the choice of colours and does not test the contrast rule itself.
        const QColor esperadoTexto = acs::textoComContrasteDoSite(c.fundo, c.texto);
        EXPECT_EQ(p.textoDaJanela(), esperadoTexto) << c.caso;
        // The getter alone could be right while the painting uses another colour, so the drawn
        // body is sampled as well.
        EXPECT_EQ(corDoCorpo(p), c.fundo) << c.caso << ": the pixels";
    }
}

// Text on the primary colour turns dark on the light yellow and stays white on the violet. White
// text is also expected for "#fff", so the three-digit form is not taken as white; corDoChatSite
// supplies the colour really painted.
TEST_F(PreviaDoChatSiteTela, TheHeaderAndLauncherUseThePrimaryColourWithReadableText) {
    for (const auto& [cor, naPrimaria] :
         {std::pair{u"#4F46E5"_s, QColor(Qt::white)}, std::pair{u"#FFEB3B"_s, QColor(0x11, 0x18, 0x27)},
          std::pair{u"#fff"_s, QColor(Qt::white)}}) {
        // Starts closed, because the launcher is hidden while the window is open and could not be
        // sampled.
        EntradaDaPrevia e = entrada(Json{{"lancador", "icone"}}, false);
        e.cor = cor;
        PreviaDoChatSite p(e);
        p.resize(700, 500);
        p.show();
        QApplication::processEvents();
        const QColor primaria = acs::corDoChatSite(cor);
        EXPECT_EQ(p.textoNaPrimaria(), naPrimaria) << cor.toStdString();
        auto* lancador = p.findChild<QPushButton*>(u"previa-lancador"_s);
        ASSERT_TRUE(lancador);
        const QImage img = p.caixa()->grab().toImage();
        const QRect r = lancador->geometry();
        // The point lies near the button's corner, away from what is drawn in its middle. The
        // button's geometry is used directly in the box's image, which holds as long as the button
        // is a direct child of that box.
        EXPECT_EQ(img.pixelColor(r.left() + 6, r.top() + 6), primaria) << cor.toStdString();
        EXPECT_EQ(lancador->accessibleName(), u"Abrir conversa"_s);
    }
}

TEST_F(PreviaDoChatSiteTela, OnlyTheLauncherOpensAndOnlyTheCloseButtonCloses) {
    EntradaDaPrevia e = entrada(Json::object(), false);
    PreviaDoChatSite p(e);
    p.resize(700, 500);
    p.show();
    auto* lancador = p.findChild<QPushButton*>(u"previa-lancador"_s);
    auto* fechar = p.findChild<QPushButton*>(u"previa-fechar"_s);
    ASSERT_TRUE(lancador && fechar);
    EXPECT_FALSE(p.aberta());
    EXPECT_TRUE(lancador->isVisible());
    EXPECT_FALSE(fechar->isVisible());
    QTest::mouseClick(lancador, Qt::LeftButton);
    EXPECT_TRUE(p.aberta());
    EXPECT_FALSE(lancador->isVisible()) << "never both the launcher and the window";
    // New values from the editor keep it open.
    EntradaDaPrevia outra = entrada(Json{{"cantos", 4}}, false);
    p.definir(outra);
    EXPECT_TRUE(p.aberta());
    EXPECT_EQ(fechar->toolTip(), u"Fechar"_s);
    QTest::mouseClick(fechar, Qt::LeftButton);
    EXPECT_FALSE(p.aberta());
}

TEST_F(PreviaDoChatSiteTela, TheOwnSwitchShowsOnlyWhenTheCallerLeavesTheDeviceFree) {
    EntradaDaPrevia e = entrada(Json::object());
    // An unset celular means the caller leaves the device to the preview. It then starts as
    // desktop and shows its own switch.
    e.celular.reset();
    PreviaDoChatSite livre(e);
    livre.resize(700, 560);
    livre.show();
    auto* celular = livre.findChild<QPushButton*>(u"previa-celular"_s);
    ASSERT_TRUE(celular && celular->isVisible());
    EXPECT_FALSE(livre.celular());
    celular->click();
    EXPECT_TRUE(livre.celular());
    EXPECT_TRUE(livre.aberta()) << "switching the device keeps the window open";
    // Even false counts as a decision by the caller, so the switch is hidden.
    e.celular = false;
    PreviaDoChatSite fixa(e);
    fixa.resize(700, 560);
    fixa.show();
    EXPECT_FALSE(fixa.findChild<QPushButton*>(u"previa-celular"_s)->isVisible());
}

// With no name given, the window's texts come from the visitor's language: "ja" gives the Japanese
// title. "auto" uses the app's language, and definir must apply the change to a preview that
// already exists.
TEST_F(PreviaDoChatSiteTela, TheWindowTextsFollowTheVisitorLanguageNotTheNamesMarkup) {
    EntradaDaPrevia e = entrada(Json::object());
    e.nome.clear();
    e.saudacao.clear();
    e.idioma = u"ja"_s;
    PreviaDoChatSite p(e);
    EXPECT_EQ(p.tx(u"nome"_s), u"サイトチャット"_s);
    e.idioma = u"auto"_s;
    p.definir(e);
    EXPECT_EQ(p.tx(u"abrir"_s), acs::textoDaJanelaDoSite(u"abrir"_s, Idioma::codigo()));
    // The mock window is painted as plain characters; the preview's own labels are plain too.
    for (QLabel* l : p.findChildren<QLabel*>())
        EXPECT_NE(l->textFormat(), Qt::RichText) << l->text().toStdString();
}

// Walks through open, closed and phone views for two themes and two window styles. The pictures
// are for the eye; the one check is that the window ends open.
TEST_F(PreviaDoChatSiteTela, LightAndDarkCaptures) {
    for (const auto& [modo, nome] :
         {std::pair{tema::Modo::claro, u"claro"_s}, std::pair{tema::Modo::escuro, u"escuro"_s}}) {
        tema::aplicar(modo, 1.0);
        for (const char* janela : {"flutuante", "lateral"}) {
            EntradaDaPrevia e = entrada(Json{{"janela", janela}, {"lancador", "pilula"}});
            e.subtitulo = u"Respondemos em minutos"_s;
            e.prechat = Json{{"ligado", true},
                             {"email_obrigatorio", true},
                             {"campos", Json::array({Json{{"rotulo", "Pedido"}, {"obrigatorio", true}}})},
                             {"consentimento_obrigatorio", true}};
            // The phone view is reached through the preview's own switch, which needs the device
            // left free.
            e.celular.reset();
            PreviaDoChatSite p(e);
            p.resize(760, 540);
            p.show();
            QApplication::processEvents();
            capturar(p, u"previa_chat_site_"_s + QString::fromLatin1(janela) + u"_"_s + nome);
            p.findChild<QPushButton*>(u"previa-fechar"_s)->click();
            capturar(p, u"previa_chat_site_"_s + QString::fromLatin1(janela) + u"_fechada_"_s + nome);
            // The device changes while the window is closed and the launcher then opens it, so the
            // last picture shows the phone layout open.
            p.findChild<QPushButton*>(u"previa-celular"_s)->click();
            p.findChild<QPushButton*>(u"previa-lancador"_s)->click();
            capturar(p, u"previa_chat_site_"_s + QString::fromLatin1(janela) + u"_celular_"_s + nome);
            EXPECT_TRUE(p.aberta());
        }
    }
}

namespace {

// Holds the controls together with everything they report. The callbacks capture this, so the
// object must stay where it was built and must not be moved.
struct Controles {
    QList<Json> mudancas;
    QStringList posicoes;
    // Declared after the two lists, so it is destroyed before them and a late callback still finds
    // them alive.
    std::unique_ptr<AparenciaDoChatSite> tela;
    // The record as it was handed over, kept to prove that edits work on a copy.
    Json dado;

    explicit Controles(Json aparencia, bool previa = false) {
        dado = acs::aparenciaPadraoDoSite(std::move(aparencia));
        EntradaDaAparencia e;
        e.aparencia = dado;
        e.cor = u"#4F46E5"_s;
        e.posicao = u"direita"_s;
        e.previaPequena = previa;
        e.aoMudar = [this](Json j) { mudancas << j; };
        e.aoMudarPosicao = [this](QString p) { posicoes << p; };
        tela = std::make_unique<AparenciaDoChatSite>(e);
        tela->resize(420, 900);
        tela->show();
    }
    // Gives null when no part has that name and type, so check the result before using it.
    template <class T> T* parte(const QString& nome) { return tela->findChild<T*>(nome); }
};

} // namespace

// Keys are sent one at a time, so each intermediate text is a chance to write a bad value.
// "#12345" passes through six of them, and clearing the box adds an empty one; none may reach
// mudancas.
TEST_F(PreviaDoChatSiteTela, AColourBoxStoresOnlyAWholeColourInCapitals) {
    Controles c(Json{{"fundo", "#101010"}});
    auto* fundo = c.parte<QLineEdit>(u"site-aparencia-fundo"_s);
    auto* erro = c.parte<QLabel>(u"site-aparencia-fundo-erro"_s);
    ASSERT_TRUE(fundo && erro);
    EXPECT_EQ(fundo->maxLength(), 7);
    fundo->clear();
    QTest::keyClicks(fundo, u"#12345"_s);
    EXPECT_TRUE(erro->isVisible());
    EXPECT_EQ(erro->text(), u"Use #RRGGBB"_s);
    EXPECT_TRUE(c.mudancas.isEmpty()) << "a partial colour is never written";
    // The seventh character completes the colour. That makes exactly one change, stored as
    // "#12345F" although a small f was typed.
    QTest::keyClicks(fundo, u"f"_s);
    EXPECT_FALSE(erro->isVisible());
    ASSERT_EQ(c.mudancas.size(), 1);
    EXPECT_EQ(c.mudancas.last()["fundo"], "#12345F");
    fundo->clear();
    QTest::keyClicks(fundo, u"#abcdef"_s);
    EXPECT_EQ(c.mudancas.last()["fundo"], "#ABCDEF");
    EXPECT_EQ(c.dado["fundo"], "#101010") << "the record given stays as it was";
    EXPECT_EQ(c.mudancas.last()["texto"], "#172033") << "the other keys are carried";
}

TEST_F(PreviaDoChatSiteTela, SlidersDropDownsAndTheLauncherTextWriteTheirKey) {
    // The start values are awkward on purpose: a fraction, a number beyond its slider, an unknown
    // launcher and a key the controls do not know.
    Controles c(Json{{"borda_x", 96.4}, {"cantos", 40}, {"lancador", "desconhecido"}, {"extra", 1}}, true);
    auto* bordaX = c.parte<QSlider>(u"site-aparencia-borda-x"_s);
    auto* cantos = c.parte<QSlider>(u"site-aparencia-cantos"_s);
    ASSERT_TRUE(bordaX && cantos);
    EXPECT_EQ(bordaX->maximum(), 96);
    // 96.4 becomes 96 on the whole-number slider, and its caption shows the same.
    EXPECT_EQ(bordaX->value(), 96);
    EXPECT_EQ(c.parte<QLabel>(u"site-aparencia-borda-x-rotulo"_s)->text(), u"Distância da lateral: 96 px"_s);
    EXPECT_EQ(cantos->value(), 28) << "clamped to the slider's range";
    EXPECT_EQ(c.parte<QLabel>(u"site-aparencia-cantos-rotulo"_s)->text(), u"Cantos da janela: 40 px"_s)
        << "the line shows what is stored";
    // Showing 28 for a stored 40 must not write 28 back. Merely opening the controls would
    // otherwise alter the record.
    EXPECT_TRUE(c.mudancas.isEmpty());
    cantos->setValue(5);
    ASSERT_EQ(c.mudancas.size(), 1);
    EXPECT_EQ(c.mudancas.last()["cantos"], 5);
    // A change sends the whole record, so a key these controls don't know must survive it.
    EXPECT_EQ(c.mudancas.last()["extra"], 1);
    auto* lancador = c.parte<QComboBox>(u"site-aparencia-lancador"_s);
    EXPECT_EQ(lancador->currentData().toString(), u"bolha"_s) << "an unknown value shows the first choice";
    EXPECT_EQ(c.dado["lancador"], "desconhecido");
    lancador->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the person, so
    // the test emits it to imitate one. The same goes for the position box below.
    Q_EMIT lancador->activated(2);
    EXPECT_EQ(c.mudancas.last()["lancador"], "aba");
    // Each edit builds on the previous one: the launcher change still carries the 5 set by the
    // slider. Starting again from the given record would bring back 40.
    EXPECT_EQ(c.mudancas.last()["cantos"], 5) << "edits compose";
    auto* texto = c.parte<QLineEdit>(u"site-aparencia-texto-lancador"_s);
    EXPECT_EQ(texto->maxLength(), 36);
    QTest::keyClicks(texto, u" Fale "_s);
    EXPECT_EQ(c.mudancas.last()["texto_lancador"], " Fale ") << "written as typed, not trimmed";
    auto* posicao = c.parte<QComboBox>(u"site-aparencia-posicao"_s);
    posicao->setCurrentIndex(1);
    Q_EMIT posicao->activated(1);
    // The position has its own callback and list, because it is handed over beside the appearance
    // record and not inside it.
    EXPECT_EQ(c.posicoes, QStringList{u"esquerda"_s});
    // The small preview exists here because the second constructor argument asked for it;
    // Controles leaves it out by default.
    ASSERT_TRUE(c.tela->previa());
    EXPECT_EQ(c.tela->previa()->caixa()->height(), 330);
    EXPECT_EQ(c.tela->previa()->entrada().aparencia["lancador"], "aba") << "the small preview follows";
}
