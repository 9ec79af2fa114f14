// The dialog in which the person chooses what a companion may see of this computer and reads
// the exact text before it goes: the scopes enabling the preview, the history row that waits
// for the extension, the preview shown read-only and handed over unchanged, the one error line,
// and a close during the collection that drops its late result.

#include "ui/sinapses/dialogo_analise_pc.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sinapse_page::DialogoAnaliseDoPc;
using sinapse_page::ServicosDaAnaliseDoPc;

namespace {

// Runs the real dialog over services the test steers. A collection starts when the preview button
// is clicked, records what it was asked, then hangs until the test starts `liberar`, which gives
// time to look at the dialog in between.
class DialogoDaAnalise : public ::testing::Test {
protected:
    // Language and theme belong to the whole program, so each test starts from known ones. The
    // timer is single-shot so that one start releases the collection once.
    void SetUp() override {
        apoio::refazerIdioma();
        tema::aplicar(tema::Modo::claro, 1.0);
        liberar.setSingleShot(true);
    }
    // One test leaves the dark theme on; this puts the light one back for whatever runs next.
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }

    // A collection held back until `liberar` fires, giving `texto` or failing.
    ServicosDaAnaliseDoPc servicos(bool permitido) {
        ServicosDaAnaliseDoPc s;
        s.fontes = {};
        // Captured by value, since the dialog asks after this function has returned and its
        // parameter is gone.
        s.fontes.permiteHistorico = [permitido]() -> QCoro::Task<bool> { co_return permitido; };
        s.coletar = [this](EscopoDaAnalise e, Zerudad, QStringList pastas,
                           FontesDaAnalise) -> QCoro::Task<QString> {
            // Recorded before the wait, so the request is known even while the collection is held
            // back.
            escopos << e;
            pastasVistas = pastas;
            co_await qCoro(&liberar, &QTimer::timeout);
            // Read after the release. The code in the error is not what the person sees; the
            // dialog turns it into its own sentence.
            if (falhar) throw ErroDeEstado(u"downloads_unavailable"_s);
            co_return QString(texto);
        };
        return s;
    }
    static QPushButton* botao(QWidget* d, const char* nome) {
        return d->findChild<QPushButton*>(QString::fromLatin1(nome));
    }
    // Tests pick a scope by its place in this list, so the order of the boxes in the dialog
    // matters: index 2 is the tasks scope.
    static QList<QCheckBox*> caixas(QWidget* d) { return d->findChildren<QCheckBox*>(); }

    QTimer liberar;
    bool falhar = false;
    // The tags, the ampersand and the line breaks would change if the preview were rendered as
    // rich text, so equality shows that it is plain.
    QString texto = u"Análise do computador\n\nTarefas pendentes:\nOrganizar <b>fotos</b> & mais"_s;
    QList<EscopoDaAnalise> escopos;
    QStringList pastasVistas;
};

TEST_F(DialogoDaAnalise, AnyOneScopeEnablesThePreviewAndTheSitesRowWaitsForTheExtension) {
    for (int qual = 0; qual < 4; ++qual) {
        SCOPED_TRACE(qual);
        DialogoAnaliseDoPc d(Zerudad{u"lia"_s, u"Lia"_s}, {}, servicos(false));
        d.show();
        // The boxes are awaited by turning the event loop, because the answer about the history
        // comes from a coroutine.
        ASSERT_TRUE(apoio::girarAte([&] { return caixas(&d).size() == 5; }));
        EXPECT_FALSE(botao(&d, "sinapse-analise-ver")->isEnabled());
        caixas(&d)[qual]->setChecked(true);
        EXPECT_TRUE(botao(&d, "sinapse-analise-ver")->isEnabled());
        // Without history allowed the sites row is off and says how to allow it.
        QCheckBox* sites = d.findChild<QCheckBox*>(u"sinapse-analise-sites"_s);
        ASSERT_NE(sites, nullptr);
        EXPECT_FALSE(sites->isEnabled());
        bool explica = false;
        for (QLabel* l : d.findChildren<QLabel*>())
            explica =
                explica || l->text() == u"Pareie a extensão e permita o histórico no popup do navegador."_s;
        EXPECT_TRUE(explica);
    }
    DialogoAnaliseDoPc permitido(Zerudad{u"lia"_s, u"Lia"_s}, {}, servicos(true));
    permitido.show();
    ASSERT_TRUE(apoio::girarAte([&] { return permitido.historicoPermitido(); }));
    EXPECT_TRUE(permitido.findChild<QCheckBox*>(u"sinapse-analise-sites"_s)->isEnabled());
}

