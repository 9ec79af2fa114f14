#include "ui/mensagem/lista_de_mensagens.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "main/objetos_da_janela.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/base/tema.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/texto_rico.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void fimDoQuadro() {
    QCoreApplication::sendPostedEvents();
}

// A list of fixed-height rows whose text and height the test sets per row.
struct ListaPreguicosa : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        lista = std::make_unique<ListaDeMensagens>();
        lista->resize(400, 300);
        lista->definirEspacamento(0);
        lista->definirEstimativa([](int, int) { return 50; });
        lista->definirConstrutor([this](int i) {
            ++construidas;
            const QString id = lista->chaves().at(i);
            auto* texto = new QLabel;
            texto->setObjectName(u"texto-"_s + id);
            auto* linha = new MensagemViva(id, texto);
            aplicar(linha);
            return linha;
        });
    }
    void TearDown() override {
        lista.reset();
        fimDoQuadro();
        apoio::refazerObjetosDaJanela();
    }

    void aplicar(MensagemViva* linha) {
        const QString id = linha->idDaLinha();
        const QString t = textos.value(id, id);
        const int h = alturas.value(id, 50);
        auto* texto = static_cast<QLabel*>(linha->filho());
        linha->construir(t + u'@' + QString::number(h), [texto, t, h] {
            texto->setText(t);
            texto->setFixedHeight(h);
        });
    }
    void definir(int n) {
        QStringList chaves;
        for (int i = 0; i < n; ++i)
            chaves << u"m"_s + QString::number(i);
        lista->definirChaves(chaves);
    }
    QLabel* texto(const QString& id) const {
        MensagemViva* l = lista->linha(id);
        return l ? static_cast<QLabel*>(l->filho()) : nullptr;
    }
    QScrollBar* barra() const { return lista->verticalScrollBar(); }

    std::unique_ptr<ListaDeMensagens> lista;
    QHash<QString, QString> textos;
    QHash<QString, int> alturas;
    int construidas = 0;
};

