/*
 * Checks which MCP servers the settings select and activate for a conversation, with the settings
 * built on the plain host while servers, projects, terminals and stored choices come from the
 * shared services. The fixture registers six servers that differ in switch, permissions and
 * origin, and the tests store lists of slugs under conversation ids. Selection keeps the slugs
 * that belong to a registered external server. Activation then drops those that are off, belong to
 * another device or are not allowed where the conversation works: in chat, in a local project or
 * in a remote one.
 */
#include "core/app_state/ajustes/ajustes_apoio.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"
#include "core/terminal/terminal.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The settings alone, on a plain host: the open conversation is the host's field.
class McpDaConversa : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // Terminals live in a shared service, so they are closed before and after each test. One
        // left under a conversation's id could turn its local project into a remote one.
        apoio::aguardar(servicos::terminais().fecharTodos());
        ServidorMcp casa;
        casa.nome = u"Lumora Casa"_s;
        casa.slugGravado = Mcp::kSlugDaCasa;
        ServidorMcp jira;
        // The slug comes from the name: spaces and punctuation are trimmed at the ends and become
        // one underscore inside, which gives "jira_cloud".
        jira.nome = u"  Jira (Cloud)!"_s;
        ServidorMcp soChat;
        soChat.nome = u"So Chat"_s;
        soChat.permiteProjetoLocal = false;
        soChat.permiteProjetoRemoto = false;
        ServidorMcp desligado;
        desligado.nome = u"desligado"_s;
        desligado.ligado = false;
        ServidorMcp referencia;
        referencia.nome = u"do outro aparelho"_s;
        referencia.referenciaLocal = true;
        ServidorMcp remoto;
        remoto.nome = u"remoto"_s;
        // A recorded slug wins over the name: this server is found as "meu_remoto", not "remoto".
        remoto.slugGravado = u"meu_remoto"_s;
        remoto.permiteProjetoLocal = false;
        for (auto* s : {&casa, &jira, &soChat, &desligado, &referencia, &remoto})
            servicos::mcp().registrar(*s);
    }
    void TearDown() override {
        apoio::aguardar(servicos::terminais().fecharTodos());
        EstadoTeste::TearDown();
    }

    static void escolher(const QString& chave, const QStringList& slugs) {
        // The new list is added to the stored map, so choices made earlier under other keys stay.
        // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
        MapaDeListas mapa = servicos::store().mcpsPorConversa();
        mapa.insert(chave, slugs);
        ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa(mapa)));
    }
    static Conversation com(const QString& id, const QString& projeto, bool zu = false) {
        Conversation c = conversa(id);
        c.projeto = projeto;
        c.zu = zu;
        return c;
    }

    AnfitriaoDosAjustesDeTeste anfitriao;
    // The settings keep using the host, so it must be declared before them: members are built in
    // this order and destroyed in reverse.
    AjustesDaConversa ajustes{anfitriao};
    // The list also holds the house server's slug and "apagado", which no registered server has.
    const QStringList todos{u"lumora_casa"_s,       u"jira_cloud"_s, u"so_chat"_s, u"desligado"_s,
                            u"do_outro_aparelho"_s, u"meu_remoto"_s, u"apagado"_s};
};

TEST_F(McpDaConversa, SlugsAndExternalServers) {
    QStringList externos;
    for (const auto& s : ajustes.servidoresMcpExternos())
        externos << s.slug();
    // The order is that of registration. Being off or coming from another device does not remove a
    // server here; only the house server is left out.
    EXPECT_EQ(externos, (QStringList{u"jira_cloud"_s, u"so_chat"_s, u"desligado"_s, u"do_outro_aparelho"_s,
                                     u"meu_remoto"_s}));
    escolher(u"c1"_s, todos);
    // The house server and a deleted one are never chosen; the preference keeps them.
    EXPECT_EQ(ajustes.mcpsSelecionadosDe(com(u"c1"_s, {})),
              (QSet<QString>{u"jira_cloud"_s, u"so_chat"_s, u"desligado"_s, u"do_outro_aparelho"_s,
                             u"meu_remoto"_s}));
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(u"c1"_s), todos);
    EXPECT_TRUE(ajustes.mcpsSelecionadosDe(com(u"outra"_s, {})).isEmpty());
}

