// The navigation rail: which destinations show, the badges, the account menu of a guest and
// of a signed-in account, the sign-out question, the operators' tools and screens.

#include "apoio/idioma_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/navegacao/lumora_rail.h"

#include "core/tarefas/missao_longa.h"

#include "apoio/captura.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace lumora_rail;

namespace {

// Gives the rail a callback for eight destinations, so that their buttons can exist. Three members
// stay unset: aoAprender, mensagens and missoesAtivas, and a test that needs one adds it. With a
// list, each callback appends its own name, which shows both which buttons were clicked and in
// what order; without one it does nothing. The list is kept by pointer, so it must outlive every
// rail built from the result.
ChamadasDoTrilho todas(QStringList* chamadas = nullptr) {
    const auto nota = [chamadas](const char* nome) {
        // The name is captured as a bare pointer. That holds because the callers below pass string
        // literals, which live as long as the program.
        return [chamadas, nome] {
            if (chamadas) *chamadas << QString::fromLatin1(nome);
        };
    };
    ChamadasDoTrilho c;
    c.aoInicio = nota("inicio");
    c.aoBiblioteca = nota("biblioteca");
    c.aoTarefas = nota("tarefas");
    c.aoConexoes = nota("conexoes");
    c.aoPersonalizar = nota("personalizar");
    c.aoMensagens = nota("mensagens");
    c.aoIaLocal = nota("iaLocal");
    c.aoAjustes = nota("ajustes");
    return c;
}

// Account pages that build plain widgets named after their key.
menu_da_conta::PaginasDaConta paginasDeTeste() {
    // The object name tells a test which factory really ran, for example pagina-uso for the key
    // uso. A factory returns a new widget without a parent, so whoever calls it must take
    // ownership.
    menu_da_conta::PaginasDaConta p;
    for (const char* chave :
         {"conta", "uso", "biblioteca", "habilidades", "avisos", "automacoes", "configuracoes"})
        p.insert(QString::fromLatin1(chave), [chave] {
            auto* w = new QWidget;
            w->setObjectName(u"pagina-"_qs + QString::fromLatin1(chave));
            return w;
        });
    return p;
}

// Keeps the titles of the items that lead to a page. Headers, dividers and the sign-in and
// sign-out entries carry no page and drop out, so what is left can be compared with the drawer's
// rows.
QStringList paginasDe(const QList<ItemDaConta>& itens) {
    QStringList r;
    for (const ItemDaConta& i : itens)
        if (i.pagina) r << i.titulo;
    return r;
}

// Role and plan are separate arguments because either can make an operator: an empty role with the
// plan admin still earns the admin badge. The default plan, pro, earns none, so with it the role
// alone decides.
ZuAccount conta(const QString& papel, const QString& plano = u"pro"_qs) {
    ZuAccount a;
    a.id = u"u1"_qs;
    a.name = u"Ana"_qs;
    a.email = u"ana@x.com"_qs;
    a.papel = papel;
    a.plan = plano;
    return a;
}

// Dividers become "--", so that one list comparison checks the titles, their order and where the
// groups split.
QStringList titulos(const QList<ItemDaConta>& itens) {
    QStringList r;
    for (const ItemDaConta& i : itens)
        r << (i.tipo == ItemDaConta::Tipo::divisor ? u"--"_qs : i.titulo);
    return r;
}

TEST(Trilho, BadgeText) {
    // The values sit on both sides of each limit: 99 is printed as it is and 100 turns into 99+,
    // while 1 still has a text and 0 has none. A negative count is treated like zero. No text
    // means nullopt, not an empty string.
    const std::pair<int, std::optional<QString>> casos[] = {
        {100, u"99+"_qs}, {99, u"99"_qs}, {1, u"1"_qs}, {0, std::nullopt}, {-3, std::nullopt}};
    for (const auto& [n, texto] : casos)
        EXPECT_EQ(rotuloDoSelo(n), texto) << n;
}

TEST(Trilho, DestinationsBySimpleModeMissionsAndMessages) {
    using D = DestinoDoTrilho;
    // The arguments are simple mode, the number of active missions and whether messages are
    // available. Simple mode leaves the tasks out even with three missions running, but it keeps
    // the messages.
    EXPECT_EQ(destinosVisiveis(true, 3, true),
              (QList<D>{D::inicio, D::biblioteca, D::mensagens, D::ajustes}));
    EXPECT_EQ(destinosVisiveis(true, 0, false), (QList<D>{D::inicio, D::biblioteca, D::ajustes}));
    // In the full mode a count of zero missions removes the tasks entry, so the list goes from the
    // library straight to the connections.
    EXPECT_EQ(destinosVisiveis(false, 0, false),
              (QList<D>{D::inicio, D::biblioteca, D::conexoes, D::personalizar, D::iaLocal, D::ajustes}));
    // With two missions the tasks come back between the library and the connections, and the
    // messages go in just before the settings. The order matters, because the lists are compared
    // item by item.
    EXPECT_EQ(destinosVisiveis(false, 2, true),
              (QList<D>{D::inicio, D::biblioteca, D::tarefas, D::conexoes, D::personalizar, D::iaLocal,
                        D::mensagens, D::ajustes}));
}

TEST(Trilho, RolesAndTheirBadges) {
    EXPECT_EQ(seloDaConta(std::nullopt), QString());
    EXPECT_EQ(seloDaConta(conta(u"gerente"_qs)), u"gerente");
    EXPECT_EQ(seloDaConta(conta(u"admin"_qs)), u"admin");
    // The role is empty here, so the badge can come only from the plan.
    EXPECT_EQ(seloDaConta(conta(QString(), u"admin"_qs)), u"admin");
    EXPECT_EQ(seloDaConta(conta(u"membro"_qs)), QString());
    EXPECT_FALSE(souAdmin(std::nullopt));
    EXPECT_FALSE(souAdmin(conta(u"membro"_qs)));
    EXPECT_TRUE(souAdmin(conta(u"gerente"_qs)));
    EXPECT_EQ(visualDoSelo(conta(u"admin"_qs)).cor, 0xFFDC2626u);
    EXPECT_EQ(visualDoSelo(conta(u"gerente"_qs)).cor, 0xFFD97706u);
    // An ordinary member has no badge text, yet visualDoSelo still answers with a colour of its
    // own and an empty icon, so a caller can ask for any account.
    EXPECT_EQ(visualDoSelo(conta(u"membro"_qs)).cor, 0xFF64748Bu);
    EXPECT_TRUE(visualDoSelo(conta(u"membro"_qs)).icone.isEmpty());
}

TEST(Trilho, AccountMenuOfAGuestASignedInAccountAndOneStillLoading) {
    // Two pages are taken away to show that the menu lists what the host offers: neither the
    // library nor the notices may turn up in the lists below.
    menu_da_conta::PaginasDaConta paginas = paginasDeTeste();
    paginas.remove(u"biblioteca"_qs);
    paginas.remove(u"avisos"_qs);
    // An empty reading stands for no account server, which is why the usage entry is absent
    // although its page is in the map.
    const QList<menu_da_conta::EntradaDaConta> semSync = menu_da_conta::entradas({}, paginas);
    const QList<ItemDaConta> convidado = itensDoMenuConta(true, std::nullopt, false, semSync);
    EXPECT_EQ(titulos(convidado),
              (QStringList{u"Convidado"_qs, u"--"_qs, u"Entrar"_qs, u"Criar conta"_qs, u"--"_qs, u"Conta"_qs,
                           u"Habilidades"_qs, u"Automações"_qs, u"Configurações"_qs}));
    EXPECT_EQ(convidado.first().detalhe, u"modo local");
    // The first item is a header that tells whose menu this is. It is disabled so that it cannot
    // be chosen.
    EXPECT_FALSE(convidado.first().habilitado);
    // Index 2 is the sign-in entry: the header is 0 and the divider after it is 1.
    EXPECT_EQ(convidado[2].acao, AcaoDaConta::entrar);
    EXPECT_EQ(convidado.last().dica, u"Ctrl+,");

    // With an account server: its usage (with the figure the tray shows) and sign-out.
    const QList<menu_da_conta::EntradaDaConta> comSync =
        menu_da_conta::entradas({.uso = u"sem limite"_qs, .comSync = true}, paginas);
    const QList<ItemDaConta> dentro = itensDoMenuConta(false, conta(u"gerente"_qs), true, comSync);
    EXPECT_EQ(titulos(dentro), (QStringList{u"Ana"_qs, u"--"_qs, u"Conta"_qs, u"Uso"_qs, u"Habilidades"_qs,
                                            u"Automações"_qs, u"Configurações"_qs, u"--"_qs, u"Sair"_qs}));
    EXPECT_EQ(dentro.first().detalhe, u"gerente");
    // Index 3 is the usage entry, after the header, the divider and the account page. The figure
    // given in the reading arrives unchanged as the item's hint.
    EXPECT_EQ(dentro[3].dica, u"sem limite");
    EXPECT_TRUE(dentro.last().perigo);
    EXPECT_EQ(dentro.last().acao, AcaoDaConta::sair);
    // An entry with neither an action nor a page would be a row that does nothing when clicked.
    // Headers and dividers are of other types and are skipped.
    for (const ItemDaConta& i : dentro)
        if (i.tipo == ItemDaConta::Tipo::entrada) EXPECT_TRUE(i.acao || i.pagina) << i.titulo.toStdString();

    // Neither a guest nor an account: the session is still loading. The menu then offers the pages
    // under a neutral header, with no sign-in and no sign-out, since either could turn out wrong a
    // moment later.
    const QList<ItemDaConta> carregando = itensDoMenuConta(false, std::nullopt, false, semSync);
    EXPECT_EQ(titulos(carregando), (QStringList{u"Conta"_qs, u"--"_qs, u"Conta"_qs, u"Habilidades"_qs,
                                                u"Automações"_qs, u"Configurações"_qs}));
    EXPECT_EQ(carregando.first().detalhe, u"modo local");
}

TEST(Trilho, OperatorsToolsSkipPanelsAndOnlyWebAddressesOpen) {
    // Three shortcuts go in and two tools come out. The one whose address lies under /painel/ is
    // left out, and so is the one that repeats the platform's own address, as the first tool
    // already stands for it.
    QList<ZuAtalho> atalhos;
    atalhos << ZuAtalho{u"1"_qs, u"Agentes"_qs, u"Robôs"_qs, u"agentes"_qs, u"https://x.example/agentes"_qs};
    atalhos << ZuAtalho{u"2"_qs, u"Painel"_qs, QString(), u"painel"_qs, u"https://x.example/painel/geral"_qs};
    atalhos << ZuAtalho{u"3"_qs, u"De novo"_qs, QString(), u"eventos"_qs, enderecoDaPlataforma};
    const QList<AcaoDoMenuAdmin> r = ferramentasAdmin(atalhos);
    // This has to be an assertion that stops the test, because the next lines index the list.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].titulo, u"DoDid");
    EXPECT_EQ(r[1].titulo, u"Agentes");
    EXPECT_EQ(r[1].icone, u"cerebro");

    for (const char* bom : {"https://x.example/a", "http://x.example"})
        EXPECT_TRUE(enderecoAceito(QString::fromLatin1(bom))) << bom;
    // The refused addresses fail in different ways: a scheme other than http or https, nothing at
    // all, a scheme with no host after it, and a host with no scheme before it.
    for (const char* ruim : {"javascript:alert(1)", "file:///etc/passwd", "ftp://x.example", "", "https://",
                             "x.example/sem-esquema"})
        EXPECT_FALSE(enderecoAceito(QString::fromLatin1(ruim))) << ruim;
}

// Fixture for the tests that need a real rail. The app state, the open screen, the language and
// the theme are shared by the whole process, so they are put back around each test; otherwise the
// result of one would depend on which ran before. Rails are children of janela, which destroys
// those that a test has not deleted itself.
class TrilhoNaTela : public ::testing::Test {
public:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        // Reset first: it lets a write of the case before end, which would bring the file back.
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        QFile::remove(Store::caminhoDasPreferencias());
        // Init comes after the preferences file is removed, so the store has no saved preferences
        // to load, and it is awaited so that it has finished before any rail is built.
        apoio::aguardar(servicos::store().init());
        apoio::raizNova();
        apoio::refazerTelasNoLayout();
        janela = std::make_unique<QWidget>();
        janela->resize(600, 760);
    }
    void TearDown() override {
        // The window goes first and takes its rails with it, so no rail is alive when the app
        // state is replaced below.
        janela.reset();
        // Objects released with deleteLater wait for an event that a plain processEvents may leave
        // in the queue, so it is delivered here by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::raizNova();
        apoio::refazerTelasNoLayout();
        // Some tests switch the language, and a failed assertion can end them before they switch
        // it back.
        apoio::refazerIdioma();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Builds a rail that starts on the home destination, 55 wide, inside the shown window. The
    // window owns it, but a test may delete it earlier. Calling this twice leaves two rails in the
    // same window, so buttons must be looked up on the returned rail and not on the window.
    LumoraRail* trilho(bool simples, ChamadasDoTrilho c) {
        AppState& e = AppState::instance();
        auto* t = new LumoraRail(DestinoDoTrilho::inicio, simples, std::move(c), e.sessaoDaConta(),
                                 e.provedores(), janela.get());
        t->setGeometry(0, 0, 55, 700);
        janela->show();
        return t;
    }
    std::unique_ptr<QWidget> janela;
};

TEST_F(TrilhoNaTela, SimpleModeShowsOnlyTheEssentials) {
    ChamadasDoTrilho c = todas();
    // todas() leaves this callback out, and the learning button exists only where it is given, so
    // an empty function is enough to bring the button in.
    c.aoAprender = [] {};
    // The count has three meanings: nullopt hides the messages button, zero shows it bare, and a
    // positive number adds the badge. Here 100 must appear as 99+.
    c.mensagens = [] { return std::optional(100); };
    // Three missions are reported although simple mode hides the tasks, which shows that the mode
    // wins over the count.
    c.missoesAtivas = [] { return 3; };
    LumoraRail* simples = trilho(true, c);
    EXPECT_EQ(simples->chavesDosBotoes(),
              (QStringList{u"trilho-inicio"_qs, u"trilho-biblioteca"_qs, u"trilho-mensagens"_qs,
                           u"trilho-aprender"_qs, u"trilho-ajustes"_qs}));
    auto* selo = simples->findChild<QLabel*>(u"trilho-mensagens-selo"_qs);
    ASSERT_NE(selo, nullptr);
    EXPECT_EQ(selo->text(), u"99+");
    // The learning button's word is whole within the rail, in every language.
    for (const char* codigo : {"pt", "en", "es", "ja"}) {
        // The language is applied before the rail is built, so that the button gets its text and
        // its size in that language.
        Idioma::aplicar(QString::fromLatin1(codigo));
        LumoraRail* r = trilho(true, c);
        // Lets the pending layout work run, so the widths measured below are the final ones.
        QCoreApplication::processEvents();
        auto* aprender = r->findChild<QToolButton*>(u"trilho-aprender"_qs);
        ASSERT_NE(aprender, nullptr);
        // The button's own margins take a few pixels: the word must fit inside them.
        EXPECT_LE(aprender->fontMetrics().horizontalAdvance(aprender->text()), aprender->width() - 8)
            << codigo;
        EXPECT_LE(aprender->geometry().right(), r->width()) << codigo;
        delete r;
    }
    // The checks that follow, and any test after them, expect Portuguese again.
    Idioma::aplicar(u"pt"_qs);
    delete simples;

    c.mensagens = [] { return std::optional(0); };
    LumoraRail* completo = trilho(false, c);
    EXPECT_EQ(completo->chavesDosBotoes(),
              (QStringList{u"trilho-inicio"_qs, u"trilho-biblioteca"_qs, u"trilho-tarefas"_qs,
                           u"trilho-conexoes"_qs, u"trilho-personalizar"_qs, u"trilho-iaLocal"_qs,
                           u"trilho-mensagens"_qs, u"trilho-aprender"_qs, u"trilho-ajustes"_qs}));
    // A count of zero keeps the messages button, which the list above contains, and removes just
    // its badge.
    EXPECT_EQ(completo->findChild<QLabel*>(u"trilho-mensagens-selo"_qs), nullptr);
    EXPECT_EQ(completo->findChild<QLabel*>(u"trilho-tarefas-selo"_qs)->text(), u"3");
    // A guest sees the sign-in button.
    EXPECT_NE(completo->findChild<QPushButton*>(u"trilho-entrar"_qs), nullptr);

    QStringList chamadas;
    delete completo;
    // This set of callbacks has no aoAprender, mensagens or missoesAtivas, and the rail must cope
    // with that. The clicks below land in chamadas in the order they were made.
    LumoraRail* comChamadas = trilho(false, todas(&chamadas));
    QTest::mouseClick(comChamadas->findChild<QWidget*>(u"trilho-conexoes"_qs), Qt::LeftButton);
    QTest::mouseClick(comChamadas->findChild<QWidget*>(u"trilho-ajustes"_qs), Qt::LeftButton);
    EXPECT_EQ(chamadas, (QStringList{u"conexoes"_qs, u"ajustes"_qs}));
}

TEST_F(TrilhoNaTela, TheOpenScreenIsHighlightedAndTheTasksButtonFollowsTheMissions) {
    int missoes = 0;
    ChamadasDoTrilho c = todas();
    // Captured by reference, so the test can change the number later and the rail reads the new
    // value when it asks again.
    c.missoesAtivas = [&missoes] { return missoes; };
    LumoraRail* t = trilho(false, c);
    // Looks the button up on each call, because the rail may have replaced it since the last
    // check. A button that is not there counts as not highlighted.
    const auto marcado = [t](const char* chave) {
        auto* b = t->findChild<QToolButton*>(QString::fromLatin1(chave));
        return b && b->property("marcado").toBool();
    };
    EXPECT_TRUE(marcado("trilho-inicio"));
    // First runs the queued updates, then carries out the deferred deletions they leave behind, so
    // that a search by name does not find a widget that is already on its way out.
    const auto girar = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The third value ties the screen to a destination, and that is what moves the highlight.
    // Closing the screen below gives it back to the destination the rail was built with.
    servicos_ui::telasNoLayout().abrir(
        {u"conexoes"_qs, [] { return new QWidget; }, DestinoDoTrilho::conexoes});
    girar();
    EXPECT_TRUE(marcado("trilho-conexoes"));
    EXPECT_FALSE(marcado("trilho-inicio"));
    servicos_ui::telasNoLayout().fechar();
    girar();
    EXPECT_TRUE(marcado("trilho-inicio"));

    EXPECT_EQ(t->findChild<QLabel*>(u"trilho-tarefas-selo"_qs), nullptr);
    missoes = 2;
    // Changing the variable tells the rail nothing; this signal is what makes it ask for the count
    // again.
    Q_EMIT servicos::missoesLongas().mudou();
    girar();
    auto* selo = t->findChild<QLabel*>(u"trilho-tarefas-selo"_qs);
    ASSERT_NE(selo, nullptr);
    EXPECT_EQ(selo->text(), u"2");
}

TEST_F(TrilhoNaTela, TheMessagesButtonFollowsTheInboxCount) {
    // Starts empty, which means there is no inbox to show, and that is different from an inbox
    // with nothing waiting.
    std::optional<int> contagem;
    ChamadasDoTrilho c = todas();
    c.mensagens = [&contagem] { return contagem; };
    LumoraRail* t = trilho(false, c);
    const auto girar = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // todas() did set aoMensagens, so it is the missing count, and not a missing callback, that
    // hides the button here.
    EXPECT_EQ(t->findChild<QToolButton*>(u"trilho-mensagens"_qs), nullptr);
    // A channel connected with two conversations waiting: the button and its badge appear.
    contagem = 2;
    Q_EMIT servicos_ui::mensagensEstado().mudou();
    girar();
    ASSERT_NE(t->findChild<QToolButton*>(u"trilho-mensagens"_qs), nullptr);
    auto* selo = t->findChild<QLabel*>(u"trilho-mensagens-selo"_qs);
    ASSERT_NE(selo, nullptr);
    EXPECT_EQ(selo->text(), u"2");
    // Back to zero and not to empty: the badge must go while the button stays.
    contagem = 0;
    Q_EMIT servicos_ui::mensagensEstado().mudou();
    girar();
    EXPECT_EQ(t->findChild<QLabel*>(u"trilho-mensagens-selo"_qs), nullptr);
    EXPECT_NE(t->findChild<QToolButton*>(u"trilho-mensagens"_qs), nullptr);
}

TEST_F(TrilhoNaTela, ADestinationWhoseScreenTheHostLacksIsNotShown) {
    // A host that has only the home and the settings screens: the other buttons would open
    // nothing, so they are not there, whatever the mode and the counts.
    ChamadasDoTrilho c;
    // Both callbacks write to this list by reference, so the clicks made further down can be
    // checked together at the end.
    QStringList chamadas;
    c.aoInicio = [&chamadas] { chamadas << u"inicio"_qs; };
    c.aoAjustes = [&chamadas] { chamadas << u"ajustes"_qs; };
    // Missions and messages are reported on purpose. Without a callback for their screens, the
    // counts alone must not bring the buttons in.
    c.missoesAtivas = [] { return 2; };
    c.mensagens = [] { return std::optional(4); };
    LumoraRail* t = trilho(false, c);
    EXPECT_EQ(t->chavesDosBotoes(), (QStringList{u"trilho-inicio"_qs, u"trilho-ajustes"_qs}));
    for (const char* ausente :
         {"trilho-biblioteca", "trilho-tarefas", "trilho-conexoes", "trilho-personalizar", "trilho-iaLocal",
          "trilho-mensagens", "trilho-aprender"})
        EXPECT_EQ(t->findChild<QWidget*>(QString::fromLatin1(ausente)), nullptr) << ausente;
    // Every button shown says what it is and does something.
    for (const QString& chave : t->chavesDosBotoes()) {
        auto* b = t->findChild<QToolButton*>(chave);
        ASSERT_NE(b, nullptr) << chave.toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << chave.toStdString();
        // Each click must reach its own callback. The list checked after the loop then has one
        // name for each button, in the order of the rail.
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(chamadas, (QStringList{u"inicio"_qs, u"ajustes"_qs}));

    // One more screen given: its button comes back in its place.
    c.aoConexoes = [] {};
    // The earlier rail is still a child of the window, so the check asks the new one. An empty
    // function is enough: it is the presence of the callback that brings the button back, between
    // home and settings.
    LumoraRail* comConexoes = trilho(false, c);
    EXPECT_EQ(comConexoes->chavesDosBotoes(),
              (QStringList{u"trilho-inicio"_qs, u"trilho-conexoes"_qs, u"trilho-ajustes"_qs}));
}

TEST_F(TrilhoNaTela, TheFooterFollowsTheAccountSessionAndNotOtherServices) {
    LumoraRail* t = trilho(false, todas());
    const auto girar = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto tem = [t](const char* chave) {
        return t->findChild<QWidget*>(QString::fromLatin1(chave)) != nullptr;
    };
    // The starting point is asserted, because the later checks mean something only if the footer
    // really began as a guest's.
    ASSERT_TRUE(tem("trilho-entrar"));
    ASSERT_FALSE(tem("trilho-menu-admin"));
    SessaoDaConta& sessao = AppState::instance().sessaoDaConta();
    // The setters for tests change the session without making the rail rebuild. That is what lets
    // the next checks tell a rail that reacted to the plan's signal from one that did not.
    sessao.definirContaParaTeste(conta(u"admin"_qs));
    sessao.definirNaoLidasParaTeste(2);
    // A change of a service the rail does not show leaves it as it was built.
    Q_EMIT AppState::instance().plano().mudou();
    girar();
    // The session already holds an operator's account at this point. If the rail had rebuilt on
    // the plan's signal, the sign-in button would be gone.
    EXPECT_TRUE(tem("trilho-entrar"));
    EXPECT_FALSE(tem("trilho-perfil-selo"));
    // The session's own signal makes the footer read the account and the unread count set above,
    // so the sign-in button gives way to the operators' menu and the badges.
    Q_EMIT sessao.mudou();
    girar();
    EXPECT_FALSE(tem("trilho-entrar"));
    EXPECT_TRUE(tem("trilho-menu-admin"));
    EXPECT_TRUE(tem("trilho-perfil-selo"));
    EXPECT_TRUE(tem("trilho-inicio-ponto"));

    // Without the account, a sync provider alone keeps the sign-in button away.
    sessao.definirContaParaTeste(std::nullopt);
    ProviderProfile p;
    p.id = u"p1"_qs;
    // This flag marks the provider as one that syncs, which is enough to treat the person as
    // signed in even while there is no account to show.
    p.zuSync = true;
    AppState::instance().provedores().definirProvedores({p});
    girar();
    EXPECT_FALSE(tem("trilho-entrar"));
    EXPECT_FALSE(tem("trilho-menu-admin"));
}

// The rail's account menu and the drawer's account block list the same pages, in the same
// order, for a guest and for a signed-in account with an account server; the system's pages
// include the skills and MCP page in both. A page opens as a screen under the drawer's id.
TEST_F(TrilhoNaTela, BothAccountMenusListTheSamePagesAndAPageOpensItsScreen) {
    // Builds both menus from the same session and providers and compares their pages. It runs once
    // for each state of the session, so a page added to just one of the menus makes it fail.
    const auto iguais = [&](const char* caso) {
        SCOPED_TRACE(caso);
        LumoraRail* r = trilho(false, todas());
        const QList<ItemDaConta> doTrilho = r->itensDoMenu();
        AppState& e = AppState::instance();
        MenuDaConta gaveta(menu_da_conta::paginasDoSistema(), e.sessaoDaConta(), e.provedores());
        // The drawer's rows exist only once its block is expanded, so it is opened before they are
        // searched.
        gaveta.alternar();
        QStringList daGaveta;
        // The rows are numbered from zero without gaps, so the first missing number is the end of
        // the list.
        for (int n = 0;; ++n) {
            auto* linha = gaveta.findChild<QWidget*>(u"conta-entrada-"_qs + QString::number(n));
            if (!linha) break;
            QStringList textos;
            // The label named direita holds the extra on the right, such as a count or a keyboard
            // shortcut. The rail keeps that in the item's hint, so it is left out and the settings
            // row reads just Configurações.
            for (QLabel* l : linha->findChildren<QLabel*>())
                if (l->objectName() != u"direita" && !l->text().isEmpty()) textos << l->text();
            daGaveta << textos.join(u' ');
        }
        EXPECT_EQ(paginasDe(doTrilho), daGaveta);
        EXPECT_TRUE(paginasDe(doTrilho).contains(u"Habilidades"_qs));
        delete r;
    };
    iguais("guest");
    AppState::instance().sessaoDaConta().definirContaParaTeste(conta(u"membro"_qs));
    ProviderProfile p;
    p.id = u"sync"_qs;
    p.zuSync = true;
    AppState::instance().provedores().definirProvedores({p});
    iguais("signed in with an account server");

    servicos_ui::telasNoLayout().definirHospeda(true);
    ChamadasDoTrilho c = todas();
    // The test pages replace the real ones, so the object name of the widget built below shows
    // that the right factory was stored.
    c.paginasDaConta = paginasDeTeste();
    LumoraRail* r = trilho(false, c);
    const QList<ItemDaConta> itens = r->itensDoMenu();
    const auto habilidades = std::find_if(itens.cbegin(), itens.cend(),
                                          [](const ItemDaConta& i) { return i.titulo == u"Habilidades"; });
    // Also guards the next line, which dereferences the iterator.
    ASSERT_NE(habilidades, itens.cend());
    r->abrirPaginaDaConta(*habilidades);
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual().has_value());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, menu_da_conta::idDaTela(u"Habilidades"_qs));
    // The open screen holds a factory and not a widget. The test calls it itself, and the result
    // has no parent, so the pointer must own it.
    std::unique_ptr<QWidget> pagina(servicos_ui::telasNoLayout().atual()->construtor());
    EXPECT_EQ(pagina->objectName(), u"pagina-habilidades");
    // Clears the open screen. Otherwise the wait for a screen in the dark pass would be met at
    // once by the one opened here.
    apoio::refazerTelasNoLayout();

