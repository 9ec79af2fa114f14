#include "main/objetos_da_janela.h"

#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/bancada.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The two ways a test has the window root make an object again: that object alone, or every
// object of the root. Both leave a case's widgets on the one they were made with.
struct Refeitura {
    const char* nome;
    std::function<void()> refazer;
};

class ObjetosDaJanelaTest : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerObjetosDaJanela();
    }
    static void descartarAdiados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

// A panel header made on the work area of a case still closes the panel of that one after the
// root made a fresh area: the fresh one starts with no layout and the default widths, and the
// old header's click neither reaches it nor finds the old area gone.
TEST_F(ObjetosDaJanelaTest, AWorkAreaMadeAgainLeavesTheCasesHeaderOnTheOldOne) {
    for (const Refeitura& r : {Refeitura{"the area alone", apoio::refazerAreaTrabalho},
                               Refeitura{"every object", apoio::refazerObjetosDaJanela}}) {
        SCOPED_TRACE(r.nome);
        AreaTrabalho& velha = servicos_ui::areaTrabalho();
        velha.mostrarPainelEm(Painel::resumo);
        velha.redimensionarPainel(-100);
        velha.abrirNoMosaico(u"ao-lado"_s);
        ASSERT_TRUE(velha.painelAberto());
        auto cabecalho = std::make_unique<CabecalhoPainel>(Painel::resumo, velha);

        r.refazer();
        AreaTrabalho& nova = servicos_ui::areaTrabalho();
        ASSERT_NE(&nova, &velha);
        EXPECT_FALSE(nova.painelAberto());
        EXPECT_EQ(nova.larguraDoPainel(), 380);
        EXPECT_TRUE(nova.mosaico().isEmpty());
        EXPECT_EQ(nova.tetoDoMosaico(), 3);

        QSignalSpy novaMudou(&nova, &AreaTrabalho::mudou);
        auto* fechar = cabecalho->findChild<QToolButton*>(u"fechar-painel"_s);
        ASSERT_NE(fechar, nullptr);
        fechar->click();
        EXPECT_FALSE(velha.painelAberto()) << "the header closed the panel of its own area";
        EXPECT_EQ(novaMudou.count(), 0);
        EXPECT_FALSE(nova.painelAberto());
    }
}

// The banners shown on a case's overlay leave it when the root makes a fresh list: the stack
// goes, the fresh list shows none, and a banner shown afterwards is the overlay's only one.
TEST_F(ObjetosDaJanelaTest, BannersMadeAgainTakeTheCasesStackOffTheScreen) {
    for (const Refeitura& r : {Refeitura{"the banners alone", apoio::refazerFaixasDoTopo},
                               Refeitura{"every object", apoio::refazerObjetosDaJanela}}) {
        SCOPED_TRACE(r.nome);
        QWidget janela;
        janela.resize(1000, 400);
        janela.show();
        const auto aviso = [](const QString& texto) {
            return FaixaDoAviso::doApp({}, std::nullopt, {}, std::nullopt, {}, std::nullopt, texto,
                                       TomDoAviso::info);
        };
        FaixasDoTopo& velhas = servicos_ui::faixasDoTopo();
        velhas.mostrar(aviso(u"um"_s), &janela);
        velhas.mostrar(aviso(u"dois"_s), &janela);
        QPointer<PilhaDeFaixas> pilha = velhas.entrada();
        ASSERT_TRUE(pilha);
        ASSERT_EQ(pilha->widgets().size(), 2);
        QPointer<Faixa> banner = pilha->widgets().first();

        r.refazer();
        descartarAdiados();
        FaixasDoTopo& novas = servicos_ui::faixasDoTopo();
        ASSERT_NE(&novas, &velhas);
        EXPECT_FALSE(pilha) << "the old stack left the overlay";
        EXPECT_FALSE(banner);
        EXPECT_TRUE(janela.findChildren<PilhaDeFaixas*>().isEmpty());
        EXPECT_TRUE(novas.faixas().isEmpty());
        EXPECT_EQ(novas.entrada(), nullptr);
        EXPECT_EQ(novas.geracao(), 0);

        novas.mostrar(aviso(u"três"_s), &janela);
        const QList<PilhaDeFaixas*> pilhas = janela.findChildren<PilhaDeFaixas*>();
        ASSERT_EQ(pilhas.size(), 1);
        ASSERT_EQ(pilhas.first()->widgets().size(), 1);
        EXPECT_EQ(pilhas.first()->widgets().first()->aviso()->texto, u"três"_s);
        apoio::refazerFaixasDoTopo();
        descartarAdiados();
    }
}

// A stage and its open screen made on a case's in-layout screens still reach them after the root
// made fresh ones: the fresh ones have nothing open and host nothing, and the old stage, going,
// leaves the hosting a later case set on the fresh ones as it is.
TEST_F(ObjetosDaJanelaTest, InLayoutScreensMadeAgainLeaveTheCasesStageOnTheOldOnes) {
    for (const Refeitura& r : {Refeitura{"the screens alone", apoio::refazerTelasNoLayout},
                               Refeitura{"every object", apoio::refazerObjetosDaJanela}}) {
        SCOPED_TRACE(r.nome);
        TelasNoLayout& velhas = servicos_ui::telasNoLayout();
        auto janela = std::make_unique<QWidget>();
        janela->resize(1200, 800);
        auto* palco = new PalcoDasTelas(new QLabel(u"conversa"_s), janela.get(), velhas);
        palco->resize(1200, 800);
        janela->show();
        ASSERT_TRUE(velhas.hospeda());
        velhas.abrir({u"ajustes"_s, [] { return new QLabel(u"ajustes"_s); }, DestinoDoTrilho::ajustes});
        ASSERT_NE(palco->area(), nullptr);
        ASSERT_NE(velhas.navegador(), nullptr);

        r.refazer();
        TelasNoLayout& novas = servicos_ui::telasNoLayout();
        ASSERT_NE(&novas, &velhas);
        EXPECT_FALSE(novas.ativo());
        EXPECT_FALSE(novas.hospeda());
        EXPECT_EQ(novas.navegador(), nullptr);
        EXPECT_EQ(novas.geracao(), 0);
        EXPECT_EQ(novas.destinoDestacado(), DestinoDoTrilho::inicio);

        novas.definirHospeda(true);
        janela.reset();
        descartarAdiados();
        EXPECT_TRUE(novas.hospeda()) << "the old stage unhosts the screens it was made on";
        EXPECT_FALSE(velhas.hospeda());
        apoio::refazerTelasNoLayout();
    }
}
