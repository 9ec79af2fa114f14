// The start of a messages-window process against a real main-process end: the relay over a
// real local controller, store and session, reached through the window's loopback client.

#include "main/janela_mensagens.h"

#include "mensagens/mensagens_apoio.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "core/base/janela_secundaria.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/janela/janela_mensagens_relay.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Owns both ends of the connection: abrirPrincipal builds the controller and the relay over it,
// then iniciar starts the window from the relay's configuration. That order matters, since iniciar
// reads relay without checking it.
class JanelaMensagensFilha : public MensagensBase {
protected:
    void TearDown() override {
        // The QPointer is null if the window has already deleted itself, so only a window still
        // open is deleted here.
        if (janela) delete janela.data();
        if (relay) {
            // The revocation waits for the commands still running, which wait on the clock.
            bool fim = false;
            // The lambda captures nothing and takes its data as parameters, because a coroutine
            // keeps copies of its parameters but not of the captures of a lambda that has gone.
            auto revogacao = [](RelayPaiConversaMensagens* r, bool& f) -> QCoro::Task<> {
                co_await r->revogar();
                f = true;
            }(relay.get(), fim);
            EXPECT_TRUE(andarAte([&] { return fim; }));
        }
        // The relay was given a raw pointer to the controller, so it goes first.
        relay.reset();
        if (controle) controle->dispose();
        controle.reset();
        janela_secundaria::desmarcarParaTeste();
        MensagensBase::TearDown();
    }
    void abrirPrincipal() {
        carregarCom(Json::array({contaWhats()}));
        controle =
            std::make_unique<ControleConversaLocal>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                    u"whatsapp:1"_s, u"5511"_s, std::nullopt, true);
        relay = aguardar(
            RelayPaiConversaMensagens::abrir([] { return true; }, AparenciaJanelaConversa{}, controle.get()));
    }
    // Starts the window while the manual clock moves in small steps (the client polls on it).
    void iniciar() {
        bool fim = false;
        auto corredor = [](JanelaMensagensFilha* t, bool& f) -> QCoro::Task<> {
            t->janela = co_await janela_mensagens::iniciarJanelaMensagens(t->relay->configuracao(),
                                                                          [t](int c) { t->saidas << c; });
            f = true;
        }(this, fim);
        andarAte([&] { return fim; });
    }
    // Each round lets real events run briefly, then moves the manual clock by 20, so a wait of
    // 1000 on that clock takes 50 rounds. The result is false when the limit runs out first.
    template <typename F> bool andarAte(F&& pronto) {
        return apoio::girarAte(
            [&] {
                if (pronto()) return true;
                apoio::girarAte([] { return false; }, 5);
                // Deletions handed to the event loop (the server's closed port) happen as the
                // application's own loop would do them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                relogio::RelogioManual::atual()->avancar(20);
                return pronto();
            },
            30'000);
    }

    std::unique_ptr<ControleConversaLocal> controle;
    std::unique_ptr<RelayPaiConversaMensagens> relay;
    // Becomes null when the window is destroyed, which is how the tests notice that it closed.
    QPointer<QWidget> janela;
    // Keeps each exit code in order, so a second exit would show as {0, 0} rather than overwrite
    // the first.
    QList<int> saidas;
};

} // namespace

TEST_F(JanelaMensagensFilha, ShowsTheConversationAndClosesItselfWhenThePersonSignsOut) {
    abrirPrincipal();
    iniciar();
    ASSERT_TRUE(janela);
    EXPECT_TRUE(janela_secundaria::janelaSecundaria());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), u"Mensagens · Lumora");
    // 760 × 820, kept on the screen (the test screen may be shorter).
    const QRect tela = janela->screen()->availableGeometry();
    // On a screen with 800 × 600 available, the expected size is 760 × 600.
    EXPECT_EQ(janela->size(), QSize(std::min(760, tela.width()), std::min(820, tela.height())));
    EXPECT_EQ(janela->minimumSize(), QSize(360, 360));
    apoio::salvarCaptura(janela, u"janela_mensagens"_s);

    conta.trocar(u""_s);
    ASSERT_TRUE(andarAte([&] { return !janela; }));
    EXPECT_EQ(saidas, QList<int>{0});
    EXPECT_TRUE(relay->revogado());
}

TEST_F(JanelaMensagensFilha, TheCloseButtonAndCtrlWTogetherCloseOnce) {
    abrirPrincipal();
    iniciar();
    ASSERT_TRUE(janela);
    QApplication::setActiveWindow(janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    // No child may hold the focus; the key then goes to the window itself.
    QWidget* foco = janela->focusWidget() ? janela->focusWidget() : janela.data();
    QTest::keyClick(foco, Qt::Key_W, Qt::ControlModifier);
    // Sent straight after the shortcut, without turning the event loop in between, so both
    // requests meet the same closing window.
    janela->windowHandle()->close();
    ASSERT_TRUE(andarAte([&] { return !janela; }));
    // Gives a late second exit time to arrive before the list is compared.
    girar(50);
    EXPECT_EQ(saidas, QList<int>{0});
}

TEST_F(JanelaMensagensFilha, WithoutTheMainProcessItEndsWith70) {
    // The server takes a port and is destroyed on return, which leaves a port number with no
    // listener behind it.
    const quint16 livre = [] {
        apoio::ServidorSimulado s;
        return s.porta();
    }();
    bool fim = false;
    // A marker that is never dereferenced: it tells an explicit nullptr result apart from a
    // variable nobody assigned.
    QWidget* aberta = reinterpret_cast<QWidget*>(1);
    auto corredor = [](quint16 porta, QList<int>& saidas, QWidget*& aberta, bool& f) -> QCoro::Task<> {
        aberta = co_await janela_mensagens::iniciarJanelaMensagens({porta, QString(64, u'a')},
                                                                   [&saidas](int c) { saidas << c; });
        f = true;
    }(livre, saidas, aberta, fim);
    ASSERT_TRUE(andarAte([&] { return fim; }));
    EXPECT_EQ(aberta, nullptr);
    EXPECT_EQ(saidas, QList<int>{70});
}
