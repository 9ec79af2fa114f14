/*
 * Checks how the database handles memories, ownership, conversation merges and compaction saves,
 * by awaiting its operations and then reading the tables. For the operations that must store
 * everything or nothing, a fixture reduces the tables to one string, so a refused call can be
 * compared with the state before it. The last fixture reopens the same data as a reader and puts a
 * recording function where the channel to the writer would be; its tests look at which operation
 * names and JSON leave the process and which calls end before that.
 */
#include "data/db.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "db_apoio.h"

#include <gmock/gmock.h>

using namespace banco_teste;

namespace {

// createdAt is the same for all, so updatedAt is what tells the memories apart when a listing is
// sorted.
Memoria memoria(const QString& id, const QString& conta, qint64 updatedAt = 1, bool ativa = true) {
    Memoria m(id);
    m.texto = QStringLiteral("fato ") + id;
    m.conta = conta;
    m.ativa = ativa;
    m.createdAt = 1;
    m.updatedAt = updatedAt;
    return m;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
QStringList idsDe(const QList<Memoria>& memorias) {
    QStringList ids;
    for (const Memoria& m : memorias)
        ids << m.id;
    return ids;
}

// Time 99 places the summary after the messages of the fixtures, whose times go up to 30.
Message resumoDe(const QString& conversationId, const QString& id = QStringLiteral("resumo")) {
    return mensagem(id, conversationId, 99, QStringLiteral("Resumo"), QStringLiteral("summary"));
}

} // namespace

class DbMemorias : public BancoTeste {};

TEST_F(DbMemorias, ListingCountingAndLookingUpByServerId) {
    Memoria sincronizada = memoria("s", "ana", 3);
    sincronizada.remoteId = QStringLiteral("srv-1");
    apoio::aguardar(db().upsertMemoria(sincronizada));
    apoio::aguardar(db().upsertMemoria(memoria("velha", "ana", 1)));
    apoio::aguardar(db().upsertMemoria(memoria("inativa", "ana", 2, false)));
    // The newest of the four, so it would come first in ana's listing if the account were ignored.
    apoio::aguardar(db().upsertMemoria(memoria("outra", "bia", 9)));

    // Newest change first: the times are 3, 2 and 1. Passing true leaves out the inactive memory,
    // while the count below includes it.
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMemorias("ana"))), (QStringList{"s", "inativa", "velha"}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMemorias("ana", true))), (QStringList{"s", "velha"}));
    EXPECT_EQ(apoio::aguardar(db().countMemorias("ana")), 3);
    EXPECT_EQ(apoio::aguardar(db().countMemorias("ninguem")), 0);
    EXPECT_EQ(apoio::aguardar(db().memoriaPorRemoto("srv-1", "ana"))->toRow(), sincronizada.toRow());
    // A server id is looked up within one account, so the same id under another one finds nothing.
    EXPECT_FALSE(apoio::aguardar(db().memoriaPorRemoto("srv-1", "bia")));

    // An upsert replaces the whole row.
    sincronizada.texto = QStringLiteral("corrigido");
    apoio::aguardar(db().upsertMemoria(sincronizada));
    EXPECT_EQ(apoio::aguardar(db().listMemorias("ana")).front().texto, "corrigido");

    apoio::aguardar(db().deleteMemoria("velha"));
    EXPECT_EQ(apoio::aguardar(db().countMemorias("ana")), 2);
    // Clears the memories of every account, bia's included.
    apoio::aguardar(db().limparMemorias());
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM memories"), 0);
}

TEST_F(DbMemorias, TransferMovesMemoriesToBeUploadedAgain) {
    // Each memory looks fully synced, with server id, revision and state, so the test can see all
    // three being reset.
    for (int i = 0; i < 3; ++i) {
        Memoria m = memoria(QStringLiteral("m%1").arg(i), "ana");
        m.remoteId = QStringLiteral("srv-%1").arg(i);
        m.remoteRevision = 7;
        m.syncState = QStringLiteral("synced");
        apoio::aguardar(db().upsertMemoria(m));
    }
    apoio::aguardar(db().upsertMemoria(memoria("fica", "bia")));

    // Moving to the same account, or from an empty one, changes nothing and answers 0.
    EXPECT_EQ(apoio::aguardar(db().transferirMemorias("ana", "ana")), 0);
    EXPECT_EQ(apoio::aguardar(db().transferirMemorias("", "ana")), 0);
    EXPECT_EQ(apoio::aguardar(db().countMemorias("ana")), 3);

    EXPECT_EQ(apoio::aguardar(db().transferirMemorias("ana", "carla")), 3);
    // The server's record belongs to the old account, so the moved copies lose their server id and
    // revision and go back to the state of a memory not yet uploaded.
    for (const Memoria& m : apoio::aguardar(db().listMemorias("carla"))) {
        EXPECT_FALSE(m.remoteId);
        EXPECT_EQ(m.remoteRevision, 0);
        EXPECT_EQ(m.syncState, "local");
    }
    EXPECT_EQ(apoio::aguardar(db().countMemorias("carla")), 3);
    EXPECT_EQ(apoio::aguardar(db().countMemorias("bia")), 1);
}