TEST_F(ListaPreguicosa, OpensALongConversationAtItsEndBuildingOnlyTheRowsNearTheView) {
    // Following the end, as a chat screen does when a conversation opens.
    lista->definirPresoAoFim([] { return true; });
    definir(2'000);
    lista->show();
    lista->rolarParaOFim();
    // 300 in view and 250 on each side, rows of 50: at most a dozen rows.
    EXPECT_LE(construidas, 16);
    EXPECT_TRUE(lista->linha(u"m1999"_s));
    EXPECT_FALSE(lista->linha(u"m0"_s));
    EXPECT_EQ(barra()->value(), barra()->maximum());
    EXPECT_EQ(lista->alturaTotal(), 2'000 * 50);
    // The last row sits at the bottom of the view.
    MensagemViva* ultima = lista->linha(u"m1999"_s);
    EXPECT_EQ(ultima->geometry().bottom() + 1, lista->viewport()->height());

    // Back to the start: rows far from the view go (only the 40 built last stay kept).
    lista->definirPresoAoFim({});
    for (int passo = 0; passo < 200 && barra()->value() > 0; ++passo) {
        barra()->setValue(barra()->value() - 2'600);
        fimDoQuadro();
    }
    barra()->setValue(0);
    fimDoQuadro();
    EXPECT_TRUE(lista->linha(u"m0"_s));
    EXPECT_LE(lista->construidas().size(), MemoriaDaConversa::limite + 16);
    EXPECT_FALSE(lista->linha(u"m1999"_s));
}

TEST_F(ListaPreguicosa, HomeAndEndGoToTheStartAndTheEndOfTheConversation) {
    definir(200);
    lista->show();
    lista->rolarParaOFim();
    fimDoQuadro();
    ASSERT_GT(barra()->maximum(), 0);
    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier),
                                             Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        QTest::keyClick(lista.get(), Qt::Key_Home, mods);
        fimDoQuadro();
        EXPECT_EQ(barra()->value(), 0);
        EXPECT_TRUE(lista->linha(u"m0"_s));
        QTest::keyClick(lista.get(), Qt::Key_End, mods);
        fimDoQuadro();
        EXPECT_EQ(barra()->value(), barra()->maximum());
        EXPECT_TRUE(lista->linha(u"m199"_s));
    }
}

TEST_F(ListaPreguicosa, MeasuredRowsAboveTheViewKeepTheFirstVisibleRowInPlace) {
    definir(200);
    lista->show();
    barra()->setValue(50 * 100);
    lista->disporAgora();
    ASSERT_TRUE(lista->linha(u"m100"_s));
    const int antes = lista->linha(u"m100"_s)->y();
    // A row above the view, already built, grows.
    alturas[u"m97"_s] = 150;
    aplicar(lista->linha(u"m97"_s));
    lista->disporAgora();
    EXPECT_EQ(lista->linha(u"m100"_s)->y(), antes);
    EXPECT_EQ(barra()->value(), 50 * 100 + 100);
}

TEST_F(ListaPreguicosa, ARemovedRowIsDiscardedAndAFewRowsSitAtTheBottom) {
    definir(3);
    auto* vazio = new QLabel(u"Como posso ajudar?"_s);
    lista->definirVazio(vazio);
    lista->show();
    lista->disporAgora();
    EXPECT_FALSE(vazio->isVisible());
    // Three rows of 50 in a view of 300: pushed down to the bottom.
    EXPECT_EQ(lista->linha(u"m0"_s)->y(), 150);
    QPointer<MensagemViva> meio = lista->linha(u"m1"_s);
    lista->definirChaves({u"m0"_s, u"m2"_s});
    lista->disporAgora();
    EXPECT_FALSE(lista->linha(u"m1"_s));
    EXPECT_FALSE(servicos_ui::memoriaDaConversa().estaViva(u"m1"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(meio.isNull());
    lista->definirChaves({});
    lista->disporAgora();
    EXPECT_TRUE(vazio->isVisible());
}

TEST_F(ListaPreguicosa, NewKeysFindEachRowsPlaceAndMeasuredHeightWhereverTheRowMoved) {
    // Rows of their own heights, all measured; an unmeasured row is estimated at 50.
    const QStringList inicio{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    const QHash<QString, int> medidas{{u"a"_s, 20}, {u"b"_s, 30}, {u"c"_s, 40}, {u"d"_s, 60}};
    struct Caso {
        const char* nome;
        QStringList chaves;
    };
    const QList<Caso> casos{
        {"one added at the end", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}},
        {"the last replaced", {u"a"_s, u"b"_s, u"c"_s, u"e"_s}},
        {"the last removed", {u"a"_s, u"b"_s, u"c"_s}},
        {"one inserted in the middle", {u"a"_s, u"b"_s, u"e"_s, u"c"_s, u"d"_s}},
        {"one removed from the middle", {u"a"_s, u"c"_s, u"d"_s}},
        {"the first removed", {u"b"_s, u"c"_s, u"d"_s}},
        {"the tail reordered", {u"a"_s, u"d"_s, u"c"_s, u"b"_s}},
        {"the same keys", inicio},
        {"a key twice", {u"a"_s, u"b"_s, u"a"_s, u"e"_s}},
        {"none", {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        SetUp();
        alturas = medidas;
        lista->definirChaves(inicio);
        lista->show();
        lista->disporAgora();
        for (const QString& k : inicio)
            ASSERT_EQ(lista->topo(inicio.indexOf(k) + 1) - lista->topo(inicio.indexOf(k)), medidas[k]);
        // Twice: the second change starts from the keys the first left.
        for (const QStringList& chaves : {caso.chaves, caso.chaves + QStringList{u"f"_s}}) {
            lista->definirChaves(chaves);
            EXPECT_EQ(lista->quantidade(), chaves.size());
            int y = lista->topo(0);
            for (int i = 0; i < chaves.size(); ++i) {
                SCOPED_TRACE(chaves.at(i).toStdString());
                EXPECT_EQ(lista->indiceDe(chaves.at(i)), chaves.lastIndexOf(chaves.at(i)));
                EXPECT_EQ(lista->topo(i), y);
                y += medidas.value(chaves.at(i), 50);
            }
            EXPECT_EQ(lista->alturaTotal(), y);
            for (const QString& k : inicio)
                if (!chaves.contains(k)) {
                    EXPECT_EQ(lista->indiceDe(k), -1) << k.toStdString();
                    EXPECT_FALSE(lista->linha(k)) << k.toStdString();
                }
        }
        TearDown();
    }
    SetUp();
}

TEST_F(ListaPreguicosa, AKeptRowOutOfViewShowsNewContentOnlyWhenItComesBack) {
    definir(100);
    lista->show();
    lista->disporAgora();
    ASSERT_TRUE(texto(u"m0"_s));
    // Far away: m0 is out of range but among the rows built last, so it stays.
    barra()->setValue(50 * 40);
    fimDoQuadro();
    MensagemViva* primeira = lista->linha(u"m0"_s);
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(primeira->foraDoAlcance());
    EXPECT_FALSE(primeira->isVisible());
    textos[u"m0"_s] = u"novo"_s;
    aplicar(primeira);
    EXPECT_EQ(texto(u"m0"_s)->text(), u"m0"_s);
    // A row in view takes new content at once.
    textos[u"m41"_s] = u"já"_s;
    aplicar(lista->linha(u"m41"_s));
    EXPECT_EQ(texto(u"m41"_s)->text(), u"já"_s);

    barra()->setValue(0);
    EXPECT_EQ(texto(u"m0"_s)->text(), u"m0"_s);
    fimDoQuadro();
    EXPECT_EQ(texto(u"m0"_s)->text(), u"novo"_s);
}

TEST_F(ListaPreguicosa, RowsThatDropOutOfTheKeptRowsAreDiscardedOutOfView) {
    definir(400);
    lista->show();
    lista->disporAgora();
    ASSERT_TRUE(lista->linha(u"m0"_s));
    // Building more than 40 other rows pushes the first ones out of the register.
    for (int passo = 1; passo <= 12; ++passo) {
        barra()->setValue(passo * 50 * 10);
        fimDoQuadro();
    }
    fimDoQuadro();
    EXPECT_FALSE(lista->linha(u"m0"_s));
    EXPECT_LE(lista->construidas().size(), MemoriaDaConversa::limite + 16);
}

// Idle turns of the event loop (zero timers run), at most `n`, until the list has nothing
// left to prepare.
int turnosOciosos(ListaDeMensagens& lista, int n = 200) {
    int turnos = 0;
    while (turnos < n && lista.preparando()) {
        QCoreApplication::processEvents();
        ++turnos;
    }
    return turnos;
}

TEST_F(ListaPreguicosa, IdleTurnsPrepareTheRowsAheadOneByOneAndTheNextStepsUseThem) {
    definir(400);
    lista->show();
    lista->rolarParaOFim();
    fimDoQuadro();
    // At the end the rows above are prepared; none before an idle turn.
    EXPECT_EQ(lista->sentidoDoPreparo(), -1);
    const int primeira = lista->primeiraNoAlcance();
    const QString acima = u"m"_s + QString::number(primeira - 1);
    EXPECT_FALSE(lista->linha(acima));
    ASSERT_TRUE(lista->preparando());
    const int noAlcance = construidas;
    QCoreApplication::processEvents();
    EXPECT_EQ(construidas, noAlcance + 1) << "one row a turn";
    EXPECT_TRUE(lista->linha(acima)) << "the nearest first";
    turnosOciosos(*lista);
    EXPECT_FALSE(lista->preparando());
    // One view (300 px) beyond the range: six rows of 50, laid out in their places.
    EXPECT_EQ(construidas, noAlcance + 6);
    MensagemViva* longe = lista->linha(u"m"_s + QString::number(primeira - 6));
    ASSERT_TRUE(longe);
    EXPECT_TRUE(longe->isVisible());
    EXPECT_EQ(longe->y(), lista->linha(u"m"_s + QString::number(primeira))->y() - 6 * 50);
    EXPECT_FALSE(lista->linha(u"m"_s + QString::number(primeira - 7)));
    EXPECT_TRUE(servicos_ui::memoriaDaConversa().estaViva(acima)) << "a prepared row counts as built";

    // Wheel steps toward the start find their rows ready while the idle turns keep up.
    const int preparadas = construidas;
    for (int passo = 0; passo < 3; ++passo) {
        const int antes = construidas;
        barra()->setValue(barra()->value() - 120);
        fimDoQuadro();
        EXPECT_EQ(construidas, antes) << "step " << passo << " built a row itself";
        turnosOciosos(*lista, 1);
    }
    EXPECT_EQ(construidas, preparadas + 3);
}

TEST_F(ListaPreguicosa, RowsArePreparedOnTheSideThePersonScrollsToAndLeaveByTheKeptRowsRule) {
    definir(400);
    lista->show();
    lista->rolarParaOFim();
    turnosOciosos(*lista);
    const QString doFim = u"m"_s + QString::number(lista->primeiraNoAlcance() - 1);
    ASSERT_TRUE(lista->linha(doFim));

    // Far back toward the start, rows above are prepared again.
    barra()->setValue(barra()->value() - 50 * 60);
    fimDoQuadro();
    turnosOciosos(*lista);
    const QString acima = u"m"_s + QString::number(lista->primeiraNoAlcance() - 1);
    ASSERT_TRUE(lista->linha(acima));

    // One step toward the end: rows are prepared below now; those above are no longer laid
    // out and stay only while they are among the rows built last.
    barra()->setValue(barra()->value() + 50);
    fimDoQuadro();
    EXPECT_EQ(lista->sentidoDoPreparo(), 1);
    ASSERT_TRUE(lista->linha(acima));
    EXPECT_TRUE(lista->linha(acima)->foraDoAlcance());
    EXPECT_FALSE(lista->linha(acima)->isVisible());
    turnosOciosos(*lista);
    EXPECT_TRUE(lista->linha(u"m"_s + QString::number(lista->ultimaNoAlcance() + 1)));

    // Reading on toward the end builds more than 40 rows: the row prepared at the end is out
    // of the kept rows and, far from the view, gone.
    for (int passo = 0; passo < 12; ++passo) {
        barra()->setValue(barra()->value() + 120);
        fimDoQuadro();
        turnosOciosos(*lista, 3);
    }
    fimDoQuadro();
    EXPECT_FALSE(servicos_ui::memoriaDaConversa().estaViva(doFim));
    EXPECT_FALSE(lista->linha(doFim));
    EXPECT_LE(lista->construidas().size(), MemoriaDaConversa::limite + 30);
}

TEST_F(ListaPreguicosa, ARowThatCannotBeBuiltDoesNotKeepTheIdleTurnsGoing) {
    lista->definirConstrutor([this](int i) -> MensagemViva* {
        const QString id = lista->chaves().at(i);
        if (id == u"m80"_s) return nullptr;
        ++construidas;
        auto* linha = new MensagemViva(id, new QLabel(id));
        linha->construir(id, {});
        return linha;
    });
    definir(100);
    lista->show();
    lista->rolarParaOFim();
    EXPECT_LT(turnosOciosos(*lista), 200);
    EXPECT_FALSE(lista->preparando());
    EXPECT_FALSE(lista->linha(u"m80"_s));
    EXPECT_TRUE(lista->linha(u"m79"_s)) << "the rows beyond it are still prepared";
}

TEST_F(ListaPreguicosa, StaysAtTheEndWhileTheLastRowGrowsWhenAskedTo) {
    bool preso = true;
    lista->definirPresoAoFim([&] { return preso; });
    definir(50);
    lista->show();
    lista->rolarParaOFim();
    for (int h : {80, 200, 420}) {
        alturas[u"m49"_s] = h;
        aplicar(lista->linha(u"m49"_s));
        lista->disporAgora();
        EXPECT_EQ(barra()->value(), barra()->maximum());
    }
    // Reading back: the view stays where it is.
    preso = false;
    barra()->setValue(barra()->maximum() - 300);
    const int valor = barra()->value();
    alturas[u"m49"_s] = 600;
    aplicar(lista->linha(u"m49"_s));
    lista->disporAgora();
    EXPECT_EQ(barra()->value(), valor);
}

TEST_F(ListaPreguicosa, LooksRightInBothThemes) {
    for (int i = 0; i < 8; ++i)
        textos[u"m"_s + QString::number(i)] = u"Mensagem número "_s + QString::number(i + 1);
    definir(8);
    lista->setStyleSheet(u"QLabel { padding: 4px 12px; }"_s);
    lista->show();
    lista->rolarParaOFim();
    apoio::salvarCaptura(lista.get(), u"lista_de_mensagens_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    lista->update();
    apoio::salvarCaptura(lista.get(), u"lista_de_mensagens_escuro"_s);
    EXPECT_EQ(lista->construidas().size(), 8);
}

} // namespace

// A long answer read in its middle: narrowing the window wraps it anew and makes it taller,
// and the line read at the top of the view stays there (within a line or two), in both
// directions.
TEST(ListaNaLargura, TheLineReadAtTheTopStaysInPlaceAcrossAResize) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::refazerObjetosDaJanela();
    QWidget* resposta = nullptr;
    {
        ListaDeMensagens lista;
        lista.definirEspacamento(0);
        lista.definirEstimativa([](int, int) { return 400; });
        lista.definirConstrutor([&resposta](int i) {
            auto* corpo = new QWidget;
            auto* coluna = new QVBoxLayout(corpo);
            coluna->setContentsMargins(0, 0, 0, 0);
            coluna->setSpacing(0);
            const int linhas = i == 1 ? 300 : 3;
            for (int n = 1; n <= linhas; ++n) {
                auto* l = new QLabel(u"Linha %1: um texto de exemplo que ocupa uma linha larga e quebra "
                                     u"em duas quando a janela fica estreita."_s.arg(n));
                l->setObjectName(u"linha-%1"_s.arg(n));
                l->setWordWrap(true);
                coluna->addWidget(l);
            }
            if (i == 1) resposta = corpo;
            auto* viva = new MensagemViva(u"m"_s + QString::number(i), corpo);
            viva->construir(QString::number(i), [] {});
            return viva;
        });
        lista.definirChaves({u"m0"_s, u"m1"_s, u"m2"_s});
        lista.resize(800, 500);
        lista.show();
        QCoreApplication::processEvents();
        ASSERT_NE(resposta, nullptr);
        // The line at the top of the view: the first whose bottom lies below it.
        const auto noTopo = [&]() {
            for (int n = 1; n <= 300; ++n) {
                auto* l = resposta->findChild<QLabel*>(u"linha-%1"_s.arg(n));
                if (l->mapTo(lista.viewport(), QPoint(0, l->height())).y() > 0) return n;
            }
            return -1;
        };
        auto* alvo = resposta->findChild<QLabel*>(u"linha-277"_s);
        lista.verticalScrollBar()->setValue(lista.verticalScrollBar()->value() +
                                            alvo->mapTo(lista.viewport(), QPoint(0, 0)).y());
        QCoreApplication::processEvents();
        const int lida = noTopo();
        ASSERT_GT(lida, 250) << "the view reads the answer's later lines";
        for (const int largura : {480, 800, 480}) {
            SCOPED_TRACE(largura);
            lista.resize(largura, 500);
            QCoreApplication::processEvents();
            lista.disporAgora();
            QCoreApplication::processEvents();
            EXPECT_NEAR(noTopo(), lida, 2);
        }
    }
    apoio::refazerObjetosDaJanela();
}

namespace {
// A window that counts the paint events it gets.
class JanelaContadora : public QWidget {
public:
    int pinturas = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++pinturas; }
};
} // namespace

// Given a background, the list paints it itself where no row covers it, and a row that
// changes repaints the list alone, not the window under it; without one the window shows
// through and repaints under the row.
TEST_F(ListaPreguicosa, WithABackgroundOfItsOwnAChangingRowRepaintsTheListAlone) {
    JanelaContadora janela;
    auto* coluna = new QVBoxLayout(&janela);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->addWidget(lista.get());
    janela.resize(400, 300);
    definir(3);
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    const QColor cor(0x12, 0x34, 0x56);
    int vez = 0;
    for (const bool comFundo : {false, true, false}) {
        lista->definirFundo(comFundo ? std::optional<QColor>(cor) : std::nullopt);
        QTest::qWait(30);
        janela.pinturas = 0;
        texto(u"m1"_s)->setText(u"texto novo "_s + QString::number(++vez));
        QTest::qWait(30);
        if (comFundo)
            EXPECT_EQ(janela.pinturas, 0);
        else
            EXPECT_GT(janela.pinturas, 0);
        // Three rows of 50 px sit at the bottom of the 300 px view; its top is bare.
        const QImage imagem = lista->viewport()->grab().toImage();
        if (comFundo)
            EXPECT_EQ(imagem.pixelColor(200, 10), cor);
        else
            EXPECT_NE(imagem.pixelColor(200, 10), cor);
    }
    coluna->removeWidget(lista.get());
    lista->setParent(nullptr);
}

namespace {
// Where each paint event of a widget asked to paint.
struct RegioesPintadas : QObject {
    QList<QRect> rects;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(e)->rect();
        return false;
    }
};

// The handle of a scroll bar as its style places it.
QRect alcaDa(QScrollBar* barra) {
    QStyleOptionSlider opcao;
    opcao.initFrom(barra);
    opcao.subControls = QStyle::SC_None;
    opcao.activeSubControls = QStyle::SC_None;
    opcao.orientation = barra->orientation();
    opcao.maximum = barra->maximum();
    opcao.minimum = barra->minimum();
    opcao.sliderPosition = barra->sliderPosition();
    opcao.sliderValue = barra->value();
    opcao.singleStep = barra->singleStep();
    opcao.pageStep = barra->pageStep();
    opcao.upsideDown = barra->invertedAppearance();
    if (barra->orientation() == Qt::Horizontal) opcao.state |= QStyle::State_Horizontal;
    return barra->style()->subControlRect(QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarSlider, barra);
}

// The smallest rectangle holding every pixel where two pictures of one size differ.
QRect ondeDiferem(const QImage& a, const QImage& b) {
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) r |= QRect(x, y, 1, 1);
    return r;
}

// The application's style, counting the handles and the arrows of scroll bars it is asked to draw.
class EstiloQueContaAlcas : public QProxyStyle {
public:
    EstiloQueContaAlcas() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    mutable int alcas = 0;
    mutable int setas = 0;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opcao, QPainter* p,
                            const QWidget* w) const override {
        if (cc == CC_ScrollBar && (opcao->subControls & SC_ScrollBarSlider)) ++alcas;
        if (cc == CC_ScrollBar && (opcao->subControls & SC_ScrollBarAddLine)) ++setas;
        QProxyStyle::drawComplexControl(cc, opcao, p, w);
    }
};

// Takes the list back from the window it was put in when the test leaves, however it leaves.
struct DevolverLista {
    ListaDeMensagens* lista;
    ~DevolverLista() { lista->setParent(nullptr); }
};
} // namespace

