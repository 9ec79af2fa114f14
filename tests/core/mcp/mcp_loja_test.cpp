/*
 * Tests the MCP catalogue: fetching it over the network and judging the items in it. The fetch
 * tests run against a simulated server behind a TLS relay, with a client that notes each request,
 * so they can check both the result and what was asked. The item tests need no network. They start
 * from a fully approved item or another valid one, change a detail and check the effective state
 * or the right to use the account.
 */
#include "core/mcp/mcp_loja.h"

#include "apoio/cliente_tls_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/registros/presets.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The test client, recording every address it is asked for as the caller built it.
class ClienteQueAnota : public apoio::ClienteTlsDeTeste {
public:
    explicit ClienteQueAnota(quint16 porta) : ClienteTlsDeTeste(porta, true) {}
    // Grows by one for each request, together with the list below, so the same index in both
    // describes the same request.
    QStringList pedidos;
    QList<QByteArray> autorizacoes;

protected:
    // QNetworkAccessManager passes every request through this virtual method, whichever verb was
    // called. The note is taken before delegating, so a request that later fails is recorded as
    // well.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& r, QIODevice* dados) override {
        pedidos << r.url().toString();
        // rawHeader gives an empty array when the header is absent. It is stored anyway, which
        // keeps both lists the same length.
        autorizacoes << r.rawHeader("Authorization");
        return ClienteTlsDeTeste::createRequest(op, r, dados);
    }
};

// A curation record that meets every condition the state rules check. The commit is 40 hex digits
// and the digest 64 after "sha256:", the lengths of those hashes. Tests spoil one field at a time.
Json curadoriaAprovada() {
    return Json{{"formato", 1},
                {"estado_auditoria", "homologado"},
                {"licenca_codigo", "MIT"},
                {"licenca_documentacao", "CC-BY"},
                {"evidencia_licenca", "LICENSE"},
                {"commit", std::string(40, 'a')},
                {"artefato", "server-x-1.4.0.tgz"},
                {"integridade", "sha256:" + std::string(64, 'b')},
                {"destino", "local"},
                {"credencial", "nenhuma"},
                {"risco", "baixo"},
                {"revisor", "Ana"},
                {"revisado_em", "2026-03-01T10:00:00Z"},
                {"escopo_completo", true},
                {"fonte_escopo", "README"},
                {"ensaio_runtime", "aprovado"},
                {"evidencia_ensaio", "log"}};
}

// A local npm item with an exact version, a lock and one documented tool, whose effective state is
// "disponivel". It has to stay that way: if the baseline itself failed, every case expecting a
// worse state would pass for the wrong reason.
Json itemLocalCurado() {
    return Json{
        {"slug", "server-x"},
        {"visibilidade", "publica"},
        {"comando", "npx -y @acme/server-x@1.4.0 --port 3000"},
        {"pacote_npm", "@acme/server-x"},
        {"versao_npm", "1.4.0"},
        {"bin_npm", "server-x"},
        {"lock_npm", {{"lockfileVersion", 3}, {"packages", Json::object()}}},
        {"ferramentas", Json::array({Json{{"nome", "ler"}, {"acesso", "leitura"}, {"evidencia", "doc"}}})},
        {"curadoria", curadoriaAprovada()}};
}

class LojaMcp : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the relay needs the server's port and the client needs the relay's.
        // The members are declared in the same order, so they are destroyed in reverse and the
        // server outlives both.
        tls = std::make_unique<apoio::RetransmissorTls>(servidor.porta());
        cliente = std::make_unique<ClienteQueAnota>(tls->porta());
        // Zero turns off Qt's own transfer timeout, so a stalled request can only be ended by the
        // deadline of the fetch itself.
        cliente->setTransferTimeout(0);
    }
    ResultadoLojaMcp buscar(const QString& base) {
        return aguardar(mcp_loja::buscarLojaMcpDetalhado(base, cliente.get()));
    }
    // Carries a port and a path on purpose: the fetch must keep the first and drop the second.
    static QString base() { return u"https://"_s + QLatin1String(apoio::RetransmissorTls::host) + u":8443/api/v2"_s; }

    apoio::ServidorSimulado servidor;
    std::unique_ptr<apoio::RetransmissorTls> tls;
    std::unique_ptr<ClienteQueAnota> cliente;
};

} // namespace

