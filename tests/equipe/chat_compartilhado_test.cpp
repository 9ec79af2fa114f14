/*
 * Checks how a shared room's conversation id maps to its room, how a team URL is built, how far
 * one's own message got, and how typing is reported to a room over HTTP. The first three suites
 * compare tables or fixed strings with functions that need no signed-in account. The
 * PresencaNaSala cases use a scripted server and a clock moved by hand: they trigger a call, turn
 * the event loop until the request is recorded, then inspect it. The chat object is a shared
 * service that remembers when typing was last reported, so the fixture rebuilds it around each
 * case.
 */
#include "equipe/chat_compartilhado.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "equipe/equipe_estado.h"

#include <gtest/gtest.h>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

TEST(SalaDaConversa, OnlyARoomsMirrorConversationHasARoom) {
    const ChatCompartilhado& c = servicos::chatCompartilhado();
    // The prefix "sala_" is taken off once and only at the start: "sala_sala_x" gives "sala_x",
    // while "xsala_r1" has no room. A bare "sala_" gives nullopt, not an empty room id, so callers
    // can't build a path with a hole in it.
    const struct {
        const char* id;
        std::optional<QString> sala;
    } casos[] = {
        {"sala_r1", u"r1"_s}, {"sala_sala_x", u"sala_x"_s}, {"sala_", std::nullopt},
        {"c1", std::nullopt}, {"xsala_r1", std::nullopt},   {"", std::nullopt},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(c.salaDe(QString::fromUtf8(caso.id)), caso.sala) << caso.id;
}

TEST(EnderecoDaEquipe, BaseWithoutBlanksAndTrailingSlashesThenTheTeamPath) {
    // Trimming comes before joining: the blanks and both final slashes go, then "/zu/equipe" and
    // the path follow with a single slash at each joint.
    EXPECT_EQ(EquipeApi::endereco(u" https://zu.exemplo/api// "_s, u"/sala/r1/presenca"_s),
              u"https://zu.exemplo/api/zu/equipe/sala/r1/presenca"_s);
    EXPECT_EQ(EquipeApi::endereco(u"http://127.0.0.1:8080"_s, u"/acesso"_s),
              u"http://127.0.0.1:8080/zu/equipe/acesso"_s);
}

TEST(TiqueCompartilhado, HowFarOnesOwnMessageGotFromTheRoomsReadMarks) {
    // The status and the author's data are set separately because the tick depends on both: "sid"
    // tells that the room has the message, and "ordem" is its place among the room's read marks.
    const auto msg = [](const char* status, const Json& autor) {
        Message m(u"m"_s, u"sala_r1"_s, u"user"_s, {ContentPart::text(u"oi"_s)}, 1, 1);
        m.status = QString::fromLatin1(status);
        m.definirAutor(autor);
        return m;
    };
    // The marks are keyed by person id, and a person's mark may hold "vista" (seen up to),
    // "entregue" (received up to), or both.
    const auto sala = [](const Json& pessoas, const Json& leituras) {
        return Json{{"sala", {{"pessoas", pessoas}}}, {"leituras", leituras}};
    };
    // The person "ia" is not waited for, so bia is the only one whose marks count here.
    const Json euEBia = Json::array({{{"id", "eu"}}, {{"id", "bia"}}, {{"id", "ia"}}});
    const Json tres = Json::array({{{"id", "eu"}}, {{"id", "bia"}}, {{"id", "caio"}}});
    // With order 5, a mark of 5 or more covers the message and 4 does not.
    const Json comOrdem{{"id", "eu"}, {"sid", "s1"}, {"ordem", 5}};
    // A failed status wins over everything, then a missing "sid" means still sending. Past that,
    // "queued" no longer matters, and the result is the least that all the others reached: bia
    // seen 7 and caio received 6 gives entregue, but caio seen 4 drops it to enviado. Seeing
    // counts as receiving. An order of 0 or below, a mark that is not a map, or nobody else to
    // wait for stays at enviado.
    const struct {
        const char* caso;
        Message m;
        std::optional<Json> estado;
        EstadoDoTique tique;
    } casos[] = {
        {"failed, even with a room id", msg("failed", comOrdem), sala(euEBia, {{"bia", {{"vista", 9}}}}),
         EstadoDoTique::falhou},
        {"no room id yet", msg("completed", Json{{"id", "eu"}}), sala(euEBia, {}), EstadoDoTique::enviando},
        {"queued in the room, read by everyone", msg("queued", comOrdem),
         sala(euEBia, {{"bia", {{"vista", 9}}}}), EstadoDoTique::lida},
        {"queued in the room, not yet received", msg("queued", comOrdem),
         sala(euEBia, {{"bia", {{"vista", 4}}}}), EstadoDoTique::enviado},
        {"order below 0", msg("completed", Json{{"id", "eu"}, {"sid", "s1"}, {"ordem", -3}}),
         sala(euEBia, {{"bia", {{"vista", 9}}}}), EstadoDoTique::enviado},
        {"a number for an id, me among them", msg("completed", comOrdem),
         sala(Json::array({{{"id", "eu"}}, {{"id", 42}}}), {{"42", {{"vista", 6}}}}), EstadoDoTique::lida},
        {"no live state of the room", msg("completed", comOrdem), std::nullopt, EstadoDoTique::enviado},
        {"order 0", msg("completed", Json{{"id", "eu"}, {"sid", "s1"}, {"ordem", 0}}),
         sala(euEBia, {{"bia", {{"vista", 9}}}}), EstadoDoTique::enviado},
        {"only the AI besides me", msg("completed", comOrdem),
         sala(Json::array({{{"id", "eu"}}, {{"id", "ia"}}}), {}), EstadoDoTique::enviado},
        {"seen by the other", msg("completed", comOrdem), sala(euEBia, {{"bia", {{"vista", 5}}}}),
         EstadoDoTique::lida},
        {"received by the other", msg("completed", comOrdem),
         sala(euEBia, {{"bia", {{"vista", 2}, {"entregue", 5}}}}), EstadoDoTique::entregue},
        {"seen by one of two, received by none else", msg("completed", comOrdem),
         sala(tres, {{"bia", {{"vista", 7}}}, {"caio", {{"vista", 4}}}}), EstadoDoTique::enviado},
        {"seen by one, received by the other", msg("completed", comOrdem),
         sala(tres, {{"bia", {{"vista", 7}}}, {"caio", {{"entregue", 6}}}}), EstadoDoTique::entregue},
        {"a mark that is not a map", msg("completed", comOrdem), sala(euEBia, {{"bia", 9}}),
         EstadoDoTique::enviado},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ChatCompartilhado::tiqueDe(c.m, c.estado, u"eu"_s), c.tique) << c.caso;
}

// The account server's stand-in answers the team's presence; the account is signed in.
class PresencaNaSala : public EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        // A typing time left by an earlier case would otherwise hold back the first report of this
        // one.
        partes_da_raiz::refazerChatCompartilhado();
        estado().sessaoDaConta().definirContaParaTeste(contaDe("u1", "ana@exemplo.com"));
        servidor.roteirizar("POST", u"/zu/equipe/sala/*"_s, apoio::Roteiro::json(200, "{}"));
    }
    void TearDown() override {
        partes_da_raiz::refazerChatCompartilhado();
        EstadoComConta::TearDown();
    }
};

