/*
 * Drives folders, pinning and collapsed groups through the central state's list and checks what
 * reaches the settings store and the database. A folder exists both as a name in the store and as
 * the project name its conversations carry, so most folder tests look at both sides. The first
 * tests run without an account; the last ones use ListaComConta and hold back the server's answer
 * or the file writes to fix how a workspace pass and a local change interleave. Folder stamps are
 * in seconds and compared exactly with agoraSeg(), which works because the clock is a manual one,
 * while conversation times are in milliseconds.
 */
#include "core/app_state/lista/organizacao_da_lista.h"

#include "core/app_state/lista/lista_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include <QDir>

using namespace lista_teste;
namespace org = organizacao_da_lista;

namespace {

// A fixed update time in milliseconds, earlier than the test clock: a row still holding it was not
// restamped, and a greater value proves that a change touched the conversation.
const qint64 kBase = 1'600'000'000'000;

// A project reached over ssh, which the list treats as a connection: excluirPasta answers
// motivoConexao() for its name whether or not conversations carry it.
Projeto projetoSsh(const QString& nome) {
    Projeto p;
    p.nome = nome;
    p.onde = u"ssh"_qs;
    p.host = u"10.0.0.2"_qs;
    p.usuario = u"ana"_qs;
    return p;
}

// Reads the stored row, not the loaded list, so archived and unlisted conversations are seen as
// well. It is empty once the row is gone; the tests that dereference it directly count on the
// conversation still existing.
std::optional<Conversation> lida(const QString& id) {
    return apoio::aguardar(servicos::db().getConversation(id));
}

} // namespace

// Pinning must not count as an update: a restamped row would jump ahead in an order by time merely
// for being pinned. Both the pin and the unpin are checked against the original kBase.
TEST_F(ListaTeste, PinningTwiceRestoresTheFlagAndKeepsTheUpdateTime) {
    guardar(u"a"_qs, {.em = kBase});
    guardar(u"b"_qs, {.em = kBase + 10});
    aguardar(lista().recarregarConversas());
    aguardar(lista().alternarFixada(u"a"_qs));
    EXPECT_TRUE(lida(u"a"_qs)->pinned);
    EXPECT_EQ(lida(u"a"_qs)->updatedAt, kBase);
    // The pinned group comes first and counts only "a"; "b" stays outside it although it is 10 ms
    // newer.
    EXPECT_EQ(linhas().mid(0, 2), (QStringList{u"#fixadas(1)"_qs, u"a"_qs}));
    aguardar(lista().alternarFixada(u"a"_qs));
    EXPECT_FALSE(lida(u"a"_qs)->pinned);
    EXPECT_EQ(lida(u"a"_qs)->updatedAt, kBase);
    // A conversation deleted meanwhile is left alone.
    aguardar(lista().alternarFixada(u"sumiu"_qs));
    // Toggling an unknown id must not create a row for it.
    EXPECT_FALSE(lida(u"sumiu"_qs));
}

// The table runs through the answers of porQueNaoExcluir: nothing for a blank or empty folder,
// motivoConexao() for a connection, motivoComConversas() while any stored conversation carries the
// name. The names are trimmed before the lookup, as " cheia " shows.
TEST_F(ListaTeste, WhyAFolderMayNotBeDeleted) {
    guardar(u"c1"_qs, {.projeto = u"cheia"_qs});
    guardar(u"c2"_qs, {.projeto = u"servidor"_qs});
    guardar(u"c3"_qs, {.projeto = u"so-arquivadas"_qs});
    servicos::projetos().substituirRecentes({projetoSsh(u"servidor"_qs), projetoSsh(u"vazia-ssh"_qs)});
    aguardar(lista().definirConversaArquivada(u"c3"_qs, true));
    const struct {
        QString nome;
        std::optional<QString> motivo;
    } casos[] = {
        {u"   "_qs, std::nullopt},
        {u"vazia"_qs, std::nullopt},
        {u" cheia "_qs, org::motivoComConversas()},
        // A connection wins even when it holds conversations.
        {u"servidor"_qs, org::motivoConexao()},
        {u"vazia-ssh"_qs, org::motivoConexao()},
        // Archived conversations still carry the folder's name: it would come back.
        {u"so-arquivadas"_qs, org::motivoComConversas()},
        // So does one that is stored but not on the loaded page.
        {u"fora-da-pagina"_qs, org::motivoComConversas()},
    };
    // Stored after the list was last read.
    guardar(u"c4"_qs, {.projeto = u"fora-da-pagina"_qs});
    // The "fora-da-pagina" case passes only if the answer comes from the database, because the
    // loaded list has not seen c4 yet.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        EXPECT_EQ(aguardar(lista().porQueNaoExcluir(c.nome)), c.motivo);
    }
    // The count trims its argument too, and an empty name stands for no folder, so it gives 0
    // instead of counting the conversations without a project.
    EXPECT_EQ(aguardar(lista().conversasNaPasta(u" cheia"_qs)), 1);
    EXPECT_EQ(aguardar(lista().conversasNaPasta(u""_qs)), 0);
    // Deleting refuses them as well, and the folder stays.
    EXPECT_EQ(aguardar(lista().excluirPasta(u"so-arquivadas"_qs)), org::motivoComConversas());
    EXPECT_EQ(aguardar(lista().excluirPasta(u"fora-da-pagina"_qs)), org::motivoComConversas());
}