TEST_F(LojaMcp, FetchesTheCatalogueAtTheHostWithoutPathOrCredentials) {
    // Two of the four entries survive. Visibility is compared without regard to case or
    // surrounding spaces, so " Publica " and "PUBLICA" pass. The entry without a visibility is
    // dropped, and so is " Playwright ", although it is public.
    const Json catalogo = {{"servidores", Json::array({Json{{"slug", "a"}, {"visibilidade", " Publica "}},
                                                       Json{{"slug", " Playwright "}, {"visibilidade", "publica"}},
                                                       Json{{"slug", "fechado"}},
                                                       Json{{"slug", "b"}, {"visibilidade", "PUBLICA"}}})}};
    servidor.roteirizar("GET", u"/mcp/catalogo.json"_s, apoio::Roteiro::json(200, json::bytes(catalogo)));
    const ResultadoLojaMcp r = buscar(base());
    EXPECT_FALSE(r.erro);
    ASSERT_EQ(r.itens.size(), 2);
    EXPECT_EQ(r.itens[0].slug, u"a"_s);
    EXPECT_EQ(r.itens[1].slug, u"b"_s);
    // The path /api/v2 is replaced, not extended. Comparing the whole list also proves that just
    // one request was made.
    EXPECT_EQ(cliente->pedidos,
              QStringList{u"https://"_s + QLatin1String(apoio::RetransmissorTls::host) + u":8443/mcp/catalogo.json"_s});
    // One empty entry means one request with no Authorization header. The server's view is checked
    // below too, which covers anything added after the note was taken.
    EXPECT_EQ(cliente->autorizacoes, QList<QByteArray>{QByteArray()});
    ASSERT_EQ(servidor.pedidos().size(), 1);
    EXPECT_TRUE(servidor.pedidos()[0].cabecalho("authorization").isEmpty());
}

TEST_F(LojaMcp, EveryFailureIsTheOneErrorText) {
    const QString falha = u"Não foi possível carregar o catálogo MCP"_s;
    struct Caso {
        const char* nome;
        apoio::Roteiro roteiro;
    };
    // The 404 carries a well-formed body, so the status alone must cause the failure. One
    // malformed entry fails the whole catalogue; it is not skipped to keep the rest.
    const QList<Caso> casos = {
        {"404", apoio::Roteiro::json(404, R"({"servidores":[]})")},
        {"a list", apoio::Roteiro::json(200, "[]")},
        {"not JSON", apoio::Roteiro::json(200, "{")},
        {"an entry that is no object", apoio::Roteiro::json(200, R"({"servidores":[1]})")},
        {"tools that are no list", apoio::Roteiro::json(200, R"({"servidores":[{"ferramentas":{}}]})")},
        {"servers that are no list", apoio::Roteiro::json(200, R"({"servidores":{}})")},
    };
    for (const Caso& c : casos) {
        servidor.roteirizar("GET", u"/mcp/catalogo.json"_s, c.roteiro);
        const ResultadoLojaMcp r = buscar(base());
        EXPECT_EQ(r.erro, falha) << c.nome;
        EXPECT_TRUE(r.itens.isEmpty()) << c.nome;
    }
    // Text that is no URL gives the same error as a network failure, not an exception.
    EXPECT_EQ(aguardar(mcp_loja::buscarLojaMcpDetalhado(u"não é url"_s, cliente.get())).erro, falha);
}

// The catalogue says what runs here: it is read over https only (plain http to this machine
// alone); any other address is never asked.
TEST_F(LojaMcp, ThePlainHttpCatalogueOfAnotherMachineIsNeverFetched) {
    // The first address is the relay's own host and port and differs from the accepted one only in
    // its scheme, so the scheme must be what stops it.
    for (const QString& base :
         QStringList{u"http://"_s + QLatin1String(apoio::RetransmissorTls::host) + u":8443/api/v2"_s,
                     u"http://192.168.0.9/api"_s, u"ftp://catalogo.exemplo/"_s}) {
        SCOPED_TRACE(base.toStdString());
        const ResultadoLojaMcp r = buscar(base);
        EXPECT_EQ(r.erro, u"Não foi possível carregar o catálogo MCP"_s);
        EXPECT_TRUE(r.itens.isEmpty());
    }
    // The error text alone would not prove this, because a failed connection reports the same one.
    // Both ends must have seen nothing.
    EXPECT_TRUE(cliente->pedidos.isEmpty()) << cliente->pedidos.join(u' ').toStdString();
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    // Loopback over http is this machine's own (the tests' stand-ins).
    servidor.roteirizar(
        "GET", u"/mcp/catalogo.json"_s,
        apoio::Roteiro::json(200, R"({"servidores":[{"slug":"a","visibilidade":"publica"}]})"));
    // No client is passed here, so the fetch uses its own. The path /api is dropped for this
    // address as well.
    const ResultadoLojaMcp local = aguardar(mcp_loja::buscarLojaMcpDetalhado(servidor.url() + u"/api"_s));
    EXPECT_FALSE(local.erro);
    EXPECT_EQ(local.itens.size(), 1);
}

