// The settings hub's account entry for a guest, its links to the maker's documents, its
// provider cards and its way to the connections (the workspaces centre embedded).

#include "ui/ajustes/conexoes_page.h"
#include "apoio/idioma_de_teste.h"
#include "ui/ajustes/settings_page.h"
#include "ui/ia_local/servidor_local_painel.h"
#include "ui/permissoes/permissoes_page.h"

#include "apoio/captura.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores_apoio.h"
#include "core/app_state/servicos.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/provedores/atualizacao_provedores.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/conexoes/conexoes_page.h"
#include "ui/conta/atualizar_provedor.h"
#include "ui/conta/cartao_provedor.h"
#include "ui/conta/conta_page.h"
#include "ui/conta/pagina_legal.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The account entry and the legal links share one hub, so each part has to bring the navigator
// back to that hub before the next part can click on it.
TEST(SettingsPage, AGuestCanCreateAnAccountAndTheDocumentsOpenAsLegalPages) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    Navegador nav;
    auto* hub = new SettingsPage(u"conta"_s);
    nav.definirInicio(hub);
    nav.resize(900, 800);
    nav.show();

    QTest::mouseClick(hub->findChild<QPushButton*>(u"ajustes-criar-conta"_s), Qt::LeftButton);
    ContaPage* conta = nullptr;
    // The predicate also stores what it finds: conta stays null while no panel is open, and once
    // the wait succeeds it points at the account page inside the panel. The assertion stops the
    // test on a timeout, so the lines below never use a null page.
    ASSERT_TRUE(apoio::girarAte([&] {
        largura::Painel* p = largura::painelAberto(&nav);
        conta = p ? p->findChild<ContaPage*>() : nullptr;
        return conta != nullptr;
    }));
    // The entry must open the page already in its account creation state, not at the sign-in one.
    EXPECT_TRUE(conta->criando());
    QTest::mouseClick(conta->findChild<QAbstractButton*>(u"entrar-fechar"_s), Qt::LeftButton);
    // The panel has to be gone before the loop starts, because the legal buttons clicked next
    // belong to the hub underneath it.
    ASSERT_TRUE(apoio::girarAte([&] { return largura::painelAberto(&nav) == nullptr; }));

    // Each path serves twice: as the end of the button's object name and as the expected path of
    // the address. "/termos" finds the button "ajustes-legal/termos" and expects a page whose
    // address has the path "/termos/".
    for (const char* caminho : {"/quem-somos", "/funcionalidades", "/privacidade", "/termos"}) {
        SCOPED_TRACE(caminho);
        auto* b = hub->findChild<QPushButton*>(u"ajustes-legal"_s + QString::fromLatin1(caminho));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        auto* pagina = qobject_cast<PaginaLegal*>(nav.paginaAtual());
        ASSERT_NE(pagina, nullptr);
        EXPECT_EQ(pagina->titulo, b->text());
        // Only the path is compared, with the slash that closes it, so the check does not depend
        // on the host of the documents.
        EXPECT_EQ(QUrl(pagina->endereco).path(), QString::fromLatin1(caminho) + u'/');
        pagina->fechar();
        // Without this wait the next turn could click while the previous legal page is still the
        // current one, and then read that page as if it were the new one.
        ASSERT_TRUE(apoio::girarAte([&] { return nav.paginaAtual() == hub; }));
    }
    apoio::raizNova();
}

// "Conexões" in the settings opens the connections page, where the workspaces centre is
// embedded: its heading, no title bar of its own, and the one list of places.
TEST(SettingsPage, TheConnectionsButtonOpensTheWorkspacesCentreEmbedded) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    {
        // The inner block destroys the navigator before the closing raizNova() replaces the root.
        Navegador nav;
        auto* hub = new SettingsPage(u"conta"_s);
        nav.definirInicio(hub);
        nav.resize(1200, 800);
        nav.show();
        auto* botao = hub->findChild<QPushButton*>(u"abrirConexoes"_s);
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), u"Lugares, servidores SSH, Obsidian e extensão do navegador");
        QTest::mouseClick(botao, Qt::LeftButton);
        // The current page is read right after the click, with no wait, so the hub has to push the
        // page within the click itself. The cast gives null when another kind of page is on top.
        auto* pagina = qobject_cast<ConexoesPage*>(nav.paginaAtual());
        ASSERT_NE(pagina, nullptr);
        ASSERT_NE(pagina->central(), nullptr);
        // The heading gets a wait of its own, since the page may be current before the embedded
        // centre has built its contents.
        ASSERT_TRUE(apoio::girarAte([&] { return pagina->findChild<QLabel*>(u"conexoes-cabeca"_s) != nullptr; }));
        EXPECT_EQ(pagina->findChild<QLabel*>(u"conexoes-cabeca"_s)->text(), u"Conexões");
        // A missing back button is what tells the embedded form from the standalone page: the
        // surrounding page already offers the way back.
        EXPECT_EQ(pagina->findChild<QWidget*>(u"conexoes-voltar"_s), nullptr);
        EXPECT_EQ(pagina->findChildren<ListaDeConexoes*>().size(), 1);
        EXPECT_TRUE(pagina->central()->lista()->isVisible());
    }
    apoio::raizNova();
}

