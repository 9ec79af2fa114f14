/*
 * Drives the settings code through the central state against a scripted account server, to check
 * what happens in a conversation that has a notice. One fixture covers notices that name an MCP
 * server: the notice is kept, its server is selected and the person's words are recorded remotely.
 * The other covers notices from an agent: the words are forwarded, the answer is kept as a record,
 * and an older route is tried when the first one does not exist. Both collect debug lines in a
 * list, so a test can tell a silent success from a logged failure. The six-second limits run on a
 * manual clock that the tests move by hand.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/base/depuracao.h"
#include "core/mcp/mcp.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The store open, a sync provider on the account stand-in, and two external MCP servers.
class AvisoMcpNaConversa : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        ServidorMcp loja;
        loja.nome = u"Loja"_s;
        // The lower-case host and the closing slash differ from the address in avisoDaLoja(), so
        // the selection tests pass only if the match ignores both differences.
        loja.url = u"https://loja.exemplo.com/mcp/"_s;
        ServidorMcp outro;
        outro.nome = u"Outro"_s;
        outro.url = u"https://outro.exemplo.com/mcp"_s;
        servicos::mcp().registrar(loja);
        servicos::mcp().registrar(outro);
        // Keeping only the lines with this prefix lets the tests check exact counts, whatever else
        // is logged.
        depuracao::desviarParaTeste([this](const QString& l) {
            if (l.startsWith(u"[aviso-mcp]")) linhas << l;
        });
    }
    void TearDown() override {
        // The diverted callback captures this fixture, so it has to be replaced before the fixture
        // is destroyed; a line logged later would write to a list that is gone.
        depuracao::desviarParaTeste({});
        EstadoComConta::TearDown();
    }

    static AvisoMcp avisoDaLoja() {
        // The middle field stays empty, and the stored JSON in the first test has no key for it.
        return AvisoMcp{u"https://LOJA.exemplo.com/mcp"_s, {}, u"Loja Online"_s};
    }
    // Writes the row and returns the same value, but does not open the conversation. A test that
    // needs it open calls mudarAtual itself.
    static Conversation guardada(const QString& id, bool zu, const std::optional<QString>& remoto = {}) {
        Conversation c = conversa(id);
        c.zu = zu;
        c.remoteId = remoto;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }

    QStringList linhas;
};

TEST_F(AvisoMcpNaConversa, ANoticeIsKeptTakesTheConversationOutOfZuAndSwitchesItsServerOn) {
    const Conversation c = guardada(u"c1"_s, true);
    // The conversation is opened as well as stored, because the ZU flag has to be cleared in both
    // copies: the database row and the open conversation.
    estado().conversaAberta().mudarAtual(c);

    aguardar(estado().ajustes().lembrarAvisoMcp(c.id, avisoDaLoja()));

    // The address is stored as it came, capitals included; only the comparison with the registered
    // servers is loose.
    EXPECT_EQ(json::compacto(servicos::store().avisosMcp().value(c.id)),
              R"({"url":"https://LOJA.exemplo.com/mcp","nome":"Loja Online"})");
    EXPECT_FALSE(aguardar(servicos::db().getConversation(c.id))->zu);
    EXPECT_FALSE(estado().conversaAberta().atual()->zu);
    // The selection holds the slug of the registered server "Loja", not one made from the notice's
    // name "Loja Online".
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(c.id), QStringList{u"loja"_s});
    ASSERT_TRUE(estado().ajustes().avisoMcpDe(c));
    EXPECT_EQ(*estado().ajustes().avisoMcpDe(c), avisoDaLoja());
    // The row is read again because c still has zu set to true from before the notice.
    EXPECT_TRUE(estado().ajustes().mcpDoAvisoNaConversa(*aguardar(servicos::db().getConversation(c.id)),
                                                        avisoDaLoja()));
}

TEST_F(AvisoMcpNaConversa, ThePersonsOwnChoiceAndABusyConversationAreLeftAlone) {
    const Conversation escolhida = guardada(u"c1"_s, false);
    MapaDeListas mapa;
    // A choice already stored under this id wins: the notice is still remembered, but the
    // selection stays at "outro" and the notice's server does not count as on.
    mapa.insert(escolhida.id, {u"outro"_s});
    aguardar(servicos::store().setMcpsPorConversa(mapa));
    aguardar(estado().ajustes().lembrarAvisoMcp(escolhida.id, avisoDaLoja()));
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(escolhida.id), QStringList{u"outro"_s});
    EXPECT_TRUE(estado().ajustes().avisoMcpDe(escolhida));
    EXPECT_FALSE(estado().ajustes().mcpDoAvisoNaConversa(escolhida, avisoDaLoja()));

    // A turn running now keeps its settings: nothing is stored or switched.
    const Conversation ocupada = guardada(u"c2"_s, true);
    auto sessao = std::make_shared<SessaoDeConversa>(ocupada.id);
    // The session is shared with the state, so flipping the flag here makes the conversation busy
    // for just the next call. It is lowered again before the checks, and no turn is left marked as
    // running.
    sessao->gerando = true;
    estado().sessoesDoTurno().definirSessaoParaTeste(ocupada.id, sessao);
    aguardar(estado().ajustes().lembrarAvisoMcp(ocupada.id, avisoDaLoja()));
    sessao->gerando = false;
    EXPECT_FALSE(servicos::store().avisosMcp().contains(ocupada.id));
    EXPECT_TRUE(aguardar(servicos::db().getConversation(ocupada.id))->zu);

    // No notice, or a notice from no configured server, selects nothing.
    const Conversation semAviso = guardada(u"c3"_s, true);
    aguardar(estado().ajustes().lembrarAvisoMcp(semAviso.id, std::nullopt));
    // Without a notice the conversation also stays in ZU; only a real notice takes it out.
    EXPECT_TRUE(aguardar(servicos::db().getConversation(semAviso.id))->zu);
    aguardar(
        estado().ajustes().ligarMcpDoAviso(semAviso.id, AvisoMcp{u"https://desconhecido.com/mcp"_s, {}, {}}));
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(semAviso.id));
}

TEST_F(AvisoMcpNaConversa, TheUtteranceIsRecordedWithItsClassOnTheRemoteConversation) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, R"({"ok":true})"));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);

    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(c, u"pode publicar?"_s, u"m1"_s));

    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1);
    // The path carries the server's id "r1", not the local id "c1".
    EXPECT_EQ(pedidos[0].caminho, u"/zu/conversations/r1/aviso-encaminhar"_s);
    EXPECT_EQ(pedidos[0].cabecalho("authorization"), "Bearer chave-1");
    // The class is worked out from the words before they are sent: "pode publicar?" has a question
    // mark and still counts as "acao". The body sent for an agent's notice, checked further down,
    // has the same first three keys but no executa_no_app.
    EXPECT_EQ(json::compacto(json::ler(pedidos[0].corpo)),
              R"({"texto":"pode publicar?","classe":"acao","mensagem_id":"m1","executa_no_app":true})");
    EXPECT_TRUE(linhas.isEmpty());
}

TEST_F(AvisoMcpNaConversa, NothingIsRecordedWithoutASyncProviderARemoteIdOrText) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, "{}"));
    // Each of these calls lacks one thing: first the remote id, then a remote id that is more than
    // spaces, then text that is more than spaces. The rest of the call is complete, so the missing
    // part alone has to stop the request.
    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(guardada(u"c1"_s, false), u"oi"_s, u"m1"_s));
    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(guardada(u"c2"_s, false, u"  "_s), u"oi"_s, u"m1"_s));
    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(guardada(u"c3"_s, false, u"r3"_s), u"  "_s, u"m1"_s));
    // The providers are emptied last. Done earlier, this would stop the other calls too, and they
    // would pass for the wrong reason.
    estado().provedores().definirProvedores({});
    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(guardada(u"c4"_s, false, u"r4"_s), u"oi"_s, u"m1"_s));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(AvisoMcpNaConversa, AFailingOrSlowRecordIsOnlyLogged) {
    servidor.roteirizar("POST", u"/zu/conversations/r1/aviso-encaminhar"_s,
                        apoio::Roteiro::json(500, R"({"error":"falhou"})"));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);
    aguardar(estado().ajustes().registrarFalaNoAvisoMcp(c, u"sim"_s, {}));
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(u"[aviso-mcp] registro da fala falhou: "_s)) << linhas[0].toStdString();
    // An empty message id leaves the key out of the body; it is not sent as an empty string.
    EXPECT_FALSE(json::ler(servidor.pedidos()[0].corpo).contains("mensagem_id"));

    // The server holds its answer back: the record gives up after 6 s of the system clock.
    linhas.clear();
    apoio::Roteiro lento = apoio::Roteiro::json(200, "{}");
    // The hold of 60 s is far longer than the limit, so the call can end at 6 s only because the
    // app gives up.
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("POST", u"/zu/conversations/r2/aviso-encaminhar"_s, lento);
    bool fim = false;
    const Conversation lenta = guardada(u"c2"_s, false, u"r2"_s);
    // The coroutine is started without waiting for it, since its end depends on the clock moved
    // below. The lambda needs a name and this scope: a lambda coroutine reads its captures through
    // the closure object, so a temporary one would leave them dangling after the first suspension.
    auto corpo = [&]() -> QCoro::Task<> {
        co_await estado().ajustes().registrarFalaNoAvisoMcp(lenta, u"sim"_s, u"m2"_s);
        fim = true;
    };
    auto registro = corpo();
    // Waiting until the server has the request makes sure that the call is under way before the
    // clock moves.
    ate([&] { return servidor.pedidosEm(u"/zu/conversations/r2/aviso-encaminhar"_s).size() == 1; });
    // At 5,999 ms the call must still be pending, and 1 ms more reaches 6,000 and ends it, which
    // fixes the limit to the millisecond.
    relogio::RelogioManual::atual()->avancar(5'999);
    girar();
    EXPECT_FALSE(fim);
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return fim; });
    EXPECT_EQ(linhas, QStringList{u"[aviso-mcp] registro da fala falhou: sem resposta em 6 s"_s});
    // The clock goes on to 66 s, past the hold, and pending events get their turn before the test
    // ends.
    relogio::RelogioManual::atual()->avancar(60'000);
    girar();
}

} // namespace

namespace {

TEST_F(AvisoMcpNaConversa, APromptInANoticeConversationSwitchesItsServerOnAndIsRecordedButStillRunsATurn) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, R"({"ok":true})"));
    // The notice is written straight to the store, without lembrarAvisoMcp, so no server is
    // selected yet. The selection seen below therefore comes from entregarAoAgenteDaVps itself.
    MapaDeObjetos avisos;
    avisos.insert(u"c1"_s, Json{{"url", "https://LOJA.exemplo.com/mcp"}, {"nome", "Loja Online"}});
    ASSERT_TRUE(aguardar(servicos::store().setAvisosMcp(avisos)));
    const Conversation c = guardada(u"c1"_s, false, u"r1"_s);

    // False tells the caller to go on and run a turn: recording the words does not answer them.
    EXPECT_FALSE(aguardar(estado().ajustes().entregarAoAgenteDaVps(c, u"sim"_s, {}, u"m1"_s)));

    EXPECT_EQ(servicos::store().mcpsPorConversa().value(c.id), QStringList{u"loja"_s});
    EXPECT_EQ(servidor.pedidosEm(u"/zu/conversations/r1/aviso-encaminhar"_s).size(), 1);
    // A conversation with no notice hands nothing over.
    const Conversation outra = guardada(u"c2"_s, false, u"r2"_s);
    EXPECT_FALSE(aguardar(estado().ajustes().entregarAoAgenteDaVps(outra, u"sim"_s, {}, u"m2"_s)));
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/conversations/r2/aviso-encaminhar"_s).isEmpty());
}

} // namespace

namespace {

// A synced conversation "c1" (server id "r1") opened by a notice of the agent "Atlas", on
// the account stand-in; "[aviso]" debug lines are kept.
class AvisoDoAgente : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        depuracao::desviarParaTeste([this](const QString& l) {
            if (l.startsWith(u"[aviso]")) linhas << l;
        });
        c = conversa(u"c1"_s);
        c.remoteId = u"r1"_s;
        // The origin doubles as the agent's name in the record when the server gives none.
        c.origem = u"Atlas"_s;
        c.syncState = u"synced"_s;
        aguardar(servicos::db().upsertConversation(c));
    }
    void TearDown() override {
        depuracao::desviarParaTeste({});
        EstadoComConta::TearDown();
    }
    // True means that the server has dealt with the words and no turn should run; false means that
    // the model still has to answer.
    bool entregar(const QString& texto, const QList<ContentPart>& anexos = {}) {
        return aguardar(estado().ajustes().entregarAoAgenteDaVps(c, texto, anexos, u"m1"_s));
    }
    // Looked up by the local id, and empty when no forwarding is on record.
    std::optional<EncaminhamentoDoAviso> registro() const {
        return estado().ajustes().encaminhamentoDoAviso(c.id);
    }
    const QString kRota = u"/zu/conversations/r1/aviso-encaminhar"_s;

    // The tests pass this copy around, so it keeps the old title and flags after the database row
    // has changed.
    Conversation c = conversa(u"c1"_s);
    QStringList linhas;
};

TEST_F(AvisoDoAgente, TheServersAnswerBecomesTheRecordAndTheModelStillAnswers) {
    struct Caso {
        const char* fala;
        const char* resposta;
        const char* classe;
        const char* agente;
        // semAplicador is expected only when an action was asked for and the server answered
        // without forwarding it, as in the second case. A question that is not forwarded leaves it
        // false, and so does the failed request in a later test.
        bool encaminhado, pedeAcao, semAplicador;
        const char* estado;
    };
    // The values are read strictly: the name "  Órion " is trimmed to "Órion", and an estado that
    // is not a string, such as 7, becomes empty.
    const Caso casos[] = {
        {"pode publicar?", R"({"agente":"  Órion ","encaminhado":true,"estado":"fila vazia"})", "acao",
         "Órion", true, true, false, "fila vazia"},
        // Only the boolean counts as forwarded; an empty agent name falls back to the origin.
        {"sim", R"({"agente":"","encaminhado":"true","estado":7})", "acao", "Atlas", false, true, true, ""},
        {"já publicou?", R"({"encaminhado":false})", "pergunta", "Atlas", false, false, false, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.fala);
        servidor.roteirizar("POST", kRota, apoio::Roteiro::json(200, k.resposta));
        // An old record named "velho" goes in first, so a call that leaves the record untouched
        // cannot pass.
        estado().ajustes().definirEncaminhamentoParaTeste(
            c.id, EncaminhamentoDoAviso{u"velho"_s, true, true, false, {}});
        EXPECT_FALSE(entregar(QString::fromUtf8(k.fala)));
        const auto corpo = json::ler(servidor.pedidosEm(kRota).last().corpo);
        // Comparing the whole body, not single keys, also fails the test if an extra key is sent.
        EXPECT_EQ(json::compacto(corpo),
                  json::compacto(Json{{"texto", k.fala}, {"classe", k.classe}, {"mensagem_id", "m1"}}));
        const auto r = registro();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->agente, QString::fromUtf8(k.agente));
        EXPECT_EQ(r->encaminhado, k.encaminhado);
        EXPECT_EQ(r->pedidoDeAcao, k.pedeAcao);
        EXPECT_EQ(r->semAplicador, k.semAplicador);
        EXPECT_EQ(r->estado, QString::fromUtf8(k.estado));
    }
    EXPECT_TRUE(linhas.isEmpty()) << linhas.join(u'\n').toStdString();
}

TEST_F(AvisoDoAgente, WordsThatMayNotGoToTheAgentAreNotForwarded) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s,
                        apoio::Roteiro::json(200, R"({"encaminhado":true})"));
    const ContentPart imagem = ContentPart::image(u"image/png"_s, u"/tmp/a.png"_s);
    // The plan's text is empty, so the kind of the part has to be enough to hold the words back.
    const ContentPart plano =
        ContentPart::fromJson(Json{{"type", "plano"}, {"texto", ""}, {"estado", "pedido"}});
    struct Caso {
        const char* nome;
        std::function<void(Conversation&)> mudar;
        QList<ContentPart> anexos;
        QString texto;
    };
    // The spaces matter: " sinapse " must still be recognised as the companion, and an id made of
    // two spaces must count as none.
    const QList<Caso> casos = {
        {"an image attached", {}, {imagem}, u"sim"_s},
        {"a plan part", {}, {plano}, u"sim"_s},
        {"a conversation that does not sync", [](Conversation& x) { x.sincroniza = false; }, {}, u"sim"_s},
        {"a companion's conversation", [](Conversation& x) { x.origem = u" sinapse "_s; }, {}, u"sim"_s},
        {"no server id", [](Conversation& x) { x.remoteId = u"  "_s; }, {}, u"sim"_s},
        {"blank words", {}, {}, u"   "_s},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Conversation x = c;
        // Calling an empty std::function throws, so the cases that vary only the words or the
        // attachments skip this step.
        if (k.mudar) k.mudar(x);
        estado().ajustes().definirEncaminhamentoParaTeste(
            c.id, EncaminhamentoDoAviso{u"velho"_s, true, true, false, {}});
        EXPECT_FALSE(aguardar(estado().ajustes().entregarAoAgenteDaVps(x, k.texto, k.anexos, u"m1"_s)));
        // The last forwarding's record is forgotten all the same.
        EXPECT_FALSE(registro());
    }
    // Without a provider carrying account sync nothing is sent either.
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.zuSync = false; });
    EXPECT_FALSE(entregar(u"sim"_s));
    // The return value alone proves nothing here, because a successful forward also returns false.
    // Counting requests once at the end covers the six cases and the last call together.
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(AvisoDoAgente, AFailedForwardIsLoggedAndAnActionRequestIsRecordedAsNotForwarded) {
    servidor.roteirizar("POST", kRota, apoio::Roteiro::json(500, R"({"error":"falhou"})"));
    EXPECT_FALSE(entregar(u"qual o status da tarefa?"_s));
    // A question that could not be forwarded leaves no record, while the action "aprova" below
    // does leave one, which says that it was not forwarded.
    EXPECT_FALSE(registro());
    EXPECT_FALSE(entregar(u"aprova"_s));
    ASSERT_TRUE(registro());
    // The failed answer named no agent, so the name comes from the conversation's origin.
    EXPECT_EQ(registro()->agente, u"Atlas"_s);
    EXPECT_FALSE(registro()->encaminhado);
    EXPECT_TRUE(registro()->pedidoDeAcao);
    EXPECT_FALSE(registro()->semAplicador);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[1].startsWith(u"[aviso] encaminhamento recusado: "_s)) << linhas[1].toStdString();

    // A server that holds its answer back: after 6 s of the system clock the model answers.
    linhas.clear();
    apoio::Roteiro lento = apoio::Roteiro::json(200, R"({"encaminhado":true})");
    lento.segurarCabecaMs = 60'000;
    servidor.roteirizar("POST", kRota, lento);
    // The optional tells a call that is still waiting, with no value, from one that has answered
    // false.
    std::optional<bool> fim;
    auto corpo = [this, &fim]() -> QCoro::Task<> {
        fim = co_await estado().ajustes().entregarAoAgenteDaVps(c, u"pode seguir"_s, {}, u"m2"_s);
    };
    auto entrega = corpo();
    // The two failures above already reached this route, so the third request is the slow one.
    ate([&] { return servidor.pedidosEm(kRota).size() == 3; });
    avancar(5'999);
    girar();
    EXPECT_FALSE(fim);
    avancar(1);
    ate([&] { return fim.has_value(); });
    EXPECT_FALSE(*fim);
    ASSERT_EQ(linhas.size(), 1);
    // Silence is logged differently from an error status: the 500 above gave "encaminhamento
    // recusado", the time limit gives "servidor indisponível".
    EXPECT_TRUE(linhas[0].startsWith(u"[aviso] servidor indisponível; o modelo responde: "_s));
    ASSERT_TRUE(registro());
    EXPECT_FALSE(registro()->encaminhado);
    EXPECT_TRUE(registro()->pedidoDeAcao);
    avancar(60'000);
    girar();
}

TEST_F(AvisoDoAgente, AServerWithoutTheForwardRouteAnswersTheOlderWay) {
    servidor.roteirizar("POST", kRota, apoio::Roteiro::json(404, R"({"error":"not found"})"));
    // Not attended: the model answers.
    servidor.roteirizar("POST", u"/zu/conversations/r1/aviso-resposta"_s,
                        apoio::Roteiro::json(200, R"({"atendido":"true"})"));
    // The 404 sends the words on to aviso-resposta. There "atendido" is the string "true", not the
    // boolean, so it does not count and the model answers.
    EXPECT_FALSE(entregar(u"sim"_s));
    // The older route gets the text alone, without the class or the message id.
    EXPECT_EQ(
        json::compacto(json::ler(servidor.pedidosEm(u"/zu/conversations/r1/aviso-resposta"_s)[0].corpo)),
        R"({"texto":"sim"})");

    // Attended: the conversation becomes the server's version and no turn runs.
    estado().conversaAberta().mudarAtual(c);
    // A 405 leads to the older route just as the 404 did.
    servidor.roteirizar("POST", kRota, apoio::Roteiro::json(405, "{}"));
    servidor.roteirizar(
        "POST", u"/zu/conversations/r1/aviso-resposta"_s,
        apoio::Roteiro::json(200, R"({"atendido":true,"conversation":{"id":"r1","title":"Publicação aprovada",
            "origem":"Atlas","revision":3,"created_at":1700000000,"updated_at":1700000100,"messages":[
            {"id":"s1","role":"assistant","content":"Aviso: versão pronta","created_at":1700000000},
            {"id":"s2","role":"user","content":"sim","created_at":1700000050},
            {"id":"s3","role":"assistant","content":"Publicado.","created_at":1700000100}]}})"));
    EXPECT_TRUE(entregar(u"sim"_s));
    // The lookup uses the local id: the server's conversation "r1" is written over the row "c1",
    // not added beside it.
    const auto guardada = aguardar(servicos::db().getConversation(c.id));
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->title, u"Publicação aprovada"_s);
    QStringList textos;
    for (const Message& m : aguardar(servicos::db().listMessages(c.id)))
        textos << m.text();
    EXPECT_TRUE(textos.contains(u"Publicado."_s)) << textos.join(u" | ").toStdString();
    ASSERT_TRUE(estado().conversaAberta().atual());
    EXPECT_EQ(estado().conversaAberta().atual()->title, u"Publicação aprovada"_s);
    EXPECT_FALSE(registro());

    // The older route failing too: logged, and the model answers.
    servidor.roteirizar("POST", u"/zu/conversations/r1/aviso-resposta"_s, apoio::Roteiro::json(502, "{}"));
    // The first route still answers 405, so this call reaches the older one, which now fails with
    // 502.
    EXPECT_FALSE(entregar(u"sim"_s));
    ASSERT_FALSE(linhas.isEmpty());
    EXPECT_TRUE(linhas.last().startsWith(u"[aviso] agente da VPS indisponível; segue o modelo: "_s));
}

} // namespace
