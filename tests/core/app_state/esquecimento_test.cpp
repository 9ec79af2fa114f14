/*
 * Checks that forgetting memories removes them from the account as well as from this device. The
 * fixture's `conta` plays the account's list, and guardarMemoria fills the local one. Forgetting a
 * single memory reports a refusal by throwing; forgetting all of them records the failure on the
 * memories instead and goes on.
 */
#include "core/app_state/esquecimento.h"

#include "core/app_state/sincronia/memorias_apoio.h"

using namespace lista_teste;
using memorias_teste::Memorias;

namespace {

TEST_F(Memorias, ForgettingOneDeletesItOnTheAccountFirstAndOnlyThenHere) {
    conta.memorias = {doServidor("m1", "gosto de chá", 1)};
    const Memoria sincronizada = guardarMemoria(u"a"_qs, u"gosto de chá"_qs, u"synced"_qs, u"m1"_qs, 1);
    const Memoria soAqui = guardarMemoria(u"b"_qs, u"uso Linux"_qs, u"local"_qs);
    aguardar(esquecimento::esquecerMemoria(sincronizada));
    EXPECT_EQ(pedidos("DELETE", u"/memories/m1"_qs), 1);
    EXPECT_TRUE(conta.memorias.isEmpty());
    EXPECT_FALSE(local(u"a"_qs));
    // The count follows the deletion without a new sync: two were stored, one is left.
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 1);

    // A memory that never reached the account makes no request.
    conta.servidor.limparPedidos();
    aguardar(esquecimento::esquecerMemoria(soAqui));
    EXPECT_EQ(pedidosAoServidor(), 0);
    EXPECT_FALSE(local(u"b"_qs));

    // A refused deletion reaches the caller and the memory stays.
    const Memoria sumida = guardarMemoria(u"c"_qs, u"moro no Recife"_qs, u"synced"_qs, u"m9"_qs, 1);
    // The account's list has no m9, so the deletion is refused. The local copy must survive, or
    // the two sides would disagree.
    EXPECT_THROW(aguardar(esquecimento::esquecerMemoria(sumida)), std::exception);
    EXPECT_TRUE(local(u"c"_qs));
}

TEST_F(Memorias, ForgettingAllWithTheServerUnreachableKeepsTheSyncedOnesMarked) {
    // The sync provider points at a port nothing listens on.
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.baseUrl = u"http://127.0.0.1:1"_qs; });
    guardarMemoria(u"a"_qs, u"gosto de chá"_qs, u"synced"_qs, u"m1"_qs, 1);
    guardarMemoria(u"b"_qs, u"uso Linux"_qs, u"local"_qs);
    guardarMemoria(u"c"_qs, u"moro no Recife"_qs, u"dirty"_qs, u"m2"_qs, 3);
    // Does not throw although the account is out of reach. Only "b", which never had an account
    // id, is deleted.
    aguardar(esquecimento::esquecerTudo());
    EXPECT_FALSE(local(u"b"_qs));
    ASSERT_TRUE(local(u"a"_qs));
    ASSERT_TRUE(local(u"c"_qs));
    // Both "synced" and "dirty" memories end as "error".
    EXPECT_EQ(local(u"a"_qs)->syncState, u"error");
    EXPECT_EQ(local(u"c"_qs)->syncState, u"error");
    EXPECT_EQ(estado().sincronia().erroDasMemorias(), esquecimento::erroAoEsquecerTudo());
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 2);
}

TEST_F(Memorias, ForgettingAllReachesTheAccountForEachStoredOne) {
    conta.memorias = {doServidor("m1", "um", 1), doServidor("m2", "dois", 1)};
    guardarMemoria(u"a"_qs, u"um"_qs, u"synced"_qs, u"m1"_qs, 1);
    guardarMemoria(u"b"_qs, u"dois"_qs, u"synced"_qs, u"m2"_qs, 1);
    guardarMemoria(u"c"_qs, u"três"_qs, u"local"_qs);
    aguardar(esquecimento::esquecerTudo());
    EXPECT_TRUE(locais().isEmpty());
    EXPECT_TRUE(conta.memorias.isEmpty());
    // Three memories are stored but only two have an account id, hence two requests.
    EXPECT_EQ(pedidos("DELETE", u"/memories/m1"_qs) + pedidos("DELETE", u"/memories/m2"_qs), 2);
    EXPECT_TRUE(estado().sincronia().erroDasMemorias().isEmpty());
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 0);
}

} // namespace
