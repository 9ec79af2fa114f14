// The search servers: their addresses, request shapes and answers against loopback
// stand-ins of SearXNG, Open WebUI, Brave and Tavily; failures; the source check; the
// stored list, selection and keys; and the search tool with its house-search fallback.

#include "core/ferramentas/pesquisa_web.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/executor_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "data/store.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

ServidorPesquisa servidor(TipoServidorPesquisa tipo, const QString& endpoint,
                          const QString& nome = u"Busca"_s, const QString& id = u"s1"_s) {
    ServidorPesquisa s;
    s.id = id;
    s.nome = nome;
    s.tipo = tipo;
    s.endpoint = endpoint;
    return s;
}

QString falhaDe(QCoro::Task<QList<ResultadoPesquisa>> t) {
    try {
        const auto r = aguardar(std::move(t));
        return u"(ok) "_s + QString::number(r.size());
    } catch (const FalhaPesquisa& f) {
        return f.mensagem();
    }
}

Json item(const QString& url, const QString& titulo = u"T"_s, const QString& trecho = u"S"_s) {
    return Json{{"url", json::utf8(url)}, {"title", json::utf8(titulo)}, {"content", json::utf8(trecho)}};
}

QByteArray resultados(const Json& itens) {
    return json::bytes(Json{{"results", itens}});
}

TEST(PesquisaWebEndereco, BuildsEachKindsAddress) {
    struct Caso {
        TipoServidorPesquisa tipo;
        QString endpoint;
        QString esperado;
    };
    const QList<Caso> casos = {
        {TipoServidorPesquisa::searxng, u"https://s.example/"_s,
         u"https://s.example/search?q=gatos pretos&format=json"_s},
        {TipoServidorPesquisa::searxng, u"https://s.example/busca/search?lang=pt&q=velho"_s,
         u"https://s.example/busca/search?lang=pt&q=gatos pretos&format=json"_s},
        {TipoServidorPesquisa::openWebUi, u"https://w.example"_s,
         u"https://w.example/api/v1/retrieval/process/web/search"_s},
        {TipoServidorPesquisa::openWebUi, u"https://w.example/api/v1/retrieval/process/web/search"_s,
         u"https://w.example/api/v1/retrieval/process/web/search"_s},
        {TipoServidorPesquisa::brave, u""_s,
         u"https://api.search.brave.com/res/v1/web/search?q=gatos pretos&count=10"_s},
        {TipoServidorPesquisa::tavily, u"https://t.example/search?x=1"_s, u"https://t.example/search?x=1"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.endpoint.toStdString());
        const QUrl url = PesquisaWeb::endpointParaTeste(servidor(c.tipo, c.endpoint), u"gatos pretos"_s);
        EXPECT_EQ(url.toString(QUrl::PrettyDecoded), c.esperado);
    }
    // Signs a search server reads as separators or blanks travel encoded.
    const QUrl sinais = PesquisaWeb::endpointParaTeste(
        servidor(TipoServidorPesquisa::searxng, u"https://s.example/"_s), u"c++ & java=1"_s);
    EXPECT_EQ(sinais.toString(QUrl::FullyEncoded), u"https://s.example/search?q=c%2B%2B%20%26%20java%3D1&format=json"_s);
    auto erro = [](const QString& endpoint) {
        try {
            PesquisaWeb::endpointParaTeste(servidor(TipoServidorPesquisa::searxng, endpoint), u"x"_s);
            return QString();
        } catch (const FalhaPesquisa& f) {
            return f.mensagem();
        }
    };
    EXPECT_EQ(erro(u"s.example"_s), u"O endereço do servidor é inválido."_s);
    EXPECT_EQ(erro(u"ftp://s.example/"_s), u"O servidor precisa usar http ou https."_s);
}

