// The attendant's state against the account server's stand-in: its events, the mode in force
// in a conversation, its reloads (one after a burst of changes, the latest when two overlap)
// and its writes, each request checked on the stand-in (method, path, body) and the state
// changed only after the server accepted it.

#include "apoio/conta_simulada.h"
#include "apoio/tarefa.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/mensagens_apoio.h"
#include "mensagens/registros_mensagens.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using mensagens_teste::contaWhats;

namespace {

class EstadoDoAtendente : public mensagens_teste::MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"dono"_s)});
    }
    static AtendenteEstado& at() { return atendente(); }
    static SessaoDeMensagens sessao() { return MensagensApi::capturarSessao(); }
    // Goes through a real load instead of setting fields, so the answer is read by the same code
    // as a reload after a write. Whatever is put in servidor.mensagens.atendente stays there for
    // the next GET.
    void carregar(const Json& resposta) {
        servidor.mensagens.atendente = resposta;
        aguardar(at().carregar(sessao()));
    }
    // The path is matched decoded and without the account prefix: "/atendente/conta/whatsapp:1"
    // finds a request sent to ".../conta/whatsapp%3A1". A test that cares about the encoding must
    // look at alvo as well.
    QList<apoio::PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const {
        return servidor.mensagens.pedidos(metodo, caminho);
    }
    // The failure's text, or "(sem falha)".
    template <typename T> static QString falha(QCoro::Task<T>&& t) {
        // aguardar rethrows what the task threw. Something not derived from std::exception passes
        // through here and fails the test by itself.
        try {
            aguardar(std::move(t));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        // Callers compare against this exact text to learn that nothing was thrown, so both sides
        // must change together.
        return u"(sem falha)"_s;
    }
};

// Builds an event for the one conversation these tests use, whatsapp:1 and c1. With t "estado" and
// resto {"estado": "ia", "spam": true} the result has five keys: t, conta, conversa, estado and
// spam.
Json ev(const char* t, Json resto = Json::object()) {
    Json e{{"t", t}, {"conta", "whatsapp:1"}, {"conversa", "c1"}};
    // Keys of resto are written last, so a resto with its own "conta" or "conversa" would replace
    // the fixed one.
    for (auto it = resto.begin(); it != resto.end(); ++it)
        e[it.key()] = *it;
    return e;
}

