/*
 * Checks the chat composer's small pure choices, its Enter handling, the row shown while a send
 * waits for attachments, and the plan switch. The first tests pass plain values or lone widgets.
 * The plan tests need the fixture, which saves a conversation, makes it the current one and then
 * drives the switch, so a flip travels through the shared central state and comes back as the
 * widget's checked look, the composer's marks and the after-change callback. A conversation
 * therefore has to be opened before its plan mode is changed.
 */
#include "core/app_state/servicos.h"
#include "ui/chat/compositor_da_conversa.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/base/erros.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

TEST(DicaDoEnviar, FirstMatchWins) {
    using compositor_da_conversa::dicaDoEnviar;
    // Each row turns off the flag that decided the row above: with all three set the queue hint
    // wins, and with the first one cleared the attachment hint shows, although the third flag is
    // still true.
    EXPECT_EQ(dicaDoEnviar(true, true, true), u"Mandar para a fila"_s);
    EXPECT_EQ(dicaDoEnviar(false, true, true), u"Enviar quando o anexo ficar pronto"_s);
    EXPECT_EQ(dicaDoEnviar(false, false, true), u"Enviar (Enter)"_s);
    EXPECT_EQ(dicaDoEnviar(false, false, false), u"Enviar"_s);
}

TEST(AvisoSemVisao, OnlyAnImageOnAModelWithoutSight) {
    using compositor_da_conversa::mostraAvisoSemVisao;
    const ContentPart doc = ContentPart::fromJson(Json{{"type", "doc"}, {"nome", "a.pdf"}});
    const ContentPart imagem = ContentPart::image(u"image/jpeg"_s, u"/tmp/a.jpg"_s);
    EXPECT_FALSE(mostraAvisoSemVisao(false, {}));
    // A document alone raises no notice even when the model cannot see; it takes an image
    // somewhere in the list, as in the mixed list below.
    EXPECT_FALSE(mostraAvisoSemVisao(false, {doc}));
    EXPECT_TRUE(mostraAvisoSemVisao(false, {doc, imagem}));
    EXPECT_FALSE(mostraAvisoSemVisao(true, {imagem}));
}