TEST_F(PresencaNaSala, TypingIsToldToTheRoomAtMostOnceEveryThreeSeconds) {
    ChatCompartilhado& c = servicos::chatCompartilhado();
    c.digitando(u"sala_r1"_s);
    // The report leaves asynchronously, so the request can be inspected only once the server has
    // recorded it.
    ate([&] { return servidor.pedidos().size() == 1; });
    const apoio::PedidoGravado& p = servidor.pedidos().first();
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.caminho, u"/zu/equipe/sala/r1/presenca"_s);
    EXPECT_EQ(json::ler(p.corpo), lj(R"({"digitando":true})"));
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-1");
    EXPECT_EQ(p.cabecalho("x-lumora-client"), "parlatro-zu");

    // The spacing is for all rooms: 2.999 s later nothing goes, not even for another room.
    avancar(2'999);
    // These held-back calls must not restart the spacing: the report 1 ms later, exactly 3,000 ms
    // after the first, has to go.
    c.digitando(u"sala_r1"_s);
    c.digitando(u"sala_r2"_s);
    // A report sent by mistake would also arrive asynchronously, so the loop is turned before
    // counting that nothing came.
    girar();
    EXPECT_EQ(servidor.pedidos().size(), 1);
    avancar(1);
    c.digitando(u"sala_r2"_s);
    ate([&] { return servidor.pedidos().size() == 2; });
    EXPECT_EQ(servidor.pedidos().last().caminho, u"/zu/equipe/sala/r2/presenca"_s);

    // A conversation that is not shared, or none at all, tells nobody and keeps the spacing.
    avancar(10'000);
    // The 10 s just passed rule out the spacing as the cause of the silence: only the id can be.
    // The unchanged time means these calls don't delay the next real report.
    const qint64 antes = c.ultimoDigitandoMs();
    c.digitando(u"c1"_s);
    c.digitando(std::nullopt);
    girar();
    EXPECT_EQ(servidor.pedidos().size(), 2);
    EXPECT_EQ(c.ultimoDigitandoMs(), antes);
}

TEST_F(PresencaNaSala, AFailedReportIsDroppedAndTheNextAfterTheSpacingGoes) {
    servidor.roteirizar("POST", u"/zu/equipe/sala/*"_s, apoio::Roteiro::json(500, R"({"error":"x"})"));
    ChatCompartilhado& c = servicos::chatCompartilhado();
    c.digitando(u"sala_r9"_s);
    ate([&] { return servidor.pedidos().size() == 1; });
    girar();
    EXPECT_EQ(servidor.pedidos().size(), 1); // not retried
    // A failure leaves nothing behind that blocks the room: once 3,000 ms have passed, the next
    // call sends again.
    avancar(3'000);
    c.digitando(u"sala_r9"_s);
    ate([&] { return servidor.pedidos().size() == 2; });
}

TEST_F(PresencaNaSala, ATeamRequestNeedsASignedInAccountAndTheSameAccountAfterIt) {
    // The server's answer comes back as an object; another value is wrapped.
    servidor.roteirizar("GET", u"/zu/equipe/acesso"_s, apoio::Roteiro::json(200, "[1,2]"));
    EXPECT_EQ(aguardar(EquipeApi::pedir("GET", u"/acesso"_s)), lj(R"({"data":[1,2]})"));
    servidor.roteirizar("GET", u"/zu/equipe/vazio"_s, apoio::Roteiro::json(200, ""));
    // An empty body gives an empty object, not null or a parse error, so callers can look up keys
    // directly.
    EXPECT_EQ(aguardar(EquipeApi::pedir("GET", u"/vazio"_s)), Json::object());

    estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
    try {
        aguardar(EquipeApi::pedir("GET", u"/acesso"_s));
        ADD_FAILURE() << "signed out: no team request";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), u"Entre na sua conta Lumora para usar a Equipe."_s);
    }
    // Still the one request from before signing out: the refusal comes before anything is sent.
    EXPECT_EQ(servidor.pedidosEm(u"/zu/equipe/acesso"_s).size(), 1);
}

} // namespace