TEST(PesquisaWebTextos, CleansCutsAndValidates) {
    EXPECT_EQ(pesquisa_web::_limpar(u" <b>Gatos</b> &amp; &quot;cães&quot;\n&#39;ok&#39; "_s),
              u"Gatos & \"cães\" 'ok'"_s);
    EXPECT_EQ(pesquisa_web::cortarParaTeste(u"abcdef"_s, 4), u"abc…"_s);
    EXPECT_EQ(pesquisa_web::cortarParaTeste(u"abcd"_s, 4), u"abcd"_s);
    EXPECT_EQ(fontes_pesquisa::validarConsultaPesquisa(QString(500, u'a')).size(), 500);
    for (const QString& ruim : {QString(501, u'a'), u"   "_s}) {
        try {
            fontes_pesquisa::validarConsultaPesquisa(ruim);
            ADD_FAILURE() << "aceitou";
        } catch (const FalhaPesquisa& f) {
            EXPECT_EQ(f.mensagem(), ruim.trimmed().isEmpty()
                                        ? u"A pesquisa está vazia."_s
                                        : u"A pesquisa passa do limite de 500 caracteres."_s);
        }
    }
}

TEST(PesquisaWebFontes, KeepsOneUsableSourcePerAddressUpToTheLimit) {
    const QList<ResultadoPesquisa> dados = {
        {u" "_s, u"https://a.example/x#topo"_s, u"t1"_s, u"F"_s},
        {u"Repetido"_s, u"https://a.example/x#fim"_s, u"t2"_s, u"F"_s},
        {u"Credencial"_s, u"https://eu:senha@b.example/"_s, u""_s, u"F"_s},
        {u"Ftp"_s, u"ftp://c.example/"_s, u""_s, u"F"_s},
        {u"C"_s, u"http://c.example/"_s, u""_s, u"F"_s},
        {u"D"_s, u"https://d.example/"_s, u""_s, u"F"_s},
    };
    const auto r = fontes_pesquisa::conferirFontesPesquisa(dados, 2);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].titulo, u"a.example"_s);
    EXPECT_EQ(r[0].url, u"https://a.example/x#topo"_s);
    EXPECT_EQ(r[0].trecho, u"t1"_s);
    EXPECT_EQ(r[1].url, u"http://c.example/"_s);
    EXPECT_EQ(fontes_pesquisa::conferirFontesPesquisa(dados, 0).size(), 1);
    try {
        fontes_pesquisa::conferirFontesPesquisa({dados[2], dados[3]}, 6);
        ADD_FAILURE();
    } catch (const FalhaPesquisa& f) {
        EXPECT_EQ(f.mensagem(), u"A pesquisa não devolveu fontes válidas. Nenhuma fonte foi conferida."_s);
    }
}

class PesquisaWebServidores : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarPesquisaWebDeTeste();
        apoio::reiniciarExecutorDeTeste();
        pessoa.instalar();
    }
    void TearDown() override {
        apoio::reiniciarPesquisaWebDeTeste();
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    PesquisaWeb& p() { return apoio::pesquisaWebDeTeste(); }
    apoio::ServidorSimulado stand;
    Pessoa pessoa;
};