// Kept at the end while its last row grows, the list's scroll bar is repainted only where its
// handle was and is, and only on the steps that move the handle; where the style fills the
// bar, that repaint stops at the bar (the window under the list gets no paint event). What
// the window shows on screen is what a fresh drawing of it shows, and the bar looks as a plain
// scroll bar in its state does, in both themes, with the style's bar and with a see-through one.
// The style's handle is drawn by the style once and checked once: the handles of other lengths
// are put together from that picture.
TEST_F(ListaPreguicosa, TheScrollBarRepaintsOnlyWhereItsHandleMovedAndShowsWhatAFreshDrawingShows) {
    struct Caso {
        tema::Modo modo;
        const char* folhaDaBarra;
    };
    const Caso casos[] = {
        {tema::Modo::claro, ""},
        {tema::Modo::escuro, ""},
        {tema::Modo::claro, "QScrollBar:vertical { background: transparent; width: 10px; }"
                            "QScrollBar::handle:vertical { background: #808080; min-height: 20px; }"
                            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"},
    };
    for (const Caso& caso : casos) {
        const bool propria = *caso.folhaDaBarra != 0;
        SCOPED_TRACE(propria ? "see-through bar" : caso.modo == tema::Modo::escuro ? "dark" : "light");
        tema::aplicar(caso.modo, 1.0);
        apoio::refazerObjetosDaJanela();
        alturas.clear();
        lista = std::make_unique<ListaDeMensagens>();
        lista->definirEspacamento(0);
        lista->definirEstimativa([](int, int) { return 50; });
        lista->definirConstrutor([this](int i) {
            const QString id = lista->chaves().at(i);
            auto* texto = new QLabel;
            auto* linha = new MensagemViva(id, texto);
            aplicar(linha);
            return linha;
        });
        lista->definirPresoAoFim([] { return true; });
        lista->definirFundo(QColor(0xfa, 0xfa, 0xf0));
        lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        barra()->setStyleSheet(QString::fromLatin1(caso.folhaDaBarra));
        EstiloQueContaAlcas estilo;
        if (!propria) barra()->setStyle(&estilo);
        struct DevolverEstilo {
            QScrollBar* barra;
            ~DevolverEstilo() { barra->setStyle(nullptr); }
        } devolverEstilo{barra()};
        JanelaContadora janela;
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->addWidget(lista.get());
        const DevolverLista devolver{lista.get()};
        janela.resize(400, 300);
        definir(30);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        lista->rolarParaOFim();
        QTest::qWait(30);
        RegioesPintadas pintadas;
        barra()->installEventFilter(&pintadas);
        QScreen* tela = janela.screen();
        ASSERT_TRUE(tela);
        estilo.alcas = 0;
        estilo.setas = 0;
        int moveram = 0;
        int ficaram = 0;
        for (int passo = 0; passo < 24; ++passo) {
            const QRect antes = alcaDa(barra());
            pintadas.rects.clear();
            janela.pinturas = 0;
            alturas[u"m29"_s] = 50 + 9 * (passo + 1);
            aplicar(lista->linha(u"m29"_s));
            lista->agendarDisposicao(texto(u"m29"_s));
            QTest::qWait(20);
            ASSERT_EQ(barra()->value(), barra()->maximum()) << "step " << passo;
            const QRect depois = alcaDa(barra());
            if (!propria) EXPECT_EQ(janela.pinturas, 0) << "step " << passo;
            if (depois == antes) {
                ++ficaram;
                EXPECT_TRUE(pintadas.rects.isEmpty()) << "step " << passo;
            } else {
                ++moveram;
                EXPECT_FALSE(pintadas.rects.isEmpty()) << "step " << passo;
                // Across the bar, a few pixels beyond the handles at most.
                const QRect alcas = antes.united(depois).adjusted(-barra()->width(), -4, barra()->width(), 4);
                for (const QRect& r : std::as_const(pintadas.rects))
                    EXPECT_TRUE(alcas.contains(r)) << "step " << passo;
            }
            // The bar looks as a plain scroll bar of its size and state does.
            QScrollBar simples(Qt::Vertical);
            simples.setStyleSheet(QString::fromLatin1(caso.folhaDaBarra));
            simples.setRange(barra()->minimum(), barra()->maximum());
            simples.setPageStep(barra()->pageStep());
            simples.setSingleStep(barra()->singleStep());
            simples.setValue(barra()->value());
            simples.resize(barra()->size());
            const QImage daBarra = barra()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage daSimples = simples.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(daBarra.size(), daSimples.size());
            ASSERT_TRUE(daBarra == daSimples)
                << "the bar differs from a plain one at step " << passo << " in "
                << qPrintable(QDebug::toString(ondeDiferem(daBarra, daSimples))) << " ("
                << apoio::salvarCaptura(daBarra, u"barra-da-lista"_s).toStdString() << ", "
                << apoio::salvarCaptura(daSimples, u"barra-simples"_s).toStdString() << ")";
            const QImage naTela = tela->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage doZero = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(naTela.size(), doZero.size());
            ASSERT_TRUE(naTela == doZero)
                << "the window differs from a fresh drawing at step " << passo << " in "
                << qPrintable(QDebug::toString(ondeDiferem(naTela, doZero))) << " ("
                << apoio::salvarCaptura(naTela, u"barra-na-tela"_s).toStdString() << ", "
                << apoio::salvarCaptura(doZero, u"barra-do-zero"_s).toStdString() << ")";
        }
        // The last row grows by a long piece at once: the handle jumps further than the edge
        // a style draws around it, and nothing of its old place is left on screen.
        {
            const QRect antes = alcaDa(barra());
            alturas[u"m29"_s] = 50 + 9 * 25 + 900;
            aplicar(lista->linha(u"m29"_s));
            lista->agendarDisposicao(texto(u"m29"_s));
            QTest::qWait(20);
            const QRect depois = alcaDa(barra());
            EXPECT_GT(std::abs(depois.top() - antes.top()), 8);
            QScrollBar simples(Qt::Vertical);
            simples.setStyleSheet(QString::fromLatin1(caso.folhaDaBarra));
            simples.setRange(barra()->minimum(), barra()->maximum());
            simples.setPageStep(barra()->pageStep());
            simples.setValue(barra()->value());
            simples.resize(barra()->size());
            const QImage daBarra = barra()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage daSimples = simples.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(daBarra == daSimples) << "the bar differs from a plain one after a jump in "
                                              << qPrintable(QDebug::toString(ondeDiferem(daBarra, daSimples)));
            const QImage naTela = tela->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage doZero = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(naTela.size(), doZero.size());
            EXPECT_TRUE(naTela == doZero) << "the window differs from a fresh drawing after a jump in "
                                          << qPrintable(QDebug::toString(ondeDiferem(naTela, doZero)));
        }
        // Both kinds of step happened: the handle moved on some, stayed on others.
        EXPECT_GT(moveram, 2);
        EXPECT_GT(ficaram, 0);
        if (!propria) EXPECT_LE(estilo.alcas, 2) << "handles drawn by the style over " << moveram << " moves";
        // The arrows are drawn with the groove, not on every paint.
        if (!propria) EXPECT_LE(estilo.setas, 2) << "arrows drawn by the style over " << moveram << " moves";
        barra()->removeEventFilter(&pintadas);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {
// A wrapped text that counts the paint events it gets.
class TextoContador : public QLabel {
public:
    int pinturas = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++pinturas;
        QLabel::paintEvent(e);
    }
};

// Thirty rows of counted wrapped texts (the last one's content made by `ultima`, when given) in
// a list kept at its end, with a background of its own and the scroll bar there from the start
// (another width would lay every row out again), shown and scrolled to the end.
void abrirNoFim(ListaDeMensagens& lista, QHash<QString, QPointer<TextoContador>>& rotulos,
                const std::function<QWidget*()>& ultima = {}) {
    lista.definirConstrutor([&lista, &rotulos, ultima](int i) {
        const QString id = lista.chaves().at(i);
        if (ultima && i + 1 == lista.quantidade()) return new MensagemViva(id, ultima());
        auto* texto = new TextoContador;
        texto->setWordWrap(true);
        texto->setText(id);
        rotulos.insert(id, texto);
        return new MensagemViva(id, texto);
    });
    lista.definirPresoAoFim([] { return true; });
    lista.definirFundo(QColor(0xfa, 0xfa, 0xfa));
    lista.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QStringList chaves;
    for (int i = 0; i < 30; ++i)
        chaves << u"m"_s + QString::number(i);
    lista.definirChaves(chaves);
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    lista.rolarParaOFim();
    QTest::qWait(30);
}
} // namespace

// Kept at the end while the last row's text grows line by line, the list moves the rows
// above with the pixels already drawn: they get no paint event, only the growing row does,
// whether its pass is made at once or in the turn of the loop (ahead of the layout requests
// the grown text posted).
TEST_F(ListaPreguicosa, AGrowingLastRowMovesTheRowsAboveWithoutRepaintingThem) {
    QHash<QString, QPointer<TextoContador>> rotulos;
    abrirNoFim(*lista, rotulos);
    if (HasFatalFailure()) return;
    TextoContador* ultimo = rotulos.value(u"m29"_s);
    ASSERT_TRUE(ultimo);
    QString texto = u"m29"_s;
    for (int passo = 0; passo < 6; ++passo) {
        for (const QPointer<TextoContador>& r : std::as_const(rotulos))
            if (r) r->pinturas = 0;
        const int antes = ultimo->height();
        texto += u"\nmais uma linha"_s;
        ultimo->setText(texto);
        if (passo % 2 == 0)
            lista->disporAgora(ultimo);
        else
            lista->agendarDisposicao(ultimo, true);
        QTest::qWait(30);
        ASSERT_GT(ultimo->height(), antes) << "the row grew";
        EXPECT_EQ(barra()->value(), barra()->maximum());
        EXPECT_GT(ultimo->pinturas, 0);
        for (auto it = rotulos.cbegin(); it != rotulos.cend(); ++it)
            if (it.value() && it.value() != ultimo && it.value()->isVisible())
                EXPECT_EQ(it.value()->pinturas, 0) << qPrintable(it.key()) << " after step " << passo;
    }
}

namespace {
// Counts the layout requests and resizes each watched widget receives.
struct EventosDeGeometria : QObject {
    QHash<QObject*, int> pedidos;
    QHash<QObject*, int> redimensionados;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) ++pedidos[o];
        if (e->type() == QEvent::Resize) ++redimensionados[o];
        return false;
    }
    int totalDe(const QHash<QObject*, int>& h) const {
        int n = 0;
        for (int v : h)
            n += v;
        return n;
    }
};
} // namespace

