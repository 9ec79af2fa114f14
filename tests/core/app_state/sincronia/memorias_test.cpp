#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/memorias_apoio.h"

#include "apoio/store_de_teste.h"

using namespace lista_teste;
using memorias_teste::Memorias;
using memorias_teste::SincroniaDasMemorias;

namespace {

// A conversation whose answers are finished, for the extraction every few answers.
class Extracao : public Memorias {
public:
    // The conversation and its messages must be in the database before an extraction, which reads
    // them from there. The title matters too: it becomes the origin of what is learnt.
    void SetUp() override {
        Memorias::SetUp();
        c = guardar(u"c"_qs, {.mensagens = 0, .titulo = u"Viagem a Lisboa"_qs});
        const QStringList falas = {u"Vou a Lisboa em maio."_qs, u"Que ótimo! Posso ajudar a planejar."_qs,
                                   u"Sou vegetariana, me indique restaurantes."_qs,
                                   u"Claro, aqui vão alguns."_qs};
        // Even positions stay the user's and odd ones become the assistant's, with times 100 to
        // 103 keeping the order.
        for (int i = 0; i < falas.size(); ++i) {
            Message m = usuario(c.id, falas[i], 100 + i);
            if (i % 2) m.role = u"assistant"_qs;
            aguardar(servicos::db().upsertMessage(m));
        }
        // The scripted reply is a JSON array of strings, and each string in it is a memory; this
        // one yields exactly one.
        transporte->passos = {evento(LlmEvent::delta(u"[\"A pessoa é vegetariana.\"]"_qs)),
                              evento(LlmEvent::done(std::nullopt))};
    }
    // One call stands for one finished answer, so it moves the counter by one at most.
    void lembrar() {
        aguardar(
            estado().motor().talvezLembrar(estado().provedores().provedores().first(), u"modelo-a"_qs, c));
    }
    // Only a first value; SetUp replaces it with the conversation that was actually stored.
    Conversation c = conversa(u"c"_qs);
};

} // namespace

TEST_F(Extracao, TheEighthAnswerExtractsAndTheCounterStartsOver) {
    Store& s = servicos::store();
    // Starting at 6, the first call gives 7 and asks nothing; the second reaches 8, which triggers
    // the extraction and puts the counter back to 0.
    apoio::preferir(u"memoria_contador"_qs, ValorDePreferencia(qint64(6)));
    lembrar();
    EXPECT_EQ(s.memoriaContador(), 7);
    EXPECT_TRUE(transporte->modelos.isEmpty()) << "the seventh answer asks nothing";

    lembrar();
    EXPECT_EQ(s.memoriaContador(), 0);
    EXPECT_EQ(transporte->modelos.size(), 1);
    ASSERT_EQ(locais().size(), 1);
    EXPECT_EQ(locais().first().texto, u"A pessoa é vegetariana.");
    EXPECT_EQ(locais().first().origem, u"Viagem a Lisboa");
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 1);
    // What was learnt goes to the account.
    ate([&] { return conta.memorias.size() == 1 && local(locais().first().id)->syncState == u"synced"; });
    EXPECT_EQ(json::qs(conta.memorias.first()["texto"]), u"A pessoa é vegetariana.");
}

TEST_F(Extracao, AnAccountSwitchBeforeTheExtractionWritesStoresNothing) {
    apoio::preferir(u"memoria_contador"_qs, ValorDePreferencia(qint64(7)));
    // The answer ended under "eu"; another account becomes local while the extraction
    // still reads the conversation: what it learns belongs to neither.
    auto tarefa =
        estado().motor().talvezLembrar(estado().provedores().provedores().first(), u"modelo-a"_qs, c);
    // The switch has to fall between starting the task and waiting for it. Waiting first would let
    // the extraction finish and store its result under "eu".
    aguardar(servicos::store().setContaLocal(u"outra@exemplo.com"_qs));
    aguardar(std::move(tarefa));
    EXPECT_TRUE(aguardar(servicos::db().listMemorias(u"outra@exemplo.com"_qs)).isEmpty());
    EXPECT_TRUE(locais().isEmpty());
}

TEST_F(Extracao, MemoryOffLeavesTheCounterAlone) {
    Store& s = servicos::store();
    ASSERT_TRUE(aguardar(s.setMemoriaAtiva(false)));
    // At 7 the next answer would be due, so an unchanged 7 shows that the setting is checked
    // before anything is counted.
    apoio::preferir(u"memoria_contador"_qs, ValorDePreferencia(qint64(7)));
    lembrar();
    EXPECT_EQ(s.memoriaContador(), 7);
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Extracao, AFailedExtractionIsNotRetriedAtTheNextAnswer) {
    Store& s = servicos::store();
    transporte->passos = {falha(LlmException(u"fora do ar"_qs, 503))};
    apoio::preferir(u"memoria_contador"_qs, ValorDePreferencia(qint64(7)));
    lembrar();
    // The counter goes back to 0 even though the request failed, so the next attempt comes after
    // another eight answers rather than at once.
    EXPECT_EQ(s.memoriaContador(), 0);
    EXPECT_TRUE(locais().isEmpty());
}

