/*
 * Checks the skills page from its pure record functions up to live widgets: normalisation,
 * filters, search and server matching are tried on literal JSON, then whole pages run against a
 * simulated account server. In the fixture's tests a manual clock holds replies back, so the order
 * in which answers arrive is decided by the test. Requests cross the event loop, so a test acts,
 * spins until a condition holds, and then reads widgets, notices, the published catalogue or the
 * server's request log. The last two tests use MCP registries, one of which launches real stdio
 * servers, and both close them before ending.
 */
#include "ui/habilidades_page/habilidades_page.h"

#include "apoio/captura.h"
#include "apoio/conta_simulada.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/servidor_mcp_apoio.h"
#include "core/portas/conta_de_sync.h"
#include "core/portas/transport_tipos.h"
#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/tema.h"
#include "ui/navegacao/menu_da_conta.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace habilidades_page;

namespace {

// Fixtures pass through the program's own reader, so the functions under test get the same Json
// type as in use. The text must be a non-null, terminated string, because string_view measures it
// by its terminator.
Json j(const char* texto) {
    return json::ler(std::string_view(texto));
}

} // namespace

// ---- The catalogue's records: normalisation, filters, search and the server of a skill

TEST(CatalogoDeHabilidades, NormalisationDropsTheAccountItselfAndFilesTheInHouseAndDatabaseOnes) {
    // One row is one record in and one record out; the name only labels a failure through
    // SCOPED_TRACE.
    struct Caso {
        const char* nome;
        const char* entrada;
        // "" when dropped.
        const char* saida;
    };
    // Fields that normalisation does not own must survive, as "extra" does in the database row,
    // which gains tipo, provedor, categoria and grupo. In the in-house row the account's own
    // category "habilidade" gives way to "mcp", and "mcp_relatorios" yields the server
    // "relatorios". A record without an id is passed on unchanged, not dropped.
    const std::vector<Caso> casos = {
        {"the account record", R"({"id":"zu","nome":"Zu"})", ""},
        {"database reader", R"({"id":"database_read","nome":"Banco","extra":1})",
         R"({"id":"database_read","nome":"Banco","extra":1,"tipo":"conectar","provedor":"database",)"
         R"("categoria":"conexao","grupo":"Bancos de dados"})"},
        {"in-house server's skill", R"({"id":"mcp_relatorios","categoria":"habilidade"})",
         R"({"id":"mcp_relatorios","categoria":"mcp","tipo":"nativa","mcp_servidor":"relatorios"})"},
        {"ordinary skill kept as it is", R"({"id":"internet","ligada":true,"x":[1]})",
         R"({"id":"internet","ligada":true,"x":[1]})"},
        {"numeric id read by its text", R"({"id":7,"nome":"Sete"})", R"({"id":7,"nome":"Sete"})"},
        {"no id at all", R"({"nome":"Sem id"})", R"({"nome":"Sem id"})"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each record goes in alone, so the size of the result says whether it was dropped (0) or
        // kept (1), with no neighbour to confuse the two.
        const QList<Json> r = normalizarCatalogoHabilidades({j(c.entrada)});
        if (std::string_view(c.saida).empty()) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        ASSERT_EQ(r.size(), 1);
        // Both sides are rewritten as text and parsed into plain nlohmann::json, whose objects
        // sort their keys, so a field added at another position does not fail the comparison.
        Json esperado = j(c.saida);
        // Key order aside: the values must be the same.
        EXPECT_EQ(nlohmann::json::parse(r.first().dump()), nlohmann::json::parse(esperado.dump()));
    }
}

TEST(CatalogoDeHabilidades, AReplyIsAListOfObjectsOrNothingAndTheSnapshotIsIndentedByTwo) {
    // A missing "data" and a null one both count as an empty list; neither is a format error.
    EXPECT_TRUE(registrosDaResposta(j(R"({})")).isEmpty());
    EXPECT_TRUE(registrosDaResposta(j(R"({"data":null})")).isEmpty());
    EXPECT_EQ(registrosDaResposta(j(R"({"data":[{"id":"a"},{"id":"b"}]})")).size(), 2);
    // One element that is no object rejects the whole reply: [{"id":"a"},3] throws and does not
    // return the single good record.
    for (const char* mau : {R"({"data":{"id":"a"}})", R"({"data":[{"id":"a"},3]})", R"({"data":"x"})"}) {
        SCOPED_TRACE(mau);
        EXPECT_THROW(registrosDaResposta(j(mau)), json::ErroDeFormato);
    }
    EXPECT_EQ(textoDoCatalogo({}), u"[]"_s);
    EXPECT_EQ(textoDoCatalogo({j(R"({"id":"a"})")}), u"[\n  {\n    \"id\": \"a\"\n  }\n]"_s);
}

TEST(CatalogoDeHabilidades, FiltersAndSearchReadOnlyExactTruths) {
    struct Caso {
        const char* filtro;
        const char* registro;
        bool passa;
    };
    const std::vector<Caso> casos = {
        {"ativas", R"({"ligada":true})", true},
        {"ativas", R"({"ligada":"true"})", false},
        {"ativas", R"({})", false},
        {"disponiveis", R"({"disponivel":true})", true},
        {"disponiveis", R"({"disponivel":1})", false},
        {"conectado", R"({"conectado":true})", true},
        {"conectado", R"({})", false},
        {"desconectado", R"({})", true},
        {"desconectado", R"({"conectado":false})", true},
        {"desconectado", R"({"conectado":true})", false},
        {"todos", R"({})", true},
        {"local", R"({})", true},
        {"remoto", R"({})", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.filtro) + " " + c.registro);
        EXPECT_EQ(passaFiltro(QString::fromLatin1(c.filtro), j(c.registro)), c.passa);
    }
    // The query is trimmed and compared without regard to case, accented letters included, against
    // name, description and account together. A query of blanks matches everything, and " ana@x "
    // is found as a fragment of the account address.
    const Json r = j(R"({"nome":"Agenda","descricao":"lê eventos do calendário","conta":"ana@x.com"})");
    EXPECT_TRUE(corresponde(u"   "_s, textoDeBusca(r)));
    EXPECT_TRUE(corresponde(u"CALENDÁRIO"_s, textoDeBusca(r)));
    EXPECT_TRUE(corresponde(u" ana@x "_s, textoDeBusca(r)));
    EXPECT_FALSE(corresponde(u"gmail"_s, textoDeBusca(r)));
    // A record without a category is an ordinary skill, which decides the tab it lands in.
    EXPECT_EQ(categoriaDe(j(R"({})")), u"habilidade"_s);
}