// The live row is a markdown drawing whose last line grows, as a streaming answer's tail does:
// while its height holds, the list's pass lays nothing out again, the row's nor any other; the
// step that adds a line resizes the live row alone and only moves the rows above.
TEST_F(ListaPreguicosa, ATailGrowingOnItsLineLaysNoRowOutAgainAndANewLineResizesOnlyItsRow) {
    QHash<QString, QPointer<markdown::VistaMarkdown>> vistas;
    EventosDeGeometria eventos;
    lista->definirConstrutor([&](int i) {
        const QString id = lista->chaves().at(i);
        auto* vista = new markdown::VistaMarkdown(u"Linha "_s + id, markdown::EstiloDoMarkdown::daDensidade(false), {});
        vistas.insert(id, vista);
        auto* linha = new MensagemViva(id, vista);
        return linha;
    });
    lista->definirPresoAoFim([] { return true; });
    lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    definir(12);
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
    lista->rolarParaOFim();
    QTest::qWait(30);
    markdown::VistaMarkdown* viva = vistas.value(u"m11"_s);
    ASSERT_TRUE(viva);
    for (const auto& v : std::as_const(vistas))
        if (v) {
            v->installEventFilter(&eventos);
            v->parentWidget()->installEventFilter(&eventos);
        }
    const QWidget* linhaViva = viva->parentWidget();
    const int altura = linhaViva->height();
    QString texto = u"Linha m11"_s;
    for (const QString& palavra : {u" e"_s, u" mais"_s, u" um"_s, u" pouco"_s}) {
        texto += palavra;
        viva->redefinir(texto, markdown::EstiloDoMarkdown::daDensidade(false));
        lista->agendarDisposicao(viva, true);
        QTest::qWait(5);
    }
    EXPECT_EQ(eventos.totalDe(eventos.pedidos), 0);
    EXPECT_EQ(eventos.totalDe(eventos.redimensionados), 0);
    EXPECT_EQ(linhaViva->height(), altura);

    // Words until the text takes a second line: that step resizes the live row and its
    // drawing once each; the rows above are moved up with it, none resized.
    while (linhaViva->height() == altura) {
        texto += u" palavra"_s;
        viva->redefinir(texto, markdown::EstiloDoMarkdown::daDensidade(false));
        lista->agendarDisposicao(viva, true);
        QTest::qWait(5);
    }
    EXPECT_EQ(eventos.redimensionados.value(viva), 1);
    EXPECT_EQ(eventos.redimensionados.value(const_cast<QWidget*>(linhaViva)), 1);
    EXPECT_EQ(eventos.totalDe(eventos.redimensionados), 2);
    EXPECT_EQ(barra()->value(), barra()->maximum());
    EXPECT_EQ(viva->textos().value(0)->textoSimples(), texto);
}

