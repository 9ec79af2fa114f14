#include "main/raiz.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "data/store.h"
#include "main/objetos_da_janela.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/chat_page.h"
#include "ui/conta/cartao_provedor.h"
#include "ui/conta/onboarding_page.h"
#include "ui/conta/seletor_de_provedor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class RaizTest : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerObjetosDaJanela();
    }

    std::unique_ptr<ParlatroDoDid> raizPrincipal() {
        auto r = std::make_unique<ParlatroDoDid>(ConfigDaRaiz{{}, true, std::nullopt, 1.0, u"0.1.0"_qs});
        r->resize(1100, 720);
        return r;
    }
};

void configurarProvedor() {
    apoio::preferir(u"providers"_qs, u"[{\"id\":\"p1\"}]"_qs);
    AppState::instance().recarregar();
}

} // namespace

// The window root's work area reads the central state's open conversation, its code flag and
// ZU mode at each use: the project and terminal panels only in code mode outside ZU, and the
// layout kept under the conversation open at the time.
TEST_F(RaizTest, TheWorkAreaReadsTheOpenConversationAndItsModes) {
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    EXPECT_FALSE(area.painelPermitido(Painel::terminal)) << "nothing open";
    const struct {
        const char* caso;
        bool codigo, zu, permitido;
    } casos[] = {
        {"code", true, false, true},
        {"code in ZU", true, true, false},
        {"chat", false, false, false},
    };
    for (const auto& c : casos) {
        Conversation conversa(u"c-area"_qs, u"Área"_qs, {}, {}, 1, 1, {});
        conversa.codigo = c.codigo;
        conversa.zu = c.zu;
        AppState::instance().conversaAberta().mudarAtual(conversa);
        EXPECT_EQ(area.painelPermitido(Painel::terminal), c.permitido) << c.caso;
        EXPECT_TRUE(area.painelPermitido(Painel::resumo)) << c.caso;
    }
    EXPECT_FALSE(area.layoutDe(u"c-area"_qs));
    area.abrirPainelEm(Painel::resumo);
    ASSERT_TRUE(area.layoutDe(u"c-area"_qs));
    EXPECT_TRUE(area.layoutDe(u"c-area"_qs)->painel);
}

TEST_F(RaizTest, HomeIsOnboardingUntilAProviderExistsThenTheChatPage) {
    auto raiz = raizPrincipal();
    EXPECT_NE(qobject_cast<OnboardingPage*>(raiz->navegador()->widget(0)), nullptr);
    raiz->show();
    apoio::salvarCaptura(raiz.get(), u"raiz_principal_boasvindas_claro"_qs);

    configurarProvedor();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(qobject_cast<ChatPage*>(raiz->navegador()->widget(0)), nullptr);
    EXPECT_TRUE(raiz->aparencia().configurado);
}

TEST_F(RaizTest, SkippingTheWelcomeAlsoMakesTheChatPageHome) {
    apoio::preferir(u"pula_boasvindas"_qs, true);
    auto raiz = raizPrincipal();
    EXPECT_NE(qobject_cast<ChatPage*>(raiz->navegador()->widget(0)), nullptr);
}

TEST_F(RaizTest, RebuildsOnlyWhenTheAppearanceChanges) {
    auto raiz = raizPrincipal();
    const int antes = raiz->reconstrucoes();
    Q_EMIT AppState::instance().mudou();
    EXPECT_EQ(raiz->reconstrucoes(), antes);

    apoio::preferir(u"theme"_qs, u"dark"_qs);
    AppState::instance().recarregar();
    EXPECT_EQ(raiz->reconstrucoes(), antes + 1);
    EXPECT_EQ(raiz->aparencia().modo, tema::Modo::escuro);
    EXPECT_TRUE(tema::atual().escuro());

    configurarProvedor();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    raiz->show();
    apoio::salvarCaptura(raiz.get(), u"raiz_principal_chat_escuro"_qs);
    apoio::preferir(u"theme"_qs, std::nullopt);
    AppState::instance().recarregar();
}

