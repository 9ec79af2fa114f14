/*
 * Runs the pass that merges this device's folders, folder order, projects and chat marks with the
 * account's record, then checks both sides. A test seeds the local store, database or host and
 * puts the account's copy in conta.espaco; sincronizarEspaco reads that copy, settles differences
 * by time stamps and writes back what the account lacks. A seeded "revisao" matters: with it, a
 * save happens only when the merge differs from the account. The two tests with held writes also
 * need a strict order: start the pass, wait for its merge, change something, release, then await.
 */
#include "core/app_state/servicos.h"
#include "core/espelho/espelho_apoio.h"

#include "apoio/store_de_teste.h"

namespace {

// Optional keys are left out rather than written empty, so a project without an owner or check
// time reaches the merge with no such key at all.
Json projetoDoEspaco(const QString& nome, const QString& dono, qint64 verificada = 0) {
    Json p{{"nome", json::utf8(nome)},
           {"caminho", "/srv/" + json::utf8(nome)},
           {"onde", "local"},
           {"host", ""},
           {"usuario", ""},
           {"porta", 22}};
    if (!dono.isEmpty()) p["dono"] = json::utf8(dono);
    if (verificada > 0) p["pasta_estado"] = {{"verificada_em", verificada}};
    return p;
}

} // namespace

TEST_F(EspelhoTeste, FolderStampsDecideAcrossDevices) {
    // criadaAqui is the local creation stamp, apagadaLa the account's deletion stamp for the same
    // folder, and fica tells whether the folder outlives the merge.
    struct Caso {
        const char* nome;
        qint64 criadaAqui;
        qint64 apagadaLa;
        bool fica;
    };
    // A deletion at 100 beats a creation at 90; equal stamps mean deleted; re-created at 101 it comes back.
    const Caso casos[] = {
        {"velha", 90, 100, false}, {"empate", 100, 100, false}, {"de-volta", 101, 100, true}};
    QStringList pastas;
    MapaDeInteiros em;
    Json apagadas = Json::object();
    for (const Caso& c : casos) {
        pastas.append(QString::fromLatin1(c.nome));
        em.insert(QString::fromLatin1(c.nome), c.criadaAqui);
        apagadas[c.nome] = c.apagadaLa;
    }
    aguardar(servicos::store().setPastas(pastas));
    aguardar(servicos::store().setPastasEm(em));
    // The account lists no live folder, so the stamps alone separate a folder deleted there from
    // one it has not heard of. With "revisao" present, a save has to come from a real difference.
    conta.espaco = {{"pastas", Json::array()}, {"pastas_apagadas", apagadas}, {"revisao", 4}};

    aguardar(espelho->sincronizarEspaco());
    for (const Caso& c : casos)
        EXPECT_EQ(servicos::store().pastas().contains(QString::fromLatin1(c.nome)), c.fica) << c.nome;
    // The difference is "de-volta": created at 101 against a deletion at 100, it is missing from
    // the account's list and has to be sent.
    EXPECT_EQ(conta.salvamentosDoEspaco, 1);
    EXPECT_EQ(conta.espaco["pastas"], Json::array({"de-volta"}));
    // The deletion stamp outlives the merge on the account, so a device still holding "velha" from
    // 90 loses it too when it compares.
    EXPECT_EQ(conta.espaco["pastas_apagadas"]["velha"], 100);
    // The account's deletions are also copied into the local store, here the tie at 100.
    EXPECT_EQ(servicos::store().pastasApagadas().value(u"empate"_qs), 100);
    // Two folders left the list, yet the host recalculates once for the whole pass.
    EXPECT_EQ(host.recalculos, 1);
}

TEST_F(EspelhoTeste, TheFirstPassAlwaysWritesAndAQuietOneDoesNot) {
    // No "revisao": the merged record is written even when nothing differs.
    aguardar(espelho->sincronizarEspaco());
    EXPECT_EQ(conta.salvamentosDoEspaco, 1);
    // Empty parts are omitted from the record instead of being written as empty values.
    EXPECT_FALSE(conta.espaco.contains("chats"));
    EXPECT_FALSE(conta.espaco.contains("ordem_pastas"));
    // The quiet pass still reads the account, which the GET count further down includes, but finds
    // nothing to write.
    aguardar(espelho->sincronizarEspaco());
    EXPECT_EQ(conta.salvamentosDoEspaco, 1);

    // Without a carrier nothing is asked.
    host.perfil.reset();
    aguardar(espelho->sincronizarEspaco());
    // Still two: one read for each pass that had a profile, none for the pass without one.
    EXPECT_EQ(conta.pedidos("GET", u"/v1/zu/espaco"_qs), 2);
}

