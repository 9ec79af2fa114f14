// The floating mascot over the chat: where its box and balloon go, which companion floats, and
// the box itself on a page: shown only signed in with the mascot on, pinned or dragged, opened
// with a double tap, its corner again for another companion, and the pointer published at most
// twice per 66 ms (on the manual clock), never with follow-the-mouse off or reduced motion.

#include "ui/sinapses/mascote_flutuante.h"

#include "apoio/captura.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

using flutuante::Disposicao;

TEST(DisposicaoDoMascoteFlutuante, TheBoxSitsInItsCornerAndTheBalloonBesideItInsideTheArea) {
    const auto acima = [](QRect caixa, int esquerda, int largura, int baixo) {
        return Disposicao{caixa, esquerda, largura, false, 0, baixo};
    };
    const auto abaixo = [](QRect caixa, int esquerda, int largura, int topo) {
        return Disposicao{caixa, esquerda, largura, true, topo, 0};
    };
    const struct {
        const char* caso;
        QSize area;
        bool direita;
        QPoint deslocamento;
        Disposicao esperado;
    } casos[] = {
        {"right, not dragged", {1000, 700}, true, {}, acima({904, 604, 96, 96}, 810, 190, 100)},
        {"left, not dragged", {1000, 700}, false, {}, acima({0, 604, 96, 96}, 0, 190, 100)},
        {"dragged to the top: the balloon below",
         {1000, 700},
         true,
         {-300, -600},
         abaixo({604, 4, 96, 96}, 510, 190, 104)},
        {"just at 64 the balloon stays above",
         {1000, 700},
         true,
         {0, -540},
         acima({904, 64, 96, 96}, 810, 190, 640)},
        {"dragged far off: kept inside",
         {1000, 700},
         true,
         {5000, 5000},
         acima({904, 604, 96, 96}, 810, 190, 100)},
        {"dragged off to the left", {1000, 700}, true, {-5000, 0}, acima({0, 604, 96, 96}, 0, 190, 100)},
        {"narrower than the balloon", {150, 400}, true, {}, acima({54, 304, 96, 96}, 0, 150, 100)},
        {"smaller than the box", {50, 40}, true, {}, abaixo({0, 0, 96, 96}, 0, 50, 100)},
    };
    for (const auto& c : casos) {
        const Disposicao d = flutuante::dispor(c.area, c.direita, c.deslocamento);
        EXPECT_EQ(d.caixa, c.esperado.caixa) << c.caso;
        EXPECT_EQ(d.balaoEsquerda, c.esperado.balaoEsquerda) << c.caso;
        EXPECT_EQ(d.balaoLargura, c.esperado.balaoLargura) << c.caso;
        EXPECT_EQ(d.balaoAbaixo, c.esperado.balaoAbaixo) << c.caso;
        EXPECT_EQ(d.balaoTopo, c.esperado.balaoTopo) << c.caso;
        EXPECT_EQ(d.balaoBaixo, c.esperado.balaoBaixo) << c.caso;
    }
    // A drag moves from where the box is, never beyond the area, and is kept as an offset.
    const struct {
        const char* caso;
        bool direita;
        QPoint antes;
        QPoint delta;
        QPoint depois;
    } arrastos[] = {
        {"up and left", true, {}, {-100, -50}, {-100, -50}},
        {"past the left edge", true, {}, {-2000, 0}, {-904, 0}},
        {"down while in the corner", true, {}, {0, 300}, {0, 0}},
        {"from an offset already kept inside", true, {9000, 0}, {-10, 0}, {-10, 0}},
        {"left side, to the right", false, {}, {200, -10}, {200, -10}},
    };
    for (const auto& a : arrastos)
        EXPECT_EQ(flutuante::arrastar({1000, 700}, a.direita, a.antes, a.delta), a.depois) << a.caso;
}

Zerudad sinapse(const char* id, const char* nome) {
    Zerudad s;
    s.id = QString::fromLatin1(id);
    s.nome = QString::fromLatin1(nome);
    return s;
}