TEST(CatalogoDeHabilidades, ASkillBelongsToTheServerItsSlugNamesByAnyOfTheServersIdentities) {
    struct Caso {
        const char* nome;
        const char* registro;
        const char* servidorNome;
        const char* servidorSlug;
        const char* url;
        bool pertence;
    };
    // Both sides are reduced to an identity before they are compared, so "Meu Servidor" and
    // "meu-servidor" meet as "meu_servidor". The server may match by its name, its stored slug or
    // the last segment of its URL; one match is enough. A record that names no server and is not
    // in-house belongs to none, even when its id equals the server's name, as "internet" shows.
    const std::vector<Caso> casos = {
        {"by the server's name", R"({"mcp_servidor":"Meu Servidor"})", "meu-servidor", "", "", true},
        {"by the URL's last segment", R"({"mcp_servidor":"Meu Servidor"})", "Outro", "outro",
         "https://h.example/x/meu_servidor", true},
        {"by the stored slug", R"({"mcp_servidor":" meu_servidor "})", "Qualquer", "meu_servidor", "", true},
        {"another server", R"({"mcp_servidor":"Meu Servidor"})", "Outro", "", "https://h.example/mcp", false},
        {"no server slug and not in-house", R"({"id":"internet"})", "internet", "", "", false},
        {"an in-house skill by its table row", R"({"id":"mcp_relatorios"})", "Relatórios", "relatorios", "",
         true},
        {"an in-house server known by an alias", R"({"id":"banco_local"})", "Postgres local", "", "", true},
        {"an accent is a separator", R"({"mcp_servidor":"relatorios"})", "relatórios", "", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorMcp s;
        s.nome = QString::fromUtf8(c.servidorNome);
        s.slugGravado = QString::fromUtf8(c.servidorSlug);
        s.url = QString::fromUtf8(c.url);
        EXPECT_EQ(habilidadePertenceAoServidorMcp(j(c.registro), s), c.pertence);
    }
    // Letters are lowered, each run of other characters becomes one underscore, and underscores at
    // the ends are cut. Accented letters count as such other characters: "__Çá--b__" keeps only
    // "b", and "relatórios" therefore cannot equal "relatorios".
    EXPECT_EQ(identidadeMcp(u"Meu Servidor (v2)"_s), u"meu_servidor_v2"_s);
    EXPECT_EQ(identidadeMcp(u"__Çá--b__"_s), u"b"_s);
}

TEST(CatalogoDeHabilidades, DisplayStatesDetailsAndPermissionLabels) {
    // The order of the checks matters: an integrated skill stays integrated though "ligada" is
    // false, and a skill that is on stays on though "disponivel" is false. Only then does
    // availability decide, and an empty record ends as unavailable.
    EXPECT_EQ(estadoDe(j(R"({"tipo":"integrada","ligada":false})")), EstadoDaHabilidade::integrada);
    EXPECT_EQ(estadoDe(j(R"({"ligada":true,"disponivel":false})")), EstadoDaHabilidade::ligada);
    EXPECT_EQ(estadoDe(j(R"({"disponivel":true})")), EstadoDaHabilidade::disponivel);
    EXPECT_EQ(estadoDe(j(R"({})")), EstadoDaHabilidade::indisponivel);
    // A capability with no label of its own is shown by its raw slug, so a new one from the
    // account still appears.
    EXPECT_EQ(rotuloCapacidade(u"editar"_s), u"Editar"_s);
    EXPECT_EQ(rotuloCapacidade(u"apagar_tudo"_s), u"apagar_tudo"_s);
    // Some ids carry their own explanation; an id without one falls back to the general sentence
    // checked below.
    EXPECT_TRUE(
        detalheDaHabilidade(u"whatsapp"_s).contains(u"(enviar sempre com o seu sim). As conversas"_s));
    EXPECT_EQ(detalheDaHabilidade(u"outra"_s),
              u"Ligada, esta habilidade fica disponível para a IA usar quando o pedido precisar dela."_s);
}

// ---- The page against the account server's stand-in

namespace {

// The signed-in account on the stand-in, or nobody.
class ContaNaSimulada : public app_state::ContaDeSync {
public:
    // The account in place is remembered in the initialiser list, which runs before the body
    // replaces it. A raw pointer to this object is installed, so the object has to outlive the
    // pages that ask for the account.
    explicit ContaNaSimulada(std::optional<QString> base)
        : _base(std::move(base)), _anterior(contaDoPrograma()) {
        app_state::instalarContaDeSync(this);
    }
    ~ContaNaSimulada() override { app_state::instalarContaDeSync(_anterior); }
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        if (!_base) return std::nullopt;
        return app_state::PerfilDeSync{u"zu"_s, *_base, true, false};
    }
    // The same key is given for whichever profile is asked, and the coroutine never suspends.
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-principal"_s; }

private:
    // The root puts in the program's account when it is made: made first (a screen's services
    // may make it later, as the MCP tab's reading of the teams does), it does not replace this one.
    static app_state::ContaDeSync* contaDoPrograma() {
        AppState::instance();
        return app_state::contaDeSync();
    }
    std::optional<QString> _base;
    app_state::ContaDeSync* _anterior;
};

// Gives each test its own server, account, clock and services. A page is opened inside the test
// body and so is destroyed before TearDown takes these away.
class PaginaDeHabilidades : public ::testing::Test {
protected:
    // The manual clock goes in before the server and the page exist, so delays started by either
    // are counted on it and pass only when a test advances it.
    void SetUp() override {
        relogio::RelogioManual::instalar(1'767'225'600'000);
        servidor = std::make_unique<apoio::ContaSimulada>();
        // Seven records, of which the first is the account itself and is dropped, leaving six.
        // "internet" then comes first, and tests rely on that when they take catalogo().first().
        // The rest cover a skill that is on, an integrated one, an unavailable one with markup in
        // its name, and two that end up as connections.
        servidor->dadosDe(u"conta-principal"_s)->habilidades = {
            j(R"({"id":"zu","nome":"Conta"})"),
            j(R"({"id":"internet","nome":"Internet","descricao":"Busca na web","ligada":false,"disponivel":true,)"
              R"("capacidades":["ver","apagar_tudo"]})"),
            j(R"({"id":"visao","nome":"Visão","ligada":true,"disponivel":true})"),
            j(R"({"id":"arquivos","nome":"Arquivos","tipo":"integrada"})"),
            j(R"({"id":"audio","nome":"Áudio <b>","disponivel":false,"motivo":"Só no plano Equipe"})"),
            j(R"({"id":"database_read","nome":"Banco de dados","disponivel":true})"),
            j(R"({"id":"google_gmail","nome":"Gmail","categoria":"conexao","grupo":"Google","conectado":true,)"
              R"("conta":"ana@gmail.com"})"),
        };
        // The account needs the server's base address, so it can only be made once the server
        // exists.
        conta = std::make_unique<ContaNaSimulada>(servidor->base());
    }
    // Notices live outside the page, so they are hidden here; otherwise the next test's exact
    // comparison of visible notices would include them. The account goes before the server it
    // points to, and the clock is removed last.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        conta.reset();
        servidor.reset();
        relogio::RelogioManual::desinstalar();
    }
    // Starts from the system's services and replaces those that would reach shared state. The
    // writing of the catalogue snapshot is left as it is, since one test reads that file back.
    HabilidadesPage::Servicos servicos() {
        HabilidadesPage::Servicos s = HabilidadesPage::servicosDoSistema();
        s.ultimoCatalogo = &ultimo;
        // The list is read from the fixture on each call, so a test may fill servidoresMcp after
        // the page is open.
        s.servidoresMcp = [this] { return servidoresMcp; };
        s.ferramentasMcp = [](const ServidorMcp&) { return qsizetype(3); };
        s.aoMudarMcp = nullptr;
        s.criarListaMcp = nullptr;
        // The call is counted before it can fail, so a failed reload still shows in recargas. The
        // co_return makes this a coroutine, and the exception is therefore kept in the task and
        // reaches the code that awaits it, not the code that merely calls it.
        s.recarregarFerramentasDaCasa = [this]() -> QCoro::Task<> {
            ++recargas;
            if (recargaFalha) throw std::runtime_error("casa fora do ar");
            co_return;
        };
        return s;
    }
    // Returns only when the first load has ended, so a caller can read the catalogue at once. The
    // wait is an EXPECT because gtest's ASSERT macros need a function that returns void. Whatever
    // the page should load has to be on the server before this call.
    std::unique_ptr<HabilidadesPage> abrir(HabilidadesPage::Opcoes o = {}) {
        auto p = std::make_unique<HabilidadesPage>(servicos(), o);
        p->resize(760, 720);
        p->show();
        EXPECT_TRUE(apoio::girarAte([&] { return !p->carregando(); }));
        return p;
    }
    // Finds a descendant by object name at any depth and gives nullptr when there is none; tests
    // use that nullptr to show that a row was not built.
    template <typename T = QWidget> T* achar(QWidget* raiz, const QString& nome) {
        return raiz->findChild<T*>(nome);
    }
    // What shows now (pieces laid out since the last event are shown by the next one).
    QStringList textos(QWidget* raiz) {
        QCoreApplication::processEvents();
        QStringList r;
        // isVisibleTo asks whether the label would show if the root did, so labels inside a tab
        // that is not in view are left out.
        for (QLabel* l : raiz->findChildren<QLabel*>())
            if (l->isVisibleTo(raiz) && !l->text().isEmpty()) r << l->text();
        return r;
    }
    // The notice line of the tab in view.
    QString aviso(QWidget* raiz) {
        // Several labels can share this object name, so the first one visible from the root is
        // taken. An empty string means that no notice shows.
        QCoreApplication::processEvents();
        for (QLabel* l : raiz->findChildren<QLabel*>(u"habilidades-aviso"_s))
            if (l->isVisibleTo(raiz)) return l->text();
        return {};
    }
    // Picks the switch requests out of the server's log in the order they are stored. Tests use it
    // twice over: to wait until a switch has really reached the server, and to check exactly what
    // was sent.
    QList<QByteArray> corposDoPost() const {
        QList<QByteArray> r;
        for (const auto& p : servidor->servidor.pedidos())
            if (p.metodo == "POST" && p.caminho == u"/v1/zu/skills") r << p.corpo;
        return r;
    }

    std::unique_ptr<apoio::ContaSimulada> servidor;
    std::unique_ptr<ContaNaSimulada> conta;
    // The services hold a plain pointer to this object, so it lives in the fixture and outlasts
    // the pages.
    UltimoCatalogoDeHabilidades ultimo;
    QList<ServidorMcp> servidoresMcp;
    // Both are consulted when a reload is called, not when the services are built, so a test may
    // change them at a later point.
    int recargas = 0;
    bool recargaFalha = false;
};

} // namespace

