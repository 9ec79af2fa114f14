// A customer's notice on the desktop, clicked: on a private session bus with a notification
// service that records and clicks, and the program's own start-up hook for a notice touched on
// this computer (it brings the main window forward).

#include "mensagens/mensagens_estado.h"

#include "mensagens_apoio.h"

#include "apoio/avisos_com_foto_de_teste.h"
#include "apoio/avisos_do_processo.h"
#include "apoio/servico_de_avisos_falso.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/notificacoes.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QWidget>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Fixture for a click that goes out over D-Bus and comes back. The bus belongs to the process,
// while the recording service, the window and the list of opened links are new for each test.
class AvisoDaConversa : public MensagensBase {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.ok());
        ASSERT_TRUE(servico.ok());
        apoio::refazerCanaisDeMetodos();
        apoio::registrarAvisosComFoto();
        MensagensBase::SetUp();
        apoio::refazerBandeja();
        janela.resize(400, 300);
        // winId() makes Qt create the native window. Without it windowHandle() would be null here,
        // because the widget has never been shown.
        janela.winId();
        servicos::bandeja().definirJanela(janela.windowHandle());
        pushDaRaiz().abrirLink = [this](QString link) { links << link; };
    }
    // Runs before the members are destroyed, so the tray is remade while the window whose handle
    // it was given still exists.
    void TearDown() override {
        apoio::refazerBandeja();
        MensagensBase::TearDown();
        apoio::refazerAvisosComFoto();
        apoio::refazerCanaisDeMetodos();
    }

    apoio::BarramentoPrivado& bus = apoio::BarramentoPrivado::doProcesso();
    apoio::ServicoDeAvisosFalso servico;
    QWidget janela;
    QStringList links;
};

} // namespace

TEST_F(AvisoDaConversa, UmToqueTrazAJanelaPrincipalEAbreAConversa) {
    carregarCom(Json::array({contaWhats()}));
    ASSERT_TRUE(apoio::girarAte([&] { return !estado().aparelho().isEmpty(); }, 20'000));
    aguardar(estado().processarLote(
        lote(Json::array({item(1, evento(u"estado"_s, u"5511"_s, Json{{"estado", "pessoa"}}))}))));
    aguardar(estado().processarLote(
        lote(Json::array({item(2, doCliente(u"5511"_s, u"w1"_s, agoraS(), u"alguém aí?"_s))}))));
    // The notice arrives through the event loop, so the test spins until one is recorded; last()
    // on an empty list would be invalid.
    ASSERT_TRUE(apoio::girarAte([&] { return !servico.abertos().isEmpty(); }, 20'000));
    EXPECT_EQ(servico.abertos().last().corpo, u"alguém aí?");
    ASSERT_FALSE(janela.isVisible());

    servico.acionar(servico.abertos().last().id);
    ASSERT_TRUE(apoio::girarAte([&] { return janela.isVisible(); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !links.isEmpty(); }, 20'000));
    // The account's colon is percent-encoded: whatsapp:1 becomes whatsapp%3A1, and the next path
    // segment is the conversation, 5511.
    EXPECT_EQ(links, QStringList{u"lumora://mensagens/whatsapp%3A1/5511"_s});
}