TEST_F(DbMemorias, AdoptionGivesOwnerlessRowsToTheAccount) {
    gravar(conversa("a", 1, ""));
    gravar(conversa("b", 1, ""));
    gravar(conversa("da-bia", 1, "bia"));
    apoio::aguardar(db().upsertMemoria(memoria("m", "")));

    EXPECT_EQ(apoio::aguardar(db().adotarSemDono("")), 0);
    // Two conversations and one memory had no owner, but the answer is 2: the memory changes
    // hands, as the next check shows, without being counted.
    EXPECT_EQ(apoio::aguardar(db().adotarSemDono("ana")), 2);
    EXPECT_EQ(apoio::aguardar(db().countMemorias("ana")), 1);
    EXPECT_EQ(apoio::aguardar(db().getConversation("a"))->conta, "ana");
    EXPECT_EQ(apoio::aguardar(db().getConversation("da-bia"))->conta, "bia");
    // Running it again finds no ownerless rows, so repeating an adoption does no harm.
    EXPECT_EQ(apoio::aguardar(db().adotarSemDono("ana")), 0);
}

class DbJuncao : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        gravar(conversa("fica"), {mensagem("f1", "fica", 1)});
        gravar(conversa("sai"), {mensagem("s1", "sai", 2)});
        // A background conversation whose parent is the one about to disappear; the merge has to
        // give it a new parent. "terceira" has no part in the merge and must come out unchanged.
        Conversation filha = conversa("filha-da-que-sai");
        filha.conversaPaiId = QStringLiteral("sai");
        filha.segundoPlano = true;
        gravar(filha, {mensagem("fm", "filha-da-que-sai", 1)});
        gravar(conversa("terceira"), {mensagem("t1", "terceira", 1)});
    }

    // Conversations with their titles, then message ids, in one comparable string. The inner
    // queries sort the rows because group_concat by itself promises no order. If either table were
    // empty, its NULL would make the whole result NULL.
    QString retrato() {
        return noBanco("SELECT (SELECT group_concat(id || ':' || title) FROM (SELECT * FROM conversations "
                       "ORDER BY id))"
                       " || '|' || (SELECT group_concat(id) FROM (SELECT id FROM messages ORDER BY id))")
            .toString();
    }
};

TEST_F(DbJuncao, MergeLeavesTheKeptConversationWithExactlyTheMergedMessages) {
    Conversation fica = conversa("fica");
    fica.title = QStringLiteral("Juntas");
    // s1 is passed as a message of "fica" already: the caller gives the final list, and the merge
    // does not rewrite owners but refuses messages that name another conversation.
    apoio::aguardar(
        db().juntarConversas(fica, "sai", {mensagem("f1", "fica", 1), mensagem("s1", "fica", 2)}));
    // The background child of the one that went (a task's worker) moves over with its history.
    EXPECT_EQ(
        retrato(),
        "fica:Juntas,filha-da-que-sai:Conversa filha-da-que-sai,terceira:Conversa terceira|f1,fm,s1,t1");
    EXPECT_EQ(apoio::aguardar(db().listMessages("fica")).last().conversationId, "fica");
    const std::optional<Conversation> filha = apoio::aguardar(db().getConversation("filha-da-que-sai"));
    ASSERT_TRUE(filha.has_value());
    // The link follows the merge; left as it was, it would name a conversation that no longer
    // exists.
    EXPECT_EQ(filha->conversaPaiId, "fica");
}

TEST_F(DbJuncao, RefusedMergesStoreNothing) {
    const QString antes = retrato();
    try {
        apoio::aguardar(db().juntarConversas(conversa("fica"), "fica", {}));
        FAIL() << "juntou a conversa com ela mesma";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), "Uma conversa não se junta com ela mesma");
    }
    try {
        // f1 is valid and comes first, t1 belongs to "terceira". One wrong message refuses the
        // whole merge, so "sai" has to be there afterwards.
        apoio::aguardar(db().juntarConversas(conversa("fica"), "sai",
                                             {mensagem("f1", "fica", 1), mensagem("t1", "terceira", 1)}));
        FAIL() << "juntou uma mensagem de outra conversa";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), "Mensagem de outra conversa na junção");
    }
    EXPECT_EQ(retrato(), antes);
}