    // The menu as a person opens it, light and dark; a click on a page opens it.
    janela->resize(600, 760);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        LumoraRail* visto = trilho(false, c);
        QCoreApplication::processEvents();
        QTest::mouseClick(visto->findChild<QToolButton*>(u"trilho-perfil"_qs), Qt::LeftButton);
        QWidget* cartao = nullptr;
        // The card is searched from the window, since it is not found through the rail, and it may
        // take some turns of the event loop to appear. The condition also stores the pointer,
        // hence the single equals sign.
        ASSERT_TRUE(
            apoio::girarAte([&] { return (cartao = janela->findChild<QWidget*>(u"trilho-menu-conta"_qs)); }));
        // The condition can never be met, so this simply keeps the event loop running up to the
        // limit, and the card has settled before it is captured.
        apoio::girarAte([] { return false; }, 200);
        apoio::salvarCaptura(cartao, escuro ? u"trilho_menu_conta_escuro"_qs : u"trilho_menu_conta_claro"_qs);
        if (escuro) {
            // Screens were reset after the first part, so hosting is switched on again before the
            // click. The light pass just closes the menu with Escape; the dark one follows the
            // click through to the open screen.
            servicos_ui::telasNoLayout().definirHospeda(true);
            auto* linha = cartao->findChild<QPushButton*>(u"conta-pagina-Habilidades"_qs);
            ASSERT_TRUE(linha);
            QTest::mouseClick(linha, Qt::LeftButton);
            ASSERT_TRUE(apoio::girarAte([] { return servicos_ui::telasNoLayout().atual().has_value(); }));
            EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, menu_da_conta::idDaTela(u"Habilidades"_qs));
        } else {
            QTest::keyClick(cartao, Qt::Key_Escape);
        }
        delete visto;
        QCoreApplication::processEvents();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(TrilhoNaTela, DismissingTheSignOutQuestionSignsNothingOut) {
    AppState::instance().sessaoDaConta().definirContaParaTeste(conta(u"membro"_qs));
    LumoraRail* t = trilho(false, todas());
    bool fim = false;
    // The coroutine uses the captures of this lambda after it has been suspended, so the lambda is
    // kept in a named variable that outlives the run.
    auto corrida = [&]() -> QCoro::Task<> {
        co_await t->executarAcaoDaConta(AcaoDaConta::sair);
        fim = true;
    };
    // Started without being awaited: the action stops at the question, and the test itself has to
    // answer it. Awaiting here would block for good.
    auto rodando = corrida();
    ASSERT_TRUE(apoio::girarAte([&] { return janela->findChild<QPushButton*>(u"ficar"_qs) != nullptr; }));
    const auto* titulo =
        janela->findChild<QWidget*>(u"dialogo-da-gaveta"_qs)->findChild<QLabel*>(u"titulo"_qs);
    EXPECT_EQ(titulo->text(), u"Sair da conta?");
    QTest::mouseClick(janela->findChild<QPushButton*>(u"ficar"_qs), Qt::LeftButton);
    // Waits until the action has truly ended. Checking the account straight after the click could
    // pass before a sign-out had its chance to happen.
    ASSERT_TRUE(apoio::girarAte([&] { return fim; }));
    EXPECT_TRUE(AppState::instance().sessaoDaConta().conta().has_value());
}