TEST_F(DialogoDaAnalise, TheTextHandedOverIsExactlyThePreviewShownReadOnly) {
    DialogoAnaliseDoPc d(Zerudad{u"lia"_s, u"Lia"_s}, {u"/p/a"_s}, servicos(false));
    d.resize(620, 520);
    d.show();
    caixas(&d)[2]->setChecked(true);
    botao(&d, "sinapse-analise-ver")->click();
    // The click itself begins the collection, so this holds before the event loop turns again.
    ASSERT_TRUE(d.coletando());
    // While it collects nothing can be changed or asked again.
    for (QCheckBox* c : caixas(&d))
        EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(botao(&d, "sinapse-analise-ver")->isEnabled());
    liberar.start(0);
    ASSERT_TRUE(apoio::girarAte([&] { return d.previa().has_value(); }));
    ASSERT_EQ(escopos.size(), 1);
    EXPECT_TRUE(escopos[0].tarefas && !escopos[0].pastas && !escopos[0].sites);
    EXPECT_EQ(pastasVistas, QStringList{u"/p/a"_s});
    auto* previa = d.findChild<QPlainTextEdit*>(u"sinapse-analise-previa"_s);
    ASSERT_NE(previa, nullptr);
    EXPECT_TRUE(previa->isReadOnly());
    EXPECT_EQ(previa->toPlainText(), texto);
    // The preview takes the place of the choice: no box is left that could change the scope after
    // the text was collected.
    EXPECT_TRUE(caixas(&d).isEmpty());
    apoio::salvarCaptura(&d, u"analise_pc_previa_claro"_s);
    botao(&d, "sinapse-analise-enviar")->click();
    ASSERT_TRUE(d.resultado().has_value());
    // The result appears with the send button, not with the preview, and equals the collected text
    // character for character.
    EXPECT_EQ(*d.resultado(), texto);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(DialogoDaAnalise, AFailedCollectionShowsOneLineAndKeepsTheChoices) {
    falhar = true;
    DialogoAnaliseDoPc d(Zerudad{u"lia"_s, u"Lia"_s}, {}, servicos(false));
    d.resize(620, 520);
    d.show();
    caixas(&d)[1]->setChecked(true);
    botao(&d, "sinapse-analise-ver")->click();
    liberar.start(0);
    ASSERT_TRUE(apoio::girarAte([&] { return !d.coletando(); }));
    EXPECT_FALSE(d.previa().has_value());
    ASSERT_TRUE(d.erro().has_value());
    EXPECT_EQ(*d.erro(), u"Não foi possível coletar este escopo. Revise as permissões e tente novamente."_s);
    auto* linha = d.findChild<QLabel*>(u"sinapse-analise-erro"_s);
    ASSERT_NE(linha, nullptr);
    EXPECT_EQ(linha->text(), *d.erro());
    // A failure returns to the choice with the box still ticked and the button enabled, so a
    // second try needs no new selection.
    ASSERT_EQ(caixas(&d).size(), 5);
    EXPECT_TRUE(caixas(&d)[1]->isChecked());
    EXPECT_TRUE(botao(&d, "sinapse-analise-ver")->isEnabled());
    tema::aplicar(tema::Modo::escuro, 1.0);
    // A second dialog built under the dark theme, captured at the same size and checked for texts
    // that do not fit.
    DialogoAnaliseDoPc escuro(Zerudad{u"lia"_s, u"Lia"_s}, {}, servicos(false));
    escuro.resize(620, 520);
    escuro.show();
    apoio::salvarCaptura(&escuro, u"analise_pc_escolha_escuro"_s);
    EXPECT_TRUE(apoio::cortados(&escuro).isEmpty()) << apoio::cortados(&escuro).join(u", "_s).toStdString();
}

TEST_F(DialogoDaAnalise, ClosingWhileItCollectsDropsTheLateResult) {
    DialogoAnaliseDoPc d(Zerudad{u"lia"_s, u"Lia"_s}, {}, servicos(false));
    d.show();
    caixas(&d)[0]->setChecked(true);
    botao(&d, "sinapse-analise-ver")->click();
    botao(&d, "sinapse-analise-cancelar")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // The spy has to exist before the timer starts, or the one timeout could pass unseen.
    QSignalSpy liberado(&liberar, &QTimer::timeout);
    liberar.start(0);
    ASSERT_TRUE(liberado.wait());
    // Gives the collection, resumed by the timeout, its chance to deliver; only after that do the
    // empty preview and result mean anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.previa().has_value());
    EXPECT_FALSE(d.resultado().has_value());
}

} // namespace
