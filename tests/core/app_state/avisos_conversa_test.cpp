/*
 * Follows an MCP notice through a conversation: keeping it, taking the conversation out of ZU,
 * switching on the server it names, and recording what the person says next on the account server.
 * _lembrarAvisoMcp handles the arrival of a notice, and _entregarAoAgenteDaVps handles the prompts
 * that follow. The recording is a side task whose failure or delay is logged without stopping the
 * rest. The tests share the Mcp, Store and Db singletons, so the fixture resets the server list
 * around each one.
 */
#include "estado_apoio.h"

#include "core/depuracao.h"
#include "core/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The store open, a sync provider on the account stand-in, and two external MCP servers.
class AvisoMcpNaConversa : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        // Mcp is one instance for the whole process, so servers left by another test are dropped
        // before these two are registered.
        Mcp::instance()._reiniciarParaTeste();
        ServidorMcp loja;
        loja.nome = u"Loja"_s;
        // Written with a final slash and a lower-case host, while the notice has no slash and an
        // upper-case host. Finding this server from the notice therefore proves that the
        // comparison ignores both differences.
        loja.url = u"https://loja.exemplo.com/mcp/"_s;
        ServidorMcp outro;
        outro.nome = u"Outro"_s;
        outro.url = u"https://outro.exemplo.com/mcp"_s;
        Mcp::instance().registrar(loja);
        Mcp::instance().registrar(outro);
        // Only lines with this prefix are kept, so other logging cannot upset the checks on
        // linhas.
        depuracao::desviarParaTeste([this](const QString& l) {
            if (l.startsWith(u"[aviso-mcp]")) linhas << l;
        });
    }
    void TearDown() override {
        // The log handler captured this, so it must be removed before the fixture is destroyed; a
        // later log line would otherwise use a dead object.
        depuracao::desviarParaTeste({});
        Mcp::instance()._reiniciarParaTeste();
        EstadoComConta::TearDown();
    }

    static AvisoMcp avisoDaLoja() {
        return AvisoMcp{u"https://LOJA.exemplo.com/mcp"_s, {}, u"Loja Online"_s};
    }
    // An empty remoto makes a conversation that exists only locally, with no remote id to record
    // anything on.
    static Conversation guardada(const QString& id, bool zu, const std::optional<QString>& remoto = {}) {
        Conversation c = conversa(id);
        c.zu = zu;
        c.remoteId = remoto;
        aguardar(Db::instance().upsertConversation(c));
        return c;
    }

    QStringList linhas;
};