TEST_F(PaginaDeHabilidades, LoadsNormalisesWritesAndPublishesTheCatalogue) {
    // The spy is connected before the page opens, because the first load is the publication being
    // counted.
    QSignalSpy publicado(&ultimo, &UltimoCatalogoDeHabilidades::mudou);
    auto p = abrir();
    EXPECT_TRUE(p->erro().isEmpty()) << p->erro().toStdString();
    EXPECT_EQ(publicado.count(), 1);
    ASSERT_EQ(ultimo.valor().size(), 6);
    // The account record is nowhere; the database reader is a connection.
    EXPECT_EQ(achar(p.get(), u"habilidade-linha-zu"_s), nullptr);
    // Normalisation moved this record to the connections, so it has no row among the skills;
    // further down it is found under its group, "Bancos de dados".
    EXPECT_EQ(achar(p.get(), u"habilidade-linha-database_read"_s), nullptr);
    EXPECT_NE(achar(p.get(), u"habilidade-linha-internet"_s), nullptr);
    // Markup from the account is shown as it is written.
    EXPECT_TRUE(textos(p.get()).contains(u"Áudio <b>"_s));
    // Connections are drawn one per group and named after the group, not after the record's id.
    p->mostrarAba(1);
    EXPECT_NE(achar(p.get(), u"conexao-Bancos de dados"_s), nullptr);
    EXPECT_NE(achar(p.get(), u"conexao-Google"_s), nullptr);
    // On: "visao"; groups with a connected record: Google; MCP servers on: one of two.
    ServidorMcp a, b;
    a.nome = u"A"_s;
    b.nome = u"B"_s;
    b.ligado = false;
    // The servers are set after loading and no reload follows: contagens() asks the service anew.
    // Server "B" is off, so the third count is 1 and not 2.
    servidoresMcp = {a, b};
    EXPECT_EQ(p->contagens(), (QList<int>{1, 1, 1}));
    // The snapshot in the home folder: the normalised list, two-space indent, no "zu".
    const QString arquivo = CasaLumora::raiz() + u"/habilidades/catalogo.json"_s;
    // The end of loading does not promise that the snapshot is already on disk, so the file is
    // awaited.
    ASSERT_TRUE(apoio::girarAte([&] { return QFile::exists(arquivo); }));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    EXPECT_TRUE(texto.startsWith("[\n  {\n    \"id\": \"internet\"")) << texto.left(80).toStdString();
    EXPECT_FALSE(texto.contains("\"zu\""));
    EXPECT_TRUE(texto.contains("\"grupo\": \"Bancos de dados\""));
}

