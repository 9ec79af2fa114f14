// The main window's rail and the inbox: with a channel account connected the rail shows its
// messages button, which opens the inbox page beside the rail.

#include "mensagens/mensagens_apoio.h"
#include "apoio/janela_de_teste.h"

#include "core/app_state/servicos.h"
#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagens/linha_da_caixa.h"
#include "ui/mensagens/mensagens_page.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {
class TrilhoDasMensagens : public MensagensBase {
protected:
    // The chat page over the case's inbox (its rail counts and follows it) as the window's
    // home, shown. The chat page brings up the application state, which puts the real account
    // port in place: this case's signed-in account comes back.
    void mostrarPagina() {
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        auto* raiz = new Navegador;
        coluna->addWidget(raiz);
        raiz->definirInicio(new ChatPage(false, ServicosDoChat{.mensagensEstado = estado()}));
        app_state::instalarContaDeSync(&conta);
        janela.resize(1280, 760);
        janela.show();
    }
    // The rail's messages button, while it is shown.
    QToolButton* botaoDoTrilho() {
        auto* botao = janela.findChild<QToolButton*>(u"trilho-mensagens"_s);
        return botao && botao->isVisibleTo(&janela) ? botao : nullptr;
    }
    QWidget janela;
};
} // namespace

TEST_F(TrilhoDasMensagens, TheRailsMessagesButtonOpensTheInboxBesideIt) {
    carregarCom(Json::array({contaWhats()}));
    ConversaMsg c = ConversaMsg::nova(u"whatsapp:1"_s, u"5501"_s);
    c.ultimo_em = agoraS() - 60;
    c.estado = u"pessoa"_s;
    aguardar(banco()->gravarConversaParaTeste(c));
    MensagensPage::instalar([] {
        return ServicosDaPaginaDeMensagens{&estado(), &atendente(), &servicos::store(), {}};
    });
    apoio::refazerTelasNoLayout();
    mostrarPagina();
    ASSERT_TRUE(apoio::girarAte([&] { return botaoDoTrilho() != nullptr; }, 20'000));
    botaoDoTrilho()->click();
    MensagensPage* aberta = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            aberta = janela.findChild<MensagensPage*>();
            return aberta && aberta->carregada() && aberta->modelo().rowCount() == 1;
        },
        20'000));
    EXPECT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"mensagens"_s);
    apoio::refazerTelasNoLayout();
    MensagensPage::instalar(nullptr);
    girar(50);
}

// The rail follows the inbox its page was given: once that inbox connects a channel, the
// messages button comes, and goes again when the channel does.
TEST_F(TrilhoDasMensagens, TheRailsMessagesButtonFollowsThePagesInbox) {
    apoio::refazerTelasNoLayout();
    mostrarPagina();
    const auto botaoVisivel = [&] { return botaoDoTrilho() != nullptr; };
    girar(200);
    EXPECT_FALSE(botaoVisivel()) << "no channel connected yet";
    carregarCom(Json::array({contaWhats()}));
    EXPECT_TRUE(apoio::girarAte(botaoVisivel, 20'000));
    estado().limpar();
    EXPECT_TRUE(apoio::girarAte([&] { return !botaoVisivel(); }, 20'000));
    apoio::refazerTelasNoLayout();
    girar(50);
}
