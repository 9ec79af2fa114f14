/*
 * Runs the title bar in a real window above a page navigator, with actions that only record their
 * names, so a test can read which commands ran and in what order. The back button is enabled by
 * pages pushed on the navigator, by a screen opened in the layout and by dialogs or panels over
 * the window. executar runs a command by its value: it calls a host action, edits the remembered
 * text field or changes the window. Theme and open screens belong to the whole program, so the
 * fixture resets them before and after each test. Two tests outside the fixture supply their own
 * menu opener, to make it fail or to see which sections it receives.
 */
#include "ui/base/lumora_title_bar.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Builds the bar as a host would, with one page in the navigator. The window has to go in
// TearDown, while chamadas still exists: the bar's actions write to it, and as the last member it
// would be destroyed before janela.
class BarraTest : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerTelasNoLayout();
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 320);
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        AcoesDaMoldura acoes;
        acoes.novoChat = [this] { chamadas << u"novo"_qs; };
        acoes.voltar = [this] { chamadas << u"voltar"_qs; };
        acoes.ajustes = [this] { chamadas << u"ajustes"_qs; };
        acoes.relatar = [this] { chamadas << u"relatar"_qs; };
        acoes.sobre = [this] { chamadas << u"sobre"_qs; };
        acoes.sair = [this] { chamadas << u"sair"_qs; };
        // The bar gets a pointer to the same object that observes nav below; this link is how a
        // pushed page reaches the back button.
        acoes.paginas = &paginas;
        barra = new LumoraTitleBar(acoes, nullptr, {.comandos = comandos});
        coluna->addWidget(barra);
        nav = new Navegador(nullptr, false);
        nav->definirInicio(new QLabel(u"início"_qs));
        coluna->addWidget(nav, 1);
        paginas.observar(nav);
    }
    void TearDown() override {
        janela.reset();
        // Nothing observed any more: no application-wide filter left behind.
        paginas.observar(nullptr);
        apoio::refazerTelasNoLayout();
        // deleteLater only queues a deletion. Sending those events now destroys the leftover
        // widgets here instead of during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    NavegacaoDaBarraDesktop paginas;
    // The bar's own commands, fresh for each case.
    ComandosDaBarraDesktop comandos;
    std::unique_ptr<QWidget> janela;
    // barra and nav belong to the window through its layout, so these are plain pointers that
    // TearDown does not delete.
    LumoraTitleBar* barra = nullptr;
    Navegador* nav = nullptr;
    QStringList chamadas;
};

} // namespace

TEST_F(BarraTest, BackFollowsThePagesAndTheOpenScreenForwardNever) {
    EXPECT_EQ(paginas.contagem(), 1);
    EXPECT_FALSE(barra->botaoVoltar()->isEnabled());
    EXPECT_FALSE(barra->botaoAvancar()->isEnabled());
    nav->empurrar(new QLabel(u"página"_qs));
    EXPECT_TRUE(barra->botaoVoltar()->isEnabled());
    nav->voltar();
    EXPECT_FALSE(barra->botaoVoltar()->isEnabled());
    // The navigator is back at its start page here, so the open screen alone has to enable the
    // button.
    servicos_ui::telasNoLayout().abrir({u"ajustes"_qs, [] { return new QLabel; }, DestinoDoTrilho::ajustes});
    EXPECT_TRUE(barra->botaoVoltar()->isEnabled());
    EXPECT_FALSE(barra->botaoAvancar()->isEnabled());
    janela->show();
    // The click only reports the action, and the recorder closes nothing; the screen is still open
    // until the explicit fechar below.
    QTest::mouseClick(barra->botaoVoltar(), Qt::LeftButton);
    EXPECT_EQ(chamadas, QStringList{u"voltar"_qs});
    servicos_ui::telasNoLayout().fechar();
    EXPECT_FALSE(barra->botaoVoltar()->isEnabled());
}

