/*
 * Exercises plugin manifests from JSON to disk: reading and writing them, validating them, and a
 * catalogue that installs, switches, removes and reloads them. Cases start from one valid
 * manifest, change a few fields, parse the result with fromJson and hand it to the validator or to
 * the catalogue. Failures are compared as exact message text, so rewording a message breaks these
 * tests. The catalogue cases share an MCP registry from the test support and a catalogue file on
 * disk, so the fixture resets both around each case.
 */
#include "core/plugins_lumora/plugins_lumora.h"

#include "apoio/mcp_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// A manifest that passes both fromJson and the validator, as the "valid" case below shows. Its one
// hook is an id that disponiveis() offers, and its version carries a pre-release suffix. It has no
// servers, platforms, permissions or switch, so a case adds just what it tests. Returned by value,
// so changes in one case don't reach the next.
Json manifestoBase() {
    return Json{{"schema", "lumora.plugin.v1"},
                {"id", "relatorios.diarios"},
                {"nome", "Relatórios diários"},
                {"versao", "1.2.3-beta.1"},
                {"origem", "externo"},
                {"autor", "Ana"},
                {"componentes", Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}})}};
}

// Turns the outcome of a call into text that one EXPECT_EQ can compare. ErroDeEstado is caught
// first so that its mensagem() is used; other exceptions go through what().
QString textoDoErro(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        // The prefix is cut so that expected texts hold the bare message.
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    // If nothing is thrown, this text comes back, so a case that expects an error fails visibly
    // instead of passing.
    return u"(sem erro)"_s;
}

// The components that exist outside the plugin, by kind. There is no entry for habilidade, so a
// reference of that kind is reported as not found.
ValidadorPluginLumora::Disponiveis disponiveis() {
    return {{TipoComponentePlugin::hook, {u"aviso-de-falha"_s}}, {TipoComponentePlugin::mcp, {u"github"_s}},
            {TipoComponentePlugin::agente, {u"revisor"_s}}};
}

