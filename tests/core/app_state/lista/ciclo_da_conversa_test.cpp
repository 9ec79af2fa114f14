/*
 * Drives a conversation through renaming, adjusting, deleting and sharing, with the local database
 * on one side and a fake account server on the other. A test seeds one or both sides, calls the
 * list, then compares the places where the result must show: the database row, the published list,
 * the open copy, the stored preferences and the requests the server recorded. Failures meant for
 * the person are read from the account sync's error, or from the exception when sharing. Tests
 * that count requests may clear the record after seeding, so that only the call under test is
 * measured.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/base/erros.h"
#include "core/terminal/terminal.h"
#include "core/app_state/servicos.h"

using namespace lista_teste;

namespace {

// Adds helpers that seed matching copies, read the database back and connect or disconnect the
// account. The local id doubles as the server copy's client_id and title, while the server id is
// chosen separately, so a test can tell which of the two ids reached a request or a tombstone.
class Ciclo : public ListaComConta {
public:
    // A conversation synced to the server copy `idRemoto` at `revisao`, on both sides.
    Conversation sincronizada(const QString& id, const QString& idRemoto, qint64 revisao) {
        Conversation c = guardar(id);
        // The row is stored once by guardar and then written again with the link, the revision and
        // the synced state. Both sides start at the same revision because later writes send the
        // local one in If-Match; a test that wants a conflict moves the server's number
        // afterwards.
        c.remoteId = idRemoto;
        c.revision = revisao;
        c.syncState = u"synced"_qs;
        aguardar(servicos::db().upsertConversation(c));
        conta.por(Json{{"id", json::utf8(idRemoto)},
                       {"title", json::utf8(id)},
                       {"revision", revisao},
                       {"client_id", json::utf8(id)},
                       {"updated_at", 1'699'999'000},
                       {"messages", Json::array()}});
        return c;
    }
    // Reads the row afresh, so a check on it cannot be satisfied by the copies the list and the
    // open conversation hold in memory. A missing row gives nullopt, so dereferencing the result
    // requires a row that was stored before.
    static std::optional<Conversation> lida(const QString& id) {
        return aguardar(servicos::db().getConversation(id));
    }
    // Matches the method and the whole path, and keeps the order of the server's record: index 0
    // is the first attempt and index 1 its retry. `caminho` starts with a slash because it is
    // appended to the prefix.
    QList<apoio::PedidoGravado> em(const QByteArray& metodo, const QString& caminho) const {
        QList<apoio::PedidoGravado> r;
        for (const auto& p : conta.servidor.pedidos())
            if (p.metodo == metodo && p.caminho == u"/v1/zu"_qs + caminho) r << p;
        return r;
    }
    // Replaces the whole provider list with a profile that does not have syncing turned on here,
    // which leaves the app without an account. comConta puts the same profile id back with the
    // fake server's base and zuSync set.
    static void semConta() { estado().provedores().definirProvedores({perfil(u"p1"_qs)}); }
    void comConta() {
        ProviderProfile p = perfil(u"p1"_qs);
        p.baseUrl = conta.base();
        p.zuSync = true;
        estado().provedores().definirProvedores({p});
    }
    // Returns the stored text itself, which distinguishes a key that was never written from one
    // that holds an empty value.
    static std::optional<QString> preferencia(const QString& chave) {
        return servicos::store().preferencias().lerTexto(chave);
    }
};

} // namespace

TEST_F(Ciclo, RenamingKeepsAnEmptyNameAsUntitledAndMarksItNamed) {
    guardar(u"a"_qs);
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    // Trimming comes before the test for emptiness: three spaces shrink to nothing and take the
    // untitled name, while the padded name loses its outer spaces and keeps the inner ones.
    const struct {
        QString nome;
        QString titulo;
    } casos[] = {{u"   "_qs, u"Sem título"_qs}, {u"  Receitas de bolo "_qs, u"Receitas de bolo"_qs}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        aguardar(lista().renomearConversa(u"a"_qs, c.nome));
        EXPECT_EQ(lida(u"a"_qs)->title, c.titulo);
        // The flag is set by a rename made by hand as well, including the one that fell back to
        // the untitled name.
        EXPECT_TRUE(lida(u"a"_qs)->tituladaPorIa);
        EXPECT_EQ(estado().conversaAberta().atual()->title, c.titulo);
        EXPECT_EQ(lista().conversas().first().title, c.titulo);
    }
    // Another owner's conversation is not renamed.
    guardar(u"alheia"_qs, {.conta = u"outro"_qs});
    aguardar(lista().renomearConversa(u"alheia"_qs, u"Minha"_qs));
    EXPECT_EQ(lida(u"alheia"_qs)->title, u"alheia");
}

TEST_F(Ciclo, AdjustingARowRereadsItAndReachesThePageAndTheOpenCopy) {
    guardar(u"a"_qs);
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    // Renamed in the database after the caller's copy was read.
    Conversation escrita = *lida(u"a"_qs);
    // This goes straight to the database, so the list and the open conversation still hold the old
    // title. An adjustment built on either of those copies would write that old title back over
    // the new one.
    escrita.title = u"Renomeada"_qs;
    aguardar(servicos::db().upsertConversation(escrita));
    const std::optional<Conversation> salva =
        aguardar(lista().ajustarConversa(u"a"_qs, [](Conversation& c) { c.thinking = u"high"_qs; }));
    ASSERT_TRUE(salva.has_value());
    EXPECT_EQ(lida(u"a"_qs)->thinking, u"high"_qs);
    EXPECT_EQ(lida(u"a"_qs)->title, u"Renomeada"_qs);
    EXPECT_EQ(estado().conversaAberta().atual()->thinking, u"high"_qs);
    // first() needs a non-empty list, so the test stops here rather than reading past the end.
    ASSERT_FALSE(lista().conversas().isEmpty());
    EXPECT_EQ(lista().conversas().first().thinking, u"high"_qs);
    // Neither a missing row nor another owner's is written.
    EXPECT_FALSE(aguardar(lista().ajustarConversa(u"sumiu"_qs, [](Conversation&) {})).has_value());
    // An upsert would create the missing row, so its absence is checked as well as the empty
    // answer.
    EXPECT_FALSE(lida(u"sumiu"_qs).has_value());
    guardar(u"alheia"_qs, {.conta = u"outro"_qs});
    EXPECT_FALSE(aguardar(lista().ajustarConversa(u"alheia"_qs, [](Conversation& c) { c.thinking = u"high"_qs; }))
                     .has_value());
    EXPECT_NE(lida(u"alheia"_qs)->thinking, u"high"_qs);
}

TEST_F(Ciclo, ARenameConflictIsRetriedOnceWithTheRevisionTheServerNames) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    // The server moves to 7 while the row stays at 3. The first PATCH sends 3 and is refused, the
    // refusal names 7, the second PATCH sends 7 and is accepted, and the server's next revision,
    // 8, is what the row keeps.
    conta.conversa(u"srv-1"_qs)["revision"] = 7;
    aguardar(lista().renomearConversa(u"a"_qs, u"Viagem"_qs));
    const auto patches = em("PATCH", u"/conversations/srv-1"_qs);
    ASSERT_EQ(patches.size(), 2);
    EXPECT_EQ(patches[0].cabecalho("If-Match"), "3");
    EXPECT_EQ(patches[1].cabecalho("If-Match"), "7");
    EXPECT_EQ(pedidos("GET", u"/conversations/srv-1"_qs), 0) << "the conflict named the revision";
    EXPECT_EQ(json::qs(conta.conversa(u"srv-1"_qs)["title"]), u"Viagem");
    EXPECT_EQ(lida(u"a"_qs)->revision, 8);
    EXPECT_FALSE(estado().sincronia().erroDeSincronia());
}

TEST_F(Ciclo, ARenameThatKeepsConflictingTellsThePerson) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    const QByteArray conflito = R"({"error":{"type":"conflict","message":"Conflito: revisão 9"}})";
    // Two refusals cover the first attempt and its single retry. The revision sits only in the
    // text of the error message, and the retry is refused too, so the rename stays local and the
    // person is told.
    conta.falhar("PATCH", u"/v1/zu/conversations/srv-1"_qs, {409, 409}, conflito);
    aguardar(lista().renomearConversa(u"a"_qs, u"Viagem"_qs));
    EXPECT_EQ(lida(u"a"_qs)->title, u"Viagem") << "the local rename stays";
    EXPECT_EQ(estado().sincronia().erroDeSincronia(),
              std::optional(u"O nome mudou aqui, mas não no servidor."_qs));
}

TEST_F(Ciclo, AConversationMissingOnTheServerIsRenamedOnlyHere) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    aguardar(estado().sincronia().espelho().marcarRemotaAusenteParaTeste(u"srv-1"_qs));
    // Cleared after the seeding and the marking, so that the count of zero below speaks for the
    // rename alone. The row still carries its server id; it is the mirror's mark that keeps the
    // PATCH from being sent.
    conta.servidor.limparPedidos();
    aguardar(lista().renomearConversa(u"a"_qs, u"Só aqui"_qs));
    EXPECT_EQ(lida(u"a"_qs)->title, u"Só aqui");
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(Ciclo, DeletingASyncedConversationNeedsTheAccount) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    semConta();
    // The second argument asks for the server copy to be deleted too. Without an account that
    // cannot be confirmed, so the call answers false before removing anything on either side.
    EXPECT_FALSE(aguardar(lista().excluirConversa(u"a"_qs, true)));
    EXPECT_EQ(
        estado().sincronia().erroDeSincronia(),
        std::optional(u"Não apaguei: conecte a conta para confirmar a exclusão em todos os aparelhos."_qs));
    EXPECT_TRUE(lida(u"a"_qs));
    EXPECT_TRUE(conta.tem(u"srv-1"_qs));
}

TEST_F(Ciclo, ADeletionTheAccountDoesNotConfirmKeepsEverything) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    // A conflict and a server failure end in different messages: the first invites another try,
    // the second says the account did not confirm. Both must leave the row and the server copy in
    // place.
    const struct {
        const char* nome;
        QList<int> statuses;
        QString erro;
    } casos[] = {
        {"a lasting conflict",
         {409, 409, 409},
         u"A conversa estava mudando em outro aparelho e ainda não foi apagada. Tente apagar de novo em instantes."_qs},
        {"a server failure", {500}, u"Não apaguei: a conta não confirmou a exclusão. "_qs},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The error outlives the call that raised it, so it is cleared for each case; otherwise
        // the message of the first case could pass for an answer of the second.
        estado().sincronia().mostrarErroDeSincronia(std::nullopt);
        conta.falhar("DELETE", u"/v1/zu/conversations/srv-1"_qs, c.statuses,
                     R"({"error":{"message":"Conflito: revisão 4"}})");
        EXPECT_FALSE(aguardar(lista().excluirConversa(u"a"_qs, true)));
        ASSERT_TRUE(estado().sincronia().erroDeSincronia());
        // Only the beginning is compared, because the failure message may continue with details
        // after the fixed sentence.
        EXPECT_TRUE(estado().sincronia().erroDeSincronia()->startsWith(c.erro))
            << estado().sincronia().erroDeSincronia()->toStdString();
        EXPECT_TRUE(lida(u"a"_qs));
        EXPECT_TRUE(conta.tem(u"srv-1"_qs));
    }
    // A tombstone marks a deletion that happened, so refused deletions must leave none.
    EXPECT_TRUE(servicos::store().conversasApagadas().isEmpty());
}

TEST_F(Ciclo, ASyncedConversationIsDeletedEverywhereAndLeavesNoTrace) {
    sincronizada(u"a"_qs, u"srv-1"_qs, 3);
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    Store& s = servicos::store();
    // Where a store can hold several conversations, `b` is seeded beside `a`. The checks after the
    // deletion then show that only the entry of `a` was taken out, not that the whole map was
    // emptied.
    ASSERT_TRUE(aguardar(s.setResumosConversas({{u"a"_qs, u"• bolo"_qs}, {u"b"_qs, u"• outra"_qs}})));
    lista().restaurarResumos();
    ASSERT_TRUE(aguardar(s.setMcpsPorConversa({{u"a"_qs, {u"x"_qs}}, {u"b"_qs, {u"y"_qs}}})));
    ASSERT_TRUE(aguardar(s.setMcpsCravados({{u"a"_qs, {u"x"_qs}}})));
    ASSERT_TRUE(aguardar(s.setAvisosMcp({{u"a"_qs, Json{{"url", "https://x"}}}})));
    estado().envio().colocarNaFilaParaTeste(u"a"_qs,
                                            usuario(u"a"_qs, u"na fila"_qs, 5, models::statusNaFila));
    estado().envio().definirParadaParaTeste(u"a"_qs, ParadaDaFila{});
    lista().marcarResumoEmCursoParaTeste(u"a"_qs);
    // Holding the session here keeps it alive after the deletion drops it from the map, so its
    // final state can still be inspected.
    const auto sessao = estado().sessoesDoTurno().sessaoDe(u"a"_qs);
    // Stands for a reply somebody is waiting on. The deletion has to complete it, or a waiter
    // would never resume.
    sessao->fimDaResposta = std::make_shared<SinalDeFim>();
    servicos::terminais().de(u"a"_qs);

    EXPECT_TRUE(aguardar(lista().excluirConversa(u"a"_qs, true)));
    const auto apagar = em("DELETE", u"/conversations/srv-1"_qs);
    ASSERT_EQ(apagar.size(), 1);
    EXPECT_EQ(apagar[0].cabecalho("If-Match"), "3");
    EXPECT_FALSE(conta.tem(u"srv-1"_qs));
    // The deletion leaves two tombstones, `c:` with the local id and `r:` with the server id, so
    // the conversation can be recognised by either one.
    const MapaDeInteiros lapides = s.conversasApagadas();
    EXPECT_TRUE(lapides.contains(u"c:a"_qs));
    EXPECT_TRUE(lapides.contains(u"r:srv-1"_qs));
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_FALSE(s.activeConversationId());
    EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(u"a"_qs));
    EXPECT_TRUE(sessao->cancelada);
    EXPECT_TRUE(sessao->fimDaResposta->completado());
    EXPECT_FALSE(estado().envio().estado().locais.contains(u"a"_qs));
    EXPECT_FALSE(estado().envio().estado().paradas.contains(u"a"_qs));
    EXPECT_FALSE(lista().resumosEmCurso().contains(u"a"_qs));
    EXPECT_EQ(s.resumosConversas(), (MapaDeTextos{{u"b"_qs, u"• outra"_qs}}));
    EXPECT_EQ(s.mcpsPorConversa(), (MapaDeListas{{u"b"_qs, {u"y"_qs}}}));
    EXPECT_TRUE(s.mcpsCravados().isEmpty());
    EXPECT_TRUE(s.avisosMcp().isEmpty());
    EXPECT_FALSE(servicos::terminais().porId(u"a"_qs));
    EXPECT_FALSE(lida(u"a"_qs));
    EXPECT_TRUE(aguardar(servicos::db().listMessages(u"a"_qs)).isEmpty());
    EXPECT_TRUE(lista().conversas().isEmpty());
}

TEST_F(Ciclo, AConversationWithoutServerIdIsDeletedThroughItsLink) {
    guardar(u"sem-id"_qs);
    conta.por(Json{{"id", "srv-2"}, {"revision", 5}, {"client_id", "sem-id"}, {"messages", Json::array()}});
    // The row knows no server id; the server's link table maps the local id to `srv-2`. The
    // deletion asks for that link first and then deletes the copy it names, without If-Match,
    // since the local revision was never that copy's.
    conta.vinculos.insert(u"sem-id"_qs, u"srv-2"_qs);
    guardar(u"nunca-subiu"_qs);
    EXPECT_TRUE(aguardar(lista().excluirConversa(u"sem-id"_qs, true)));
    const auto apagar = em("DELETE", u"/conversations/srv-2"_qs);
    ASSERT_EQ(apagar.size(), 1);
    EXPECT_TRUE(apagar[0].cabecalho("If-Match").isEmpty()) << "the revision is only for its own copy";
    // The server knows no copy: nothing is sent and it goes here.
    conta.servidor.limparPedidos();
    EXPECT_TRUE(aguardar(lista().excluirConversa(u"nunca-subiu"_qs, true)));
    // The lookup is the single request: finding no link, the deletion goes on locally and still
    // answers true.
    EXPECT_EQ(pedidos("GET", u"/link"_qs), 1);
    EXPECT_EQ(conta.servidor.pedidos().size(), 1);
    EXPECT_FALSE(lida(u"nunca-subiu"_qs));
}

TEST_F(Ciclo, DeletingHereOnlyNeverTouchesTheServerOrUnrelatedPreferences) {
    Conversation c = guardar(u"local"_qs);
    c.sincroniza = false;
    aguardar(servicos::db().upsertConversation(c));
    conta.servidor.limparPedidos();
    // Absent before and absent after is the proof that no write took place; an emptied map written
    // back would leave a text under the key.
    EXPECT_FALSE(preferencia(u"resumos_conversas"_qs));
    EXPECT_TRUE(aguardar(lista().excluirConversa(u"local"_qs)));
    EXPECT_EQ(pedidosAoServidor(), 0);
    // No summary: the summaries are not rewritten.
    EXPECT_FALSE(preferencia(u"resumos_conversas"_qs));
    // A conversation that does not sync leaves no tombstone.
    EXPECT_TRUE(servicos::store().conversasApagadas().isEmpty());
    // A server deletion event passes the server id as the tombstone.
    guardar(u"de-evento"_qs);
    // The server has already deleted its copy, so the second argument is false and the id from the
    // event is passed in. The row has no server id of its own from which the `r:` tombstone could
    // be made.
    EXPECT_TRUE(aguardar(lista().excluirConversa(u"de-evento"_qs, false, u"srv-evento"_qs)));
    EXPECT_TRUE(servicos::store().conversasApagadas().contains(u"r:srv-evento"_qs));
}

TEST_F(Ciclo, SharingNeedsAnUploadedConversationAndAnAccount) {
    // Runs the task to its end and returns the message of the state error it throws, or an empty
    // string when it succeeds. Another kind of exception is not caught and fails the test.
    const auto mensagemDe = [](QCoro::Task<Json>&& t) -> QString {
        try {
            aguardar(std::move(t));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QString();
    };
    EXPECT_EQ(mensagemDe(lista().compartilharConversa(QString())), u"Abra uma conversa primeiro.");
    EXPECT_EQ(mensagemDe(lista().compartilharConversa(u"nenhuma"_qs)), u"Abra uma conversa primeiro.");
    guardar(u"a"_qs);
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    EXPECT_EQ(mensagemDe(lista().compartilharConversa(u"a"_qs)),
              u"Esta conversa ainda não subiu para a sua conta.");
    // The conversation is still not uploaded, yet the message changes to the one about the
    // account: the account is checked before the upload.
    semConta();
    EXPECT_EQ(mensagemDe(lista().compartilharConversa(u"a"_qs)),
              u"Entre na sua conta para compartilhar uma conversa.");
    comConta();
    sincronizada(u"b"_qs, u"srv-b"_qs, 1);
    aguardar(estado().conversaAberta().abrirConversa(u"b"_qs));
    const Json resposta = aguardar(lista().compartilharConversa(u"b"_qs));
    EXPECT_EQ(resposta["url"], "https://lumora.example/c/srv-b");
    EXPECT_TRUE(conta.compartilhadas.contains(u"srv-b"_qs));
    aguardar(lista().descompartilharConversa(u"b"_qs));
    EXPECT_FALSE(conta.compartilhadas.contains(u"srv-b"_qs));

    // The conversation named is the one shared and taken down, even when another is open.
    sincronizada(u"c"_qs, u"srv-c"_qs, 1);
    // The open conversation is `a`, which was never uploaded. Sharing the open one instead of the
    // one named would throw.
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    aguardar(lista().compartilharConversa(u"c"_qs));
    EXPECT_TRUE(conta.compartilhadas.contains(u"srv-c"_qs));
    aguardar(lista().descompartilharConversa(u"c"_qs));
    EXPECT_FALSE(conta.compartilhadas.contains(u"srv-c"_qs));
}

TEST_F(Ciclo, ASharedRoomsSettingsApplyOnlyWhatChanged) {
    Conversation c = guardar(u"sala"_qs);
    c.webMode = u"auto"_qs;
    c.thinking = u"auto"_qs;
    aguardar(servicos::db().upsertConversation(c));
    ASSERT_TRUE(aguardar(servicos::store().setMcpsCravados({{u"sala"_qs, {u"a"_qs, u"b"_qs}}})));
    QSignalSpy mudou(&lista(), &ListaDeConversas::mudou);
    // The same servers in another order, an unknown web mode: nothing changes.
    aguardar(lista().ajustarConversaCompartilhada(u"sala"_qs, QStringList{u"b"_qs, u"a"_qs}, std::nullopt,
                                                  std::nullopt, u"sempre"_qs));
    // Servers are compared without regard to order, and `sempre` is not an accepted web mode, so
    // the call finds no difference and must not signal one.
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_EQ(lida(u"sala"_qs)->webMode, u"auto");

    // The model arrives padded and is stored trimmed, and choosing it also sets the provider to
    // `p1`. The mode `on` turns the separate `web` flag on with it.
    aguardar(lista().ajustarConversaCompartilhada(u"sala"_qs, QStringList{u"c"_qs, u"a"_qs}, u" zu-sala "_qs,
                                                  u"high"_qs, u"on"_qs));
    const Conversation depois = *lida(u"sala"_qs);
    EXPECT_EQ(depois.providerId, u"p1");
    EXPECT_EQ(depois.model, u"zu-sala");
    EXPECT_EQ(depois.webMode, u"on");
    EXPECT_TRUE(depois.web);
    EXPECT_EQ(depois.thinking, u"high");
    // The new set replaces the pinned one, dropping `b`, and is stored sorted: `c`, `a` becomes
    // `a`, `c`.
    EXPECT_EQ(servicos::store().mcpsCravados().value(u"sala"_qs), (QStringList{u"a"_qs, u"c"_qs}));
    // Model, thinking, web mode and servers all changed, but listeners hear of it once.
    EXPECT_EQ(mudou.count(), 1);
}
