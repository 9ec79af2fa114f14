/*
 * Exercises the page where a person picks the assistant's tone or writes a custom one, from the
 * first view to what the store keeps. The tests reach the page's state through its members for
 * tests and its buttons by object name. A change of tone or text marks the page as altered, which
 * enables both save buttons; saving then runs in the background, clears the mark and tells
 * AppState. The store and AppState are shared, so the fixture prepares them before each test.
 */
#include "apoio/raiz_nova.h"
#include "core/app_state/servicos.h"
#include "ui/ajustes/personalidade_page.h"
#include "ui/base/aviso_no_topo.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Opens the test store before any page exists, because a page reads its tone and text from there
// when it is built.
struct PersonalidadeUi : ::testing::Test {
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::raizNova();
    }
    void TearDown() override { apoio::raizNova(); }

    // Picks a tone in the drop-down as a person would.
    static void escolher(PersonalidadePage& pagina, TomPersonalidade tom) {
        auto* caixa = pagina.findChild<QComboBox*>(u"tom-personalidade"_qs);
        ASSERT_TRUE(caixa);
        // The tones are kept as integers in the items' data, so the search does not depend on the
        // translated labels. A missing tone gives -1, which the next check catches.
        const int indice = caixa->findData(int(tom));
        ASSERT_GE(indice, 0);
        caixa->setCurrentIndex(indice);
        // Qt sends activated only when a person picks an item, not when the index is set from
        // code, so it is sent by hand here.
        Q_EMIT caixa->activated(indice);
    }
    static QPushButton* botao(PersonalidadePage& pagina, const char* nome) {
        return pagina.findChild<QPushButton*>(QString::fromLatin1(nome));
    }
    static QString texto(PersonalidadePage& pagina) { return pagina.promptParaTeste->toPlainText(); }
    static void definirTexto(PersonalidadePage& pagina, const QString& texto) {
        pagina.promptParaTeste->setPlainText(texto);
    }
    static bool noFim(PersonalidadePage& pagina) {
        const QTextCursor c = pagina.promptParaTeste->textCursor();
        // characterCount() includes the closing paragraph mark, so the last cursor position is one
        // less: an empty text has count 1 and end 0, "abc" has count 4 and end 3.
        return !c.hasSelection() && c.position() == pagina.promptParaTeste->document()->characterCount() - 1;
    }
};

TEST_F(PersonalidadeUi, OpensSavedWithTheHouseTextUntilSomethingChanges) {
    PersonalidadePage pagina;
    pagina.resize(900, 900);
    pagina.show();
    EXPECT_EQ(pagina.tomParaTeste, TomPersonalidade::amigavel);
    // Never saved: the house text as it stands, with its final line break.
    EXPECT_EQ(texto(pagina), Store::personalidadePadrao());
    EXPECT_TRUE(texto(pagina).endsWith(u'\n'));
    EXPECT_FALSE(pagina.alteradoParaTeste);
    EXPECT_EQ(botao(pagina, "salvar-personalidade")->text(), u"Personalidade salva"_qs);
    // The page has two save buttons and both must follow the same state, so neither offers to save
    // what is already stored.
    EXPECT_FALSE(botao(pagina, "salvar-personalidade")->isEnabled());
    EXPECT_FALSE(botao(pagina, "salvar-barra")->isEnabled());
    // isVisible() is false for children of a page that is not shown, so these checks need the
    // show() above.
    EXPECT_FALSE(pagina.findChild<QWidget*>(u"personalidade-personalizada"_qs)->isVisible());
    EXPECT_TRUE(pagina.findChild<QWidget*>(u"personalidade-pronta"_qs)->isVisible());
    apoio::salvarCaptura(&pagina, u"personalidade_pronta"_qs);
}

// The drop-down reports a choice even when it is the current one, so the page has to compare the
// tones before it marks itself as altered.
TEST_F(PersonalidadeUi, ATonePickedAgainChangesNothing) {
    PersonalidadePage pagina;
    escolher(pagina, TomPersonalidade::amigavel);
    EXPECT_FALSE(pagina.alteradoParaTeste);
    EXPECT_FALSE(botao(pagina, "salvar-personalidade")->isEnabled());

    escolher(pagina, TomPersonalidade::fria);
    EXPECT_EQ(pagina.tomParaTeste, TomPersonalidade::fria);
    EXPECT_TRUE(pagina.alteradoParaTeste);
    EXPECT_EQ(botao(pagina, "salvar-personalidade")->text(), u"Salvar personalidade"_qs);
    EXPECT_TRUE(botao(pagina, "salvar-personalidade")->isEnabled());
    EXPECT_TRUE(botao(pagina, "salvar-barra")->isEnabled());
    EXPECT_EQ(pagina.findChild<QLabel*>(u"descricao-personalidade"_qs)->text(),
              u"Neutra, impessoal e factual, sem conversa social ou emojis."_qs);
}

