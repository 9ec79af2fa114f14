/*
 * Opens section menus and dropdowns in real windows, sends them synthetic mouse events and checks
 * the answer, the placement and what reaches the widgets behind. Opening returns a coroutine task;
 * guardar awaits it and writes the answer into a Resultado, while the test goes on to act on the
 * open menu and then spins the event loop until fim is set. A Resultado is held by reference, so a
 * test has to see fim before it leaves scope. The placement rule itself is tested without windows,
 * through geometriaDoDropdown.
 */
#include "ui/base/menu_com_secoes.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Records the right-clicks it receives.
class Alvo : public QWidget {
public:
    using QWidget::QWidget;
    // Counts right presses, not releases, so one full right click adds 1. The position kept beside
    // it is in this widget's own coordinates.
    int direitos = 0;
    QPoint ultimo;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            ++direitos;
            ultimo = e->position().toPoint();
        }
    }
};

// An empty valor is a real answer, given when the menu closes without a choice, so fim is what
// tells "answered nothing" from "still open".
struct Resultado {
    std::optional<QVariant> valor;
    bool fim = false;
};

// The task is taken by value so that it lives in this coroutine's frame while suspended. The body
// runs at once up to the co_await, and fim is set last, so whoever sees it true can read valor.
QCoro::Task<> guardar(QCoro::Task<std::optional<QVariant>> t, Resultado& r) {
    r.valor = co_await std::move(t);
    r.fim = true;
}

// Covers a titled section with no items, a titled one with two items and an untitled one with a
// single item. Shown in full that makes one title row and three item rows, the 4 the first test
// counts.
QList<SecaoDoMenu> secoes() {
    SecaoDoMenu vazia{u"Sem itens"_qs, {}};
    SecaoDoMenu a{
        u"Conversa"_qs,
        {ItemDoMenu{u"Renomear"_qs, u"editar"_qs, u"rename"_qs, false, std::nullopt, std::nullopt,
                    u"Ctrl+R"_qs},
         ItemDoMenu{u"Fixar"_qs, u"fixar"_qs, u"pin"_qs, false, true, u"item-fixar"_qs, std::nullopt}}};
    SecaoDoMenu b{std::nullopt,
                  {ItemDoMenu{u"Apagar conversa"_qs, u"lixeira"_qs, u"delete"_qs, true, std::nullopt,
                              u"item-apagar"_qs, std::nullopt}}};
    return {vazia, a, b};
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(800, 600);
        alvo = new Alvo(janela.get());
        // The target spans x 500 to 699 and y 300 to 499, well away from the point (100, 100)
        // where abrir opens the menu, so a click on it lies outside the card.
        alvo->setGeometry(500, 300, 200, 200);
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    }
    void TearDown() override {
        janela.reset();
        // Objects released with deleteLater wait for an event loop. Delivering those deletions
        // here keeps leftovers of one test from living into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MenuAberto* aberto() const { return janela->findChild<MenuAberto*>(); }
    // A press or release where a person would make it: on the widget under that point.
    void mouse(bool pressiona, Qt::MouseButton botao, QPoint naJanela) {
        // childAt gives null where only the window itself lies under the point. The lookup is done
        // anew for the release, because the press before it may have closed the menu and uncovered
        // another widget.
        QWidget* alvoDoClique = janela->childAt(naJanela);
        if (!alvoDoClique) alvoDoClique = janela.get();
        const QPoint local = alvoDoClique->mapFrom(janela.get(), naJanela);
        if (pressiona)
            QTest::mousePress(alvoDoClique, botao, {}, local);
        else
            QTest::mouseRelease(alvoDoClique, botao, {}, local);
    }
    void abrir(Resultado& r) {
        // The menu takes a global position, hence mapToGlobal. It must exist as soon as guardar
        // returns, with no event loop turn between; a failed ASSERT_TRUE here leaves only this
        // helper, not the calling test.
        auto t = menuComSecoes(janela.get(), janela->mapToGlobal(QPoint(100, 100)), secoes());
        guardar(std::move(t), r);
        ASSERT_TRUE(aberto());
    }
    std::unique_ptr<QWidget> janela;
    Alvo* alvo = nullptr;
};

} // namespace