// The live row is a markdown drawing whose code block grows a line at a time, then closes and
// is followed by a paragraph and a new block, as a streaming answer's tail is: the list kept at
// its end moves the rows above with the pixels already drawn (they get no paint event) however
// the block changes size, and what is on screen at each step is what a fresh drawing shows.
TEST_F(ListaPreguicosa, AGrowingCodeBlockInTheLastRowMovesTheRowsAboveWithoutRepaintingThem) {
    QHash<QString, QPointer<TextoContador>> rotulos;
    QPointer<markdown::VistaMarkdown> viva;
    const auto estilo = markdown::EstiloDoMarkdown::daDensidade(false);
    QString texto = u"Antes do código.\n\n```cpp\nint a = 1;\n"_s;
    // Code blocks as an answer's pieces make and keep them.
    markdown::GanchosDoMarkdown ganchos;
    ganchos.blocoDeCodigo = [](const QString& linguagem, const QString& codigo, QWidget* pai) -> QWidget* {
        return new BlocoDeCodigo(linguagem, codigo, false, pai);
    };
    ganchos.reaproveitarBlocoDeCodigo = [](QWidget* antigo, const QString& linguagem, const QString& codigo) {
        auto* b = qobject_cast<BlocoDeCodigo*>(antigo);
        return b && b->redefinir(linguagem, codigo, false);
    };
    abrirNoFim(*lista, rotulos, [&]() -> QWidget* {
        viva = new markdown::VistaMarkdown(texto, estilo, ganchos);
        return viva;
    });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(viva);
    QScreen* tela = lista->screen();
    ASSERT_TRUE(tela);
    const QStringList passos = {
        u"int b = 2;\n"_s, u"int c = 3;\n"_s, u"int d = 4;\n"_s, u"int e = 5;\n"_s,
        u"```\n\nDepois do código, um parágrafo.\n\n```python\nx = 1\n"_s, u"y = 2\n"_s, u"z = 3\n"_s,
    };
    for (int passo = 0; passo < passos.size(); ++passo) {
        for (const QPointer<TextoContador>& r : std::as_const(rotulos))
            if (r) r->pinturas = 0;
        const int antes = viva->height();
        texto += passos.at(passo);
        viva->redefinir(texto, estilo);
        lista->agendarDisposicao(viva, true);
        QTest::qWait(30);
        ASSERT_GT(viva->height(), antes) << "the drawing grew at step " << passo;
        EXPECT_EQ(viva->findChildren<BlocoDeCodigo*>().size(), passo < 4 ? 1 : 2);
        EXPECT_EQ(barra()->value(), barra()->maximum());
        for (auto it = rotulos.cbegin(); it != rotulos.cend(); ++it)
            if (it.value() && it.value()->isVisible())
                EXPECT_EQ(it.value()->pinturas, 0) << qPrintable(it.key()) << " painted at step " << passo;
        const QImage naTela = tela->grabWindow(lista->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage doZero = lista->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(naTela.size(), doZero.size());
        EXPECT_TRUE(naTela == doZero) << "the list differs from a fresh drawing at step " << passo << " in "
                                      << qPrintable(QDebug::toString(ondeDiferem(naTela, doZero)));
    }
}

namespace {
// Rows as a chat builds them: the text sits some levels of layout deep inside its row.
QWidget* corpoAninhado(QWidget* conteudo) {
    QWidget* dentro = conteudo;
    for (int nivel = 0; nivel < 3; ++nivel) {
        auto* caixa = new QWidget;
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(nivel * 4, 2, 6, 2);
        coluna->setSpacing(0);
        coluna->addWidget(dentro);
        dentro = caixa;
    }
    return dentro;
}

// A page around the list, inside a window, as the chat screen places it.
struct ListaNaPagina {
    QWidget janela;
    QWidget* pagina = new QWidget;
    ListaDeMensagens* lista = new ListaDeMensagens;
    QHash<QString, QPointer<markdown::VistaMarkdown>> vistas;
    QHash<QString, QString> textos;
    bool preso = true;

    explicit ListaNaPagina(const QSize& tamanho) {
        auto* fora = new QVBoxLayout(&janela);
        fora->setContentsMargins(0, 0, 0, 0);
        fora->addWidget(pagina);
        auto* dentro = new QVBoxLayout(pagina);
        dentro->setContentsMargins(0, 8, 0, 0);
        dentro->addWidget(lista);
        lista->definirEspacamento(6);
        lista->definirMargens(QMargins(10, 10, 10, 10));
        lista->definirFundo(tema::atual().cores().fundo);
        lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        lista->definirPresoAoFim([this] { return preso; });
        lista->definirConstrutor([this](int i) {
            const QString id = lista->chaves().at(i);
            auto* vista = new markdown::VistaMarkdown(textos.value(id, u"Linha "_s + id),
                                                      markdown::EstiloDoMarkdown::daDensidade(false), {});
            vistas.insert(id, vista);
            auto* linha = new MensagemViva(id, corpoAninhado(vista));
            linha->construir(id, [] {});
            return linha;
        });
        QStringList chaves;
        for (int i = 0; i < 14; ++i)
            chaves << u"m"_s + QString::number(i);
        lista->definirChaves(chaves);
        janela.resize(tamanho);
        janela.show();
        QCoreApplication::processEvents();
        lista->rolarParaOFim();
        QCoreApplication::sendPostedEvents();
    }
    // The live row's text grows, as a reveal step does, and its pass runs in this turn.
    void crescer(const QString& id, const QString& texto) {
        textos[id] = texto;
        markdown::VistaMarkdown* v = vistas.value(id);
        v->redefinir(texto, markdown::EstiloDoMarkdown::daDensidade(false));
        lista->agendarDisposicao(v, true);
        QCoreApplication::sendPostedEvents();
    }
};
} // namespace

// A growing live row several layouts deep: each step is one pass of the list, no layout
// request reaches the list, its view, the page or the window, and the row is resized only when
// its text takes another line. Kept at the end, the list then draws what a list built afresh at
// the same scroll draws, in both themes; scrolled up, the view stays where the person left it.
TEST(ListaQueCresce, ALiveRowAsksNothingAboveTheListAndDrawsAsAFreshList) {
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
        tema::aplicar(modo, 1.0);
        apoio::refazerObjetosDaJanela();
        const QSize tamanho(520, 420);
        {
            ListaNaPagina p(tamanho);
            ListaDeMensagens* lista = p.lista;
            EventosDeGeometria acima;
            for (QObject* o : {static_cast<QObject*>(&p.janela), static_cast<QObject*>(p.pagina),
                               static_cast<QObject*>(lista), static_cast<QObject*>(lista->viewport())})
                o->installEventFilter(&acima);
            EventosDeGeometria linhas;
            for (MensagemViva* l : lista->construidas())
                l->installEventFilter(&linhas);
            MensagemViva* viva = lista->linha(u"m13"_s);
            ASSERT_TRUE(viva);
            QString texto = u"Linha m13"_s;
            int linhasNovas = 0;
            for (int passo = 0; passo < 40; ++passo) {
                const int passes = lista->disposicoes();
                const int altura = viva->height();
                const int redimensionada = linhas.redimensionados.value(viva);
                texto += passo % 9 == 8 ? u"\n\nNovo parágrafo"_s : u" palavra"_s;
                p.crescer(u"m13"_s, texto);
                EXPECT_EQ(lista->disposicoes(), passes + 1) << "step " << passo;
                EXPECT_EQ(linhas.redimensionados.value(viva) - redimensionada, viva->height() != altura ? 1 : 0)
                    << "step " << passo;
                if (viva->height() != altura) ++linhasNovas;
                EXPECT_EQ(lista->verticalScrollBar()->value(), lista->verticalScrollBar()->maximum());
                EXPECT_EQ(viva->geometry().bottom() + 1 + 10, lista->viewport()->height());
            }
            EXPECT_GE(linhasNovas, 4) << "the text took several new lines";
            EXPECT_EQ(acima.totalDe(acima.pedidos), 0);
            EXPECT_EQ(acima.totalDe(acima.redimensionados), 0);
            for (auto it = linhas.redimensionados.cbegin(); it != linhas.redimensionados.cend(); ++it)
                if (it.key() != viva) EXPECT_EQ(it.value(), 0) << "a row above was resized";

            QTest::qWait(20);
            const QImage crescida = lista->viewport()->grab().toImage();
            ListaNaPagina fresca(tamanho);
            fresca.textos = p.textos;
            fresca.lista->definirChaves({});
            QStringList chaves;
            for (int i = 0; i < 14; ++i)
                chaves << u"m"_s + QString::number(i);
            fresca.lista->definirChaves(chaves);
            fresca.lista->rolarParaOFim();
            QTest::qWait(20);
            // The same rows in the same places (the fresh list counts rows it has not built
            // with their estimate, so its scroll bar may say another value) and the same pixels.
            for (MensagemViva* l : lista->construidas())
                if (l->isVisible() && l->geometry().intersects(lista->viewport()->rect())) {
                    MensagemViva* outra = fresca.lista->linha(l->idDaLinha());
                    ASSERT_TRUE(outra) << qPrintable(l->idDaLinha());
                    EXPECT_EQ(outra->geometry(), l->geometry()) << qPrintable(l->idDaLinha());
                }
            EXPECT_EQ(crescida, fresca.lista->viewport()->grab().toImage());
            apoio::salvarCaptura(lista, modo == tema::Modo::claro ? u"lista_que_cresce_claro"_s
                                                                    : u"lista_que_cresce_escuro"_s);

            // Scrolled up to read, growing and a narrower window leave the line read in place.
            p.preso = false;
            lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->value() - 200);
            QCoreApplication::sendPostedEvents();
            MensagemViva* lida = lista->linha(u"m10"_s);
            ASSERT_TRUE(lida);
            const int topo = lida->y();
            for (int passo = 0; passo < 12; ++passo) {
                texto += u" palavra"_s;
                p.crescer(u"m13"_s, texto);
                EXPECT_EQ(lida->y(), topo) << "step " << passo;
            }
            p.janela.resize(tamanho.width() - 60, tamanho.height());
            QCoreApplication::sendPostedEvents();
            EXPECT_NEAR(lida->y(), topo, 40);
            p.preso = true;
            lista->rolarParaOFim();
            texto += u" palavra"_s;
            p.crescer(u"m13"_s, texto);
            EXPECT_EQ(lista->verticalScrollBar()->value(), lista->verticalScrollBar()->maximum());
        }
        apoio::refazerObjetosDaJanela();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {
// A wrapped text that counts how often its height for a width is asked.
class AlturaContada : public QLabel {
public:
    mutable int perguntas = 0;
    int heightForWidth(int largura) const override {
        ++perguntas;
        return QLabel::heightForWidth(largura);
    }
};
} // namespace

// A row whose content asks again for its size is measured alone: when its height holds no pass
// is made and no other row is asked; when it changes, one pass places it and the rows under it.
TEST_F(ListaPreguicosa, ARowAskingForItsSizeAgainIsMeasuredAloneAndLaidOutOnlyWhenItsHeightChanged) {
    QHash<QString, QPointer<AlturaContada>> rotulos;
    lista->definirConstrutor([&](int i) {
        const QString id = lista->chaves().at(i);
        auto* texto = new AlturaContada;
        texto->setWordWrap(true);
        texto->setText(u"Texto da linha "_s + id);
        rotulos.insert(id, texto);
        return new MensagemViva(id, texto);
    });
    definir(6);
    lista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista.get()));
    lista->rolarParaOFim();
    fimDoQuadro();
    struct Caso {
        const char* nome;
        QString texto;
        bool cresce;
    };
    const QList<Caso> casos = {
        {"same height", u"Texto da linha m2 (editado)"_s, false},
        {"one more line", u"Texto da linha m2\nsegunda linha\nterceira linha"_s, true},
        {"back to one line", u"Texto da linha m2"_s, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        MensagemViva* linha = lista->linha(u"m2"_s);
        ASSERT_TRUE(linha);
        const int altura = linha->height();
        const int passes = lista->disposicoes();
        for (const QPointer<AlturaContada>& r : std::as_const(rotulos))
            if (r) r->perguntas = 0;
        rotulos.value(u"m2"_s)->setText(caso.texto);
        // The row's request is handled first; the pass it asks for comes after it.
        fimDoQuadro();
        fimDoQuadro();
        EXPECT_EQ(lista->disposicoes() - passes, caso.cresce ? 1 : 0);
        EXPECT_EQ(linha->height() != altura, caso.cresce);
        EXPECT_EQ(linha->height(), rotulos.value(u"m2"_s)->heightForWidth(linha->width()));
        if (!caso.cresce)
            for (auto it = rotulos.cbegin(); it != rotulos.cend(); ++it)
                if (it.value() && it.key() != u"m2"_s) EXPECT_EQ(it.value()->perguntas, 0) << qPrintable(it.key());
        // Every row sits under the one before it.
        const QList<MensagemViva*> construidas = lista->construidas();
        for (qsizetype i = 1; i < construidas.size(); ++i)
            EXPECT_EQ(construidas.at(i)->y(), construidas.at(i - 1)->geometry().bottom() + 1);
    }
}