TEST_F(LojaMcp, AStallOfTenSecondsIsAFailure) {
    // Installed before the fetch starts, so that its deadline is set on the manual clock and the
    // test need not wait in real time.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    apoio::Roteiro mudo = apoio::Roteiro::json(200, R"({"servidores":[]})");
    // The server holds back the response head, so the client gets neither a status nor a body
    // before the deadline.
    mudo.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", u"/mcp/catalogo.json"_s, mudo);
    QCoro::Task<ResultadoLojaMcp> busca = mcp_loja::buscarLojaMcpDetalhado(base(), cliente.get());
    // The request must have reached the server before the clock moves; otherwise the test would
    // time the connection rather than a silent server.
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidos().isEmpty(); }));
    // One millisecond short of the deadline the fetch is still pending, and the next one ends it.
    // This pins the limit exactly.
    relogio.avancar(mcp_loja::kPrazoMs - 1);
    EXPECT_FALSE(busca.isReady());
    relogio.avancar(1);
    const ResultadoLojaMcp r = aguardar(std::move(busca));
    EXPECT_EQ(r.erro, u"Não foi possível carregar o catálogo MCP"_s);
    // The manual clock is shared by the process, so it is removed for the tests that follow.
    relogio::RelogioManual::desinstalar();
}

TEST(LojaMcpItens, EffectiveStateRules) {
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        const char* estado;
    };
    // Several rules meet here. A declared state wins over the computed one. A curation that is
    // present must pass in full, even null counts as present, and "formato" must be the integer 1.
    // An item with no curation can still be available. A command without a complete npm install is
    // "nao_revisado", but only when nothing else holds the item back.
    const QList<Caso> casos = {
        {"approved", [](Json&) {}, "disponivel"},
        {"formato as text", [](Json& j) { j["curadoria"]["formato"] = "1"; }, "em_implementacao"},
        {"formato as 1.0", [](Json& j) { j["curadoria"]["formato"] = 1.0; }, "em_implementacao"},
        {"a range", [](Json& j) { j["versao_npm"] = "^1.2.0"; }, "em_implementacao"},
        {"a tag", [](Json& j) { j["versao_npm"] = "latest"; }, "em_implementacao"},
        {"a path", [](Json& j) { j["versao_npm"] = "../../x"; }, "em_implementacao"},
        {"pre-release and build", [](Json& j) { j["versao_npm"] = "1.2.0-beta.1+build.5"; }, "disponivel"},
        {"declared state kept", [](Json& j) { j["estado"] = "pausado"; }, "pausado"},
        {"unknown access", [](Json& j) { j["ferramentas"][0]["acesso"] = "desconhecido"; },
         "em_implementacao"},
        {"no evidence", [](Json& j) { j["ferramentas"][0]["evidencia"] = " "; }, "em_implementacao"},
        {"no tools", [](Json& j) { j.erase("ferramentas"); }, "em_implementacao"},
        {"remote destination for a local item", [](Json& j) { j["curadoria"]["destino"] = "remoto"; },
         "em_implementacao"},
        {"local and remote", [](Json& j) { j["curadoria"]["destino"] = "local_e_remoto"; }, "disponivel"},
        {"short commit", [](Json& j) { j["curadoria"]["commit"] = "abc"; }, "em_implementacao"},
        {"sha1 digest", [](Json& j) { j["curadoria"]["integridade"] = "sha1:" + std::string(40, 'a'); },
         "em_implementacao"},
        {"date only", [](Json& j) { j["curadoria"]["revisado_em"] = "2026-03-01"; }, "disponivel"},
        {"no date", [](Json& j) { j["curadoria"]["revisado_em"] = "ontem"; }, "em_implementacao"},
        {"trial failed", [](Json& j) { j["curadoria"]["ensaio_runtime"] = "reprovado"; }, "em_implementacao"},
        {"uses the account", [](Json& j) { j["usa_conta"] = true; }, "em_implementacao"},
        {"curation null", [](Json& j) { j["curadoria"] = nullptr; }, "em_implementacao"},
        {"uncurated", [](Json& j) { j.erase("curadoria"); }, "disponivel"},
        {"a loose command, uncurated",
         [](Json& j) {
             // With these three fields gone only the command line is left, and dropping the
             // curation does not make that available.
             j.erase("curadoria");
             for (const char* k : {"pacote_npm", "versao_npm", "bin_npm"})
                 j.erase(k);
         },
         "nao_revisado"},
        {"a loose command, curated", [](Json& j) { j.erase("bin_npm"); }, "nao_revisado"},
        // npm would choose the dependencies at install time: no reviewed install.
        {"no reviewed lock", [](Json& j) { j.erase("lock_npm"); }, "nao_revisado"},
        {"a lock that is no object", [](Json& j) { j["lock_npm"] = "package-lock.json"; }, "nao_revisado"},
        {"a loose command not ready",
         [](Json& j) {
             // Two rules apply: the missing package alone would give "nao_revisado", the failed
             // trial "em_implementacao". The second wins.
             j.erase("pacote_npm");
             j["curadoria"]["ensaio_runtime"] = "reprovado";
         },
         "em_implementacao"},
        {"a remote item, uncurated",
         [](Json& j) {
             // An address replaces the command, so the item is remote and the rule about loose
             // commands does not hold it back.
             j.erase("curadoria");
             j.erase("comando");
             j["url"] = "https://x.exemplo/mcp";
         },
         "disponivel"},
        {"uncurated candidate",
         [](Json& j) {
             // The flag makes the difference: the same item without it is "disponivel", as the
             // "uncurated" case shows.
             j.erase("curadoria");
             j["candidato"] = true;
         },
         "em_implementacao"},
        {"devtools without the switches", [](Json& j) { j["slug"] = "chrome-devtools-mcp"; },
         "em_implementacao"},
        {"devtools with both switches",
         [](Json& j) {
             j["slug"] = "Chrome-DevTools";
             // Both switches are read from the curation record, not from the item itself.
             j["curadoria"]["telemetria_desligada"] = true;
             j["curadoria"]["crux_desligado"] = true;
         },
         "disponivel"},
    };
    for (const Caso& c : casos) {
        // A fresh item for each case, so no change carries over to the next.
        Json j = itemLocalCurado();
        c.mudar(j);
        EXPECT_EQ(ItemDaLojaMcp::fromJson(j).estado(), QString::fromUtf8(c.estado)) << c.nome;
    }
}