TEST_F(TrilhoNaTela, AdminScreensOpenUnderTheirPortugueseTitleInAnyLanguage) {
    servicos_ui::telasNoLayout().definirHospeda(true);
    Idioma::aplicar(u"en"_qs);
    // If the language had not changed, the Portuguese id at the end would prove nothing.
    ASSERT_EQ(Idioma::codigo(), u"en");
    LumoraRail* t = trilho(false, todas());
    // The action carries a widget factory and an empty address, so it has to open as a screen
    // inside the app.
    AcaoDoMenuAdmin visao{u"Visão geral"_qs, QString(), u"radar"_qs, [] { return new QWidget; }, QString()};
    apoio::aguardar(t->executarAcaoAdmin(visao));
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual().has_value());
    // The id keeps the Portuguese title while the interface is in English, so the same screen has
    // one id in every language.
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"admin-Visão geral");
}

TEST_F(TrilhoNaTela, Screenshots) {
    ChamadasDoTrilho c = todas();
    c.aoAprender = [] {};
    c.mensagens = [] { return std::optional(7); };
    c.missoesAtivas = [] { return 2; };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // The account and the unread count go in before the rail is built, because the setters
        // alone do not make an existing rail follow them.
        AppState::instance().sessaoDaConta().definirContaParaTeste(conta(u"admin"_qs));
        AppState::instance().sessaoDaConta().definirNaoLidasParaTeste(3);
        LumoraRail* t = trilho(false, c);
        QCoreApplication::processEvents();
        // An empty result means that no image was saved, so this is a real check even though the
        // picture itself is not compared.
        EXPECT_FALSE(apoio::salvarCaptura(t, escuro ? u"trilho_escuro"_qs : u"trilho_claro"_qs).isEmpty());
        delete t;
    }
}

} // namespace