// Checks one event at a time against a state prepared by at most one earlier event. The mode, the
// hand-over mark, the labels and the number of notices are all compared, so a case also shows what
// its event leaves alone.
TEST_F(EstadoDoAtendente, EventsSetTheModeTheHandOverAndTheLabelsAndNotifyOnceEach) {
    struct Caso {
        const char* nome;
        Json antes; // applied first, not counted
        Json evento;
        QString modo;
        std::optional<QString> motivo; // the hand-over mark's reason, none without one
        QStringList etiquetas;
        int avisos;
    };
    // In motivo, an empty string and nullopt differ: the first is a mark without a reason, the
    // second is no mark at all. The state "aberta" keeps the mark "midia" and sets the two labels,
    // while "ia" and "pessoa" remove the mark. Spam turns "ia" from "automatico" into "desligado".
    const QList<Caso> casos{
        {"ia and spam end switched off",
         ev("precisa_humano", {{"motivo", "nao_sei"}}),
         ev("estado", {{"estado", "ia"}, {"spam", true}}),
         u"desligado"_s,
         std::nullopt,
         {},
         1},
        {"ia hands back to the AI",
         ev("precisa_humano"),
         ev("estado", {{"estado", "ia"}}),
         u"automatico"_s,
         std::nullopt,
         {},
         1},
        {"a person took it",
         ev("precisa_humano"),
         ev("estado", {{"estado", "pessoa"}}),
         u"desligado"_s,
         std::nullopt,
         {},
         1},
        {"another state changes only labels",
         ev("precisa_humano", {{"motivo", "midia"}}),
         ev("estado", {{"estado", "aberta"}, {"etiquetas", {"vip", "novo"}}}),
         u"padrao"_s,
         u"midia"_s,
         {u"vip"_s, u"novo"_s},
         1},
        {"a hand-over without a reason", Json(), ev("precisa_humano"), u"padrao"_s, u""_s, {}, 1},
        {"resolved", ev("precisa_humano"), ev("precisa_resolvido"), u"padrao"_s, std::nullopt, {}, 1},
        {"an unknown kind",
         ev("precisa_humano", {{"motivo", "cota"}}),
         ev("meta", {{"estado", "ia"}}),
         u"padrao"_s,
         u"cota"_s,
         {},
         0},
        {"a change reloads later, silently", Json(), ev("atendente_mudou"), u"padrao"_s, std::nullopt, {}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one state object. Without this the labels "vip" and "novo" of the fourth
        // case would still be there in the fifth, which expects none.
        at().limpar();
        if (!c.antes.is_null()) at().aplicarEvento(c.antes);
        // Created after the preparing event, so that event's own notice is not in the count.
        QSignalSpy avisos(&at(), &AtendenteEstado::mudou);
        at().aplicarEvento(c.evento);
        EXPECT_EQ(avisos.size(), c.avisos);
        EXPECT_EQ(at().modoDaConversa(u"whatsapp:1"_s, u"c1"_s), c.modo);
        EXPECT_EQ(at().etiquetas(u"whatsapp:1"_s, u"c1"_s), c.etiquetas);
        const auto precisa = at().precisa(u"whatsapp:1"_s, u"c1"_s);
        // Has to be an ASSERT: the next line dereferences the mark, and a missing one must stop
        // the test first.
        ASSERT_EQ(precisa.has_value(), c.motivo.has_value());
        if (c.motivo) EXPECT_EQ(registros_mensagens::textoDe(*precisa, "motivo"), *c.motivo);
    }
    // A hand-over's reason as the screens show it.
    at().limpar();
    // The event's ts is kept under the name "em", and a missing reason is stored as an empty text,
    // not left out.
    at().aplicarEvento(ev("precisa_humano", {{"ts", 17}}));
    EXPECT_EQ(*at().precisa(u"whatsapp:1"_s, u"c1"_s), (Json{{"motivo", ""}, {"em", 17}}));
    EXPECT_EQ(atendente_estado::rotuloDoMotivo(u""_s), u"Precisa de você");
    EXPECT_EQ(atendente_estado::rotuloDoMotivo(u"ritmo"_s), u"Muitas mensagens de uma vez: a IA pausou");
    // A mode the table does not know is shown as switched off, never as something that would
    // answer by itself.
    EXPECT_EQ(atendente_estado::rotuloDoModo(u"qualquer"_s), u"Desligado");
    EXPECT_EQ(atendente_estado::rotuloDoModo(u"padrao"_s), u"Padrão da caixa");
}

// The first member of ModoEfetivo is true when a mode taken from the inbox or a default comes with
// scope rules in force, the second is the mode, the third is true when a hand-over silences the
// conversation. A mode that ends up "desligado" reports no rules, even with a scope beside it.
TEST_F(EstadoDoAtendente, TheModeInForceFollowsTheHandOverTheConversationAndItsInbox) {
    const Json horario{
        {"horario", {{"ligado", true}, {"dias", {0, 1}}, {"inicio", "09:00"}, {"fim", "18:00"}}}};
    struct Caso {
        const char* nome;
        Json contas;
        Json padrao; // null: none
        ModoEfetivo esperado;
    };
    // An inbox with no config of its own falls back by role. Not listed, or with the role "dono",
    // it takes the person's default. With "responder" it takes padrao_da_dona, and lacking that it
    // is switched off: the person's own "automatico" must not leak into someone else's inbox. A
    // scope counts as a rule by its content, so {"conversas": "todas"} and office hours with
    // ligado false give false.
    const QList<Caso> casos{
        {"own automatic with office hours only",
         Json{{"whatsapp:1", {{"config", {{"modo", "automatico"}, {"escopo", horario}}}}}},
         Json(),
         {true, u"automatico"_s, false}},
        {"own switched off with the same scope",
         Json{{"whatsapp:1", {{"config", {{"modo", "desligado"}, {"escopo", horario}}}}}},
         Json(),
         {false, u"desligado"_s, false}},
        {"own without rules",
         Json{{"whatsapp:1", {{"config", {{"modo", "sugerir"}, {"escopo", {{"conversas", "todas"}}}}}}}},
         Json(),
         {false, u"sugerir"_s, false}},
        {"office hours switched off are no rule",
         Json{{"whatsapp:1",
               {{"config", {{"modo", "automatico"}, {"escopo", {{"horario", {{"ligado", false}}}}}}}}}},
         Json(),
         {false, u"automatico"_s, false}},
        {"not listed: the person's default",
         Json::object(),
         Json{{"modo", "sugerir"}, {"escopo", {{"canais", {"whatsapp"}}}}},
         {true, u"sugerir"_s, false}},
        {"owned without its own: the default",
         Json{{"whatsapp:1", {{"papel", "dono"}}}},
         Json{{"modo", "automatico"}},
         {false, u"automatico"_s, false}},
        {"shared: the owner's default",
         Json{{"whatsapp:1",
               {{"papel", "responder"},
                {"padrao_da_dona", {{"modo", "sugerir"}, {"escopo", {{"so_novos", true}}}}}}}},
         Json{{"modo", "automatico"}},
         {true, u"sugerir"_s, false}},
        {"shared without the owner's default",
         Json{{"whatsapp:1", {{"papel", "responder"}}}},
         Json{{"modo", "automatico"}},
         {false, u"desligado"_s, false}},
        {"a configuration without a mode",
         Json{{"whatsapp:1", {{"config", {{"escopo", horario}}}}}},
         Json(),
         {false, u"desligado"_s, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The key "padrao" is left out when a case has none, instead of being sent as null.
        Json resposta{{"agentes", Json::array()}, {"contas", c.contas}};
        if (!c.padrao.is_null()) resposta["padrao"] = c.padrao;
        // No limpar() is needed between cases, because a load replaces the records of the one
        // before.
        carregar(resposta);
        EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c1"_s), c.esperado);
    }
    // A conversation's own mode ignores the inbox's rules; a hand-over silences every mode.
    Json conversas = Json::object();
    conversas["whatsapp:1"]["c1"] = Json{{"modo", "sugerir"}};
    // Holds a mark and a mode at once to show which one wins: the mark, giving "desligado" with
    // the third member true.
    conversas["whatsapp:1"]["c2"] = Json{{"precisa", Json{{"motivo", "erro"}}}, {"modo", "automatico"}};
    Json contas = Json::object();
    contas["whatsapp:1"]["config"] = Json{{"modo", "automatico"}, {"escopo", horario}};
    carregar(Json{{"contas", contas}, {"conversas", conversas}});
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c1"_s), (ModoEfetivo{false, u"sugerir"_s, false}));
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c2"_s), (ModoEfetivo{false, u"desligado"_s, true}));
    // c3 has no record, so it takes the inbox's "automatico" together with its office hours.
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c3"_s), (ModoEfetivo{true, u"automatico"_s, false}));
    // A reload whose answer lacks a record drops it, its hand-over with it.
    carregar(Json{{"contas", {{"whatsapp:1", {{"config", {{"modo", "automatico"}}}}}}}});
    // The new configuration has no scope either, so the first member is now false where c3 had
    // true.
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c2"_s), (ModoEfetivo{false, u"automatico"_s, false}));
}

// Runs the writes in the order a person would: take over, hand back, set a mode, return to the
// default, label. Each step is read back through the reload that follows it, and the last one is
// refused.
TEST_F(EstadoDoAtendente, TakingOverHandingBackAndTheModeGoToTheEncodedConversation) {
    carregar(
        Json{{"contas",
              {{"whatsapp:1", {{"config", {{"modo", "automatico"}, {"escopo", {{"so_novos", true}}}}}}}}}});
    // The slash and the space make the encoding visible. Sent as it stands, the slash would split
    // the id into two path segments and the request would address another conversation.
    const QString conversa = u"a/b c"_s;
    aguardar(at().assumir(sessao(), u"whatsapp:1"_s, conversa));
    const auto assumir = pedidos("POST", u"/atendente/conta/whatsapp:1/conversa/a/b c/assumir"_s);
    ASSERT_EQ(assumir.size(), 1);
    // The decoded lookup above would also match an unencoded slash, so this raw target is what
    // proves that the id travelled as one segment.
    EXPECT_EQ(assumir[0].alvo, "/v1/zu/mensagens/atendente/conta/whatsapp%3A1/conversa/a%2Fb%20c/assumir");
    EXPECT_TRUE(assumir[0].corpo.isEmpty());
    // The reload after the write reads what the server kept: the person's take-over.
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, conversa), (ModoEfetivo{false, u"desligado"_s, true}));
    EXPECT_EQ(atendente_estado::rotuloDoMotivo(
                  registros_mensagens::textoDe(*at().precisa(u"whatsapp:1"_s, conversa), "motivo")),
              u"Alguém da equipe assumiu");
    aguardar(at().devolver(sessao(), u"whatsapp:1"_s, conversa));
    // With the mark gone the inbox's "automatico" applies again, its so_novos rule included, hence
    // true in the first member.
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, conversa), (ModoEfetivo{true, u"automatico"_s, false}));

    // definirModo returns the notice the server sends along with a saved mode. Once the text is
    // cleared below, the same call returns nullopt, not an empty string.
    servidor.mensagens.avisoDoModo = u"Modo salvo"_s;
    EXPECT_EQ(aguardar(at().definirModo(sessao(), u"whatsapp:1"_s, conversa, u"sugerir"_s)),
              std::optional<QString>(u"Modo salvo"_s));
    const auto modo = pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/a/b c/modo"_s);
    ASSERT_EQ(modo.size(), 1);
    EXPECT_EQ(json::ler(modo[0].corpo), (Json{{"modo", "sugerir"}}));
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, conversa), (ModoEfetivo{false, u"sugerir"_s, false}));
    servidor.mensagens.avisoDoModo.clear();
    EXPECT_EQ(aguardar(at().definirModo(sessao(), u"whatsapp:1"_s, conversa, u"padrao"_s)), std::nullopt);
    // Choosing "padrao" takes the conversation's own mode away, so it follows the inbox again.
    EXPECT_EQ(at().modoDaConversa(u"whatsapp:1"_s, conversa), u"padrao");

    // The first label goes in with spaces around it and is read back without them, in the order
    // given.
    aguardar(at().etiquetar(sessao(), u"whatsapp:1"_s, conversa, {u" vip "_s, u"novo"_s}));
    EXPECT_EQ(at().etiquetas(u"whatsapp:1"_s, conversa), (QStringList{u"vip"_s, u"novo"_s}));

    // A refused write changes nothing here and reaches the caller.
    servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)});
    // Counts from here, after the earlier successful writes. Zero notices rules out a change made
    // ahead of the answer and undone later, which the final state alone would not reveal.
    QSignalSpy avisos(&at(), &AtendenteEstado::mudou);
    EXPECT_NE(falha(at().assumir(sessao(), u"whatsapp:1"_s, conversa)), u"(sem falha)");
    EXPECT_FALSE(at().precisa(u"whatsapp:1"_s, conversa));
    EXPECT_EQ(avisos.size(), 0);
}