TEST_F(EspelhoTeste, ChatMarksMoveFoldersAndZuModeAcrossDevices) {
    Conversation aqui = local(u"c1"_qs, u"s1"_qs);
    // Local times are in milliseconds and the account's "em" is in seconds. 150'000 ms is 150 s,
    // older than the mark at 200.
    aqui.updatedAt = 150'000;
    aqui.projeto = u"B"_qs;
    aqui.codigo = true;
    aguardar(servicos::db().upsertConversation(aqui));
    mensagem(aqui.id, u"m1"_qs, u"user"_qs, u"oi"_qs, 1);
    // No server id is given here, so the account's marks know this conversation by its local id,
    // while the first one is found under its server id "s1".
    Conversation outra = local(u"c2"_qs);
    // 300 s against the account's 100, so the local state of this conversation wins.
    outra.updatedAt = 300'000;
    outra.zu = true;
    aguardar(servicos::db().upsertConversation(outra));
    mensagem(outra.id, u"m2"_qs, u"user"_qs, u"oi"_qs, 1);
    // "s-ausente" has no conversation on this device, and its mark has no "codigo", which the pass
    // is expected to add.
    conta.espaco = {{"revisao", 3},
                    {"chats",
                     {{"s1", {{"pasta", "A"}, {"em", 200}, {"codigo", true}}},
                      {"c2", {{"pasta", "X"}, {"em", 100}, {"codigo", true}}},
                      {"s-ausente", {{"pasta", "P"}, {"em", 100}}}}}};

    aguardar(espelho->sincronizarEspaco());
    // The newer mark moves the conversation to A; code mode follows the folder.
    const auto c1 = aguardar(servicos::db().getConversation(aqui.id));
    EXPECT_EQ(c1->projeto, u"A");
    EXPECT_TRUE(c1->codigo);
    // Taking the account's folder must not touch the update time. A fresh stamp would make this
    // device look like the later editor on the next pass and turn the account's decision around.
    EXPECT_EQ(c1->updatedAt, 150'000);
    // A single entry, for c1 with code mode on. The state of c2 went the other way, so nothing is
    // reported for it here.
    EXPECT_EQ(host.motores, (QList<std::pair<QString, bool>>{{aqui.id, true}}));
    // The local mark of c2 is newer: its folder goes to the account with ZU on and code off.
    const Json& m2 = conta.espaco["chats"]["c2"];
    // The conversation has no local folder, and that counts as a choice: the empty value replaces
    // "X".
    EXPECT_EQ(m2["pasta"], "");
    EXPECT_EQ(m2["zu"], true);
    EXPECT_FALSE(m2.contains("codigo"));
    // A mark in a folder without ZU carries code: the account's record is corrected.
    EXPECT_EQ(conta.espaco["chats"]["s-ausente"]["codigo"], true);
    // A mark for a conversation that is not here is kept under its server id, so the folder is
    // known if the conversation arrives later.
    EXPECT_EQ(host.pastaDoChat.value(u"s-ausente"_qs), u"P");
    EXPECT_TRUE(host.chatsZu.contains(u"c2"_qs));
    // A lower bound on purpose: the screen has to be refreshed, but how many times is not part of
    // the rule.
    EXPECT_GE(host.refreshes, 1);
}

// Ownership is checked before age. A project whose "dono" is this device keeps its local data
// whatever the account says; one owned by another device follows the newer copy.
TEST_F(EspelhoTeste, ProjectsOfThisDeviceAreNeverReplacedByTheAccount) {
    host.projetos = {projetoDoEspaco(u"meu"_qs, u"este-pc"_qs, 10),
                     projetoDoEspaco(u"alheio"_qs, u"outro-pc"_qs, 10)};
    aguardar(servicos::store().setProjetosEm({{u"alheio"_qs, 5}}));
    // Checked at 99 against 10 here and with another path, so it would win if age alone decided.
    Json meuNaConta = projetoDoEspaco(u"meu"_qs, u"este-pc"_qs, 99);
    meuNaConta["caminho"] = "/outro/caminho";
    // Newer in both respects: checked at 20 against 10, and stamped 8 against the local 5.
    Json alheioNaConta = projetoDoEspaco(u"alheio"_qs, u"outro-pc"_qs, 20);
    alheioNaConta["caminho"] = "/srv/movido";
    conta.espaco = {
        {"revisao", 1},
        {"projetos", Json::array({meuNaConta, alheioNaConta, projetoDoEspaco(u"novo"_qs, u"outro-pc"_qs)})},
        {"projetos_em", {{"alheio", 8}}}};

    aguardar(espelho->sincronizarEspaco());
    // The host gets one replacement for the pass, not one per changed project.
    ASSERT_EQ(host.substituicoesDeProjetos.size(), 1);
    const QList<Json>& p = host.projetos;
    // The size is asserted first because the lines below index the list. Local projects keep their
    // places and the unknown one goes to the end, even though it has no stamp.
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0]["caminho"], "/srv/meu");
    EXPECT_EQ(p[1]["caminho"], "/srv/movido");
    EXPECT_EQ(p[2]["nome"], "novo");
    EXPECT_EQ(servicos::store().projetosEm().value(u"alheio"_qs), 8);
}