// The hub opens the long tasks page with every control (not the follow-only page of the rail).
TEST(SettingsPage, TheLongTasksButtonOpensThePageWithItsControls) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    {
        Navegador nav;
        auto* hub = new SettingsPage(u"conta"_s);
        nav.definirInicio(hub);
        nav.resize(1200, 800);
        nav.show();
        auto* botao = hub->findChild<QPushButton*>(u"abrirTarefasLongas"_s);
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), u"Tarefas longas");
        QTest::mouseClick(botao, Qt::LeftButton);
        auto* pagina = qobject_cast<TarefasLongasPage*>(nav.paginaAtual());
        ASSERT_NE(pagina, nullptr);
        // False here means the page was opened to be controlled, not merely followed.
        EXPECT_FALSE(pagina->acompanhar());
    }
    apoio::raizNova();
}

// The hub lists the permissions page where a person looks for it, and that page says the
// terminal doors govern the person's own terminals too.
TEST(SettingsPage, ThePermissionsEntryOpensThePageThatGovernsTheTerminals) {
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    // Two themes by two languages make four passes, each with a navigator and a hub of its own.
    // The language is set before the hub is built, because a hub takes its words when it is
    // constructed.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const char* codigo : {"pt", "en"}) {
            Idioma::aplicar(QString::fromLatin1(codigo));
            SCOPED_TRACE(std::string(codigo) + (escuro ? " dark" : " light"));
            Navegador nav;
            auto* hub = new SettingsPage(u"conta"_s);
            nav.definirInicio(hub);
            nav.resize(1100, 900);
            nav.show();
            auto* botao = hub->findChild<QPushButton*>(u"abrirPermissoes"_s);
            ASSERT_NE(botao, nullptr);
            EXPECT_TRUE(botao->isVisible());
            // The Portuguese phrase is the key of the translation, so one expectation holds for
            // both languages.
            EXPECT_EQ(botao->text(), idioma::t(u"Permissões da IA e dos terminais"_s));
            const QString tom = escuro ? u"escuro"_s : u"claro"_s;
            // Pending layout and show events run first, so that the capture holds the finished
            // window. The file name carries the language and the tone, as in
            // ajustes_permissoes_hub_pt_claro.
            QCoreApplication::processEvents();
            apoio::salvarCaptura(&nav,
                                 u"ajustes_permissoes_hub_%1_%2"_s.arg(QString::fromLatin1(codigo), tom));
            QTest::mouseClick(botao, Qt::LeftButton);
            auto* pagina = qobject_cast<PermissoesPage*>(nav.paginaAtual());
            ASSERT_NE(pagina, nullptr);
            // Both terminal capabilities, the local one and the one over SSH, need a selector on
            // the page the hub opens.
            for (Capacidade c : {Capacidade::terminalLocal, Capacidade::terminalSsh})
                EXPECT_NE(pagina->seletorDe(c), nullptr);
            auto* nota = pagina->findChild<QLabel*>(u"nota-dos-terminais"_s);
            ASSERT_NE(nota, nullptr);
            EXPECT_TRUE(nota->isVisible());
            // The note has to name the SSH terminal with the same translated words the key gives,
            // so changing the wording in one place alone shows up here.
            EXPECT_TRUE(nota->text().contains(idioma::t(u"Terminal por SSH"_s)))
                << nota->text().toStdString();
            QCoreApplication::processEvents();
            // An empty list means that no text is cut. The second call builds the failure message
            // and runs only when the check fails.
            EXPECT_TRUE(apoio::cortados(pagina).isEmpty())
                << apoio::cortados(pagina).join(u", "_s).toStdString();
            apoio::salvarCaptura(&nav,
                                 u"ajustes_permissoes_pagina_%1_%2"_s.arg(QString::fromLatin1(codigo), tom));
        }
    }
    // Language and theme belong to the whole process, and other tests here compare with literal
    // Portuguese words, so both are put back before leaving.
    apoio::refazerIdioma();
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::raizNova();
}