TEST_F(MenuTest, EmptySectionsAreNotShownAndAnItemAnswersItsValue) {
    Resultado r;
    abrir(r);
    QWidget* cartao = aberto()->cartao();
    const auto titulos = cartao->findChildren<QLabel*>(u"titulo-da-secao"_qs);
    ASSERT_EQ(titulos.size(), 1);
    EXPECT_EQ(titulos.first()->text(), u"Conversa");
    EXPECT_EQ(largura::itensDoMenuAbertoParaTeste().size(), 4) << "title row and three items";
    apoio::salvarCaptura(janela.get(), u"menu_com_secoes_claro"_qs);

    QWidget* apagar = cartao->findChild<QWidget*>(u"item-apagar"_qs);
    ASSERT_TRUE(apagar);
    QTest::mouseClick(apagar, Qt::LeftButton);
    // The answer arrives through the event loop, so the test spins until the coroutine has
    // finished instead of reading r right after the click.
    ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
    EXPECT_EQ(r.valor, QVariant(u"delete"_qs));
    EXPECT_TRUE(largura::itensDoMenuAbertoParaTeste().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(alvo->direitos, 0);

    tema::aplicar(tema::Modo::escuro, 1.0);
    Resultado escuro;
    abrir(escuro);
    apoio::salvarCaptura(janela.get(), u"menu_com_secoes_escuro"_qs);
    aberto()->fechar();
    // The coroutine still refers to escuro after fechar, so it has to end before that variable
    // goes away.
    ASSERT_TRUE(apoio::girarAte([&] { return escuro.fim; }));
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(MenuTest, RightClickOutsideClosesTheMenuAndIsDeliveredAgainThere) {
    Resultado r;
    abrir(r);
    // In the target's coordinates this is (560 - 500, 360 - 300) = (60, 60), the position the
    // repeated click must carry.
    const QPoint noAlvo(560, 360);
    mouse(true, Qt::RightButton, noAlvo);
    mouse(false, Qt::RightButton, noAlvo);
    ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
    EXPECT_EQ(r.valor, std::nullopt);
    // The repeated click comes separately from the menu's answer, so it gets a wait of its own.
    ASSERT_TRUE(apoio::girarAte([&] { return alvo->direitos == 1; }));
    EXPECT_EQ(alvo->ultimo, QPoint(60, 60));
    EXPECT_EQ(aberto(), nullptr);
}

TEST_F(MenuTest, RightClickNearTheRowsCountsAsInsideAndLeftClickOutsideRedeliversNothing) {
    Resultado r;
    abrir(r);
    const QRect cartao = aberto()->cartao()->geometry();
    // 10 px right of the rows: inside by the 16 px margin.
    const QPoint perto(cartao.right() + 10, cartao.center().y());
    mouse(true, Qt::RightButton, perto);
    mouse(false, Qt::RightButton, perto);
    // Nothing is expected to happen, so there is no condition to wait for. The second round
    // delivers events that the first one may have posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(r.fim);
    ASSERT_TRUE(aberto());

    mouse(true, Qt::LeftButton, QPoint(560, 360));
    mouse(false, Qt::LeftButton, QPoint(560, 360));
    ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
    EXPECT_EQ(r.valor, std::nullopt);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(alvo->direitos, 0);
}

TEST_F(MenuTest, MenuUnderAControlAnswersNothingWhenEverySectionIsEmpty) {
    // With no item to show, the task must finish by itself; a menu waiting for a click would keep
    // aguardar from returning.
    const QList<SecaoDoMenu> vazias{SecaoDoMenu{u"A"_qs, {}}, SecaoDoMenu{std::nullopt, {}}};
    EXPECT_EQ(apoio::aguardar(menuNoControle(alvo, vazias)), std::nullopt);
    EXPECT_EQ(aberto(), nullptr);
}

TEST(Dropdown, OpensBelowOrAboveAndStaysInsideTheWindow) {
    using largura::geometriaDoDropdown;
    const QSize janela(1000, 800);
    // Anchor 20 high; T = 8, B = 792.
    const struct {
        const char* nome;
        QRect ancora;
        QSize tamanho;
        int largura;
        bool abaixo;
        bool fixado;
    } casos[] = {
        // below: 792 - aBottom - 6 = 150 -> aBottom 636; above: aTop - 8 - 6 = 300 -> aTop 314
        {"150 abaixo e 300 acima abre acima", QRect(10, 314, 100, 322), janela, 400, false, false},
        {"180 abaixo abre abaixo mesmo com mais acima", QRect(10, 586, 100, 20), janela, 400, true, false},
        {"mais espaço abaixo", QRect(10, 40, 100, 20), janela, 400, true, false},
        {"menos de 96 dos dois lados", QRect(10, 60, 100, 120), QSize(400, 250), 400, true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The first two rows bracket the switch: 150 below with 300 above opens above, while 180
        // below opens below although 586 - 8 - 6 = 572 lie above. In the last row the window's
        // limit is 250 - 8 = 242, leaving 242 - 180 - 6 = 56 below and 60 - 14 = 46 above, so it
        // is pinned.
        const auto g = geometriaDoDropdown(c.ancora, c.tamanho, {}, 0, c.largura, 480);
        EXPECT_EQ(g.abaixo, c.abaixo);
        EXPECT_EQ(g.fixadoNoTopo, c.fixado);
    }
    const auto acima = geometriaDoDropdown(QRect(10, 314, 100, 322), janela, {}, 0, 400, 480);
    EXPECT_EQ(acima.alturaLimite, 300);
    EXPECT_EQ(acima.retangulo(200), QRect(10, 314 - 6 - 200, 400, 200)) << "ends 6 above the anchor";
    const auto abaixo = geometriaDoDropdown(QRect(10, 586, 100, 20), janela, {}, 0, 400, 480);
    // The anchor ends at 586 + 20 = 606 and the gap is 6, giving 612. Asking for a height of 1000
    // does not move the top.
    EXPECT_EQ(abaixo.retangulo(1000).top(), 612);
    EXPECT_EQ(abaixo.alturaLimite, 180);
    const auto fixado = geometriaDoDropdown(QRect(10, 60, 100, 120), QSize(400, 250), {}, 0, 400, 480);
    EXPECT_EQ(fixado.topo, 8);
    // Pinned, it may use the window's whole height less 8 at each end: 250 - 16 = 234.
    EXPECT_EQ(fixado.alturaLimite, 234);

    // A content that cannot shrink below 300 goes where 300 fit, and is pinned to the top
    // with the whole height when no side has them; a content that can shrink keeps the rule.
    const auto cabeAcima = geometriaDoDropdown(QRect(10, 586, 100, 20), janela, {}, 0, 400, 480, 300);
    EXPECT_FALSE(cabeAcima.abaixo) << "180 below do not hold 300";
    EXPECT_FALSE(cabeAcima.fixadoNoTopo);
    EXPECT_GE(cabeAcima.alturaLimite, 300);
    // The anchor fills y 150 to 800: above it 150 - 14 = 136 remain and below it nothing. Neither
    // holds 300, so the content gets the full height, where 320 fits.
    const auto telaToda = geometriaDoDropdown(QRect(0, 150, 1000, 650), janela, {}, 0, 370, 410, 300);
    EXPECT_TRUE(telaToda.fixadoNoTopo);
    EXPECT_EQ(telaToda.topo, 8);
    EXPECT_EQ(telaToda.retangulo(320).height(), 320);
    EXPECT_EQ(geometriaDoDropdown(QRect(0, 150, 1000, 650), janela, {}, 0, 370, 410, 0).alturaLimite, 136)
        << "without a minimum, the old rule: the larger side";
    const auto cabeAbaixo = geometriaDoDropdown(QRect(10, 40, 100, 20), janela, {}, 0, 400, 480, 300);
    EXPECT_TRUE(cabeAbaixo.abaixo);
    EXPECT_FALSE(cabeAbaixo.fixadoNoTopo);

    // 400 wide in a window 300 wide: 284 wide, 8 from the left.
    const auto estreito = geometriaDoDropdown(QRect(50, 40, 30, 20), QSize(300, 800), {}, 0, 400, 480);
    EXPECT_EQ(estreito.largura, 284);
    EXPECT_EQ(estreito.esquerda, 8);
    // Near the right edge it moves left to stay 8 inside.
    EXPECT_EQ(geometriaDoDropdown(QRect(900, 40, 30, 20), janela, {}, 0, 420, 590).esquerda, 1000 - 420 - 8);
}

TEST(Dropdown, ClosesWithAValueOrByAClickOutside) {
    QWidget janela;
    janela.resize(900, 700);
    auto* botao = new QWidget(&janela);
    botao->setGeometry(100, 100, 80, 30);
    janela.show();
    for (const bool escolhe : {true, false}) {
        Resultado r;
        // The callback builds the content for the dropdown passed to it. The last two arguments
        // are the same pair of width and height that geometriaDoDropdown takes before its optional
        // minimum.
        auto t = largura::abrirDropdown(
            botao,
            [](largura::Dropdown& d) -> QWidget* {
                auto* l = new QLabel(u"conteúdo"_qs);
                l->setMinimumHeight(120);
                Q_UNUSED(d)
                return l;
            },
            420, 590);
        guardar(std::move(t), r);
        largura::Dropdown* d = largura::dropdownAberto(&janela);
        ASSERT_TRUE(d);
        // The control ends at 100 + 30 = 130, plus the gap of 6. Its left edge is kept because 100
        // + 420 fits in the 900 px window.
        EXPECT_EQ(d->moldura()->geometry().top(), 136) << "6 under the control";
        EXPECT_EQ(d->moldura()->geometry().left(), 100);
        if (escolhe)
            d->fechar(u"ok"_qs);
        else
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(800, 650));
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
        EXPECT_EQ(r.valor, escolhe ? std::optional<QVariant>(u"ok"_qs) : std::nullopt);
    }
}

// A menu opened from a control at the right end of a narrow window stays inside it, the
// whole card drawn: the card's left edge moves left by what its drawn size needs.
TEST(MenuNaBorda, AMenuUnderAControlAtTheRightEdgeStaysInsideTheWindow) {
    // Long items, and short ones whose card is held at its minimum width.
    const QList<QStringList> menus{
        {u"Renomear"_qs, u"Fixar"_qs, u"Nova conversa lateral"_qs, u"Compartilhar"_qs,
         u"Pontos de restauração da conversa"_qs, u"Mensagens fixadas"_qs},
        {u"Rename"_qs, u"Pin"_qs, u"Share"_qs}};
    for (const bool escuro : {false, true})
        for (const QStringList& rotulos : menus) {
        SCOPED_TRACE(rotulos.first().toStdString());
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        janela.resize(480, 720);
        auto* botao = new QWidget(&janela);
        // Leaves 8 px to the right of the control: it starts at 438 and ends at 472 of 480, so a
        // menu aligned with its left edge would not fit.
        botao->setGeometry(480 - 8 - 34, 40, 34, 34);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        SecaoDoMenu s{std::nullopt, {}};
        for (const QString& rotulo : rotulos)
            s.itens << ItemDoMenu{rotulo, u"editar"_qs, rotulo};
        Resultado r;
        guardar(menuNoControle(botao, {s}), r);
        auto* aberto = janela.findChild<MenuAberto*>();
        ASSERT_NE(aberto, nullptr);
        // Lets pending layout work run before the card's geometry is read.
        QCoreApplication::processEvents();
        const QRect cartao = aberto->cartao()->geometry();
        EXPECT_GE(cartao.left(), 0);
        // QRect::right() is the last column inside the rectangle, so in a 480 px window the limit
        // is 479.
        EXPECT_LE(cartao.right(), janela.width() - 1) << "the card runs past the window's right edge";
        // Staying inside must come from moving the card, not from shrinking it below what its
        // content needs.
        EXPECT_GE(cartao.width(), aberto->cartao()->minimumSizeHint().width()) << "the card is squeezed";
        apoio::salvarCaptura(&janela, u"menu_na_borda_480_%1_%2"_qs.arg(rotulos.size()).arg(
                                          escuro ? u"escuro"_qs : u"claro"_qs));
        aberto->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
