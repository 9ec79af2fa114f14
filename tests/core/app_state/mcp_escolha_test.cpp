/*
 * Checks which MCP servers a conversation offers and how switching one rewrites the stored
 * selection. The fixture registers a small set of servers and makes "c1" the current conversation;
 * the tests then toggle servers through the app state and read the outcome back from the Store,
 * the database and the current conversation. Pinning comes after choosing, since it freezes the
 * selection made so far.
 */
#include "estado_apoio.h"

#include "core/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class EscolhaDeMcp : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // The registry outlives a single test, so it is emptied here and again in TearDown;
        // otherwise servers registered by one test would show up in the next.
        Mcp::instance()._reiniciarParaTeste();
        for (const char16_t* nome : {u"jira", u"github", u"notion"}) {
            ServidorMcp s;
            s.nome = QString::fromUtf16(nome);
            Mcp::instance().registrar(s);
        }
        ServidorMcp exclusivo;
        exclusivo.nome = u"banco"_s;
        exclusivo.exclusivo = true;
        Mcp::instance().registrar(exclusivo);
        ServidorMcp desligado;
        desligado.nome = u"parado"_s;
        desligado.ligado = false;
        Mcp::instance().registrar(desligado);
        MapaDeTextos categorias;
        // Only "notion" gets a category. With "jira" and "notion" both pinned, it is "jira" that
        // counts as the conversation's fixed system.
        categorias.insert(u"notion"_s, u"utilidade"_s);
        ASSERT_TRUE(aguardar(Store::instancia().setCategoriasMcp(categorias)));
        c = conversa(u"c1"_s);
        // Web search starts on so that a test can see a server choice turn it off.
        c.web = true;
        c.webMode = u"on"_s;
        aguardar(Db::instance().upsertConversation(c));
        estado().conversaAtual = c;
    }
    void TearDown() override {
        Mcp::instance()._reiniciarParaTeste();
        EstadoTeste::TearDown();
    }
    // An unknown slug fails the test but still returns an empty server, so the caller runs on.
    static ServidorMcp servidor(const QString& slug) {
        for (const ServidorMcp& s : Mcp::instance().servidores())
            if (s.slug() == slug) return s;
        ADD_FAILURE() << slug.toStdString();
        return {};
    }
    // Gives nullopt when the switch is accepted, otherwise the refusal text meant for the person.
    std::optional<QString> alternar(const QString& slug, bool ligar) {
        return aguardar(estado().alternarMcpNaConversa(servidor(slug), ligar));
    }
    static QSet<QString> selecao() {
        const QStringList l = Store::instancia().mcpsPorConversa().value(u"c1"_s);
        return {l.cbegin(), l.cend()};
    }
    Conversation c = conversa(u"c1"_s);
};

TEST_F(EscolhaDeMcp, OfertaSemNadaAtivo) {
    EXPECT_EQ(estado().mcpsOferecidosEm(c), QSet<QString>{u"lumora_casa"_s});
    Conversation codigo = c;
    // Code and zu conversations lose even the house server that a plain one gets with nothing
    // selected.
    codigo.codigo = true;
    EXPECT_EQ(estado().mcpsOferecidosEm(codigo), QSet<QString>());
    Conversation zu = c;
    zu.zu = true;
    EXPECT_EQ(estado().mcpsOferecidosEm(zu), QSet<QString>());
}

