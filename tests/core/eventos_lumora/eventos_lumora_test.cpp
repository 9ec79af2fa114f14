/*
 * Drives the event bus through its public calls and checks what listeners, hooks and the emitter
 * each get back. A case registers executors by action type and hooks by id, emits an event in a
 * zone, and compares the outcomes with counters and lists that its lambdas fill by reference. The
 * coroutine from an emission is either run to its end at once or held while the case moves the
 * manual clock, which decides both the time stamp and the 30 s limit. The sanitising of details is
 * also checked directly, without a bus.
 */
#include "core/eventos_lumora/eventos_lumora.h"

#include "apoio/formas_de_segredo.h"
#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/texto/redator.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// The bus is a member, so it is built before SetUp installs the manual clock and destroyed after
// TearDown removes it.
class Barramento : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    // Each case's own bus: an action that runs on past its limit holds copies of what it runs,
    // never the bus.
    EventosLumora bus;
    // Sets just the id, the kinds and the action. Conversation, project and the enabled flag keep
    // the defaults of HookLumora, which the matching case relies on to mean any conversation, any
    // project, and switched on.
    static HookLumora hook(const QString& id, QList<TipoEventoLumora> eventos,
                           TipoAcaoHookLumora acao = TipoAcaoHookLumora::notificacao) {
        HookLumora h;
        h.id = id;
        h.eventos = std::move(eventos);
        h.acao = acao;
        return h;
    }
    // The default conversation is c1, which no hook here is bound to, so a hook bound to c2 stays
    // silent unless the case asks for c2.
    static EventoLumora evento(TipoEventoLumora tipo, const QString& conversa = u"c1"_s,
                               const QString& projeto = {}) {
        EventoLumora e;
        e.tipo = tipo;
        e.conversaId = conversa;
        e.projetoId = projeto;
        return e;
    }
};

TEST_F(Barramento, PlanModeSilencesListenersAndHooks) {
    int ouvidos = 0;
    int rodados = 0;
    // Declared after the counters, so it is destroyed before them. That drops the connection while
    // the references in the lambda are still valid, as the bus outlives the test body.
    QObject contexto;
    QObject::connect(&bus, &EventosLumora::emitido, &contexto, [&] { ++ouvidos; });
    bus.registrarExecutor(TipoAcaoHookLumora::notificacao, [&](HookLumora, EventoLumora) -> QCoro::Task<> {
        ++rodados;
        co_return;
    });
    bus.registrarHook(hook(u"aviso"_s, {TipoEventoLumora::promptEnviado}));

    // Plan mode gives an empty list of outcomes, not a list of failed ones.
    EXPECT_TRUE(aguardar(bus.emitir(Zona{}.comModoPlano(true), evento(TipoEventoLumora::promptEnviado))).isEmpty());
    EXPECT_EQ(ouvidos, 0);
    EXPECT_EQ(rodados, 0);

    // The same listener and hook now answer, so the zeros above come from the mode of the zone and
    // not from a missing connection or registration.
    const auto resultados = aguardar(bus.emitir(Zona{}, evento(TipoEventoLumora::promptEnviado)));
    ASSERT_EQ(resultados.size(), 1);
    EXPECT_TRUE(resultados[0].concluido);
    EXPECT_EQ(ouvidos, 1);
    EXPECT_EQ(rodados, 1);
}

