/*
 * Checks what happens when a user rates an assistant's answer: the rating is saved in the
 * message's own parts, shown in the open conversation, and reported to a telemetry endpoint as
 * counts and labels. Tests store a conversation and an answer through the fixture, run the rating
 * or just its sending step, then compare the database copy, the in-memory list and the request
 * captured by the scripted server. Saving and sending are separate outcomes, so a rating must
 * survive a failed send. The sign-in, sync provider and key that the fixture provides are what let
 * a request go out, and tests that remove one must put it back.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/registros/execucao_tarefa.h"
#include "plataforma/plataforma.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

const QString kTelemetria = u"/zu/telemetry/coding"_s;
// Prefix of the line written when a send fails. Tests expecting silence filter on the shorter
// bracketed tag instead, so they also catch other messages carrying it.
const QString kTagDoEnvio = u"[avaliacao-resposta] envio agregado falhou: "_s;

// The label simply repeats the tool name; the tests here depend on how many actions there are and
// on their ok flags.
AcaoDaIa acao(const char* ferramenta, bool ok) {
    AcaoDaIa::Campos c;
    c.ferramenta = QString::fromUtf8(ferramenta);
    c.rotulo = c.ferramenta;
    c.ok = ok;
    return AcaoDaIa(std::move(c));
}

// Signed-in fixture whose telemetry route answers 200 by default. It also captures debug output,
// so a test can tell a silent skip from a failed send.
class Avaliacao : public EstadoComConta {
public:
    // The base setup runs first because the steps after it use the server and the app state.
    void SetUp() override {
        EstadoComConta::SetUp();
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
        servidor.roteirizar("POST", kTelemetria, apoio::Roteiro::json(200, "{}"));
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "eu@exemplo.com"));
    }
    void TearDown() override {
        // The installed callback captures this and appends to linhas, so it is replaced before the
        // fixture goes away.
        depuracao::desviarParaTeste({});
        EstadoComConta::TearDown();
    }

    // A stored conversation and one finished answer in it: three actions (one failed), a
    // proof with two checks and one failure, two engine switches, a previous "up".
    Message responder(const Conversation& c) {
        // The conversation is stored before the message that refers to it by id.
        aguardar(servicos::db().upsertConversation(c));
        const qint64 agora = app_state::nowMs();
        // The id derives from the conversation, so c1 gives m-c1 and a second call for the same
        // conversation writes that message again with its "up" rating restored. The feedback part
        // sits between the text and the metadata on purpose: a new rating moves it to the end,
        // which makes a rewrite visible in the part order.
        Message m(u"m-"_s + c.id, c.id, u"assistant"_s,
                  {ContentPart::text(u"resposta"_s), ContentPart::responseFeedback(u"up"_s, {}),
                   ContentPart::metadado(u"{\"tokens\":12}"_s, u"uso_contexto"_s)},
                  agora, agora);
        m.model = u"modelo-a"_s;
        m.status = u"failed"_s;
        m.acoes = {acao("ler", true), acao("editar", false), acao("rodar", true)};
        m.execucao = ExecucaoDaTarefa::fromJson(
            uR"({"etapa":"concluida","trocas_de_motor":[{"motivo":"a"},{"motivo":"b"}],
                 "comprovante":{"estado":"concluida","verificacoes":["t1","t2"],"falhas":["f1"]}})"_s);
        // The two counts add up to 3,000,000,000, more than a signed 32-bit integer holds, while
        // the event is expected to report 1,000,000,000. This exercises the upper limit on the
        // reported total.
        m.tokensIn = 2'000'000'000;
        m.tokensOut = 1'000'000'000;
        m.duracaoMs = 1234;
        aguardar(servicos::db().upsertMessage(m));
        return m;
    }

    // Reads the message back from storage, so assertions see what was saved and not the caller's
    // copy. If it is missing, the test is marked failed and the argument is returned so that the
    // caller can carry on.
    static Message guardada(const Message& m) {
        for (const Message& x : mensagensDe(m.conversationId))
            if (x.id == m.id) return x;
        ADD_FAILURE() << "message gone";
        return m;
    }
    // Keeps the order of the parts, which lets a comparison detect a moved part as well as an
    // added or lost one.
    static QStringList tipos(const Message& m) {
        QStringList t;
        for (const ContentPart& p : m.parts)
            t << p.type();
        return t;
    }
    // Requires exactly one captured request, so a duplicate send fails too. Tests that send more
    // than once must clear the captured requests in between. On a mismatch it returns an empty
    // object, and later lookups with a default fail as ordinary expectations.
    Json enviado() {
        const auto pedidos = servidor.pedidosEm(kTelemetria);
        if (pedidos.size() != 1) {
            ADD_FAILURE() << "requests: " << pedidos.size();
            return Json::object();
        }
        return json::ler(pedidos[0].corpo);
    }

    QStringList linhas;
};

TEST_F(Avaliacao, ADownRatingIsStoredShownAndSentAsTheAggregatedEvent) {
    const Conversation c = conversa(u"c1"_s);
    const Message m = responder(c);
    estado().conversaAberta().mudarAtual(c);
    estado().conversaAberta().mudarMensagens(QList<Message>{m});
    QSignalSpy mudou(&estado(), &AppState::mudou);

    // The reason is trimmed and lowercased before use: "  LOOPED " is stored and sent as "looped".
    // The answer's own status is "failed", which does not prevent rating it.
    EXPECT_TRUE(aguardar(estado().conversaAberta().avaliarResposta(m, u"down"_s, u"  LOOPED "_s)));

    const Message salva = guardada(m);
    // The old feedback part is removed and the new one appended, so there is still one, now after
    // the metadata.
    EXPECT_EQ(tipos(salva), (QStringList{u"text"_s, u"uso_contexto"_s, u"response_feedback"_s}));
    EXPECT_EQ(salva.avaliacaoResposta(), u"down"_s);
    EXPECT_EQ(salva.motivoAvaliacaoResposta(), u"looped"_s);
    EXPECT_EQ(salva.text(), u"resposta"_s);
    ASSERT_EQ(estado().conversaAberta().mensagens().size(), 1);
    EXPECT_EQ(estado().conversaAberta().mensagens()[0].avaliacaoResposta(), u"down"_s);
    EXPECT_GE(mudou.size(), 1);

    // The request is polled for, not assumed to have arrived by the time the rating call finishes.
    ate([&] { return !servidor.pedidosEm(kTelemetria).isEmpty(); });
    girar();
    const auto pedido = servidor.pedidosEm(kTelemetria).value(0);
    EXPECT_EQ(pedido.metodo, "POST");
    EXPECT_EQ(pedido.cabecalho("authorization"), "Bearer chave-1");
    // The counts come from responder: 3 actions give tools, 2 checks give tests, and 2 engine
    // switches give fallbacks. Failures is 2 because the one failed action is added to the one
    // failure in the proof. No previous_reason appears, since the earlier "up" had none.
    const Json esperado = {{"consent", true},
                           {"platform", json::js(plataforma::nome())},
                           {"version", json::js(registry::versaoDoApp())},
                           {"build", registry::buildDoApp()},
                           {"provider", "openai"},
                           {"model", "modelo-a"},
                           {"mode", "chat"},
                           {"status", "failed"},
                           {"tools", 3},
                           {"tests", 2},
                           {"failures", 2},
                           {"fallbacks", 2},
                           {"duration_ms", 1234},
                           {"turns", 0},
                           {"tokens", 1'000'000'000},
                           {"rating", "down"},
                           {"reason", "looped"},
                           {"previous_rating", "up"}};
    EXPECT_EQ(json::compacto(enviado()), json::compacto(esperado));
    EXPECT_TRUE(linhas.filter(u"[avaliacao-resposta]"_s).isEmpty()) << linhas.join(u'\n').toStdString();
}

TEST_F(Avaliacao, AnUpAfterADownDropsTheReasonAndSendsThePreviousOne) {
    Message m = responder(conversa(u"c1"_s));
    ASSERT_TRUE(aguardar(estado().conversaAberta().avaliarResposta(m, u"down"_s, u"tool_failed"_s)));
    ate([&] { return servidor.pedidosEm(kTelemetria).size() == 1; });
    girar();
    // Clears the first event so that enviado finds only the second.
    servidor.limparPedidos();

    // The local copy still carries the original "up"; reloading gives the next call a message
    // rated "down" with its reason.
    m = guardada(m);
    // A reason passed along with "up" is discarded, neither stored nor sent, while the reason of
    // the replaced "down" travels as previous_reason.
    EXPECT_TRUE(aguardar(estado().conversaAberta().avaliarResposta(m, u"up"_s, u"looped"_s)));
    const Message salva = guardada(m);
    EXPECT_EQ(tipos(salva).count(u"response_feedback"_s), 1);
    EXPECT_EQ(salva.avaliacaoResposta(), u"up"_s);
    EXPECT_EQ(salva.motivoAvaliacaoResposta(), QString());
    ate([&] { return !servidor.pedidosEm(kTelemetria).isEmpty(); });
    girar();
    const Json e = enviado();
    EXPECT_EQ(e.value("rating", ""), "up");
    EXPECT_FALSE(e.contains("reason"));
    EXPECT_EQ(e.value("previous_rating", ""), "down");
    EXPECT_EQ(e.value("previous_reason", ""), "tool_failed");
}

TEST_F(Avaliacao, RefusedRatingsChangeNothing) {
    // Each row breaks one condition: the role, the status, or the rating, which must match
    // exactly. Unlike the reason, a rating in capitals is not normalised.
    const struct {
        const char* nome;
        const char* papel;
        const char* status;
        const char* avaliacao;
    } casos[] = {
        {"a person's message", "user", "completed", "up"},
        {"an answer still streaming", "assistant", "streaming", "down"},
        {"an unknown rating", "assistant", "completed", "meh"},
        {"a rating in capitals", "assistant", "completed", "UP"},
        {"no rating", "assistant", "completed", ""},
    };
    const Conversation c = conversa(u"c1"_s);
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        Message m = responder(c);
        m.role = QString::fromUtf8(k.papel);
        m.status = QString::fromUtf8(k.status);
        // Saves the altered role and status as well, so the stored message and the one passed in
        // agree on why the rating is refused.
        aguardar(servicos::db().upsertMessage(m));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(QList<Message>{m});
        // Created after the list is set, so signals from that preparation are not counted.
        QSignalSpy mudou(&estado(), &AppState::mudou);

        EXPECT_FALSE(aguardar(
            estado().conversaAberta().avaliarResposta(m, QString::fromUtf8(k.avaliacao), u"looped"_s)));
        girar();
        const Message salva = guardada(m);
        EXPECT_EQ(salva.avaliacaoResposta(), u"up"_s);
        // The first row asks for the "up" already present, so the value alone would prove nothing
        // there. The unchanged part order does, because an accepted rating would have moved the
        // feedback to the end.
        EXPECT_EQ(tipos(salva), tipos(m));
        EXPECT_EQ(estado().conversaAberta().mensagens()[0].avaliacaoResposta(), u"up"_s);
        EXPECT_EQ(mudou.size(), 0);
    }
    EXPECT_TRUE(servidor.pedidosEm(kTelemetria).isEmpty());
}

TEST_F(Avaliacao, TheProviderLabelAndModeComeFromTheConversation) {
    ProviderProfile groq = perfil(u"p2"_s);
    // The surrounding spaces check that the preset is trimmed before it becomes the label.
    groq.presetId = u" groq "_s;
    ProviderProfile oficial = perfil(u"p3"_s);
    oficial.access = ProviderAccess::contaOficial;
    oficial.kind = ProviderKind::anthropic;
    acrescentarPerfis({groq, oficial});

    const struct {
        const char* nome;
        const char* provedor;
        bool codigo;
        bool zu;
        const char* rotulo;
        const char* modo;
    } casos[] = {
        {"the sync provider, plain chat", "p1", false, false, "openai", "chat"},
        {"a preset in code mode", "p2", true, false, "groq", "code"},
        {"an official account without runtime, ZU", "p3", false, true, "conta-anthropic", "zu"},
        {"a profile that is gone", "sumiu", true, false, "unknown", "code"},
    };
    int n = 0;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // A fresh id per row, c1 to c4, keeps each conversation and its answer apart from the
        // earlier ones.
        Conversation c = conversa(u"c"_s + QString::number(++n), QString::fromUtf8(k.provedor));
        c.codigo = k.codigo;
        c.zu = k.zu;
        const Message m = responder(c);
        servidor.limparPedidos();
        // Calls the sending step directly and waits for it, so the request can be read straight
        // away without polling.
        aguardar(estado().conversaAberta().sincronizarAvaliacaoResposta(m, u"up"_s, {}, {}, {}));
        const Json e = enviado();
        EXPECT_EQ(e.value("provider", ""), k.rotulo);
        EXPECT_EQ(e.value("mode", ""), k.modo);
    }
}

TEST_F(Avaliacao, ProviderLabels) {
    // Builds a profile from only the fields that decide the label, wrapped in an optional because
    // a missing profile is a valid input too.
    const auto perfilCom = [](ProviderAccess acesso, ProviderKind tipo, const char* runtime,
                              std::optional<QString> preset) {
        ProviderProfile p = perfil(u"x"_s);
        p.access = acesso;
        p.kind = tipo;
        p.runtimeId = QString::fromUtf8(runtime);
        p.presetId = std::move(preset);
        return std::optional<ProviderProfile>(p);
    };
    // Access is decided first. An official account gives "conta-" plus the trimmed runtime, or the
    // kind when the runtime is blank, and its preset is ignored: " codex " with preset "openai"
    // gives "conta-codex". API access uses the trimmed preset, or the kind when that is absent or
    // blank, and ignores the runtime.
    const struct {
        const char* nome;
        std::optional<ProviderProfile> perfil;
        const char* rotulo;
    } casos[] = {
        {"no profile", std::nullopt, "unknown"},
        {"official account with runtime",
         perfilCom(ProviderAccess::contaOficial, ProviderKind::openai, " codex ", u"openai"_s),
         "conta-codex"},
        {"official account without runtime",
         perfilCom(ProviderAccess::contaOficial, ProviderKind::gemini, "  ", {}), "conta-gemini"},
        {"api with a preset", perfilCom(ProviderAccess::api, ProviderKind::openai, "r", u" deepseek "_s),
         "deepseek"},
        {"api with a blank preset", perfilCom(ProviderAccess::api, ProviderKind::anthropic, "", u"  "_s),
         "anthropic"},
        {"api without a preset", perfilCom(ProviderAccess::api, ProviderKind::gemini, "", {}), "gemini"},
    };
    for (const auto& k : casos)
        EXPECT_EQ(ConversaAberta::rotuloDoProvedorParaAvaliacao(k.perfil), QString::fromUtf8(k.rotulo))
            << k.nome;
}

TEST_F(Avaliacao, WithoutAccountSyncProviderOrKeyNothingIsSent) {
    // Each row takes away just one of the three requirements, so a request would point to that
    // missing check.
    const struct {
        const char* nome;
        bool conta;
        bool sync;
        bool chave;
    } casos[] = {
        {"signed out", false, true, true},
        {"no sync provider", true, false, true},
        {"no key", true, true, false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        if (!k.conta) estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.zuSync = k.sync; });
        if (!k.chave) cofre->itens.remove(u"apikey_p1"_s);
        const Message m = responder(conversa(u"c1"_s));
        aguardar(estado().conversaAberta().sincronizarAvaliacaoResposta(m, u"down"_s, {}, u"unclear"_s, {}));
        // Restores all three requirements, so the next row starts complete and lacks only its own.
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "eu@exemplo.com"));
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.zuSync = true; });
        cofre->itens.insert(u"apikey_p1"_s, u"chave-1"_s);
    }
    EXPECT_TRUE(servidor.pedidosEm(kTelemetria).isEmpty());
    // Skipping is silent: a missing requirement is not logged as a failed send.
    EXPECT_TRUE(linhas.filter(u"[avaliacao-resposta]"_s).isEmpty());
}

TEST_F(Avaliacao, AFailedSendIsOnlyWrittenToTheDebugOutput) {
    // Scripts the route again with a server error in place of the fixture's success reply.
    servidor.roteirizar("POST", kTelemetria, apoio::Roteiro::json(500, R"({"error":"fora do ar"})"));
    const Message m = responder(conversa(u"c1"_s));
    // Still true, because the result reflects the saved rating and not the delivery.
    EXPECT_TRUE(aguardar(estado().conversaAberta().avaliarResposta(m, u"down"_s, u"offensive"_s)));
    ate([&] { return !linhas.filter(kTagDoEnvio).isEmpty(); });
    const QStringList falhas = linhas.filter(kTagDoEnvio);
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].startsWith(kTagDoEnvio)) << falhas[0].toStdString();
    // The line must be longer than its prefix, meaning some detail of the failure follows it.
    EXPECT_GT(falhas[0].size(), kTagDoEnvio.size());
    // A single request shows that the failed send had not been repeated by this point.
    EXPECT_EQ(servidor.pedidosEm(kTelemetria).size(), 1);
    EXPECT_EQ(guardada(m).avaliacaoResposta(), u"down"_s);
    EXPECT_EQ(guardada(m).motivoAvaliacaoResposta(), u"offensive"_s);
}

} // namespace