// The two texts differ in case, punctuation and spacing but give the same key, so the local row
// takes the remote id "s1" instead of a second row being made.
TEST_F(SincroniaDasMemorias, AServerMemoryWithTheSameKeyIsLinkedNotDuplicated) {
    guardarMemoria(u"l1"_qs, u"Gosto de café, sem açúcar!"_qs, u"local"_qs);
    conta.memorias = {doServidor("s1", "gosto de CAFÉ   sem açúcar", 2)};
    EXPECT_EQ(sincronizar(), 1);
    ASSERT_EQ(locais().size(), 1);
    const Memoria m = *local(u"l1"_qs);
    EXPECT_EQ(m.remoteId, std::optional(u"s1"_qs));
    EXPECT_EQ(m.syncState, u"synced");
    EXPECT_EQ(m.texto, u"Gosto de café, sem açúcar!");
    ASSERT_EQ(conta.memorias.size(), 1);
    EXPECT_EQ(json::qs(conta.memorias.first()["texto"]), u"Gosto de café, sem açúcar!")
        << "the local text wins";
    EXPECT_EQ(pedidos("POST", u"/memories"_qs), 0);
    // Linking sends the local wording to the existing entry, hence one PATCH and no POST.
    EXPECT_EQ(pedidos("PATCH", u"/memories/s1"_qs), 1);
    EXPECT_EQ(sincronia.quantidadeDeMemorias(), 1);
}

TEST_F(SincroniaDasMemorias, MissingOnTheServerASyncedOneGoesAndAChangedOneComesBack) {
    // Neither remote id exists in the account. For a "synced" row that means it was deleted
    // elsewhere, so it goes; a "dirty" row holds an unsent change, so it is created again.
    guardarMemoria(u"apagada-la"_qs, u"Mora em Porto"_qs, u"synced"_qs, u"s-velha"_qs, 1);
    guardarMemoria(u"mudada-aqui"_qs, u"Tem dois gatos"_qs, u"dirty"_qs, u"s-sumida"_qs, 2);
    EXPECT_EQ(sincronizar(), 2);
    EXPECT_FALSE(local(u"apagada-la"_qs));
    const Memoria volta = *local(u"mudada-aqui"_qs);
    EXPECT_EQ(volta.syncState, u"synced");
    // The old remote id is given up: the row now carries the id and the first revision of the new
    // entry.
    EXPECT_EQ(volta.remoteId, std::optional(u"m1"_qs));
    EXPECT_EQ(volta.remoteRevision, 1);
    ASSERT_EQ(conta.memorias.size(), 1);
    EXPECT_EQ(json::qs(conta.memorias.first()["texto"]), u"Tem dois gatos");
}

TEST_F(SincroniaDasMemorias, APartialServerListDeletesNothingHere) {
    guardarMemoria(u"sincronizada"_qs, u"Mora em Porto"_qs, u"synced"_qs, u"s-outra-pagina"_qs, 1);
    // With an incomplete list, a missing id does not prove a deletion, so a row that the previous
    // test would lose must stay.
    conta.memoriasParciais = true;
    sincronizar();
    EXPECT_TRUE(local(u"sincronizada"_qs));
}

