// The companions' one pointer source and the figures that read it: a figure's gaze applied at
// most once per 66 ms (the newest wins) with its eyes gliding over 120 ms, the scope found by
// every living figure below it (none outside it), the eyes straight ahead for every reason the
// rules give, the living figure taking no room when it has nothing to show, and many figures
// under the floating mascot following its throttled pointer, not the mouse each.

#include "ui/sinapses/mascote_vivo.h"

#include "apoio/sinapses_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/tema.h"
#include "ui/sinapses/boas_vindas_da_sinapse.h"
#include "ui/sinapses/itens_das_sinapses.h"
#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/mascote_flutuante.h"
#include "ui/sinapses/personalizar.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

using H = HumorDaSinapse;

Zerudad sinapse(const char* id, const char* nome) {
    Zerudad s;
    s.id = QString::fromLatin1(id);
    s.nome = QString::fromLatin1(nome);
    return s;
}

bool perto(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

TEST(FiguraDaSinapse, AGazeAxisIsClampedAndOneThatIsNotFiniteIsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* caso;
        QPointF olhar;
        QPointF esperado;
    } casos[] = {
        {"inside", {0.25, -0.5}, {0.25, -0.5}},  {"beyond both ends", {3, -7}, {1, -1}},
        {"infinite x", {inf, 0.5}, {0, 0.5}},    {"undefined y", {-0.2, nan}, {-0.2, 0}},
        {"both undefined", {nan, -inf}, {0, 0}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(figura_da_sinapse::normalizar(c.olhar), c.esperado) << c.caso;
}

class FiguraDaSinapseNoRelogio : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(1'767'225'600'000); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    relogio::RelogioManual& clock() { return *relogio::RelogioManual::atual(); }
};

TEST_F(FiguraDaSinapseNoRelogio, AGazeChangesAtMostOncePer66MsTheNewestWinsAndTheEyesGlide) {
    MascoteDaSinapse figura({u"personagem"_s, u"gota"_s, u"#4F8EF7"_s}, H::neutro, 60);
    // The first gaze is taken at once; the eyes set off from straight ahead.
    figura.definirOlhar({1, 0});
    EXPECT_EQ(figura.olhar(), QPointF(1, 0));
    EXPECT_EQ(figura.olharesAplicados(), 1);
    EXPECT_EQ(figura.olharMostrado(), QPointF(0, 0));
    clock().avancar(30);
    EXPECT_TRUE(perto(figura.olharMostrado(), {0.25, 0})) << "a quarter of the 120 ms glide";
    // Inside the window: kept for its end, the newest one wins.
    figura.definirOlhar({0, 1});
    figura.definirOlhar({-1, 0.5});
    EXPECT_EQ(figura.olhar(), QPointF(1, 0));
    clock().avancar(35);
    EXPECT_EQ(figura.olharesAplicados(), 1) << "65 ms after the first";
    clock().avancar(1);
    EXPECT_EQ(figura.olhar(), QPointF(-1, 0.5));
    EXPECT_EQ(figura.olharesAplicados(), 2);
    // The glide starts from where the eyes were drawn (66 of 120 ms towards (1, 0)).
    const QPointF partida(66.0 / 120.0, 0);
    EXPECT_TRUE(perto(figura.olharMostrado(), partida));
    clock().avancar(60);
    EXPECT_TRUE(perto(figura.olharMostrado(), partida + (QPointF(-1, 0.5) - partida) * 0.5));
    clock().avancar(60);
    EXPECT_EQ(figura.olharMostrado(), QPointF(-1, 0.5));
    // After a quiet window a new gaze is at once again; the same gaze applies nothing.
    clock().avancar(100);
    figura.definirOlhar({-1, 0.5});
    EXPECT_EQ(figura.olharesAplicados(), 2);
    figura.definirOlhar({0.5, 0.5});
    EXPECT_EQ(figura.olharesAplicados(), 3);
    // Reduced motion: the eyes jump.
    clock().avancar(100);
    figura.definirMovimentoReduzido(true);
    figura.definirOlhar({0, -1});
    EXPECT_EQ(figura.olharMostrado(), QPointF(0, -1));
}

class MascoteVivoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        tema::aplicar(tema::Modo::claro, 1.0);
        SinapsesEstado& e = estado();
        sinapses->refazer();
        sinapses->contaAtual = [this] { return conta; };
        e.registrarParaTeste(sinapse("s1", "Lia"));
        e.registrarParaTeste(sinapse("s2", "Tico"));
        janela.resize(1000, 700);
        janela.show();
    }
    void TearDown() override {
        mascote.reset();
        for (QWidget* w : janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete w;
        sinapses->refazer();
        relogio::RelogioManual::desinstalar();
    }
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    ServicosDaPersonalizacao servicos() {
        ServicosDaPersonalizacao s{estado(), presenca};
        s.movimentoReduzido = [this] { return reduzido; };
        s.abrirSinapse = [](QString) {};
        return s;
    }
    MascoteVivoDaSinapse* vivo(QWidget* pai, const char* id, QPoint onde, int lado = 60) {
        auto* v = new MascoteVivoDaSinapse(sinapse(id, "X"), lado, servicos(), pai);
        v->move(onde);
        v->show();
        return v;
    }
    void mover(QWidget* alvo, QPoint local) {
        QMouseEvent e(QEvent::MouseMove, QPointF(local), alvo->mapTo(&janela, QPointF(local)),
                      alvo->mapToGlobal(QPointF(local)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &e);
    }
    relogio::RelogioManual& clock() { return *relogio::RelogioManual::atual(); }

    QString conta = u"ana"_s;
    PresencaDasSinapses presenca;
    QWidget janela;
    std::unique_ptr<MascoteFlutuante> mascote;
    bool reduzido = false;
};

TEST_F(MascoteVivoTest, EveryLivingFigureUnderTheScopeLooksAtItsOnePointerAndNoneOutsideIt) {
    auto portador = std::make_shared<PortadorDoPonteiro>();
    auto* coluna = new QWidget(&janela);
    coluna->setGeometry(300, 0, 400, 400);
    coluna->show();
    // Placed after the figures are made: they find it once shown in it.
    MascoteVivoDaSinapse* esquerda = vivo(&janela, "s1", {0, 0});
    MascoteVivoDaSinapse* naColuna = vivo(coluna, "s2", {0, 0});
    new OlharDaSinapse(&janela, portador);
    esquerda->hide();
    esquerda->show();
    naColuna->hide();
    naColuna->show();
    QWidget fora;
    fora.resize(200, 200);
    fora.show();
    MascoteVivoDaSinapse* semEscopo = vivo(&fora, "s1", {0, 0});
    EXPECT_EQ(esquerda->portador(), portador);
    EXPECT_EQ(naColuna->portador(), portador);
    EXPECT_EQ(semEscopo->portador(), nullptr);

    // Centres at (30, 30) and (330, 30): the pointer at (210, 30) is 180 right of one and 120
    // left of the other.
    portador->definir(QPointF(210, 30), &janela);
    EXPECT_EQ(esquerda->figura()->olhar(), QPointF(1, 0));
    EXPECT_TRUE(perto(naColuna->figura()->olhar(), {-120.0 / 180.0, 0}));
    EXPECT_EQ(semEscopo->figura()->olhar(), QPointF(0, 0)) << "no scope: straight ahead";

    // Observed without a follower, a position lands in the holder.
    clock().avancar(100);
    OlharDaSinapse::observar(naColuna, QPointF(30, 210));
    EXPECT_EQ(portador->posicao(), QPointF(30, 210));
    EXPECT_EQ(esquerda->figura()->olhar(), QPointF(0, 1));
    OlharDaSinapse::observar(&fora, QPointF(1, 1));
    EXPECT_EQ(portador->posicao(), QPointF(30, 210)) << "outside the scope nothing is heard";

    // Every reason to look straight ahead, each undone before the next.
    const struct {
        const char* caso;
        std::function<void()> fazer;
        std::function<void()> desfazer;
    } casos[] = {
        {"the pointer left", [&] { portador->definir(std::nullopt, &janela); },
         [&] { portador->definir(QPointF(30, 210), &janela); }},
        {"follow-the-mouse off", [&] { estado().preferencias({.seguirMouse = false}); },
         [&] { estado().preferencias({.seguirMouse = true}); }},
        {"reduced motion",
         [&] {
             reduzido = true;
             esquerda->atualizar();
         },
         [&] {
             reduzido = false;
             esquerda->atualizar();
         }},
    };
    for (const auto& c : casos) {
        clock().avancar(100);
        c.fazer();
        EXPECT_EQ(esquerda->figura()->olhar(), QPointF(0, 0)) << c.caso;
        clock().avancar(100);
        c.desfazer();
        EXPECT_EQ(esquerda->figura()->olhar(), QPointF(0, 1)) << c.caso << " undone";
    }
}

TEST_F(MascoteVivoTest, ALivingFigureTakesNoRoomWithNothingToShowAndATapPetsIt) {
    MascoteVivoDaSinapse* v = vivo(&janela, "s1", {10, 10}, 100);
    ASSERT_NE(v->figura(), nullptr);
    EXPECT_EQ(v->size(), QSize(100, 100));
    // Three taps cycle shy, wink, laugh; the fourth is shy again.
    for (const H esperado : {H::timido, H::piscando, H::rindo, H::timido}) {
        QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(50, 50));
        EXPECT_EQ(VigiaDoHumor::compartilhado(estado(), sinapse("s1", "")).humor(), esperado);
        EXPECT_EQ(v->figura()->humor(), esperado);
    }
    const struct {
        const char* caso;
        std::function<void()> fazer;
        std::function<void()> desfazer;
    } casos[] = {
        {"signed out",
         [&] {
             conta.clear();
             estado().preferencias({});
         },
         [&] {
             conta = u"ana"_s;
             estado().preferencias({});
         }},
        {"mascot off", [&] { estado().preferencias({.modoMascote = u"desligado"_s}); },
         [&] { estado().preferencias({.modoMascote = u"app"_s}); }},
        {"companion deleted", [&] { estado().esquecerParaTeste(u"s1"_s); },
         [&] { estado().registrarParaTeste(sinapse("s1", "Lia")); }},
    };
    for (const auto& c : casos) {
        c.fazer();
        v->atualizar();
        EXPECT_EQ(v->size(), QSize(0, 0)) << c.caso;
        EXPECT_EQ(v->figura(), nullptr) << c.caso;
        c.desfazer();
        v->atualizar();
        EXPECT_EQ(v->size(), QSize(100, 100)) << c.caso << " undone";
        EXPECT_NE(v->figura(), nullptr) << c.caso << " undone";
    }
}