TEST_F(McpDaConversa, ActiveServersFollowWhereTheConversationWorks) {
    Projeto local;
    local.nome = u"app"_s;
    local.caminho = u"/tmp/app"_s;
    servicos::projetos().registrar(local);
    Projeto ssh;
    ssh.nome = u"servidor"_s;
    ssh.onde = u"ssh"_s;
    ssh.host = u"exemplo"_s;
    servicos::projetos().registrar(ssh);
    for (const QString& id : {u"chat"_s, u"local"_s, u"ssh"_s, u"sumido"_s, u"terminal"_s, u"zu"_s})
        escolher(id, todos);
    // The terminal is registered under the conversation's id, which is what ties it to the
    // "terminal" case below.
    Terminal t{servicos::terminais()};
    t.host = u"exemplo"_s;
    servicos::terminais().registrar(u"terminal"_s, t);

    struct Caso {
        Conversation conversa;
        ContextoMcp contexto;
        QStringList ativos;
    };
    // With the same slugs stored for each case, the permissions decide: so_chat refuses both kinds
    // of project and meu_remoto only the local kind, so a local project keeps jira_cloud alone.
    // Project names are trimmed, so " app " is found and "  " counts as no project.
    const Caso casos[] = {
        {com(u"chat"_s, u"  "_s), ContextoMcp::chat, {u"jira_cloud"_s, u"so_chat"_s, u"meu_remoto"_s}},
        {com(u"local"_s, u" app "_s), ContextoMcp::projetoLocal, {u"jira_cloud"_s}},
        {com(u"ssh"_s, u"servidor"_s), ContextoMcp::projetoRemoto, {u"jira_cloud"_s, u"meu_remoto"_s}},
        // A project missing from the catalogue counts as local.
        {com(u"sumido"_s, u"nao-existe"_s), ContextoMcp::projetoLocal, {u"jira_cloud"_s}},
        // A local project whose terminal runs on an SSH host.
        {com(u"terminal"_s, u"app"_s), ContextoMcp::projetoRemoto, {u"jira_cloud"_s, u"meu_remoto"_s}},
        {com(u"zu"_s, {}, true), ContextoMcp::chat, {}},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ajustes.contextoMcpDe(c.conversa), c.contexto) << c.conversa.id.toStdString();
        EXPECT_EQ(ajustes.mcpsAtivosDe(c.conversa), c.ativos) << c.conversa.id.toStdString();
    }
}

TEST_F(McpDaConversa, WithoutAConversationTheOpenOneOrTheDefaults) {
    // The empty key holds the choice that applies while no conversation is open.
    escolher({}, {u"jira_cloud"_s});
    escolher(u"aberta"_s, {u"so_chat"_s});
    EXPECT_FALSE(ajustes.zu());
    EXPECT_EQ(ajustes.mcpsAtivosDe(), QStringList{u"jira_cloud"_s});
    ASSERT_TRUE(aguardar(servicos::store().setDefaultZu(true)));
    EXPECT_TRUE(ajustes.zu());
    // ZU empties the active list although jira_cloud is still stored under the empty key.
    EXPECT_TRUE(ajustes.mcpsAtivosDe().isEmpty());

    // The open conversation's own ZU flag wins over the default.
    anfitriao.aberta = com(u"aberta"_s, {});
    EXPECT_FALSE(ajustes.zu());
    EXPECT_EQ(ajustes.contextoMcpDe(), ContextoMcp::chat);
    EXPECT_EQ(ajustes.mcpsAtivosDe(), QStringList{u"so_chat"_s});
}

} // namespace