TEST_F(SincroniaDasMemorias, TheServerWinsForSyncedMemoriesAndTimesInSecondsBecomeMilliseconds) {
    guardarMemoria(u"l1"_qs, u"Antigo"_qs, u"synced"_qs, u"s1"_qs, 1);
    // Both time units appear: 1'700'000'123 is in seconds and becomes 1'700'000'123'000, while
    // 1'700'000'123'456 is already in milliseconds and is kept.
    conta.memorias = {doServidor("s1", "Novo texto da conta", 4, 1'700'000'123),
                      doServidor("s2", "Veio de outro aparelho", 1, Json(1'700'000'123'456LL)),
                      doServidor("s3", "   ", 1)};
    EXPECT_EQ(sincronizar(), 1);
    const Memoria atualizada = *local(u"l1"_qs);
    EXPECT_EQ(atualizada.texto, u"Novo texto da conta");
    EXPECT_EQ(atualizada.remoteRevision, 4);
    EXPECT_EQ(atualizada.updatedAt, 1'700'000'123'000LL);
    EXPECT_EQ(atualizada.createdAt, 1'690'000'000'000LL);
    QList<Memoria> todas = locais();
    ASSERT_EQ(todas.size(), 2) << "a blank server memory is ignored";
    const auto nova =
        std::find_if(todas.cbegin(), todas.cend(), [](const Memoria& m) { return m.id != u"l1"; });
    EXPECT_EQ(nova->remoteId, std::optional(u"s2"_qs));
    EXPECT_EQ(nova->updatedAt, 1'700'000'123'456LL);
    EXPECT_EQ(nova->syncState, u"synced");
    EXPECT_EQ(nova->conta, u"eu");
    // A "synced" row has no local change to defend, so nothing is sent back for it.
    EXPECT_EQ(pedidos("PATCH", u"/memories/s1"_qs), 0);
}

TEST_F(SincroniaDasMemorias, AConflictOnAnUpdateIsRetriedOnceWithTheServersRevision) {
    guardarMemoria(u"l1"_qs, u"Prefere respostas curtas"_qs, u"dirty"_qs, u"s1"_qs, 1);
    conta.memorias = {doServidor("s1", "Prefere respostas longas", 3)};
    EXPECT_EQ(sincronizar(), 0);
    QList<QByteArray> seSe;
    for (const auto& p : conta.servidor.pedidosEm(u"/v1/zu/memories/s1"_qs))
        seSe << p.cabecalho("If-Match");
    // The first attempt sends the stored revision 1 and is refused because the account is at 3;
    // the retry sends 3, is accepted and leaves the revision at 4.
    EXPECT_EQ(seSe, (QList<QByteArray>{"1", "3"}));
    EXPECT_EQ(json::qs(conta.memorias.first()["texto"]), u"Prefere respostas curtas");
    EXPECT_EQ(local(u"l1"_qs)->remoteRevision, 4);
    EXPECT_TRUE(sincronia.erroDasMemorias().isEmpty());

    // A second conflict ends the sync with the error shown on the memory page.
    guardarMemoria(u"l1"_qs, u"Prefere respostas médias"_qs, u"dirty"_qs, u"s1"_qs, 1);
    conta.falhar("PATCH", u"/v1/zu/memories/*"_qs, {409, 409});
    sincronizar();
    EXPECT_FALSE(sincronia.erroDasMemorias().isEmpty());
    // The row stays "dirty", so the unsent text is still marked for a later sync.
    EXPECT_EQ(local(u"l1"_qs)->syncState, u"dirty");
}

TEST_F(SincroniaDasMemorias, AFailedFirstRequestCountsNothingButStillRecounts) {
    guardarMemoria(u"l1"_qs, u"Um fato"_qs, u"local"_qs);
    // The helper writes directly to the database, so the service's count stays at 0 until a sync
    // recounts.
    ASSERT_EQ(sincronia.quantidadeDeMemorias(), 0) << "stored without a count";
    conta.falhar("GET", u"/v1/zu/memories"_qs, {500});
    EXPECT_EQ(sincronizar(), 0);
    EXPECT_FALSE(sincronia.erroDasMemorias().isEmpty());
    EXPECT_EQ(sincronia.quantidadeDeMemorias(), 1);
    EXPECT_EQ(local(u"l1"_qs)->syncState, u"local");
}

TEST_F(SincroniaDasMemorias, OverlappingRunsNeverCreateAMemoryTwice) {
    guardarMemoria(u"l1"_qs, u"Trabalha com dados"_qs, u"local"_qs);
    // All three are started before the first is awaited, so they overlap; awaiting them one by one
    // would not test this.
    auto a = sincronia.sincronizarMemorias();
    auto b = sincronia.sincronizarMemorias();
    auto c = sincronia.sincronizarMemorias();
    aguardar(std::move(a));
    aguardar(std::move(b));
    aguardar(std::move(c));
    EXPECT_EQ(pedidos("POST", u"/memories"_qs), 1);
    EXPECT_EQ(conta.memorias.size(), 1);
    EXPECT_EQ(local(u"l1"_qs)->remoteId, std::optional(u"m1"_qs));
}

TEST_F(SincroniaDasMemorias, WithoutAnAccountNothingIsSent) {
    // Without a profile the sync returns before its first request, and it also leaves an earlier
    // error message as it was.
    anfitriao.perfil.reset();
    sincronia.mostrarErroDasMemorias(u"anterior"_qs);
    guardarMemoria(u"l1"_qs, u"Um fato"_qs, u"local"_qs);
    EXPECT_EQ(sincronizar(), 0);
    EXPECT_EQ(pedidosAoServidor(), 0);
    EXPECT_EQ(sincronia.erroDasMemorias(), u"anterior");
}
