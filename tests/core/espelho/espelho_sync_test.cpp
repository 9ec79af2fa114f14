/*
 * Follows sincronizar, the pass that brings the account's conversations into the local database.
 * It walks the server's list page by page, applies deletion records, downloads what it needs and
 * returns how many conversations it wrote. State shared between passes decides the rest: lastSync
 * tells where the walk may stop, host.sinc keeps passes from overlapping, and host.aviso with the
 * retry timer marks a sync still owed. Time comes from a manual clock, so after moving it a test
 * has to run the event loop until the started pass ends.
 */
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "core/texto/idioma.h"

namespace {

// Requests are counted by exact path, so list pages and single downloads are told apart.
const QString kLista = u"/v1/zu/conversations"_qs;

QString caminhoDe(const QString& id) {
    return kLista + u'/' + id;
}

} // namespace

TEST_F(EspelhoTeste, APassNeedsACarrierAndRunsOneAtATime) {
    // Without a profile there is nobody to ask: the pass returns 0 and explains why, with no
    // request sent.
    host.perfil.reset();
    EXPECT_EQ(aguardar(espelho->sincronizar()), 0);
    EXPECT_EQ(host.aviso, u"Nenhum provedor com sincronização ativa.");
    EXPECT_EQ(conta.pedidos("GET", kLista), 0);

    host.perfil = ProviderProfile();
    host.perfil->id = u"zu"_qs;
    host.perfil->baseUrl = conta.base();
    // The profile is valid again, so the flag of a running pass is the one thing left to stop this
    // call.
    host.sinc = true;
    EXPECT_EQ(aguardar(espelho->sincronizar()), 0);
    EXPECT_EQ(conta.pedidos("GET", kLista), 0);
}