TEST(QuemFlutua, TheOpenConversationsCompanionThenTheChosenThenTheFirstNeverOneInItsConversation) {
    const QList<Zerudad> todas{sinapse("a", "A"), sinapse("b", "B"), sinapse("c", "C")};
    using M = ModoDePresenca;
    const struct {
        const char* caso;
        QHash<QString, M> modos;
        QString daConversa;
        std::optional<QString> escolhida;
        std::optional<QString> flutua;
    } casos[] = {
        {"all in their conversations", {}, u"a"_s, u"a"_s, std::nullopt},
        {"the open one stays home, another floats", {{u"b"_s, M::app}}, u"a"_s, u"a"_s, u"b"_s},
        {"the chosen one among the candidates",
         {{u"b"_s, M::app}, {u"c"_s, M::sistema}},
         u"a"_s,
         u"c"_s,
         u"c"_s},
        {"the chosen one is not a candidate: the first",
         {{u"b"_s, M::app}, {u"c"_s, M::app}},
         {},
         u"a"_s,
         u"b"_s},
        {"the open conversation's wins", {{u"a"_s, M::app}, {u"c"_s, M::app}}, u"a"_s, u"c"_s, u"a"_s},
        {"the desktop presence floats here too", {{u"a"_s, M::sistema}}, {}, std::nullopt, u"a"_s},
        {"an unknown open companion", {{u"b"_s, M::app}}, u"zz"_s, std::nullopt, u"b"_s},
    };
    for (const auto& c : casos) {
        std::optional<Zerudad> escolhida;
        if (c.escolhida) escolhida = sinapse(qPrintable(*c.escolhida), "");
        const std::optional<Zerudad> quem = flutuante::quemFlutua(
            todas, [&](const QString& id) { return c.modos.value(id, M::conversa); }, c.daConversa,
            escolhida);
        EXPECT_EQ(quem ? std::optional(quem->id) : std::nullopt, c.flutua) << c.caso;
    }
}

class MascoteFlutuanteTest : public ::testing::Test {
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
        pagina = new QWidget(&janela);
        pagina->setGeometry(0, 0, 1000, 700);
        janela.show();
    }
    void TearDown() override {
        mascote.reset();
        sinapses->refazer();
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }
    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();
    void modo(const char* id, ModoDePresenca m, bool fixada = true) {
        aguardar(presenca.definir(conta, QString::fromLatin1(id), {.modo = m, .fixada = fixada}));
    }
    void abrir() {
        ServicosDaPersonalizacao s{estado(), presenca};
        s.abrirSinapse = [this](QString id) { abertas << id; };
        s.movimentoReduzido = [this] { return reduzido; };
        mascote = std::make_unique<MascoteFlutuante>(
            pagina, [this] { return daConversa; },
            [this](const Zerudad& z) {
                baloes << z.id;
                auto* b = new QLabel(u"Balão de "_s + z.nome);
                b->setObjectName(u"balao-de-teste"_s);
                return b;
            },
            s);
    }
    QWidget* caixa() const { return mascote->caixa(); }
    // A pointer event of the window, as the toolkit sends it to a widget under the pointer.
    void mover(QWidget* alvo, QPoint local, QEvent::Type tipo = QEvent::MouseMove,
               Qt::MouseButtons botoes = Qt::NoButton) {
        const QPointF cena = alvo->mapTo(&janela, local);
        QMouseEvent e(tipo, QPointF(local), cena, alvo->mapToGlobal(QPointF(local)),
                      tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, botoes, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &e);
    }
    // A drag of the box from `de` to `ate`, in the page's coordinates (where the pointer is on
    // the screen does not move with the box).
    void arrastar(QPoint de, QPoint ate) {
        const auto em = [this](QPoint naPagina, QEvent::Type tipo, Qt::MouseButtons botoes) {
            mover(caixa(), caixa()->mapFrom(pagina, naPagina), tipo, botoes);
        };
        em(de, QEvent::MouseButtonPress, Qt::LeftButton);
        em((de + ate) / 2, QEvent::MouseMove, Qt::LeftButton);
        em(ate, QEvent::MouseMove, Qt::LeftButton);
        em(ate, QEvent::MouseButtonRelease, Qt::NoButton);
    }

    QString conta = u"ana"_s;
    PresencaDasSinapses presenca;
    QWidget janela;
    QWidget* pagina = nullptr;
    std::unique_ptr<MascoteFlutuante> mascote;
    QString daConversa;
    QStringList abertas;
    QStringList baloes;
    bool reduzido = false;
};