TEST(LojaMcpItens, ReadingPlatformsAccountAndManagedInstall) {
    ItemDaLojaMcp i = ItemDaLojaMcp::fromJson(itemLocalCurado());
    EXPECT_TRUE(i.local());
    EXPECT_TRUE(i.instalacaoNpmGerenciada());
    EXPECT_FALSE(i.compativelCom(u"linux"_s)); // an empty list matches nothing
    // Platform names match without regard to case or surrounding spaces. The name given as the
    // number 3 is read as text, and a missing visibility counts as closed.
    i = ItemDaLojaMcp::fromJson(Json{{"plataformas", Json::array({"macos", "Linux"})}, {"nome", 3}});
    EXPECT_TRUE(i.compativelCom(u" MacOS "_s));
    // Holds only where the tests run on macOS or Linux, the two platforms in the list.
    EXPECT_TRUE(i.compativelCom(mcp_loja::plataformaDesteAparelho()));
    EXPECT_EQ(i.nome, u"3"_s);
    EXPECT_EQ(i.visibilidade, u"fechada"_s);
    EXPECT_EQ(i.estado(), u"disponivel"_s);

    // Taken from the presets, so the test follows the list of the house's own hosts instead of
    // repeating one.
    const QString casa = presets::hostsDoMcpDaCasa().value(0);
    // The slug is accepted with its spaces and capitals. This is the baseline that each change
    // below must turn into a refusal.
    Json conta = {{"slug", " Lumora_Gmail "}, {"usa_conta", true}, {"url", json::js(u"https://"_s + casa + u"/mcp"_s)}};
    EXPECT_TRUE(ItemDaLojaMcp::fromJson(conta).usaConta());
    // The flag alone does not grant the account. Another slug, a curation key (even null), a
    // command beside the address, a foreign host, an explicit port, plain http or a user name in
    // the URL each take it away.
    for (const auto& mudar : QList<std::function<void(Json&)>>{
             [](Json& j) { j["slug"] = "playwright"; },
             [](Json& j) { j["slug"] = "outro"; },
             [](Json& j) { j["curadoria"] = nullptr; },
             [](Json& j) { j["comando"] = "x"; },
             [](Json& j) { j["url"] = "https://outro.exemplo/mcp"; },
             [casa](Json& j) { j["url"] = json::js(u"https://"_s + casa + u":8443/mcp"_s); },
             [casa](Json& j) { j["url"] = json::js(u"http://"_s + casa + u"/mcp"_s); },
             [casa](Json& j) { j["url"] = json::js(u"https://a:b@"_s + casa + u"/mcp"_s); },
         }) {
        Json j = conta;
        mudar(j);
        EXPECT_FALSE(ItemDaLojaMcp::fromJson(j).usaConta()) << j.dump();
    }
}