TEST_F(EspelhoTeste, AFirstPassWritesServerConversationsWithTheirOrigins) {
    // Created here: linked by client id, keeps its local id and settings.
    Conversation daqui = local(u"local-1"_qs);
    daqui.systemPrompt = u"seja breve"_qs;
    aguardar(servicos::db().upsertConversation(daqui));
    // Revision 3, tied to the local row by its id, so the pass must link that row and not add a
    // second one.
    conta.por(remota(u"s-daqui"_qs, 3, 1'699'999'000, daqui.id));
    // Created on another device, and one without messages.
    conta.por(remota(u"s-outro"_qs, 2, 1'699'998'000, u"id-de-outro-aparelho"_qs));
    Json vazia = remota(u"s-vazia"_qs, 1, 1'699'997'000);
    // Emptied in the list entry too, which lets the pass skip it without a download.
    vazia["messages"] = Json::array();
    conta.por(vazia);

    EXPECT_EQ(aguardar(espelho->sincronizar(6)), 2);
    EXPECT_FALSE(host.sinc);
    EXPECT_FALSE(host.aviso.has_value());
    EXPECT_EQ(conta.pedidos("GET", caminhoDe(u"s-vazia"_qs)), 0);

    const auto ligada = aguardar(servicos::db().getConversation(daqui.id));
    ASSERT_TRUE(ligada);
    EXPECT_EQ(ligada->remoteId, u"s-daqui");
    EXPECT_EQ(ligada->revision, 3);
    EXPECT_EQ(ligada->syncState, u"synced");
    EXPECT_EQ(ligada->systemPrompt, u"seja breve");
    EXPECT_EQ(ligada->model, u"modelo-local");
    EXPECT_EQ(ligada->origemRemota, u"");
    // The creation time follows the server, changed from seconds to milliseconds, while the model
    // and system prompt stay local.
    EXPECT_EQ(ligada->createdAt, (1'699'999'000 - 100) * 1000LL);

    const auto deOutro = aguardar(servicos::db().byRemoteId(u"s-outro"_qs));
    ASSERT_TRUE(deOutro);
    // The client id belongs to the device that made the conversation, so this one gives the row an
    // id of its own.
    EXPECT_NE(deOutro->id, u"id-de-outro-aparelho");
    EXPECT_EQ(deOutro->origemRemota, u"s-outro");
    EXPECT_EQ(deOutro->model, u"zu-servidor");
    EXPECT_EQ(deOutro->conta, host.dono);

    const QList<Message> ms = aguardar(servicos::db().listMessages(deOutro->id));
    ASSERT_EQ(ms.size(), 2);
    // Message ids get the server conversation id in front. Both "u1" and the parent reference need
    // it, or messages of different conversations would share an id.
    EXPECT_EQ(ms[0].id, u"s-outro:u1");
    EXPECT_EQ(ms[1].id, u"s-outro:a1");
    EXPECT_EQ(ms[1].parentId, u"s-outro:u1");
    EXPECT_EQ(ms[1].text(), u"Misture tudo.");
    EXPECT_EQ(ms[1].syncState, u"synced");
    EXPECT_EQ(aguardar(servicos::db().byRemoteId(u"s-vazia"_qs)), std::nullopt);

    // The next pass stops below the newest server time of that first page.
    EXPECT_EQ(servicos::store().lastSync(), 1'699'999'000 * 1000LL);
    EXPECT_EQ(host.redesOk, 1);
}

TEST_F(EspelhoTeste, PagingStopsAtTheLastCleanPassAndNeverComparesTheDeviceClock) {
    // Seven conversations at two per page make four pages.
    conta.tamanhoDaPagina = 2;
    for (int i = 0; i < 7; ++i)
        conta.por(remota(u"s"_qs + QString::number(i), 1, 1'699'990'000 + i * 10));
    // Updated times by page: [60, 50], [40, 30], [20, 10], [0].
    aguardar(servicos::store().setLastSync((1'699'990'000 + 30) * 1000LL));
    EXPECT_EQ(aguardar(espelho->sincronizar(6)), 4);
    EXPECT_EQ(conta.pedidos("GET", kLista), 2);
    EXPECT_EQ(host.conferidas, 2);

    // last_sync 0 never stops early: the walk ends at the page count given.
    aguardar(servicos::store().setLastSync(0));
    // The request log adds up over passes and is cleared to count the next one alone.
    conta.servidor.limparPedidos();
    aguardar(espelho->sincronizar(3));
    // A fourth page exists, but the limit of three ends the walk.
    EXPECT_EQ(conta.pedidos("GET", kLista), 3);
    EXPECT_EQ(host.planejadas, 3);
}

TEST_F(EspelhoTeste, OneFailedDownloadKeepsTheOthersAndArmsTheRetry) {
    conta.por(remota(u"boa"_qs, 1, 1'699'999'000));
    conta.por(remota(u"ruim"_qs, 1, 1'699'998'000));
    conta.por(remota(u"sumida"_qs, 1, 1'699'997'000));
    conta.falhar("GET", caminhoDe(u"ruim"_qs), {500});
    conta.falhar("GET", caminhoDe(u"sumida"_qs), {404});
    // An arbitrary value that has to be still there afterwards. Moving it forward would let the
    // next pass stop above the conversation that failed.
    aguardar(servicos::store().setLastSync(123));

    // Only "boa" was written; the 500 for "ruim" did not end the pass.
    EXPECT_EQ(aguardar(espelho->sincronizar()), 1);
    EXPECT_TRUE(aguardar(servicos::db().byRemoteId(u"boa"_qs)));
    EXPECT_EQ(servicos::store().lastSync(), 123);
    EXPECT_EQ(host.aviso, u"Algumas conversas não responderam e serão tentadas de novo.");
    EXPECT_TRUE(escreveu(u"[sync] nao baixei ruim: "_qs));
    // A 404 is not a failure: the id is recorded as missing.
    EXPECT_TRUE(espelho->remotaAusenteNoServidor(u"sumida"_qs));
    EXPECT_FALSE(escreveu(u"[sync] nao baixei sumida"_qs));

    // The retry comes 10 s later, with two pages, and this time all is well.
    conta.servidor.limparPedidos();
    // One millisecond short of the wait, to show the retry does not come early.
    relogio::RelogioManual::atual()->avancar(9'999);
    EXPECT_EQ(conta.pedidos("GET", kLista), 0);
    relogio::RelogioManual::atual()->avancar(1);
    // Waits for the end of the pass as well as for its request, since the checks below read what
    // it leaves behind.
    ASSERT_TRUE(apoio::girarAte([&] { return conta.pedidos("GET", kLista) == 1 && !host.sinc; }));
    ASSERT_TRUE(apoio::girarAte([&] { return aguardar(servicos::db().byRemoteId(u"ruim"_qs)).has_value(); }));
    EXPECT_FALSE(host.aviso.has_value());
    // A good pass sets the back-off to its first step, so a later failure waits 10 s again.
    EXPECT_EQ(espelho->passoNovaSyncParaTeste(), 0);
}

TEST_F(EspelhoTeste, AbortedPassesBackOffAndSayWhy) {
    struct Caso {
        int status;
        const char16_t* aviso;
    };
    const Caso casos[] = {
        {401, u"Sua sessão expirou. Entre de novo na conta para sincronizar."},
        {403, u"Sua sessão expirou. Entre de novo na conta para sincronizar."},
        {500, u"Não consegui terminar a sincronização agora. Vou tentar de novo sozinho."},
    };
    for (const Caso& c : casos) {
        // One bad answer for one pass. The list itself fails, which aborts the pass, unlike a
        // single failed download.
        conta.falhar("GET", kLista, {c.status});
        aguardar(espelho->sincronizar());
        EXPECT_EQ(host.aviso, QString::fromUtf16(c.aviso)) << c.status;
        EXPECT_TRUE(escreveu(u"[sync] falhou (127.0.0.1): "_qs));
    }

    // The back-off grows 10, 30, 60, 120 s and then stays at 300 s.
    espelho->syncDeuCertoParaTeste();
    // Eight failures cover the first pass and its six retries, so no retry succeeds and resets the
    // steps.
    conta.falhar("GET", kLista, QList<int>(8, 500));
    aguardar(espelho->sincronizar());
    int pedidos = conta.pedidos("GET", kLista);
    for (const qint64 espera : {10, 30, 60, 120, 300, 300}) {
        relogio::RelogioManual::atual()->avancar(espera * 1000 - 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(conta.pedidos("GET", kLista), pedidos) << espera;
        relogio::RelogioManual::atual()->avancar(1);
        // Checks for exactly one more request and for the end of the pass, because the next wait
        // is armed by that failure and the clock must not move before it.
        ASSERT_TRUE(apoio::girarAte([&] {
            return conta.pedidos("GET", kLista) == pedidos + 1 && !host.sinc;
        })) << espera;
        pedidos = conta.pedidos("GET", kLista);
    }

    // Forgetting (sign-out, owner change) disarms it and clears the notice.
    espelho->esquecerNovaSync();
    EXPECT_FALSE(espelho->novaSyncArmadaParaTeste());
    EXPECT_FALSE(host.aviso.has_value());
    EXPECT_EQ(host.sessoesMcpEsquecidas, 1);
}

TEST_F(EspelhoTeste, ARetryThatFiresDuringAPassDoesNothing) {
    conta.falhar("GET", kLista, {500});
    aguardar(espelho->sincronizar());
    ASSERT_TRUE(espelho->novaSyncArmadaParaTeste());
    host.sinc = true; // another pass is running
    const int antes = conta.pedidos("GET", kLista);
    relogio::RelogioManual::atual()->avancar(10'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(conta.pedidos("GET", kLista), antes);
    // The retry is used up rather than put off; it must not start a second pass beside the running
    // one.
    EXPECT_FALSE(espelho->novaSyncArmadaParaTeste());
}

TEST_F(EspelhoTeste, ReturningToTheAppRetriesOnlyAPendingSync) {
    conta.por(remota(u"s1"_qs, 1, 1'699'999'000));
    // With no notice showing, nothing is owed and coming back to the app costs no request.
    espelho->tentarSyncPendenteAoVoltar();
    QCoreApplication::processEvents();
    EXPECT_EQ(conta.pedidos("GET", kLista), 0);

    // The notice is what marks a sync as pending.
    host.aviso = u"pendente"_qs;
    espelho->tentarSyncPendenteAoVoltar();
    ASSERT_TRUE(apoio::girarAte([&] { return conta.pedidos("GET", kLista) == 1 && !host.sinc; }));
    // Like the timed retry, this one asks for two pages.
    EXPECT_EQ(host.planejadas, 2);
}

TEST_F(EspelhoTeste, NewAccountConversationsAreAnnouncedOnlyInTheBackground) {
    ZuAccount c;
    c.zu_mode = true;
    host.contaAtual = c;
    Json semTitulo = remota(u"nova"_qs, 1, 1'699'999'000);
    // A title of blanks counts as none, so the announcement falls back to a standard text.
    semTitulo["title"] = "   ";
    conta.por(semTitulo);
    Json comMcp = remota(u"mcp"_qs, 1, 1'699'998'000);
    comMcp["aviso_mcp"] = {{"url", "https://mcp.exemplo.com/sse"}, {"nome", "Exemplo"}};
    conta.por(comMcp);
    // It carries another device's client id, so a person started it there and it is not announced.
    conta.por(remota(u"de-aparelho"_qs, 1, 1'699'997'000, u"outro-id"_qs));

    host.primeiroPlano = false;
    aguardar(espelho->sincronizar());
    // Two of the three new conversations, in the order of the list, newest first.
    ASSERT_EQ(host.avisos.size(), 2);
    EXPECT_EQ(host.avisos[0].conversa, u"nova");
    EXPECT_EQ(host.avisos[0].titulo, u"Nova conversa da ZU");
    EXPECT_EQ(host.avisos[0].texto, u"Misture tudo.");
    EXPECT_EQ(host.avisos[1].titulo, u"Bolo mcp");

    // A server copy with an MCP notice is never in ZU mode here; an account conversation is.
    EXPECT_TRUE(aguardar(servicos::db().byRemoteId(u"nova"_qs))->zu);
    EXPECT_FALSE(aguardar(servicos::db().byRemoteId(u"mcp"_qs))->zu);
    EXPECT_FALSE(aguardar(servicos::db().byRemoteId(u"de-aparelho"_qs))->zu);

    // In the foreground nothing is announced.
    conta.por(remota(u"mais-uma"_qs, 1, 1'700'000'500));
    host.primeiroPlano = true;
    aguardar(espelho->sincronizar());
    EXPECT_EQ(host.avisos.size(), 2);
}

TEST_F(EspelhoTeste, ABusyConversationIsSkippedUntilAFreeLaterPass) {
    const Conversation c = local(u"ocupada"_qs, u"s-ocupada"_qs);
    conta.por(remota(u"s-ocupada"_qs, 5, 1'699'999'000));
    // An answer is being written into this row, and replacing its messages now could destroy it.
    host.ocupadas.insert(c.id);
    aguardar(espelho->sincronizar());
    EXPECT_TRUE(escreveu(u"[sync] s-ocupada respondendo agora; retrato adiado"_qs));
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, 0);

    host.ocupadas.clear();
    // With 0 the walk has no early stop, so the skipped conversation is reached again whatever the
    // first pass stored.
    aguardar(servicos::store().setLastSync(0));
    aguardar(espelho->sincronizar());
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->revision, 5);
    EXPECT_EQ(aguardar(servicos::db().listMessages(c.id)).size(), 2);
}

TEST_F(EspelhoTeste, DeletionRecordsOfTheListLeaveMarkersForNeverMirroredConversations) {
    conta.deletadas.append(
        Json{{"id", "s-apagada"}, {"client_id", "c-apagada"}, {"deleted_at", 1'690'000'000}});
    // The server still lists the copy next to its deletion record. The record has to be applied
    // first, or the copy would be downloaded.
    conta.por(remota(u"s-apagada"_qs, 1, 1'699'999'000, u"c-apagada"_qs));
    aguardar(espelho->sincronizar());
    const auto lapides = servicos::store().conversasApagadas();
    EXPECT_EQ(lapides.value(u"c:c-apagada"_qs), 1'690'000'000);
    EXPECT_EQ(lapides.value(u"r:s-apagada"_qs), 1'690'000'000);
    // Its stale server copy is never brought back.
    EXPECT_EQ(conta.pedidos("GET", caminhoDe(u"s-apagada"_qs)), 0);
    EXPECT_FALSE(aguardar(servicos::db().byRemoteId(u"s-apagada"_qs)));
}

TEST_F(EspelhoTeste, OnePageOfDeletionRecordsTreatsEachConversationByWhatItIsHere) {
    const Conversation seguida = local(u"seguida"_qs, u"s2"_qs);
    Conversation fora = local(u"fora"_qs);
    fora.sincroniza = false;
    aguardar(servicos::db().upsertConversation(fora));
    // One record for each case: unknown here, followed but without a client id, out of the mirror,
    // and without a server id.
    conta.deletadas = {Json{{"id", "s1"}, {"client_id", "ninguem"}, {"deleted_at", 1'690'000'000}},
                       Json{{"id", "s2"}, {"client_id", ""}, {"deleted_at", 1'690'000'100}},
                       Json{{"id", "s3"}, {"client_id", "fora"}, {"deleted_at", 1'690'000'200}},
                       Json{{"id", ""}, {"client_id", "sem-id"}, {"deleted_at", 1'690'000'300}}};
    aguardar(espelho->sincronizar());
    const auto lapides = servicos::store().conversasApagadas();
    // Compared as a whole, so extra markers fail too: "fora", "s3" and "sem-id" must leave none.
    // The client marker of "seguida" has the local time because its record carried no client id.
    EXPECT_EQ(lapides, (MapaDeInteiros{{u"c:ninguem"_qs, 1'690'000'000},
                                       {u"r:s1"_qs, 1'690'000'000},
                                       {u"c:seguida"_qs, kInicioMs / 1000},
                                       {u"r:s2"_qs, 1'690'000'100}}))
        << "a followed conversation is marked when deleted here (the page's records apply twice, so its "
           "server id ends with the server's time); one out of the mirror is not";
    // Listed once although the records apply twice: the second time there is no row left to
    // delete.
    EXPECT_EQ(host.apagadas, QStringList{seguida.id});
    EXPECT_FALSE(aguardar(servicos::db().getConversation(seguida.id)));
    EXPECT_TRUE(aguardar(servicos::db().getConversation(fora.id)));

    // The next pass meets the same records: nothing changes.
    aguardar(espelho->sincronizar());
    EXPECT_EQ(servicos::store().conversasApagadas(), lapides);
    EXPECT_EQ(host.apagadas, QStringList{seguida.id});
}