// The missions' button appears and goes with the missions in the place kept for it: the buttons
// under it stay where the pointer expects them, with none, some and no missions again.
TEST_F(TrilhoNaTela, TheMissionsButtonKeepsItsPlaceSoTheButtonsBelowNeverMove) {
    int missoes = 0;
    ChamadasDoTrilho c = todas();
    c.missoesAtivas = [&missoes] { return missoes; };
    LumoraRail* t = trilho(false, c);
    // The last processEvents is needed here: deleting a button can queue another layout pass, and
    // the positions are measured right after.
    const auto girar = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    // Measures each height from the top of the rail, so where the window lies does not matter. A
    // missing button gives a dash in place of the number, for example trilho-ajustes@-, which
    // differs from the first reading and fails the comparison.
    const auto posicoes = [t] {
        QStringList r;
        for (const char* nome : {"trilho-conexoes", "trilho-personalizar", "trilho-iaLocal", "trilho-ajustes"}) {
            auto* b = t->findChild<QToolButton*>(QString::fromLatin1(nome));
            r << QString::fromLatin1(nome) + u'@' + (b ? QString::number(b->mapTo(t, QPoint(0, 0)).y()) : u"-"_qs);
        }
        return r;
    };
    girar();
    // The reference is taken with no missions. Each later reading must equal it exactly, so even
    // one pixel of movement fails.
    const QStringList semMissoes = posicoes();
    EXPECT_EQ(t->findChild<QToolButton*>(u"trilho-tarefas"_qs), nullptr) << "absent without missions";
    apoio::salvarCaptura(janela.get(), u"trilho_sem_missoes_claro"_qs);
    // Goes from none to three, back to none and then to one, so the button is seen to appear,
    // leave and return. The rail is the same throughout; just the signal makes it update.
    for (const int n : {3, 0, 1}) {
        SCOPED_TRACE(n);
        missoes = n;
        Q_EMIT servicos::missoesLongas().mudou();
        girar();
        EXPECT_EQ(t->findChild<QToolButton*>(u"trilho-tarefas"_qs) != nullptr, n > 0);
        EXPECT_EQ(posicoes(), semMissoes);
    }
    apoio::salvarCaptura(janela.get(), u"trilho_com_missao_claro"_qs);
}
