// The project editor's compact bar at its widths, with its save control, its badge and the
// "Testar arquivo" button only for pages.

#include "ui/projeto/barra_editor_previa.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Builds the bar once per theme, feeds it states through definir and reads the child widgets back
// by object name. The save button is looked up once, before the resizes and later definir calls,
// so the test relies on the bar updating that widget instead of replacing it.
TEST(BarraEditorPrevia, BadgeSaveControlAndTestButtonFollowWidthAndState) {
    // Only the last suffix counts, so "app.config.json" gives JSON; a name with no dot falls back
    // to "Texto".
    EXPECT_EQ(barra_editor_previa::rotuloDoTipo(u"app.config.json"_s), u"JSON"_s);
    EXPECT_EQ(barra_editor_previa::rotuloDoTipo(u"Makefile"_s), u"Texto"_s);
    EXPECT_EQ(barra_editor_previa::rotuloDoTipo(u"index.html"_s), u"HTML"_s);

    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Starts at a value other than the one expected after the click, so the later comparison
        // passes only if the callback ran.
        DestinoPrevia testado = DestinoPrevia::lumora;
        QWidget* ancora = nullptr;
        int salvos = 0;
        BarraEditorPrevia barra([] {}, [&] { ++salvos; },
                                [&](DestinoPrevia d, QWidget* a) {
                                    testado = d;
                                    ancora = a;
                                });
        // After the name, the flags are: unsaved changes, save in progress, permission to write.
        barra.definir({u"index.html"_s, true, false, true});
        const auto filho = [&](const char* nome) { return barra.findChild<QWidget*>(QString::fromLatin1(nome)); };
        auto* salvar = barra.findChild<QToolButton*>(u"acao-salvar-projeto"_s);
        struct Largura {
            int px;
            bool rotuloNoSalvar, tipo, documento;
        };
        // Narrowing drops parts in steps: at 500 the save label and the type badge go, at 380 the
        // document name goes too.
        for (const Largura& l : {Largura{640, true, true, true}, Largura{500, false, false, true},
                                 Largura{380, false, false, false}}) {
            barra.resize(l.px, 44);
            barra.show();
            QApplication::processEvents();
            EXPECT_EQ(salvar->toolButtonStyle() == Qt::ToolButtonTextBesideIcon, l.rotuloNoSalvar) << l.px;
            EXPECT_EQ(!filho("editor-barra-tipo")->isHidden(), l.tipo) << l.px;
            EXPECT_EQ(!filho("editor-barra-documento")->isHidden(), l.documento) << l.px;
            apoio::salvarCaptura(&barra, u"projeto_barra_editor_%1_%2"_s.arg(l.px).arg(escuro ? u"escuro"_s : u"claro"_s));
        }
        // The badge is hidden at 380, the last width tried, yet it must still hold its text.
        EXPECT_EQ(barra.findChild<QLabel*>(u"editor-barra-tipo"_s)->text(), u"HTML"_s);
        EXPECT_TRUE(salvar->isEnabled());
        salvar->click();
        EXPECT_EQ(salvos, 1);
        auto* testar = barra.findChild<QToolButton*>(u"acao-previa-projeto"_s);
        ASSERT_FALSE(testar->isHidden());
        testar->click();
        EXPECT_EQ(testado, DestinoPrevia::navegadorPadrao);
        EXPECT_EQ(ancora, testar);

        // Saving: "Salvando..." and it cannot be pressed; nothing unsaved, or no permission, neither.
        barra.definir({u"index.html"_s, true, true, true});
        EXPECT_EQ(salvar->toolTip(), u"Salvando..."_s);
        EXPECT_FALSE(salvar->isEnabled());
        barra.definir({u"index.html"_s, false, false, true});
        EXPECT_FALSE(salvar->isEnabled());
        barra.definir({u"index.html"_s, true, false, false});
        EXPECT_FALSE(salvar->isEnabled());
        // Not a page: no "Testar arquivo".
        barra.definir({u"main.py"_s, true, false, true});
        EXPECT_TRUE(testar->isHidden());
    }
    // The theme is shared by the whole program and the loop ends on the dark one, so the light one
    // is put back for later tests.
    tema::aplicar(tema::Modo::claro, 1.0);
}
