/*
 * Drives the personalization page as real widgets: moving between sections, searching, refreshing,
 * the add menu, the list of installed items and the entries elsewhere that open it. One fixture
 * supplies the page's services as callbacks that note which flow ran and count catalogue loads,
 * and a test swaps the callbacks it cares about before moving the services into a page. Page and
 * test share one catalogue cache, so a test sets the starting state by writing to it and reads the
 * outcome from its value or its change signal. Results that arrive through the event loop are
 * awaited by spinning it until a condition holds or a time limit passes.
 */
#include "apoio/raiz_nova.h"
#include "ui/agentes_encontrados/agentes_encontrados_page.h"
#include "ui/personalizar_page/personalizar_page.h"

#include "core/app_state/app_state.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/navegador.h"
#include "ui/mensagem/transparencia_da_midia.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class PaginaPersonalizar : public ::testing::Test {
protected:
    // The case's own catalogue, on the tests' MCP registry; first, so it outlives what uses it.
    CatalogoPluginsLumora plugins{apoio::mcpDeTeste().mcp};
    // The stored plugins are removed here as well as in TearDown, so a file left behind by a run
    // that was cut short is gone before the test body starts.
    void SetUp() override {
        QFile::remove(plugins.arquivoParaTeste());
        // The cache must not start empty: a page opened on a section that does not load the
        // catalogue fetches it itself when the cache is empty, and that extra load would show up
        // in the counts.
        ultimo.definir({Json{{"id", "internet"}, {"categoria", "habilidade"}}});
    }
    void TearDown() override {
        QFile::remove(plugins.arquivoParaTeste());
        // The theme belongs to the whole process. Putting the light one back here also covers a
        // test that stopped on a failed ASSERT while the dark one was applied.
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // The callbacks capture the fixture, so a page built from them must not outlive it; the pages
    // here live inside the test body. Each call returns a fresh set, which a test can change
    // without touching the next one.
    PersonalizarPage::Servicos servicos() {
        PersonalizarPage::Servicos s;
        // A factory rather than a ready set of services: a section that embeds the skills page can
        // ask for new ones when it is rebuilt, while the load counter stays in the fixture and
        // adds up over all of them.
        s.habilidades = [this] {
            HabilidadesPage::Servicos h;
            h.carregarCatalogo = [this]() -> QCoro::Task<Json> {
                ++cargas;
                // The loader answers with an object holding the records under "data", whereas the
                // cache holds the bare list of records.
                co_return Json{{"data", Json::array({Json{{"id", "internet"},
                                                          {"nome", "Internet"},
                                                          {"ligada", true},
                                                          {"disponivel", true}}})}};
            };
            return h;
        };
        s.plugins = &plugins;
        s.ultimoCatalogo = &ultimo;
        // The two install flows note their name and finish without installing anything, so a test
        // sees where the page goes after a flow that changed nothing.
        s.instalarPorLink = [this](QWidget*) -> QCoro::Task<> {
            fluxos << u"link"_s;
            co_return;
        };
        s.instalarDeArquivo = [this](QWidget*) -> QCoro::Task<> {
            fluxos << u"arquivo"_s;
            co_return;
        };
        s.abrirAutomacoes = [this](QWidget*) { fluxos << u"automacoes"_s; };
        return s;
    }
    // Handed to the page by address and shared with the test. Writing to it is how a test imitates
    // a catalogue arriving from elsewhere.
    UltimoCatalogoDeHabilidades ultimo;
    // Names of the flows in the order they ran; comparing the whole list also catches a flow that
    // ran twice or should not have run.
    QStringList fluxos;
    int cargas = 0;
};

// The wide header from 520 + 140 × the text scale: 660 at 1, 730 at 1.5.
TEST_F(PaginaPersonalizar, TheWideHeaderNeedsItsWidth) {
    // Each scale is checked on both sides of its limit, and the limit itself counts as wide. At
    // 1.5 the sum is 520 + 210 = 730, so 729 is still narrow.
    const struct {
        int largura;
        double escala;
        bool largo;
    } casos[] = {{659, 1.0, false}, {660, 1.0, true}, {729, 1.5, false}, {730, 1.5, true}};
    for (const auto& c : casos)
        EXPECT_EQ(personalizar_page::cabecalhoLargo(c.largura, c.escala), c.largo)
            << c.largura << " " << c.escala;
}

