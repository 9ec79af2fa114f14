/*
 * Exercises the startup splash and the failure screen as plain widgets, without starting the
 * program. The splash is driven through the startup object it was built with: a stage shown there
 * appears as text on the screen. The failure screen gets its error and stack at construction and
 * emits a signal when its button is pressed. Language and theme are set through global calls, so
 * each test applies the language it needs before building its screen.
 */
#include "main/tela_arranque.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "core/desktop/arranque.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(TelaArranque, TheSplashFollowsTheStageInTheInterfaceLanguage) {
    apoio::abrirStoreDeTeste();
    ArranqueLumora arranque;
    Idioma::aplicar(u"en"_qs);
    TelaArranqueLumora tela(nullptr, arranque);
    tela.resize(480, 360);
    // No stage has been shown yet, so this is the text the splash starts with.
    EXPECT_EQ(tela.texto(), u"Reading the app version");
    arranque.mostrar(u"Restaurando tarefas salvas"_qs);
    EXPECT_EQ(tela.texto(), u"Restoring saved tasks");
    // The switch is checked through the next stage shown, not on the text already on screen.
    Idioma::aplicar(u"pt"_qs);
    arranque.mostrar(u"Abrindo suas conversas"_qs);
    EXPECT_EQ(tela.texto(), u"Abrindo suas conversas");
    apoio::salvarCaptura(&tela, u"tela_arranque"_qs);
}

TEST(TelaArranque, TheFailureScreenShowsTheErrorAndItsStackSelectable) {
    apoio::abrirStoreDeTeste();
    Idioma::aplicar(u"pt"_qs);
    ArranqueQuebrado tela(u"Bad state: sem banco"_qs, u"#0 AppState::boot\n#1 inicio::iniciar"_qs);
    tela.resize(640, 420);
    // The detail is the error, a blank line, then the stack with its own line breaks kept.
    EXPECT_EQ(tela.detalhe(), u"Bad state: sem banco\n\n#0 AppState::boot\n#1 inicio::iniciar");
    QStringList textos;
    for (const QLabel* l : tela.findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains(u"O app não conseguiu abrir"_qs));
    apoio::salvarCaptura(&tela, u"arranque_quebrado_tela"_qs);

    ErroNaTela painel(u"Exception: o cartão não montou"_qs);
    painel.resize(320, 160);
    apoio::salvarCaptura(&painel, u"erro_na_tela"_qs);
}

// The one action of the failure screen: for a damaged database without a good backup, the
// note and the button that starts with an empty one; pressing it asks once and waits.
TEST(TelaArranque, TheFailureScreenOffersAnEmptyDatabaseOnlyWhenAsked) {
    apoio::abrirStoreDeTeste();
    for (const char* codigo : {"pt", "en", "es", "ja"}) {
        Idioma::aplicar(QString::fromLatin1(codigo));
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            ArranqueQuebrado tela(
                u"quick_check: *** in database main ***\nPage 2: btreeInitPage() returns error code 11"_qs,
                u"#0 Db::_prepararArquivo\n#1 AppState::boot\n#2 inicio::iniciar"_qs);
            tela.resize(640, 460);
            EXPECT_EQ(tela.findChild<QPushButton*>(), nullptr) << "no action unless offered";
            tela.oferecerBancoVazio();
            // The second offer must add nothing: the search below still finds exactly one button.
            tela.oferecerBancoVazio();
            const auto botoes = tela.findChildren<QPushButton*>();
            ASSERT_EQ(botoes.size(), 1) << codigo;
            QPushButton* botao = botoes.first();
            EXPECT_EQ(botao->text(), idioma::t(u"Começar com um banco vazio"_qs)) << codigo;
            // The Portuguese text is itself the lookup key, so only the other three languages must
            // differ from it.
            if (QString::fromLatin1(codigo) != u"pt")
                EXPECT_NE(botao->text(), u"Começar com um banco vazio"_qs);
            tela.show();
            apoio::salvarCaptura(&tela, u"arranque_banco_vazio_"_qs + QString::fromLatin1(codigo) +
                                            (escuro ? u"_escuro"_qs : u"_claro"_qs));

            QSignalSpy pedidos(&tela, &ArranqueQuebrado::bancoVazioPedido);
            QTest::mouseClick(botao, Qt::LeftButton);
            // The first click disabled the button, so this one emits nothing and the count stays
            // at 1.
            QTest::mouseClick(botao, Qt::LeftButton);
            EXPECT_EQ(pedidos.count(), 1) << codigo;
            EXPECT_FALSE(botao->isEnabled());
            EXPECT_EQ(botao->text(), idioma::t(u"Preparando um banco vazio…"_qs));
        }
    }
    // The loop ends on Japanese and dark, which would otherwise carry over to later tests in the
    // same process.
    tema::aplicar(tema::Modo::claro, 1.0);
    Idioma::aplicar(u"pt"_qs);
}