TEST_F(Barramento, DetailsAreSanitisedOnceAndTheTimeIsStamped) {
    // Gives the stamp a millisecond part that is not zero, so the check of "quando" also covers
    // the last three digits.
    relogio::RelogioManual::atual()->avancar(123); // the test clock starts at 1,700,000,000,000 ms
    QList<EventoLumora> ouvidos;
    QObject contexto;
    QObject::connect(&bus, &EventosLumora::emitido, &contexto, [&](const EventoLumora& e) { ouvidos << e; });
    EventoLumora e = evento(TipoEventoLumora::antesFerramenta);
    // Keys are trimmed and lower-cased, so " Ferramenta " comes out as "ferramenta". Numbers,
    // booleans, null and short texts stay. Arrays, objects, the empty key, and the names "Prompt",
    // "codigo_saida", "meu_path" and "path_relativo" are dropped, whatever simple value they hold.
    e.dados = Json{{"Prompt", "segredo"},
                   {"codigo_saida", 1},
                   {" Ferramenta ", "ler_arquivo"},
                   {"lista", Json::array({1})},
                   {"tokens", 12},
                   {"meu_path", "/x"},
                   {"path_relativo", "/y"},
                   {"ok", true},
                   {"nada", nullptr},
                   {"", "vazia"},
                   {"exato", std::string(160, 'a')},
                   {"longo", std::string(161, 'b')},
                   {"mapa", Json::object()}};
    aguardar(bus.emitir(Zona{}, e));
    ASSERT_EQ(ouvidos.size(), 1);
    // The limit of 160 counts the text before the ellipsis: 160 letters pass untouched, while 161
    // become 160 letters plus "…".
    EXPECT_EQ(ouvidos[0].dados, Json({{"ferramenta", "ler_arquivo"},
                                      {"tokens", 12},
                                      {"ok", true},
                                      {"nada", nullptr},
                                      {"exato", std::string(160, 'a')},
                                      {"longo", std::string(160, 'b') + "…"}}));
    EXPECT_EQ(ouvidos[0].toJson()["quando"], "2023-11-14T22:13:20.123Z");

    // Only "ferramenta" stays of the four keys of a tool event.
    e.dados = Json{{"Prompt", "…"}, {"codigo_saida", 1}, {"ferramenta", "ler_arquivo"}, {"lista", Json::array({1})}};
    aguardar(bus.emitir(Zona{}, e));
    EXPECT_EQ(ouvidos[1].dados, Json({{"ferramenta", "ler_arquivo"}}));
}

// What a hook receives holds the one redactor's mark in place of every secret: one written
// in a detail's text (redacted before the text is cut) and the whole value of a detail named
// for a secret, whatever its shape.
TEST_F(Barramento, SecretsInDetailsCarryTheRedactorsMark) {
    // Taken from the redactor itself, so the expectation follows its mark if that changes. It is
    // UTF-16 there and is converted to compare with JSON text.
    const std::string marca = QString::fromUtf16(RedatorDeSegredos::kMarca).toStdString();
    for (const apoio::FormaDeSegredo& f : apoio::formasDeSegredo()) {
        SCOPED_TRACE(f.nome);
        // "comando" is not a name that marks a secret, so the redactor has to find the secret in
        // the text alone.
        const Json limpo = eventos_lumora::sanitizarDados(Json{{"comando", json::js(f.texto)}});
        // A dropped key yields an empty text here. That would pass the check that the secret is
        // gone, but fails the one that asks for the mark.
        const std::string texto = limpo.value("comando", std::string());
        EXPECT_EQ(texto.find(f.segredo.toStdString()), std::string::npos) << texto;
        EXPECT_NE(texto.find(marca), std::string::npos) << texto;
    }
    // Here the name decides: "Token", "api_key" and "DEPLOY_TOKEN" match after lower-casing, and a
    // number is replaced just like a text. The boolean in "senha_usada" and the count in "tokens"
    // must come through unchanged.
    const Json limpo = eventos_lumora::sanitizarDados(Json{{"Token", "curto"},
                                                           {"api_key", 12345},
                                                           {"DEPLOY_TOKEN", ""},
                                                           {"senha_usada", true},
                                                           {"tokens", 12},
                                                           {"longo", std::string(150, 'x') + " token=abcdefghijklmnop"}});
    EXPECT_EQ(limpo["token"], marca);
    EXPECT_EQ(limpo["api_key"], marca);
    EXPECT_EQ(limpo["deploy_token"], marca);
    EXPECT_EQ(limpo["senha_usada"], true);
    EXPECT_EQ(limpo["tokens"], 12);
    // 150 letters and " token=" put the secret at offset 157, so the cut at 160 falls inside it.
    // Cutting first would leave the redactor just "abc" to recognise.
    const std::string longo = limpo["longo"];
    EXPECT_EQ(longo.find("abcdefghijklmnop"), std::string::npos) << longo;
}