// Another section clears the search, the same keeps it; the title, subtitle and hint follow
// the section; the skills sections embed the skills page on their category.
TEST_F(PaginaPersonalizar, MovingBetweenSectionsClearsTheSearchOnlyForAnother) {
    PersonalizarPage p(servicos(), SecaoPersonalizar::habilidades);
    p.resize(900, 700);
    p.show();
    auto* busca = p.findChild<QLineEdit*>(u"personalizar-busca"_s);
    ASSERT_TRUE(busca);
    EXPECT_EQ(busca->placeholderText(), u"Buscar habilidades"_s);
    EXPECT_EQ(p.findChild<QLabel*>(u"personalizar-titulo"_s)->text(), u"Habilidades"_s);
    EXPECT_TRUE(qobject_cast<HabilidadesPage*>(p.conteudo()));
    busca->setText(u"inter"_s);
    // At 900 wide the side menu is shown in place of these section buttons. They still exist, and
    // click() acts on an enabled button even while it is hidden, so the test can use them at this
    // width.
    p.findChild<QPushButton*>(u"personalizar-secao-habilidades"_s)->click();
    EXPECT_EQ(busca->text(), u"inter"_s) << "the same section keeps it";
    p.findChild<QPushButton*>(u"personalizar-secao-mcp"_s)->click();
    EXPECT_TRUE(busca->text().isEmpty());
    EXPECT_EQ(p.secao(), SecaoPersonalizar::mcp);
    EXPECT_EQ(busca->placeholderText(), u"Buscar servidor ou ferramenta MCP"_s);
    EXPECT_EQ(p.findChild<QLabel*>(u"personalizar-titulo"_s)->text(), u"Servidores MCP"_s);
    // Moves by calling the page directly, the path taken by callers that have no section button to
    // press.
    p.irPara(SecaoPersonalizar::plugins);
    // The name joins the section and the refresh counter; nothing has been refreshed yet, hence
    // the 0.
    EXPECT_EQ(p.conteudo()->objectName(), u"plugins-0"_s);
    EXPECT_TRUE(p.findChild<QLabel*>(u"personalizar-sem-plugins"_s));
}

