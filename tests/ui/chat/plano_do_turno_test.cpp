/*
 * Drives the plan card through its buttons and its own methods, and checks what it shows, saves
 * and refuses. The card does not store anything itself: it calls the save and approve actions
 * given to it, and the fixture's versions record the call, wait at an optional gate and then
 * either return or throw. A test therefore sets `portao` or `falha` before it triggers an action,
 * and spins the event loop before it looks at the result. The shut gate exposes the busy state,
 * and the thrown error exposes how a refusal is shown.
 */
#include "ui/chat/plano_do_turno.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Steps, files and risks are each marked in a different way here: a heading, a bold label and a
// plain line. All three count, since a card with this text can be approved.
const QString kValido = u"## Passos\n1. Ler o módulo.\n**Arquivos**:\n- app/a.cpp\nRiscos: nenhum."_s;

void girar() {
    // One pass may only queue more work, such as a resumed coroutine that posts an event. Ten
    // passes of at most 5 ms each let such chains finish without blocking for long.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The card with actions that record their calls and wait at a gate the test opens.
class CartaoDoPlano : public ::testing::Test {
protected:
    void SetUp() override { tema::aplicar(tema::Modo::claro, 1.0); }
    void TearDown() override {
        // The card goes first because its actions hold `this`. The last spin lets pending
        // deletions and events run while the fixture still exists.
        cartao.reset();
        AvisoNoTopo::esconderAvisos();
        girar();
    }
    void montar(PlanoDoTurno plano) {
        cartao = std::make_unique<CartaoPlanoDoTurno>(
            std::move(plano),
            [this](QString texto) -> QCoro::Task<> {
                // The call is recorded before the wait, so a test can check it while the gate is
                // still shut.
                salvos << texto;
                // The local copy keeps the signal alive during the wait even if the test replaces
                // `portao`. With no gate set, the action goes straight on.
                auto p = portao;
                if (p) co_await p->aguardar();
                // `falha` is read only now, after the wait, so it can be set after the card is
                // built.
                if (falha) throw ErroDeEstado(*falha);
            },
            [this]() -> QCoro::Task<> {
                ++aprovacoes;
                auto p = portao;
                if (p) co_await p->aguardar();
                if (falha) throw ErroDeEstado(*falha);
            });
        cartao->resize(560, cartao->sizeHint().height());
        cartao->show();
        girar();
    }
    QPushButton* botao(const char16_t* nome) const {
        return cartao->findChild<QPushButton*>(QString::fromUtf16(nome));
    }
    QLabel* rotulo(const char16_t* nome) const {
        return cartao->findChild<QLabel*>(QString::fromUtf16(nome));
    }

    std::unique_ptr<CartaoPlanoDoTurno> cartao;
    QStringList salvos;
    int aprovacoes = 0;
    std::shared_ptr<SinalDeFim> portao;
    std::optional<QString> falha;
};

TEST_F(CartaoDoPlano, AProposedPlanWithoutRisksCannotBeApprovedButCanBeEdited) {
    // This text has steps and files but no risks, which is enough to block approval.
    montar(PlanoDoTurno(u"## Passos\nx\n## Arquivos\ny"_s));
    EXPECT_EQ(rotulo(u"plano-status")->text(), u"Aguardando aprovação"_s);
    EXPECT_TRUE(rotulo(u"plano-nota")->isVisible());
    EXPECT_EQ(rotulo(u"plano-nota")->text(), u"Inclua passos, arquivos e riscos no plano."_s);
    // The button stays visible but disabled, and the note above tells the person what is missing.
    EXPECT_TRUE(botao(u"plano-aprovar")->isVisible());
    EXPECT_FALSE(botao(u"plano-aprovar")->isEnabled());
    EXPECT_TRUE(botao(u"plano-editar")->isEnabled());
    apoio::salvarCaptura(cartao.get(), u"cartao_plano_sem_riscos_claro"_s);
}

TEST_F(CartaoDoPlano, ApprovedAndRequestedPlansShowNoButtons) {
    montar(PlanoDoTurno(kValido, u"aprovado"_s, u"pc"_s, u"apr-000000000000000000"_s));
    EXPECT_EQ(rotulo(u"plano-status")->text(), u"Plano aprovado"_s);
    EXPECT_EQ(rotulo(u"plano-texto")->text(), kValido);
    EXPECT_FALSE(botao(u"plano-aprovar")->isVisible());
    EXPECT_FALSE(botao(u"plano-editar")->isVisible());
    EXPECT_FALSE(rotulo(u"plano-nota")->isVisible());
    // A requested plan has no text yet. It shares its status sentence with a proposed one, so the
    // hidden edit button is what tells them apart here.
    cartao->definirPlano(PlanoDoTurno(QString(), u"pedido"_s));
    EXPECT_FALSE(botao(u"plano-editar")->isVisible());
    EXPECT_EQ(rotulo(u"plano-status")->text(), u"Aguardando aprovação"_s);
}

TEST_F(CartaoDoPlano, SavingABlankTextKeepsTheEditorOpenAndATypedTextIsSavedAsTyped) {
    montar(PlanoDoTurno(kValido));
    QTest::mouseClick(botao(u"plano-editar"), Qt::LeftButton);
    ASSERT_TRUE(cartao->editando());
    // Spaces and a line break count as blank. The save stops before the action is called, so
    // `salvos` stays empty and the card never becomes busy.
    cartao->campo()->setPlainText(u"   \n  "_s);
    QTest::mouseClick(botao(u"plano-salvar"), Qt::LeftButton);
    girar();
    EXPECT_TRUE(salvos.isEmpty());
    EXPECT_TRUE(cartao->editando());
    EXPECT_FALSE(cartao->ocupado());

    // The gate is set only now, so that this save stops halfway and the busy state can be seen.
    portao = std::make_shared<SinalDeFim>();
    cartao->campo()->setPlainText(u"  novo plano \n"_s);
    QTest::mouseClick(botao(u"plano-salvar"), Qt::LeftButton);
    girar();
    // The blank check does not trim what is saved: the leading spaces and the final line break are
    // kept.
    ASSERT_EQ(salvos, QStringList{u"  novo plano \n"_s});
    // Busy: every button is off and a second request is ignored.
    EXPECT_TRUE(cartao->ocupado());
    EXPECT_FALSE(botao(u"plano-salvar")->isEnabled());
    EXPECT_FALSE(botao(u"plano-cancelar")->isEnabled());
    // The method is called directly because a disabled button would not pass the click on. It must
    // return at once while busy; a second real save would wait at the shut gate.
    apoio::aguardar(cartao->salvar());
    EXPECT_EQ(salvos.size(), 1);
    portao->completar();
    girar();
    EXPECT_FALSE(cartao->editando());
    EXPECT_FALSE(cartao->ocupado());
}

TEST_F(CartaoDoPlano, CancelPutsBackThePlanTextAndARebuildWhileEditingKeepsWhatWasTyped) {
    montar(PlanoDoTurno(kValido));
    cartao->editar();
    cartao->campo()->setPlainText(u"rascunho meu"_s);
    // A new plan arriving during editing must not overwrite the draft. It is kept aside, and
    // cancelling then shows this newer text, not the one editing began with.
    cartao->definirPlano(PlanoDoTurno(kValido + u"\nmais"_s));
    EXPECT_EQ(cartao->campo()->toPlainText(), u"rascunho meu"_s);
    cartao->cancelar();
    EXPECT_FALSE(cartao->editando());
    EXPECT_EQ(cartao->campo()->toPlainText(), kValido + u"\nmais"_s);
    // Not editing: a new plan text reaches the field.
    cartao->definirPlano(PlanoDoTurno(u"outro"_s));
    EXPECT_EQ(cartao->campo()->toPlainText(), u"outro"_s);
    // The field holds at most a plan's length.
    cartao->editar();
    // Fifty characters over the limit are cut off, so the field ends at exactly `kMaximoDoTexto`.
    cartao->campo()->setPlainText(QString(PlanoDoTurno::kMaximoDoTexto + 50, u'z'));
    EXPECT_EQ(cartao->campo()->toPlainText().size(), PlanoDoTurno::kMaximoDoTexto);
}

TEST_F(CartaoDoPlano, ARefusalShowsItsSentenceAndLeavesTheCardAsItWas) {
    montar(PlanoDoTurno(kValido));
    QSignalSpy falhas(cartao.get(), &CartaoPlanoDoTurno::falhou);
    falha = u"Espere a conversa terminar antes de aprovar."_s;
    QTest::mouseClick(botao(u"plano-aprovar"), Qt::LeftButton);
    girar();
    // The action ran once, so the refusal came from it and not from a check in the card.
    EXPECT_EQ(aprovacoes, 1);
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_EQ(falhas.first().first().toString(), u"Espere a conversa terminar antes de aprovar."_s);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Espere a conversa terminar antes de aprovar."_s));
    // The card is usable again after the refusal, so the person can try once more.
    EXPECT_TRUE(botao(u"plano-aprovar")->isEnabled());

    // A failed save stays in editing.
    cartao->editar();
    cartao->campo()->setPlainText(u"outro texto"_s);
    falha = u"A conta mudou durante o envio."_s;
    apoio::aguardar(cartao->salvar());
    EXPECT_TRUE(cartao->editando());
    EXPECT_EQ(falhas.last().first().toString(), u"A conta mudou durante o envio."_s);
    // An ordinary exception gives its own message unchanged.
    EXPECT_EQ(plano_do_turno::mensagemDoErro(std::runtime_error("falhou a rede")), u"falhou a rede"_s);
}

TEST_F(CartaoDoPlano, LooksRightInBothThemes) {
    montar(PlanoDoTurno(kValido));
    apoio::salvarCaptura(cartao.get(), u"cartao_plano_claro"_s);
    // The second card is built after the theme changes, and `montar` replaces the light one.
    tema::aplicar(tema::Modo::escuro, 1.0);
    montar(PlanoDoTurno(kValido));
    cartao->editar();
    girar();
    apoio::salvarCaptura(cartao.get(), u"cartao_plano_editando_escuro"_s);
    EXPECT_TRUE(cartao->campo()->isVisible());
}

} // namespace