// The cards are those of the providers the page was given, drawn again when that service
// changes; the profile in use follows the open conversation. The central state's own
// providers are another service: their change leaves the cards as they are.
TEST(SettingsPage, TheCardsFollowTheirProvidersAndTheOpenConversation) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    AppState& raiz = apoio::raizNova();
    // Builds a profile from its id alone: "a" becomes the provider named "Provedor a". The address
    // is on the loopback interface, so no profile names an outside host.
    auto perfil = [](const char* id) {
        ProviderProfile p;
        p.id = QString::fromLatin1(id);
        p.name = u"Provedor "_s + p.id;
        p.baseUrl = u"http://127.0.0.1:9/v1"_s;
        return p;
    };
    // The host is declared before the service that receives it, and the service before the page.
    // They are destroyed in the reverse order, so the page goes first and never outlives its
    // providers.
    estado_teste::AnfitriaoDosProvedoresDeTeste anfitriao;
    Provedores proprios(anfitriao);
    proprios.definirProvedores({perfil("a"), perfil("b")});
    // The page gets its own provider service but the root's session, open conversation and
    // settings. This mix lets the test change one provider service and watch whether the page
    // reacts to the other.
    SettingsPage pagina(u"provedores"_s, proprios, raiz.sessaoDaConta(), raiz.conversaAberta(),
                        raiz.ajustes());
    // Lists the ids of the cards now on the page. Cards replaced through deleteLater() remain
    // children until their deferred deletion is delivered, so those events are sent first;
    // otherwise old and new cards would be counted together. Sorting keeps the comparison free of
    // the drawing order.
    const auto cartoes = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList ids;
        for (const CartaoDeProvedor* c : pagina.findChildren<CartaoDeProvedor*>())
            ids << c->perfil().id;
        ids.sort();
        return ids;
    };
    // Lists the cards that carry the in-use mark. It does not deliver deferred deletions, so after
    // a redraw cartoes() has to run before it, or a replaced card could still be counted.
    const auto emUso = [&] {
        QStringList ids;
        for (const CartaoDeProvedor* c : pagina.findChildren<CartaoDeProvedor*>())
            if (c->findChild<QWidget*>(u"emUso"_s)) ids << c->perfil().id;
        return ids;
    };
    EXPECT_EQ(cartoes(), (QStringList{u"a"_s, u"b"_s}));
    // No conversation has been opened yet, and the mark falls on "a", the first of the two
    // profiles.
    EXPECT_EQ(emUso(), QStringList{u"a"_s});

    // This changes the root's service, not the one the page was given: "c" must not appear among
    // the cards.
    raiz.provedores().definirProvedores({perfil("c")});
    EXPECT_EQ(cartoes(), (QStringList{u"a"_s, u"b"_s}));

    proprios.definirProvedores({perfil("a"), perfil("b"), perfil("d")});
    EXPECT_EQ(cartoes(), (QStringList{u"a"_s, u"b"_s, u"d"_s}));

    // The third argument is the provider's id, so opening this conversation has to move the mark
    // from "a" to "b".
    const Conversation conversa(u"c1"_s, u"Conversa"_s, u"b"_s, u"m"_s, 1'000, 1'000, QString());
    // The host is updated before mudarAtual() announces the change, so whatever is redrawn on the
    // announcement finds the same conversation on both sides.
    anfitriao.aberta = conversa;
    raiz.conversaAberta().mudarAtual(conversa, {});
    // Called only to deliver the deferred deletions before emUso() looks at the cards; its result
    // is not needed.
    cartoes();
    EXPECT_EQ(emUso(), QStringList{u"b"_s});

    // The house provider shows the engines of the open conversation's mode: opening a coding
    // conversation draws its chips again although no profile changed.
    ProviderProfile casa = perfil("casa");
    // The builtin flag makes this the house provider. It carries two models, and the chips below
    // must show just the one that suits the mode of the open conversation.
    casa.builtin = true;
    casa.models = {u"Lumora"_s, u"Tesku"_s};
    proprios.definirProvedores({perfil("a"), casa});
    // Collects the tooltips of the chips on the house card. Chips are recognised by an object name
    // that starts with "ficha", and the other cards are skipped by the profile's id. Replaced
    // widgets are cleared first, as in cartoes().
    const auto fichasDaCasa = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList vistas;
        for (const CartaoDeProvedor* c : pagina.findChildren<CartaoDeProvedor*>())
            if (c->perfil().id == u"casa"_s)
                for (const QLabel* l : c->findChildren<QLabel*>())
                    if (l->objectName().startsWith(u"ficha"_s)) vistas << l->toolTip();
        return vistas;
    };
    // The conversation already names the model "Tesku", yet outside the coding mode the card must
    // show "Lumora": the chips follow the mode and not the conversation's model.
    Conversation codigo(u"c2"_s, u"Código"_s, u"casa"_s, u"Tesku"_s, 2'000, 2'000, QString());
    anfitriao.aberta = codigo;
    raiz.conversaAberta().mudarAtual(codigo, {});
    EXPECT_EQ(fichasDaCasa(), QStringList{u"Lumora"_s});
    codigo.codigo = true;
    // The id stays "c2" and the profiles stay the same; only the coding flag differs. A page that
    // redrew just on a new id or a changed profile would keep showing "Lumora" here.
    anfitriao.aberta = codigo;
    raiz.conversaAberta().mudarAtual(codigo, {});
    EXPECT_EQ(fichasDaCasa(), QStringList{u"Tesku"_s});
    apoio::raizNova();
}