// The main window's root hands the settings hub its theme: a choice there goes through the
// central state, and the window takes the new theme at once and keeps it in the preferences.
TEST_F(RaizTest, TheSettingsHubsThemeChoiceReachesTheWindow) {
    settings_page::opcaoDeTema() = {};
    auto raiz = raizPrincipal();
    const settings_page::OpcaoDeTema& opcao = settings_page::opcaoDeTema();
    ASSERT_TRUE(opcao.atual && opcao.trocar);
    EXPECT_EQ(opcao.atual(), u"system"_qs);
    apoio::aguardar(opcao.trocar(u"dark"_qs));
    QCoreApplication::processEvents();
    EXPECT_EQ(raiz->aparencia().modo, tema::Modo::escuro);
    EXPECT_TRUE(tema::atual().escuro());
    EXPECT_EQ(servicos::store().modoDoTema(), u"dark"_qs);
    EXPECT_EQ(opcao.atual(), u"dark"_qs);
    apoio::aguardar(opcao.trocar(u"light"_qs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tema::atual().escuro());
    apoio::aguardar(opcao.trocar(u"system"_qs));
}

TEST_F(RaizTest, TextScalesAreClamped) {
    struct Caso {
        double dado, esperado;
    };
    for (const Caso c : {Caso{5, 3.0}, {0.2, 0.5}, {1.0, 1.0}, {3.0, 3.0}, {0.5, 0.5}})
        EXPECT_DOUBLE_EQ(ParlatroDoDid::escalaDaJanelaDeMensagens(c.dado), c.esperado) << c.dado;
    EXPECT_DOUBLE_EQ(ParlatroDoDid::escalaDasPaginas(1.0, 2.0), 1.3);
    EXPECT_DOUBLE_EQ(ParlatroDoDid::escalaDasPaginas(1.0, 0.8), 1.0);
    EXPECT_DOUBLE_EQ(ParlatroDoDid::escalaDasPaginas(1.2, 1.0), 1.2);

    ParlatroDoDid mensagens(
        ConfigDaRaiz{[] { return new QWidget; }, false, tema::Modo::escuro, 5, u"0.1.0"_qs});
    EXPECT_DOUBLE_EQ(mensagens.aparencia().escala, 3.0);
    EXPECT_TRUE(mensagens.aparencia().configurado);
    EXPECT_EQ(mensagens.findChild<LumoraTitleBar*>(), nullptr);
}

TEST_F(RaizTest, FrameShortcutsRunTheirActions) {
    configurarProvedor();
    auto raiz = raizPrincipal();
    raiz->show();
    QApplication::setActiveWindow(raiz.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(raiz.get()));
    Navegador* nav = raiz->navegador();

    // A wide window opens the settings inside the layout, beside the chat's place.
    QTest::keyClick(raiz.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"ajustes");
    EXPECT_EQ(nav->count(), 1);
    auto* palco = raiz->findChild<PalcoDasTelas*>();
    ASSERT_TRUE(palco && palco->area());
    auto* ajustes = palco->area()->findChild<SettingsPage*>();
    ASSERT_NE(ajustes, nullptr);
    EXPECT_EQ(ajustes->secao(), u"conta");
    apoio::salvarCaptura(raiz.get(), u"raiz_ajustes"_qs);

    QTest::keyClick(raiz.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(nav->count(), 1);

    auto* chat = qobject_cast<ChatPage*>(nav->paginaAtual());
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->lateral()->isVisible());
    QTest::keyClick(raiz.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(chat->lateral()->isVisible());
    QTest::keyClick(raiz.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(chat->lateral()->isVisible());

    // The new chat's settings writes are joined by one more and end with the test: a write
    // waiting for the file wakes on its own short timer.
    apoio::aguardar(servicos::store().setActiveConversation(std::nullopt));
    QTest::qWait(20);
}

// Ctrl+Q quits wherever the focus is in the main window: in the content, in a panel laid over
// the window (a child of the window beside the frame, as every dialog panel is), and nowhere
// once the focused field of a closed panel is gone.
TEST_F(RaizTest, CtrlQQuitsWhereverTheFocusIsInTheWindow) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* conteudo = new QLineEdit;
    int saidas = 0;
    AcoesDaMoldura acoes;
    acoes.sair = [&] { ++saidas; };
    auto* moldura = new MolduraDesktopLumora(conteudo, acoes);
    coluna->addWidget(moldura);
    janela.resize(900, 600);
    janela.show();
    QApplication::setActiveWindow(&janela);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    const auto ctrlQ = [&](QWidget* alvo) {
        const int antes = saidas;
        QTest::keyClick(alvo, Qt::Key_Q, Qt::ControlModifier);
        return saidas == antes + 1;
    };

    conteudo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), conteudo);
    EXPECT_TRUE(ctrlQ(conteudo)) << "focus in the content";

    auto* painel = new QWidget(&janela);
    painel->setGeometry(100, 100, 400, 200);
    auto* campo = new QLineEdit(painel);
    painel->show();
    campo->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), campo);
    EXPECT_TRUE(ctrlQ(campo)) << "focus in a panel over the window";

    delete painel;
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ctrlQ(&janela)) << "no focus after the panel closed";
}

