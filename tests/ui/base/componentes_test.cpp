/*
 * Checks the widget helpers in componentes against real Qt widgets: taking a piece off the screen,
 * plain text labels, colour alpha and the spinner. The removal tests separate two moments: the
 * piece leaves its window inside the call, while its memory goes only when deferred deletes are
 * delivered by hand. The label and spinner tests apply a theme first and then build their widgets
 * under it. That theme is shared by the whole process, so the fixture puts it back around each
 * test.
 */
#include "ui/base/componentes.h"

#include "apoio/captura.h"
#include "ui/base/saida_conjunta.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Light at scale 1.0 is set before and after each test, so a test that stops at a failed ASSERT in
// the middle of a dark or scaled pass leaves nothing behind for the next.
struct Componentes : ::testing::Test {
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }
};

} // namespace

TEST_F(Componentes, APieceTakenOffTheScreenLeavesAtOnceAndIsFreedAfterTheClickThatAskedForIt) {
    QWidget tela;
    auto* coluna = new QVBoxLayout(&tela);
    auto* peca = new QWidget;
    peca->setObjectName(u"peca"_s);
    auto* botao = new QPushButton(u"Fechar"_s, peca);
    botao->setObjectName(u"fechar"_s);
    coluna->addWidget(peca);
    tela.show();
    // QPointer turns null when the widget is destroyed, which lets the test ask about a piece that
    // may already be gone.
    QPointer<QWidget> vigia = peca;
    bool depoisDoClique = false;
    // The button removes its own piece from inside its click, as a rebuild does.
    QObject::connect(botao, &QPushButton::clicked, [&] {
        componentes::tirarDaTela(peca);
        // Still alive while the click runs, but no longer part of the screen.
        depoisDoClique = vigia && vigia->isHidden() && !tela.findChild<QWidget*>(u"peca"_s) &&
                         !tela.findChild<QPushButton*>(u"fechar"_s);
    });
    // click() runs the connected lambda before returning, so depoisDoClique is already decided on
    // the next line.
    botao->click();
    EXPECT_TRUE(depoisDoClique);
    ASSERT_FALSE(vigia.isNull());
    // No event loop runs here, so the deferred delete stays queued until it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
    componentes::tirarDaTela(nullptr); // nothing to take
}

TEST_F(Componentes, PiecesTakenOffTogetherLeaveTheWindowWithTheirBox) {
    QWidget tela;
    auto* coluna = new QVBoxLayout(&tela);
    auto* secao = new QWidget;
    auto* dentro = new QVBoxLayout(secao);
    auto* peca = new QWidget;
    peca->setObjectName(u"peca"_s);
    dentro->addWidget(peca);
    coluna->addWidget(secao);
    auto* caixa = new QWidget(&tela);
    // The box is a hidden child of the window and sits in no layout, so what is moved into it is
    // not seen.
    caixa->hide();
    QWidget outra;
    auto* deOutra = new QWidget(&outra);
    tela.show();
    outra.show();
    QPointer<QWidget> vigiaDaPeca = peca;
    QPointer<QWidget> vigiaDaCaixa = caixa;
    {
        // Gathering lasts as long as this object: inside the braces a piece from the box's window
        // moves into the box, and after them removal works one by one again.
        const componentes::SaidaConjunta juntas(caixa);
        componentes::tirarDaTela(peca);
        // Out of its place and of the screen at once, waiting in the box.
        EXPECT_TRUE(peca->isHidden());
        EXPECT_FALSE(secao->findChild<QWidget*>(u"peca"_s));
        EXPECT_EQ(dentro->indexOf(peca), -1);
        EXPECT_EQ(peca->parentWidget(), caixa);
        // A piece of another window leaves alone.
        componentes::tirarDaTela(deOutra);
        EXPECT_EQ(deOutra->parentWidget(), nullptr);
    }
    // Once the box goes, so does everything in it; pieces taken off after it leave alone.
    componentes::tirarDaTela(caixa);
    EXPECT_FALSE(tela.findChild<QWidget*>(u"peca"_s));
    EXPECT_EQ(caixa->parentWidget(), nullptr);
    auto* depois = new QWidget(secao);
    componentes::tirarDaTela(depois);
    EXPECT_EQ(depois->parentWidget(), nullptr);
    // One delivery is enough for both: peca is a child of caixa and is destroyed with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigiaDaPeca.isNull());
    EXPECT_TRUE(vigiaDaCaixa.isNull());
}