// Each event restarts the wait. They fall at 0, 100 and 200 ms, so the reload is due at 600 ms.
// The check at 599 ms would find a request if the first event's wait had simply run out at 400 ms.
TEST_F(EstadoDoAtendente, ABurstOfChangesReloadsOnce400MsAfterTheLast) {
    servidor.mensagens.atendente = Json{{"agentes", Json::array()}};
    for (int i = 0; i < 3; ++i) {
        // The first event opens the burst, so nothing is waited before it.
        if (i) avancar(100, 100);
        at().aplicarEvento(ev("atendente_mudou"));
    }
    avancar(399, 399);
    EXPECT_TRUE(pedidos("GET", u"/atendente"_s).isEmpty());
    avancar(1, 1);
    // The due reload is still asynchronous; its answer has to arrive before the requests can be
    // counted.
    ASSERT_TRUE(apoio::girarAte([&] { return at().carregado(); }, 20'000));
    // Leaves room for a second, unwanted reload to show up before the count.
    girar(50);
    EXPECT_EQ(pedidos("GET", u"/atendente"_s).size(), 1);
}

TEST_F(EstadoDoAtendente, OfTwoOverlappingLoadsTheLatestStartedWinsAndAMalformedAnswerChangesNothing) {
    // The scripting calls take the full path with the account prefix, unlike pedidos(), which
    // takes it without.
    const QString rota = apoio::MensagensDaConta::prefixo() + u"/atendente"_s;
    apoio::Roteiro lenta = apoio::Roteiro::json(200, json::bytes(Json{{"agentes", {{{"id", "velho"}}}}}));
    // Holds back the first answer so that it arrives after the second one.
    lenta.segurarCabecaMs = 1'000;
    // The answers are handed out in request order: the first GET gets the slow "velho", the second
    // gets "novo".
    servidor.servidor.roteirizarEmSequencia(
        "GET", rota, {lenta, apoio::Roteiro::json(200, json::bytes(Json{{"agentes", {{{"id", "novo"}}}}}))});
    // Started but not awaited, so its request is already out when the second load begins. The task
    // is kept in order to be awaited further down.
    auto primeira = at().carregar(sessao());
    aguardar(at().carregar(sessao()));
    ASSERT_EQ(at().agentes().size(), 1);
    EXPECT_EQ(registros_mensagens::textoDe(at().agentes()[0], "id"), u"novo");
    // Goes past the 1'000 ms for which the older answer is held.
    avancar(1'200, 200);
    // Lets the older load run to its end. Without this wait the last check could pass merely
    // because "velho" had not arrived yet.
    aguardar(std::move(primeira));
    EXPECT_EQ(registros_mensagens::textoDe(at().agentes()[0], "id"), u"novo");

    // One answer for each top-level key, with the wrong type in it. These loads finish without
    // throwing: an exception would leave aguardar and fail the test.
    for (const Json& malformada :
         {Json{{"agentes", "x"}}, Json{{"contas", {1, 2}}}, Json{{"padrao", 3}}, Json{{"conversas", "c"}}}) {
        SCOPED_TRACE(malformada.dump());
        servidor.servidor.roteirizar("GET", rota, apoio::Roteiro::json(200, json::bytes(malformada)));
        QSignalSpy avisos(&at(), &AtendenteEstado::mudou);
        aguardar(at().carregar(sessao()));
        EXPECT_EQ(avisos.size(), 0);
        EXPECT_EQ(at().agentes().size(), 1);
    }
}

TEST_F(EstadoDoAtendente, InboxDefaultAndAgentWritesGoOutWholeAndReloadWhatTheServerKept) {
    // The 7 is not an object and is skipped, which leaves one connector.
    carregar(Json{{"agentes", Json::array()}, {"conectores", {{{"slug", "agenda"}, {"nome", "Agenda"}}, 7}}});
    ASSERT_EQ(at().conectores().size(), 1);
    // The scope excludes c9 from the inbox's mode. Such a list counts as a rule, so modoEfetivo
    // for c1 has true in its first member.
    const Json config{
        {"modo", "sugerir"}, {"agente", ""}, {"escopo", {{"conversas", "exceto"}, {"lista", {"c9"}}}}};
    aguardar(at().configurarCaixa(sessao(), u"whatsapp:1"_s, config));
    ASSERT_EQ(pedidos("PUT", u"/atendente/conta/whatsapp:1"_s).size(), 1);
    EXPECT_EQ(json::ler(pedidos("PUT", u"/atendente/conta/whatsapp:1"_s)[0].corpo), config);
    EXPECT_EQ(at().configDaCaixa(u"whatsapp:1"_s), std::optional<Json>(config));
    EXPECT_EQ(at().modoEfetivo(u"whatsapp:1"_s, u"c1"_s), (ModoEfetivo{true, u"sugerir"_s, false}));
    aguardar(at().configurarPadrao(sessao(), Json{{"modo", "automatico"}}));
    EXPECT_EQ(at().padrao(), std::optional<Json>(Json{{"modo", "automatico"}}));

    const Json corpo{{"nome", "Bia"}, {"tom", "leve"}, {"idioma", "auto"}};
    // Without an id salvarAgente creates with POST and returns the server's record, whose id the
    // following steps need. With an id it sends a PATCH to that agent.
    const Json criado = aguardar(at().salvarAgente(sessao(), std::nullopt, corpo));
    ASSERT_EQ(pedidos("POST", u"/atendente/agentes"_s).size(), 1);
    EXPECT_EQ(json::ler(pedidos("POST", u"/atendente/agentes"_s)[0].corpo), corpo);
    const QString id = registros_mensagens::textoDe(criado, "id");
    // An empty id would turn the paths below into the route of the whole list.
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(at().agente(id));
    aguardar(at().salvarAgente(sessao(), id, Json{{"nome", "Bia 2"}}));
    ASSERT_EQ(pedidos("PATCH", u"/atendente/agentes/"_s + id).size(), 1);
    EXPECT_EQ(registros_mensagens::textoDe(*at().agente(id), "nome"), u"Bia 2");

    // A learning the attendant proposed, kept in the local store until the person decides.
    std::shared_ptr<BancoMensagens> b = banco();
    ASSERT_TRUE(b);
    const Json proposta{{"t", "aprendizado_proposto"}, {"id", "p1"},
                        {"conta", "whatsapp:1"},       {"agente", json::js(id)},
                        {"texto", "Abrimos às 9"},     {"ts", 5}};
    aguardar(b->guardarAprendizadoProposto(proposta));
    // A second proposal for the same inbox and agent, so that approving p1 can be seen to remove
    // p1 alone.
    aguardar(
        b->guardarAprendizadoProposto(Json{{"id", "p2"}, {"conta", "whatsapp:1"}, {"agente", json::js(id)}}));
    // Listens to the inbox's state, not the attendant's, since that is where the change in pending
    // proposals is announced. The check asks for at least one notice and does not fix the number.
    QSignalSpy caixa(&estado(), &MensagensEstado::mudou);
    // The person may edit the text on approval: "Abrimos às 9h" is sent in place of the proposal's
    // "Abrimos às 9". The body carries the text and the account, without the proposal's id or ts.
    aguardar(at().aprovarAprendizado(sessao(), proposta, u"Abrimos às 9h"_s));
    const auto aprovado = pedidos("POST", u"/atendente/agentes/"_s + id + u"/aprendizados"_s);
    ASSERT_EQ(aprovado.size(), 1);
    EXPECT_EQ(json::ler(aprovado[0].corpo), (Json{{"texto", "Abrimos às 9h"}, {"conta", "whatsapp:1"}}));
    EXPECT_GE(caixa.size(), 1);
    const Json aprendizados = at().agente(id)->value("aprendizados", Json());
    ASSERT_EQ(aprendizados.size(), 1u);
    EXPECT_EQ(aprendizados[0]["texto"], "Abrimos às 9h");
    auto restantes = aguardar(b->aprendizadosPropostos({u"whatsapp:1"_s}));
    ASSERT_EQ(restantes.size(), 1u);
    EXPECT_EQ(restantes[0]["id"], "p2");
    // Counts requests of all kinds, because discarding touches the local store alone and must not
    // reach the server.
    const auto antes = servidor.servidor.pedidos().size();
    aguardar(at().descartarAprendizado(sessao(), restantes[0]));
    EXPECT_TRUE(aguardar(b->aprendizadosPropostos({u"whatsapp:1"_s})).empty());
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    aguardar(at().apagarAgente(sessao(), id));
    EXPECT_EQ(pedidos("DELETE", u"/atendente/agentes/"_s + id).size(), 1);
    EXPECT_FALSE(at().agente(id));

    // A refused write is thrown and nothing is reloaded or kept.
    const auto antesDaRecusa = pedidos("GET", u"/atendente"_s).size();
    servidor.mensagens.contas = Json::array({contaWhats(u"whatsapp:1"_s, u"responder"_s)});
    EXPECT_NE(falha(at().configurarCaixa(sessao(), u"whatsapp:1"_s, Json{{"modo", "desligado"}})),
              u"(sem falha)");
    EXPECT_EQ(pedidos("GET", u"/atendente"_s).size(), antesDaRecusa);
    EXPECT_EQ(at().configDaCaixa(u"whatsapp:1"_s), std::optional<Json>(config));
    // An id that would leave its segment never reaches another route.
    EXPECT_NE(falha(at().apagarAgente(sessao(), u".."_s)), u"(sem falha)");
    // With ".." as the id, "/atendente/agentes/.." would resolve to "/atendente". The id is
    // refused before a DELETE can land there.
    EXPECT_EQ(pedidos("DELETE", u"/atendente"_s).size(), 0);
}

} // namespace