TEST_F(EscolhaDeMcp, ExclusivoViraASelecaoInteiraEDesligaAPesquisa) {
    EXPECT_EQ(alternar(u"jira"_s, true), std::nullopt);
    EXPECT_EQ(alternar(u"notion"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), (QSet<QString>{u"jira"_s, u"notion"_s}));
    // Read from the current conversation, because the fixture's `c` is still the copy made in
    // SetUp.
    EXPECT_EQ(estado().mcpsOferecidosEm(*estado().conversaAtual),
              (QSet<QString>{u"jira"_s, u"notion"_s, u"lumora_casa"_s}));
    EXPECT_EQ(estado().conversaAtual->webMode, u"off"_s);
    EXPECT_FALSE(aguardar(Db::instance().getConversation(u"c1"_s))->web);

    // {jira, notion} becomes {banco}, and the house server drops out of the offer too.
    EXPECT_EQ(alternar(u"banco"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), QSet<QString>{u"banco"_s});
    EXPECT_EQ(estado().mcpsOferecidosEm(*estado().conversaAtual), QSet<QString>{u"banco"_s});
    // A plain server pushes the exclusive one out.
    EXPECT_EQ(alternar(u"github"_s, true), std::nullopt);
    EXPECT_EQ(selecao(), QSet<QString>{u"github"_s});
    EXPECT_EQ(alternar(u"github"_s, false), std::nullopt);
    // Switching off the last server removes the conversation's entry instead of leaving an empty
    // list.
    EXPECT_FALSE(Store::instancia().mcpsPorConversa().contains(u"c1"_s));

    EXPECT_EQ(alternar(u"parado"_s, true), u"Ative este servidor MCP em Habilidades antes de usá-lo."_s);
    // The house server is accepted without being registered, yet nothing is stored for it.
    ServidorMcp casa;
    casa.slugGravado = Mcp::kSlugDaCasa;
    EXPECT_EQ(aguardar(estado().alternarMcpNaConversa(casa, true)), std::nullopt);
    EXPECT_FALSE(Store::instancia().mcpsPorConversa().contains(u"c1"_s));
}

TEST_F(EscolhaDeMcp, ServidoresCravadosRecusamATroca) {
    ASSERT_EQ(alternar(u"jira"_s, true), std::nullopt);
    ASSERT_EQ(alternar(u"notion"_s, true), std::nullopt);
    aguardar(estado()._cravarMcpsDe(*estado().conversaAtual));
    EXPECT_EQ(Store::instancia().mcpsCravados().value(u"c1"_s), (QStringList{u"jira"_s, u"notion"_s}));
    EXPECT_TRUE(estado().mcpCravadoNaConversa());
    EXPECT_EQ(estado().mcpSistemaFixoDe()->slug(), u"jira"_s);

    const QString fixo = u"Este MCP ficou fixo nesta conversa. Para usar outro, abra uma nova conversa."_s;
    // An exclusive server and the removal of a pinned one get the general refusal; another plain
    // server gets the one naming "jira".
    EXPECT_EQ(alternar(u"banco"_s, true), fixo);
    EXPECT_EQ(alternar(u"jira"_s, false), fixo);
    EXPECT_EQ(alternar(u"github"_s, true),
              u"Esta conversa está ligada a jira. Para usar outro MCP, abra uma nova conversa."_s);
    EXPECT_EQ(selecao(), (QSet<QString>{u"jira"_s, u"notion"_s}));

    // Legacy conversations never pin.
    ASSERT_TRUE(aguardar(Store::instancia().setMcpConversasLegadas({u"c1"_s})));
    // The pins stored above are ignored once the conversation is marked as legacy, so "banco" is
    // accepted again.
    EXPECT_TRUE(estado().mcpsCravadosDe().isEmpty());
    EXPECT_EQ(alternar(u"banco"_s, true), std::nullopt);
}

TEST_F(EscolhaDeMcp, EscolhaDaTelaLimpaPassaParaANovaConversa) {
    // Without a current conversation the choice is kept under the null id until a new conversation
    // adopts it, which moves the entry rather than copying it.
    estado().conversaAtual.reset();
    ASSERT_EQ(alternar(u"jira"_s, true), std::nullopt);
    EXPECT_EQ(Store::instancia().mcpsPorConversa().value(QString()), QStringList{u"jira"_s});
    aguardar(estado()._adotarMcpsDaTelaLimpa(u"nova"_s));
    EXPECT_FALSE(Store::instancia().mcpsPorConversa().contains(QString()));
    EXPECT_EQ(Store::instancia().mcpsPorConversa().value(u"nova"_s), QStringList{u"jira"_s});
    aguardar(estado().limparMcpsDaConversa(conversa(u"nova"_s)));
    EXPECT_TRUE(Store::instancia().mcpsPorConversa().isEmpty());
}

} // namespace