// The deletion stamp is the later of now and one second past the creation. With a creation at now
// + 5 it becomes now + 6, and with one at now - 100 it is simply now. A deletion stamped no later
// than the creation could lose to it when the two are compared.
TEST_F(ListaTeste, DeletingAnEmptyFolderStampsItsDeletionAfterItsCreation) {
    Store& s = servicos::store();
    const qint64 agora = agoraSeg();
    const struct {
        const char* nome;
        std::optional<qint64> criada;
        qint64 esperado;
    } casos[] = {
        {"no creation time", std::nullopt, agora},
        {"created this second", agora, agora + 1},
        {"created in the future", agora + 5, agora + 6},
        {"created long ago", agora - 100, agora},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nome = u"pasta"_qs + QString::number(++n);
        aguardar(lista().criarPasta(nome));
        // "outra" is in the order so that the deletion can be seen to take out its own name and
        // leave the rest of the order alone.
        ASSERT_TRUE(aguardar(s.setOrdemPastas({u"outra"_qs, nome})));
        // The creation time is overwritten after criarPasta, because each case needs its own
        // value, or none at all.
        MapaDeInteiros em = s.pastasEm();
        if (c.criada)
            em.insert(nome, *c.criada);
        else
            em.remove(nome);
        ASSERT_TRUE(aguardar(s.setPastasEm(em)));
        // The leading blank shows that the deletion trims the name as well; nullopt means that
        // nothing stood in the way.
        EXPECT_EQ(aguardar(lista().excluirPasta(u" "_qs + nome)), std::nullopt);
        EXPECT_FALSE(s.pastas().contains(nome));
        EXPECT_EQ(s.ordemPastas(), QStringList{u"outra"_qs});
        EXPECT_EQ(s.pastasApagadas().value(nome), c.esperado);
    }
}

// A local project, unlike a connection, may be deleted as a folder. That also drops it from the
// known projects, records the time in projetosApagados and leaves no current project when it was
// the open one.
TEST_F(ListaTeste, DeletingAFolderThatIsALocalProjectForgetsAndClosesIt) {
    Store& s = servicos::store();
    Projeto p;
    p.nome = u"app"_qs;
    p.caminho = pasta.path();
    servicos::projetos().registrar(p);
    servicos::projetos().irPara(u"app"_qs);
    ASSERT_TRUE(servicos::projetos().atual());
    EXPECT_EQ(aguardar(lista().excluirPasta(u"app"_qs)), std::nullopt);
    EXPECT_FALSE(servicos::projetos().porNome(u"app"_qs));
    EXPECT_EQ(s.projetosApagados().value(u"app"_qs), agoraSeg());
    EXPECT_FALSE(servicos::projetos().atual());
}