// One call has to change the stored notice, the row, the open copy and the conversation's MCP
// list. The notice is kept as it was received, with its upper-case host, while the list holds the
// server as loja although it was registered as Loja.
TEST_F(AvisoMcpNaConversa, ANoticeIsKeptTakesTheConversationOutOfZuAndSwitchesItsServerOn) {
    const Conversation c = guardada(u"c1"_s, true);
    estado().conversaAtual = c;

    aguardar(estado()._lembrarAvisoMcp(c.id, avisoDaLoja()));

    EXPECT_EQ(json::compacto(Store::instancia().avisosMcp().value(c.id)),
              R"({"url":"https://LOJA.exemplo.com/mcp","nome":"Loja Online"})");
    EXPECT_FALSE(aguardar(Db::instance().getConversation(c.id))->zu);
    EXPECT_FALSE(estado().conversaAtual->zu);
    EXPECT_EQ(Store::instancia().mcpsPorConversa().value(c.id), QStringList{u"loja"_s});
    ASSERT_TRUE(estado().avisoMcpDe(c));
    EXPECT_EQ(*estado().avisoMcpDe(c), avisoDaLoja());
    EXPECT_TRUE(
        estado()._mcpDoAvisoNaConversa(*aguardar(Db::instance().getConversation(c.id)), avisoDaLoja()));
}

TEST_F(AvisoMcpNaConversa, ThePersonsOwnChoiceAndABusyConversationAreLeftAlone) {
    const Conversation escolhida = guardada(u"c1"_s, false);
    MapaDeListas mapa;
    // The person has already picked another server here. The notice is still kept, but the list is
    // left as it was.
    mapa.insert(escolhida.id, {u"outro"_s});
    aguardar(Store::instancia().setMcpsPorConversa(mapa));
    aguardar(estado()._lembrarAvisoMcp(escolhida.id, avisoDaLoja()));
    EXPECT_EQ(Store::instancia().mcpsPorConversa().value(escolhida.id), QStringList{u"outro"_s});
    EXPECT_TRUE(estado().avisoMcpDe(escolhida));
    EXPECT_FALSE(estado()._mcpDoAvisoNaConversa(escolhida, avisoDaLoja()));

    // A turn running now keeps its settings: nothing is stored or switched.
    const Conversation ocupada = guardada(u"c2"_s, true);
    auto sessao = std::make_shared<SessaoDeConversa>(ocupada.id);
    // gerando marks the conversation as busy. The session is shared with the state, so clearing
    // the flag through this pointer also frees it there.
    sessao->gerando = true;
    estado().sessoes.insert(ocupada.id, sessao);
    aguardar(estado()._lembrarAvisoMcp(ocupada.id, avisoDaLoja()));
    sessao->gerando = false;
    EXPECT_FALSE(Store::instancia().avisosMcp().contains(ocupada.id));
    EXPECT_TRUE(aguardar(Db::instance().getConversation(ocupada.id))->zu);

    // No notice, or a notice from no configured server, selects nothing.
    const Conversation semAviso = guardada(u"c3"_s, true);
    aguardar(estado()._lembrarAvisoMcp(semAviso.id, std::nullopt));
    EXPECT_TRUE(aguardar(Db::instance().getConversation(semAviso.id))->zu);
    aguardar(estado()._ligarMcpDoAviso(semAviso.id, AvisoMcp{u"https://desconhecido.com/mcp"_s, {}, {}}));
    EXPECT_FALSE(Store::instancia().mcpsPorConversa().contains(semAviso.id));
}

// The request goes to the remote id, not the local one, with the provider's key as bearer. The
// text is sent with a class worked out from it, here acao for "pode publicar?", and with the id of
// the message.
TEST_F(AvisoMcpNaConversa, TheUtteranceIsRecordedWithItsClassOnTheRemoteConversation) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, R"({"ok":true})"));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);

    aguardar(estado()._registrarFalaNoAvisoMcp(c, u"pode publicar?"_s, u"m1"_s));

    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].caminho, u"/zu/conversations/r1/aviso-encaminhar"_s);
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), "Bearer chave-1");
    EXPECT_EQ(json::compacto(json::ler(pedidos[0].corpo)),
              R"({"texto":"pode publicar?","classe":"acao","mensagem_id":"m1","executa_no_app":true})");
    EXPECT_TRUE(linhas.isEmpty());
}

