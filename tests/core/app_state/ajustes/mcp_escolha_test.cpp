/*
 * Runs the choice of MCP servers through the central state and follows its effects in the store,
 * the database and the open conversation. A choice is a list of slugs stored under the
 * conversation's id, or under the empty key while there is no conversation. The tests follow it as
 * it is switched, pinned, moved to a new conversation, turned into a scope and written out as an
 * instruction. A refused choice comes back as a text for the person; an accepted one comes back
 * with no value.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"
#include "core/registros/presets.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class EscolhaDeMcp : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        for (const char16_t* nome : {u"jira", u"github", u"notion"}) {
            ServidorMcp s;
            s.nome = QString::fromUtf16(nome);
            servicos::mcp().registrar(s);
        }
        ServidorMcp exclusivo;
        exclusivo.nome = u"banco"_s;
        exclusivo.exclusivo = true;
        servicos::mcp().registrar(exclusivo);
        ServidorMcp desligado;
        desligado.nome = u"parado"_s;
        desligado.ligado = false;
        servicos::mcp().registrar(desligado);
        MapaDeTextos categorias;
        // Only notion gets a category. When jira and notion are pinned together later, jira alone
        // is named as the fixed server.
        categorias.insert(u"notion"_s, u"utilidade"_s);
        ASSERT_TRUE(aguardar(servicos::store().setCategoriasMcp(categorias)));
        c = conversa(u"c1"_s);
        // Web search starts switched on, so a test can see that choosing a server turns it off.
        c.web = true;
        c.webMode = u"on"_s;
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
    }
    void TearDown() override { EstadoTeste::TearDown(); }
    static ServidorMcp servidor(const QString& slug) {
        for (const ServidorMcp& s : servicos::mcp().servidores())
            if (s.slug() == slug) return s;
        // An unknown slug fails the test by name, but the test goes on with an empty server.
        ADD_FAILURE() << slug.toStdString();
        return {};
    }
    std::optional<QString> alternar(const QString& slug, bool ligar) {
        return aguardar(estado().ajustes().alternarMcpNaConversa(servidor(slug), ligar));
    }
    // This reads the choice of "c1" whichever conversation is open, and as a set, so the order of
    // the slugs does not matter.
    static QSet<QString> selecao() {
        const QStringList l = servicos::store().mcpsPorConversa().value(u"c1"_s);
        return {l.cbegin(), l.cend()};
    }
    Conversation c = conversa(u"c1"_s);
};

TEST_F(EscolhaDeMcp, OfertaSemNadaAtivo) {
    // The house server is offered without being chosen. A code conversation and a ZU one do not
    // get even that.
    EXPECT_EQ(estado().ajustes().mcpsOferecidosEm(c), QSet<QString>{u"lumora_casa"_s});
    Conversation codigo = c;
    codigo.codigo = true;
    EXPECT_EQ(estado().ajustes().mcpsOferecidosEm(codigo), QSet<QString>());
    Conversation zu = c;
    zu.zu = true;
    EXPECT_EQ(estado().ajustes().mcpsOferecidosEm(zu), QSet<QString>());
}

TEST_F(EscolhaDeMcp, ExclusivoViraASelecaoInteiraEDesligaAPesquisa) {
    EXPECT_EQ(alternar(u"jira"_s, true), std::nullopt);
    EXPECT_EQ(alternar(u"notion"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), (QSet<QString>{u"jira"_s, u"notion"_s}));
    EXPECT_EQ(estado().ajustes().mcpsOferecidosEm(*estado().conversaAberta().atual()),
              (QSet<QString>{u"jira"_s, u"notion"_s, u"lumora_casa"_s}));
    // Web search is already off after the plain servers, before the exclusive one is chosen, both
    // in the open conversation and in the stored row.
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"off"_s);
    EXPECT_FALSE(aguardar(servicos::db().getConversation(u"c1"_s))->web);

    EXPECT_EQ(alternar(u"banco"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), QSet<QString>{u"banco"_s});
    // The exclusive server also removes the house server from the offer, not only jira and notion
    // from the selection.
    EXPECT_EQ(estado().ajustes().mcpsOferecidosEm(*estado().conversaAberta().atual()),
              QSet<QString>{u"banco"_s});
    // A plain server pushes the exclusive one out.
    EXPECT_EQ(alternar(u"github"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), QSet<QString>{u"github"_s});
    EXPECT_EQ(alternar(u"github"_s, false), std::nullopt);
    // Switching the last server off removes the key; no empty list is left behind.
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(u"c1"_s));

    EXPECT_EQ(alternar(u"parado"_s, true), u"Ative este servidor MCP em Habilidades antes de usá-lo."_s);
    ServidorMcp casa;
    casa.slugGravado = Mcp::kSlugDaCasa;
    // The house server is not refused, but choosing it stores nothing.
    EXPECT_EQ(aguardar(estado().ajustes().alternarMcpNaConversa(casa, true)), std::nullopt);
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(u"c1"_s));
}

TEST_F(EscolhaDeMcp, ServidoresCravadosRecusamATroca) {
    ASSERT_EQ(alternar(u"jira"_s, true), std::nullopt);
    ASSERT_EQ(alternar(u"notion"_s, true), std::nullopt);
    // Pinning copies the current selection, so both servers have to be chosen first.
    aguardar(estado().ajustes().cravarMcpsDe(*estado().conversaAberta().atual()));
    EXPECT_EQ(servicos::store().mcpsCravados().value(u"c1"_s), (QStringList{u"jira"_s, u"notion"_s}));
    EXPECT_TRUE(estado().ajustes().mcpCravadoNaConversa());
    EXPECT_EQ(estado().ajustes().mcpSistemaFixoDe()->slug(), u"jira"_s);

    const QString fixo = u"Este MCP ficou fixo nesta conversa. Para usar outro, abra uma nova conversa."_s;
    EXPECT_EQ(alternar(u"banco"_s, true), fixo);
    EXPECT_EQ(alternar(u"jira"_s, false), fixo);
    // The refusal depends on the server: github is answered with the name of the pinned server,
    // while the exclusive one and the attempt to switch jira off get the general text. None of
    // them changes the selection.
    EXPECT_EQ(alternar(u"github"_s, true),
              u"Esta conversa está ligada a jira. Para usar outro MCP, abra uma nova conversa."_s);
    EXPECT_EQ(selecao(), (QSet<QString>{u"jira"_s, u"notion"_s}));

    // Legacy conversations never pin.
    ASSERT_TRUE(aguardar(servicos::store().setMcpConversasLegadas({u"c1"_s})));
    // The pin stored above no longer counts once the conversation is listed as legacy, so the
    // exclusive server is accepted.
    EXPECT_TRUE(estado().ajustes().mcpsCravadosDe().isEmpty());
    EXPECT_EQ(alternar(u"banco"_s, true), std::nullopt);
}

TEST_F(EscolhaDeMcp, EscolhaDaTelaLimpaPassaParaANovaConversa) {
    // With no conversation open, the next choice goes under the empty key.
    estado().conversaAberta().fechar();
    ASSERT_EQ(alternar(u"jira"_s, true), std::nullopt);
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(QString()), QStringList{u"jira"_s});
    aguardar(estado().ajustes().adotarMcpsDaTelaLimpa(u"nova"_s));
    // The choice is moved, not copied. If it stayed under the empty key, the next new conversation
    // would inherit it as well.
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(QString()));
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(u"nova"_s), QStringList{u"jira"_s});
    aguardar(estado().ajustes().limparMcpsDaConversa(conversa(u"nova"_s)));
    EXPECT_TRUE(servicos::store().mcpsPorConversa().isEmpty());
}

TEST_F(EscolhaDeMcp, EscopoParaOServicoMcp) {
    // No id, an empty id and an unknown id give no scope at all. That differs from the empty set a
    // ZU conversation gets below, which is a scope with nothing in it.
    EXPECT_EQ(aguardar(estado().ajustes().escopoMcpDaConversa(std::nullopt)), std::nullopt);
    EXPECT_EQ(aguardar(estado().ajustes().escopoMcpDaConversa(QString())), std::nullopt);
    EXPECT_EQ(aguardar(estado().ajustes().escopoMcpDaConversa(u"desconhecida"_s)), std::nullopt);
    ASSERT_EQ(alternar(u"banco"_s, true), std::nullopt);
    // Read from the database: the conversation is not in the loaded list.
    EXPECT_EQ(aguardar(estado().ajustes().escopoMcpDaConversa(u"c1"_s)), QSet<QString>{u"banco"_s});
    // The loaded list row wins over the stored one.
    Conversation naLista = c;
    naLista.zu = true;
    // The two copies disagree on ZU, so the result shows which one was read: the stored row would
    // still give "banco".
    estado().lista().definirConversasParaTeste({naLista});
    EXPECT_EQ(aguardar(estado().ajustes().escopoMcpDaConversa(u"c1"_s)), QSet<QString>());
}

TEST_F(EscolhaDeMcp, EscolherNaTelaVaziaMarcaOModo) {
    // An open conversation without a choice still needs a mode; choosing a server settles it.
    EXPECT_TRUE(estado().ajustes().precisaEscolherModo());
    EXPECT_EQ(aguardar(estado().ajustes().escolherMcp(servidor(u"jira"_s))), std::nullopt);
    EXPECT_FALSE(estado().ajustes().precisaEscolherModo());
    EXPECT_EQ(selecao(), QSet<QString>{u"jira"_s});

    // A new conversation with a server: the empty screen's key holds it until the
    // first prompt creates the conversation.
    EXPECT_EQ(aguardar(estado().ajustes().abrirNovaConversaComMcp(servidor(u"github"_s))), std::nullopt);
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_FALSE(estado().ajustes().precisaEscolherModo());
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(QString()), QStringList{u"github"_s});
    // Creating the conversation moves the waiting choice from the empty key to the new id.
    const Conversation nova = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(nova.id), QStringList{u"github"_s});
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(QString()));

    // A refusal is answered, and the mode still counts as chosen.
    Conversation zu = conversa(u"zu"_s);
    zu.zu = true;
    estado().conversaAberta().mudarAtual(zu);
    EXPECT_EQ(aguardar(estado().ajustes().escolherMcp(servidor(u"jira"_s))),
              u"A ZU usa somente as ferramentas próprias dela. Abra um chat novo para usar MCP externo."_s);
    EXPECT_TRUE(estado().ajustes().modoEscolhido().contains(u"zu"_s));
}

TEST_F(EscolhaDeMcp, InstrucaoNomeiaOsServidoresOferecidos) {
    EXPECT_EQ(estado().ajustes().instrucaoMcpDe(c), QString()) << "the house server alone is not named";
    ASSERT_EQ(alternar(u"jira"_s, true), std::nullopt);
    ASSERT_EQ(alternar(u"notion"_s, true), std::nullopt);
    // The servers are named in the order of the selection, each with its own tool prefix,
    // mcp__jira__ or mcp__notion__.
    const QString base =
        u"Servidores MCP: esta conversa está ligada a \"jira\" (ferramentas mcp__jira__*), \"notion\" "
        u"(ferramentas mcp__notion__*). Cada ferramenta MCP age somente no servidor que aparece no nome "
        u"dela. "
        u"Resultados anteriores de uma ferramenta mcp__<servidor>__ pertencem àquele servidor; nunca atribua "
        u"a "
        u"um servidor o que veio de outro."_s;
    EXPECT_EQ(estado().ajustes().instrucaoMcpDe(*estado().conversaAberta().atual()), base);
    aguardar(estado().ajustes().cravarMcpsDe(*estado().conversaAberta().atual()));
    // With the last argument set to true the prefix gains "lumora_", so jira's tools are named
    // mcp__lumora_jira__*. Only the start and the end of this longer text are checked.
    const QString runtime = estado().ajustes().instrucaoMcpDe(*estado().conversaAberta().atual(), true);
    EXPECT_TRUE(runtime.startsWith(
        u"Servidores MCP: esta conversa está ligada a \"jira\" (ferramentas mcp__lumora_jira__*)"_s))
        << runtime.toStdString();
    EXPECT_TRUE(runtime.endsWith(u"explique que é preciso abrir uma nova conversa com aquele MCP."_s))
        << "pinned servers add the closing sentence";
}

TEST_F(EscolhaDeMcp, McpHospedadoPelaCasa) {
    const QStringList hosts = presets::hostsDoMcpDaCasa();
    // With an empty list the loops below would run no case and the test would pass without
    // checking anything.
    ASSERT_EQ(hosts.size(), 2);
    // HOST is replaced by each house host in turn. The address counts only over https and with
    // exactly that host: spaces around it are ignored, but a longer name that merely begins with
    // it does not match.
    const struct {
        const char* url;
        bool daCasa;
    } casos[] = {
        {" https://HOST/mcp ", true},
        {"http://HOST/mcp", false},
        {"https://HOST.exemplo.org/mcp", false},
        {"https://outro.org/mcp", false},
        {"", false},
    };
    for (const QString& host : hosts)
        for (const auto& caso : casos) {
            // The same server name is registered ten times, five addresses for each of two hosts,
            // so each round starts from a rebuilt MCP service.
            partes_da_raiz::refazerMcp();
            ServidorMcp s;
            s.nome = u"hospedado"_s;
            s.url = QString::fromLatin1(caso.url).replace(u"HOST"_s, host);
            servicos::mcp().registrar(s);
            ASSERT_EQ(aguardar(estado().ajustes().alternarMcpNaConversa(s, true)), std::nullopt);
            EXPECT_EQ(estado().ajustes().mcpDaCasaNaConversa(*estado().conversaAberta().atual()), caso.daCasa)
                << s.url.toStdString();
            // The stored choice has to go before the next round, which registers the same slug
            // with another address.
            aguardar(estado().ajustes().limparMcpsDaConversa());
        }
}

} // namespace
