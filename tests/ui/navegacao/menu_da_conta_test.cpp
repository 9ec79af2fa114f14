/*
 * Checks the drawer's account menu at two levels. The first tests call the functions that turn a
 * reading of the account and the pages a host offers into a list of entries, with no widget
 * involved. The others build a sliding drawer and act on its menu through clicks and object names.
 * The menu shows what the session holds, so those tests set the account and the unread count
 * before they create the drawer, and release it before creating another.
 */
#include "ui/navegacao/menu_da_conta.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/texto/idioma.h"
#include "ui/navegacao/gaveta_apoio.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace gaveta_teste;
using namespace menu_da_conta;

// Offers a page for every key used here, so an entry missing from a list was left out by the
// reading and not by the host.
PaginasDaConta todasAsPaginas() {
    PaginasDaConta p;
    for (const char* k :
         {"conta", "uso", "biblioteca", "habilidades", "avisos", "automacoes", "configuracoes"})
        p.insert(QString::fromLatin1(k), [] { return new QWidget; });
    return p;
}

// Puts label and right-hand text into one string, such as Meus avisos=4, or the label alone when
// there is nothing on the right. One comparison then covers order, labels and figures.
QStringList rotulos(const QList<EntradaDaConta>& entradas) {
    QStringList r;
    for (const EntradaDaConta& e : entradas)
        r << e.rotulo + (e.direita.isEmpty() ? QString() : u'=' + e.direita);
    return r;
}

// Builds an account with as many shortcuts as asked. Each has its index in the title and at the
// end of the address, so a test can tell which one was opened.
ZuAccount contaDe(const QString& papel, const QString& plano, int atalhos) {
    ZuAccount c;
    c.id = u"u1"_qs;
    c.name = u"Ana Souza"_qs;
    c.papel = papel;
    c.plan = plano;
    for (int i = 0; i < atalhos; ++i) {
        ZuAtalho a;
        a.titulo = u"Painel "_qs + QString::number(i);
        a.descricao = u"Abre o painel"_qs;
        a.icone = u"painel"_qs;
        a.url = u"https://exemplo.com/"_qs + QString::number(i);
        c.shortcuts << a;
    }
    return c;
}

TEST(MenuDaContaEntradas, UsageOnlyWithAnAccountServerAndNoticesWithTheirCount) {
    // The two readings differ in the provider, the usage and the unread count: the usage row
    // appears just in the second, and the notices get their number there.
    const struct {
        const char* nome;
        LeituraDaConta l;
        QStringList esperado;
    } casos[] = {
        {"local mode",
         {},
         {u"Conta"_qs, u"Biblioteca"_qs, u"Habilidades"_qs, u"Meus avisos"_qs, u"Automações"_qs,
          u"Configurações=Ctrl+,"_qs}},
        {"the house provider",
         {.naoLidas = 4, .uso = u"12 de 100"_qs, .provedorDaCasa = true},
         {u"Conta"_qs, u"Uso=12 de 100"_qs, u"Biblioteca"_qs, u"Habilidades"_qs, u"Meus avisos=4"_qs,
          u"Automações"_qs, u"Configurações=Ctrl+,"_qs}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rotulos(entradas(c.l, todasAsPaginas())), c.esperado);
    }
    // Index 3 is the notices entry in both calls, because neither reading brings in the usage row
    // that would push it down.
    EXPECT_EQ(entradas({.naoLidas = 4}, todasAsPaginas())[3].icone, u"sinoAtivo");
    EXPECT_EQ(entradas({}, todasAsPaginas())[3].icone, u"sino");
    // A page the host does not offer is left out.
    EXPECT_EQ(rotulos(entradas({}, paginasDoSistema())),
              (QStringList{u"Conta"_qs, u"Habilidades"_qs, u"Automações"_qs, u"Configurações=Ctrl+,"_qs}));
}