TEST(SettingsPage, TheProvidersSectionOpensWithTheUpdatesRowBoundToTheUpdater) {
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    AppState& raiz = apoio::raizNova();
    AtualizadorDeProvedores& atualizador = servicos::atualizadorDeProvedores();
    SettingsPage pagina(u"provedores"_s, raiz.provedores(), raiz.sessaoDaConta(), raiz.conversaAberta(),
                        raiz.ajustes());
    const QList<LinhaAtualizarProvedores*> linhas = pagina.findChildren<LinhaAtualizarProvedores*>();
    // Everything below uses linhas.first(), so the test stops here when the row is missing or
    // doubled.
    ASSERT_EQ(linhas.size(), 1);
    // Right under the section's title.
    QLayout* coluna = linhas.first()->parentWidget()->layout();
    ASSERT_NE(coluna, nullptr);
    const int indice = coluna->indexOf(linhas.first());
    // indexOf() gives -1 when the row is not an item of this layout, and 0 when nothing stands
    // above it. Both are rejected, which keeps the index minus one valid on the next line.
    ASSERT_GT(indice, 0);
    auto* titulo = qobject_cast<QLabel*>(coluna->itemAt(indice - 1)->widget());
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), u"Provedores"_s);
    // It follows the updater.
    EXPECT_EQ(linhas.first()->resumo(), atualizador.resumo());
    // Changed on the updater and not on the row: the row has to show the new state at once, since
    // there is no wait before the check.
    atualizador.definirAutomatico(false);
    EXPECT_FALSE(linhas.first()->resumo().automatico);
    apoio::raizNova();
}