TEST_F(PaginaDeHabilidades, AnEmptyReplyNoAccountAndAMalformedOneEachSayTheirOwnThing) {
    // Emptied before the page opens; a successful reply with no records must read as "nothing
    // here", not as an error.
    servidor->dadosDe(u"conta-principal"_s)->habilidades.clear();
    {
        auto p = abrir();
        EXPECT_EQ(aviso(p.get()), u"Nada por aqui ainda."_s);
        EXPECT_EQ(p->contagens(), (QList<int>{0, 0, 0}));
        // The MCP tab never says it.
        p->mostrarAba(2);
        EXPECT_TRUE(aviso(p.get()).isEmpty());
    }
    {
        // The status is 200, so only the body is bad: this exercises the format check and not the
        // handling of an HTTP error.
        servidor->falharAssim("GET", u"/v1/zu/skills"_s, apoio::Falha{.status = 200, .malformado = true});
        auto p = abrir();
        // The wording is left open on purpose of the check: it needs some notice, and one that
        // differs from the empty-list text.
        EXPECT_FALSE(aviso(p.get()).isEmpty());
        EXPECT_NE(aviso(p.get()), u"Nada por aqui ainda."_s);
    }
    conta = std::make_unique<ContaNaSimulada>(std::nullopt);
    const auto antes = servidor->servidor.pedidos().size();
    auto p = abrir();
    EXPECT_EQ(aviso(p.get()), u"Entre na sua conta para escolher as habilidades."_s);
    EXPECT_EQ(servidor->servidor.pedidos().size(), antes);
}