TEST_F(RaizTest, BackFromAPageOpenedInTheSettingsReturnsToTheSettingsInOneClick) {
    configurarProvedor();
    auto raiz = raizPrincipal();
    raiz->show();
    QApplication::setActiveWindow(raiz.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(raiz.get()));
    Navegador* nav = raiz->navegador();
    auto* barra = raiz->findChild<LumoraTitleBar*>();
    ASSERT_NE(barra, nullptr);
    for (const char* botao : {"abrirPersonalidade", "abrirImportacao"}) {
        SCOPED_TRACE(botao);
        QTest::keyClick(raiz.get(), Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
        auto* palco = raiz->findChild<PalcoDasTelas*>();
        ASSERT_TRUE(palco && palco->area());
        auto* abrir = palco->area()->findChild<QPushButton*>(QString::fromLatin1(botao));
        ASSERT_NE(abrir, nullptr);
        QTest::mouseClick(abrir, Qt::LeftButton);
        ASSERT_EQ(nav->count(), 2);
        ASSERT_TRUE(barra->botaoVoltar()->isEnabled());
        QTest::mouseClick(barra->botaoVoltar(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(nav->count(), 1);
        ASSERT_TRUE(servicos_ui::telasNoLayout().atual()) << "the settings are still open under it";
        EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"ajustes");
        EXPECT_TRUE(palco->area()->findChild<SettingsPage*>()->isVisible());
        // One more click leaves the settings for the chat.
        QTest::mouseClick(barra->botaoVoltar(), Qt::LeftButton);
        EXPECT_TRUE(apoio::girarAte([] { return !servicos_ui::telasNoLayout().atual(); }));
    }
    // The Help menu offers no report page that cannot take a report.
    QStringList ajuda;
    for (const SecaoDoMenu& secao : barra->secoesVisiveis().value(3))
        for (const ItemDoMenu& item : secao.itens)
            ajuda << item.valor.toString();
    EXPECT_EQ(ajuda, QStringList{u"sobre"_qs});
    apoio::aguardar(servicos::store().setActiveConversation(std::nullopt));
    QTest::qWait(20);
}

TEST_F(RaizTest, FloatingAndMessagesWindowsHaveNoFrame) {
    ParlatroDoDid flutuante(
        ConfigDaRaiz{[] { return new ChatPage(true); }, false, std::nullopt, 1.0, u"0.1.0"_qs});
    EXPECT_EQ(flutuante.findChild<LumoraTitleBar*>(), nullptr);
    auto principal = raizPrincipal();
    EXPECT_NE(principal->findChild<LumoraTitleBar*>(), nullptr);
}

TEST_F(RaizTest, AboutDialogShowsIconVersionAndTagline) {
    auto raiz = raizPrincipal();
    QWidget* sobre = raiz::dialogoSobre(u"0.1.0"_qs, raiz.get());
    sobre->show();
    QStringList textos;
    for (auto* l : sobre->findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains(u"v0.1.0"_qs));
    EXPECT_TRUE(textos.contains(u"Seu espaço de conversa, código e ferramentas de IA."_qs));
    apoio::salvarCaptura(sobre, u"raiz_sobre"_qs);
    sobre->close();
}

TEST_F(RaizTest, APressNearTheBottomIsAPressAndOnlyTheEdgeResizes) {
    // The frameless window resizes from its 6-pixel edges. The screen position of a press is
    // not trusted for that: a window manager that placed the window can leave Qt's idea of the
    // window's place tens of pixels off, and the welcome screen's last button (56 pixels above
    // the bottom of a 720-pixel window) started a resize instead of opening the picker.
    auto raiz = raizPrincipal();
    raiz->setWindowFlag(Qt::FramelessWindowHint, true);
    raiz->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(raiz.get()));
    auto* chave = raiz->findChild<QPushButton*>(u"escolherProvedor"_qs);
    ASSERT_NE(chave, nullptr);
    const QPoint local = chave->rect().center();
    const int folga = raiz->height() - chave->mapTo(raiz.get(), local).y();
    ASSERT_GT(folga, 6) << "the button is not on the edge itself";
    const QPointF errado = QPointF(chave->mapToGlobal(local)) + QPointF(0, folga - 2);
    QMouseEvent aperto(QEvent::MouseButtonPress, local, local, errado, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent soltura(QEvent::MouseButtonRelease, local, local, errado, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(chave, &aperto);
    QApplication::sendEvent(chave, &soltura);
    EXPECT_TRUE(apoio::girarAte([&] { return raiz->findChild<SeletorDeProvedor*>() != nullptr; }, 5'000))
        << "the press on the button did not open the provider picker";
    for (auto* s : raiz->findChildren<SeletorDeProvedor*>())
        s->reject();

    // A press within the bottom edge goes to the resize, whatever the widget under it.
    struct Espiao : QObject {
        int apertos = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++apertos;
            return false;
        }
    } espiao;
    auto* pagina = raiz->findChild<OnboardingPage*>();
    ASSERT_NE(pagina, nullptr);
    pagina->installEventFilter(&espiao);
    for (const int acima : {2, 20}) {
        const QPoint ponto = pagina->mapFrom(raiz.get(), QPoint(raiz->width() / 2, raiz->height() - acima));
        QMouseEvent borda(QEvent::MouseButtonPress, ponto, ponto, QPointF(pagina->mapToGlobal(ponto)),
                          Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(pagina, &borda);
    }
    EXPECT_EQ(espiao.apertos, 1) << "only the press 20 pixels above the bottom reaches the page";
}

// The settings hub, reached from the rail on the default window and with Ctrl+, on the smallest
// one the program allows: every row keeps the height it asks for (no link cut to half, no combo
// drawn as a line, the provider card whole) and the page scrolls down to its last link.
TEST_F(RaizTest, TheSettingsHubKeepsEveryRowWholeAndScrollsAtTheSmallestAndDefaultSize) {
    configurarProvedor();
    for (const bool escuro : {false, true})
        for (const QSize tamanho : {QSize(1100, 720), QSize(480, 360)}) {
            SCOPED_TRACE(std::to_string(tamanho.width()) + (escuro ? " dark" : " light"));
            apoio::preferir(u"theme"_qs, escuro ? u"dark"_qs : u"light"_qs);
            AppState::instance().recarregar();
            // In a window like the program's own: its smallest size is set, so the content does
            // not stretch the window to fit.
            QWidget janela;
            janela.setMinimumSize(480, 360);
            auto* coluna = new QVBoxLayout(&janela);
            coluna->setContentsMargins(0, 0, 0, 0);
            auto* raiz = raizPrincipal().release();
            coluna->addWidget(raiz);
            janela.resize(tamanho);
            janela.show();
            QApplication::setActiveWindow(&janela);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
            QCoreApplication::processEvents();
            ASSERT_EQ(janela.size(), tamanho);
            // A person's way in: the rail's gear where the rail is shown, else the shortcut.
            auto* engrenagem = raiz->findChild<QAbstractButton*>(u"trilho-ajustes"_qs);
            if (engrenagem && engrenagem->isVisible())
                QTest::mouseClick(engrenagem, Qt::LeftButton);
            else
                QTest::keyClick(raiz, Qt::Key_Comma, Qt::ControlModifier);
            SettingsPage* hub = nullptr;
            ASSERT_TRUE(apoio::girarAte([&] {
                for (SettingsPage* p : raiz->findChildren<SettingsPage*>())
                    if (p->isVisible()) hub = p;
                return hub != nullptr;
            }));
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QStringList esmagados;
            for (QWidget* w : hub->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(hub) || w->isWindow()) continue;
                const bool linha = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                   qobject_cast<CartaoDeProvedor*>(w) || qobject_cast<QLabel*>(w);
                if (!linha) continue;
                const int pedida =
                    w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
                if (w->height() < pedida)
                    esmagados << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() +
                                     u' ' + QString::number(w->height()) + u'/' + QString::number(pedida);
            }
            EXPECT_TRUE(esmagados.isEmpty()) << esmagados.join(u", "_qs).toStdString();
            EXPECT_GE(hub->findChildren<CartaoDeProvedor*>().size(), 1);
            const QString tom = escuro ? u"escuro"_qs : u"claro"_qs;
            apoio::salvarCaptura(raiz, u"raiz_ajustes_%1_%2"_qs.arg(tamanho.width()).arg(tom));
            auto* rolagem = hub->findChild<QScrollArea*>(u"ajustes-rolagem"_qs);
            ASSERT_NE(rolagem, nullptr);
            // Down to the last of the maker's documents.
            rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            auto* ultimo = hub->findChild<QPushButton*>(u"ajustes-legal/termos"_qs);
            ASSERT_NE(ultimo, nullptr);
            const QRect noVisor(ultimo->mapTo(rolagem->viewport(), QPoint(0, 0)), ultimo->size());
            EXPECT_TRUE(rolagem->viewport()->rect().contains(noVisor))
                << "the last link is reached by scrolling";
            apoio::salvarCaptura(raiz, u"raiz_ajustes_%1_%2_fim"_qs.arg(tamanho.width()).arg(tom));
            servicos_ui::telasNoLayout().fechar();
        }
    apoio::preferir(u"theme"_qs, std::nullopt);
    AppState::instance().recarregar();
}