TEST(ManifestoPlugin, ReadingWritingAndTheSwitchedOffRule) {
    // Each change makes fromJson throw. The origin is compared with its case, and an id of blanks
    // counts as missing.
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        QString erro;
    } casos[] = {
        {"another schema", [](Json& j) { j["schema"] = "lumora.plugin.v2"; }, u"Esquema de plugin incompatível."_s},
        {"no origin", [](Json& j) { j.erase("origem"); }, u"Origem inválida."_s},
        {"an origin in capitals", [](Json& j) { j["origem"] = "Externo"; }, u"Origem inválida."_s},
        {"a component of no kind",
         [](Json& j) { j["componentes"].push_back(Json{{"tipo", "tema"}, {"id", "x"}}); },
         u"Referência de componente inválida."_s},
        {"a component without id",
         [](Json& j) { j["componentes"].push_back(Json{{"tipo", "mcp"}, {"id", "  "}}); },
         u"Referência de componente inválida."_s},
        {"platforms that are no list", [](Json& j) { j["plataformas"] = "linux"; },
         u"\"plataformas\" não é uma lista."_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Json j = manifestoBase();
        c.mudar(j);
        EXPECT_EQ(textoDoErro([&] { ManifestoPluginLumora::fromJson(j); }), c.erro);
    }

    Json j = manifestoBase();
    j["habilitado"] = true;
    j["id"] = "  relatorios.diarios ";
    // Entries are trimmed, then blanks and repeats are dropped: " linux " becomes "linux", ""
    // goes, the second "linux" goes, and "MacOS" keeps its capitals. Two remain.
    j["plataformas"] = Json::array({" linux ", "", "linux", "MacOS"});
    // Two of five servers survive. The one without a url, the one with an empty slug and the plain
    // string are dropped silently. " GitHub " becomes "github", which also serves as the name
    // because none is given.
    j["mcp_servidores"] = Json::array({Json{{"slug", " GitHub "}, {"url", "https://api.example/mcp"}},
                                       Json{{"slug", "semurl"}},
                                       Json{{"slug", ""}, {"url", "https://x.example"}},
                                       "não é objeto",
                                       Json{{"slug", "docs"}, {"nome", "Docs"}, {"url", "https://d.example"},
                                            {"descricao", " Busca "}}});
    // A component that isn't an object is skipped, so the count below stays 1. An object with an
    // unknown kind throws instead, as in the table above.
    j["componentes"].push_back(7);
    const ManifestoPluginLumora m = ManifestoPluginLumora::fromJson(j);
    EXPECT_FALSE(m.habilitado); // read from outside: switched off
    EXPECT_EQ(m.id, u"relatorios.diarios"_s);
    EXPECT_EQ(m.plataformas, (QStringList{u"linux"_s, u"MacOS"_s}));
    // ASSERT stops here on a wrong size, since the lines below index into the list.
    ASSERT_EQ(m.mcpServidores.size(), 2);
    EXPECT_EQ(m.mcpServidores[0].slug, u"github"_s);
    EXPECT_EQ(m.mcpServidores[0].nome, u"github"_s);
    EXPECT_EQ(m.componentes.size(), 1);
    // With false as second argument the stored switch is kept, which is what reading back the
    // program's own data needs. The default switches it off.
    EXPECT_TRUE(ManifestoPluginLumora::fromJson(j, false).habilitado);
    // Only a JSON boolean counts: the string "true" reads as off and raises no error.
    j["habilitado"] = "true";
    EXPECT_FALSE(ManifestoPluginLumora::fromJson(j, false).habilitado);

    // Pins the exact text, key order included. Empty optional values are left out: github has no
    // "descricao" and there is no "permissoes" key. copiarCom(true) changes the copy only; m stays
    // switched off.
    EXPECT_EQ(json::texto(m.copiarCom(true).toJson()),
              uR"({"schema":"lumora.plugin.v1","id":"relatorios.diarios","nome":"Relatórios diários","versao":"1.2.3-beta.1","origem":"externo","plataformas":["linux","MacOS"],"mcp_servidores":[{"slug":"github","nome":"github","url":"https://api.example/mcp"},{"slug":"docs","nome":"Docs","url":"https://d.example","descricao":"Busca"}],"autor":"Ana","componentes":[{"tipo":"hook","id":"aviso-de-falha"}],"habilitado":true})"_s);
    EXPECT_EQ(ManifestoPluginLumora::fromJson(m.toJson(), false).toJson(), m.toJson());
}

// The whole list of problems is compared, so order matters as well as content. Validation gathers
// every problem instead of stopping at the first.
TEST(ValidadorPlugin, EveryRuleInItsOrder) {
    // Builds n servers with distinct two-character slugs, s0, s1 and so on, so the number of
    // servers is the only thing that can be wrong.
    const auto servidores = [](int n) {
        Json l = Json::array();
        for (int i = 0; i < n; ++i)
            l.push_back(Json{{"slug", "s" + std::to_string(i)}, {"url", "https://s.example/mcp"}});
        return l;
    };
    struct Caso {
        const char* nome;
        std::function<void(Json&)> mudar;
        QStringList problemas;
    } casos[] = {
        {"valid", [](Json&) {}, {}},
        {"five servers", [&](Json& j) { j["mcp_servidores"] = servidores(5); }, {}},
        {"six servers",
         [&](Json& j) { j["mcp_servidores"] = servidores(6); },
         {u"Um plugin não instala mais de 5 servidores MCP."_s}},
        {"a bad slug, a clear address and a credential",
         [](Json& j) {
             j["mcp_servidores"] = Json::array({Json{{"slug", "x"}, {"url", "http://a.example"}},
                                                Json{{"slug", "chaves"}, {"url", "https://a.example"},
                                                     {"descricao", "Use sua API_KEY"}},
                                                Json{{"slug", "sem-host"}, {"url", "https:///mcp"}}});
         },
         {u"Identificador de servidor MCP inválido: x."_s, u"O servidor MCP x precisa de uma URL HTTPS."_s,
          u"O servidor MCP chaves não pode trazer credencial."_s,
          u"O servidor MCP sem-host precisa de uma URL HTTPS."_s}},
        {"the built-in server's slug",
         [](Json& j) {
             j["mcp_servidores"] =
                 Json::array({Json{{"slug", "lumora_casa"}, {"url", "https://c.example/mcp"}}});
         },
         {u"O identificador lumora_casa é reservado ao servidor embutido."_s}},
        {"id, name, version and no components",
         [](Json& j) {
             // All four values get through fromJson, which leaves judging them to the validator. A
             // blank name counts as absent, and "1.2" lacks the third number.
             j["id"] = "AB";
             j["nome"] = " ";
             j["versao"] = "1.2";
             j["componentes"] = Json::array();
         },
         {u"ID de plugin inválido."_s, u"Nome do plugin ausente."_s, u"Versão semântica inválida."_s,
          u"O plugin não referencia nenhum componente."_s}},
        {"components: twice, missing, own server, skills",
         [](Json& j) {
             // Nine references give six problems. mcp:proprio is found because the plugin brings
             // that server itself, mcp:github because disponiveis() has it. A duplicate is still
             // looked up: the first hook:nenhum gives "não encontrado", the second gives
             // "duplicado" and then "não encontrado" again.
             j["mcp_servidores"] = Json::array({Json{{"slug", "proprio"}, {"url", "https://p.example/mcp"}}});
             j["componentes"] = Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}},
                                             Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}},
                                             Json{{"tipo", "mcp"}, {"id", "proprio"}},
                                             Json{{"tipo", "mcp"}, {"id", "github"}},
                                             Json{{"tipo", "mcp"}, {"id", "outro"}},
                                             Json{{"tipo", "agente"}, {"id", "revisor"}},
                                             Json{{"tipo", "habilidade"}, {"id", "resumir"}},
                                             Json{{"tipo", "hook"}, {"id", "nenhum"}},
                                             Json{{"tipo", "hook"}, {"id", "nenhum"}}});
         },
         {u"Componente duplicado: hook:aviso-de-falha."_s, u"Componente não encontrado: mcp:outro."_s,
          u"Componente não encontrado: habilidade:resumir."_s, u"Componente não encontrado: hook:nenhum."_s,
          u"Componente duplicado: hook:nenhum."_s, u"Componente não encontrado: hook:nenhum."_s}},
        {"permissions",
         [](Json& j) { j["permissoes"] = Json::array({"mcp", "rede_externa", "root"}); },
         {u"Permissão desconhecida: root."_s}},
        {"platforms naming this desktop",
         [](Json& j) { j["plataformas"] = Json::array({"MacOS", "Linux"}); },
         {}},
        {"platforms without this desktop",
         [](Json& j) { j["plataformas"] = Json::array({"macos", "windows"}); },
         {u"Plugin incompatível com linux."_s}},
        {"no platforms", [](Json& j) { j["plataformas"] = Json::array(); }, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Json j = manifestoBase();
        c.mudar(j);
        // The platform cases expect to run on linux. "Linux" matches despite its capital, and an
        // empty list means no restriction.
        const auto r = ValidadorPluginLumora::validar(ManifestoPluginLumora::fromJson(j), disponiveis(),
                                                      plugin_manifesto::permissoesConhecidas());
        EXPECT_EQ(r.problemas, c.problemas);
        // A manifest is valid exactly when its list of problems is empty.
        EXPECT_EQ(r.valido(), c.problemas.isEmpty());
    }
    // Adding or removing a known permission means changing this number too.
    EXPECT_EQ(plugin_manifesto::permissoesConhecidas().size(), 12);
}