TEST_F(BarraTest, DialogsPanelsAndMenusOverTheWindowCountAsPagesAndCloseNewestFirst) {
    janela->show();
    NavegacaoDaBarraDesktop& n = paginas;
    ASSERT_EQ(n.contagem(), 1);

    // A dialog over the window counts, and so does a panel opened inside it afterwards.
    auto* dialogo = new QDialog(janela.get());
    dialogo->show();
    EXPECT_EQ(n.contagem(), 2);
    EXPECT_TRUE(barra->botaoVoltar()->isEnabled());
    [[maybe_unused]] auto painel =
        largura::abrirPainel(janela.get(), [](largura::Painel&) { return new QLabel(u"painel"_qs); }, {});
    ASSERT_TRUE(largura::painelAberto(janela.get()));
    EXPECT_EQ(n.contagem(), 3);
    // The count includes the navigator's page, while this list holds only what lies over the
    // window: 3 against 2.
    EXPECT_EQ(n.janelasAbertas().size(), 2);

    // A window that is not over this one, a widget that is not a dialog and a submenu do not.
    QDialog solto;
    solto.show();
    auto* rotulo = new QLabel(u"rótulo"_qs, janela.get());
    rotulo->show();
    QMenu menu(janela.get());
    QMenu* sub = menu.addMenu(u"sub"_qs);
    sub->popup(QPoint(10, 10));
    EXPECT_EQ(n.contagem(), 3);
    sub->close();

    // Back closes the newest first: the panel, then the dialog; then nothing is left.
    EXPECT_TRUE(n.fecharUltimaJanela());
    EXPECT_FALSE(largura::painelAberto(janela.get()));
    EXPECT_EQ(n.contagem(), 2);
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_TRUE(n.fecharUltimaJanela());
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(n.contagem(), 1);
    // False tells the caller that nothing was left over the window, although the page itself still
    // counts as one.
    EXPECT_FALSE(n.fecharUltimaJanela());
    EXPECT_FALSE(barra->botaoVoltar()->isEnabled());

    // A dialog destroyed while shown leaves the count as well.
    auto* outro = new QDialog(janela.get());
    outro->show();
    EXPECT_EQ(n.contagem(), 2);
    delete outro;
    EXPECT_EQ(n.contagem(), 1);
    // Closing only hid this dialog. Deleting it while the window is alive also takes it out of the
    // window's children, so it is not deleted twice.
    delete dialogo;
}

TEST_F(BarraTest, PastePicksTheLastFocusedTextFieldThroughTheEditMenu) {
    auto* campo = new QLineEdit(nav->widget(0));
    auto* botao = new QPushButton(u"outro"_qs, nav->widget(0));
    // Both widgets sit on the page without a layout, so the button is moved down to keep it off
    // the field.
    botao->move(0, 60);
    janela->show();
    QApplication::setActiveWindow(janela.get());
    // Widgets receive keyboard focus only in the active window; without this the bar would have no
    // focus change to remember.
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    campo->setFocus();
    QCoreApplication::processEvents();
    // Focus leaves the field before the menu is used, so the paste below must go to the remembered
    // editor and not to the widget that has focus.
    botao->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->editorLembrado(), campo);
    QApplication::clipboard()->setText(u"colado"_qs);

    QPushButton* editar = barra->tituloDoMenu(1);
    ASSERT_TRUE(editar);
    EXPECT_EQ(editar->text(), u"Editar");
    QTest::mouseClick(editar, Qt::LeftButton);
    auto* menu = janela->findChild<MenuAberto*>();
    ASSERT_TRUE(menu);
    QWidget* colar = menu->findChild<QWidget*>(u"menu-colar"_qs);
    ASSERT_TRUE(colar);
    EXPECT_EQ(colar->findChild<QLabel*>(u"dica"_qs)->text(), u"Ctrl+V");
    apoio::salvarCaptura(janela.get(), u"barra_menu_editar_claro"_qs);
    QTest::mouseClick(colar, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return campo->text() == u"colado"; }));

    // Select all and cut act on the same field.
    barra->executar(u"selecionarTudo"_qs);
    barra->executar(u"recortar"_qs);
    EXPECT_EQ(campo->text(), QString());
    // Undo can restore the text only if paste and cut went through the field's own editing:
    // QLineEdit::setText would have cleared the undo history.
    barra->executar(u"desfazer"_qs);
    EXPECT_EQ(campo->text(), u"colado");
}

