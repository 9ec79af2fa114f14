/*
 * Checks what happens when a chat text may be an order about a report. Each case registers MCP
 * servers with made-up tool lists, passes a conversation and a text to relatorioPeloChat, then
 * looks at the returned flag, the stored messages and the requests the scripted account server
 * received. A handled order leaves a user message and an assistant reply, even when the order
 * itself fails. The copy sent to the account may still be pending when the call returns, so the
 * cases wait for it before they read the requests.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "apoio/permissoes_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/mcp/mcp.h"
#include "core/mcp/mcp_eventos.h"
#include "core/permissoes/permissoes.h"

#include <deque>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The last name, "pedidos", is also the whole list of a server without events, so the two kinds of
// server differ only in the four event tools.
const QStringList kFerramentasDeEventos{u"notificacoes_assinar"_s, u"notificacoes_cancelar"_s,
                                        u"eventos_listar"_s, u"eventos_tipos"_s, u"pedidos"_s};

// A signed-in account on the stand-in, and MCP servers whose tools were read.
class RelatorioPeloChat : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        // The base SetUp loads no account, so one is put in by hand, after the base has renewed
        // the state object.
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "ana@exemplo.com"));
        // The id in this answer, r-9, is what the first case later expects as the conversation's
        // remoteId.
        servidor.roteirizar("POST", u"/zu/plano/conversa"_s,
                            apoio::Roteiro::json(200, R"({"conversation_id":"r-9"})"));
    }
    void TearDown() override { EstadoComConta::TearDown(); }

    // Tools are filed under the slug, not the name: "Sem eventos" is selected further down as
    // "sem_eventos". The server is registered before its tools are defined.
    static void servidorMcp(const QString& nome, bool comEventos, bool ligado = true) {
        ServidorMcp s;
        s.nome = nome;
        s.ligado = ligado;
        servicos::mcp().registrar(s);
        Json lista = Json::array();
        for (const QString& nome : comEventos ? kFerramentasDeEventos : QStringList{u"pedidos"_s})
            lista.push_back(Json{{"name", json::js(nome)}});
        servicos::mcp().definirFerramentas(s.slug(), lista);
    }
    // Hides the base class's guardada, which looks up a stored message; in these cases the name
    // stores a conversation. Passing `remoto` makes the conversation look already copied to the
    // account.
    static Conversation guardada(const QString& id, const std::optional<QString>& remoto = {}) {
        Conversation c = conversa(id);
        c.remoteId = remoto;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    // The mirror counts among the turn engine's pending finalizations, so an empty list means it
    // has ended, whether it worked or failed. Call this before checking requests or the sync
    // error.
    void esperarEspelho() {
        ate([] { return AppState::instance().motor().finalizacoesPendentes().empty(); });
    }
};

TEST_F(RelatorioPeloChat, AnOrderIsAnsweredInTheChatAndMirroredWithTheLocalIdAndWholeSeconds) {
    servidorMcp(u"Loja"_s, true);
    servidorMcp(u"Agenda"_s, false);
    // abrirStore switched automatic titles off. They are on here so that the title check below
    // proves the exchange does not get a model's title.
    aguardar(servicos::store().setTitulosAutomaticos(true));
    // The 999 ms tell cutting from rounding: 1'700'000'000'999 / 1000 gives 1'700'000'000, where
    // rounding would give 1'700'000'001.
    relogio::RelogioManual::atual()->avancar(999); // 1,700,000,000,999 ms
    const Conversation c = guardada(u"c1"_s);
    // With the conversation open, the case can check that messages and remoteId reach the open
    // copy as well as the database.
    estado().conversaAberta().mudarAtual(c);

    ASSERT_TRUE(aguardar(estado().envio().relatorioPeloChat(c, u"Pausa o relatório Vendas"_s)));

    const QList<Message> ms = mensagensDe(c.id);
    ASSERT_EQ(ms.size(), 2);
    EXPECT_EQ(ms[0].role, u"user"_s);
    EXPECT_EQ(ms[0].text(), u"Pausa o relatório Vendas"_s);
    EXPECT_EQ(ms[0].createdAt, 1'700'000'000'999);
    EXPECT_EQ(ms[1].role, u"assistant"_s);
    EXPECT_EQ(ms[1].parentId, ms[0].id);
    EXPECT_EQ(ms[1].status, u"completed"_s);
    // Nothing is scripted here for the reports' address. The order still counts as handled, and
    // the reply that tells of the failure is stored as "completed".
    EXPECT_EQ(ms[1].text(), u"Não consegui atualizar o relatório. Tente novamente."_s);
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 2);
    // The exchange keeps the provisional title it got.
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->title, u"Pausa o relatório Vendas"_s);

    esperarEspelho();
    const auto pedidos = servidor.pedidosEm(u"/zu/plano/conversa"_s);
    ASSERT_EQ(pedidos.size(), 1);
    const Json esperado = {
        {"client_id", "c1"},
        {"title", "Pausa o relatório Vendas"},
        {"model", ""},
        {"messages", Json::array({{{"id", json::js(ms[0].id)},
                                   {"role", "user"},
                                   {"content", "Pausa o relatório Vendas"},
                                   {"created_at", 1'700'000'000}},
                                  {{"id", json::js(ms[1].id)},
                                   {"role", "assistant"},
                                   {"content", "Não consegui atualizar o relatório. Tente novamente."},
                                   {"created_at", ms[1].createdAt / 1000}}})}};
    // The whole body is compared, so an extra field, such as a remote_id for a conversation that
    // has none yet, fails just like a missing one.
    EXPECT_EQ(json::compacto(json::ler(pedidos[0].corpo)), json::compacto(esperado));
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->remoteId, u"r-9"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->remoteId, u"r-9"_s);
    EXPECT_FALSE(estado().sincronia().erroDeSincronia());
}

TEST_F(RelatorioPeloChat, ARemoteCopyGivesItsCanonicalOriginAndOneWithoutItFailsTheMirror) {
    servidorMcp(u"Loja"_s, true);
    // The mirror takes the origin from this answer: the body carries "origem-1" instead of the
    // local id c1.
    servidor.roteirizar("GET", u"/zu/conversations/r1"_s,
                        apoio::Roteiro::json(200, R"({"id":"r1","client_id":"origem-1"})"));
    ASSERT_TRUE(
        aguardar(estado().envio().relatorioPeloChat(guardada(u"c1"_s, u"r1"_s), u"retome o relatorio X"_s)));
    esperarEspelho();
    ASSERT_EQ(servidor.pedidosEm(u"/zu/plano/conversa"_s).size(), 1);
    const Json corpo = json::ler(servidor.pedidosEm(u"/zu/plano/conversa"_s)[0].corpo);
    EXPECT_EQ(corpo["client_id"], "origem-1");
    EXPECT_EQ(corpo["remote_id"], "r1");
    EXPECT_FALSE(estado().sincronia().erroDeSincronia());

    // Drops the first conversation's POST, so the empty list below speaks of c2 alone.
    servidor.limparPedidos();
    servidor.roteirizar("GET", u"/zu/conversations/r2"_s, apoio::Roteiro::json(200, R"({"id":"r2"})"));
    ASSERT_TRUE(
        aguardar(estado().envio().relatorioPeloChat(guardada(u"c2"_s, u"r2"_s), u"remove o relatorio X"_s)));
    esperarEspelho();
    // Without a client_id in the remote copy nothing is posted. The order itself was still
    // handled, and the failure shows only as the sync error.
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/plano/conversa"_s).isEmpty());
    EXPECT_EQ(estado().sincronia().erroDeSincronia(), u"Não foi possível sincronizar agora"_s);
}

TEST_F(RelatorioPeloChat, OnlyAnOrderForOneServerOfTheConversationIsHandled) {
    struct Caso {
        const char* nome;
        QStringList escolhidos; // the conversation's selected servers
        QString texto;
        bool tratado;
    };
    servidorMcp(u"Loja"_s, true);
    servidorMcp(u"Estoque"_s, true);
    servidorMcp(u"Sem eventos"_s, false);
    servidorMcp(u"Desligado"_s, true, false);
    // Only Loja and Estoque are both switched on and able to emit events. With no selection both
    // remain candidates, so the text must name one; selecting "estoque" leaves one and no name is
    // needed. A final question mark alone turns the same words into something not handled.
    const QList<Caso> casos = {
        {"two capable servers, neither named", {}, u"pausa o relatorio vendas"_s, false},
        {"two capable servers, one named", {}, u"pausa o relatorio vendas da Loja"_s, true},
        {"the selection leaves one", {u"estoque"_s}, u"pausa o relatorio vendas"_s, true},
        {"selected server cannot emit events", {u"sem_eventos"_s}, u"pausa o relatorio vendas"_s, false},
        {"switched-off server", {u"desligado"_s}, u"pausa o relatorio vendas"_s, false},
        {"a question", {u"estoque"_s}, u"pausa o relatorio vendas?"_s, false},
        {"not an order", {u"estoque"_s}, u"como vão as vendas"_s, false},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        // A new conversation per case, c1 to c7, keeps the message counts independent.
        const Conversation c = guardada(u"c%1"_s.arg(++n));
        MapaDeListas mapa;
        if (!caso.escolhidos.isEmpty()) mapa.insert(c.id, caso.escolhidos);
        aguardar(servicos::store().setMcpsPorConversa(mapa));
        EXPECT_EQ(aguardar(estado().envio().relatorioPeloChat(c, caso.texto)), caso.tratado) << caso.nome;
        // A text that is not handled stores nothing, not even the user's message.
        EXPECT_EQ(mensagensDe(c.id).size(), caso.tratado ? 2 : 0) << caso.nome;
    }
    esperarEspelho();
}

TEST_F(RelatorioPeloChat, TheChangeWaitsForThePersonsYes) {
    servidorMcp(u"Loja"_s, true);
    const Json relatorio = {{"estado", "ativa"},
                            {"id", "v1"},
                            {"conexao_slug", "loja"},
                            {"nome", "Vendas"},
                            {"pedido", "as vendas"},
                            {"agenda", AgendaDeRelatorio{u"diaria"_s, {}, std::nullopt, 9, 0}.toJson()},
                            {"fuso", "UTC"}};
    servidor.roteirizar("GET", u"/zu/mcp-relatorios"_s,
                        apoio::Roteiro::json(200, json::bytes(Json{{"relatorios", Json::array({relatorio})}})));
    servidor.roteirizar("DELETE", u"/zu/mcp-relatorios/v1"_s, apoio::Roteiro::json(204, ""));
    // Allowing the MCP capability does not replace the question: the change below is still asked
    // about each time.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    QStringList perguntas;
    // Answers are taken from the front, first no and then yes. There must be one for each
    // question, since front() on an empty deque is undefined.
    std::deque<bool> respostas = {false, true};
    apoio::pedidosDeTeste().autorizacao = [&](Zona zona, Capacidade, PedidoDeAutorizacao pedido) {
        perguntas << zona.conversa.value_or(QString()) + u": "_s + pedido.pedido;
        const bool sim = respostas.front();
        respostas.pop_front();
        // `sim` is a parameter because parameters are copied into the coroutine's frame; a capture
        // would live in the temporary lambda, gone when the statement ends.
        return [](bool sim) -> QCoro::Task<bool> { co_return sim; }(sim);
    };
    const auto apagados = [this] {
        int n = 0;
        for (const auto& p : servidor.pedidosEm(u"/zu/mcp-relatorios/v1"_s)) n += p.metodo == "DELETE";
        return n;
    };
    const Conversation c = guardada(u"c1"_s);
    ASSERT_TRUE(aguardar(estado().envio().relatorioPeloChat(c, u"cancela o relatório Vendas"_s)));
    EXPECT_EQ(perguntas, QStringList{u"c1: Remover o relatório «Vendas» da conexão Loja."_s});
    EXPECT_EQ(apagados(), 0);
    EXPECT_EQ(mensagensDe(c.id).last().text(), u"Nada mudou: a alteração do relatório não foi confirmada."_s);
    // The same words again, now answered yes. The count is cumulative, so 1 means the refused
    // attempt sent no DELETE.
    ASSERT_TRUE(aguardar(estado().envio().relatorioPeloChat(c, u"cancela o relatório Vendas"_s)));
    EXPECT_EQ(apagados(), 1);
    EXPECT_EQ(mensagensDe(c.id).last().text(), u"Relatório «Vendas» removido."_s);
    // The hook holds references to this case's local variables, so it must be removed before they
    // go out of scope.
    apoio::pedidosDeTeste().autorizacao = nullptr;
    esperarEspelho();
}

TEST_F(RelatorioPeloChat, AConversationThatDoesNotSyncIsNotMirrored) {
    servidorMcp(u"Loja"_s, true);
    Conversation c = conversa(u"c1"_s);
    c.sincroniza = false;
    // Not stored yet: the exchange stores it.
    ASSERT_TRUE(aguardar(estado().envio().relatorioPeloChat(c, u"pause report vendas"_s)));
    EXPECT_TRUE(aguardar(servicos::db().conversationExists(c.id)));
    EXPECT_EQ(mensagensDe(c.id).size(), 2);
    // Without this wait, the empty list below could just mean that the request had not left yet.
    esperarEspelho();
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/plano/conversa"_s).isEmpty());
}

} // namespace
