/*
 * Covers the markers that stop deleted conversations from coming back, and the separate record of
 * ids the server no longer has. A marker is keyed "c:" plus the client id or "r:" plus the server
 * id and holds a time in seconds; either key is enough to refuse a server copy. Writing a marker
 * also prunes the map by age and size. The missing record has a shorter life and can be taken
 * back.
 */
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

namespace {

// The fixture's clock is in milliseconds, the markers in seconds.
constexpr qint64 kAgoraSeg = EspelhoTeste::kInicioMs / 1000;

} // namespace

TEST_F(EspelhoTeste, MarkersExpireAfterAYearAndKeepTheNewestTenThousand) {
    MapaDeInteiros antigas;
    // One day past the year, so it goes because of its age and not because of the size limit.
    antigas.insert(u"c:velha"_qs, kAgoraSeg - 366 * 86'400);
    antigas.insert(u"c:recente"_qs, kAgoraSeg - 10);
    // These run from 20'000 s ago upwards, which makes r:n0 the oldest marker still within the
    // year.
    for (int i = 0; i < 9'999; ++i)
        antigas.insert(u"r:n"_qs + QString::number(i), kAgoraSeg - 20'000 + i);
    aguardar(servicos::store().setConversasApagadas(antigas));

    // The empty server id leaves no "r:" marker, and without a time the marker gets the current
    // one. Once "velha" has expired, 9,999 numbered markers plus "recente" and "nova" make 10,001,
    // so the size limit is already at work in this call.
    aguardar(espelho->guardarLapidesParaTeste(u"nova"_qs, {}));
    const auto mapa = servicos::store().conversasApagadas();
    EXPECT_EQ(mapa.size(), 10'000);
    EXPECT_FALSE(mapa.contains(u"c:velha"_qs));
    EXPECT_EQ(mapa.value(u"c:nova"_qs), kAgoraSeg);
    EXPECT_TRUE(mapa.contains(u"c:recente"_qs));

    // The 10,001st entry pushes out the oldest.
    aguardar(espelho->guardarLapidesParaTeste({}, u"mais-nova"_qs, kAgoraSeg + 5));
    const auto depois = servicos::store().conversasApagadas();
    EXPECT_EQ(depois.size(), 10'000);
    EXPECT_TRUE(depois.contains(u"r:mais-nova"_qs));
    EXPECT_FALSE(depois.contains(u"r:n0"_qs));
}

TEST_F(EspelhoTeste, OneUnreadableMarkerDoesNotBringTheOthersBack) {
    // Written as raw text past the typed setter, because a map of integers could not hold the
    // broken entry. Just "c:b" is dropped when it is read back.
    aguardar(servicos::store().preferencias().gravar(
        u"conversas_apagadas"_qs,
        QString::fromUtf8(R"({"c:a":1700000000,"c:b":"estragada","r:c":1699999999})")));
    const auto mapa = servicos::store().conversasApagadas();
    EXPECT_EQ(mapa.size(), 2);
    // The prefix keeps the two kinds of id apart: this lookup is answered by "r:c".
    EXPECT_TRUE(espelho->idRemotoFoiApagado(u"c"_qs));
    ZuConversation copia;
    // The copy's own id has no marker; its client id does, and that is enough to refuse it.
    copia.id = u"outra"_qs;
    copia.clientId = u"a"_qs;
    EXPECT_TRUE(espelho->conversaRemotaFoiApagada(copia));
}

TEST_F(EspelhoTeste, RemoteDeletionsDeleteFollowedConversationsOnly) {
    ZuDeletedConversation registro;
    registro.id = u"s1"_qs;
    registro.clientId = u"ninguem"_qs;
    // Never mirrored here: markers by client id and by server id, with the server's time.
    registro.deletedAt = 1'600'000'000;
    // False means no conversation was deleted here. The markers are still written, so a stale copy
    // listed later is refused.
    EXPECT_FALSE(aguardar(espelho->aplicarExclusaoRemota(registro)));
    auto mapa = servicos::store().conversasApagadas();
    EXPECT_EQ(mapa.value(u"c:ninguem"_qs), 1'600'000'000);
    EXPECT_EQ(mapa.value(u"r:s1"_qs), 1'600'000'000);

    // Without a deletion time: now.
    const Conversation seguida = local(u"seguida"_qs, u"s2"_qs);
    // Cleared so that the client id and time of the previous record do not leak into this one.
    registro = {};
    registro.id = u"s2"_qs;
    EXPECT_TRUE(aguardar(espelho->aplicarExclusaoRemota(registro)));
    EXPECT_EQ(host.apagadas, QStringList{seguida.id});
    EXPECT_FALSE(aguardar(servicos::db().getConversation(seguida.id)));
    mapa = servicos::store().conversasApagadas();
    EXPECT_EQ(mapa.value(u"r:s2"_qs), kAgoraSeg);
    // The record named only the server id; the client marker comes from the local row that was
    // found by it.
    EXPECT_EQ(mapa.value(u"c:seguida"_qs), kAgoraSeg);

    // Found by client id but not following the account: nothing deleted, no marker.
    Conversation fora = local(u"fora"_qs);
    // Out of the mirror, the row belongs to this device alone, and a deletion on the account has
    // no say over it.
    fora.sincroniza = false;
    aguardar(servicos::db().upsertConversation(fora));
    registro = {};
    registro.id = u"s3"_qs;
    registro.clientId = fora.id;
    EXPECT_FALSE(aguardar(espelho->aplicarExclusaoRemota(registro)));
    EXPECT_TRUE(aguardar(servicos::db().getConversation(fora.id)));
    EXPECT_FALSE(servicos::store().conversasApagadas().contains(u"r:s3"_qs));
    // A record without any id matches nothing and must not fail.
    EXPECT_FALSE(aguardar(espelho->aplicarExclusaoRemota({})));
}

TEST_F(EspelhoTeste, AConversationDeletedHereBeforeItsLinkIsNeverBroughtBack) {
    const Conversation c = local(u"local-1"_qs);
    // Marked before the row is deleted, and with no server id to give, so the client id is all
    // that can recognise the server's copy later.
    aguardar(espelho->marcarConversaApagada(c, {}));
    EXPECT_TRUE(servicos::store().conversasApagadas().contains(u"c:local-1"_qs));
    aguardar(servicos::db().excluirConversa(c.id));

    // The server offers the conversation under an id this device has not seen, tied to it by
    // client_id alone.
    conta.por(remota(u"s1"_qs, 1, 1'699'999'000, c.id));
    aguardar(espelho->sincronizar());
    EXPECT_FALSE(aguardar(servicos::db().byRemoteId(u"s1"_qs)));
    // The second way in: applying a downloaded copy directly has to check the markers too, not
    // just the pass over the list.
    aguardar(espelho->aplicarConversaDaConta(*host.perfil, aguardar(ZuSync(conta.base(), {}).get(u"s1"_qs))));
    EXPECT_FALSE(aguardar(servicos::db().byRemoteId(u"s1"_qs)));
}

TEST_F(EspelhoTeste, TheMissingRecordLastsThirtyDays) {
    // The pointer is passed as a parameter, so the coroutine keeps its own copy and does not
    // depend on the lambda object. An empty id must be neither stored nor found.
    EXPECT_FALSE(aguardar([](EspelhoDaConta* e) -> QCoro::Task<bool> {
        co_await e->marcarRemotaAusenteParaTeste({});
        co_return e->remotaAusenteNoServidor({});
    }(espelho.get())));
    EXPECT_TRUE(servicos::store().conversasAusentesNoServidor().isEmpty());

    aguardar(espelho->marcarRemotaAusenteParaTeste(u"s1"_qs));
    EXPECT_TRUE(espelho->remotaAusenteNoServidor(u"s1"_qs));
    // The LL keeps 31 days in milliseconds, 2,678,400,000, from overflowing an int.
    relogio::RelogioManual::atual()->avancar(31LL * 86'400'000);
    EXPECT_FALSE(espelho->remotaAusenteNoServidor(u"s1"_qs));

    aguardar(espelho->marcarRemotaAusenteParaTeste(u"s2"_qs));
    aguardar(espelho->desmarcarRemotaAusenteParaTeste(u"s2"_qs));
    EXPECT_FALSE(espelho->remotaAusenteNoServidor(u"s2"_qs));
    // The new mark dropped the expired one.
    EXPECT_FALSE(servicos::store().conversasAusentesNoServidor().contains(u"s1"_qs));
}