TEST_F(PaginaDeHabilidades, TheFirstTabIsClampedAndTheFiltersKeepWhatTheyShould) {
    // The tabs run from 0 to 2, so a request for 5 opens 2 and a request for -1 opens 0. The first
    // pair is spelt out because the list's element type is deduced from it; the bare braces after
    // it could not supply one.
    for (const auto& [pedida, aberta] : {std::pair{5, 2}, {-1, 0}, {1, 1}}) {
        HabilidadesPage::Opcoes o;
        o.abaInicial = pedida;
        auto p = abrir(o);
        EXPECT_EQ(p->abaAtual(), aberta) << pedida;
    }
    // Added before the page opens, since that is when it loads. The record has no "conectado"
    // field, which counts as disconnected, while the Google group holds a connected record and
    // must disappear under the same filter.
    servidor->dadosDe(u"conta-principal"_s)
        ->habilidades.append(
            j(R"({"id":"whatsapp","nome":"WhatsApp","categoria":"conexao","grupo":"WhatsApp"})"));
    HabilidadesPage::Opcoes o;
    o.abaInicial = 1;
    auto p = abrir(o);
    p->definirFiltro(u"conexao"_s, u"desconectado"_s);
    EXPECT_NE(achar(p.get(), u"conexao-WhatsApp"_s), nullptr);
    EXPECT_EQ(achar(p.get(), u"conexao-Google"_s), nullptr);
    p->mostrarAba(0);
    p->definirFiltro(u"habilidade"_s, u"ativas"_s);
    EXPECT_NE(achar(p.get(), u"habilidade-linha-visao"_s), nullptr);
    EXPECT_EQ(achar(p.get(), u"habilidade-linha-internet"_s), nullptr);
    // The search runs over every tab's records, in any case, across name and description.
    p->definirFiltro(u"habilidade"_s, u"todos"_s);
    // "  WEB " matches "Busca na web" in the description of "internet" after trimming and folding
    // case; "visao" has no such text.
    achar<QLineEdit>(p.get(), u"habilidades-busca"_s)->setText(u"  WEB "_s);
    EXPECT_NE(achar(p.get(), u"habilidade-linha-internet"_s), nullptr);
    EXPECT_EQ(achar(p.get(), u"habilidade-linha-visao"_s), nullptr);
}