// Gives each case an empty catalogue on a freshly reset registry.
class CatalogoDePlugins : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::reiniciarMcpDeTeste();
        catalogo = std::make_unique<CatalogoPluginsLumora>(mcp());
        // Runs after the catalogue is built, because limpar() asks it for the file's path.
        limpar();
    }
    void TearDown() override {
        // Waits for the connections to close before anything is torn down. limpar() still needs
        // the catalogue, and the catalogue goes before the registry it was built on is reset.
        aguardar(mcp().fecharTodos());
        limpar();
        catalogo.reset();
        apoio::reiniciarMcpDeTeste();
    }
    // A catalogue of the case's own, on the tests' registry.
    CatalogoPluginsLumora& c() { return *catalogo; }
    static Mcp& mcp() { return apoio::mcpDeTeste().mcp; }
    // The next start: a new catalogue reads the file back.
    void reabrir() {
        // The old catalogue is destroyed here, so a reference taken from c() earlier dangles and
        // signals connected to it are gone. Call c() again afterwards.
        catalogo = std::make_unique<CatalogoPluginsLumora>(mcp());
        aguardar(c().carregar());
    }
    // Deletes the catalogue file and the ".corrupt-*" copies beside it. A file that doesn't exist
    // is no error, as the result of remove is ignored.
    void limpar() {
        const QFileInfo f(c().arquivoParaTeste());
        QFile::remove(f.absoluteFilePath());
        for (const QString& n : QDir(f.absolutePath()).entryList({f.fileName() + u".corrupt-*"_s}, QDir::Files))
            QFile::remove(QDir(f.absolutePath()).filePath(n));
    }
    // Two servers, docs and busca, plus a component that refers to docs. That reference validates
    // through the plugin's own server, as disponiveis() doesn't list it. The switch set here is
    // dropped by fromJson's default.
    static ManifestoPluginLumora comServidores() {
        Json j = manifestoBase();
        j["habilitado"] = true;
        j["mcp_servidores"] = Json::array({Json{{"slug", "docs"}, {"nome", "Docs"}, {"url", "https://d.example/mcp"}},
                                           Json{{"slug", "busca"}, {"url", "https://b.example/mcp"}}});
        j["componentes"].push_back(Json{{"tipo", "mcp"}, {"id", "docs"}});
        return ManifestoPluginLumora::fromJson(j);
    }
    // Waits for the task inside textoDoErro, so an exception thrown in the coroutine ends up as
    // text. The callable must outlive the wait, since a coroutine lambda reads its captures from
    // it.
    static QString falhaDe(const std::function<QCoro::Task<>()>& f) {
        return textoDoErro([&] { aguardar(f()); });
    }

    std::unique_ptr<CatalogoPluginsLumora> catalogo;
};

