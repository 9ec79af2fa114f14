/*
 * Opens the pairing dialog in both themes, makes one gesture on it and checks the result reported
 * by its `finished` signal. A table pairs each gesture with its expected result, and a fresh
 * dialog is built for each case so that no earlier answer carries over.
 */
#include "ui/navegacao/confirmacao_de_pareamento.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "ui/base/tema.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// A pairing is authorised only by the button: Enter, Escape and the other button refuse.
TEST(ConfirmacaoDePareamento, OnlyTheAuthoriseButtonAccepts) {
    const struct {
        const char* nome;
        std::function<void(ConfirmacaoDePareamento&)> gesto;
        int resultado;
    } casos[] = {
        {"authorise", [](ConfirmacaoDePareamento& d) { d.botaoAutorizar()->click(); }, QDialog::Accepted},
        {"not now", [](ConfirmacaoDePareamento& d) { d.botaoRecusar()->click(); }, QDialog::Rejected},
        {"enter", [](ConfirmacaoDePareamento& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Rejected},
        {"escape", [](ConfirmacaoDePareamento& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         QDialog::Rejected},
    };
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const auto& c : casos) {
            SCOPED_TRACE(c.nome);
            ConfirmacaoDePareamento dialogo;
            QSignalSpy fim(&dialogo, &QDialog::finished);
            // Shown with `show` and not `exec`, so the gesture can be made from this same function
            // and the signal counted right after it.
            dialogo.show();
            // Captured in one case per theme, before the gesture closes the dialog.
            if (c.resultado == QDialog::Accepted)
                apoio::salvarCaptura(&dialogo, modo == tema::Modo::claro
                                                   ? u"confirmacao_de_pareamento_claro"_qs
                                                   : u"confirmacao_de_pareamento_escuro"_qs);
            c.gesto(dialogo);
            ASSERT_EQ(fim.size(), 1);
            EXPECT_EQ(fim[0][0].toInt(), c.resultado);
        }
    }
    // The theme is global, so it is put back for later tests.
    tema::aplicar(tema::Modo::claro, 1.0);
}
