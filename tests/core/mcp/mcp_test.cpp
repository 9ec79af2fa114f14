/*
 * Drives the MCP server registry from end to end: records are added, tested, listed, called,
 * renamed, synchronised with the account and removed, and each test checks what the registry, the
 * store, the vault and the server itself saw. Most tests share a fixture that starts a scripted
 * stdio server in a temporary folder or a local HTTP server, then calls tools by their public
 * name. The registry and its host are shared state, rebuilt around each test, so connections are
 * closed before the rebuild. Time-based rules run on a manual clock, while effects that arrive
 * later are awaited by turning the event loop. The last tests need no fixture and check list
 * signatures, pinning rules and record parsing directly.
 */
#include "core/mcp/mcp.h"

#include "apoio/store_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/mcp_de_teste.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/portas/transport_tipos.h"
#include "core/terminal/terminal_entrega.h"
#include "servidor_mcp_apoio.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using apoio_mcp::ServidorHttpMcp;
using namespace permissoes_teste;

namespace {

// Gives each test a fresh registry, a temporary folder for the scripted server and a person whose
// answers can be set in advance.
class RegistroMcp : public PermissoesTeste {
protected:
    // The base fixture goes first, so the registry restart and the person's installation act on
    // the environment it prepares.
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarMcpDeTeste();
        pessoa.instalar();
    }
    // Connections are closed on the registry that opened them, so this must come before the
    // restart, and the base environment goes last because closing still uses it.
    void TearDown() override {
        aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
        apoio::reiniciarMcpDeTeste();
        PermissoesTeste::TearDown();
    }
    static Mcp& mcp() { return apoio::mcpDeTeste().mcp; }
    // The cast is to a reference, so it throws std::bad_cast if the store was built with another
    // kind of vault.
    static apoio::CofreNaMemoria& cofre() { return dynamic_cast<apoio::CofreNaMemoria&>(servicos::store().cofre()); }
    // Only builds the record; nothing is registered or started until a test passes it to the
    // registry. `modos` goes to the script's command line and changes how the server behaves.
    ServidorMcp processo(const QString& nome, const QString& modos = {}) {
        ServidorMcp s;
        s.nome = nome;
        s.comando = apoio_mcp::comandoStdio(pasta.path(), modos);
        return s;
    }
    // A ready stdio server in a conversation whose scope is `escopo`.
    ServidorMcp pronto(const QString& nome, QSet<QString> escopo, const QString& modos = {}) {
        // EXPECT is used because ASSERT returns without a value and cannot appear in a function
        // that returns one. The record handed back is read from the registry by slug, so a failed
        // add would leave nothing to dereference here.
        const ServidorMcp s = processo(nome, modos);
        EXPECT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
        // The captured set lives in the stored lambda, not in the coroutine's frame, so the lambda
        // must stay in the host while the call runs. It answers the same scope for every
        // conversation id.
        apoio::mcpDeTeste().anfitriao.escopo =
            [escopo](QString) -> QCoro::Task<std::optional<QSet<QString>>> { co_return escopo; };
        return *mcp().porSlug(s.slug());
    }
    // Turns a failure into its text so that a test can compare whole messages. A task that ends
    // normally gives "(sem falha)", which matches no expected message, so a missing exception
    // shows up as a plain mismatch. Exceptions not derived from std::exception pass through.
    static QString falhaDe(QCoro::Task<ResultadoMcp>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem falha)"_s;
    }
    // Reads the store again on each call, so an entry seen through one call does not follow later
    // changes.
    static std::vector<Json> fila() { return servicos::store().filaSyncMcp(); }

    QTemporaryDir pasta;
    Pessoa pessoa;
};