TEST_F(PaginaDeHabilidades, SwitchingSendsIdAndStateHoldsEveryControlAndReloadsTheHouseTools) {
    auto p = abrir();
    // The answer is held until the clock moves: meanwhile every switch is off limits.
    servidor->falharAssim("POST", u"/v1/zu/skills"_s, apoio::Falha{.status = 0, .atrasoMs = 5'000});
    auto* chave = achar<QAbstractButton>(p.get(), u"habilidade-chave-internet"_s);
    ASSERT_NE(chave, nullptr);
    chave->click();
    // The click only starts the request, so the state during the switch is read once the server
    // has the POST in its log and is still holding the answer.
    ASSERT_TRUE(apoio::girarAte([&] { return corposDoPost().size() == 1; }));
    // The wanted state travels as "ligar", whereas the records carry the current state as
    // "ligada".
    EXPECT_EQ(corposDoPost().first(), QByteArray(R"({"id":"internet","ligar":true})"));
    EXPECT_EQ(p->alternando(), u"internet"_s);
    EXPECT_NE(achar(p.get(), u"habilidade-alternando"_s), nullptr);
    // A switch in flight locks the other skills as well, so two changes cannot overlap from the
    // page's controls.
    EXPECT_FALSE(achar<QAbstractButton>(p.get(), u"habilidade-chave-visao"_s)->isEnabled());
    // Advancing by exactly the delay set above releases the answer.
    relogio::RelogioManual::atual()->avancar(5'000);
    ASSERT_TRUE(apoio::girarAte([&] { return p->alternando().isEmpty(); }));
    // Exactly one reload of the house tools follows a successful switch; opening the page causes
    // none, or the count would be higher.
    EXPECT_EQ(recargas, 1);
    // The switch is looked up again by name, so the check does not depend on the earlier button
    // surviving the new catalogue.
    EXPECT_TRUE(achar<QAbstractButton>(p.get(), u"habilidade-chave-internet"_s)->isChecked());
    EXPECT_TRUE(achar<QAbstractButton>(p.get(), u"habilidade-chave-visao"_s)->isEnabled());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

TEST_F(PaginaDeHabilidades, ATimedOutSwitchKeepsTheOldCatalogueAndSaysSo) {
    auto p = abrir();
    // The delay is far longer than the page is willing to wait, so its own time limit ends the
    // request first.
    servidor->falharAssim("POST", u"/v1/zu/skills"_s, apoio::Falha{.status = 0, .atrasoMs = 60'000});
    achar<QAbstractButton>(p.get(), u"habilidade-chave-internet"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return corposDoPost().size() == 1; }));
    // After 20,000 the page has given up while the answer, due at 60,000, is still held.
    relogio::RelogioManual::atual()->avancar(20'000);
    ASSERT_TRUE(apoio::girarAte([&] { return p->alternando().isEmpty(); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"O servidor demorou demais para responder. Tente sincronizar novamente."_s});
    // A failed switch leaves the old state on screen and reloads no tools, because the catalogue
    // did not change.
    EXPECT_FALSE(achar<QAbstractButton>(p.get(), u"habilidade-chave-internet"_s)->isChecked());
    EXPECT_EQ(recargas, 0);
    // Brings the clock to 80,000 in total, past the 60,000 of the held answer, so that the delay
    // has run out before teardown.
    relogio::RelogioManual::atual()->avancar(60'000);
}

TEST_F(PaginaDeHabilidades, ASlowRefreshNeverOverwritesTheNewerCatalogueOfASwitch) {
    auto p = abrir();
    // The refresh's answer is made now (internet off) and held back.
    servidor->falharAssim("GET", u"/v1/zu/skills"_s, apoio::Falha{.status = 0, .atrasoMs = 8'000});
    p->carregar();
    // The opening made the first GET and carregar() the second. The switch must wait for it, or
    // the refresh could be answered with the newer state and the test would prove nothing.
    ASSERT_TRUE(apoio::girarAte([&] { return servidor->pedidos("GET", u"/v1/zu/skills"_s) == 2; }));
    // This POST has no delay, so its newer catalogue arrives while the older refresh is still
    // held.
    p->alternar(p->catalogo().first(), true);
    ASSERT_TRUE(apoio::girarAte([&] { return p->alternando().isEmpty(); }));
    relogio::RelogioManual::atual()->avancar(8'000);
    // The condition is never true, so this simply runs the event loop for a while and lets the
    // late answer be handled; its result is ignored.
    apoio::girarAte([] { return false; }, 200);
    ASSERT_FALSE(p->catalogo().isEmpty());
    // The late answer must change neither the page's own list nor the published one.
    EXPECT_TRUE(sim(p->catalogo().first(), "ligada"));
    EXPECT_TRUE(sim(ultimo.valor().first(), "ligada"));
}

TEST_F(PaginaDeHabilidades, AFailedHouseReloadAfterASwitchIsNotCalledAFailedSwitch) {
    // Set before the switch, because the reload runs as its last step. The skill has already
    // changed on the server by then, so the page has to keep the new state and report only the
    // reload.
    recargaFalha = true;
    auto p = abrir();
    p->alternar(p->catalogo().first(), true);
    ASSERT_TRUE(apoio::girarAte([&] { return p->alternando().isEmpty(); }));
    EXPECT_TRUE(sim(p->catalogo().first(), "ligada"));
    const QStringList avisos = AvisoNoTopo::avisosVisiveis();
    ASSERT_EQ(avisos.size(), 1);
    // Only the opening words are fixed, which is enough to tell this notice from that of a failed
    // switch.
    EXPECT_TRUE(avisos.first().startsWith(u"A habilidade mudou"_s)) << avisos.first().toStdString();
}

TEST_F(PaginaDeHabilidades, AnUnavailableSkillRefusedByTheServerShowsItsReason) {
    auto p = abrir();
    // Calls the page directly with a record that holds nothing but an id, so the refusal comes
    // from the request and not from a disabled control. The notice checked below is not the
    // "motivo" stored in the seeded record.
    p->alternar(j(R"({"id":"audio"})"), true);
    ASSERT_TRUE(apoio::girarAte([&] { return p->alternando().isEmpty(); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Indisponível nesta conta."_s});
}

TEST_F(PaginaDeHabilidades, TheSheetOffersTheSwitchOnlyForAnAvailableOrdinarySkill) {
    auto p = abrir();
    struct Caso {
        const char* registro;
        bool temBotao;
        const char* rotulo;
    };
    // The button needs an available skill that is neither integrated nor of the "mcp" category;
    // the last row has no "disponivel" at all and gets none. Its label names the action and not
    // the state, so a skill that is on offers "Desligar".
    const std::vector<Caso> casos = {
        {R"({"id":"internet","disponivel":true,"capacidades":["ver","apagar_tudo"]})", true, "Ligar"},
        {R"({"id":"visao","disponivel":true,"ligada":true,"capacidades":[]})", true, "Desligar"},
        {R"({"id":"arquivos","disponivel":true,"tipo":"integrada"})", false, ""},
        {R"({"id":"mcp_notas","disponivel":true,"categoria":"mcp"})", false, ""},
        {R"({"id":"audio","motivo":"Só no plano Equipe"})", false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.registro);
        const Json r = j(c.registro);
        FichaDaHabilidade ficha(r, true);
        auto* b = ficha.findChild<QPushButton*>(u"ficha-alternar-"_s + textoDe(r, "id"));
        // The presence of the button is asserted, so a wrong answer ends the test here before the
        // label is read.
        ASSERT_EQ(b != nullptr, c.temBotao);
        if (b) EXPECT_EQ(b->text(), QString::fromUtf8(c.rotulo));
        const auto* permissoes = ficha.findChild<QLabel*>(u"ficha-permissoes"_s);
        // An empty capability list is treated like a missing one: "visao" has [] and shows no
        // permissions line.
        EXPECT_EQ(permissoes != nullptr, !r.value("capacidades", Json::array()).empty());
        const auto* motivo = ficha.findChild<QLabel*>(u"ficha-motivo"_s);
        EXPECT_EQ(motivo != nullptr, r.contains("motivo"));
    }
    FichaDaHabilidade ficha(j(R"({"id":"internet","disponivel":true,"capacidades":["apagar_tudo","ver"]})"),
                            false);
    // With false as the second argument the button is still there but disabled, so the sheet keeps
    // its shape while switching is not allowed.
    EXPECT_FALSE(ficha.findChild<QPushButton*>(u"ficha-alternar-internet"_s)->isEnabled());
    QStringList chips;
    for (QLabel* l : ficha.findChildren<QLabel*>(u"permissao"_s))
        chips << l->text();
    // The chips keep the record's order, here the reverse of the seeded one, and an unknown
    // capability keeps its slug.
    EXPECT_EQ(chips, (QStringList{u"apagar_tudo"_s, u"Ver"_s}));
}

TEST_F(PaginaDeHabilidades, EmbeddedSkillsAreCardsBySectionWithoutTabsOrFilters) {
    HabilidadesPage::Opcoes o;
    // A fixed category removes the choice of tab, and with it the tab bar and the filters.
    o.categoriaFixa = u"habilidade"_s;
    auto p = abrir(o);
    EXPECT_EQ(achar(p.get(), u"habilidades-abas"_s), nullptr);
    EXPECT_EQ(achar(p.get(), u"filtros-habilidade"_s), nullptr);
    EXPECT_NE(achar(p.get(), u"habilidade-ativa-visao"_s), nullptr);
    auto* ligar = achar<QToolButton>(p.get(), u"habilidade-ligar-internet"_s);
    ASSERT_NE(ligar, nullptr);
    EXPECT_EQ(ligar->toolTip(), u"Ligar Internet"_s);
    EXPECT_NE(achar(p.get(), u"habilidade-cartao-arquivos"_s), nullptr);
    const QStringList t = textos(p.get());
    // The integrated "arquivos" counts as active next to "visao", which gives 2. "internet" is
    // available, "audio" is not, and the two connections are in none of the sections: 2 + 1 + 1 of
    // the six records.
    EXPECT_TRUE(t.contains(u"Ativas · 2"_s)) << t.join(u" | "_s).toStdString();
    EXPECT_TRUE(t.contains(u"Disponíveis · 1"_s));
    EXPECT_TRUE(t.contains(u"Indisponíveis nesta conta · 1"_s));
}

TEST_F(PaginaDeHabilidades, LooksRightLightAndDark) {
    for (const bool escuro : {false, true}) {
        // The theme is set before each page is built, so the widgets are created under it. The
        // captures are meant for the eye; nothing here compares pixels.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (int aba = 0; aba < 3; ++aba) {
            HabilidadesPage::Opcoes o;
            o.abaInicial = aba;
            auto p = abrir(o);
            QCoreApplication::processEvents();
            apoio::salvarCaptura(p.get(),
                                 u"habilidades-%1-%2"_s.arg(aba).arg(escuro ? u"escuro"_s : u"claro"_s));
        }
        HabilidadesPage::Opcoes o;
        o.categoriaFixa = u"habilidade"_s;
        auto p = abrir(o);
        QCoreApplication::processEvents();
        apoio::salvarCaptura(p.get(), u"habilidades-embutida-%1"_s.arg(escuro ? u"escuro"_s : u"claro"_s));
        FichaDaHabilidade ficha(p->catalogo().first(), true);
        ficha.resize(460, 420);
        apoio::salvarCaptura(&ficha, u"habilidades-ficha-%1"_s.arg(escuro ? u"escuro"_s : u"claro"_s));
    }
    // The theme is global to the process, so later tests get the light one back.
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The MCP tab drives the real registry: a store item added there starts a real stdio server whose
// tools are offered to the model; switched off they are not, and removed it is gone.
TEST(PaginaDeHabilidadesComMcp, AServerAddedInTheMcpTabOffersItsToolsUntilSwitchedOff) {
    // The store and the registry outlast a single test, so both are prepared before anything reads
    // them.
    apoio::abrirStoreDeTeste();
    apoio::reiniciarMcpDeTeste();
    QTemporaryDir pasta;
    const QString comando = apoio_mcp::comandoStdio(pasta.path());
    apoio::ContaSimulada servidor;
    // The store is served by the account's own host.
    servidor.servidor.roteirizar(
        "GET", u"/mcp/catalogo.json"_s,
        apoio::Roteiro::json(
            200, json::bytes(Json{
                     {"servidores", Json::array({Json{
                                                     {"slug", "arquivos"},
                                                     {"nome", "Arquivos"},
                                                     {"categoria", "Sistema"},
                                                     {"visibilidade", "publica"},
                                                     {"comando", json::utf8(comando)},
                                                     {"plataformas", Json::array({"linux"})},
                                                 },
                                                 Json{
                                                     {"slug", "quebrado"},
                                                     {"nome", "Quebrado"},
                                                     {"visibilidade", "publica"},
                                                     {"comando", json::utf8(apoio_mcp::comandoStdio(
                                                                     pasta.path(), u"sair_no_aperto"_s))},
                                                     {"plataformas", Json::array({"linux"})},
                                                 }})}})));
    ContaNaSimulada conta(servidor.base());
    UltimoCatalogoDeHabilidades ultimo;
    // The page is given the test registry, the same one that is queried directly below; this lets
    // the test compare what the page shows with what the model is offered.
    HabilidadesPage::Servicos s = HabilidadesPage::servicosDoSistema(apoio::mcpDeTeste().mcp);
    s.ultimoCatalogo = &ultimo;
    // With no writer the catalogue snapshot is not saved from this test.
    s.gravarCatalogo = nullptr;
    HabilidadesPage::Opcoes o;
    o.abaInicial = 2;
    auto pagina = std::make_unique<HabilidadesPage>(s, o);
    pagina->resize(820, 760);
    pagina->show();
    // Searches the live page on each call. Rows come and go as the registry changes, so a stored
    // pointer could outlive its widget.
    const auto achar = [&](const QString& nome) { return pagina->findChild<QWidget*>(nome); };
    ASSERT_TRUE(apoio::girarAte([&] { return achar(u"mcp-loja-slim-arquivos"_s) != nullptr; }));
    ASSERT_NE(achar(u"mcp-categoria-slim-Sistema"_s), nullptr);
    // The command is no managed install: it runs once the person read it and said yes.
    QTimer vigia;
    // A modal dialog blocks the code that opened it, so the click below cannot return to answer
    // it. The timer runs inside the dialog's own event loop, accepts it by object name, ignores
    // other modals and stops after one answer.
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&vigia] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || caixa->objectName() != u"confirmar-comando"_s) return;
        vigia.stop();
        caixa->findChild<QPushButton*>(u"adicionar-e-rodar"_s)->click();
    });
    // Must be running before the click, since nothing after the click is certain to run until the
    // dialog closes.
    vigia.start();
    achar(u"mcp-loja-slim-arquivos"_s)->findChild<QAbstractButton*>(u"acao"_s)->click();
    // Asks the registry which tools it would offer when only "arquivos" is selected.
    const auto oferecidas = [] {
        QStringList r;
        for (const FerramentaSpec& f : apoio::mcpDeTeste().mcp.especsPara({u"arquivos"_s}))
            r << f.nome;
        return r;
    };
    // The offered name joins the prefix, the server's slug and the tool's own name, here "eco".
    // The wait has a longer limit because a real process has to start and answer.
    ASSERT_TRUE(apoio::girarAte([&] { return oferecidas().contains(u"mcp__arquivos__eco"_s); }, 20'000));
    EXPECT_TRUE(
        apoio::girarAte([] { return AvisoNoTopo::avisosVisiveis().contains(u"Instalado e testado"_s); }));
    // The tab's summary and count follow the registry.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina->contagens().value(2) == 1; }));
    EXPECT_EQ(achar(u"mcp-loja-slim-arquivos"_s), nullptr) << "a configured item is not offered again";
    // What a person sees of the tab with a server, light and dark.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A second page on the same registry, while the first stays open, shows that the server is
        // listed from the registry and not from the first page's memory.
        HabilidadesPage vista(s, o);
        vista.resize(820, 760);
        vista.show();
        apoio::girarAte([&] {
            return !vista.carregando() &&
                   vista.findChild<QWidget*>(u"mcp-servidor-slim-arquivos"_s) != nullptr;
        });
        // Lets the layout settle before the capture; the condition is never met and the result is
        // not used.
        apoio::girarAte([] { return false; }, 100);
        apoio::salvarCaptura(&vista, escuro ? u"habilidades-mcp-escuro"_s : u"habilidades-mcp-claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // A lambda and not a pointer, because the row may be rebuilt after a change and is absent once
    // the server is removed.
    auto linha = [&] { return achar(u"mcp-servidor-slim-arquivos"_s); };
    ASSERT_TRUE(
        apoio::girarAte([&] { return linha() && linha()->findChild<QAbstractButton*>(u"ligado"_s); }));
    linha()->findChild<QAbstractButton*>(u"ligado"_s)->click();
    // Switching off keeps the server registered, so the optional still holds a value and can be
    // dereferenced.
    ASSERT_TRUE(apoio::girarAte([&] { return !apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s)->ligado; }));
    EXPECT_TRUE(oferecidas().isEmpty());
    // The third count covers servers that are on, so it drops to 0 while the row stays in the
    // list.
    EXPECT_TRUE(apoio::girarAte([&] { return pagina->contagens().value(2) == 0; }));

    // "Remover" in the row's menu asks first, with the server's name.
    QString perguntado;
    QTimer confirma;
    confirma.setInterval(10);
    // Works as the timer above does, for the removal dialog. Title and text are copied before the
    // button is pressed, because the dialog may be gone afterwards.
    QObject::connect(&confirma, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || caixa->objectName() != u"confirmar-remocao"_s) return;
        confirma.stop();
        perguntado = caixa->windowTitle() + u" | "_s + caixa->text();
        caixa->findChild<QPushButton*>(u"remover"_s)->click();
    });
    // Started before the action is triggered, for the same reason as with the first dialog.
    confirma.start();
    ASSERT_TRUE(apoio::girarAte([&] { return linha() && linha()->findChild<QAction*>(u"acao-remover"_s); }));
    linha()->findChild<QAction*>(u"acao-remover"_s)->trigger();
    // Removal is seen in the registry first; the page follows, and is awaited separately below.
    ASSERT_TRUE(apoio::girarAte([&] { return !apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s); }));
    EXPECT_EQ(perguntado, u"Remover servidor? | Arquivos"_s);
    // Both halves are required together: the row is gone and the shop offers the item again.
    EXPECT_TRUE(
        apoio::girarAte([&] { return linha() == nullptr && achar(u"mcp-loja-slim-arquivos"_s) != nullptr; }));
    // A server that fails its handshake is told at the top and nothing of it stays.
    AvisoNoTopo::esconderAvisos();
    // The timer stopped itself after the first dialog, so it is started again for this item's
    // confirmation.
    vigia.start();
    ASSERT_NE(achar(u"mcp-loja-slim-quebrado"_s), nullptr);
    achar(u"mcp-loja-slim-quebrado"_s)->findChild<QAbstractButton*>(u"acao"_s)->click();
    // The notices were cleared just before, so whichever one appears now belongs to this attempt.
    ASSERT_TRUE(apoio::girarAte([] { return !AvisoNoTopo::avisosVisiveis().isEmpty(); }, 20'000));
    EXPECT_NE(AvisoNoTopo::avisosVisiveis().first(), u"Instalado e testado"_s);
    EXPECT_FALSE(AvisoNoTopo::avisosVisiveis().first().isEmpty());
    // A server that failed to start must leave no entry, or it would count as configured and no
    // longer be offered.
    EXPECT_FALSE(apoio::mcpDeTeste().mcp.porSlug(u"quebrado"_s).has_value());
    // The page goes first, since it works on the registry that is closed next. The closing is
    // awaited, so the reset begins only after it has finished.
    pagina.reset();
    AvisoNoTopo::esconderAvisos();
    apoio::aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
    apoio::reiniciarMcpDeTeste();
}

// The account menu's "Habilidades" opens this page on its skills tab.
TEST(PaginaDeHabilidadesComMcp, TheAccountMenusSkillsEntryOpensThePage) {
    ContaNaSimulada semConta(std::nullopt);
    const menu_da_conta::PaginasDaConta paginas = menu_da_conta::paginasDoSistema();
    ASSERT_TRUE(paginas.contains(u"habilidades"_s));
    // The map holds factories: the call builds the page, and the unique_ptr takes ownership of the
    // plain pointer it returns.
    std::unique_ptr<QWidget> pagina(paginas.value(u"habilidades"_s)());
    auto* habilidades = qobject_cast<HabilidadesPage*>(pagina.get());
    ASSERT_NE(habilidades, nullptr);
    EXPECT_EQ(habilidades->abaAtual(), 0);
    ASSERT_TRUE(apoio::girarAte([&] { return !habilidades->carregando(); }));
    // With nobody signed in the load ends with this message as the page's error.
    EXPECT_EQ(habilidades->erro(), u"Entre na sua conta para escolher as habilidades."_s);
    pagina.reset();
    // This page was built with the program's own services, so it is the program's registry that is
    // closed here, not the test one.
    apoio::aguardar(servicos::mcp().fecharTodos());
}