TEST_F(EspelhoTeste, TheNewerFolderOrderDecidesAndIsWrittenWhereItIsOlder) {
    const QStringList aqui{u"b"_qs, u"a"_qs};
    const QStringList la{u"a"_qs, u"b"_qs};
    // contaEm stamps the account's order, which is a, b in every row. esperada is the order both
    // sides must end with, and salvamentos the writes needed to get there.
    const struct {
        const char* nome;
        QStringList ordemLocal;
        qint64 localEm, contaEm;
        QStringList esperada;
        int salvamentos;
    } casos[] = {
        {"made here later", aqui, 20, 10, aqui, 1},
        {"made on the account later", aqui, 10, 20, la, 1},
        {"the same order, stamped apart", la, 20, 10, la, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Store& s = servicos::store();
        // The store carries over from row to row, so both the order and its stamp are set again.
        // Otherwise the second row would start with the winner of the first.
        ASSERT_TRUE(aguardar(s.setOrdemPastas(c.ordemLocal)));
        ASSERT_TRUE(aguardar(s.setOrdemPastasEm(c.localEm)));
        conta.espaco = {
            {"revisao", 1}, {"ordem_pastas", Json::array({"a", "b"})}, {"ordem_pastas_em", c.contaEm}};
        // The counter adds up over the loop and must restart for the per-row number to mean
        // anything.
        conta.salvamentosDoEspaco = 0;
        aguardar(espelho->sincronizarEspaco());
        EXPECT_EQ(s.ordemPastas(), c.esperada);
        // The later stamp stays with the local order: 20 in every row, including the second, where
        // the device started with 10. In the third row the differing stamp alone is no reason to
        // save.
        EXPECT_EQ(s.ordemPastasEm(), std::max(c.localEm, c.contaEm));
        EXPECT_EQ(conta.salvamentosDoEspaco, c.salvamentos);
        Json esperadaNaConta = Json::array();
        for (const QString& nome : c.esperada)
            esperadaNaConta.push_back(json::utf8(nome));
        EXPECT_EQ(conta.espaco["ordem_pastas"], esperadaNaConta);
    }
}

// A project added here while the pass waits for its own writes stays: the pass replaced the
// projects before it waited.
TEST_F(EspelhoTeste, AProjectAddedWhileThePassWritesStays) {
    host.projetos = {projetoDoEspaco(u"antigo"_qs, u"este-pc"_qs)};
    conta.espaco = {{"revisao", 1},
                    {"projetos", Json::array({projetoDoEspaco(u"da-conta"_qs, u"outro-pc"_qs)})},
                    {"projetos_em", {{"da-conta", 8}}}};
    // Holds the store's writes from here until soltar. It comes after the seeding, which has to
    // finish, and before the pass, which has to get stuck.
    apoio::GravacoesRetidas retidas;
    // Not awaited yet: the task starts at once and runs until it first has to wait, which leaves
    // room to change things in the middle.
    auto passe = espelho->sincronizarEspaco();
    // The pass merged (its stamps are in memory) and waits for their writes.
    ASSERT_TRUE(apoio::girarAte([] { return servicos::store().projetosEm().contains(u"da-conta"_qs); }));
    host.projetos.append(projetoDoEspaco(u"novo"_qs, u"este-pc"_qs));
    // Must come before the await below, since the pass cannot finish while its writes are held.
    retidas.soltar();
    aguardar(std::move(passe));
    QStringList nomes;
    for (const Json& p : host.projetos)
        nomes << json::formaDeTexto(p["nome"]);
    // The order shows the sequence too: "da-conta" was put in the list before "novo" was appended.
    EXPECT_EQ(nomes, (QStringList{u"antigo"_qs, u"da-conta"_qs, u"novo"_qs}));
}

// A change the person makes to a conversation while a pass waits for its own writes survives
// the pass: the pass reads the row again before it writes the account's mark into it.
TEST_F(EspelhoTeste, AChangeMadeWhileThePassRunsIsNeverOverwritten) {
    // mudanca is applied to the row in mid-pass; projeto and titulo are what the row must hold
    // once the pass has ended.
    struct Caso {
        const char* nome;
        std::function<void(Conversation&)> mudanca;
        QString projeto, titulo;
    };
    const Caso casos[] = {
        // Still older than the account's mark: the mark moves it, the new title stays.
        {"renamed",
         [](Conversation& c) {
             c.title = u"Renomeada"_qs;
             // 160 s, still below the mark at 200.
             c.updatedAt = 160'000;
         },
         u"A"_qs, u"Renomeada"_qs},
        // Moved after the account's mark was made: this device's folder wins.
        {"moved to another folder",
         [](Conversation& c) {
             c.projeto = u"C"_qs;
             // 250 s, above the mark at 200, so the pass must notice on its second read that the
             // mark has become the older one.
             c.updatedAt = 250'000;
         },
         u"C"_qs, u"Antes"_qs},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Fresh ids for every row, such as c1, s1 and nova1, then c2, s2 and nova2, keep the
        // leftovers of one case out of the next.
        const QString id = u"c"_qs + QString::number(++n);
        const QString remoto = u"s"_qs + QString::number(n);
        const QString pastaNova = u"nova"_qs + QString::number(n);
        Conversation aqui = local(id, remoto);
        aqui.title = u"Antes"_qs;
        aqui.updatedAt = 150'000;
        aqui.projeto = u"B"_qs;
        aqui.codigo = true;
        aguardar(servicos::db().upsertConversation(aqui));
        mensagem(aqui.id, u"m"_qs + id, u"user"_qs, u"oi"_qs, 1);
        Json chats = Json::object();
        chats[remoto.toStdString()] = {{"pasta", "A"}, {"em", 200}, {"codigo", true}};
        // The new folder gives the pass something to store, so it stops at the held writes, and
        // its stamp is the signal awaited below. A name reused from the first row would already be
        // in the store and end that wait too early.
        conta.espaco = {{"revisao", 2},
                        {"pastas", Json::array({pastaNova.toStdString()})},
                        {"pastas_em", {{pastaNova.toStdString(), 5}}},
                        {"chats", chats}};
        apoio::GravacoesRetidas retidas;
        auto passe = espelho->sincronizarEspaco();
        // The pass listed the conversations, merged the folders and waits for their writes.
        ASSERT_TRUE(apoio::girarAte([&] { return servicos::store().pastasEm().contains(pastaNova); }));
        // Works on a fresh copy of the row, as an edit on screen would, and saves it while the
        // pass is still stopped.
        Conversation mudada = *aguardar(servicos::db().getConversation(id));
        caso.mudanca(mudada);
        aguardar(servicos::db().upsertConversation(mudada));
        retidas.soltar();
        aguardar(std::move(passe));
        const std::optional<Conversation> depois = aguardar(servicos::db().getConversation(id));
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->title, caso.titulo);
        EXPECT_EQ(depois->projeto, caso.projeto);
    }
}