TEST_F(PesquisaWebServidores, EachKindSendsItsOwnRequestShape) {
    stand.roteirizar("GET", u"/search"_s,
                     apoio::Roteiro::json(200, resultados(Json::array({item(u"https://um.example/"_s)}))));
    stand.roteirizar("POST", u"/api/v1/retrieval/process/web/search"_s,
                     apoio::Roteiro::json(
                         200, json::bytes(Json{{"items", Json::array({Json{{"link", "https://dois.example/"},
                                                                           {"name", "Dois"},
                                                                           {"snippet", "s"}}})}})));
    Json brave = Json::array();
    for (int i = 0; i < 10; ++i)
        brave.push_back(Json{{"url", json::utf8(u"https://b.example/"_s + QString::number(i))},
                             {"title", "B"},
                             {"description", "<strong>d</strong>"}});
    stand.roteirizar("GET", u"/res/v1/web/search"_s,
                     apoio::Roteiro::json(200, json::bytes(Json{{"web", Json{{"results", brave}}}})));
    stand.roteirizar("POST", u"/tavily"_s,
                     apoio::Roteiro::json(200, resultados(Json::array({item(u"https://t.example/"_s)}))));

    auto s = aguardar(p().pesquisarNoParaTeste(
        servidor(TipoServidorPesquisa::searxng, stand.url() + u"/"_s, u"SX"_s), u"gatos"_s, u"k1"_s, 6));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].fonte, u"SX"_s);
    auto pedido = stand.pedidos().last();
    EXPECT_EQ(pedido.metodo, "GET");
    EXPECT_EQ(QUrlQuery(pedido.consulta).queryItemValue(u"q"_s), u"gatos"_s);
    EXPECT_EQ(QUrlQuery(pedido.consulta).queryItemValue(u"format"_s), u"json"_s);
    EXPECT_EQ(pedido.cabecalho("Authorization"), "Bearer k1");
    EXPECT_EQ(pedido.cabecalho("Accept"), "application/json");
    EXPECT_TRUE(pedido.cabecalho("User-Agent").startsWith("ChatLumoraIA/"));
    EXPECT_TRUE(pedido.cabecalho("User-Agent").endsWith(" (+lumora.app)"));

    s = aguardar(
        p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::openWebUi, stand.url()), u"gatos"_s, {}, 6));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].titulo, u"Dois"_s);
    pedido = stand.pedidos().last();
    EXPECT_EQ(pedido.metodo, "POST");
    EXPECT_EQ(pedido.corpo, R"({"queries":["gatos"]})");
    EXPECT_TRUE(pedido.cabecalho("Authorization").isEmpty());

    s = aguardar(
        p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::brave, stand.url() + u"/res/v1/web/search"_s),
                                 u"gatos"_s, u"kb"_s, 3));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].trecho, u"d"_s);
    pedido = stand.pedidos().last();
    EXPECT_EQ(QUrlQuery(pedido.consulta).queryItemValue(u"count"_s), u"10"_s);
    EXPECT_EQ(pedido.cabecalho("X-Subscription-Token"), "kb");

    s = aguardar(p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::tavily, stand.url() + u"/tavily"_s),
                                          u"gatos"_s, u" kt "_s, 50));
    pedido = stand.pedidos().last();
    EXPECT_EQ(pedido.cabecalho("Authorization"), "Bearer kt");
    EXPECT_EQ(pedido.corpo,
              R"({"query":"gatos","search_depth":"basic","max_results":10,"include_answer":false,)"
              R"("include_raw_content":false,"include_images":false})");

    // A paid service with only blanks as key asks nothing.
    const qsizetype antes = stand.pedidos().size();
    EXPECT_EQ(falhaDe(p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::brave, stand.url(), u"Brave"_s),
                                               u"x"_s, u"   "_s, 6)),
              u"Brave precisa de uma chave de API."_s);
    EXPECT_EQ(stand.pedidos().size(), antes);
}