TEST_F(RegistroMcp, TokensStayInTheVaultAndAMissingOneIsAnErrorAfterARestart) {
    ServidorHttpMcp http;
    // An empty tool list is enough for the server to be counted as ready.
    http.responder = [](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        ServidorHttpMcp::padrao(m, r, {{"tools", Json::array()}});
    };
    ServidorMcp s;
    s.nome = u"Meu Servidor!"_s;
    s.url = http.url();
    s.token = u"t"_s;
    EXPECT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    EXPECT_EQ(mcp().estadoDe(*mcp().porSlug(u"meu_servidor"_s)), EstadoMcp::pronto);

    // What the store keeps is the slug and a flag that a token exists; the token itself must not
    // appear under any "token" key.
    const Json guardado = json::ler(*servicos::store().servidoresMcp());
    ASSERT_EQ(guardado.size(), 1u);
    EXPECT_EQ(guardado[0]["slug"], "meu_servidor");
    EXPECT_EQ(guardado[0]["token_no_cofre"], true);
    EXPECT_FALSE(guardado[0].contains("token"));
    // The vault entry is named by a fixed prefix and the SHA-256 of the slug in hexadecimal, so it
    // depends on the slug alone and not on the display name or address.
    const QString chave = u"mcp_token_"_s +
                          QString::fromLatin1(QCryptographicHash::hash("meu_servidor", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(cofre().itens.value(chave), u"t"_s);
    // The readable snapshot names the server, never its token.
    QFile retrato(QDir::homePath() + u"/.lumora/mcps/servidores.json"_s);
    // The snapshot is polled for up to 5 seconds because it may reach the disk after adicionar has
    // returned.
    ASSERT_TRUE(apoio::girarAte([&] { return retrato.exists(); }, 5'000));
    ASSERT_TRUE(retrato.open(QIODevice::ReadOnly));
    const Json r = json::ler(retrato.readAll());
    EXPECT_EQ(r, Json::parse(R"([{"nome":"Meu Servidor!","slug":"meu_servidor","tipo":"remoto","ligado":true,
                                 "executavel_neste_aparelho":true}])"));

    // Restarted on a device whose vault lacks the entry.
    aguardar(mcp().fecharTodos());
    // The order matters: a new registry, then a store with an empty vault, then the store's init,
    // and only then carregar, which reads the saved records from that store.
    apoio::reiniciarMcpDeTeste();
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    aguardar(servicos::store().init());
    mcp().carregar();
    const auto lido = mcp().porSlug(u"meu_servidor"_s);
    ASSERT_TRUE(lido);
    // The record still says a token exists, so its absence is an error of its own rather than a
    // connection attempted without credentials.
    EXPECT_EQ(mcp().estadoDe(*lido), EstadoMcp::erro);
    EXPECT_EQ(mcp().erroDe(*lido), u"Credencial MCP indisponível no cofre seguro deste aparelho."_s);
}

TEST_F(RegistroMcp, TheMainRoadListsToolsOverPagesAndCallsThemFromAConversation) {
    const ServidorMcp s = pronto(u"Teste"_s, {u"teste"_s});
    EXPECT_EQ(mcp().estadoDe(s), EstadoMcp::pronto);
    const QList<FerramentaMcp> ferramentas = mcp().ferramentasDe(s);
    ASSERT_EQ(ferramentas.size(), 12);
    EXPECT_EQ(ferramentas[1].tituloAmigavel(), u"Duplo"_s);
    EXPECT_TRUE(ferramentas[2].pedeConfirmacao);
    EXPECT_EQ(ferramentas[2].inputSchema, Json({{"type", "object"}, {"properties", Json::object()}}));

    const QList<FerramentaSpec> especs = mcp().especsPara({u"teste"_s});
    // The 12 tools of the server come first in its own order, followed by the 4 generic tools for
    // resources and prompts.
    ASSERT_EQ(especs.size(), 16);
    EXPECT_EQ(especs[0].nome, u"mcp__teste__eco"_s);
    EXPECT_EQ(especs[0].descricao, u"[Servidor MCP: Teste] Repete"_s);
    // A tool without a description gets the server label alone, with no trailing space.
    EXPECT_EQ(especs[2].descricao, u"[Servidor MCP: Teste]"_s);
    EXPECT_EQ(especs[12].nome, u"mcp_listar_recursos"_s);
    EXPECT_EQ(especs[13].nome, u"mcp_ler_recurso"_s);
    EXPECT_EQ(especs[14].nome, u"mcp_listar_prompts"_s);
    EXPECT_EQ(especs[15].nome, u"mcp_usar_prompt"_s);
    // The schema limits the server argument to the slugs this scope can reach, so the model is not
    // offered others.
    EXPECT_EQ(especs[15].parametros["properties"]["servidor"]["enum"], Json::array({"teste"}));
    // A scope that matches no registered server yields nothing at all, not even the generic tools.
    EXPECT_TRUE(mcp().especsPara({u"outro"_s}).isEmpty());

    // Permission is granted beforehand so that the results below depend on the registry and not on
    // a person's answer.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    // The slug ends at the first double underscore after the prefix, and the rest belongs to the
    // tool: "mcp__teste__a__b" is server "teste" and tool "a__b".
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__a__b"_s, Json::object(), u"c1"_s)).texto, u"ab"_s);
    EXPECT_EQ(Mcp::nomeCurto(u"mcp__teste__a__b"_s), u"a__b"_s);
    // Markup comes back as the server wrote it.
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__eco"_s, Json{{"q", "<i>"}}, u"c1"_s)).texto,
              u"<b>{\"q\": \"<i>\"}</b>"_s);
    // Four images are kept as images; one beyond that becomes a line of text, so the model knows
    // something was left out.
    const ResultadoMcp imagens = aguardar(mcp().executar(Zona{}, u"mcp__teste__imagens"_s, Json::object(), u"c1"_s));
    EXPECT_EQ(imagens.imagens.size(), 4);
    EXPECT_EQ(imagens.texto, u"[imagem image/png omitida: só 4 imagens por resultado]"_s);
    // With an empty content list the whole result is given as JSON, so structured data is not lost
    // behind an empty answer.
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__vazia"_s, Json::object(), u"c1"_s)).texto,
              u"{\"content\":[],\"structuredContent\":{\"n\":1}}"_s);
    EXPECT_EQ(falhaDe(mcp().executar(Zona{}, u"mcp__teste"_s, Json::object(), u"c1"_s)),
              u"Nome de ferramenta MCP inválido: mcp__teste"_s);
    EXPECT_EQ(falhaDe(mcp().executar(Zona{}, u"mcp__nada__x"_s, Json::object(), u"c1"_s)),
              u"Servidor MCP \"nada\" não está cadastrado."_s);
    // "sumida" is on the list, yet the server turns the call down. The failure makes the registry
    // read the list again and name what it holds now, and since the server still lists "sumida",
    // it appears among the 12 names.
    EXPECT_EQ(falhaDe(mcp().executar(Zona{}, u"mcp__teste__sumida"_s, Json::object(), u"c1"_s)),
              u"O servidor Teste não tem a ferramenta \"sumida\". A lista foi relida; disponíveis agora: "
              u"mcp__teste__eco, mcp__teste__a__b, mcp__teste__apagar, mcp__teste__imagens, mcp__teste__sumida, "
              u"mcp__teste__pingar, mcp__teste__enorme, mcp__teste__lixo, mcp__teste__nunca, mcp__teste__morrer, "
              u"mcp__teste__segredo, mcp__teste__vazia."_s);

    // Outside the conversation's scope nothing reaches the server.
    apoio::mcpDeTeste().anfitriao.escopo = [](QString) -> QCoro::Task<std::optional<QSet<QString>>> {
        co_return QSet<QString>{u"outro"_s};
    };
    // The script records each message it receives, so an equal count afterwards proves that the
    // refused call never left the registry.
    const qsizetype antes = apoio_mcp::recebidas(pasta.path()).size();
    EXPECT_EQ(falhaDe(mcp().executar(Zona{}, u"mcp__teste__eco"_s, Json::object(), u"c1"_s)),
              u"O servidor MCP Teste não está ligado nesta conversa; nada foi executado. Para usá-lo, abra uma nova "
              u"conversa com este MCP."_s);
    EXPECT_EQ(apoio_mcp::recebidas(pasta.path()).size(), antes);
    // Without a conversation there is no scope check.
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__a__b"_s, Json::object(), QString())).texto, u"ab"_s);
}

TEST_F(RegistroMcp, DestructiveAndUnlistedToolsAreConfirmedShowingEveryArgument) {
    const ServidorMcp s = pronto(u"Teste"_s, {u"teste"_s});
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::perguntar));
    // Answers are used in order: the first call is accepted, the second refused.
    pessoa.respostas = {true, false};
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__apagar"_s, Json{{"url", "https://x"}}, u"c1"_s)).texto,
              u"apagado"_s);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_TRUE(pessoa.perguntas[0].texto.contains(u"[CONFIRMAÇÃO OBRIGATÓRIA — ação externa sensível]"_s))
        << pessoa.perguntas[0].texto.toStdString();
    // The question shows the arguments as compact JSON, so the person sees the address the tool
    // would act on and not just its name.
    EXPECT_TRUE(pessoa.perguntas[0].texto.contains(u"Teste: apagar {\"url\":\"https://x\"}"_s));
    // A name the server never listed is confirmed too, and refused here.
    EXPECT_THROW(aguardar(mcp().executar(Zona{}, u"mcp__teste__inventada"_s, Json::object(), u"c1"_s)), SemPermissao);
    ASSERT_EQ(pessoa.perguntas.size(), 2);
    EXPECT_TRUE(pessoa.perguntas[1].texto.contains(u"CONFIRMAÇÃO OBRIGATÓRIA"_s));
}