// Covers the two ways past the refusal: emptying the folder first, or passing true to
// excluirPasta. An archived conversation survives both and only loses its project name.
TEST_F(ListaTeste, AFolderWithConversationsIsEmptiedOrDeletedWithThem) {
    Store& s = servicos::store();
    for (const QString& id : {u"a"_qs, u"b"_qs, u"c"_qs, u"arq"_qs})
        guardar(id, {.projeto = u"trabalho"_qs, .em = kBase});
    guardar(u"fora"_qs, {.em = kBase});
    aguardar(lista().criarPasta(u"trabalho"_qs));
    aguardar(lista().definirConversaArquivada(u"arq"_qs, true));
    // Three listed conversations and the archived one make 4, so the count is not limited to what
    // the list shows.
    EXPECT_EQ(aguardar(lista().conversasNaPasta(u"trabalho"_qs)), 4);
    // Refused while conversations are inside; nothing changes.
    EXPECT_EQ(aguardar(lista().excluirPasta(u"trabalho"_qs)), org::motivoComConversas());
    EXPECT_TRUE(s.pastas().contains(u"trabalho"_qs));

    // Taking them out reaches the archived one too, so the folder cannot come back.
    aguardar(lista().tirarConversasDaPasta(u"trabalho"_qs));
    for (const QString& id : {u"a"_qs, u"b"_qs, u"c"_qs, u"arq"_qs}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(lida(id)->projeto, QString());
        // Leaving the folder is a real change to the conversation, so its update time moves on,
        // unlike with pinning.
        EXPECT_GT(lida(id)->updatedAt, kBase);
    }
    EXPECT_EQ(aguardar(lista().excluirPasta(u"trabalho"_qs)), std::nullopt);
    EXPECT_FALSE(s.pastas().contains(u"trabalho"_qs));

    // "Excluir tudo": the listed conversations go, an archived one only leaves the folder.
    for (const QString& id : {u"x"_qs, u"y"_qs, u"arq2"_qs})
        guardar(id, {.projeto = u"lixo"_qs, .em = kBase});
    aguardar(lista().definirConversaArquivada(u"arq2"_qs, true));
    // "lixo" was never made with criarPasta; it exists only through the project name of its
    // conversations, and deleting it still succeeds.
    EXPECT_EQ(aguardar(lista().excluirPasta(u"lixo"_qs, true)), std::nullopt);
    EXPECT_FALSE(lida(u"x"_qs));
    EXPECT_FALSE(lida(u"y"_qs));
    ASSERT_TRUE(lida(u"arq2"_qs));
    EXPECT_EQ(lida(u"arq2"_qs)->projeto, QString());
    EXPECT_TRUE(lida(u"fora"_qs));
}

// The connection check has to come before the conversations are deleted. In the other order the
// call would be refused with r1 already lost.
TEST_F(ListaTeste, DeletingAConnectionWithItsConversationsRefusesBeforeAnyGoes) {
    guardar(u"r1"_qs, {.projeto = u"servidor"_qs});
    servicos::projetos().substituirRecentes({projetoSsh(u"servidor"_qs)});
    aguardar(lista().recarregarConversas());
    EXPECT_EQ(aguardar(lista().excluirPasta(u"servidor"_qs, true)), org::motivoConexao());
    EXPECT_TRUE(lida(u"r1"_qs));
    EXPECT_TRUE(servicos::projetos().porNome(u"servidor"_qs));
}