TEST_F(CatalogoDePlugins, InstallingAddsItsServersSwitchedOffAndRecordsThePluginSwitchedOff) {
    int avisos = 0;
    // Declared after the counter, so it is destroyed first and takes the connection with it. The
    // catalogue outlives the test body and must not reach a dead counter.
    QObject contexto;
    QObject::connect(&c(), &CatalogoPluginsLumora::mudou, &contexto, [&] { ++avisos; });
    ManifestoPluginLumora m = comServidores();
    m.habilitado = true; // whatever the caller passes, it is installed switched off
    const ManifestoPluginLumora instalado = aguardar(c().instalar(m, disponiveis(), plugin_manifesto::permissoesConhecidas()));
    EXPECT_FALSE(instalado.habilitado);
    // One signal for the whole install, although two servers were added.
    EXPECT_EQ(avisos, 1);
    for (const char* slug : {"docs", "busca"}) {
        SCOPED_TRACE(slug);
        const auto s = mcp().porSlug(QString::fromLatin1(slug));
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->ligado);
        EXPECT_FALSE(s->permiteProjetoLocal || s->permiteProjetoRemoto || s->exclusivo);
        EXPECT_TRUE(s->token.isEmpty() && s->comando.isEmpty());
        EXPECT_EQ(s->timeoutFerramentaSegundos, 300);
    }
    EXPECT_EQ(mcp().porSlug(u"docs"_s)->nome, u"Docs"_s);

    // A second install: its problems first, then the id already there.
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().instalar(comServidores(), disponiveis(), plugin_manifesto::permissoesConhecidas());
              }),
              u"Plugin já instalado: relatorios.diarios."_s);
    // This manifest has no servers, so the refusal comes from the plugin id and not from slugs
    // already configured.
    Json outro = manifestoBase();
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().instalar(ManifestoPluginLumora::fromJson(outro), disponiveis(),
                                        plugin_manifesto::permissoesConhecidas());
              }),
              u"Plugin já instalado: relatorios.diarios."_s);
    // Now both faults are present, and the version is the one reported: validation runs before the
    // check for an installed id.
    outro["versao"] = "1";
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().instalar(ManifestoPluginLumora::fromJson(outro), disponiveis(),
                                        plugin_manifesto::permissoesConhecidas());
              }),
              u"Versão semântica inválida."_s);

    // Switching on validates again with what exists now.
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().definirHabilitado(u"relatorios.diarios"_s, true, {}, plugin_manifesto::permissoesConhecidas());
              }),
              u"Componente não encontrado: hook:aviso-de-falha."_s);
    // The refused switch left the stored state as it was.
    EXPECT_FALSE(c().itens()[0].habilitado);
    aguardar(c().definirHabilitado(u"relatorios.diarios"_s, true, disponiveis(), plugin_manifesto::permissoesConhecidas()));
    EXPECT_TRUE(c().itens()[0].habilitado);
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().definirHabilitado(u"nenhum"_s, false, {}, {});
              }),
              u"Plugin não encontrado: nenhum."_s);

    // The file holds it as installed; the next start reads it back, switch included.
    reabrir();
    ASSERT_EQ(c().itens().size(), 1);
    EXPECT_TRUE(c().itens()[0].habilitado);
    EXPECT_EQ(c().itens()[0].mcpServidores.size(), 2);

    // Removing keeps its servers.
    aguardar(c().remover(u"relatorios.diarios"_s));
    EXPECT_TRUE(c().itens().isEmpty());
    EXPECT_TRUE(mcp().porSlug(u"docs"_s));
    // Reloading shows that the removal reached the file and not just the list in memory.
    reabrir();
    EXPECT_TRUE(c().itens().isEmpty());
}