TEST_F(EspelhoTeste, ManyRequestsDuringAPassGiveExactlyOneMorePass) {
    conta.espaco = {{"revisao", 1}};
    // Started and left waiting, so that the hundred calls below arrive while it is running.
    auto primeira = espelho->sincronizarEspaco();
    std::vector<QCoro::Task<>> pedidos;
    for (int i = 0; i < 100; ++i)
        pedidos.push_back(espelho->sincronizarEspaco());
    aguardar(std::move(primeira));
    // The callers whose requests were folded together must finish as well; a task left hanging
    // would block here.
    for (auto& t : pedidos)
        aguardar(std::move(t));
    // One read for the first pass and one for the single pass that answers all hundred requests.
    EXPECT_EQ(conta.pedidos("GET", u"/v1/zu/espaco"_qs), 2);
}

TEST_F(EspelhoTeste, AFailedPassIsOnlyALine) {
    conta.falhar("GET", u"/v1/zu/espaco"_qs, {500});
    // The error ends inside the pass: the task completes normally, a line is logged, and nothing
    // is saved because the account's record could not be read.
    aguardar(espelho->sincronizarEspaco());
    EXPECT_TRUE(escreveu(u"[espaco] nao sincronizei: "_qs));
    EXPECT_EQ(conta.salvamentosDoEspaco, 0);
}