// Compaction saves: either the summary and every mark, or nothing.
class DbCompactacao : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        gravar(conversa("c", 1, "ana"), {mensagem("u1", "c", 10), mensagem("a1", "c", 20, "oi", "assistant"),
                                         mensagem("u2", "c", 30)});
    }

    // Lists each message with its compacted mark. A summary that was stored by mistake would show
    // up as an extra entry, so one comparison covers both halves of a save.
    QString estado() {
        return noBanco(
                   "SELECT group_concat(id || '=' || compacted) FROM (SELECT * FROM messages ORDER BY id)")
            .toString();
    }
};

TEST_F(DbCompactacao, SummaryIsStoredWithTheMarksOfEveryMessageItStandsFor) {
    // The revisions match the stored messages, 10 for u1 and 20 for a1, so the check for changed
    // history passes. u2 is not in the list and keeps its 0.
    apoio::aguardar(db().salvarCompactacao("ana", {"u1", "a1"}, resumoDe("c"), {{"u1", 10}, {"a1", 20}}));
    EXPECT_EQ(estado(), "a1=1,resumo=0,u1=1,u2=0");
}

TEST_F(DbCompactacao, InvalidRequestsFailBeforeAnything) {
    struct Caso {
        const char* nome;
        QStringList ids;
        Message resumo;
    };
    // Each case breaks one rule: ids are unique, the list is not empty, the summary does not stand
    // for itself, and its role is summary. These are argument errors, apart from the state errors
    // that changed data causes.
    const std::vector<Caso> casos = {
        {"id repetido", {"u1", "u1"}, resumoDe("c")},
        {"lista vazia", {}, resumoDe("c")},
        {"o próprio resumo", {"u1", "resumo"}, resumoDe("c")},
        {"sem papel de resumo", {"u1"}, mensagem("resumo", "c", 99, "x", "assistant")},
    };
    for (const Caso& caso : casos) {
        try {
            apoio::aguardar(db().salvarCompactacao("ana", caso.ids, caso.resumo, {}));
            ADD_FAILURE() << caso.nome << ": aceito";
        } catch (const ErroDeArgumento& e) {
            EXPECT_EQ(e.mensagem(), "Compactação inválida.") << caso.nome;
        }
    }
    EXPECT_EQ(estado(), "a1=0,u1=0,u2=0");
}

TEST_F(DbCompactacao, ChangedHistoryOrConversationStoresNothing) {
    // Adds one message that is already compacted and one earlier summary; neither may be covered
    // by a new summary.
    Message jaResumida = mensagem("velho", "c", 5);
    jaResumida.compacted = true;
    apoio::aguardar(db().upsertMessage(jaResumida));
    apoio::aguardar(db().upsertMessage(mensagem("s0", "c", 6, "antigo", "summary")));
    struct Caso {
        const char* nome;
        QString conta;
        QStringList ids;
        QHash<QString, qint64> revisoes;
        QString erro;
    };
    const QString historico = QStringLiteral("O histórico mudou durante a compactação.");
    // Where a list has two ids, u1 is valid and comes first, so a save that marked messages one by
    // one without undoing it would leave u1 at 1. In the revision case the caller expects 21 for
    // a1 while 20 is stored.
    const std::vector<Caso> casos = {
        {"já compactada", "ana", {"u1", "velho"}, {}, historico},
        {"revisão mudou", "ana", {"u1", "a1"}, {{"a1", 21}}, historico},
        {"um resumo na lista", "ana", {"u1", "s0"}, {}, historico},
        {"apagada", "ana", {"u1", "sumiu"}, {}, historico},
        {"conversa de outra conta",
         "bia",
         {"u1"},
         {},
         QStringLiteral("A conversa mudou durante a compactação.")},
    };
    for (const Caso& caso : casos) {
        try {
            apoio::aguardar(db().salvarCompactacao(caso.conta, caso.ids, resumoDe("c"), caso.revisoes));
            ADD_FAILURE() << caso.nome << ": salvou";
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), caso.erro) << caso.nome;
        }
        EXPECT_EQ(estado(), "a1=0,s0=0,u1=0,u2=0,velho=1") << caso.nome;
    }
}

TEST_F(DbCompactacao, IdentityThatChangesAtAnyStepStoresNothing) {
    // The identity is asked once before the transaction and then at each step inside it.
    for (int falhaNaVez = 1; falhaNaVez <= 6; ++falhaNaVez) {
        int vezes = 0;
        // Answers false on one call only: with falhaNaVez at 3 it gives true, true, false. This
        // walks the failure through each point where the save asks.
        auto identidade = [&] { return ++vezes != falhaNaVez; };
        try {
            apoio::aguardar(db().salvarCompactacao("ana", {"u1", "a1"}, resumoDe("c"), {}, identidade));
            ADD_FAILURE() << "salvou com a identidade mudando na vez " << falhaNaVez;
        } catch (const ErroDeEstado& e) {
            EXPECT_EQ(e.mensagem(), "A identidade mudou durante a compactação.");
        }
        EXPECT_EQ(estado(), "a1=0,u1=0,u2=0") << "vez " << falhaNaVez;
    }
    int vezes = 0;
    apoio::aguardar(
        db().salvarCompactacao("ana", {"u1", "a1"}, resumoDe("c"), {}, [&] { return ++vezes > 0; }));
    // Ties the loop's limit to the code: if a save comes to ask more or fewer times, this fails
    // and the 6 in the loop has to change with it.
    EXPECT_EQ(vezes, 6);
}