TEST_F(BarraTest, MenusShortcutsListToggleAndFullScreen) {
    // Keys are given without Ctrl, and the text adds it: "Shift+Z" reads "Ctrl+Shift+Z", while
    // "F11" stays as it is.
    const struct {
        const char* tecla;
        const char* texto;
    } atalhos[] = {{"N", "Ctrl+N"}, {",", "Ctrl+,"}, {"Shift+Z", "Ctrl+Shift+Z"}, {"F11", "F11"}};
    for (const auto& a : atalhos)
        EXPECT_EQ(LumoraTitleBar::textoDoAtalho(QString::fromLatin1(a.tecla)), QString::fromLatin1(a.texto));

    // The outer index is the menu, the next one its section. A new section draws a divider, so the
    // number of sections is checked as well as the labels.
    const auto menus = LumoraTitleBar::secoesDosMenus();
    ASSERT_EQ(menus.size(), 4);
    QStringList arquivo;
    for (const SecaoDoMenu& s : menus[0])
        for (const ItemDoMenu& i : s.itens)
            arquivo << i.rotulo;
    EXPECT_EQ(arquivo,
              (QStringList{u"Novo chat"_qs, u"Configurações"_qs, u"Fechar janela"_qs, u"Sair do Lumora"_qs}));
    EXPECT_EQ(menus[0].size(), 2) << "a divider before \"Fechar janela\"";
    EXPECT_EQ(menus[0][1].itens.last().dica, u"Ctrl+Q") << "the program quits from its window too";

    for (const char* valor : {"novo", "ajustes", "relatar", "sobre", "sair"})
        barra->executar(QString::fromLatin1(valor));
    EXPECT_EQ(chamadas, (QStringList{u"novo"_qs, u"ajustes"_qs, u"relatar"_qs, u"sobre"_qs, u"sair"_qs}));

    // The list button waits for a page that registers its toggle; the menu item calls it anyway.
    EXPECT_FALSE(barra->botaoLateral()->isEnabled());
    int alternadas = 0;
    barra->executar(u"lateral"_qs);
    EXPECT_EQ(alternadas, 0) << "nobody registered: nothing happens";
    // The toggle is tied to an object that stands for the page. A unique_ptr holds it so that the
    // test can destroy it while it is still registered.
    auto pagina = std::make_unique<QObject>();
    comandos.registrarLateral(pagina.get(), [&] { ++alternadas; });
    EXPECT_TRUE(barra->botaoLateral()->isEnabled());
    barra->executar(u"lateral"_qs);
    barra->botaoLateral()->click();
    // One call through the command and one through the button make 2. The later checks expect the
    // number to stay there, so a toggle that outlived its page would show as 3.
    EXPECT_EQ(alternadas, 2);
    // Another page withdrawing changes nothing; the registered one withdrawing disables it.
    QObject outra;
    comandos.retirarLateral(&outra);
    EXPECT_TRUE(barra->botaoLateral()->isEnabled());
    comandos.retirarLateral(pagina.get());
    EXPECT_FALSE(barra->botaoLateral()->isEnabled());
    barra->executar(u"lateral"_qs);
    EXPECT_EQ(alternadas, 2);
    // A page that goes away without withdrawing leaves no toggle behind.
    comandos.registrarLateral(pagina.get(), [&] { ++alternadas; });
    pagina.reset();
    comandos.alternarLateral();
    EXPECT_EQ(alternadas, 2);

    janela->showFullScreen();
    ASSERT_TRUE(janela->isFullScreen());
    // The window is already in full screen, so the command must take it out again.
    barra->executar(u"telaCheia"_qs);
    EXPECT_FALSE(janela->isFullScreen());
}

