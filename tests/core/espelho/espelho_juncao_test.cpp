/*
 * Checks how two local rows of the same conversation become one: a pending row without a server id
 * and a copy that already has it. conferirDuplicadas looks for such pairs by the server's link or
 * by content and returns how many it merged. The pending row survives under its own id and takes
 * over the server id and the messages. The first check is a one-time clean-up over the whole
 * history; a stored flag turns later ones into a guard over recent conversations. Pairs in use
 * wait in juncoesAdiadas for a timer.
 */
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "core/espelho/juncao_de_conversas.h"

namespace {

// Times are set relative to the fixture's starting clock, so the age limits give the same result
// on any day.
constexpr qint64 kT = EspelhoTeste::kInicioMs;

} // namespace

TEST_F(EspelhoTeste, TheFirstCheckIsTheCleanUpAndMergesByContent) {
    // P: made here, never learned its remote id. C: the copy a pass pulled under a new id.
    const Conversation p = local(u"pendente"_qs, std::nullopt, kT - 40LL * 86'400'000);
    mensagem(p.id, u"p-u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, p.createdAt + 1000);
    mensagem(p.id, u"p-a1"_qs, u"assistant"_qs, u"Misture tudo."_qs, p.createdAt + 2000);
    const Conversation c = local(u"copia"_qs, u"s1"_qs, p.createdAt + 60'000);
    // Differs from the pending question in capitals and a doubled space, and must still count as
    // the same text.
    mensagem(c.id, u"c-u1"_qs, u"user"_qs, u"como  faço um BOLO de cenoura?"_qs, p.createdAt + 1500);
    mensagem(c.id, u"c-a1"_qs, u"assistant"_qs, u"Misture tudo."_qs, p.createdAt + 2500);
    mensagem(c.id, u"c-u2"_qs, u"user"_qs, u"ok"_qs, p.createdAt + 3000);
    // Server times are in seconds, hence the division. The empty client_id leaves no link to the
    // local row, so the match has to come from the content.
    Json copia = remota(u"s1"_qs, 2, (p.createdAt + 60'000) / 1000);
    copia["client_id"] = "";
    copia["messages"][0]["created_at"] = (p.createdAt + 1500) / 1000;
    conta.por(copia);
    aguardar(servicos::store().setMetricasCodingSincronizadas(true));

    const ZuSync cliente(conta.base(), u"k"_qs);
    EXPECT_EQ(aguardar(espelho->conferirDuplicadas(cliente)), 1);
    // The flag moves later calls from clean-up to guard, which the log names "faxina" and
    // "guarda".
    EXPECT_TRUE(servicos::store().faxinaDuplicadasFeita());
    EXPECT_TRUE(escreveu(u"[sync] duplicada juntada (faxina/conteudo)"_qs));
    // The pending one stays under its own id and takes the remote id; the copy goes.
    EXPECT_FALSE(aguardar(servicos::db().getConversation(c.id)));
    const auto fica = aguardar(servicos::db().getConversation(p.id));
    ASSERT_TRUE(fica);
    EXPECT_EQ(fica->remoteId, u"s1");
    EXPECT_EQ(fica->syncState, u"synced");
    QStringList ids;
    for (const Message& m : aguardar(servicos::db().listMessages(p.id)))
        ids.append(m.id);
    // The longer history is the base; the copy's messages take "~j", the pending one's
    // equal messages are absorbed by them.
    EXPECT_EQ(ids, (QStringList{u"c-u1~j"_qs, u"c-a1~j"_qs, u"c-u2~j"_qs}));

    // Later checks look back 30 days only: an older pending conversation is not a candidate.
    const Conversation velha = local(u"velha"_qs, std::nullopt, kT - 40LL * 86'400'000);
    mensagem(velha.id, u"v-u1"_qs, u"user"_qs, u"Uma pergunta bem antiga aqui"_qs, velha.createdAt);
    // Even a link known to the server does not bring in a row that is too old.
    conta.vinculos.insert(velha.id, u"s1"_qs);
    EXPECT_EQ(aguardar(espelho->conferirDuplicadas(cliente)), 0);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(velha.id)));
}

TEST_F(EspelhoTeste, TheServerLinkFindsTwinsTheContentCannot) {
    // Skips the clean-up, so this check runs as the guard and its log line says so.
    aguardar(servicos::store().setFaxinaDuplicadasFeita());
    const Conversation p = local(u"pendente"_qs, std::nullopt, kT - 1000);
    mensagem(p.id, u"p-u1"_qs, u"user"_qs, u"oi"_qs, kT - 900);
    const Conversation c = local(u"copia"_qs, u"s1"_qs, kT - 500);
    mensagem(c.id, u"c-u1"_qs, u"user"_qs, u"oi"_qs, kT - 400);
    const ZuSync cliente(conta.base(), u"k"_qs);
    // "oi" is too short to compare.
    EXPECT_EQ(aguardar(espelho->conferirDuplicadas(cliente)), 0);
    // The server now ties the pending local id to s1, and the pair the text could not settle is
    // merged.
    conta.vinculos.insert(p.id, u"s1"_qs);
    EXPECT_EQ(aguardar(espelho->conferirDuplicadas(cliente)), 1);
    EXPECT_TRUE(escreveu(u"[sync] duplicada juntada (guarda/vinculo)"_qs));
    EXPECT_EQ(aguardar(servicos::db().getConversation(p.id))->remoteId, u"s1");
}

// With two equally good matches there is no telling which copy belongs to the pending row, and a
// wrong merge would mix two histories. The check leaves all three rows alone.
TEST_F(EspelhoTeste, TwoCandidatesWithTheSameOpeningMergeNothing) {
    const Conversation p = local(u"pendente"_qs, std::nullopt, kT);
    mensagem(p.id, u"p-u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, kT + 1);
    for (const QString id : {u"c1"_qs, u"c2"_qs}) {
        local(id, u"s-"_qs + id, kT + 10);
        mensagem(id, id + u"-u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, kT + 20);
    }
    EXPECT_EQ(aguardar(espelho->conferirDuplicadas(ZuSync(conta.base(), u"k"_qs))), 0);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(p.id)));
}

// A merge removes a row, so it must not run while either side is in use. A link match is certain
// and can wait; the pair is queued once and tried again on a timer.
TEST_F(EspelhoTeste, ABusyPairWaitsUntilBothAreFreeAndOnlyOnce) {
    const Conversation a = local(u"a"_qs, std::nullopt, kT);
    const Conversation b = local(u"b"_qs, u"s1"_qs, kT + 5);
    mensagem(b.id, u"b1"_qs, u"user"_qs, u"oi"_qs, kT + 6);
    host.ocupadas.insert(b.id);
    // The row that will disappear is also the one on screen, which sets up the check on
    // abertasNoLugar.
    host.aberta = b;
    const QString caminho = u"vinculo"_qs;
    EXPECT_FALSE(aguardar(espelho->juntarDuplicadasParaTeste(a, b, caminho, caminho)));
    // The same pair the other way round gives the same key, "a\|b", so it is not queued twice.
    EXPECT_FALSE(aguardar(espelho->juntarDuplicadasParaTeste(b, a, caminho, caminho)));
    EXPECT_EQ(espelho->juncoesAdiadas(), QSet<QString>{u"a|b"_qs});
    // Content matches are never deferred.
    const Conversation c = local(u"c"_qs, u"s2"_qs);
    host.ocupadas.insert(c.id);
    const QString conteudo = u"conteudo"_qs;
    EXPECT_FALSE(aguardar(espelho->juntarDuplicadasParaTeste(a, c, conteudo, conteudo)));
    EXPECT_EQ(espelho->juncoesAdiadas().size(), 1);

    // The timer tries again after 5 s, finds b still busy and keeps the pair in the queue.
    relogio::RelogioManual::atual()->avancar(5'000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aguardar(servicos::db().getConversation(b.id)));
    host.ocupadas.clear();
    // A second interval is needed because the failed try armed the timer again instead of giving
    // up.
    relogio::RelogioManual::atual()->avancar(5'000);
    // The timer only starts the merge; its database work needs the event loop, so the queue is
    // watched until it empties.
    ASSERT_TRUE(apoio::girarAte([&] { return espelho->juncoesAdiadas().isEmpty(); }));
    EXPECT_FALSE(aguardar(servicos::db().getConversation(b.id)));
    const auto fica = aguardar(servicos::db().getConversation(a.id));
    EXPECT_EQ(fica->remoteId, u"s1");
    // The screen follows the staying conversation.
    EXPECT_EQ(host.abertasNoLugar, (QList<std::pair<QString, QString>>{{a.id, b.id}}));
    EXPECT_EQ(aguardar(servicos::db().listMessages(a.id)).first().id, u"b1~j");
}

TEST_F(EspelhoTeste, AServerCopyWithoutClientIdFindsItsPendingTwinByContent) {
    const Conversation p = local(u"pendente"_qs, std::nullopt, kT - 5'000);
    mensagem(p.id, u"p-u1"_qs, u"user"_qs, u"Como faço um bolo de cenoura?"_qs, kT - 4'000);
    // The server's copy is matched before any row exists for it, so the search compares it with
    // pending local rows and no second row has to be made and merged later.
    const ZuConversation copia = ZuConversation::fromJson(remota(u"s1"_qs, 1, kT / 1000));
    const auto achada = aguardar(espelho->gemeaPendenteParaTeste(copia));
    ASSERT_TRUE(achada);
    EXPECT_EQ(achada->id, p.id);
    EXPECT_TRUE(escreveu(u"[sync] s1 sem client_id casou com a conversa local"_qs));
    // Applying the copy lands in that conversation instead of a new one.
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, copia));
    EXPECT_EQ(aguardar(servicos::db().byRemoteId(u"s1"_qs))->id, p.id);

    Json comOrigem = remota(u"s2"_qs, 1, kT / 1000);
    comOrigem["origem"] = "agente";
    EXPECT_FALSE(aguardar(espelho->gemeaPendenteParaTeste(ZuConversation::fromJson(comOrigem))));
}
