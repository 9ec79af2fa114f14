// The shared-chat engine's model: which room stands behind a local conversation (origin chats,
// mirrors, rooms private again, ends pending, the inbox's word), the guest/owner record, the
// five preferences that keep them across restarts, the mirror a room opens into, the cut of
// an origin chat, presence with its local expiry, seen reports, and the end of a sharing.

#include "equipe/chat_compartilhado.h"

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/equipe_apoio.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace equipe_teste;
using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// An inbox row of a shared AI room, with the keys the inbox insists on.
Json linhaDaCaixa(const QString& sala, Json extra = Json::object()) {
    // The base row comes first so that `extra` can add a key, such as `origem`, or replace one,
    // such as `nome`.
    Json s{{"id", json::js(sala)},     {"tipo", "ia"},   {"nome", "Vitrine"}, {"nao_lidas", 0},
           {"pessoas", Json::array()}, {"atividade", 1}, {"criada_em", 1}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s[it.key()] = it.value();
    return s;
}

// The engine and the inbox are reached through the services, so a case can make either of them
// again halfway and go on. Before a case begins, Ana is signed in and `sala` is an AI room that
// she created with Bruno as a member.
class VinculosCompartilhados : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        partes_da_raiz::refazerChatCompartilhado();
        equipe = equipeDaAnaEDoBruno(u"Loja"_s);
        sala = conta.equipes.criarSala(equipe,
                                       Json{{"tipo", "ia"},
                                            {"nome", "Vitrine"},
                                            {"membros", Json::array({json::js(kAna), json::js(kBruno)})}},
                                       kAna);
        // The room's own name stays empty: the mirror's title is what the opening gave it.
        (*conta.equipes.sala(sala))["nome"] = "";
        estado().envio().ligar();
        entrar(kAna);
    }
    void TearDown() override {
        // A save a case started lands before the next case resets the store under it (or the
        // program ends with it halfway).
        ate([] { return !chat().guardando(); });
        // Only after the wait: from here on chat() returns the new engine, not the one whose save
        // was waited for.
        partes_da_raiz::refazerChatCompartilhado();
        NaContaDaEquipe::TearDown();
    }
    // Asks the services at every call, because a case may make the engine again. A reference kept
    // across that would still name the engine that was replaced.
    static ChatCompartilhado& chat() { return servicos::chatCompartilhado(); }
    static void caixaCom(const QList<Json>& linhas) {
        Json lista = Json::array();
        for (const Json& l : linhas)
            lista.push_back(l);
        servicos::caixaDaEquipe().aplicar(Json{{"conversas", lista}});
    }
    // A local chat of the signed-in person.
    Conversation chatLocal(const QString& id) {
        const qint64 agora = app_state::nowMs();
        Conversation c(id, u"Minha conversa"_s, u"p1"_s, u"m1"_s, agora, agora, u"ana@lumora.local"_s);
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    QList<Message> mensagensDe(const QString& conversaId) const {
        return aguardar(servicos::db().listMessages(conversaId));
    }
    // Keeps the order listMessages gives, so comparing with a list checks the order of the
    // messages as well as their texts.
    QStringList textosDe(const QString& conversaId) const {
        QStringList r;
        for (const Message& m : mensagensDe(conversaId))
            r << m.text();
        return r;
    }
    // The author is Bruno whatever the type, and there is no "cid", so none of these messages can
    // be taken for a prompt Ana sent from here.
    static Json mensagemDaSala(const QString& id, qint64 ordem, const char* tipo, const QString& texto,
                               qint64 criadaEm) {
        return Json{{"id", json::js(id)},       {"ordem", ordem},        {"tipo", tipo},
                    {"texto", json::js(texto)}, {"criada_em", criadaEm}, {"autor_id", json::js(kBruno)},
                    {"autor_nome", "Bruno"}};
    }
    // Opens the room, whose one message of Bruno's the server answers `atrasoMs` late (on the
    // test's clock); returns once the first pull went. `aberta` and `pronta` take the outcome.
    void abrirDevagar(qint64 atrasoMs) {
        conta.equipes.mensagemNaSala(sala, kBruno, u"Chegou devagar"_s);
        apoio::Falha lenta;
        // Status 0 makes the reply late, not failed: once `atrasoMs` has passed, the message above
        // still arrives.
        lenta.status = 0;
        lenta.atrasoMs = atrasoMs;
        conta.falharAssim("GET", u"/v1/zu/equipe/sala/"_s + sala, lenta);
        // The lambda takes parameters and captures nothing: the lambda object is gone at the end
        // of this statement while its coroutine is still suspended, and only parameters are kept
        // in the coroutine's frame. The two pointers name members of the fixture, which outlive
        // the wait.
        abrindo.emplace([](QCoro::Task<std::optional<Conversation>> abrindo, std::optional<Conversation>* aberta,
                           bool* pronta) -> QCoro::Task<> {
            *aberta = co_await std::move(abrindo);
            *pronta = true;
        }(chat().garantirConversa(sala, u"dono-local"_s), &aberta, &pronta));
        // The clock has not moved yet when this returns, so the milliseconds a caller steps are
        // counted with the request already out.
        ASSERT_TRUE(apoio::girarAte([&] { return pedidosEm(u"/sala/"_s + sala).size() == 1; }, 5'000))
            << "the first pull went";
    }

    QString equipe;
    QString sala;
    // Keeps the opening's task after abrirDevagar returns, while the case steps the clock.
    std::optional<QCoro::Task<>> abrindo;
    // Empty both while the opening is under way and when it ended without a conversation; `pronta`
    // tells the two apart.
    std::optional<Conversation> aberta;
    bool pronta = false;
};

// Each row sets up one source of the answer (the mirror's id, a link, the two sets, an inbox row)
// and asks salaDe. The rows that combine two sources show which one wins.
TEST_F(VinculosCompartilhados, TheRoomBehindAConversationFollowsLinksEndsAndTheInbox) {
    // A mirror's id is the room's id after "sala_", so the room can be told from the id alone,
    // with no link and no inbox row.
    const QString espelho = u"sala_"_s + sala;
    struct Caso {
        const char* caso;
        std::function<void()> preparar;
        QString conversa;
        std::optional<QString> esperada;
    };
    const Caso casos[] = {
        {"a mirror without an inbox row is shared", [] {}, espelho, sala},
        {"a mirror whose inbox row says the sharing is off is not",
         [&] {
             caixaCom({linhaDaCaixa(sala, {{"compartilhamento_ativo", false}})});
         },
         espelho, std::nullopt},
        {"a mirror private again is not", [&] { chat()._privadas().insert(sala); }, espelho, std::nullopt},
        {"a pending end keeps it shared, private or not",
         [&] {
             // The row above has the room only in the private set and gets no room. With the end
             // also pending, the answer is the room again, so a pending end outranks the private
             // mark.
             chat()._privadas().insert(sala);
             chat()._finsPendentes().insert(sala);
         },
         espelho, sala},
        {"a chat linked as the room's origin is shared", [&] { chat().registrarOrigem(u"c1"_s, sala); },
         u"c1"_s, sala},
        {"a linked chat whose room is private again is not",
         [&] {
             // The order matters: registrarOrigem takes the room out of the private set, so the
             // mark has to be put in after the link.
             chat().registrarOrigem(u"c1"_s, sala);
             chat()._privadas().insert(sala);
         },
         u"c1"_s, std::nullopt},
        {"the inbox's shared room of an origin chat",
         [&] {
             // No link is registered here; the room is found only through the row's `origem`.
             caixaCom({linhaDaCaixa(sala, {{"origem", "c2"}})});
         },
         u"c2"_s, sala},
        {"an unlinked chat is not", [] {}, u"c3"_s, std::nullopt},
        {"no id, no room", [] {}, u""_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        // Both are made again for each row, or the facts of one would answer for the next: "c1" is
        // linked in two rows with opposite results, and the row with the sharing off would stay in
        // the inbox. `preparar` runs afterwards, so its calls reach the new objects.
        partes_da_raiz::refazerChatCompartilhado();
        partes_da_raiz::refazerCaixaDaEquipe();
        c.preparar();
        EXPECT_EQ(chat().salaDe(c.conversa), c.esperada) << c.caso;
    }
}

TEST_F(VinculosCompartilhados, LinkingAChatMakesItSharedAgainUnderANewEpoch) {
    // The room is put in both sets to give the link something to clear. Left in the private set,
    // it would keep salaDe from finding a room for "c1", as the table above shows.
    chat()._privadas().insert(sala);
    chat()._finsPendentes().insert(sala);
    const qint64 antes = chat()._epocaDaSala(sala);
    chat().registrarOrigem(u"c1"_s, sala);
    EXPECT_EQ(chat()._epocaDaSala(sala), antes + 1) << "earlier work about the room is dropped";
    EXPECT_FALSE(chat()._privadas().contains(sala));
    EXPECT_FALSE(chat()._finsPendentes().contains(sala));
    EXPECT_EQ(chat().origens().value(u"c1"_s), sala);
}

TEST_F(VinculosCompartilhados, TheFactsOfEachAccountAreItsOwn) {
    // The sets belong to whoever is signed in at the moment of the call, so the same call after
    // entrar() reads another account's set.
    chat()._privadas().insert(u"r-da-ana"_s);
    chat()._convidadas().insert(u"r-da-ana"_s, false);
    entrar(kBruno);
    EXPECT_TRUE(chat()._privadas().isEmpty()) << "Bruno's sets are his own";
    EXPECT_TRUE(chat()._convidadas().isEmpty());
    // The reverse direction: a fact recorded while Bruno is signed in must be missing when Ana
    // returns.
    chat()._finsPendentes().insert(u"r-do-bruno"_s);
    EXPECT_EQ(chat().salaDe(u"sala_r-da-ana"_s), u"r-da-ana"_s)
        << "Ana's private room is not private for Bruno";
    entrar(kAna);
    EXPECT_TRUE(chat()._privadas().contains(u"r-da-ana"_s)) << "Ana's sets were kept";
    EXPECT_FALSE(chat()._finsPendentes().contains(u"r-do-bruno"_s));
    // The same id gave a room a few lines above. Only the account has changed, and with it the
    // private set that is consulted.
    EXPECT_EQ(chat().salaDe(u"sala_r-da-ana"_s), std::nullopt);
}

// The rows go from the strongest evidence to the weakest: a boolean `sou_dono_conversa` decides
// even against `criada_por`, then a named owner is compared with the signed-in account, and the
// creator counts when nothing else is there. A flag of another type is ignored.
TEST_F(VinculosCompartilhados, GuestOrOwnerIsReadFromTheRoomMap) {
    struct Caso {
        const char* caso;
        Json mapa;
        // What the first call returns: whether the record changed. A first entry counts as a
        // change even when it says "not a guest".
        bool mudou;
        // True for a guest and false for the owner; empty means the room has no entry at all,
        // which is not the same as false.
        std::optional<bool> convidada;
    };
    const Caso casos[] = {
        {"own conversation, whoever created the room",
         Json{{"sou_dono_conversa", true}, {"criada_por", json::js(kBruno)}}, true, false},
        {"not the owner", Json{{"sou_dono_conversa", false}}, true, true},
        {"the owner named", Json{{"dono_conversa", json::js(kAna)}}, true, false},
        {"someone else owns it", Json{{"dono_conversa", json::js(kBruno)}}, true, true},
        {"only the creator named", Json{{"criada_por", json::js(kBruno)}}, true, true},
        {"nobody named: nothing known", Json{{"nome", "x"}}, false, std::nullopt},
        {"an owner flag that is no bool and nobody named", Json{{"sou_dono_conversa", "sim"}}, false,
         std::nullopt},
    };
    for (const Caso& c : casos) {
        // Starts with no record. Otherwise "only the creator named" would find the true left by
        // the row before it and report no change.
        partes_da_raiz::refazerChatCompartilhado();
        EXPECT_EQ(chat()._registrarPapel(sala, c.mapa), c.mudou) << c.caso;
        const auto it = chat()._convidadas().constFind(sala);
        // Looks for the entry itself, because value() would give false for a missing room and pass
        // it off as the owner's.
        EXPECT_EQ(it == chat()._convidadas().constEnd() ? std::nullopt : std::optional<bool>(*it),
                  c.convidada)
            << c.caso;
        EXPECT_FALSE(chat()._registrarPapel(sala, c.mapa)) << c.caso << ": the same again changes nothing";
    }
    // Roles are filed under an account, so with nobody signed in even a clear owner flag records
    // nothing and reports no change.
    sair();
    EXPECT_FALSE(chat()._registrarPapel(sala, Json{{"sou_dono_conversa", true}})) << "nobody signed in";
}

TEST_F(VinculosCompartilhados, TheLinksAndFactsSurviveARestartInTheirFivePreferences) {
    chat().registrarOrigem(u"c1"_s, sala);
    chat()._privadas().insert(u"r-privada"_s);
    chat()._finsPendentes().insert(u"r-terminando"_s);
    chat()._convidadas().insert(u"r-de-outro"_s, true);
    // The inserts above change only the memory, so the save is asked for and awaited before the
    // preferences are read.
    aguardar(chat()._guardar());
    Preferencias& p = servicos::store().preferencias();
    // The links are one map for the whole program, from chat to room. The private rooms, the
    // pending ends and the roles are instead filed under the account's id.
    EXPECT_EQ(json::ler(p.lerTexto(u"chat_compartilhado_origens"_s).value_or(QString())),
              (Json{{"c1", json::js(sala)}}));
    EXPECT_EQ(json::ler(p.lerTexto(u"chat_compartilhado_privadas"_s).value_or(QString())),
              (Json{{json::js(kAna).get<std::string>(), Json::array({"r-privada"})}}));
    EXPECT_EQ(json::ler(p.lerTexto(u"chat_compartilhado_fins_pendentes"_s).value_or(QString())),
              (Json{{json::js(kAna).get<std::string>(), Json::array({"r-terminando"})}}));
    EXPECT_EQ(json::ler(p.lerTexto(u"chat_compartilhado_papeis"_s).value_or(QString())),
              (Json{{json::js(kAna).get<std::string>(), Json{{"r-de-outro", true}}}}));
    // With no cut recorded, an empty object is what gets written.
    EXPECT_EQ(json::ler(p.lerTexto(u"chat_compartilhado_cortes"_s).value_or(QString())), Json::object());

    // Stands for the restart: the new engine holds nothing in memory, so what is found below was
    // read back by ligarMotor.
    partes_da_raiz::refazerChatCompartilhado();
    aguardar(chat().ligarMotor());
    EXPECT_EQ(chat().salaDe(u"c1"_s), sala);
    EXPECT_TRUE(chat()._privadas().contains(u"r-privada"_s));
    EXPECT_TRUE(chat()._finsPendentes().contains(u"r-terminando"_s));
    // The default is false, so a lost entry would fail here as surely as a wrong one.
    EXPECT_EQ(chat()._convidadas().value(u"r-de-outro"_s, false), true);
    aguardar(chat().ligarMotor());
    EXPECT_TRUE(chat().ligado()) << "a second start does nothing";
}

// A started engine goes on following the inbox when the inbox is made again under it: a link
// the new inbox lists reaches it, and the old one's changes no longer do.
TEST_F(VinculosCompartilhados, AStartedEngineFollowsTheInboxMadeAgain) {
    aguardar(chat().ligarMotor());
    // Kept to tell the two inboxes apart and to make the old one speak after it has been replaced.
    CaixaDaEquipe* antiga = &servicos::caixaDaEquipe();
    partes_da_raiz::refazerCaixaDaEquipe();
    ASSERT_NE(&servicos::caixaDaEquipe(), antiga);
    // The old inbox speaks first. If the engine still followed it, "c-velha" would already be
    // among the links when they are checked.
    antiga->aplicar(Json{{"conversas", Json::array({linhaDaCaixa(u"r-velha"_s, {{"origem", "c-velha"}})})}});
    caixaCom({linhaDaCaixa(sala, {{"origem", "c-nova"}})});
    EXPECT_EQ(chat().origens().value(u"c-nova"_s), sala);
    EXPECT_FALSE(chat().origens().contains(u"c-velha"_s));
}

TEST_F(VinculosCompartilhados, TwoRapidSavesLeaveTheLaterSnapshot) {
    chat().registrarOrigem(u"c1"_s, sala);
    // A task starts running when it is called, so the first save is already under way, with only
    // "c1" linked, when the second link is made.
    auto primeira = chat()._guardar();
    chat().registrarOrigem(u"c2"_s, u"r2"_s);
    auto segunda = chat()._guardar();
    // Awaited in reverse, the later save first, and read only when both are over: whichever ends
    // last, the earlier snapshot must not be what remains.
    aguardar(std::move(segunda));
    aguardar(std::move(primeira));
    EXPECT_EQ(json::ler(servicos::store().preferencias().lerTexto(u"chat_compartilhado_origens"_s).value()),
              (Json{{"c1", json::js(sala)}, {"c2", "r2"}}));
}

TEST_F(VinculosCompartilhados, AnUnreadableCutKeepsTheFourKeysReadBeforeIt) {
    Preferencias& p = servicos::store().preferencias();
    const std::string ana = kAna.toStdString();
    const auto gravar = [&](const char* chave, const Json& valor) {
        aguardar(p.gravar(QString::fromLatin1(chave), QString::fromStdString(valor.dump())));
    };
    gravar("chat_compartilhado_origens", Json{{"c1", "r1"}});
    // An account whose value is not a list must not cost Ana hers.
    gravar("chat_compartilhado_privadas", Json{{ana, Json::array({"r2"})}, {"u2", "não é lista"}});
    gravar("chat_compartilhado_fins_pendentes", Json{{ana, Json::array({"r5"})}});
    // Roles are judged one by one: "r4" is dropped and "r3" is kept.
    gravar("chat_compartilhado_papeis", Json{{ana, Json{{"r3", true}, {"r4", "sim"}}}});
    // Cuts are judged as a whole: "três" under "r9" also discards the good 7 of "r1". What was
    // read from the other keys stays in place.
    gravar("chat_compartilhado_cortes", Json{{"r1", 7}, {"r9", "três"}});
    partes_da_raiz::refazerChatCompartilhado();
    // Runs only the reading of the preferences, without starting the engine.
    aguardar(chat()._restaurarVinculos());
    EXPECT_EQ(chat().origens(), (QMap<QString, QString>{{u"c1"_s, u"r1"_s}}));
    EXPECT_EQ(chat()._privadas(), (QSet<QString>{u"r2"_s}));
    EXPECT_EQ(chat()._finsPendentes(), (QSet<QString>{u"r5"_s}));
    EXPECT_EQ(chat()._convidadas(), (QMap<QString, bool>{{u"r3"_s, true}}))
        << "a value that is no bool is skipped";
    EXPECT_TRUE(chat().cortes().isEmpty()) << "a cut that is no integer: no cuts at all";

    // Well-formed, the cuts come back too.
    gravar("chat_compartilhado_cortes", Json{{"r1", 7}});
    partes_da_raiz::refazerChatCompartilhado();
    aguardar(chat()._restaurarVinculos());
    EXPECT_EQ(chat().cortes(), (QMap<QString, qint64>{{u"r1"_s, 7}}));
}

TEST_F(VinculosCompartilhados, OpeningAnUnknownRoomCreatesItsMirrorFromTheInboxRow) {
    struct Caso {
        const char* caso;
        std::optional<Json> linha;
        QString titulo;
        QString modelo;
    };
    // Without a row the mirror gets the engine's default title and model; with one, both come from
    // the row.
    const Caso casos[] = {
        {"no inbox row", std::nullopt, u"Conversa compartilhada"_s, u"Lumora"_s},
        {"the row's name and model", linhaDaCaixa(sala, {{"nome", "Vitrine"}, {"modelo", "modelo-da-sala"}}),
         u"Vitrine"_s, u"modelo-da-sala"_s},
    };
    for (const Caso& c : casos) {
        partes_da_raiz::refazerChatCompartilhado();
        partes_da_raiz::refazerCaixaDaEquipe();
        // The rows share one room and so one mirror id. Without the deletion the second row would
        // meet the first one's mirror, with its default title, and not create its own.
        aguardar(servicos::db().excluirConversa(u"sala_"_s + sala));
        if (c.linha) caixaCom({*c.linha});
        const std::optional<Conversation> aberta = aguardar(chat().garantirConversa(sala, u"dono-local"_s));
        ASSERT_TRUE(aberta) << c.caso;
        EXPECT_EQ(aberta->id, u"sala_"_s + sala) << c.caso;
        EXPECT_EQ(aberta->title, c.titulo) << c.caso;
        EXPECT_EQ(aberta->model, c.modelo) << c.caso;
        EXPECT_FALSE(aberta->sincroniza) << c.caso;
        EXPECT_EQ(aberta->conta, u"dono-local"_s) << c.caso;
    }
}

TEST_F(VinculosCompartilhados, ASlowFirstPullDoesNotHoldTheOpening) {
    // Within the request's 20 s.
    ASSERT_NO_FATAL_FAILURE(abrirDevagar(15'000));
    avancar(7'999);
    // Runs what is already due, so that `pronta` is false because the opening still waits and not
    // because its result has yet to be handled.
    girar();
    EXPECT_FALSE(pronta) << "the opening waits for the first pull up to 8 s";
    avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return pronta; }, 1'000)) << "the limit let the opening go on";
    ASSERT_TRUE(aberta) << "the mirror opens and the live loop fills it";
    EXPECT_TRUE(textosDe(aberta->id).isEmpty()) << "it opened before the slow answer came";
    EXPECT_EQ(aberta->id, u"sala_"_s + sala);
    // The slow answer still lands in the mirror.
    avancar(7'000);
    // The limit took 8'000 ms and this step adds 7'000, which makes the 15'000 of the delay: the
    // request outlived the wait that gave up on it.
    ate([&] { return !textosDe(aberta->id).isEmpty(); });
}

// An opening still waiting for its first pull when the engine is made again writes nothing once
// the slow answer comes: the old engine's room work is stale.
TEST_F(VinculosCompartilhados, AnOpeningUnderWayWhenTheEngineIsMadeAgainWritesNothing) {
    // Within the opening's 8 s.
    ASSERT_NO_FATAL_FAILURE(abrirDevagar(5'000));
    // Replaced while the request is out. The delay of 5'000 ms is below the limit of 8'000, so it
    // is the answer, not the limit, that wakes the old opening.
    partes_da_raiz::refazerChatCompartilhado();
    avancar(5'000);
    ASSERT_TRUE(apoio::girarAte([&] { return pronta; }, 2'000));
    // `pronta` is already true, so an empty `aberta` means the opening ended without a
    // conversation, not that it is still waiting.
    EXPECT_FALSE(aberta) << "the old engine still opened the room";
    girar();
    EXPECT_TRUE(textosDe(u"sala_"_s + sala).isEmpty()) << "the old engine wrote the room's messages";
}

TEST_F(VinculosCompartilhados, AnOriginChatImportsOnlyWhatCameAfterTheRoomsFirstNotice) {
    const qint64 criada = 1'700'000'000;
    // Builds the same four messages each time. `aviso` is how many seconds after the room's
    // creation the system notice (order 3) was made, and `completo` says whether this is the whole
    // history or an increment.
    const auto resposta = [&](qint64 aviso, bool completo) {
        return Json{
            {"sala", {{"id", json::js(sala)}, {"criada_em", criada}, {"compartilhamento_ativo", true}}},
            {"completo", completo},
            {"mensagens",
             Json::array({mensagemDaSala(u"m1"_s, 1, "texto", u"copiada 1"_s, criada),
                          mensagemDaSala(u"m2"_s, 2, "texto", u"copiada 2"_s, criada),
                          mensagemDaSala(u"m3"_s, 3, "sistema", u"Ana compartilhou"_s, criada + aviso),
                          mensagemDaSala(u"m4"_s, 4, "texto", u"nova"_s, criada + 9)})}};
    };
    struct Caso {
        const char* caso;
        qint64 aviso;
        std::optional<qint64> corte;
        QStringList importadas;
    };
    // With the notice at 3 s, the cut is the order just below it, 3 - 1 = 2, so orders 1 and 2,
    // already in the chat they were copied from, stay out and 3 and 4 come in. At 6 s the notice
    // is too late to mark the copy's end, no cut is made, and all four orders are above 0.
    const Caso casos[] = {
        {"a notice 3 s after the room: cut below it", 3, 2, {u"Ana compartilhou"_s, u"nova"_s}},
        {"a notice 6 s after: no cut, all above order 0",
         6,
         std::nullopt,
         {u"copiada 1"_s, u"copiada 2"_s, u"Ana compartilhou"_s, u"nova"_s}},
    };
    for (const Caso& c : casos) {
        partes_da_raiz::refazerChatCompartilhado();
        // The rows reuse "c1", so the messages the first one imported have to go. The chat is then
        // stored again before it is linked.
        aguardar(servicos::db().excluirConversa(u"c1"_s));
        chatLocal(u"c1"_s);
        chat().registrarOrigem(u"c1"_s, sala);
        // Incremental answers before any cut import nothing into an origin chat.
        aguardar(chat().aplicar(sala, resposta(c.aviso, false)));
        EXPECT_TRUE(textosDe(u"c1"_s).isEmpty()) << c.caso;
        // The same messages as before, with only `completo` changed: it takes the whole history to
        // settle the cut and let the import begin.
        aguardar(chat().aplicar(sala, resposta(c.aviso, true)));
        EXPECT_EQ(textosDe(u"c1"_s), c.importadas) << c.caso;
        // A missing cut is compared as empty; value() alone would turn it into a 0, which looks
        // like a real order.
        EXPECT_EQ(chat().cortes().contains(sala) ? std::optional<qint64>(chat().cortes().value(sala))
                                                 : std::nullopt,
                  c.corte)
            << c.caso;
    }
}

TEST_F(VinculosCompartilhados, PresenceCountsAtMostSixSecondsAndWakesTheScreensOnce) {
    aguardar(chat().garantirConversa(sala, u"dono-local"_s));
    QSignalSpy mudou(&chat(), &ChatCompartilhado::mudou);
    // In seconds: 30 is cut to 6, a missing time also counts 6, 2.5 is kept as 2'500 ms, and -2 is
    // over before it begins. "parado" is not typing, so its 5 s do not list it.
    const Json presenca = Json::array({Json{{"id", "p30"}, {"digitando", true}, {"digitando_por", 30}},
                                       Json{{"id", "p-2"}, {"digitando", true}, {"digitando_por", -2}},
                                       Json{{"id", "p-sem"}, {"digitando", true}},
                                       Json{{"id", "p2"}, {"digitando", true}, {"digitando_por", 2.5}},
                                       Json{{"id", "parado"}, {"digitando", false}, {"digitando_por", 5}}});
    aguardar(chat().aplicar(sala, Json{{"presenca", presenca}}));
    const auto vivos = [&] {
        QStringList ids;
        for (const Json& p : chat().presencaViva(sala))
            ids << json::formaDeTexto(p["id"]);
        return ids;
    };
    EXPECT_EQ(vivos(), (QStringList{u"p30"_s, u"p-sem"_s, u"p2"_s})) << "-2 is expired at once";
    ASSERT_TRUE(chat().expiracaoDaPresencaAgendada());
    // Drops the signals sent by the application itself, so that the counts below are of expiries
    // alone.
    mudou.clear();
    avancar(2'500);
    EXPECT_EQ(mudou.size(), 1) << "the earliest expiry wakes the screens";
    EXPECT_EQ(vivos(), (QStringList{u"p30"_s, u"p-sem"_s}));
    // 2'500 + 3'499 = 5'999 ms, one short of the limit; the next step reaches 6'000.
    avancar(3'499);
    EXPECT_EQ(vivos(), (QStringList{u"p30"_s, u"p-sem"_s})) << "30 s from the server counts 6 s";
    avancar(1);
    // "p30" and "p-sem" end at the same moment and share one signal, so two signals cover three
    // expiries.
    EXPECT_EQ(mudou.size(), 2);
    EXPECT_TRUE(vivos().isEmpty());
    EXPECT_FALSE(chat().expiracaoDaPresencaAgendada()) << "nothing left: no timer";
    avancar(60'000);
    EXPECT_EQ(mudou.size(), 2);
}

TEST_F(VinculosCompartilhados, TheHighestOrderSeenIsToldOnlyForTheOpenChatAndOnlyWhenHigher) {
    const std::optional<Conversation> c =
        aguardar(chat().garantirConversa(sala, estado().sessaoDaConta().contaDasConversas()));
    ASSERT_TRUE(c);
    const auto com = [&](qint64 ordem) {
        return Json{{"mensagens", Json::array({mensagemDaSala(u"v"_s + QString::number(ordem), ordem, "texto",
                                                              u"oi"_s, 1)})}};
    };
    // The orders told to the server, in the order the requests went out.
    const auto vistas = [&] {
        QList<qint64> r;
        for (const apoio::PedidoGravado& p : pedidosEm(u"/sala/"_s + sala + u"/vista"_s))
            r << json::ler(p.corpo).value("ordem", qint64(0));
        return r;
    };
    aguardar(chat().aplicar(sala, com(42)));
    // Gives a report that should not go out the chance to do so; without this the empty list would
    // prove little.
    girar();
    EXPECT_TRUE(vistas().isEmpty()) << "not the open conversation";

    aguardar(estado().conversaAberta().abrirConversa(c->id));
    ASSERT_TRUE(chat().anfitriao());
    ASSERT_EQ(chat().anfitriao()->conversaAbertaId(), c->id);
    // The same order 42 again, now with the chat open. It is told this time, so the first
    // application must not have marked it as reported.
    aguardar(chat().aplicar(sala, com(42)));
    ate([&] { return vistas().size() == 1; });
    EXPECT_EQ(vistas(), (QList<qint64>{42}));
    aguardar(chat().aplicar(sala, com(40)));
    girar();
    EXPECT_EQ(vistas(), (QList<qint64>{42})) << "40 after 42 tells nothing";
    // 43 is above the 42 already told, so one more report goes out; the 40 in between did not
    // lower that mark.
    aguardar(chat().aplicar(sala, com(43)));
    ate([&] { return vistas().size() == 2; });
    EXPECT_EQ(vistas().last(), 43);
}

TEST_F(VinculosCompartilhados, TheOwnersEndOfSharingLeavesAnOrdinaryPrivateChatWithEveryMessage) {
    const QString espelho = u"sala_"_s + sala;
    conta.equipes.mensagemNaSala(sala, kBruno, u"Pode ser azul?"_s);
    ASSERT_TRUE(aguardar(chat().garantirConversa(sala, u"dono-local"_s)));
    ASSERT_EQ(chat().salaDe(espelho), sala);
    // Read before the end, to show that the end moves the room to a later epoch and so makes work
    // begun earlier stale.
    const qint64 epoca = chat()._epocaDaSala(sala);

    // The server is asked directly and its reply handed to the engine, so this case covers the
    // confirmation and not the engine's own sending of the request.
    const Json resposta =
        aguardar(EquipeApi::pedir("POST", u"/sala/"_s + sala + u"/tirar"_s, Json::object()));
    EXPECT_TRUE(aguardar(chat().confirmarFimDoCompartilhamento(sala, resposta)));
    EXPECT_GT(chat()._epocaDaSala(sala), epoca);
    EXPECT_EQ(chat().salaDe(espelho), std::nullopt) << "an ordinary private chat";
    EXPECT_TRUE(chat()._privadas().contains(sala));
    // Were the end still pending, salaDe would go on giving the room in spite of the private mark.
    EXPECT_FALSE(chat()._finsPendentes().contains(sala));
    EXPECT_TRUE(textosDe(espelho).contains(u"Pode ser azul?"_s)) << "the history stays";
    EXPECT_TRUE(textosDe(espelho).contains(u"Ana parou de compartilhar esta conversa."_s));
}

// After a pull that finds the room gone, the role and the screen decide what happens to the
// mirror, while the links and the live state go in every row.
TEST_F(VinculosCompartilhados, LosingAccessDeletesAGuestsMirrorAndKeepsAnOwners) {
    struct Caso {
        const char* caso;
        QString quem;
        bool aberta;
        bool mantida;
    };
    // The first and last rows differ only in `aberta`: a guest's mirror that is on screen is kept,
    // where a closed one is deleted. The owner's is kept though it is closed.
    const Caso casos[] = {{"Bruno, a guest", kBruno, false, false},
                          {"Ana, the owner", kAna, false, true},
                          // What he sends there is refused with the room's reason; the next opening
                          // finds the access gone.
                          {"Bruno, with the mirror on screen", kBruno, true, true}};
    for (const Caso& c : casos) {
        partes_da_raiz::refazerChatCompartilhado();
        entrar(c.quem);
        // Ana creates the room in every row, which makes her the owner and Bruno a guest whoever
        // is signed in. A new room each time keeps the rows' mirrors apart.
        const QString id = conta.equipes.criarSala(
            equipe, Json{{"tipo", "ia"}, {"membros", Json::array({json::js(kAna), json::js(kBruno)})}}, kAna);
        conta.equipes.mensagemNaSala(id, kAna, u"Oi"_s);
        ASSERT_TRUE(aguardar(chat().garantirConversa(id, estado().sessaoDaConta().contaDasConversas())))
            << c.caso;
        if (c.aberta) aguardar(estado().conversaAberta().abrirConversa(u"sala_"_s + id));
        // Puts in a link just to see it removed; the mirror itself is known by its id and does not
        // need one.
        chat().registrarOrigem(u"c-"_s + id, id);
        // The room goes away: its next pull answers 404.
        conta.equipes.salas.remove(id);
        // The failure still reaches the caller, and the clean-up has been done by then, since the
        // checks below follow without another wait for the engine.
        EXPECT_THROW(aguardar(chat().sincronizar(id)), std::exception) << c.caso;
        const bool existe = aguardar(servicos::db().conversationExists(u"sala_"_s + id));
        EXPECT_EQ(existe, c.mantida) << c.caso;
        EXPECT_FALSE(chat().origens().contains(u"c-"_s + id)) << c.caso << ": the room's links go";
        EXPECT_FALSE(chat().estadoDeSala(id)) << c.caso << ": and its live state";
    }
}

} // namespace
