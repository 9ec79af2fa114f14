/*
 * Checks how a prompt that asks for a web search is recognised, and what happens when the
 * conversation cannot search. The text check feeds bloqueioDePesquisa, which weighs it against the
 * web mode, ZU, active MCP servers and the provider's support. A refused prompt is stored together
 * with a notice, and ativarInternetEContinuarEm later turns search on, removes the notice and
 * starts the turn. The fixture's helpers share the conversation id c1, so a conversation must be
 * opened with abrir before ativarMcp has something to act on.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/ajustes/pesquisa_internet.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/mcp/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A request needs a search verb near a place, or a link with other words around it. Standing
// instructions ("sempre que", "automaticamente") and questions about ability are not requests.
// Case, repeated blanks, line breaks and the no-break space make no difference.
TEST(PedidoDePesquisa, PadroesComoOsDoNavegador) {
    const struct {
        const char16_t* texto;
        bool pede;
    } casos[] = {
        {u"pesquise na internet o preço do dólar", true},
        {u"   ", false},
        {u"", false},
        {u"sempre que eu perguntar, pesquise na internet antes", false},
        {u"automaticamente procure na web", false},
        {u"ele consegue pesquisar na internet?", false},
        {u"voce consegue pesquisar na internet?", false},
        {u"O   modelo\tconsegue procurar na web?!", false},
        // "você" ends in a letter \b does not see: the question counts as a request.
        {u"você consegue pesquisar na internet?", true},
        {u"leia https://exemplo.com/a", true},
        {u"https://exemplo.com/a", false},
        {u"analise http://x.y", true},
        {u"web: procure o horário do jogo", true},
        {u"internet"
         u" ........................................ procure",
         false},
        {u"PESQUISE\n\nNA\u00a0INTERNET", true},
        {u"procure isso na comunidade", true},
        {u"qual o preço do dólar?", false},
        {u"pesquisar é bom; a internet também", true},
        // \w stops at the accented letter and \b sees the end of "pesquis" there.
        {u"pesquisá internet", true},
        {u"site da web", false},
        {u"webinar sobre pesquisa", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(app_state::pedidoPedePesquisaInternet(QString::fromUtf16(c.texto)), c.pede)
            << QString::fromUtf16(c.texto).toStdString();
}

TEST(PedidoDePesquisa, DistanciaMaximaEntreVerboELugar) {
    // The 78 letters plus the blank on each side put 80 characters between "procure" and "web",
    // the largest gap accepted. One more x makes 81 and the match fails.
    const QString meio80 = QString(78, u'x');
    EXPECT_TRUE(app_state::pedidoPedePesquisaInternet(u"procure "_s + meio80 + u" web"_s));
    EXPECT_FALSE(app_state::pedidoPedePesquisaInternet(u"procure "_s + meio80 + u"x web"_s));
    // Counted in characters, not bytes: accented letters weigh one each.
    EXPECT_TRUE(app_state::pedidoPedePesquisaInternet(u"procure "_s + QString(78, u'é') + u" web"_s));
}

// Fixture with two providers: p1 supports the web, while sem_web keeps the profile's setting as
// perfil gives it.
class ModoDePesquisa : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile p = perfil(u"p1"_s);
        p.supportsWeb = true;
        estado().provedores().definirProvedores({p, perfil(u"sem_web"_s)});
    }
    void TearDown() override { EstadoTeste::TearDown(); }
    // Stores the conversation and also opens it with no messages, because the methods under test
    // use both the row and the open copy. The id is fixed, so a second call replaces the first
    // conversation.
    Conversation abrir(const QString& modo, const QString& provedor = u"p1"_s) {
        Conversation c = conversa(u"c1"_s, provedor);
        c.webMode = modo;
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        return c;
    }
    // Registers the server and switches it on for c1 only. ASSERT_TRUE needs a function returning
    // void, and on failure it leaves this helper but not the calling test.
    void ativarMcp() {
        ServidorMcp jira;
        jira.nome = u"jira"_s;
        servicos::mcp().registrar(jira);
        MapaDeListas mapa;
        mapa.insert(u"c1"_s, {u"jira"_s});
        ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa(mapa)));
    }
};

TEST_F(ModoDePesquisa, PedidoComPesquisaDesligadaFicaGuardadoComOAviso) {
    const Conversation c = abrir(u"off"_s);
    const QString texto = u"pesquise na internet o preço do dólar"_s;
    const auto bloqueio = estado().ajustes().bloqueioDePesquisa(c, texto);
    ASSERT_EQ(bloqueio, BloqueioDePesquisa::desligada);
    // bloqueioDePesquisa only decides; this call does the storing. Dereferencing bloqueio is fine
    // because the ASSERT above ends the test when it is empty.
    aguardar(estado().ajustes().registrarBloqueioDePesquisa(c, texto, {}, *bloqueio));

    const QList<Message> guardadas = mensagensDe(u"c1"_s);
    ASSERT_EQ(guardadas.size(), 2);
    EXPECT_EQ(guardadas[0].role, u"user"_s);
    EXPECT_EQ(guardadas[0].status, u"completed"_s);
    EXPECT_EQ(guardadas[0].text(), texto);
    EXPECT_EQ(guardadas[1].role, u"system"_s);
    EXPECT_EQ(guardadas[1].status, u"blocked"_s);
    EXPECT_EQ(guardadas[1].error, u"internet_desligada"_s);
    EXPECT_EQ(guardadas[1].parentId, guardadas[0].id);
    // The notice must be strictly later than the prompt, so that ordering by time keeps it after
    // the message it answers.
    EXPECT_GT(guardadas[1].createdAt, guardadas[0].createdAt);
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 2);
    EXPECT_TRUE(estado().sessoesDoTurno().sessoes().isEmpty() ||
                !estado().sessoesDoTurno().sessoes().value(u"c1"_s)->ocupada());
    EXPECT_FALSE(assistente(u"c1"_s));
}

// The same prompt passes for a different reason each time: the mode is auto, the text asks for no
// search, the conversation is in ZU, or an MCP server is active.
TEST_F(ModoDePesquisa, QuandoOPedidoNaoEBloqueado) {
    const QString texto = u"pesquise na internet o preço do dólar"_s;
    Conversation c = abrir(u"auto"_s);
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(c, texto), std::nullopt); // "auto" counts as on
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(c, u"qual o preço do dólar"_s), std::nullopt);
    c = abrir(u"off"_s);
    // Set only on the local object, without storing it: the decision is made from the conversation
    // passed in.
    c.zu = true;
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(c, texto), std::nullopt);
    c.zu = false;
    ativarMcp();
    EXPECT_FALSE(estado().ajustes().webPermitidaEm(c));
    // The mode is still off, so the missing block comes from the active MCP server and not from a
    // mode that changed.
    EXPECT_EQ(estado().ajustes().modoPesquisaDe(c), u"off"_s);
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(c, texto), std::nullopt);
}

// With the mode on, the block is indisponivel rather than desligada, since turning search on would
// not help. A conversation whose provider is no longer configured gets the same answer.
TEST_F(ModoDePesquisa, PesquisaIndisponivelSemSuporteSemServidorESemConta) {
    const Conversation c = abrir(u"on"_s, u"sem_web"_s);
    EXPECT_FALSE(estado().ajustes().pesquisaDisponivelEm(c));
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(c, u"busque na web"_s), BloqueioDePesquisa::indisponivel);
    Conversation semProvedor = c;
    semProvedor.providerId = u"apagado"_s;
    estado().provedores().definirProvedores({});
    EXPECT_EQ(estado().ajustes().bloqueioDePesquisa(semProvedor, u"busque na web"_s),
              BloqueioDePesquisa::indisponivel);
}

// Reading ignores case and turns an unknown mode into auto. Choosing a mode applies the same rule,
// so "ligado" is written as auto to the open copy, the default and the row.
TEST_F(ModoDePesquisa, ModoGuardadoEEscolhido) {
    const struct {
        QString guardado, lido;
    } casos[] = {{u"ON"_s, u"on"_s}, {u"off"_s, u"off"_s}, {u"ligado"_s, u"auto"_s}, {u""_s, u"auto"_s}};
    for (const auto& c : casos) {
        abrir(c.guardado);
        EXPECT_EQ(estado().ajustes().modoPesquisaDe(), c.lido) << c.guardado.toStdString();
    }
    abrir(u"off"_s);
    aguardar(estado().ajustes().definirModoPesquisa(u"ligado"_s));
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"auto"_s);
    EXPECT_EQ(servicos::store().defaultWebMode(), u"auto"_s);
    EXPECT_EQ(aguardar(servicos::db().getConversation(u"c1"_s))->webMode, u"auto"_s);

    ativarMcp();
    aguardar(estado().ajustes().definirModoPesquisa(u"on"_s));
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"auto"_s); // refused while an MCP server is active
    // Turning search off is still allowed with an MCP server active; only turning it on is
    // refused.
    aguardar(estado().ajustes().desligarPesquisa());
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"off"_s);
    EXPECT_FALSE(estado().conversaAberta().atual()->web);
}

// Continuing works only for the id of the notice that closes the conversation. The two refused
// attempts must leave the mode at off.
TEST_F(ModoDePesquisa, ContinuarDepoisDeLigarAPesquisa) {
    const Conversation c = abrir(u"off"_s);
    const QString texto = u"pesquise na internet o preço do dólar"_s;
    aguardar(estado().ajustes().registrarBloqueioDePesquisa(c, texto, {}, BloqueioDePesquisa::desligada));
    // Index 0 is the stored prompt and index 1 the notice about it.
    const QString avisoId = estado().conversaAberta().mensagens()[1].id;

    // The notice is the last exchange only until the person sends something else.
    Message outro = usuario(u"c1"_s, u"deixa"_s, app_state::nowMs() + 10);
    estado().conversaAberta().mudarMensagens([&](QList<Message>& l) { l << outro; });
    EXPECT_FALSE(aguardar(estado().ajustes().ativarInternetEContinuarEm(u"c1"_s, avisoId)));
    estado().conversaAberta().mudarMensagens([&](QList<Message>& l) { l.removeLast(); });
    EXPECT_FALSE(aguardar(estado().ajustes().ativarInternetEContinuarEm(u"c1"_s, u"outro-id"_s)));
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"off"_s);

    EXPECT_TRUE(aguardar(estado().ajustes().ativarInternetEContinuarEm(u"c1"_s, avisoId)));
    EXPECT_EQ(estado().conversaAberta().atual()->webMode, u"on"_s);
    EXPECT_TRUE(estado().conversaAberta().atual()->web);
    for (const Message& m : mensagensDe(u"c1"_s))
        EXPECT_NE(m.id, avisoId);
    // The stored prompt's turn starts (the scripted transport answers nothing here).
    ate([] { return !AppState::instance().sessoesDoTurno().sessoes().isEmpty(); });
}

} // namespace