TEST_F(Barramento, HooksMatchByKindConversationAndProject) {
    QStringList rodados;
    bus.registrarExecutor(TipoAcaoHookLumora::notificacao, [&](HookLumora h, EventoLumora) -> QCoro::Task<> {
        rodados << h.id;
        co_return;
    });
    HookLumora qualquer = hook(u"qualquer"_s, {TipoEventoLumora::tarefaConcluida, TipoEventoLumora::teste});
    HookLumora daConversa = hook(u"da-conversa"_s, {TipoEventoLumora::tarefaConcluida});
    daConversa.conversaId = u"c2"_s;
    // The dot here and the hyphen in "da-conversa" are both accepted inside an id; a hyphen in
    // first place is refused in the registration case.
    HookLumora doProjeto = hook(u"do.projeto"_s, {TipoEventoLumora::tarefaConcluida});
    doProjeto.projetoId = u"p1"_s;
    HookLumora desligado = hook(u"desligado"_s, {TipoEventoLumora::tarefaConcluida});
    desligado.habilitado = false;
    for (const HookLumora& h : {qualquer, daConversa, doProjeto, desligado})
        bus.registrarHook(h);

    // Expected ids stand in registration order. A filter that is set must equal the value of the
    // event exactly, so project "P1" does not reach the hook bound to "p1", and a kind that no
    // hook lists gives an empty result.
    struct Caso {
        EventoLumora evento;
        QStringList esperados;
    } casos[] = {
        {evento(TipoEventoLumora::tarefaConcluida), {u"qualquer"_s}},
        {evento(TipoEventoLumora::tarefaConcluida, u"c2"_s), {u"qualquer"_s, u"da-conversa"_s}},
        {evento(TipoEventoLumora::tarefaConcluida, u"c2"_s, u"p1"_s),
         {u"qualquer"_s, u"da-conversa"_s, u"do.projeto"_s}},
        {evento(TipoEventoLumora::tarefaConcluida, u"c1"_s, u"P1"_s), {u"qualquer"_s}},
        {evento(TipoEventoLumora::teste, u"c2"_s, u"p1"_s), {u"qualquer"_s}},
        {evento(TipoEventoLumora::checkpoint, u"c2"_s, u"p1"_s), {}},
    };
    for (const Caso& c : casos) {
        // The executor keeps appending to this one list, so it must be emptied before the next
        // emission.
        rodados.clear();
        const auto resultados = aguardar(bus.emitir(Zona{}, c.evento));
        // One list records the order in which actions ran, the other the order of the outcomes;
        // both must be the same, with no entry for a hook that did not match.
        EXPECT_EQ(rodados, c.esperados);
        QStringList ids;
        for (const auto& r : resultados)
            ids << r.hookId;
        EXPECT_EQ(ids, c.esperados);
    }
    // Kind, conversation and project would all fit, so the switched-off flag alone makes the hook
    // refuse.
    EXPECT_FALSE(desligado.aceita(evento(TipoEventoLumora::tarefaConcluida)));
}

