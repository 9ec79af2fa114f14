/*
 * Tests how the application's lifecycle state drives the foreground flag, the count of returns and
 * the update watch. One case checks the mapping from Qt's states alone; the other feeds a sequence
 * of states to a single CicloDeVidaDoApp and reads the effects on the shared central state and
 * updater. The fixture points that updater at a local server before any state is sent.
 */
#include "main/ciclo_de_vida.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/app_state.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/updater.h"
#include "data/store.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The lifecycle on a real central state and store, with the update server stood in by a
// loopback server that has no manifest.
class CicloDeVida : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        atualizacoes.roteirizar("*", u"/*"_s, apoio::Roteiro::json(404, "{}"));
        refazerUpdaterDaRaiz();
        // Set after the updater is remade, so that the address goes to the updater the case will
        // use.
        servicos::updater().definirEnderecoDoManifesto(QUrl(atualizacoes.url() + u"/manifesto.json"_s));
    }
    void TearDown() override {
        girar();
        // The watch stops before the base fixture takes down the state and store beneath it.
        servicos::updater().pararDeVigiar();
        EstadoTeste::TearDown();
    }

    apoio::ServidorSimulado atualizacoes;
};

} // namespace

TEST(EstadoDoAppDesktop, TheDesktopLifecycleNeverCountsATrayWindowAsPaused) {
    EXPECT_EQ(ciclo_de_vida::estadoDoApp(Qt::ApplicationActive), EstadoDoApp::resumed);
    EXPECT_EQ(ciclo_de_vida::estadoDoApp(Qt::ApplicationInactive), EstadoDoApp::inactive);
    EXPECT_EQ(ciclo_de_vida::estadoDoApp(Qt::ApplicationHidden), EstadoDoApp::hidden);
    // Suspended is the one state of the four that maps to paused; hidden, the tray's state, stays
    // distinct.
    EXPECT_EQ(ciclo_de_vida::estadoDoApp(Qt::ApplicationSuspended), EstadoDoApp::paused);
}

TEST_F(CicloDeVida, TheAppLifecycleMovesTheForegroundFlagAndTheUpdateWatch) {
    CicloDeVidaDoApp ciclo(false);
    struct Caso {
        EstadoDoApp estado;
        bool primeiroPlano;
        int retomadas; // only a return after hidden or paused refreshes the services
    };
    // The same object goes through every row, so the count accumulates: inactive then resumed
    // leaves it at 0, hidden then resumed makes it 1, and the next inactive then resumed keeps it
    // at 1.
    for (const Caso& c : {Caso{EstadoDoApp::inactive, false, 0}, Caso{EstadoDoApp::resumed, true, 0},
                          Caso{EstadoDoApp::inactive, false, 0}, Caso{EstadoDoApp::hidden, false, 0},
                          Caso{EstadoDoApp::resumed, true, 1}, Caso{EstadoDoApp::inactive, false, 1},
                          Caso{EstadoDoApp::resumed, true, 1}, Caso{EstadoDoApp::paused, false, 1}}) {
        ciclo.aoMudar(c.estado);
        EXPECT_EQ(estado().emPrimeiroPlano(), c.primeiroPlano);
        EXPECT_EQ(ciclo.retomadas(), c.retomadas);
    }
    // Paused with automatic updates on: the watch goes on; with them off it stops.
    ciclo.aoMudar(EstadoDoApp::resumed);
    EXPECT_TRUE(servicos::updater().vigiando());
    ciclo.aoMudar(EstadoDoApp::paused);
    EXPECT_TRUE(servicos::updater().vigiando());
    ASSERT_TRUE(aguardar(servicos::store().preferencias().gravar(u"auto_update"_s, false)));
    // Paused is sent again so that it is handled with the preference already written as off.
    ciclo.aoMudar(EstadoDoApp::paused);
    EXPECT_FALSE(servicos::updater().vigiando());
    girar();
}