TEST(MenuDaContaEntradas, ToolsAreForNonOperatorsWithShortcuts) {
    EXPECT_EQ(menu_da_conta::ferramentas({.conta = contaDe(u""_qs, u""_qs, 2)}).size(), 2);
    // The account has the same two shortcuts as the one above. Being an operator is what empties
    // the list, and without any account there is nothing to list either.
    EXPECT_TRUE(menu_da_conta::ferramentas({.conta = contaDe(u"admin"_qs, u""_qs, 2), .souAdmin = true}).isEmpty());
    EXPECT_TRUE(menu_da_conta::ferramentas({}).isEmpty());
    EXPECT_EQ(iconeDoAtalho(u"eventos"_qs), u"premio");
    // A key that is not known still gets an icon, so a new kind of shortcut does not leave a blank
    // space.
    EXPECT_EQ(iconeDoAtalho(u"desconhecido"_qs), u"abrirFora");
}

TEST(MenuDaContaEntradas, TheScreenIdFollowsTheLanguage) {
    Idioma::aplicar(u"en"_qs);
    // An account server is switched on so that the usage entry exists; it takes index 1, right
    // after the account page.
    const QList<EntradaDaConta> e = entradas({.comSync = true}, todasAsPaginas());
    EXPECT_EQ(idDaTela(e[1].rotulo), u"conta-"_qs + Idioma::texto(u"Uso"_qs));
    // Without this check the comparison above would also pass if the translation had given back
    // the Portuguese word.
    EXPECT_NE(idDaTela(e[1].rotulo), u"conta-Uso");
    // These tests have no fixture to restore the language, so it is put back by hand.
    Idioma::aplicar(u"pt"_qs);
}

class MenuDaContaNaGaveta : public Gaveta {
public:
    // A test may have installed an opener that writes to one of its own local variables. That
    // variable is gone by now, so the desktop's opener returns before the rest is taken down.
    void TearDown() override {
        apoio::abrirPeloDesktop();
        Gaveta::TearDown();
    }
    // Builds the kind of drawer that carries the account menu, unlike abrir(). The conversations
    // are loaded and the events run before it returns, so tests look at a finished drawer.
    void abrirDeslizante() {
        gaveta = std::make_unique<ConversationDrawer>(false, false);
        gaveta->resize(300, 700);
        gaveta->show();
        apoio::aguardar(e().lista().recarregarConversas());
        girar();
    }
    // A label that is missing and one that is empty both read as an empty string. This lets the
    // table below describe "no badge" with an empty text.
    QString texto(const QString& nome) {
        auto* l = gaveta->menuDaConta()->findChild<QLabel*>(nome);
        return l ? l->text() : QString();
    }
};

TEST_F(MenuDaContaNaGaveta, OnlyTheSlidingDrawerHasIt) {
    abrir();
    EXPECT_EQ(gaveta->menuDaConta(), nullptr);
    // Releases the first drawer before the pointer takes the sliding one.
    gaveta.reset();
    abrirDeslizante();
    ASSERT_NE(gaveta->menuDaConta(), nullptr);
    // Without an account: a guest of the local mode.
    EXPECT_EQ(texto(u"nome"_qs), u"Perfil");
    EXPECT_EQ(texto(u"modo-local"_qs), u"modo local");
    EXPECT_EQ(gaveta->menuDaConta()->findChild<QLabel*>(u"papel"_qs), nullptr);
    EXPECT_NE(gaveta->menuDaConta()->findChild<QPushButton*>(u"gaveta-entrar"_qs), nullptr);
}