// A folder rename rewrites the project of every conversation inside, archived ones included. When
// the new name already exists the two folders become one, without a duplicate in the store.
TEST_F(ListaTeste, RenamingAFolderMovesEveryConversationAndMergesWithAnExistingName) {
    Store& s = servicos::store();
    guardar(u"a"_qs, {.projeto = u"velha"_qs, .em = kBase});
    guardar(u"arq"_qs, {.projeto = u"velha"_qs, .em = kBase});
    guardar(u"b"_qs, {.projeto = u"nova"_qs, .em = kBase});
    aguardar(lista().criarPasta(u"velha"_qs));
    aguardar(lista().criarPasta(u"nova"_qs));
    aguardar(lista().criarPasta(u"zeta"_qs));
    aguardar(lista().definirConversaArquivada(u"arq"_qs, true));

    // Blanks or the same name change nothing.
    for (const QString& novo : {u"   "_qs, u" velha "_qs}) {
        // " velha " equals the old name once trimmed, so it counts as no rename; the untouched
        // kBase shows that no conversation was rewritten.
        aguardar(lista().renomearPasta(u"velha"_qs, novo));
        EXPECT_EQ(lida(u"a"_qs)->projeto, u"velha");
        EXPECT_EQ(lida(u"a"_qs)->updatedAt, kBase);
    }
    aguardar(lista().renomearPasta(u" velha"_qs, u"nova "_qs));
    EXPECT_EQ(s.pastas(), (QStringList{u"nova"_qs, u"zeta"_qs}));
    for (const QString& id : {u"a"_qs, u"arq"_qs, u"b"_qs})
        EXPECT_EQ(lida(id)->projeto, u"nova") << id.toStdString();
    // The header counts 2, "a" and "b": "arq" moved to "nova" as well but is archived, so it is
    // not listed.
    EXPECT_TRUE(linhas().contains(u"#p:nova(2)"_qs)) << linhas().join(u' ').toStdString();

    // A project of that name is renamed in the recents, in place.
    Projeto p;
    p.nome = u"zeta"_qs;
    p.caminho = pasta.path() + u"/zeta"_qs;
    ASSERT_TRUE(QDir().mkpath(p.caminho));
    Projeto q;
    q.nome = u"omega"_qs;
    // "omega" is put first so that the renamed project has to stay at index 1; removing and adding
    // it again could move it.
    servicos::projetos().substituirRecentes({q, p});
    servicos::projetos().irPara(u"zeta"_qs);
    aguardar(lista().renomearPasta(u"zeta"_qs, u"alfa"_qs));
    ASSERT_EQ(servicos::projetos().todos().size(), 2);
    EXPECT_EQ(servicos::projetos().todos()[1].nome, u"alfa");
    ASSERT_TRUE(servicos::projetos().atual());
    // The open project follows the rename, so the current one is not left under a name that no
    // longer exists.
    EXPECT_EQ(servicos::projetos().atual()->nome, u"alfa");
    // "alfa" stands before "nova" although "zeta" stood after it: the stored folders are in name
    // order, not in the place of the old name.
    EXPECT_EQ(s.pastas(), (QStringList{u"alfa"_qs, u"nova"_qs}));
}