TEST_F(PesquisaWebServidores, ParsesItemsIntoCleanDistinctResults) {
    Json itens = Json::array();
    itens.push_back(item(u"https://a.example/p#um"_s, QString(300, u'T'), QString(1'500, u's')));
    itens.push_back(item(u"https://a.example/p#dois"_s));
    itens.push_back(Json{{"url", "https://sem-titulo.example/x"}});
    itens.push_back(item(u"javascript:alert(1)"_s));
    itens.push_back(Json("não é objeto"));
    const auto r = PesquisaWeb::resultadosParaTeste(Json{{"results", itens}},
                                                    servidor(TipoServidorPesquisa::searxng, {}, u"SX"_s));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].titulo, QString(239, u'T') + u"…"_s);
    EXPECT_EQ(r[0].trecho, QString(1'199, u's') + u"…"_s);
    EXPECT_EQ(r[0].url, u"https://a.example/p#um"_s);
    EXPECT_EQ(r[1].titulo, u"sem-titulo.example"_s);
    EXPECT_TRUE(PesquisaWeb::resultadosParaTeste(Json::array(), servidor(TipoServidorPesquisa::searxng, {}))
                    .isEmpty());

    stand.roteirizar(
        "GET", u"/search"_s,
        apoio::Roteiro::json(200, resultados(Json::array({item(u"mailto:a@b.example"_s), item(u"ftp://x.example/"_s)}))));
    EXPECT_EQ(falhaDe(p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::searxng, stand.url(), u"SX"_s),
                                               u"x"_s, {}, 6)),
              u"SX não devolveu resultados válidos."_s);
}

TEST_F(PesquisaWebServidores, ServerFailuresBecomeReadableTexts) {
    apoio::Roteiro redireciona = apoio::Roteiro::json(302, "");
    redireciona.cabecalhos = {{"Location", "http://127.0.0.1:9/search"}};
    apoio::Roteiro indisponivel;
    indisponivel.status = 503;
    indisponivel.tipo = "text/html";
    QByteArray pagina;
    while (pagina.size() < 5'000)
        pagina += "<p>Serviço   em\n manutenção</p> ";
    indisponivel.corpo = pagina;
    apoio::Roteiro grande = apoio::Roteiro::json(200, QByteArray(2 * 1024 * 1024 + 10, ' '));
    stand.roteirizar("GET", u"/r/search"_s, redireciona);
    stand.roteirizar("GET", u"/503/search"_s, indisponivel);
    stand.roteirizar("GET", u"/vazio/search"_s, apoio::Roteiro::json(500, ""));
    stand.roteirizar("GET", u"/grande/search"_s, grande);
    stand.roteirizar("GET", u"/html/search"_s, apoio::Roteiro::json(200, "<html>"));

    const QString citado = QString::fromUtf8(pagina).simplified().left(179) + u"…"_s;
    const QList<std::pair<QString, QString>> casos = {
        {u"/r"_s, u"O servidor redirecionou a requisição; informe o endpoint final."_s},
        {u"/503"_s, u"O servidor respondeu 503: "_s + citado},
        {u"/vazio"_s, u"O servidor respondeu 500."_s},
        {u"/grande"_s, u"A resposta do servidor passa de 2 MB."_s},
        {u"/html"_s, u"O servidor não devolveu JSON válido."_s},
    };
    for (const auto& [caminho, esperado] : casos) {
        SCOPED_TRACE(caminho.toStdString());
        EXPECT_EQ(falhaDe(p().pesquisarNoParaTeste(
                      servidor(TipoServidorPesquisa::searxng, stand.url() + caminho), u"x"_s, {}, 6)),
                  esperado);
    }
    EXPECT_EQ(stand.pedidos().size(), casos.size()); // the redirect was not followed

    // A key never travels in clear to a host on the internet: refused before anything is sent.
    EXPECT_TRUE(
        falhaDe(
            p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::brave, u"http://busca.exemplo.com/"_s),
                                     u"x"_s, u"segredo"_s, 6))
            .startsWith(u"Não foi possível consultar busca.exemplo.com: Conexão recusada: a chave não é "
                        u"enviada sem criptografia"_s));

    QTcpServer fechado;
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost));
    const QString semNinguem = u"http://127.0.0.1:"_s + QString::number(fechado.serverPort());
    fechado.close();
    EXPECT_TRUE(
        falhaDe(p().pesquisarNoParaTeste(servidor(TipoServidorPesquisa::searxng, semNinguem), u"x"_s, {}, 6))
            .startsWith(u"Não foi possível consultar 127.0.0.1: "_s));
}

TEST_F(PesquisaWebServidores, KeepsTheListSelectionAndKeysInTheStore) {
    Store& store = servicos::store();
    ServidorPesquisa inativo = servidor(TipoServidorPesquisa::brave, {}, u"Brave"_s, u"b"_s);
    inativo.ativo = false;
    aguardar(store.saveSearchServers(
        {servidor(TipoServidorPesquisa::searxng, u"https://s.example/"_s, u"SX"_s, u"s"_s).toJson(),
         inativo.toJson(), Json("lixo"), Json{{"nome", "sem id"}}}));
    aguardar(store.setActiveSearchServer(u"b"_s));
    aguardar(p().carregar());
    EXPECT_EQ(p().servidores().size(), 2);
    EXPECT_TRUE(p().usaPesquisaDaCasa());
    EXPECT_EQ(store.activeSearchServerId(), u"b"_s); // not rewritten at load

    QSignalSpy mudou(&p(), &PesquisaWeb::mudou);
    aguardar(p().selecionar(u"b"_s));
    EXPECT_EQ(p().selecionado(), QString(kPesquisaDaCasa));
    aguardar(p().selecionar(u"s"_s));
    EXPECT_EQ(p().servidorAtivo()->nome, u"SX"_s);
    EXPECT_EQ(store.activeSearchServerId(), u"s"_s);
    EXPECT_EQ(mudou.size(), 1);

    aguardar(p().salvar(servidor(TipoServidorPesquisa::brave, {}, u"Brave novo"_s, u"b"_s), u" chave "_s));
    EXPECT_EQ(aguardar(store.readSearchKey(u"b"_s)), u"chave"_s);
    aguardar(p().salvar(servidor(TipoServidorPesquisa::brave, {}, u"Brave 2"_s, u"b"_s), u"  "_s));
    EXPECT_TRUE(aguardar(p().possuiChave(u"b"_s)));
    EXPECT_EQ(p().servidores()[1].nome, u"Brave 2"_s);
    EXPECT_EQ(ServidorPesquisa::fromJson(store.loadSearchServers()[1]).nome, u"Brave 2"_s);
    try {
        aguardar(p().salvar(servidor(TipoServidorPesquisa::brave, {}, u"  "_s, u"c"_s)));
        ADD_FAILURE();
    } catch (const FalhaPesquisa& f) {
        EXPECT_EQ(f.mensagem(), u"Informe um nome para o servidor."_s);
    }

    aguardar(p().remover(u"b"_s));
    EXPECT_FALSE(aguardar(p().possuiChave(u"b"_s)));
    EXPECT_EQ(p().selecionado(), u"s"_s); // another server's removal leaves the selection
    aguardar(p().remover(u"s"_s));
    EXPECT_TRUE(p().usaPesquisaDaCasa());
    EXPECT_EQ(store.activeSearchServerId(), QString(kPesquisaDaCasa));
    EXPECT_TRUE(store.loadSearchServers().empty());
    EXPECT_EQ(falhaDe(p().pesquisar(u"x"_s, 6)),
              u"Nenhum servidor personalizado está ativo. Use a pesquisa nativa do provedor."_s);
}