TEST_F(MenuDaContaNaGaveta, TheRowExpandsIntoTheAccountPagesAndTools) {
    // The second row has an operator's role together with the plan admin, and the badge must
    // follow the role. The third has neither, so no badge is expected.
    const struct {
        QString papel, plano, selo;
    } casos[] = {
        {u"gerente"_qs, u"pro"_qs, u"gerente"_qs},
        {u"gerente"_qs, u"admin"_qs, u"gerente"_qs},
        {u"user"_qs, u"pro"_qs, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.papel.toStdString() + "/" + c.plano.toStdString());
        e().sessaoDaConta().definirContaParaTeste(contaDe(c.papel, c.plano, 2));
        e().sessaoDaConta().definirNaoLidasParaTeste(4);
        abrirDeslizante();
        MenuDaConta* menu = gaveta->menuDaConta();
        EXPECT_EQ(texto(u"nome"_qs), u"Ana Souza");
        EXPECT_EQ(texto(u"papel"_qs), c.selo);
        EXPECT_EQ(texto(u"nao-lidas"_qs), u"4");
        EXPECT_EQ(menu->findChild<QPushButton*>(u"gaveta-entrar"_qs), nullptr);
        // The list of entries is built when the row is expanded, so before the click it must not
        // exist at all.
        EXPECT_EQ(menu->findChild<QScrollArea*>(u"entradas-da-conta"_qs), nullptr);
        QTest::mouseClick(menu->findChild<QWidget*>(u"cabecalho-da-conta"_qs), Qt::LeftButton);
        girar();
        EXPECT_TRUE(menu->expandido());
        ASSERT_NE(menu->findChild<QScrollArea*>(u"entradas-da-conta"_qs), nullptr);
        // Operators see their tools on the rail's admin menu instead.
        const bool operador = e().sessaoDaConta().souAdmin();
        // The comparison works both ways: an operator must not see the tools, and anyone else with
        // shortcuts must.
        EXPECT_EQ(menu->findChild<QLabel*>(u"ferramentas"_qs) != nullptr, !operador);
        gaveta.reset();
        girar();
    }
}

TEST_F(MenuDaContaNaGaveta, AnEntryClosesTheDrawerAndAShortcutOpensOnlyWebAddresses) {
    QList<QUrl> abertos;
    apoio::abrirCom([&](const QUrl& url) {
        abertos << url;
        return true;
    });
    ZuAccount conta = contaDe(u"user"_qs, u"pro"_qs, 2);
    // The second shortcut now points to a local file. Both are clicked below, and the recorded
    // list must hold just the first one's web address.
    conta.shortcuts[1].url = u"file:///etc/passwd"_qs;
    e().sessaoDaConta().definirContaParaTeste(conta);
    abrirDeslizante();
    MenuDaConta* menu = gaveta->menuDaConta();
    menu->alternar();
    girar();
    QTest::mouseClick(menu->findChild<QWidget*>(u"atalho-0"_qs), Qt::LeftButton);
    QTest::mouseClick(menu->findChild<QWidget*>(u"atalho-1"_qs), Qt::LeftButton);
    EXPECT_EQ(abertos, QList<QUrl>{QUrl(u"https://exemplo.com/0"_qs)});
    // The spy is attached after the shortcuts were clicked, so the single signal it counts comes
    // from the entry.
    QSignalSpy escolheu(gaveta.get(), &ConversationDrawer::escolheu);
    QTest::mouseClick(menu->findChild<QWidget*>(u"conta-entrada-0"_qs), Qt::LeftButton);
    EXPECT_EQ(escolheu.count(), 1);
}

TEST_F(MenuDaContaNaGaveta, Screenshots) {
    e().sessaoDaConta().definirContaParaTeste(contaDe(u"gerente"_qs, u"pro"_qs, 2));
    e().sessaoDaConta().definirNaoLidasParaTeste(3);
    for (const bool escuro : {false, true}) {
        // The theme is set before the drawer is built, and the drawer is released at the end of
        // the round, so each image shows widgets created in its own theme.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        abrirDeslizante();
        gaveta->menuDaConta()->alternar();
        girar();
        EXPECT_FALSE(
            apoio::salvarCaptura(gaveta.get(), escuro ? u"gaveta_conta_escuro"_qs : u"gaveta_conta_claro"_qs)
                .isEmpty());
        gaveta.reset();
        girar();
    }
}

} // namespace
