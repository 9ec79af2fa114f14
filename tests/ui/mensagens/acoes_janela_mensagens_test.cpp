// The inbox menu's "janela" action: a conversation that cannot open in its own window says so
// in a notice, and the notice names what stood in the way.

#include "ui/mensagens/acoes_janela_mensagens.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/janela_secundaria.h"
#include "ui/base/aviso_no_topo.h"

#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {
class AcaoJanelaMensagens : public MensagensBase {
protected:
    // The case's own child windows.
    std::unique_ptr<JanelasFlutuantes> dono = std::make_unique<JanelasFlutuantes>();
    JanelasFlutuantes& janelas = *dono;

    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        tela.resize(600, 400);
        tela.show();
    }
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        janela_secundaria::desmarcarParaTeste();
        // Its children stop and its timers go here, before the base's own cleanup.
        dono.reset();
        MensagensBase::TearDown();
    }
    QWidget tela;
};
} // namespace

TEST_F(AcaoJanelaMensagens, AWindowThatDoesNotOpenIsExplainedInANotice) {
    carregarCom(Json::array({contaWhats()}));
    EXPECT_EQ(
        aguardar(acoes_janela_mensagens::abrirEmJanela(
            {estado(), servicos::store(), janelas}, &tela, u"whatsapp:9"_s, u"5511"_s)),
        ResultadoJanelaFlutuante::falhou);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Não foi possível abrir a janela de Mensagens."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    AvisoNoTopo::esconderAvisos();
    janela_secundaria::marcarJanelaSecundaria();
    EXPECT_EQ(
        aguardar(acoes_janela_mensagens::abrirEmJanela(
            {estado(), servicos::store(), janelas}, &tela, u"whatsapp:1"_s, u"5511"_s)),
        ResultadoJanelaFlutuante::indisponivel);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().isEmpty());
    EXPECT_EQ(janelas.quantidade(), 0);
}
