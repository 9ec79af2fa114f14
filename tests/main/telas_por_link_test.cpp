#include "main/telas_por_link.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/estado_apoio.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"

#include <gtest/gtest.h>

#include <memory>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The destinations of notices as the main window wires them, on a real central state with
// the account server stood in on loopback.
class DestinosDosAvisos : public EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        navegador = std::make_unique<Navegador>();
        navegador->resize(800, 600);
        navegador->show();
        girar();
    }
    void TearDown() override {
        navegador.reset();
        girar();
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        EstadoComConta::TearDown();
    }
    static SessaoDaConta& sessao() { return AppState::instance().sessaoDaConta(); }

    std::unique_ptr<Navegador> navegador;
};

} // namespace

// A notice that opens the notices asks the account server for the unread count again, and
// the count the rail shows follows; a server that fails leaves the count as it was.
TEST_F(DestinosDosAvisos, OpeningTheNoticesRefreshesTheUnreadCount) {
    telas_por_link::ligarDestinos();
    sessao().definirNaoLidasParaTeste(1);
    servidor.roteirizar("GET", u"/zu/inbox"_s, apoio::Roteiro::json(200, R"({"nao_lidas":3})"));

    telas_por_link::abrirLinkDoAvisoParaTeste(u"lumora://avisos"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return sessao().naoLidas() == 3; })) << sessao().naoLidas();
    EXPECT_EQ(servidor.pedidosEm(u"/zu/inbox"_s).size(), 1);

    servidor.roteirizar("GET", u"/zu/inbox"_s, apoio::Roteiro::json(500, "{}"));
    aguardar(destino_do_aviso::abrirDestinoDoAviso(navegador.get(), DestinoDoAviso{}));
    EXPECT_EQ(servidor.pedidosEm(u"/zu/inbox"_s).size(), 2);
    EXPECT_EQ(sessao().naoLidas(), 3);
}

// A notice's link about a companion reaches the companion's opener with the application's
// navigator and the companion's id; a link whose id is no plain name opens nothing.
TEST_F(DestinosDosAvisos, ACompanionsLinkReachesTheCompanionsOpenerWithTheNavigator) {
    telas_por_link::ligarDestinos();
    QStringList abertas;
    Navegador* recebido = nullptr;
    servicos_ui::destinoDosAvisos().abrirSinapse = [&](Navegador* nav, QString id) -> QCoro::Task<> {
        recebido = nav;
        abertas << id;
        co_return;
    };
    const struct {
        const char* link;
        QStringList esperado;
    } casos[] = {
        {"lumora://sinapse/sin-1", {u"sin-1"_s}},
        {"lumora://sinapse/..%2Fx", {}},
        {"lumora://sinapse/", {}},
        {"lumora://sinapse/a/b", {}},
    };
    for (const auto& c : casos) {
        abertas.clear();
        recebido = nullptr;
        telas_por_link::abrirLinkDoAvisoParaTeste(QString::fromLatin1(c.link));
        girar();
        EXPECT_EQ(abertas, c.esperado) << c.link;
        EXPECT_EQ(recebido, c.esperado.isEmpty() ? nullptr : navegador.get()) << c.link;
    }
}