// The links to the maker's documents keep their whole words, in every language, from the
// narrowest window to a wide one: a row that does not fit wraps.
TEST(SettingsPage, TheDocumentLinksAreWholeAtEveryWidth) {
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    // Two themes, four languages and two widths make sixteen windows, each built from scratch so
    // that no layout is carried over from another language or width.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const char* codigo : {"pt", "en", "es", "ja"}) {
            Idioma::aplicar(QString::fromLatin1(codigo));
            // Inside this loop the name is the window's width and hides the namespace of the same
            // name.
            for (const int largura : {480, 1100}) {
                SCOPED_TRACE(std::string(codigo) + " " + std::to_string(largura));
                Navegador nav;
                auto* hub = new SettingsPage(u"conta"_s);
                nav.definirInicio(hub);
                nav.resize(largura, 900);
                nav.show();
                // The sizes measured below are final only after the pending layout events have
                // run.
                QCoreApplication::processEvents();
                const QList<QPushButton*> links = hub->findChildren<QPushButton*>(
                    QRegularExpression(u"^ajustes-legal/"_s));
                // The count guards the loop below, which would pass without checking anything if
                // the name pattern matched no button.
                ASSERT_EQ(links.size(), 4);
                for (QPushButton* b : links) {
                    // A button narrower than its size hint has no room for its whole text.
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
                    // Maps the button's right edge into the hub's coordinates. In a hub 480 wide,
                    // a button starting at 300 and 200 wide would end at 500 and fail, although
                    // its own text is whole.
                    EXPECT_LE(b->mapTo(hub, QPoint(b->width(), 0)).x(), hub->width())
                        << b->text().toStdString() << " runs past the page";
                }
                // The measurements run for all four languages; only Portuguese and English are
                // also captured.
                if (QString::fromLatin1(codigo) == u"pt"_s || QString::fromLatin1(codigo) == u"en"_s)
                    apoio::salvarCaptura(&nav, u"ajustes_%1_%2_%3"_s.arg(QString::fromLatin1(codigo))
                                                   .arg(largura)
                                                   .arg(escuro ? u"escuro"_s : u"claro"_s));
            }
        }
    }
    apoio::refazerIdioma();
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::raizNova();
}

// The hub offers the theme and the language the preferences already hold: it opens on the
// stored ones, and a choice goes to the central state's theme (the root follows it) and to the
// language preference, which a hub built afterwards speaks and shows.
TEST(SettingsPage, TheAppearanceOffersTheStoredThemeAndLanguage) {
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    Idioma::iniciar(servicos::store().preferenciaDeIdioma());
    // This pair is shared by every hub: the first function reads the theme's mode, the second
    // changes it. It has to be set before the hub is built, because a hub built without it has no
    // theme selector at all.
    settings_page::opcaoDeTema() = {
        [] { return AppState::instance().modoDoTema(); },
        [](QString modo) { return AppState::instance().definirTema(std::move(modo)); }};
    // The change is waited for, so the hub built next already finds "dark" stored.
    apoio::aguardar(AppState::instance().definirTema(u"dark"_s));
    {
        Navegador nav;
        auto* hub = new SettingsPage(u"conta"_s);
        nav.definirInicio(hub);
        nav.resize(900, 1000);
        nav.show();
        QCoreApplication::processEvents();
        QComboBox* temaEscolhido = hub->seletorDeTema();
        QComboBox* idiomaEscolhido = hub->seletorDeIdioma();
        ASSERT_TRUE(temaEscolhido && idiomaEscolhido);
        // The data holds the stored code and the text holds the word for the person, so "dark" is
        // shown as "Escuro".
        EXPECT_EQ(temaEscolhido->currentData().toString(), u"dark"_s);
        EXPECT_EQ(temaEscolhido->currentText(), u"Escuro"_s);
        EXPECT_EQ(idiomaEscolhido->currentData().toString(), QString()) << "the device's language by default";
        EXPECT_EQ(idiomaEscolhido->count(), 5);

        // Choosing again what is in use writes nothing.
        QSignalSpy mudou(&AppState::instance(), &AppState::mudou);
        // QComboBox emits activated() for a person's choice and not for setCurrentIndex(), so the
        // test emits it by hand. Here the index is the one already in use.
        Q_EMIT temaEscolhido->activated(temaEscolhido->currentIndex());
        QCoreApplication::processEvents();
        EXPECT_EQ(mudou.count(), 0);
        const int claro = temaEscolhido->findData(u"light"_s);
        // The index moves first and the signal follows, the state a real choice would leave: the
        // selector already shows the light entry when the hub handles it.
        temaEscolhido->setCurrentIndex(claro);
        Q_EMIT temaEscolhido->activated(claro);
        // The choice is saved by a task, so the store is polled before the state is compared with
        // it.
        ASSERT_TRUE(apoio::girarAte([] { return servicos::store().modoDoTema() == u"light"_s; }));
        EXPECT_EQ(AppState::instance().modoDoTema(), u"light"_s);
        // At least one signal is asked for, not an exact number, because one choice may notify
        // more than once.
        EXPECT_TRUE(apoio::girarAte([&] { return mudou.count() >= 1; })) << "the root hears of it";

        auto* nota = hub->findChild<QLabel*>(u"ajustes-idioma-nota"_s);
        ASSERT_TRUE(nota);
        // The note stays hidden until the language is changed. It matters on the hub that is
        // already open, which was built with the words of the earlier language.
        EXPECT_FALSE(nota->isVisible());
        const int ingles = idiomaEscolhido->findData(u"en"_s);
        EXPECT_EQ(idiomaEscolhido->itemText(ingles), u"English"_s);
        idiomaEscolhido->setCurrentIndex(ingles);
        Q_EMIT idiomaEscolhido->activated(ingles);
        ASSERT_TRUE(apoio::girarAte([] { return Idioma::codigo() == u"en"_s; }));
        // Read without a further wait: by the time the new language is in force, the preference
        // must already be stored.
        EXPECT_EQ(servicos::store().idioma(), u"en"_s);
        EXPECT_TRUE(nota->isVisible());
    }
    // A hub built now speaks the new language and shows what is stored.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        Navegador nav;
        auto* hub = new SettingsPage(u"conta"_s);
        nav.definirInicio(hub);
        nav.resize(900, 1000);
        nav.show();
        QCoreApplication::processEvents();
        // The theme drawn in this loop is set straight on the interface, while the stored
        // preference is still "light". The selector must therefore say "Light" in the dark pass
        // too.
        EXPECT_EQ(hub->seletorDeTema()->currentText(), u"Light"_s);
        EXPECT_EQ(hub->seletorDeIdioma()->currentText(), u"English"_s);
        EXPECT_EQ(hub->seletorDeIdioma()->itemText(0), u"Follow the device"_s);
        QStringList titulos;
        // These headings are looked for by their text among all the labels, so the check holds
        // wherever the hub places them.
        for (QLabel* l : hub->findChildren<QLabel*>())
            titulos << l->text();
        EXPECT_TRUE(titulos.contains(u"Appearance"_s));
        EXPECT_TRUE(titulos.contains(u"Theme"_s));
        EXPECT_TRUE(titulos.contains(u"Language"_s));
        EXPECT_TRUE(apoio::cortados(hub).isEmpty()) << apoio::cortados(hub).join(u"; "_s).toStdString();
        apoio::salvarCaptura(&nav, escuro ? u"ajustes_aparencia_escuro"_s : u"ajustes_aparencia_claro"_s);
    }
    // Without a way to change the theme the hub offers none; the language stays.
    settings_page::opcaoDeTema() = {};
    {
        // Built only after the shared pair was emptied, since the hub decides at construction. The
        // selector has to be absent, both from the accessor and from the widget tree, not merely
        // disabled.
        SettingsPage hub(u"conta"_s);
        EXPECT_EQ(hub.seletorDeTema(), nullptr);
        EXPECT_FALSE(hub.findChild<QComboBox*>(u"ajustes-tema"_s));
        EXPECT_TRUE(hub.seletorDeIdioma());
    }
    // English was stored by this test, so the preference itself is reset, and waited for, before
    // the language in force is rebuilt.
    apoio::aguardar(Idioma::trocar(QString()));
    apoio::refazerIdioma();
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::raizNova();
}