// A plugin never takes over a configured server: the whole install is refused and nothing of
// it stays, neither its other servers nor the plugin.
TEST_F(CatalogoDePlugins, AConfiguredSlugIsNeverTakenOver) {
    // No slug is set: the registry derives "busca" from the name "Busca", which collides with the
    // plugin's second server.
    ServidorMcp meu;
    meu.nome = u"Busca"_s;
    meu.url = u"https://minha.example/mcp"_s;
    meu.ligado = false;
    // nullopt means the server was accepted.
    ASSERT_EQ(aguardar(mcp().adicionar(meu)), std::nullopt);
    EXPECT_EQ(falhaDe([&]() -> QCoro::Task<> {
                  co_await c().instalar(comServidores(), disponiveis(), plugin_manifesto::permissoesConhecidas());
              }),
              u"Não instalei Relatórios diários: o servidor busca foi recusado (já existe um servidor MCP com este identificador)."_s);
    EXPECT_EQ(mcp().porSlug(u"busca"_s)->url, u"https://minha.example/mcp"_s);
    // docs comes before busca in the manifest and its slug was free, yet it must not remain.
    EXPECT_FALSE(mcp().porSlug(u"docs"_s));
    EXPECT_TRUE(c().itens().isEmpty());
    EXPECT_FALSE(QFile::exists(c().arquivoParaTeste()));
}

TEST_F(CatalogoDePlugins, AnUnreadableFileIsCopiedAside) {
    // In turn: another schema version, JSON cut short, and "plugins" that is not a list.
    const QByteArray casos[] = {
        R"({"schema":"lumora.plugin-catalog.v2","plugins":[]})",
        "[1,2",
        R"({"schema":"lumora.plugin-catalog.v1","plugins":"x"})",
    };
    for (const QByteArray& texto : casos) {
        SCOPED_TRACE(texto.toStdString());
        // Clears the copy made in the previous round, so that the count of 1 below holds for each
        // text.
        limpar();
        // QFile::open creates the file but not its directory.
        QDir().mkpath(QFileInfo(c().arquivoParaTeste()).absolutePath());
        QFile f(c().arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        // Closing flushes the text to disk before carregar() reads it.
        f.close();
        aguardar(c().carregar());
        EXPECT_TRUE(c().itens().isEmpty());
        const QFileInfo info(c().arquivoParaTeste());
        EXPECT_EQ(QDir(info.absolutePath()).entryList({info.fileName() + u".corrupt-*"_s}, QDir::Files).size(), 1);
        EXPECT_TRUE(QFile::exists(c().arquivoParaTeste()));
    }
    // Two manifests with one id make the file invalid too.
    const ManifestoPluginLumora m = ManifestoPluginLumora::fromJson(manifestoBase());
    // Each manifest is valid alone; the repeated id rejects the whole list, so the result is empty
    // rather than one plugin.
    const Json duplo{{"schema", "lumora.plugin-catalog.v1"}, {"plugins", Json::array({m.toJson(), m.toJson()})}};
    limpar();
    QFile f(c().arquivoParaTeste());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json::bytes(duplo));
    f.close();
    aguardar(c().carregar());
    EXPECT_TRUE(c().itens().isEmpty());
}

} // namespace