TEST_F(Barramento, RegistrationRefusesBadIdsTwinsAndHooksWithoutKinds) {
    // Turns a registration into a text, so success and refusal can be compared alike. A success is
    // a real one: the hook stays on the bus and counts in the size check below.
    const auto falha = [&](HookLumora h) -> std::string {
        try {
            bus.registrarHook(std::move(h));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(registrado)";
    };
    EXPECT_EQ(falha(hook(u"ok1"_s, {TipoEventoLumora::teste})), "(registrado)");
    // The rows also fix the order of the checks. "ab" without kinds reports the id, and "ok1"
    // without kinds reports the twin, so the id comes first, then the duplicate, then the empty
    // list of kinds.
    struct Caso {
        QString id;
        QList<TipoEventoLumora> eventos;
        std::string esperado;
    } casos[] = {
        {u"ab"_s, {TipoEventoLumora::teste}, "FormatException: ID de hook inválido."},
        {u"Maiusculo"_s, {TipoEventoLumora::teste}, "FormatException: ID de hook inválido."},
        {u"-traco"_s, {TipoEventoLumora::teste}, "FormatException: ID de hook inválido."},
        {QString(129, u'a'), {TipoEventoLumora::teste}, "FormatException: ID de hook inválido."},
        {u"ab"_s, {}, "FormatException: ID de hook inválido."},
        {u"ok1"_s, {}, "FormatException: Hook já registrado: ok1."},
        {u"vazio"_s, {}, "FormatException: Hook sem evento não pode ser registrado."},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(falha(hook(c.id, c.eventos)), c.esperado) << c.id.toStdString();
    // With the rows above this sets the length limits: 2 characters are refused, 3 ("ok1") pass,
    // 128 pass and 129 are refused.
    EXPECT_EQ(falha(hook(QString(128, u'a'), {TipoEventoLumora::teste})), "(registrado)");
    // Just "ok1" and the long id are there; the seven refusals left nothing behind.
    ASSERT_EQ(bus.hooks().size(), 2);
    bus.removerHook(u"ok1"_s);
    EXPECT_EQ(bus.hooks().size(), 1);
}

// Runs start together; a slow action gives a time-out outcome at 30 s and still finishes;
// a failing one and one without an executor become outcomes, never the emitter's error.
TEST_F(Barramento, OutcomesOfSlowFailingAndMissingExecutors) {
    bool lentaTerminou = false;
    int iniciadas = 0;
    bus.registrarExecutor(TipoAcaoHookLumora::shell, [&](HookLumora, EventoLumora) -> QCoro::Task<> {
        ++iniciadas;
        // Timer and trigger live in the coroutine's frame, so they survive the wait. The timer
        // runs 40 s, which is 10 s past the limit of the bus.
        relogio::Temporizador t;
        espera_com_prazo::Gatilho g;
        QObject::connect(&t, &relogio::Temporizador::disparou, &g, &espera_com_prazo::Gatilho::disparou);
        t.iniciar(40'000);
        co_await espera_com_prazo::proximo(g);
        lentaTerminou = true;
    });
    bus.registrarExecutor(TipoAcaoHookLumora::http, [&](HookLumora, EventoLumora) -> QCoro::Task<> {
        ++iniciadas;
        // The co_return after it is not reached, but it makes the lambda a coroutine, so the error
        // is stored in the task instead of leaving the call itself.
        throw std::runtime_error("HTTP 500");
        co_return;
    });
    bus.registrarHook(hook(u"lento"_s, {TipoEventoLumora::checkpoint}, TipoAcaoHookLumora::shell));
    bus.registrarHook(hook(u"falho"_s, {TipoEventoLumora::checkpoint}, TipoAcaoHookLumora::http));
    bus.registrarHook(hook(u"sem-executor"_s, {TipoEventoLumora::checkpoint}, TipoAcaoHookLumora::mcp));

    auto emissao = bus.emitir(Zona{}, evento(TipoEventoLumora::checkpoint));
    // Two, not three, as the mcp hook has no executor to start. The clock may move only after
    // this, when the 40 s timer is set.
    ASSERT_TRUE(apoio::girarAte([&] { return iniciadas == 2; }, 10'000));
    relogio::RelogioManual::atual()->avancar(29'999);
    // The slow run still holds the emitter.
    apoio::girarAte([] { return false; }, 50);
    // The 50 ms of event loop before this give an early time-out the chance to show itself. At
    // 29,999 ms none may.
    EXPECT_FALSE(emissao.isReady());
    relogio::RelogioManual::atual()->avancar(1);
    const auto resultados = aguardar(std::move(emissao));
    // Outcomes keep registration order, although the slow hook at index 0 is the last to be
    // settled.
    ASSERT_EQ(resultados.size(), 3);
    EXPECT_EQ(resultados[0].hookId, u"lento"_s);
    EXPECT_FALSE(resultados[0].concluido);
    EXPECT_TRUE(resultados[0].mensagem.contains(u"30 segundos"_s)) << resultados[0].mensagem.toStdString();
    EXPECT_FALSE(resultados[1].concluido);
    EXPECT_EQ(resultados[1].mensagem, u"HTTP 500"_s);
    EXPECT_FALSE(resultados[2].concluido);
    EXPECT_EQ(resultados[2].mensagem, u"Executor não disponível para mcp."_s);
    // The time-out ends the wait of the emitter, not the action.
    EXPECT_FALSE(lentaTerminou);
    // 29,999 + 1 + 10,000 reaches the 40,000 ms of the timer. The case must wait for that end,
    // because the action writes to a local variable of this test.
    relogio::RelogioManual::atual()->avancar(10'000);
    EXPECT_TRUE(apoio::girarAte([&] { return lentaTerminou; }, 10'000));
}

} // namespace