// The shortcut has to work while another control holds the focus, so the test first moves the
// focus away from the search box and then expects it back there.
TEST_F(PaginaPersonalizar, CtrlFBringsTheSearchBackWithItsTextSelected) {
    PersonalizarPage p(servicos(), SecaoPersonalizar::mcp);
    p.resize(900, 700);
    p.show();
    // A widget gets the keyboard focus only inside the active window; without this the focus waits
    // below would run out.
    QApplication::setActiveWindow(&p);
    auto* busca = p.findChild<QLineEdit*>(u"personalizar-busca"_s);
    ASSERT_TRUE(busca);
    busca->setText(u"servidor"_s);
    auto* atualizar = p.findChild<QAbstractButton*>(u"personalizar-atualizar"_s);
    ASSERT_TRUE(atualizar);
    atualizar->setFocusPolicy(Qt::StrongFocus);
    atualizar->setFocus();
    // Focus changes travel through the event loop. Waiting here proves that the box did not
    // already have the focus when the key arrives.
    ASSERT_TRUE(apoio::girarAte([&] { return atualizar->hasFocus(); }, 5'000));
    // The platform's standard "find" keys are sent to the button, not to the search box, so it is
    // the page that must react to them.
    QTest::keySequence(atualizar, QKeySequence(QKeySequence::Find));
    ASSERT_TRUE(apoio::girarAte([&] { return busca->hasFocus(); }, 5'000));
    // The selection equals the full text, which shows two things at once: the text was kept, and
    // typing would replace all of it.
    EXPECT_EQ(busca->selectedText(), u"servidor"_s);
}

// "Atualizar" empties the catalogue cache and builds the section again (it loads anew).
TEST_F(PaginaPersonalizar, RefreshEmptiesTheCacheAndRecreatesTheSection) {
    PersonalizarPage p(servicos(), SecaoPersonalizar::conexoes);
    p.resize(900, 700);
    p.show();
    // The first load is waited for, so that the 2 expected at the end can only be reached by a
    // load made after the refresh.
    ASSERT_TRUE(apoio::girarAte([&] { return cargas == 1; }, 5'000));
    // Kept for comparing addresses only. The refresh replaces this widget, so the pointer must not
    // be dereferenced after the click.
    QWidget* antes = p.conteudo();
    // Puts a known record in the cache, so that emptying it is a visible change from one record to
    // none.
    ultimo.definir({Json{{"id", "x"}}});
    QList<qsizetype> publicados;
    // Notes the size at the moment of each signal. Reading the cache once at the end would miss
    // the emptying, because the reload may have filled it again by then.
    QObject::connect(&ultimo, &UltimoCatalogoDeHabilidades::mudou, &p,
                     [&] { publicados << ultimo.valor().size(); });
    p.findChild<QToolButton*>(u"personalizar-atualizar"_s)->click();
    // Stops the test here if nothing was published, since first() on an empty list is not allowed.
    ASSERT_FALSE(publicados.isEmpty());
    EXPECT_EQ(publicados.first(), 0) << "the cache is emptied first";
    EXPECT_NE(p.conteudo(), antes);
    EXPECT_EQ(p.contador(), 1);
    // The key names the embedded page, not the open section: connections are shown by the skills
    // page, so it reads "habilidades" even though the page was opened on connections. The 1 is the
    // refresh counter, as in contador().
    EXPECT_EQ(p.conteudo()->property("chave").toString(), u"habilidades-1"_s);
    EXPECT_TRUE(apoio::girarAte([&] { return cargas == 2; }, 5'000)) << "the new section loads again";
}

// The add menu: both plugin flows end on the installed plugins, whatever they did; the MCP
// and account entries move; the automations entry opens that page.
TEST_F(PaginaPersonalizar, TheAddMenuRunsItsFlowsAndMoves) {
    PersonalizarPage p(servicos(), SecaoPersonalizar::habilidades);
    p.resize(900, 700);
    p.show();
    auto* menu = p.findChild<QMenu*>(u"personalizar-menu-adicionar"_s);
    ASSERT_TRUE(menu);
    QStringList rotulos;
    // The labels are compared as an ordered list, so moving an entry within the menu fails the
    // test just as renaming one does.
    for (QAction* a : menu->actions())
        rotulos << a->text();
    EXPECT_EQ(rotulos, (QStringList{u"Plugin por link"_s, u"Plugin de um arquivo"_s, u"Servidor MCP"_s,
                                    u"Conectar uma conta"_s, u"Automações do Lumora"_s}));
    // The order of the cases matters, because the page keeps its state between them. The MCP entry
    // comes first, while the installed plugins have not been asked for; the link flow turns that
    // flag on, and it stays on through the move to connections. That move also puts the page on
    // another section, so the file flow has to bring it back to the plugins.
    const struct {
        const char* acao;
        SecaoPersonalizar secao;
        bool meus;
    } casos[] = {{"adicionar-mcp", SecaoPersonalizar::mcp, false},
                 {"adicionar-link", SecaoPersonalizar::plugins, true},
                 {"adicionar-conexao", SecaoPersonalizar::conexoes, true},
                 {"adicionar-arquivo", SecaoPersonalizar::plugins, true}};
    for (const auto& c : casos) {
        // trigger() runs the entry as if it had been chosen, without opening the menu, which would
        // need real mouse input.
        menu->findChild<QAction*>(QString::fromLatin1(c.acao))->trigger();
        EXPECT_TRUE(apoio::girarAte([&] { return p.secao() == c.secao; }, 5'000)) << c.acao;
        EXPECT_EQ(p.meusPlugins(), c.meus) << c.acao;
    }
    menu->findChild<QAction*>(u"adicionar-automacoes"_s)->trigger();
    // The MCP and account entries left no name in the list: they move the page without calling a
    // flow.
    EXPECT_EQ(fluxos, (QStringList{u"link"_s, u"arquivo"_s, u"automacoes"_s}));
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Lets the widgets take the new palette and repaint before the picture is made.
        QApplication::processEvents();
        apoio::salvarCaptura(&p, escuro ? u"personalizar_escuro"_s : u"personalizar_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    p.irPara(SecaoPersonalizar::habilidades);
    // The condition never holds, so this simply keeps the event loop running for the whole time
    // given, letting the rebuilt section load and lay itself out before the picture.
    apoio::girarAte([] { return false; }, 100);
    apoio::salvarCaptura(&p, u"personalizar_habilidades_claro"_s);
    // Below the 760 limit of the side menu, so this picture shows the narrow layout with the
    // section buttons and the strip.
    p.resize(560, 700);
    apoio::girarAte([] { return false; }, 100);
    apoio::salvarCaptura(&p, u"personalizar_estreita_claro"_s);
}

} // namespace

namespace {

// What is installed: the plugins, the skills that are on, the connected connections and the
// MCP servers switched on, in that order; everything else left out.
TEST_F(PaginaPersonalizar, TheInstalledItemsAreWhatIsOnOrConnected) {
    // No page is needed here: the list is computed from the plugins, the catalogue records and the
    // MCP servers passed in.
    ManifestoPluginLumora plugin;
    plugin.id = u"planilhas"_s;
    plugin.nome = u"Planilhas <b>"_s;
    ServidorMcp loja;
    // Nothing sets this server's switch, yet it is expected in the result, so a server counts as
    // on unless it is turned off, as its copy below is.
    loja.nome = u"Loja"_s;
    loja.slugGravado = u"loja"_s;
    ServidorMcp velho = loja;
    velho.nome = u"Velho"_s;
    velho.slugGravado = u"velho"_s;
    velho.ligado = false;
    // Skills are judged by "ligada" and connections by "conectado". The "mcp" record is on and
    // still left out, because MCP entries come from the server list and not from the catalogue.
    const QList<Json> catalogo = {
        Json{{"id", "internet"}, {"nome", "Internet"}, {"categoria", "habilidade"}, {"ligada", true}},
        Json{{"id", "audio"}, {"nome", "Áudio"}, {"categoria", "habilidade"}, {"ligada", false}},
        Json{{"id", "google"}, {"nome", "Google"}, {"categoria", "conexao"}, {"conectado", true}},
        Json{{"id", "github"}, {"nome", "GitHub"}, {"categoria", "conexao"}, {"conectado", false}},
        Json{{"id", "mcp-x"}, {"nome", "X"}, {"categoria", "mcp"}, {"ligada", true}},
        // A record without a category is a skill.
        Json{{"id", "busca"}, {"nome", "Busca"}, {"ligada", true}},
    };
    // Within a kind the catalogue's order is kept, so Internet comes before Busca. The last field
    // is the kind plus the id or slug, and the page builds its button names from it; names keep
    // their markup characters untouched.
    const QList<personalizar_page::ItemInstalado> esperados = {
        {SecaoPersonalizar::plugins, u"Planilhas <b>"_s, u"plugin-planilhas"_s},
        {SecaoPersonalizar::habilidades, u"Internet"_s, u"habilidade-internet"_s},
        {SecaoPersonalizar::habilidades, u"Busca"_s, u"habilidade-busca"_s},
        {SecaoPersonalizar::conexoes, u"Google"_s, u"conexao-google"_s},
        {SecaoPersonalizar::mcp, u"Loja"_s, u"mcp-loja"_s},
    };
    EXPECT_EQ(personalizar_page::itensInstalados({plugin}, catalogo, {loja, velho}), esperados);
    EXPECT_TRUE(personalizar_page::itensInstalados({}, {}, {velho}).isEmpty());
}

// At 760 or more the side menu holds the sections and what is installed; narrower, the chips
// and a strip. Choosing an installed item moves to its section, a plugin with the installed
// plugins shown.
TEST_F(PaginaPersonalizar, TheSideMenuOrTheStripLeadToWhatIsInstalled) {
    PersonalizarPage::Servicos s = servicos();
    // The original factory is copied before the field is overwritten, and captured by value. A
    // wrapper that reached it through the field would end up calling itself.
    const auto habilidades = s.habilidades;
    s.habilidades = [habilidades] {
        HabilidadesPage::Servicos h = habilidades();
        h.servidoresMcp = [] {
            ServidorMcp loja;
            loja.nome = u"Loja & Cia"_s;
            loja.slugGravado = u"loja"_s;
            return QList<ServidorMcp>{loja};
        };
        return h;
    };
    ultimo.definir({});
    {
        // Signed out: the catalogue the page asks for does not come.
        PersonalizarPage::Servicos semConta = servicos();
        semConta.habilidades = [] {
            HabilidadesPage::Servicos h;
            h.carregarCatalogo = []() -> QCoro::Task<Json> {
                // The co_return after the throw makes this lambda a coroutine. That way the
                // exception is stored in the task and reaches whoever awaits it, instead of
                // escaping from the call that starts the load.
                throw std::runtime_error("sem conta");
                co_return Json();
            };
            return h;
        };
        // This page opens on the plugins with an empty cache, so it asks for the catalogue itself.
        // The failed load must leave it usable, with the note that nothing is installed.
        PersonalizarPage vazia(std::move(semConta), SecaoPersonalizar::plugins);
        vazia.resize(900, 700);
        vazia.show();
        EXPECT_TRUE(vazia.comMenuLateral());
        EXPECT_NE(vazia.findChild<QLabel*>(u"personalizar-nada-instalado"_s), nullptr);
    }
    PersonalizarPage p(std::move(s), SecaoPersonalizar::habilidades);
    struct Caso {
        int largura;
        bool menu;
    };
    // One page is taken from wide to narrow and back, so both switches are exercised and not just
    // the first layout. The limit belongs to the wide side: 760 has the side menu, 759 does not.
    for (const Caso c : {Caso{760, true}, Caso{759, false}, Caso{1100, true}}) {
        p.resize(c.largura, 700);
        // isVisible() is true only when every ancestor is shown too, so the page has to be on
        // screen before the checks below mean anything.
        p.show();
        QApplication::processEvents();
        EXPECT_EQ(p.comMenuLateral(), c.menu) << c.largura;
        EXPECT_EQ(p.findChild<QWidget*>(u"personalizar-menu-lateral"_s)->isVisible(), c.menu) << c.largura;
        EXPECT_EQ(p.findChild<QWidget*>(u"personalizar-faixa"_s)->isVisible(), !c.menu) << c.largura;
        EXPECT_EQ(p.findChild<QWidget*>(u"personalizar-secao-mcp"_s)->isVisible(), !c.menu) << c.largura;
    }
    // A single ampersand in a button's text marks a shortcut letter and is not drawn; doubling it
    // is how a name containing one appears as written.
    EXPECT_EQ(p.findChild<QPushButton*>(u"personalizar-instalado-mcp-loja"_s)->text(), u"Loja && Cia"_s);
    EXPECT_TRUE(p.findChild<QPushButton*>(u"personalizar-menu-habilidades"_s)->isChecked());
    p.findChild<QPushButton*>(u"personalizar-instalado-mcp-loja"_s)->click();
    EXPECT_EQ(p.secao(), SecaoPersonalizar::mcp);
    EXPECT_TRUE(p.findChild<QPushButton*>(u"personalizar-menu-mcp"_s)->isChecked());
    p.findChild<QPushButton*>(u"personalizar-menu-conexoes"_s)->click();
    EXPECT_EQ(p.secao(), SecaoPersonalizar::conexoes);

    // A plugin installed meanwhile joins the list; choosing it shows the installed plugins.
    const ManifestoPluginLumora plugin = ManifestoPluginLumora::fromJson(
        Json{{"schema", "lumora.plugin.v1"},
             {"id", "planilhas"},
             {"nome", "Planilhas"},
             {"versao", "1.0.0"},
             {"origem", "externo"},
             {"autor", "Ana"},
             {"componentes", Json::array({Json{{"tipo", "hook"}, {"id", "aviso"}}})}});
    // The hook has to be listed among the available components, because an install that names an
    // unknown component is refused.
    apoio::aguardar(plugins.instalar(
        plugin, {{TipoComponentePlugin::hook, {u"aviso"_s}}}, plugin_manifesto::permissoesConhecidas()));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return p.findChild<QPushButton*>(u"personalizar-faixa-plugin-planilhas"_s) != nullptr; },
        5'000));
    // The page is 1100 wide at this point, so the strip is hidden. Its buttons are kept up to date
    // all the same and lead to the same place as those in the side menu.
    p.findChild<QPushButton*>(u"personalizar-faixa-plugin-planilhas"_s)->click();
    EXPECT_EQ(p.secao(), SecaoPersonalizar::plugins);
    EXPECT_TRUE(p.meusPlugins());
    // The catalogue's skills that are on join too.
    ultimo.definir(
        {Json{{"id", "internet"}, {"nome", "Internet"}, {"categoria", "habilidade"}, {"ligada", true}}});
    // Checked without running the event loop: the list follows the cache's change signal directly,
    // so the button must exist as soon as the new catalogue is set.
    EXPECT_NE(p.findChild<QPushButton*>(u"personalizar-instalado-habilidade-internet"_s), nullptr);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PersonalizarPage foto(servicos(), SecaoPersonalizar::plugins);
        foto.resize(1100, 700);
        foto.show();
        apoio::girarAte([] { return false; }, 100);
        apoio::salvarCaptura(&foto, escuro ? u"personalizar_menu_escuro"_s : u"personalizar_menu_claro"_s);
        foto.grab().save(escuro ? u"/tmp/shots/m89/personalizar_menu_escuro.png"_s
                                : u"/tmp/shots/m89/personalizar_menu_claro.png"_s);
    }
}

} // namespace

namespace {

// The settings' "Personalizar" opens the page on its skills; the media card's "Ver conexões
// disponíveis" opens it on its connections.
TEST_F(PaginaPersonalizar, TheSettingsEntryAndTheMediaCardOpenThePage) {
    apoio::abrirStoreDeTeste();
    apoio::raizNova();
    // The entries build the page themselves, so the fixture's services play no part here; only the
    // section it opens on and the way back are checked.
    struct Caso {
        const char* nome;
        // A function rather than a widget, so that each starting page is made when its own
        // navigator is ready to take it.
        std::function<QWidget*()> inicio;
        QString botao;
        SecaoPersonalizar secao;
    };
    const QList<Caso> casos = {
        {"settings", [] { return new SettingsPage; }, u"abrirPersonalizar"_s, SecaoPersonalizar::habilidades},
        {"media card",
         [] {
             // The card is placed inside a plain page, so opening has to find the navigator from a
             // widget nested in the current page.
             auto* w = new QWidget;
             auto* coluna = new QVBoxLayout(w);
             coluna->addWidget(new TransparenciaDaMidia(true, 2.0, 30.0));
             return w;
         },
         u"transparencia-conectar"_s, SecaoPersonalizar::conexoes},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Navegador nav;
        nav.definirInicio(c.inicio());
        auto* entrada = nav.paginaAtual()->findChild<QPushButton*>(c.botao);
        ASSERT_NE(entrada, nullptr);
        entrada->click();
        // The cast gives null for the starting page, so the wait ends only once the
        // personalization page is the current one.
        ASSERT_TRUE(apoio::girarAte(
            [&] { return qobject_cast<PersonalizarPage*>(nav.paginaAtual()) != nullptr; }, 5'000));
        EXPECT_EQ(qobject_cast<PersonalizarPage*>(nav.paginaAtual())->secao(), c.secao);
        // The page was put on top of the starting one and did not replace it, so the user can go
        // back.
        EXPECT_TRUE(nav.podeVoltar());
    }
    apoio::raizNova();
}

} // namespace

namespace {

// The plugins section shows the store first and the installed plugins on "Meus plugins"; a
// search typed over the store does not build it again (it would fetch its catalogue again).
TEST_F(PaginaPersonalizar, ThePluginsSectionShowsTheStoreOrTheInstalledPlugins) {
    PersonalizarPage::Servicos s = servicos();
    int lojas = 0;
    // The base services leave this unset, and the section then shows the installed list straight
    // away. Counting the calls tells a store that was kept from one that was built again, which
    // would look the same.
    s.criarLoja = [&lojas]() -> QWidget* {
        ++lojas;
        auto* loja = new QLabel(u"loja"_s);
        loja->setObjectName(u"loja-de-teste"_s);
        return loja;
    };
    PersonalizarPage p(std::move(s), SecaoPersonalizar::plugins);
    p.resize(900, 700);
    p.show();
    // Asks for the current content on every call, since switching views can replace it, and
    // searches only inside it so that widgets elsewhere on the page do not count.
    const auto mostra = [&](const QString& nome) {
        QApplication::processEvents();
        return p.conteudo()->findChild<QWidget*>(nome) != nullptr;
    };
    EXPECT_TRUE(mostra(u"loja-de-teste"_s));
    EXPECT_FALSE(mostra(u"personalizar-sem-plugins"_s));
    EXPECT_TRUE(p.conteudo()->findChild<QPushButton*>(u"personalizar-plugins-loja"_s)->isChecked());
    p.findChild<QLineEdit*>(u"personalizar-busca"_s)->setText(u"planilha"_s);
    EXPECT_EQ(lojas, 1);
    p.conteudo()->findChild<QPushButton*>(u"personalizar-plugins-meus"_s)->click();
    EXPECT_TRUE(p.meusPlugins());
    EXPECT_TRUE(mostra(u"personalizar-sem-plugins"_s));
    EXPECT_FALSE(mostra(u"loja-de-teste"_s));
    p.conteudo()->findChild<QPushButton*>(u"personalizar-plugins-loja"_s)->click();
    EXPECT_FALSE(p.meusPlugins());
    EXPECT_TRUE(mostra(u"loja-de-teste"_s));
    // Leaving for the installed plugins gave up the first store, so coming back built a second
    // one; the search typed earlier added none.
    EXPECT_EQ(lojas, 2);
    // An install by link ends on the installed plugins.
    p.adicionar(u"link"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return p.meusPlugins(); }, 5'000));
    EXPECT_TRUE(mostra(u"personalizar-sem-plugins"_s));
}

} // namespace

namespace {

// The signed-in account on the account server's stand-in, or nobody signed in.
class ContaDaPagina : public app_state::ContaDeSync {
public:
    // The previous account is read in the initializer list, before the body installs this one; the
    // other way round the object would remember itself. A base without a value stands for nobody
    // signed in.
    explicit ContaDaPagina(std::optional<QString> base)
        : _base(std::move(base)), _anterior(app_state::contaDeSync()) {
        app_state::instalarContaDeSync(this);
    }
    // Puts back the account that was there before, so nested instances must end in the reverse
    // order of their creation, as locals do.
    ~ContaDaPagina() override { app_state::instalarContaDeSync(_anterior); }
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        if (!_base) return std::nullopt;
        return app_state::PerfilDeSync{u"zu"_s, *_base, true, false};
    }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-principal"_s; }

private:
    std::optional<QString> _base;
    app_state::ContaDeSync* _anterior;
};

// With no catalogue yet, a page opened on a section that does not load it asks the account
// once, through the program's own client, so the installed list shows the skills that are on;
// opened on the skills the embedded page's own load fills it; signed out nothing is sent.
TEST_F(PaginaPersonalizar, AnEmptyCatalogueIsFetchedOnceForTheInstalledList) {
    apoio::ContaSimulada servidor;
    apoio::DadosDaConta* dados = servidor.dadosDe(u"conta-principal"_s);
    ASSERT_NE(dados, nullptr);
    dados->habilidades = {Json{{"id", "internet"},
                               {"nome", "Internet"},
                               {"categoria", "habilidade"},
                               {"ligada", true},
                               {"disponivel", true}},
                          Json{{"id", "planilhas"},
                               {"nome", "Planilhas"},
                               {"categoria", "habilidade"},
                               {"ligada", false},
                               {"disponivel", true}}};
    // The skills case expects 1 and not 2: the embedded page already loads the catalogue, so the
    // page must not send a request of its own. In the third case the cache holds one record, which
    // is enough to stop the fill.
    const struct {
        const char* nome;
        SecaoPersonalizar primeira;
        bool comConta;
        bool cacheVazio;
        int pedidos; // GET /zu/skills, the page's and the embedded skills page's together
        bool mostraInternet;
    } casos[] = {
        {"plugins, empty catalogue", SecaoPersonalizar::plugins, true, true, 1, true},
        {"skills: the embedded page loads it", SecaoPersonalizar::habilidades, true, true, 1, true},
        {"plugins, a catalogue already there", SecaoPersonalizar::plugins, true, false, 0, false},
        {"plugins, signed out", SecaoPersonalizar::plugins, false, true, 0, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = servidor.pedidos("GET", u"/v1/zu/skills"_s);
        // Declared before the page, so it is destroyed after it and the page never runs without
        // the account it was opened with.
        ContaDaPagina conta(c.comConta ? std::optional<QString>(servidor.base()) : std::nullopt);
        ultimo.definir(c.cacheVazio ? QList<Json>{}
                                    : QList<Json>{Json{{"id", "x"}, {"categoria", "conexao"}}});
        PersonalizarPage::Servicos s = servicos();
        s.habilidades = [] {
            HabilidadesPage::Servicos h = HabilidadesPage::servicosDoSistema();
            h.gravarCatalogo = nullptr;
            h.criarListaMcp = nullptr;
            h.criarCanaisDeMensagens = nullptr;
            h.servidoresMcp = nullptr;
            h.aoMudarMcp = nullptr;
            return h;
        };
        PersonalizarPage p(std::move(s), c.primeira);
        p.resize(900, 700);
        p.show();
        const auto comInternet = [&] {
            for (const personalizar_page::ItemInstalado& i : p.instalados())
                if (i.chave == u"habilidade-internet") return true;
            return false;
        };
        if (c.mostraInternet) {
            ASSERT_TRUE(apoio::girarAte(comInternet, 10'000));
        } else {
            // Nothing is expected to happen, so there is no condition to wait for. The loop runs
            // for a fixed time to give an unwanted request the chance to show itself.
            apoio::girarAte([] { return false; }, 300);
            EXPECT_FALSE(comInternet());
        }
        // Runs a little longer after the list is right, so a second request sent late is still
        // counted below.
        apoio::girarAte([] { return false; }, 100);
        EXPECT_EQ(servidor.pedidos("GET", u"/v1/zu/skills"_s) - antes, c.pedidos);
        if (!c.comConta) EXPECT_TRUE(ultimo.valor().isEmpty()) << "nothing sent, nothing kept";
        if (c.mostraInternet) {
            // Only what is on: the skill switched off is not installed.
            for (const personalizar_page::ItemInstalado& i : p.instalados())
                EXPECT_NE(i.chave, u"habilidade-planilhas"_s);
        }
    }
}

// The fill writes only into an empty catalogue: a skills page that loaded while the fill ran
// keeps its newer one; a refused or unreadable answer leaves the catalogue as it was.
TEST_F(PaginaPersonalizar, TheFillNeverOverwritesANewerCatalogueAndSwallowsFailures) {
    // Each answer is held back until the test releases it. In the first case "nova" is written
    // meanwhile and "velha" arrives afterwards, so the cache must still hold one record, "nova".
    // In the malformed case the entries are numbers instead of objects, and none of them may get
    // in.
    const struct {
        const char* nome;
        Json resposta;     // what the account answers
        bool falha;        // or the load throws
        bool outraCarrega; // a skills page fills the catalogue while the answer is held
        qsizetype itens;   // the catalogue afterwards
        QString primeiro;
    } casos[] = {
        {"the newer catalogue stays", Json{{"data", Json::array({Json{{"id", "velha"}, {"ligada", true}}})}},
         false, true, 1, u"nova"_s},
        {"an answer fills the empty catalogue",
         Json{{"data", Json::array({Json{{"id", "velha"}, {"ligada", true}}})}}, false, false, 1, u"velha"_s},
        {"a refusal leaves it empty", Json(), true, false, 0, QString()},
        {"a malformed answer leaves it empty", Json{{"data", Json::array({1, 2})}}, false, false, 0,
         QString()},
        {"no data is an empty catalogue", Json{{"data", nullptr}}, false, false, 0, QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ultimo.definir({});
        // Shared between the test, which completes it, and the loader, which waits on it; either
        // may let go first.
        auto segurar = std::make_shared<SinalDeFim>();
        int pedidos = 0;
        PersonalizarPage::Servicos s = servicos();
        const Json resposta = c.resposta;
        const bool falha = c.falha;
        s.habilidades = [&pedidos, segurar, resposta, falha] {
            HabilidadesPage::Servicos h;
            h.carregarCatalogo = [&pedidos, segurar, resposta, falha]() -> QCoro::Task<Json> {
                ++pedidos;
                // A copy inside the coroutine keeps the signal alive for as long as it is being
                // awaited.
                const auto sinal = segurar;
                co_await sinal->aguardar();
                if (falha) throw std::runtime_error("recusado");
                Json copia = resposta;
                co_return copia;
            };
            return h;
        };
        PersonalizarPage p(std::move(s), SecaoPersonalizar::plugins);
        // The task starts running when it is called, up to its first wait, so the request is
        // already counted when the constructor returns. The page does not even have to be shown.
        EXPECT_EQ(pedidos, 1);
        // Written between the request and its answer, the only moment at which the fill could
        // overwrite something newer.
        if (c.outraCarrega) ultimo.definir({Json{{"id", "nova"}, {"categoria", "habilidade"}}});
        segurar->completar();
        // Gives the released load time to resume and the page time to store the answer or swallow
        // the failure.
        apoio::girarAte([] { return false; }, 50);
        ASSERT_EQ(ultimo.valor().size(), c.itens);
        if (c.itens) EXPECT_EQ(habilidades_page::textoDe(ultimo.valor().first(), "id"), c.primeiro);
    }
}

} // namespace

namespace {

// The radar in the title bar leads to the found-agents page on the same navigator.
TEST_F(PaginaPersonalizar, TheRadarInTheTitleBarOpensTheFoundAgentsPage) {
    {
        // Without a callback to open the found agents, the button is not created at all, rather
        // than shown and doing nothing.
        PersonalizarPage semEntrada(servicos(), SecaoPersonalizar::plugins);
        EXPECT_FALSE(semEntrada.findChild<QToolButton*>(u"personalizar-agentes-encontrados"_s));
    }
    PersonalizarPage::Servicos s = servicos();
    QWidget* aberta = nullptr;
    // Does the real opening and then notes which page the navigator shows, so the test checks the
    // result of the click and not just that the callback ran.
    s.abrirAgentesEncontrados = [&aberta](QWidget* tela) {
        pagina::abrirAgentesEncontrados(tela);
        if (Navegador* n = Navegador::de(tela)) aberta = n->paginaAtual();
    };
    Navegador nav(nullptr, false);
    auto* p = new PersonalizarPage(std::move(s), SecaoPersonalizar::plugins);
    nav.definirInicio(p);
    QToolButton* radar = p->findChild<QToolButton*>(u"personalizar-agentes-encontrados"_s);
    ASSERT_TRUE(radar);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        PersonalizarPage::Servicos comRadar = servicos();
        // An empty callback is enough for the button to appear; these pages are built for the
        // layout check and the pictures, and nothing is opened from them.
        comRadar.abrirAgentesEncontrados = [](QWidget*) {};
        PersonalizarPage comEntrada(std::move(comRadar), SecaoPersonalizar::plugins);
        comEntrada.resize(900, 420);
        comEntrada.show();
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&comEntrada).isEmpty());
        apoio::salvarCaptura(&comEntrada, escuro ? u"personalizar_radar_escuro"_s : u"personalizar_radar_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    EXPECT_EQ(radar->toolTip(), u"Agentes encontrados"_s);
    QTest::mouseClick(radar, Qt::LeftButton);
    // Checked right after the click, without waiting: the callback runs during the click itself.
    ASSERT_TRUE(aberta);
    EXPECT_TRUE(qobject_cast<AgentesEncontradosPage*>(aberta));
}

} // namespace