// The local API server's panel is reached from the hub, light and dark.
TEST(SettingsPage, TheLocalServerEntryOpensItsPanel) {
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        SCOPED_TRACE(escuro ? "dark" : "light");
        // Declared inside the loop, so each theme gets a new hub and a new panel instead of one
        // repainted.
        Navegador nav;
        auto* hub = new SettingsPage(u"conta"_s);
        nav.definirInicio(hub);
        nav.resize(1100, 900);
        nav.show();
        auto* botao = hub->findChild<QPushButton*>(u"abrirServidorLocal"_s);
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), idioma::t(u"Servidor local"_s));
        QTest::mouseClick(botao, Qt::LeftButton);
        auto* painel = qobject_cast<ServidorLocalPainel*>(nav.paginaAtual());
        ASSERT_NE(painel, nullptr);
        QCoreApplication::processEvents();
        auto* porta = painel->findChild<QLineEdit*>(u"servidor-porta"_s);
        ASSERT_NE(porta, nullptr);
        EXPECT_TRUE(porta->isEnabled());
        // The panel must show a complete address as soon as it opens, before anything is typed
        // into the port field.
        EXPECT_EQ(painel->findChild<QLabel*>(u"servidor-base"_s)->text(), u"http://127.0.0.1:1234/v1"_s);
        apoio::salvarCaptura(&nav,
                             escuro ? u"ajustes_servidor_local_escuro"_s : u"ajustes_servidor_local_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::raizNova();
}