// The list, the selection and the keys go to the store of each moment: after a reset puts a new
// store over the same file, the servers loaded before are selected and keyed in the new one.
TEST_F(PesquisaWebServidores, WritesToTheStoreOfTheMomentAfterAReset) {
    aguardar(p().salvar(servidor(TipoServidorPesquisa::searxng, u"https://s.example/"_s, u"SX"_s, u"s"_s)));
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    Store& nova = servicos::store();
    aguardar(nova.init());

    aguardar(p().selecionar(u"s"_s));
    EXPECT_EQ(nova.activeSearchServerId(), u"s"_s);
    aguardar(p().salvar(servidor(TipoServidorPesquisa::brave, {}, u"Brave"_s, u"b"_s), u"chave"_s));
    EXPECT_EQ(nova.loadSearchServers().size(), 2u);
    EXPECT_EQ(aguardar(nova.readSearchKey(u"b"_s)), u"chave"_s);
}

// A key the vault does not give is neither "needs a key" nor a search sent without it.
TEST_F(PesquisaWebServidores, AKeyTheVaultDoesNotGiveStopsTheSearchWithTheVaultSentence) {
    auto novo = std::make_unique<apoio::CofreNaMemoria>();
    apoio::CofreNaMemoria* cofre = novo.get();
    apoio::reiniciarStore(std::move(novo));
    aguardar(servicos::store().init());
    Store& store = servicos::store();
    stand.roteirizar("*", u"/*"_s,
                     apoio::Roteiro::json(200, resultados(Json::array({item(u"https://um.example/"_s)}))));
    const QString frase = u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. "
                          u"Desbloqueie o cofre e tente de novo."_s;
    for (const TipoServidorPesquisa tipo : {TipoServidorPesquisa::searxng, TipoServidorPesquisa::brave}) {
        SCOPED_TRACE(int(tipo));
        cofre->falharLeituras = false;
        const ServidorPesquisa s = servidor(tipo, stand.url(), u"Busca"_s, u"s"_s);
        aguardar(store.saveSearchServers({s.toJson()}));
        aguardar(store.writeSearchKey(u"s"_s, u"chave-da-busca"_s));
        aguardar(store.setActiveSearchServer(u"s"_s));
        aguardar(p().carregar());
        ASSERT_TRUE(p().servidorAtivo());
        cofre->falharLeituras = true;
        EXPECT_EQ(falhaDe(p().pesquisar(u"x"_s, 6)), frase);
        EXPECT_EQ(falhaDe(p().testar(*p().servidorAtivo(), QString())), frase);
        EXPECT_TRUE(stand.pedidos().isEmpty());
    }
}