TEST_F(PersonalidadeUi, PickingTheCustomToneFillsOnlyAnEmptyText) {
    // Blank counts as empty: "  \n " is replaced by the trimmed house text, just like "". Text
    // with any content of its own must come through unchanged.
    const struct {
        const char* nome;
        QString antes;
        QString depois;
    } casos[] = {
        {"empty", u""_qs, Store::personalidadePadrao().trimmed()},
        {"blank", u"  \n "_qs, Store::personalidadePadrao().trimmed()},
        {"the person's own", u"Fale como pirata."_qs, u"Fale como pirata."_qs},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        PersonalidadePage pagina;
        pagina.resize(900, 1200);
        pagina.show();
        // The text is set while a ready tone is still chosen, so that picking the custom tone is
        // the step that decides whether to fill it.
        definirTexto(pagina, k.antes);
        escolher(pagina, TomPersonalidade::personalizada);
        EXPECT_EQ(texto(pagina), k.depois);
        EXPECT_TRUE(pagina.findChild<QWidget*>(u"personalidade-personalizada"_qs)->isVisible());
        EXPECT_FALSE(pagina.findChild<QWidget*>(u"personalidade-pronta"_qs)->isVisible());
        // Back on a ready tone the text is kept, only hidden.
        escolher(pagina, TomPersonalidade::direta);
        EXPECT_EQ(texto(pagina), k.depois);
        EXPECT_FALSE(pagina.findChild<QWidget*>(u"personalidade-personalizada"_qs)->isVisible());
    }
}

TEST_F(PersonalidadeUi, ShortcutsAddEachInstructionOnceWithTheCursorAtTheEnd) {
    PersonalidadePage pagina;
    pagina.resize(900, 1200);
    pagina.show();
    escolher(pagina, TomPersonalidade::personalizada);
    // Has to follow the choice of tone, which fills an empty text with the house text; clearing it
    // any earlier would be undone.
    definirTexto(pagina, QString());
    const auto atalhos = PersonalidadePage::atalhosParaTeste();
    ASSERT_EQ(atalhos.size(), 10);
    EXPECT_EQ(atalhos[0].first, u"Puxe assunto"_qs);
    EXPECT_EQ(atalhos[9].second,
              u"Se perceber um próximo passo útil e seguro, ofereça-o sem esperar que eu peça."_qs);

    // The buttons are numbered from zero in the order of the list, so "atalho-4" is the fifth
    // shortcut.
    QPushButton* primeiro = botao(pagina, "atalho-0");
    QPushButton* quinto = botao(pagina, "atalho-4");
    ASSERT_TRUE(primeiro && quinto);
    EXPECT_EQ(quinto->text(), u"Frases curtas"_qs);
    QTest::mouseClick(primeiro, Qt::LeftButton);
    // The first instruction goes into an empty text with no line break in front of it.
    EXPECT_EQ(texto(pagina), atalhos[0].second);
    EXPECT_TRUE(noFim(pagina));
    QTest::mouseClick(primeiro, Qt::LeftButton);
    // The second click finds the instruction already there and adds nothing, not even a line
    // break.
    EXPECT_EQ(texto(pagina), atalhos[0].second);
    QTest::mouseClick(quinto, Qt::LeftButton);
    // Later instructions start on a new line, each written as a "- " item.
    EXPECT_EQ(texto(pagina), atalhos[0].second + u"\n- Prefira frases e parágrafos curtos."_qs);
    EXPECT_TRUE(noFim(pagina));
    EXPECT_TRUE(pagina.alteradoParaTeste);

    // The house text comes back trimmed, cursor at its end.
    QTest::mouseClick(botao(pagina, "usar-modelo"), Qt::LeftButton);
    EXPECT_EQ(texto(pagina), Store::personalidadePadrao().trimmed());
    EXPECT_TRUE(noFim(pagina));
    apoio::salvarCaptura(&pagina, u"personalidade_personalizada"_qs);
}