// Each call lacks exactly one thing: a remote id, a remote id that is not blank, a text that is
// not blank, and finally a provider. None may reach the server.
TEST_F(AvisoMcpNaConversa, NothingIsRecordedWithoutASyncProviderARemoteIdOrText) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, "{}"));
    aguardar(estado()._registrarFalaNoAvisoMcp(guardada(u"c1"_s, false), u"oi"_s, u"m1"_s));
    aguardar(estado()._registrarFalaNoAvisoMcp(guardada(u"c2"_s, false, u"  "_s), u"oi"_s, u"m1"_s));
    aguardar(estado()._registrarFalaNoAvisoMcp(guardada(u"c3"_s, false, u"r3"_s), u"  "_s, u"m1"_s));
    estado().provedores.clear();
    aguardar(estado()._registrarFalaNoAvisoMcp(guardada(u"c4"_s, false, u"r4"_s), u"oi"_s, u"m1"_s));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(AvisoMcpNaConversa, AFailingOrSlowRecordIsOnlyLogged) {
    servidor.roteirizar("POST", u"/zu/conversations/r1/aviso-encaminhar"_s,
                        apoio::Roteiro::json(500, R"({"error":"falhou"})"));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);
    // With no message id, the mensagem_id field is left out of the body altogether instead of
    // being sent empty.
    aguardar(estado()._registrarFalaNoAvisoMcp(c, u"sim"_s, {}));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(u"[aviso-mcp] registro da fala falhou: "_s)) << linhas[0].toStdString();
    EXPECT_FALSE(json::ler(servidor.pedidos()[0].corpo).contains("mensagem_id"));

    // The server holds its answer back: the record gives up after 6 s of the system clock.
    linhas.clear();
    apoio::Roteiro lento = apoio::Roteiro::json(200, "{}");
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("POST", u"/zu/conversations/r2/aviso-encaminhar"_s, lento);
    bool fim = false;
    const Conversation lenta = guardada(u"c2"_s, false, u"r2"_s);
    // Wraps the call so that fim tells when it has ended. A coroutine lambda reads its captures
    // from the lambda object, so corpo must stay alive until the task finishes and cannot be a
    // temporary.
    auto corpo = [&]() -> QCoro::Task<> {
        co_await estado()._registrarFalaNoAvisoMcp(lenta, u"sim"_s, u"m2"_s);
        fim = true;
    };
    // The task is started but not awaited, which lets the test move the clock while the request is
    // pending.
    auto registro = corpo();
    // The request must be under way before the clock moves, or the advance could pass before the
    // time limit starts to count.
    ate([&] { return servidor.pedidosEm(u"/zu/conversations/r2/aviso-encaminhar"_s).size() == 1; });
    // At 5,999 ms the call must still be waiting; the single millisecond added next reaches the
    // 6,000 ms limit and ends it.
    relogio::RelogioManual::atual()->avancar(5'999);
    girar();
    EXPECT_FALSE(fim);
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return fim; });
    EXPECT_EQ(linhas, QStringList{u"[aviso-mcp] registro da fala falhou: sem resposta em 6 s"_s});
    // Moves the clock past the 60,000 ms for which the answer was held and runs the event loop,
    // while the fixture is still alive.
    relogio::RelogioManual::atual()->avancar(60'000);
    girar();
}

} // namespace

namespace {

// _entregarAoAgenteDaVps returns false when the prompt was not taken over, so the caller still has
// to run the turn. Switching on the server and recording the text happen on the way.
TEST_F(AvisoMcpNaConversa, APromptInANoticeConversationSwitchesItsServerOnAndIsRecordedButStillRunsATurn) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, R"({"ok":true})"));
    MapaDeObjetos avisos;
    avisos.insert(u"c1"_s, Json{{"url", "https://LOJA.exemplo.com/mcp"}, {"nome", "Loja Online"}});
    // The notice is written straight to the store, bypassing _lembrarAvisoMcp, so the server found
    // switched on afterwards can only be the work of the call under test.
    ASSERT_TRUE(aguardar(Store::instancia().setAvisosMcp(avisos)));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);

    EXPECT_FALSE(aguardar(estado()._entregarAoAgenteDaVps(c, u"sim"_s, {}, u"m1"_s)));

    EXPECT_EQ(Store::instancia().mcpsPorConversa().value(c.id), QStringList{u"loja"_s});
    EXPECT_EQ(servidor.pedidosEm(u"/zu/conversations/r1/aviso-encaminhar"_s).size(), 1);
    // A conversation with no notice hands nothing over.
    const Conversation outra = guardada(u"c2"_s, false, u"r2"_s);
    // The same call on a conversation without a notice must also return false, but with nothing
    // recorded for r2.
    EXPECT_FALSE(aguardar(estado()._entregarAoAgenteDaVps(outra, u"sim"_s, {}, u"m2"_s)));
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/conversations/r2/aviso-encaminhar"_s).isEmpty());
}

} // namespace