// A reader sends memories, owners, merges and compaction saves to the main process.
class DbMemoriasLeitor : public BancoTeste {
protected:
    // The rows are written while the database is still a writer. It is then closed and made anew,
    // because the remote writer must be set on a database not yet used.
    void SetUp() override {
        BancoTeste::SetUp();
        gravar(conversa("c", 1, "ana"), {mensagem("u1", "c", 10)});
        fechar();
        reiniciarDb();
        // Records the call and answers _resposta without running anything, so the tables keep the
        // rows from SetUp whatever the test sends.
        db().usarEscritorRemoto([this](QString acao, Json dados) -> QCoro::Task<Json> {
            _acoes << acao;
            _dados.push_back(dados);
            co_return assincrono::copia(_resposta);
        });
    }
    QStringList _acoes;
    std::vector<Json> _dados;
    // Null until a test sets it, which is the answer of operations that return nothing.
    Json _resposta;
};

TEST_F(DbMemoriasLeitor, OperationsTravelWithTheirDataAndCountsBecomeIntegers) {
    apoio::aguardar(db().upsertMemoria(memoria("m", "ana")));
    apoio::aguardar(db().deleteMemoria("m"));
    apoio::aguardar(db().limparMemorias());
    _resposta = 3;
    EXPECT_EQ(apoio::aguardar(db().transferirMemorias("ana", "bia")), 3);
    // A null answer is read as a count of 0 and not as an error.
    _resposta = Json();
    EXPECT_EQ(apoio::aguardar(db().adotarSemDono("ana")), 0);
    // Nothing to do: no channel call either.
    EXPECT_EQ(apoio::aguardar(db().adotarSemDono("")), 0);
    EXPECT_EQ(apoio::aguardar(db().transferirMemorias("ana", "ana")), 0);
    // The merge with itself is refused by the writer, so it travels unchanged.
    apoio::aguardar(db().juntarConversas(conversa("c"), "c", {mensagem("u1", "c", 10)}));
    apoio::aguardar(db().salvarCompactacao("ana", {"u1"}, resumoDe("c"), {{"u1", 10}}));

    // Seven names for nine calls: the two with nothing to do left no entry.
    EXPECT_EQ(_acoes,
              (QStringList{"upsert_memoria", "delete_memoria", "limpar_memorias", "transferir_memorias",
                           "adotar_sem_dono", "juntar_conversas", "salvar_compactacao"}));
    EXPECT_EQ(_dados[0]["row"], memoria("m", "ana").toRow().toJson());
    EXPECT_EQ(_dados[1], lerJson(R"({"id":"m"})"));
    EXPECT_EQ(_dados[2], Json::object());
    EXPECT_EQ(_dados[3], lerJson(R"({"de":"ana","para":"bia"})"));
    EXPECT_EQ(_dados[4], lerJson(R"({"conta":"ana"})"));
    EXPECT_EQ(_dados[5]["sai"], "c");
    EXPECT_EQ(_dados[5]["messages"].size(), 1u);
    EXPECT_EQ(_dados[6]["row"], resumoDe("c").toRow().toJson());
    EXPECT_EQ(_dados[6]["conta"], "ana");
    EXPECT_EQ(_dados[6]["ids"], lerJson(R"(["u1"])"));
    // Revisions travel as an object from message id to number.
    EXPECT_EQ(_dados[6]["revisoes"], lerJson(R"({"u1":10})"));
    // Still the one message from SetUp, so the reader wrote nothing of its own.
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM messages"), 1);
}

TEST_F(DbMemoriasLeitor, CompactionValidationAndFirstIdentityCheckFailLocally) {
    // The repeated id is rejected before sending, and so is a save whose identity check says no
    // the first time. No name may have been recorded for either.
    EXPECT_THROW(apoio::aguardar(db().salvarCompactacao("ana", {"u1", "u1"}, resumoDe("c"), {})),
                 ErroDeArgumento);
    EXPECT_THROW(
        apoio::aguardar(db().salvarCompactacao("ana", {"u1"}, resumoDe("c"), {}, [] { return false; })),
        ErroDeEstado);
    EXPECT_TRUE(_acoes.isEmpty());
}