TEST_F(MascoteVivoTest, TwentyFiguresFollowTheFloatingMascotsThrottledPointerNotTheMouseEach) {
    aguardar(presenca.definir(conta, u"s1"_s, {.modo = ModoDePresenca::app}));
    auto* pagina = new QWidget(&janela);
    pagina->setGeometry(0, 0, 1000, 700);
    pagina->show();
    mascote = std::make_unique<MascoteFlutuante>(
        pagina, [] { return QString(); }, nullptr, servicos());
    mascote->definirEscopo(&janela);
    ASSERT_NE(mascote->figura(), nullptr);
    QList<MascoteVivoDaSinapse*> figuras;
    for (int i = 0; i < 20; ++i)
        figuras << vivo(&janela, i % 2 ? "s1" : "s2", {40 * i, 300}, 28);
    for (MascoteVivoDaSinapse* f : std::as_const(figuras))
        ASSERT_EQ(f->portador(), mascote->portador());
    int notificacoes = 0;
    QObject::connect(mascote->portador().get(), &PortadorDoPonteiro::mudou, [&] { ++notificacoes; });

    // A pointer at 120 Hz for half a second: every 8 ms.
    for (int t = 0; t < 500; t += 8) {
        mover(pagina, {100 + t, 100});
        clock().avancar(8);
    }
    clock().avancar(200);
    // The holder changes at most twice per 66 ms window, each figure at most once per 66 ms.
    EXPECT_LE(notificacoes, 2 * (500 / 66 + 1));
    EXPECT_GE(notificacoes, 500 / 66);
    for (MascoteVivoDaSinapse* f : std::as_const(figuras))
        EXPECT_LE(f->figura()->olharesAplicados(), 500 / 66 + 2);
    // All of them look at the last position published.
    const QPointF ultimo = *mascote->portador()->posicao();
    for (MascoteVivoDaSinapse* f : std::as_const(figuras)) {
        const QRectF corpo(QPointF(f->mapTo(&janela, QPoint(0, 0))), QSizeF(f->size()));
        EXPECT_EQ(f->figura()->olhar(), presenca::olharParaCursorDaSinapse(ultimo, corpo));
    }
    EXPECT_EQ(mascote->figura()->olhar(),
              presenca::olharParaCursorDaSinapse(
                  ultimo, QRectF(QPointF(mascote->vivo()->mapTo(&janela, QPoint())), QSizeF(60, 60))));
}

// The figures that follow no pointer (a list row, the welcome card, the creation screen's preview
// and choices) change mood without fading when the desktop asks for less motion, as the living
// ones do.
TEST_F(MascoteVivoTest, ThePlainFiguresHonourReducedMotionToo) {
    for (const bool pedido : {false, true}) {
        reduzido = pedido;
        const Zerudad lia = sinapse("s1", "Lia");
        auto* item = new ItemDaSinapse(lia, servicos(), &janela);
        auto* boasVindas = new BoasVindasDaSinapse(estado(), lia, &janela, {}, pedido);
        auto* criacao = new PersonalizarSinapse(Zerudad{}, servicos(), &janela);
        for (QWidget* tela : QList<QWidget*>{item, boasVindas, criacao}) {
            const QList<MascoteDaSinapse*> figuras = tela->findChildren<MascoteDaSinapse*>();
            ASSERT_FALSE(figuras.isEmpty()) << tela->metaObject()->className();
            for (const MascoteDaSinapse* f : figuras)
                EXPECT_EQ(f->movimentoReduzido(), pedido) << tela->metaObject()->className() << " " << pedido;
        }
        delete criacao;
        delete boasVindas;
        delete item;
    }
}

} // namespace