TEST_F(PesquisaWebServidores, TheToolSearchesTheSelectedServerAndAnswersInOrder) {
    Json itens = Json::array();
    for (int i = 0; i < 8; ++i)
        itens.push_back(item(u"https://r.example/"_s + QString::number(i), u"R"_s + QString::number(i)));
    stand.roteirizar("GET", u"/search"_s, apoio::Roteiro::json(200, resultados(itens)));
    aguardar(p().salvar(servidor(TipoServidorPesquisa::searxng, stand.url(), u"Minha busca"_s, u"m"_s)));
    aguardar(p().selecionar(u"m"_s));

    auto rodar = [&](const Json& argumentos) {
        return aguardar(
            apoio::executorDeTeste().executar(Zona{}, u"pesquisar_internet"_s, argumentos, u"c1"_s));
    };
    Acao a = rodar(Json{{"consulta", "gatos"}});
    EXPECT_EQ(a.saida, u"Sem permissão para pesquisar_internet. Navegador integrado: recusado."_s);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas[0].capacidade, Capacidade::navegador);
    EXPECT_EQ(pessoa.perguntas[0].texto, u"pesquisar na internet por \"gatos\""_s);
    EXPECT_TRUE(stand.pedidos().isEmpty());

    const QList<std::pair<Json, int>> limites = {{Json{{"consulta", " gatos "}, {"limite", "3"}}, 3},
                                                 {Json{{"consulta", "gatos"}, {"limite", "abc"}}, 6},
                                                 {Json{{"consulta", "gatos"}}, 6},
                                                 {Json{{"consulta", "gatos"}, {"limite", 0}}, 1},
                                                 {Json{{"consulta", "gatos"}, {"limite", 50}}, 8},
                                                 {Json{{"consulta", "gatos"}, {"limite", 2.9}}, 2}};
    for (const auto& [argumentos, quantos] : limites) {
        SCOPED_TRACE(json::texto(argumentos).toStdString());
        pessoa.respostas = {true};
        a = rodar(argumentos);
        ASSERT_TRUE(a.ok) << a.saida.toStdString();
        EXPECT_EQ(a.rotulo, u"Pesquisou gatos"_s);
        EXPECT_EQ(a.detalhe, u"Minha busca"_s);
        const Json saida = json::ler(a.saida);
        std::vector<std::string> chaves;
        for (auto it = saida.begin(); it != saida.end(); ++it)
            chaves.push_back(it.key());
        EXPECT_EQ(chaves, (std::vector<std::string>{"consulta", "servidor", "resultados", "instrucao"}));
        EXPECT_EQ(saida["resultados"].size(), std::size_t(quantos));
        EXPECT_EQ(saida["resultados"][0], (Json{{"titulo", "R0"},
                                                {"url", "https://r.example/0"},
                                                {"trecho", "S"},
                                                {"fonte", "Minha busca"}}));
    }
}

TEST_F(PesquisaWebServidores, WithoutAServerTheToolUsesTheHouseSearchOrSaysHowToGetOne) {
    auto rodar = [&] {
        pessoa.respostas = {true};
        return aguardar(apoio::executorDeTeste().executar(Zona{}, u"pesquisar_internet"_s,
                                                          Json{{"consulta", "gatos"}}, u"c1"_s));
    };
    Acao a = rodar();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida,
              u"Erro em pesquisar_internet: Entre na conta Lumora ou configure um servidor de pesquisa."_s);

    int limitePedido = 0;
    apoio::executorDeTeste().pesquisarNaCasa = [&](QString,
                                                   int limite) -> QCoro::Task<QList<ResultadoPesquisa>> {
        limitePedido = limite;
        co_return QList<ResultadoPesquisa>{
            {u"Casa"_s, u"https://casa.example/a"_s, u"t"_s, u"casa.example"_s},
            {u"Sem"_s, u"https://u:p@casa.example/b"_s, u"t"_s, u"casa.example"_s}};
    };
    a = rodar();
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(limitePedido, 6);
    EXPECT_EQ(a.detalhe, u"Lumora"_s);
    const Json saida = json::ler(a.saida);
    EXPECT_EQ(saida["servidor"], "Lumora");
    EXPECT_EQ(saida["resultados"].size(), 1u); // the credentials address is dropped

    apoio::executorDeTeste().pesquisarNaCasa = [](QString, int) -> QCoro::Task<QList<ResultadoPesquisa>> {
        throw FalhaPesquisa(u"Entre na conta Lumora para usar a pesquisa automática da casa."_s);
        co_return QList<ResultadoPesquisa>{};
    };
    a = rodar();
    EXPECT_EQ(
        a.saida,
        u"Erro em pesquisar_internet: Entre na conta Lumora para usar a pesquisa automática da casa."_s);
}

} // namespace