TEST_F(MascoteFlutuanteTest, OnlyASignedInAccountWithTheMascotOnAndACompanionOutOfItsConversationFloats) {
    abrir();
    EXPECT_EQ(caixa(), nullptr) << "every companion in its conversation";
    modo("s2", ModoDePresenca::app);
    ASSERT_NE(caixa(), nullptr);
    EXPECT_EQ(caixa()->objectName(), u"sinapse-flutuante"_s);
    EXPECT_EQ(caixa()->geometry(), QRect(904, 604, 96, 96));
    EXPECT_EQ(mascote->figura()->accessibleName(), u"Tico"_s);
    EXPECT_EQ(mascote->vivo()->geometry(), QRect(18, 18, 60, 60));
    EXPECT_EQ(mascote->figura()->size(), QSize(60, 60));
    EXPECT_EQ(baloes, QStringList{u"s2"_s});
    // The balloon 190 wide, its bottom edge 4 above the box.
    ASSERT_NE(mascote->balao(), nullptr);
    EXPECT_EQ(mascote->balao()->geometry().left(), 810);
    EXPECT_EQ(mascote->balao()->width(), 190);
    EXPECT_EQ(mascote->balao()->geometry().bottom() + 1, 600);
    apoio::salvarCaptura(&janela, u"mascote_flutuante_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    mascote->reconstruir();
    apoio::salvarCaptura(&janela, u"mascote_flutuante_escuro"_s);

    // Switched off, then signed out: only the page.
    estado().preferencias({.modoMascote = u"desligado"_s});
    EXPECT_EQ(caixa(), nullptr);
    estado().preferencias({.modoMascote = u"app"_s});
    ASSERT_NE(caixa(), nullptr);
    conta.clear();
    mascote->atualizar();
    EXPECT_EQ(caixa(), nullptr);
    EXPECT_EQ(mascote->balao(), nullptr);
}

TEST_F(MascoteFlutuanteTest, APinnedMascotStaysADraggedOneMovesAndAnotherCompanionStartsInItsCorner) {
    modo("s1", ModoDePresenca::app);
    abrir();
    ASSERT_NE(caixa(), nullptr);
    EXPECT_EQ(mascote->fixar()->objectName(), u"sinapse-fixar"_s);
    EXPECT_EQ(mascote->fixar()->toolTip(), u"Desafixar mascote"_s);
    arrastar({952, 652}, {652, 52});
    EXPECT_EQ(caixa()->pos(), QPoint(904, 604)) << "pinned";
    EXPECT_EQ(mascote->deslocamento(), QPoint());

    // Unpinned through its button: stored for the account, and now it moves.
    mascote->fixar()->click();
    EXPECT_FALSE(presenca.ler(conta, u"s1"_s).fixada);
    EXPECT_EQ(presenca.ler(conta, u"s1"_s).modo, ModoDePresenca::app);
    EXPECT_EQ(mascote->fixar()->toolTip(), u"Fixar mascote"_s);
    arrastar({952, 652}, {652, 52});
    EXPECT_EQ(caixa()->pos(), QPoint(604, 4));
    EXPECT_EQ(mascote->deslocamento(), QPoint(-300, -600));
    // Near the top the balloon goes below the box.
    EXPECT_EQ(mascote->balao()->y(), 104);
    EXPECT_TRUE(abertas.isEmpty()) << "a drag opens nothing";
    // A resize keeps it inside.
    pagina->resize(500, 300);
    EXPECT_EQ(caixa()->pos(), QPoint(104, 0));

    // A double tap opens the companion.
    mover(caixa(), {48, 48}, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(abertas, QStringList{u"s1"_s});

    // The open conversation's companion floats instead, from its corner.
    pagina->resize(1000, 700);
    modo("s2", ModoDePresenca::app, false);
    daConversa = u"s2"_s;
    mascote->atualizar();
    EXPECT_EQ(mascote->figura()->accessibleName(), u"Tico"_s);
    EXPECT_EQ(mascote->deslocamento(), QPoint());
    EXPECT_EQ(caixa()->pos(), QPoint(904, 604));
}

TEST_F(MascoteFlutuanteTest, ThePointerIsPublishedAtMostTwicePer66MsAndLeavingRecentresTheEyes) {
    modo("s1", ModoDePresenca::app);
    abrir();
    ASSERT_NE(caixa(), nullptr);
    relogio::RelogioManual& clock = *relogio::RelogioManual::atual();
    // Moves over the page: the first at once, the rest wait for the end of the window.
    mover(pagina, {100, 100});
    EXPECT_EQ(mascote->publicacoes(), 1);
    EXPECT_EQ(mascote->ponteiro(), QPointF(100, 100));
    for (int i = 1; i <= 10; ++i)
        mover(pagina, {100 + i, 100});
    EXPECT_EQ(mascote->publicacoes(), 1);
    clock.avancar(65);
    EXPECT_EQ(mascote->publicacoes(), 1);
    clock.avancar(1);
    EXPECT_EQ(mascote->publicacoes(), 2);
    EXPECT_EQ(mascote->ponteiro(), QPointF(110, 100));
    // Far to the left and above the figure: the eyes look that way, fully.
    EXPECT_EQ(mascote->figura()->olhar(), QPointF(-1, -1));
    // A quiet window publishes nothing more.
    clock.avancar(200);
    EXPECT_EQ(mascote->publicacoes(), 2);

    // Leaving the window: nothing to look at.
    QEvent sair(QEvent::Leave);
    QCoreApplication::sendEvent(&janela, &sair);
    EXPECT_EQ(mascote->ponteiro(), std::nullopt);
    EXPECT_EQ(mascote->figura()->olhar(), QPointF());

    // Follow-the-mouse off, or reduced motion: moves publish nothing.
    for (const bool movimento : {true, false}) {
        reduzido = movimento;
        if (!movimento) estado().preferencias({.seguirMouse = false});
        const int antes = mascote->publicacoes();
        mover(pagina, {400, 300});
        clock.avancar(100);
        EXPECT_EQ(mascote->publicacoes(), antes) << movimento;
        EXPECT_EQ(mascote->figura()->olhar(), QPointF()) << movimento;
    }
}

} // namespace