TEST(EnterEnviaTeclas, PlainAndKeypadEnterRunTheActionEveryOtherKeyReachesTheField) {
    QPlainTextEdit campo;
    int vezes = 0;
    new EnterEnvia(&campo, [&] { ++vezes; });
    QTest::keyClick(&campo, Qt::Key_Return);
    QTest::keyClick(&campo, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(vezes, 2);
    // Key repeats count too.
    QKeyEvent repetida(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s, true);
    QCoreApplication::sendEvent(&campo, &repetida);
    EXPECT_EQ(vezes, 3);
    QTest::keyClick(&campo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&campo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(&campo, u"ab"_s);
    // Still three after two more Enter presses, so Shift and Control both keep the action from
    // running; the text check then tells the two apart.
    EXPECT_EQ(vezes, 3);
    EXPECT_EQ(campo.toPlainText(), u"\nab"_s); // Shift+Enter broke the line; Ctrl+Enter did nothing
}

TEST(LinhaDeEnvioAguardando, CancelRunsTheCallback) {
    tema::aplicar(tema::Modo::claro, 1.0);
    int cancelado = 0;
    LinhaEnvioAguardando linha([&] { ++cancelado; });
    linha.resize(560, linha.sizeHint().height());
    linha.show();
    EXPECT_EQ(linha.objectName(), u"envio-aguardando-anexos"_s);
    auto* botao = linha.findChild<QPushButton*>(u"envio-aguardando-cancelar"_s);
    ASSERT_TRUE(botao);
    EXPECT_EQ(botao->text(), u"Cancelar envio"_s);
    QTest::mouseClick(botao, Qt::LeftButton);
    EXPECT_EQ(cancelado, 1);
    apoio::salvarCaptura(&linha, u"linha_envio_aguardando_claro"_s);
}

// The plan switch and the "+" marks over the real central state.
class ControleDoPlano : public TurnoDoDono {
protected:
    // Notices are hidden and the event loop is run while the central state still exists; the base
    // class takes its part down last.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        girar();
        TurnoDoDono::TearDown();
    }
    // Puts the conversation in the database, in the open slot and in the list, so that the parts
    // of the state agree on it. It replaces the whole list, leaving this conversation as its one
    // entry.
    Conversation abrir(Conversation c) {
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().lista().definirConversasParaTeste({c});
        return c;
    }
};

TEST_F(ControleDoPlano, FlippingTurnsPlanModeOnAndOffAndRunsTheAfterChange) {
    const Conversation c = abrir(nova(u"c1"_s));
    int depois = 0;
    QWidget janela;
    auto* col = new QVBoxLayout(&janela);
    auto* controle = new ControleDePlano(c, [&] { ++depois; });
    col->addWidget(controle);
    janela.show();
    ASSERT_TRUE(controle->isVisible());
    EXPECT_FALSE(controle->interruptor()->isChecked());
    // The marks are computed from the plan and settings state, not from the widget, so they prove
    // that a flip reached the state.
    EXPECT_TRUE(compositor_da_conversa::marcasLigadas(estado().plano(), estado().ajustes(), c).isEmpty());
    // The change is a task; waiting for it here lets the checks below see the settled state and
    // the finished callback.
    aguardar(controle->mudar(true));
    EXPECT_TRUE(estado().plano().modoPlanoEm(c.id));
    EXPECT_TRUE(controle->interruptor()->isChecked());
    EXPECT_EQ(depois, 1);
    EXPECT_EQ(compositor_da_conversa::marcasLigadas(estado().plano(), estado().ajustes(), c), QStringList{u"plano"_s});
    apoio::salvarCaptura(&janela, u"controle_plano_ligado_claro"_s);
    aguardar(controle->mudar(false));
    EXPECT_FALSE(estado().plano().modoPlanoEm(c.id));
    EXPECT_EQ(depois, 2);
}

TEST_F(ControleDoPlano, RefusedConversationsAreNotShownOrSayWhy) {
    Conversation zu = nova(u"zu"_s);
    zu.zu = true;
    Conversation achados = nova(u"achados"_s);
    achados.origem = u"Agentes encontrados"_s;
    EXPECT_FALSE(ControleDePlano::mostrado(estado().envio(), zu));
    EXPECT_FALSE(ControleDePlano::mostrado(estado().envio(), achados));
    EXPECT_TRUE(ControleDePlano::mostrado(estado().envio(), nova(u"c"_s)));
    // With no conversation at all the switch is still offered.
    EXPECT_TRUE(ControleDePlano::mostrado(estado().envio(), std::nullopt));

    // Asked anyway (the state changed under the switch): refused with the sentence, switch off.
    abrir(zu);
    // Built directly, without asking mostrado first, which is how a switch already on screen meets
    // a conversation that refuses plan mode.
    ControleDePlano controle(zu, [] {});
    controle.show();
    aguardar(controle.mudar(true));
    EXPECT_FALSE(estado().plano().modoPlanoEm(zu.id));
    EXPECT_FALSE(controle.interruptor()->isChecked());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(
        u"Modo Plano está disponível em conversas individuais com ferramentas locais."_s));
    // A conversation of another account.
    Conversation alheia = nova(u"alheia"_s);
    alheia.conta = u"outra"_s;
    abrir(alheia);
    // Called without the switch, the state reports a refusal by throwing. The exception comes out
    // of the wait, so the wait has to sit inside the macro. An id that was never stored fails in
    // the same way as another account's conversation.
    EXPECT_THROW(aguardar(estado().plano().definirModoPlano(alheia.id, true)), ErroDeEstado);
    EXPECT_THROW(aguardar(estado().plano().definirModoPlano(u"sumida"_s, true)), ErroDeEstado);
}

} // namespace