// A process may answer up to its line ceiling (8 MiB): what reaches the model is cut as other
// tools' outputs are, its head and tail around a note of what was left out.
TEST_F(RegistroMcp, AHugeTextResultReachesTheModelCutWithANote) {
    pronto(u"Teste"_s, {u"teste"_s});
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    const ResultadoMcp r =
        aguardar(mcp().executar(Zona{}, u"mcp__teste__oito_megas"_s, Json::object(), u"c1"_s));
    // The length of the text the script sends: "inicio" is 6 characters, "fim" is 3, and the
    // filler between them is 8 MiB less 300, giving 8,388,317 in all. The 300 leaves room for the
    // JSON around the text within the line ceiling.
    const qsizetype n = 6 + (8 * 1024 * 1024 - 300) + 3;
    // The extra 300 characters are the allowance for the note; the kept text alone must fit the
    // ceiling.
    EXPECT_LE(r.texto.size(), mcp::kTetoDoTextoParaOModelo + 300);
    EXPECT_TRUE(r.texto.startsWith(u"inicio"_s + QString(100, u'x')));
    EXPECT_TRUE(r.texto.endsWith(QString(100, u'x') + u"fim"_s));
    // The omitted count is the total minus the ceiling, so the kept head and tail together must
    // add up to exactly the ceiling.
    EXPECT_TRUE(r.texto.contains(u"\n[... "_s + terminal_entrega::milhar(n - mcp::kTetoDoTextoParaOModelo) +
                                 u" caracteres omitidos de "_s + terminal_entrega::milhar(n) +
                                 u" do resultado desta ferramenta MCP."_s))
        << r.texto.mid(11'990, 300);
    // A short one is untouched.
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__a__b"_s, Json::object(), u"c1"_s)).texto,
              u"ab"_s);
}

TEST_F(RegistroMcp, ResourcesAndPromptsThroughTheGenericTools) {
    pronto(u"Teste"_s, {u"teste"_s});
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    // Returns the task without waiting for it, so the same helper serves both aguardar for results
    // and falhaDe for failures.
    auto generica = [&](const char* nome, Json args) {
        return mcp().executar(Zona{}, QString::fromLatin1(nome), std::move(args), u"c1"_s);
    };
    // Reading needs to know which server owns the address, so leaving it out is an error. Listing,
    // checked next, accepts no server and reports under a heading with the slug and the name.
    EXPECT_EQ(falhaDe(generica("mcp_ler_recurso", Json{{"uri", "file:///a.txt"}})),
              u"Informe \"servidor\" (o slug do servidor MCP)."_s);
    EXPECT_EQ(aguardar(generica("mcp_listar_recursos", Json::object())).texto,
              u"Servidor teste (Teste):\n- file:///a.txt — a (text/plain, 3 bytes)"_s);
    // "Teste" finds the server whose slug is "teste", and the spaces around the address are
    // dropped before the request.
    EXPECT_EQ(aguardar(generica("mcp_ler_recurso", Json{{"servidor", "Teste"}, {"uri", " file:///a.txt "}})).texto,
              u"[recurso file:///a.txt]\nabc"_s);
    EXPECT_EQ(aguardar(generica("mcp_listar_prompts", Json{{"servidor", "teste"}})).texto,
              u"Servidor teste (Teste):\n- resumo: Resume\n  argumentos: n (obrigatório) — quantos"_s);
    // Prompt arguments are sent as strings: the number 3 becomes "3" and the array becomes its
    // JSON text. The script echoes what it received under the role, after the prompt's description
    // and a blank line.
    EXPECT_EQ(aguardar(generica("mcp_usar_prompt", Json{{"servidor", "teste"},
                                                        {"nome", "resumo"},
                                                        {"argumentos", {{"n", 3}, {"tags", Json::array({"a"})}}}}))
                  .texto,
              u"d\n\n[user]\n{\"n\": \"3\", \"tags\": \"[\\\"a\\\"]\"}"_s);
    EXPECT_EQ(falhaDe(generica("mcp_usar_prompt", Json{{"servidor", "teste"}})),
              u"Informe \"nome\" do prompt (veja mcp_listar_prompts)."_s);
    EXPECT_EQ(falhaDe(generica("mcp_listar_prompts", Json{{"servidor", "nada"}})),
              u"Servidor MCP \"nada\" não está cadastrado."_s);

    // A missing answer means the scope is unknown, which is refused. It is different from a set
    // that does not contain the server, and it must not be read as "no limits".
    apoio::mcpDeTeste().anfitriao.escopo = [](QString) -> QCoro::Task<std::optional<QSet<QString>>> {
        co_return std::nullopt;
    };
    EXPECT_EQ(falhaDe(generica("mcp_listar_recursos", Json::object())),
              u"Não foi possível confirmar os servidores MCP desta conversa; nada foi consultado."_s);
    // With a conversation id but no scope function installed, the outcome is the same refusal.
    apoio::mcpDeTeste().anfitriao.escopo = nullptr;
    EXPECT_EQ(falhaDe(generica("mcp_listar_recursos", Json::object())),
              u"Não foi possível confirmar os servidores MCP desta conversa; nada foi consultado."_s);
}