TEST_F(BarraTest, TheMaximizeButtonFollowsTheWindowState) {
    janela->show();
    // The bar learns of the window's state through events, so they are delivered before each look
    // at the tooltip.
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->botaoMaximizar()->toolTip(), u"Maximizar");
    janela->setWindowState(Qt::WindowMaximized);
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->botaoMaximizar()->toolTip(), u"Restaurar");
    janela->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->botaoMaximizar()->toolTip(), u"Maximizar");
    // Gone before its window: the window no longer reaches it.
    delete barra;
    janela->setWindowState(Qt::WindowMaximized);
    // There is no expectation here: the check is that the state change gets by without reaching
    // the deleted bar. barra dangles from now on, and TearDown does not touch it.
    QCoreApplication::processEvents();
}

TEST(BarraDeTitulo, AMenuThatFailsToOpenLetsTheMenusOpenAgain) {
    int aberturas = 0;
    AcoesDaMoldura acoes;
    // The co_return makes this lambda a coroutine, so the exception is kept in the task and thrown
    // again where the task is awaited, not at the call.
    acoes.abrirMenu = [&](QWidget*, QList<SecaoDoMenu>) -> QCoro::Task<std::optional<QVariant>> {
        // The first opening fails, the others are dismissed.
        if (++aberturas == 1) throw std::runtime_error("sem janela");
        co_return std::nullopt;
    };
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* barra = new LumoraTitleBar(acoes);
    coluna->addWidget(barra);
    janela.resize(1000, 60);
    janela.show();
    QTest::mouseClick(barra->tituloDoMenu(0), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return aberturas == 1; }));
    QCoreApplication::processEvents();
    // The second opening shows that the failure did not leave the bar blocked, and the third that
    // a dismissed menu frees it too. The counter must read 2 and then 3.
    for (int i = 1; i <= 2; ++i) {
        QTest::mouseClick(barra->tituloDoMenu(i), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return aberturas == 1 + i; })) << "menu " << i << " never opened";
    }
}

TEST(BarraDeTitulo, AMenuItemWithoutItsScreenIsNotOffered) {
    // The host gives no problem-report screen: the Help menu offers "Sobre o Lumora" alone,
    // and the other menus keep every item.
    QList<QList<SecaoDoMenu>> abertos;
    AcoesDaMoldura acoes;
    acoes.novoChat = [] {};
    acoes.ajustes = [] {};
    acoes.sair = [] {};
    acoes.sobre = [] {};
    acoes.abrirMenu = [&](QWidget*, QList<SecaoDoMenu> secoes) -> QCoro::Task<std::optional<QVariant>> {
        abertos << secoes;
        co_return std::nullopt;
    };
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* barra = new LumoraTitleBar(acoes);
    coluna->addWidget(barra);
    janela.resize(1000, 60);
    janela.show();
    // Flattens a menu's sections into the values of its items, so that menus compare without
    // regard to dividers or translated labels.
    const auto valores = [](const QList<SecaoDoMenu>& menu) {
        QStringList r;
        for (const SecaoDoMenu& s : menu)
            for (const ItemDoMenu& i : s.itens)
                r << i.valor.toString();
        return r;
    };
    QTest::mouseClick(barra->tituloDoMenu(3), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 1; }));
    EXPECT_EQ(valores(abertos[0]), QStringList{u"sobre"_qs});
    EXPECT_EQ(abertos[0].size(), 1) << "no empty section";
    // Lets the bar finish with the first menu before the next title is clicked.
    QCoreApplication::processEvents();
    QTest::mouseClick(barra->tituloDoMenu(0), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return abertos.size() == 2; }));
    EXPECT_EQ(valores(abertos[1]),
              (QStringList{u"novo"_qs, u"ajustes"_qs, u"fecharJanela"_qs, u"sair"_qs}));

    // Given the screen, the entry is there.
    acoes.relatar = [] {};
    // The first bar was built before this action was set, so a second one is needed. value(3)
    // gives an empty menu if the index is missing, which fails the comparison instead of reading
    // out of range.
    LumoraTitleBar completa(acoes);
    EXPECT_EQ(valores(completa.secoesVisiveis().value(3)), (QStringList{u"relatar"_qs, u"sobre"_qs}));
}