TEST_F(Componentes, APlainTextLabelKeepsItsSizeWeightAndFamilyOverTheApplicationSheet) {
    // Expected pixels are size times scale, rounded: 12 x 1.25 = 15, and 18 x 0.85 = 15.3, which
    // gives 15.
    const struct {
        double tamanho;
        double escala;
        bool negrito;
        int pixels;
    } casos[] = {
        {12, 1.0, false, 12},
        {12.5, 1.0, true, 13}, // rounded to whole pixels
        {12, 1.25, false, 15}, // the person's text scale
        {18, 0.85, true, 15},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.tamanho << " x " << c.escala);
        tema::aplicar(tema::Modo::claro, c.escala);
        QWidget tela;
        auto* coluna = new QVBoxLayout(&tela);
        QLabel* l = componentes::textoSimples(u"<b>não é negrito</b>"_s, c.tamanho,
                                              tema::atual().cores().naSuperficie, c.negrito);
        coluna->addWidget(l);
        // The window is never shown, so polishing is forced here; style sheet fonts reach a widget
        // only when it is polished.
        l->ensurePolished();
        EXPECT_EQ(l->font().pixelSize(), c.pixels);
        EXPECT_EQ(l->font().bold(), c.negrito);
        // Model and peer texts are never read as markup.
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QLabel* mono = componentes::textoSimples(u"1:05"_s, 11, Qt::gray, false, tema::familiaMonoespacada());
    // This label has no parent to delete it, so the test owns it.
    std::unique_ptr<QLabel> dono(mono);
    mono->ensurePolished();
    EXPECT_EQ(mono->font().family(), tema::familiaMonoespacada());
    const QColor meia = componentes::comAlfa(QColor(10, 20, 30), 0.25);
    EXPECT_EQ(meia.rgb(), QColor(10, 20, 30).rgb());
    // A quarter of 255 is 63.75, so 64 shows that the alpha is rounded and not cut.
    EXPECT_EQ(meia.alpha(), 64);
}

TEST_F(Componentes, TheSpinnerTurnsAndLooksRightInBothThemes) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget fundo;
        fundo.setAutoFillBackground(true);
        auto* linha = new QHBoxLayout(&fundo);
        QList<QWidget*> giradores;
        for (const auto& [lado, espessura] : {std::pair{15, 1.8}, std::pair{18, 2.0}, std::pair{28, 2.6}}) {
            QWidget* g = componentes::girador(lado, espessura);
            EXPECT_EQ(g->size(), QSize(lado, lado));
            linha->addWidget(g);
            giradores << g;
        }
        fundo.show();
        // A quarter of a turn later the ring is drawn elsewhere.
        QWidget* g = giradores.last();
        auto* giro = g->findChild<QVariantAnimation*>();
        ASSERT_NE(giro, nullptr);
        EXPECT_EQ(giro->state(), QAbstractAnimation::Running);
        // The animation is placed by hand instead of waiting for time to pass, so the two grabs
        // are exactly a quarter of the duration apart on any machine.
        giro->setCurrentTime(0);
        const QImage antes = g->grab().toImage();
        giro->setCurrentTime(giro->duration() / 4);
        const QImage depois = g->grab().toImage();
        EXPECT_NE(antes, depois);
        // A fixed position again, so that the largest spinner looks the same in each saved
        // capture.
        giro->setCurrentTime(giro->duration() / 8);
        apoio::salvarCaptura(&fundo, escuro ? u"girador_escuro"_s : u"girador_claro"_s);
    }
}