TEST_F(RegistroMcp, AResourceListingStopsAskingPast200) {
    pronto(u"Teste"_s, {u"teste"_s}, u"paginas"_s);
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    const QString texto =
        aguardar(mcp().executar(Zona{}, u"mcp_listar_recursos"_s, Json{{"servidor", "teste"}}, u"c1"_s)).texto;
    // Counts the requests the server received, because the text alone could not show whether the
    // registry kept asking for pages it would throw away.
    int paginas = 0;
    for (const Json& m : apoio_mcp::recebidas(pasta.path()))
        paginas += m.value("method", "") == "resources/list";
    EXPECT_EQ(paginas, 3);
    const QStringList linhas = texto.split(u'\n');
    // One heading, 200 resources and one closing note. Index 0 is the heading, so the last
    // resource, r199, sits at index 200.
    EXPECT_EQ(linhas.size(), 1 + 200 + 1);
    EXPECT_EQ(linhas[200], u"- file:///r199 — r"_s);
    EXPECT_EQ(linhas.last(), u"[mais recursos omitidos; a lista passou de 200]"_s);
}

TEST_F(RegistroMcp, OldListsAreReReadAfter600sAndAnUnchangedListWakesNoOne) {
    const ServidorMcp s = pronto(u"Teste"_s, {u"teste"_s});
    // Counts tools/list requests, not complete readings: the script spreads its tools over pages,
    // so one full reading adds two.
    auto listagens = [&] {
        int n = 0;
        for (const Json& m : apoio_mcp::recebidas(pasta.path()))
            n += m.value("method", "") == "tools/list";
        return n;
    };
    const int antes = listagens();
    // Installed after the server is ready, so the changes of state made while connecting are not
    // counted.
    QSignalSpy avisos(&apoio::mcpDeTeste().estados, &EstadosMcp::mudou);
    // One millisecond short of 600 seconds must still count as fresh; the single millisecond added
    // below makes exactly 600,000 and the list becomes old.
    relogio::RelogioManual::atual()->avancar(599'999);
    mcp().relerFerramentasSeVelhas();
    // The condition can never hold, so this simply runs the event loop for 200 ms and gives an
    // unwanted reading time to reach the script's log.
    apoio::girarAte([] { return false; }, 200);
    EXPECT_EQ(listagens(), antes);
    relogio::RelogioManual::atual()->avancar(1);
    mcp().relerFerramentasSeVelhas();
    EXPECT_TRUE(apoio::girarAte([&] { return listagens() == antes + 2; }, 10'000));
    // A further wait, so that a notice sent after the second page would be caught before the count
    // is checked.
    apoio::girarAte([] { return false; }, 200);
    EXPECT_EQ(avisos.count(), 0);
    EXPECT_EQ(mcp().ferramentasDe(s).size(), 12);
}

TEST_F(RegistroMcp, AFailedTestLeavesNoTraceAndAProcessThatExitsIsAnError) {
    const ServidorMcp s = processo(u"Sai"_s, u"sair_no_aperto"_s);
    // The failure of the connection test comes back as the returned text, not as an exception, and
    // nullopt stands for success.
    EXPECT_EQ(aguardar(mcp().adicionar(s, true)), u"O processo MCP terminou."_s);
    EXPECT_FALSE(mcp().porSlug(u"sai"_s));
    // The queue must end with a deletion and no save, so the account does not keep a server whose
    // test failed here.
    ASSERT_EQ(fila().size(), 1u);
    EXPECT_EQ(fila()[0]["operacao"], "apagar");

    ServidorMcp longe;
    longe.nome = u"Longe"_s;
    longe.url = u"http://192.168.0.5/mcp"_s;
    longe.token = u"t"_s;
    EXPECT_EQ(aguardar(mcp().adicionar(longe, true)),
              u"Com token, o endereço precisa ser https — em http o token atravessa a rede em texto puro e qualquer "
              u"um no caminho o lê."_s);
    // The refused token must not stay behind in the vault once the record is gone.
    EXPECT_TRUE(cofre().itens.isEmpty());
}

TEST_F(RegistroMcp, TheAccountQueueAndTheAccountsList) {
    aguardar(servicos::store().setIdAparelho(u"este"_s));
    ServidorMcp local = processo(u"Local"_s);
    local.ligado = false;
    // registrar puts the record in place without connecting it or queueing anything, which the
    // count of 6 below relies on.
    mcp().registrar(local);
    // Three rounds of on and off are six changes. The queue keeps one entry for the slug, since
    // only the latest state needs to reach the account.
    for (int i = 0; i < 3; ++i) {
        aguardar(mcp().alternar(local, true));
        aguardar(mcp().alternar(local, false));
    }
    ASSERT_EQ(fila().size(), 1u);
    EXPECT_EQ(fila()[0]["operacao"], "salvar");
    // Each queued change is told to the host (the root starts the account's sync on it).
    EXPECT_EQ(apoio::mcpDeTeste().anfitriao.enfileirados, 6);
    // The command stays on this device. The synchronised form names only the device of origin, and
    // reading it back gives a reference with nothing to start, hence incompatible even though the
    // origin is this same device.
    const Json sinc = local.paraSincronia(u"este"_s);
    EXPECT_FALSE(sinc.contains("comando"));
    EXPECT_FALSE(sinc.contains("url"));
    EXPECT_EQ(sinc["aparelho_origem"], "este");
    EXPECT_EQ(ServidorMcp::fromJson(sinc).referenciaLocal, true);
    EXPECT_EQ(mcp().estadoDe(ServidorMcp::fromJson(sinc)), EstadoMcp::incompativel);

    // From the account: a remote server with a token, a record that carries a command line, and
    // a plain-http one to another machine with a token.
    ServidorMcp remoto;
    remoto.nome = u"Remoto"_s;
    remoto.url = u"https://mcp.invalid/mcp"_s;
    remoto.token = u"r"_s;
    // Kept switched off so that no connection to this address is attempted.
    remoto.ligado = false;
    const ServidorMcp comComando = ServidorMcp::fromJson(Json{{"nome", "Intruso"}, {"comando", "touch /tmp/x"}});
    ServidorMcp claro;
    claro.nome = u"Claro"_s;
    claro.url = u"http://192.168.0.9/mcp"_s;
    claro.token = u"c"_s;
    aguardar(mcp().substituirRemotosDaConta({remoto, comComando, claro}, true));
    const auto intruso = mcp().porSlug(u"intruso"_s);
    ASSERT_TRUE(intruso);
    // A command arriving from the account must never become something this device runs: the record
    // is registered, but without its command and in a state that cannot connect.
    EXPECT_TRUE(intruso->comando.isEmpty());
    EXPECT_EQ(mcp().estadoDe(*intruso), EstadoMcp::incompativel);
    EXPECT_EQ(mcp().erroDe(*mcp().porSlug(u"claro"_s)),
              u"Com token, o endereço precisa ser https — em http o token atravessa a rede em texto puro e qualquer "
              u"um no caminho o lê."_s);
    EXPECT_FALSE(mcp().canalDe(u"claro"_s));
    // The tokens of "remoto" and "claro" are both stored. The plain-http rule stops the connection
    // of "claro", not the saving of its record.
    EXPECT_EQ(cofre().itens.size(), 2);

    // An empty account list removes the servers that came from the account along with their
    // tokens, while the local one stays.
    aguardar(mcp().substituirRemotosDaConta({}, false));
    EXPECT_EQ(apoio::mcpDeTeste().anfitriao.enfileirados, 6) << "the account's list queues nothing";
    ASSERT_EQ(mcp().servidores().size(), 1);
    EXPECT_EQ(mcp().servidores()[0].slug(), u"local"_s);
    EXPECT_TRUE(cofre().itens.isEmpty());
}

// The account may point a slug anywhere: the token this device saved goes only to the scheme,
// host and port it was saved for, and a record replaced without a token loses the old one.
TEST_F(RegistroMcp, ATokenFollowsOnlyTheAddressItWasSavedFor) {
    ServidorHttpMcp http;
    ServidorHttpMcp outra; // another port of this machine
    for (ServidorHttpMcp* h : {&http, &outra})
        h->responder = [](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
            ServidorHttpMcp::padrao(m, r, {{"tools", Json::array()}});
        };
    const QString porta = QString::number(http.http.porta());
    const QString chave =
        u"mcp_token_"_s +
        QString::fromLatin1(QCryptographicHash::hash("git", QCryptographicHash::Sha256).toHex());
    // Collects the header from both servers and skips requests without it. A request lacking the
    // token therefore does not appear here, and an empty list means that no request carried one.
    auto autorizacoes = [&] {
        QList<QByteArray> lista;
        for (const ServidorHttpMcp* h : {&http, &outra})
            for (const auto& r : h->recebidos)
                if (r.tem("Authorization")) lista << r.cabecalho("Authorization");
        return lista;
    };
    struct Caso {
        const char* nome;
        QString url;
        bool recebe;
    };
    const QList<Caso> casos = {
        {"the same address", http.url(), true},
        {"another host", u"http://localhost:"_s + porta + u"/mcp"_s, false},
        {"another port", outra.url(), false},
        {"another scheme", u"https://127.0.0.1:"_s + porta + u"/mcp"_s, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Every case starts from a new registry, so a token dropped by one case cannot decide the
        // next.
        aguardar(mcp().fecharTodos());
        apoio::reiniciarMcpDeTeste();
        http.recebidos.clear();
        outra.recebidos.clear();
        ServidorMcp s;
        s.nome = u"Git"_s;
        s.url = http.url();
        s.token = u"pessoal-do-aparelho"_s;
        ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
        // The first connection rightly carried the token, so its requests are forgotten before the
        // account's record arrives.
        http.recebidos.clear();
        // The account's record: no token, one known to exist on some device.
        const ServidorMcp daConta = ServidorMcp::fromJson(
            Json{{"nome", "Git"}, {"url", json::utf8(caso.url)}, {"token_no_cofre", true}});
        aguardar(mcp().substituirRemotosDaConta({daConta}, false));
        // The replacement may return while the new connection is still being made, so the state is
        // checked only once it has left conectando.
        ASSERT_TRUE(apoio::girarAte(
            [&] { return mcp().estadoDe(*mcp().porSlug(u"git"_s)) != EstadoMcp::conectando; }, 20'000));
        if (caso.recebe) {
            EXPECT_EQ(mcp().estadoDe(*mcp().porSlug(u"git"_s)), EstadoMcp::pronto);
            // Every request of the connection carries it.
            EXPECT_FALSE(autorizacoes().isEmpty());
            for (const QByteArray& a : autorizacoes())
                EXPECT_EQ(a, "Bearer pessoal-do-aparelho");
            EXPECT_EQ(cofre().itens.value(chave), u"pessoal-do-aparelho"_s);
        } else {
            // The token is removed from the vault and from the store's map, not merely withheld
            // from the request, and the missing credential is reported as an error.
            EXPECT_EQ(mcp().estadoDe(*mcp().porSlug(u"git"_s)), EstadoMcp::erro);
            EXPECT_EQ(mcp().erroDe(*mcp().porSlug(u"git"_s)), QString::fromUtf16(Mcp::kSemCredencial));
            EXPECT_TRUE(autorizacoes().isEmpty()) << autorizacoes().value(0).toStdString();
            EXPECT_FALSE(cofre().itens.contains(chave));
            EXPECT_TRUE(servicos::store().tokensMcp().value(u"git"_s).isEmpty());
        }
    }

    // The person (or a plugin) replaces the slug with a record of another address and no token.
    aguardar(mcp().fecharTodos());
    apoio::reiniciarMcpDeTeste();
    ServidorMcp s;
    s.nome = u"Git"_s;
    s.url = http.url();
    s.token = u"pessoal-do-aparelho"_s;
    ASSERT_EQ(aguardar(mcp().adicionar(s, true)), std::nullopt);
    http.recebidos.clear();
    outra.recebidos.clear();
    ServidorMcp substituto;
    substituto.nome = u"Git"_s;
    substituto.url = outra.url();
    ASSERT_EQ(aguardar(mcp().adicionar(substituto, true)), std::nullopt);
    // Shows that the new address really was contacted, without which the empty list of headers
    // would prove nothing.
    EXPECT_FALSE(outra.recebidos.isEmpty());
    EXPECT_TRUE(autorizacoes().isEmpty());
    EXPECT_FALSE(cofre().itens.contains(chave));
    EXPECT_FALSE(mcp().porSlug(u"git"_s)->temToken());
}

TEST_F(RegistroMcp, ToolNamesThatCollideAcrossServersAreOfferedOnce) {
    // Pairs a second server with server "a", whose tools are "b__c", "d" and "_e", and gives the
    // names expected in order.
    struct Caso {
        QString segundo; // the stored slug of the server after "a"
        const char* ferramentasDoSegundo;
        QStringList oferecidas;
    };
    // Joining slug and tool with "__" is ambiguous: "a" with "b__c" and "a__b" with "c" both give
    // mcp__a__b__c, and "a" with "_e" and "a_" with "e" both give mcp__a___e. The name is kept
    // once, in the earlier server's place. The last case repeats a name within a single server and
    // is reduced to one as well.
    const QList<Caso> casos = {
        {u"a__b"_s, R"([{"name":"c"}])", {u"mcp__a__b__c"_s, u"mcp__a__d"_s, u"mcp__a___e"_s}},
        {u"a_"_s, R"([{"name":"e"},{"name":"f"}])",
         {u"mcp__a__b__c"_s, u"mcp__a__d"_s, u"mcp__a___e"_s, u"mcp__a___f"_s}},
        // Slugs that only share a beginning produce no common name: all are offered.
        {u"ab"_s, R"([{"name":"c"},{"name":"c"}])",
         {u"mcp__a__b__c"_s, u"mcp__a__d"_s, u"mcp__a___e"_s, u"mcp__ab__c"_s}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.segundo.toStdString());
        apoio::reiniciarMcpDeTeste();
        ServidorMcp a;
        a.nome = u"A"_s;
        ServidorMcp segundo;
        segundo.nome = u"Segundo"_s;
        // A stored slug takes precedence over the one derived from the name, which allows slugs
        // such as "a_" to be tested.
        segundo.slugGravado = caso.segundo;
        mcp().registrar(a);
        mcp().registrar(segundo);
        // Sets the list directly, with no process or HTTP server behind it, and the server's tools
        // are offered from then on.
        mcp().definirFerramentas(u"a"_s, Json::parse(R"([{"name":"b__c"},{"name":"d"},{"name":"_e"}])"));
        mcp().definirFerramentas(caso.segundo, Json::parse(caso.ferramentasDoSegundo));
        QStringList nomes;
        for (const FerramentaSpec& e : mcp().especsPara({u"a"_s, caso.segundo}))
            nomes << e.nome;
        EXPECT_EQ(nomes, caso.oferecidas);
    }
}

TEST_F(RegistroMcp, TheOfferedToolsFollowEveryChangeOfAServersList) {
    ServidorMcp a;
    a.nome = u"A"_s;
    ServidorMcp b;
    b.nome = u"B"_s;
    mcp().registrar(a);
    mcp().registrar(b);
    // The list of "b" is set once and never again, so its line must survive every change made to
    // "a".
    mcp().definirFerramentas(u"b"_s, Json::parse(R"([{"name":"fixa"}])"));
    // Puts name, description and schema on one line per tool, so a stale value in any of the three
    // fails the comparison.
    auto oferecidas = [&] {
        QStringList linhas;
        for (const FerramentaSpec& e : mcp().especsPara({u"a"_s, u"b"_s}))
            linhas << e.nome + u' ' + e.descricao + u' ' + QString::fromStdString(e.parametros->dump());
        return linhas;
    };
    // A tool that gives no schema is offered with an empty object schema.
    const QString fixa = uR"(mcp__b__fixa [Servidor MCP: B] {"type":"object","properties":{}})"_s;
    struct Passo {
        const char* ferramentas;
        QStringList linhas;
    };
    // Each turn reads the list the server gave last: added, re-described, re-typed, removed.
    const QList<Passo> passos = {
        {R"([{"name":"x"}])", {uR"(mcp__a__x [Servidor MCP: A] {"type":"object","properties":{}})"_s, fixa}},
        {R"([{"name":"x","description":"Nova"},{"name":"y","inputSchema":{"type":"object","required":["q"]}}])",
         {uR"(mcp__a__x [Servidor MCP: A] Nova {"type":"object","properties":{}})"_s,
          uR"(mcp__a__y [Servidor MCP: A] {"type":"object","required":["q"]})"_s, fixa}},
        {R"([{"name":"y","inputSchema":{"type":"object","required":["r"]}}])",
         {uR"(mcp__a__y [Servidor MCP: A] {"type":"object","required":["r"]})"_s, fixa}},
        {R"([])", {fixa}},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.ferramentas);
        mcp().definirFerramentas(u"a"_s, Json::parse(passo.ferramentas));
        EXPECT_EQ(oferecidas(), passo.linhas);
        EXPECT_EQ(oferecidas(), passo.linhas); // the kept lists answer the same
    }
    // A server that is no longer ready offers nothing, and its return offers its list again.
    apoio::mcpDeTeste().estados.definir(u"b"_s, EstadoMcp::erro);
    // Nothing is left at all, because the last step also emptied the list of "a".
    EXPECT_TRUE(oferecidas().isEmpty());
    apoio::mcpDeTeste().estados.definir(u"b"_s, EstadoMcp::pronto);
    EXPECT_EQ(oferecidas(), QStringList{fixa});
    // A renamed server's descriptions carry its new name.
    b.nome = u"Bê"_s;
    // "Bê" still resolves to the slug "b", so this replaces the record in place and the tools
    // already read are kept, only under the new label.
    mcp().registrar(b);
    EXPECT_EQ(oferecidas(), QStringList{uR"(mcp__b__fixa [Servidor MCP: Bê] {"type":"object","properties":{}})"_s});
}

TEST_F(RegistroMcp, ListChangesRenamesReplacementsAndRemovals) {
    const ServidorMcp s = pronto(u"Teste"_s, {u"teste"_s});
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    // The server announces a changed list: it is read again at once.
    auto nomesOferecidos = [&] {
        QStringList nomes;
        for (const FerramentaSpec& e : mcp().especsPara({u"teste"_s}))
            nomes << e.nome;
        return nomes;
    };
    ASSERT_FALSE(nomesOferecidos().contains(u"mcp__teste__nova"_s));
    // "mudar" is not among the listed tools, yet with permission granted the call goes to the
    // server, which answers and then announces the change.
    EXPECT_EQ(aguardar(mcp().executar(Zona{}, u"mcp__teste__mudar"_s, Json::object(), u"c1"_s)).texto, u"mudou"_s);
    // The new reading happens after the call has returned, so the growth from 12 to 13 tools is
    // awaited.
    EXPECT_TRUE(apoio::girarAte([&] { return mcp().ferramentasDe(s).size() == 13; }, 10'000));
    // The next turn offers the new tool, after the listed ones and before the generic tools.
    const QStringList depois = nomesOferecidos();
    ASSERT_EQ(depois.size(), 13 + 4);
    EXPECT_EQ(depois[12], u"mcp__teste__nova"_s);
    EXPECT_EQ(depois[13], u"mcp_listar_recursos"_s);

    // A replacement whose test fails brings the earlier record back, connected again.
    ServidorMcp quebrado = s;
    quebrado.comando = u"exit 3"_s;
    EXPECT_EQ(aguardar(mcp().adicionar(quebrado, true)), u"O processo MCP terminou."_s);
    ASSERT_TRUE(mcp().porSlug(u"teste"_s));
    EXPECT_EQ(mcp().porSlug(u"teste"_s)->comando, s.comando);
    EXPECT_EQ(mcp().estadoDe(s), EstadoMcp::pronto);
    // The last queued operation must be a save, otherwise the account would lose a server that is
    // still in use here.
    EXPECT_EQ(fila().back()["operacao"], "salvar");

    // Spaces around the name are trimmed and the slug stays as it was, so the tool names already
    // offered keep working after the rename.
    const auto renomeado = aguardar(mcp().renomear(s, u"  Outro nome  "_s));
    ASSERT_TRUE(renomeado);
    EXPECT_EQ(renomeado->nome, u"Outro nome"_s);
    EXPECT_EQ(renomeado->slug(), u"teste"_s);
    // The descriptions offered next carry the new name.
    EXPECT_EQ(mcp().especsPara({u"teste"_s}).front().descricao, u"[Servidor MCP: Outro nome] Repete"_s);
    // A name made only of spaces is refused with an empty result.
    EXPECT_FALSE(aguardar(mcp().renomear(s, u"   "_s)));

    // The vault fails: the server goes all the same and the failure is raised afterwards.
    ServidorMcp comToken = *renomeado;
    // Marks the record as having a vault entry, so that removing it has to go through the vault,
    // which is told to fail below.
    comToken.tokenNoCofre = true;
    mcp().registrar(comToken);
    cofre().falharRemocoes = true;
    // The exception is checked first, then the absence of the record and its channel: the failure
    // must not leave the server half removed or keep the deletion out of the queue.
    EXPECT_THROW(aguardar(mcp().remover(comToken)), CofreIndisponivel);
    EXPECT_FALSE(mcp().porSlug(u"teste"_s));
    EXPECT_FALSE(mcp().canalDe(u"teste"_s));
    EXPECT_EQ(fila().back()["operacao"], "apagar");
}

// The processes whose command line names the script of this test's folder.
int processosDoScript(const QString& pasta) {
    int n = 0;
    const QByteArray alvo = QDir(pasta).filePath(u"servidor_mcp.py"_s).toUtf8();
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        // Entries that are not process numbers are skipped, as are processes that ended between
        // the listing and the opening.
        if (!pid.front().isDigit() || !f.open(QIODevice::ReadOnly)) continue;
        // Arguments in cmdline are separated by null bytes, so the text before the first one is
        // the program. Kernel threads have an empty line and are not counted.
        const QByteArray linha = f.read(8192);
        // The interpreter itself (its path may be a version manager's), not the shell above it.
        const QByteArray programa = linha.left(linha.indexOf('\0'));
        n += programa.endsWith("python3") && linha.contains(alvo);
    }
    return n;
}

TEST_F(RegistroMcp, OverlappingConnectionsLeaveOneServerProcessAndSwitchingOffEndsIt) {
    ServidorMcp s = processo(u"Teste"_s);
    mcp().registrar(s);
    // Both connections are started before either is awaited, so the second begins while the first
    // may still be under way.
    auto primeira = mcp().conectar(s);
    auto segunda = mcp().conectar(s);
    aguardar(std::move(primeira));
    aguardar(std::move(segunda));
    EXPECT_EQ(mcp().estadoDe(s), EstadoMcp::pronto);
    // Polled because the process of a connection that gave way can take a moment to exit.
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoScript(pasta.path()) == 1; }, 10'000))
        << processosDoScript(pasta.path());
    aguardar(mcp().alternar(s, false));
    EXPECT_EQ(mcp().estadoDe(*mcp().porSlug(u"teste"_s)), EstadoMcp::desligado);
    // Switching off drops the channel as well as the state, and the process is then given time to
    // end.
    EXPECT_FALSE(mcp().canalDe(u"teste"_s));
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoScript(pasta.path()) == 0; }, 10'000));
}

// A re-read compares the lists piece by piece instead of writing both signatures out: the
// answer must be the signatures' own, for every kind of change and for none.
TEST(AssinaturaMcp, TheComparisonAgreesWithTheSignatures) {
    // Builds a tool with its own schema object on each call, so equal schemas are not the same
    // object unless a test copies the tool.
    const auto ferramenta = [](const char* nome, const char* descricao, Json esquema, bool confirma = false) {
        FerramentaMcp f;
        f.slugDoServidor = u"srv"_s;
        f.nome = QString::fromUtf8(nome);
        f.descricao = QString::fromUtf8(descricao);
        f.inputSchema = EsquemaCompartilhado(std::move(esquema));
        f.pedeConfirmacao = confirma;
        return f;
    };
    const Json objeto{{"type", "object"}, {"properties", {{"q", {{"type", "string"}}}}}};
    const QList<FerramentaMcp> base{ferramenta("a", "A", objeto), ferramenta("b", "B", Json::object())};
    // `igual` is the answer expected of both ways of comparing. Order counts at both levels: the
    // same tools in another order, or the same schema keys in another order, make a different
    // list.
    struct Caso {
        const char* nome;
        QList<FerramentaMcp> outra;
        bool igual;
    } casos[] = {
        {"the same values held apart", {ferramenta("a", "A", Json(objeto)), ferramenta("b", "B", Json::object())}, true},
        {"a title and a confirmation flag", [&] {
             // The title and the confirmation flag are not part of the signature, so a list that
             // differs only in them is treated as unchanged.
             QList<FerramentaMcp> l = base;
             l[0].titulo = u"Título"_s;
             l[1].pedeConfirmacao = true;
             return l;
         }(), true},
        {"a renamed tool", {ferramenta("a2", "A", objeto), ferramenta("b", "B", Json::object())}, false},
        {"a new description", {ferramenta("a", "A!", objeto), ferramenta("b", "B", Json::object())}, false},
        {"a retyped property", {ferramenta("a", "A", Json{{"type", "object"}, {"properties", {{"q", {{"type", "integer"}}}}}}),
                                ferramenta("b", "B", Json::object())}, false},
        {"keys in another order", {ferramenta("a", "A", Json{{"properties", {{"q", {{"type", "string"}}}}}, {"type", "object"}}),
                                   ferramenta("b", "B", Json::object())}, false},
        {"another order of tools", {ferramenta("b", "B", Json::object()), ferramenta("a", "A", objeto)}, false},
        {"one tool fewer", {ferramenta("a", "A", objeto)}, false},
        {"no tools", {}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Mcp::assinaturaParaTeste(base) == Mcp::assinaturaParaTeste(c.outra), c.igual);
        // Compared in both directions because the lists may differ in length: walking only the
        // shorter one would find "one tool fewer" or "no tools" equal to the base.
        EXPECT_EQ(Mcp::mesmaAssinaturaParaTeste(base, c.outra), c.igual);
        EXPECT_EQ(Mcp::mesmaAssinaturaParaTeste(c.outra, base), c.igual);
    }
    EXPECT_TRUE(Mcp::mesmaAssinaturaParaTeste({}, {}));
}

TEST(TravasMcp, APinnedSystemServerRefusesAnotherSystemServer) {
    // In this test "a" and "b" are system servers and "c" is not.
    const auto sistema = [](const QString& s) { return s != u"c"; };
    // With "a" pinned, turning on "b" is refused because both are system servers, while "c" may
    // join it. Turning off "a" itself is refused for being pinned.
    EXPECT_EQ(mcp::recusaDaTravaMcp({u"a"_s}, sistema, true, {u"a"_s, u"b"_s}, u"b"_s),
              RecusaTravaMcp::outroSistemaFixo);
    EXPECT_EQ(mcp::recusaDaTravaMcp({u"a"_s}, sistema, true, {u"a"_s, u"c"_s}, u"c"_s), std::nullopt);
    EXPECT_EQ(mcp::recusaDaTravaMcp({u"a"_s}, sistema, false, {}, u"a"_s), RecusaTravaMcp::fixoNaConversa);
    // A capital inside the name starts a new word, and underscores and hyphens become spaces. A
    // name with no words in it, such as "___", is returned as it came.
    EXPECT_EQ(mcp::nomeLegivelDeFerramentaMcp(u"getUserInfo"_s), u"Get user info"_s);
    EXPECT_EQ(mcp::nomeLegivelDeFerramentaMcp(u"list_open-issues"_s), u"List open issues"_s);
    EXPECT_EQ(mcp::nomeLegivelDeFerramentaMcp(u"___"_s), u"___"_s);
}

TEST(RegistrosMcp, ReadingRecords) {
    const ServidorMcp s = ServidorMcp::fromJson(Json::parse(
        R"({"nome":"Meu Servidor!","ligado":"false","exclusivo":"true","timeout_ferramenta_segundos":"45"})"));
    EXPECT_EQ(s.slug(), u"meu_servidor"_s);
    // The text "false" is not a boolean, so `ligado` keeps its default of true, and the text
    // "true" likewise leaves `exclusivo` false. The timeout is more lenient and accepts "45" as a
    // number.
    EXPECT_TRUE(s.ligado);
    EXPECT_FALSE(s.exclusivo);
    EXPECT_FALSE(s.permiteProjetoLocal);
    EXPECT_EQ(s.timeoutFerramentaSegundos, 45);
    // A fractional number of seconds is not rounded; the value falls back to the default of 300.
    EXPECT_EQ(ServidorMcp::fromJson(Json{{"timeout_ferramenta_segundos", 45.5}}).timeoutFerramentaSegundos, 300);
    // The execution type alone marks the record as a reference to a process on another device,
    // even with no command in it.
    EXPECT_TRUE(ServidorMcp::fromJson(Json{{"tipo_execucao", "processo_local"}}).referenciaLocal);
    // A record that carries a token in the open is flagged as having one in the vault.
    EXPECT_TRUE(ServidorMcp::fromJson(Json{{"token", "x"}}).tokenNoCofre);
}

} // namespace