// ordemComArrasto takes the dragged name out first and then inserts it before the target. Dragging
// a onto c leaves b, c, d and then gives b, a, c, d. A target that is not in the list puts the
// name at the end, and a folder dropped on itself gives nullopt, meaning no change.
TEST_F(ListaTeste, DraggingAFolderPlacesItJustBeforeTheTarget) {
    const QStringList pastas{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs};
    const struct {
        QString arrastada, alvo;
        std::optional<QStringList> esperado;
    } casos[] = {
        {u"a"_qs, u"c"_qs, QStringList{u"b"_qs, u"a"_qs, u"c"_qs, u"d"_qs}},
        {u"d"_qs, u"a"_qs, QStringList{u"d"_qs, u"a"_qs, u"b"_qs, u"c"_qs}},
        {u"b"_qs, u"sumiu"_qs, QStringList{u"a"_qs, u"c"_qs, u"d"_qs, u"b"_qs}},
        {u"c"_qs, u"c"_qs, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QString(c.arrastada + u"->"_qs + c.alvo).toStdString());
        EXPECT_EQ(org::ordemComArrasto(pastas, c.arrastada, c.alvo), c.esperado);
    }

    Store& s = servicos::store();
    for (const QString& nome : pastas)
        aguardar(lista().criarPasta(nome));
    // The clock moves 5 seconds so that the stamp of the order can be told from the second in
    // which the folders were made.
    avancar(5'000);
    aguardar(lista().reordenarPastas({u"c"_qs, u"a"_qs, u"b"_qs, u"d"_qs}));
    EXPECT_EQ(s.ordemPastas(), (QStringList{u"c"_qs, u"a"_qs, u"b"_qs, u"d"_qs}));
    EXPECT_EQ(s.ordemPastasEm(), agoraSeg());
    EXPECT_EQ(linhas().mid(0, 2), (QStringList{u"#p:c(0)"_qs, u"#p:a(0)"_qs}));
}

// The keys run from p:g200 down to p:g0, so an order by name could not pass for the order of
// collapsing. Only the first 200 are stored, yet the 201st, p:g0, is still collapsed in memory.
TEST_F(ListaTeste, CollapsedGroupsAreStoredInTheOrderTheyWereCollapsedUpTo200) {
    Store& s = servicos::store();
    QStringList chaves;
    for (int i = 0; i < 201; ++i)
        chaves << u"p:g"_qs + QString::number(200 - i);
    for (const QString& k : chaves)
        aguardar(lista().alternarGrupo(k));
    EXPECT_EQ(s.gruposRecolhidos(), chaves.mid(0, 200));
    EXPECT_TRUE(lista().grupoRecolhido(chaves.last()));
    // Expanding one keeps the order of the others.
    aguardar(lista().alternarGrupo(chaves[1]));
    QStringList esperado = chaves;
    esperado.removeAt(1);
    // Expanding one of the 201 leaves 200, so p:g0 now fits and is stored too.
    EXPECT_EQ(s.gruposRecolhidos(), esperado.mid(0, 200));
    EXPECT_FALSE(lista().grupoRecolhido(chaves[1]));
}

// A folder made or deleted while a workspace pass waits for the account's answer: the pass
// reads the folders while the change is on its way to the file, and the change stands, here
// and on the account.
TEST_F(ListaComConta, AFolderMadeOrDeletedWhileTheWorkspaceAnswerIsOnItsWayOutlivesTheAnswer) {
    Store& s = servicos::store();
    const qint64 agora = agoraSeg();
    const struct {
        const char* nome;
        QString pasta;
        bool fica;
        std::function<void()> preparar;
        std::function<QCoro::Task<>()> mudar;
    } casos[] = {
        {"made again after an old deletion", u"nova"_qs, true,
         [&] { ASSERT_TRUE(aguardar(s.setPastasApagadas({{u"nova"_qs, agora - 100}}))); },
         [] { return lista().criarPasta(u"nova"_qs); }},
        {"deleted while the account still lists it", u"velha"_qs, false,
         [&] {
             ASSERT_TRUE(aguardar(s.setPastas({u"velha"_qs})));
             ASSERT_TRUE(aguardar(s.setPastasEm({{u"velha"_qs, agora - 100}})));
             conta.espaco["pastas"].push_back("velha");
             conta.espaco["pastas_em"]["velha"] = agora - 100;
         },
         []() -> QCoro::Task<> { co_await lista().excluirPasta(u"velha"_qs); }},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A folder only the account has tells when the pass has read the local folders.
        const QString daConta = u"da-conta"_qs + QString::number(++n);
        // Replacing the whole record clears what the previous case left on the account. The folder
        // stamped at now - 10 is new to this side, so its arrival in s.pastas() marks the moment
        // the answer was merged.
        conta.espaco = {{"pastas", Json::array({json::utf8(daConta)})},
                        {"pastas_em", {{json::utf8(daConta), agora - 10}}},
                        {"revisao", 1}};
        c.preparar();
        const auto comporta = reterEspaco();
        // The earlier requests are dropped so that the wait for one GET below means this pass has
        // asked and is now held at the gate.
        conta.servidor.limparPedidos();
        auto passe = estado().sincronia().sincronizarEspaco();
        ate([&] { return pedidos("GET", u"/espaco"_qs) == 1; });

        // From here the writes to the file wait until soltar(), while s.pastas() already shows the
        // change. That is the gap in which the pass has to merge the account's answer.
        apoio::GravacoesRetidas retidas;
        // The task runs up to its first suspension as soon as it is called; it is awaited only
        // after the writes are released, since awaiting it here would wait on a held write.
        auto mudanca = c.mudar();
        // The change has reached its first write (a deletion reads the database first).
        ate([&] { return s.pastas().contains(c.pasta) == c.fica; });
        comporta->abrir();
        ate([&] { return s.pastas().contains(daConta); });
        retidas.soltar();
        aguardar(std::move(mudanca));
        // Checked once the change has finished and again after the pass and the mirror have,
        // because a late write of the merged folders could still undo it.
        EXPECT_EQ(s.pastas().contains(c.pasta), c.fica);

        aguardar(std::move(passe));
        ate([&] { return estado().sincronia().espelho().ocioso(); });
        EXPECT_EQ(s.pastas().contains(c.pasta), c.fica);
        EXPECT_TRUE(s.pastas().contains(daConta));
        const Json& pastasNaConta = conta.espaco["pastas"];
        EXPECT_EQ(std::find(pastasNaConta.begin(), pastasNaConta.end(), Json(json::utf8(c.pasta))) !=
                      pastasNaConta.end(),
                  c.fica)
            << pastasNaConta.dump();
    }
}

// The folders reordered while a workspace pass waits for an older order of the account: the
// order made here stands.
TEST_F(ListaComConta, AFolderOrderMadeWhileTheWorkspaceAnswerIsOnItsWayOutlivesTheAnswer) {
    Store& s = servicos::store();
    for (const QString& nome : {u"a"_qs, u"b"_qs})
        aguardar(lista().criarPasta(nome));
    // Waiting for a save as well as for an idle mirror matters: the mirror may also be idle before
    // it has started. Without this, the first upload could overwrite the order set on the account
    // below.
    ate([&] { return conta.salvamentosDoEspaco > 0 && estado().sincronia().espelho().ocioso(); });
    avancar(5'000);
    // The clock has just moved 5 seconds, so the account's order is 3 seconds newer than the
    // folders and 2 seconds older than the order made next. The local one has to win on its stamp.
    const qint64 daConta = agoraSeg() - 2;
    conta.espaco["ordem_pastas"] = Json::array({"a", "b"});
    conta.espaco["ordem_pastas_em"] = daConta;
    const auto comporta = reterEspaco();
    conta.servidor.limparPedidos();
    auto passe = estado().sincronia().sincronizarEspaco();
    ate([&] { return pedidos("GET", u"/espaco"_qs) == 1; });

    apoio::GravacoesRetidas retidas;
    auto mudanca = lista().reordenarPastas({u"b"_qs, u"a"_qs});
    comporta->abrir();
    // The pass has read the order once it took the account's or ended.
    ate([&] { return s.ordemPastasEm() == daConta || estado().sincronia().espelho().ocioso(); });
    retidas.soltar();
    aguardar(std::move(mudanca));
    aguardar(std::move(passe));
    ate([&] { return estado().sincronia().espelho().ocioso(); });
    EXPECT_EQ(s.ordemPastas(), (QStringList{u"b"_qs, u"a"_qs}));
    EXPECT_EQ(s.ordemPastasEm(), agoraSeg());
    EXPECT_EQ(conta.espaco["ordem_pastas"], Json::array({"b", "a"}));
}

// A rename on an account: the old name is stamped deleted after its creation and the new one
// created after any deletion of it, so the account's copy of the old name never comes back
// and an earlier deletion of the new name does not take it away.
TEST_F(ListaComConta, ARenamedFolderStaysRenamedOnTheAccount) {
    Store& s = servicos::store();
    guardar(u"dentro"_qs, {.projeto = u"velha"_qs, .em = kBase});
    // The new name carries a deletion from 100 seconds ago; the rename must stamp its creation
    // later than that, or the merge would drop it.
    ASSERT_TRUE(aguardar(s.setPastasApagadas({{u"nova"_qs, agoraSeg() - 100}})));
    aguardar(lista().criarPasta(u"velha"_qs));
    // The account has to hold "velha" before the rename, otherwise there would be no copy of the
    // old name that could come back.
    ate([&] { return conta.salvamentosDoEspaco > 0 && estado().sincronia().espelho().ocioso(); });
    ASSERT_EQ(conta.espaco["pastas"], Json::array({"velha"}));

    aguardar(lista().renomearPasta(u"velha"_qs, u"nova"_qs));
    ate([&] { return estado().sincronia().espelho().ocioso(); });
    EXPECT_EQ(s.pastas(), QStringList{u"nova"_qs});
    // Made this very second, the old name is deleted the next.
    EXPECT_EQ(s.pastasApagadas().value(u"velha"_qs), agoraSeg() + 1);
    EXPECT_EQ(s.pastasEm().value(u"nova"_qs), agoraSeg());
    EXPECT_EQ(conta.espaco["pastas"], Json::array({"nova"}));
    EXPECT_EQ(lida(u"dentro"_qs)->projeto, u"nova");
}