TEST_F(BarraTest, Screenshots) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        AcoesDaMoldura acoes;
        LumoraTitleBar b(acoes);
        b.resize(1000, LumoraTitleBar::kAltura);
        b.show();
        apoio::salvarCaptura(&b, escuro ? u"barra_superior_escuro"_qs : u"barra_superior_claro"_qs);
        const QStringList cortados = apoio::cortados(&b);
        EXPECT_TRUE(cortados.isEmpty()) << (escuro ? "dark: " : "light: ") << cortados.join(u" | "_qs).toStdString();
        // The menu titles are drawn, not an empty bar.
        for (int i = 0; i < 3; ++i) {
            QWidget* titulo = b.tituloDoMenu(i);
            ASSERT_TRUE(titulo) << i;
            // A blank title would show its background alone, whereas smoothed text adds many
            // shades between ink and background.
            EXPECT_GT(apoio::coresEm(b.grab().toImage(), QRect(titulo->mapTo(&b, QPoint(0, 0)), titulo->size())), 4)
                << i;
        }
    }
}

// The bar lives as long as the window: a theme chosen afterwards redraws its window buttons and
// menu titles in that theme's ink, never dark controls on the dark bar.
TEST_F(BarraTest, AThemeChosenLaterRedrawsTheControlsInItsInk) {
    janela->show();
    // SetUp built the bar in the light theme, so dark comes first: that way both passes are a real
    // change for a bar that already exists.
    for (const bool escuro : {true, false}) {
        SCOPED_TRACE(escuro ? "to dark" : "back to light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QCoreApplication::processEvents();
        const QImage imagem = barra->grab().toImage();
        const QColor fundo = tema::atual().cores().containerMaisBaixo;
        for (const QString& nome : {u"barra-minimizar"_qs, u"barra-maximizar"_qs, u"barra-fechar"_qs,
                                    u"barra-menu-0"_qs, u"barra-menu-1"_qs}) {
            auto* w = barra->findChild<QWidget*>(nome);
            ASSERT_TRUE(w) << nome.toStdString();
            // The image covers the whole bar, so each control's rectangle is converted to the
            // bar's coordinates before its pixels are counted.
            const QRect onde(w->mapTo(barra, QPoint(0, 0)), w->size());
            // Drawn at 4.5 to 1 or more against the bar (the minimise mark is one short line).
            EXPECT_GE(apoio::pixelsVisiveisSobre(imagem, onde, fundo, 4.5), 6) << nome.toStdString();
        }
        if (escuro) apoio::salvarCaptura(barra, u"barra_superior_tema_trocado_escuro"_qs);
    }
}

TEST_F(BarraTest, ShowsNoPortugueseInOtherLanguages) {
    // Spanish shares many of these words with Portuguese; English and Japanese show any row left out.
    for (const char* codigo : {"en", "ja"}) {
        SCOPED_TRACE(codigo);
        // The helper receives a function that builds the widgets, not a finished widget, because
        // labels take their text when they are created.
        const auto sobras = apoio::naoTraduzidos(
            []() -> std::unique_ptr<QWidget> {
                auto w = std::make_unique<QWidget>();
                auto* b = new LumoraTitleBar(AcoesDaMoldura{}, w.get());
                b->resize(1000, LumoraTitleBar::kAltura);
                // The menus' rows are shown too.
                auto* lista = new QWidget(w.get());
                auto* coluna = new QVBoxLayout(lista);
                for (const auto& menu : LumoraTitleBar::secoesDosMenus())
                    for (const SecaoDoMenu& secao : menu)
                        for (const ItemDoMenu& item : secao.itens)
                            coluna->addWidget(new QLabel(item.rotulo));
                lista->move(0, 50);
                w->resize(1000, 800);
                return w;
            },
            QString::fromUtf8(codigo), {u"Lumora"_qs});
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_qs).toStdString();
    }
}