TEST_F(PersonalidadeUi, SavingStoresToneAndTextAndTellsTheState) {
    PersonalidadePage pagina;
    pagina.show();
    escolher(pagina, TomPersonalidade::personalizada);
    definirTexto(pagina, u"  Responda em versos.  "_qs);
    // Connected before the click, so a notice sent during the save is not missed.
    QSignalSpy mudou(&AppState::instance(), &AppState::mudou);

    botao(pagina, "salvar-personalidade")->click();
    // The flag is already up when click() returns, while the save itself ends later. The button is
    // disabled meanwhile, so a second save cannot be started from it.
    EXPECT_TRUE(pagina.salvandoParaTeste);
    EXPECT_FALSE(botao(pagina, "salvar-personalidade")->isEnabled());
    // Waits for both flags, as the page counts as saved only when the work has ended and the
    // altered mark is gone.
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.salvandoParaTeste && !pagina.alteradoParaTeste; }));
    Store& s = servicos::store();
    EXPECT_EQ(s.personalidade(), u"personalizada"_qs);
    EXPECT_EQ(s.personalidadePersonalizada(), u"Responda em versos."_qs);
    // The instruction sent to the model opens with the trimmed text and a blank line, so whatever
    // follows stays apart from the person's words.
    EXPECT_TRUE(s.instrucaoDePersonalidade().startsWith(u"Responda em versos.\n\n"_qs));
    EXPECT_GE(mudou.size(), 1);
    EXPECT_EQ(pagina.aviso(), u"Personalidade aplicada a todos os chats."_qs);
    // The notice goes to the banners at the top of the window.
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Personalidade aplicada a todos os chats."_qs});
    // Clears the banner just checked, so the second save below does not start with it on screen.
    AvisoNoTopo::esconderAvisos();
    EXPECT_EQ(botao(pagina, "salvar-personalidade")->text(), u"Personalidade salva"_qs);
    EXPECT_FALSE(botao(pagina, "salvar-personalidade")->isEnabled());

    // A ready tone still stores the custom text, which a new page reads back.
    escolher(pagina, TomPersonalidade::profissional);
    // This time the other button is used, which must save in the same way.
    botao(pagina, "salvar-barra")->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.salvandoParaTeste && !pagina.alteradoParaTeste; }));
    EXPECT_EQ(s.personalidade(), u"profissional"_qs);
    // Built after the save, so its tone and text can only come from the store. The custom text is
    // still there although a ready tone is active.
    PersonalidadePage outra;
    EXPECT_EQ(outra.tomParaTeste, TomPersonalidade::profissional);
    EXPECT_EQ(texto(outra), u"Responda em versos."_qs);
}

TEST_F(PersonalidadeUi, TypingStopsAtTheLimit) {
    PersonalidadePage pagina;
    pagina.show();
    escolher(pagina, TomPersonalidade::personalizada);
    // Starts two characters below the limit, so of "bcde" only "bc" fits and the rest is dropped.
    definirTexto(pagina, QString(PersonalidadePage::kLimiteDoTexto - 2, u'a'));
    QTextCursor c = pagina.promptParaTeste->textCursor();
    // Setting the text leaves the cursor at the start, and the typed letters are expected at the
    // end.
    c.movePosition(QTextCursor::End);
    pagina.promptParaTeste->setTextCursor(c);
    QTest::keyClicks(pagina.promptParaTeste, u"bcde"_qs);
    EXPECT_EQ(texto(pagina), QString(PersonalidadePage::kLimiteDoTexto - 2, u'a') + u"bc"_qs);
    // A full field must still accept deletions; one backspace brings it to the limit minus one.
    QTest::keyClick(pagina.promptParaTeste, Qt::Key_Backspace);
    EXPECT_EQ(texto(pagina).size(), PersonalidadePage::kLimiteDoTexto - 1);
}

TEST_F(PersonalidadeUi, TheSettingsEntryOpensThePage) {
    Navegador nav;
    nav.definirInicio(new SettingsPage);
    auto* entrada = nav.paginaAtual()->findChild<QPushButton*>(QStringLiteral("abrirPersonalidade"));
    ASSERT_NE(entrada, nullptr);
    QTest::mouseClick(entrada, Qt::LeftButton);
    EXPECT_NE(qobject_cast<PersonalidadePage*>(nav.paginaAtual()), nullptr);
    // The page was placed on top of the settings hub and did not replace it, so there is somewhere
    // to go back to.
    EXPECT_TRUE(nav.podeVoltar());
}

} // namespace
