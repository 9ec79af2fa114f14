#include "apoio/banco_de_teste.h"
#include "data/db.h"
#include "data/historicos_guardados.h"

#include "core/base/erros.h"
#include "core/base/sinal_de_fim.h"
#include "core/registros/conteudo_crescente.h"
#include "db_apoio.h"

#include <gmock/gmock.h>

using namespace banco_teste;
using namespace Qt::StringLiterals;
using ::testing::ElementsAre;

class DbConversas : public BancoTeste {};

TEST_F(DbConversas, MessageColumnsHoldTheRecordsExactJsonAndNullWhenEmpty) {
    gravar(conversa("c"), {mensagem("m", "c", 10, QStringLiteral("olá"))});
    EXPECT_EQ(noBanco("SELECT content_json FROM messages WHERE id = 'm'"),
              QStringLiteral(R"([{"type":"text","text":"olá","storage":"local"}])"));
    EXPECT_FALSE(noBanco("SELECT sources_json FROM messages WHERE id = 'm'").isValid());
    EXPECT_FALSE(noBanco("SELECT acoes_json FROM messages WHERE id = 'm'").isValid());

    Message comAcao = mensagem("a", "c", 20, QStringLiteral("feito"), QStringLiteral("assistant"));
    comAcao.acoes << AcaoDaIa(
        {.ferramenta = QStringLiteral("rodar_comando"), .rotulo = QStringLiteral("Leu"), .aposTexto = 12});
    apoio::aguardar(db().upsertMessage(comAcao));
    EXPECT_EQ(noBanco("SELECT acoes_json FROM messages WHERE id = 'a'"),
              QStringLiteral(R"([{"ferramenta":"rodar_comando","rotulo":"Leu","ok":true,"apos_texto":12}])"));

    // Content written by others as plain text reads back as one text part.
    apoio::aguardar(abrir().executar("UPDATE messages SET content_json = 'olá' WHERE id = 'm'"));
    apoio::aguardar(abrir().executar("UPDATE messages SET content_json = '[1]' WHERE id = 'a'"));
    const QList<Message> lidas = apoio::aguardar(db().listMessages("c"));
    ASSERT_EQ(lidas.size(), 2);
    EXPECT_EQ(lidas[0].text(), QStringLiteral("olá"));
    EXPECT_EQ(lidas[1].text(), "[1]");
    EXPECT_EQ(lidas[1].acoes.size(), 1);
    EXPECT_TRUE(lidas[0].sources.isEmpty());
}

TEST_F(DbConversas, ConversationRowRoundTripsAndAnUpdateKeepsItsMessages) {
    Conversation c = conversa("c", 5000, "ana");
    c.remoteId = QStringLiteral("r1");
    c.temperature = 0.5;
    c.pinned = true;
    c.projeto = QStringLiteral("app");
    c.webMode = QStringLiteral("on");
    c.web = true;
    gravar(c, {mensagem("m1", "c", 1), mensagem("m2", "c", 2)});

    c.title = QStringLiteral("Outro título");
    apoio::aguardar(db().upsertConversation(c));
    const auto lida = apoio::aguardar(db().getConversation("c"));
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->toRow(), c.toRow());
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), (QStringList{"m1", "m2"}));
    EXPECT_EQ(apoio::aguardar(db().byRemoteId("r1"))->id, "c");
    EXPECT_FALSE(apoio::aguardar(db().byRemoteId("r2")));
    EXPECT_TRUE(apoio::aguardar(db().conversationExists("c")));
    EXPECT_FALSE(apoio::aguardar(db().conversationExists("x")));
    EXPECT_FALSE(apoio::aguardar(db().getConversation("x")));
}

TEST_F(DbConversas, NewConversationWithATakenRemoteIdFailsAndStoresNothing) {
    Conversation a = conversa("a");
    a.remoteId = QStringLiteral("r");
    gravar(a);
    Conversation b = conversa("b");
    b.remoteId = QStringLiteral("r");
    EXPECT_THROW(apoio::aguardar(db().upsertConversation(b)), db_desktop::ErroSqlite);
    EXPECT_FALSE(apoio::aguardar(db().conversationExists("b")));
}

TEST_F(DbConversas, MessageOfAMissingConversationIsRefused) {
    EXPECT_THROW(apoio::aguardar(db().upsertMessage(mensagem("m", "nenhuma", 1))), db_desktop::ErroSqlite);
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM messages"), 0);
}

TEST_F(DbConversas, DeletingAConversationTakesItsBackgroundChildrenOnly) {
    gravar(conversa("pai"), {mensagem("mp", "pai", 1)});
    for (const QString id : {QStringLiteral("fundo1"), QStringLiteral("fundo2"), QStringLiteral("frente")}) {
        Conversation filha = conversa(id);
        filha.conversaPaiId = QStringLiteral("pai");
        filha.segundoPlano = id != QLatin1String("frente");
        gravar(filha, {mensagem(QStringLiteral("m-") + id, id, 1)});
    }
    apoio::aguardar(db().excluirConversa("pai"));
    EXPECT_EQ(noBanco("SELECT group_concat(id) FROM conversations"), "frente");
    EXPECT_EQ(noBanco("SELECT group_concat(id) FROM messages"), "m-frente");
}

TEST_F(DbConversas, DeleteAllConversationsKeepsMemories) {
    gravar(conversa("a"), {mensagem("m", "a", 1)});
    Memoria memoria(QStringLiteral("mem"));
    apoio::aguardar(db().upsertMemoria(memoria));
    apoio::aguardar(db().deleteAllConversations());
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM conversations"), 0);
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM messages"), 0);
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM memories"), 1);
}

TEST_F(DbConversas, DeleteFromTheThirdOfFiveLeavesTheFirstTwo) {
    QList<Message> cinco;
    for (int i = 1; i <= 5; ++i)
        cinco << mensagem(QStringLiteral("m%1").arg(i), "c", i * 10);
    gravar(conversa("c"), cinco);
    gravar(conversa("outra"), {mensagem("o", "outra", 40)});
    apoio::aguardar(db().deleteFrom("c", 30));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), (QStringList{"m1", "m2"}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("outra"))), QStringList{"o"});
    apoio::aguardar(db().excluirMensagem("m2"));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), QStringList{"m1"});
}

TEST_F(DbConversas, MarkingCompactedSkipsSummariesAndNewerMessages) {
    gravar(conversa("c"), {mensagem("m1", "c", 10), mensagem("s", "c", 15, "resumo", "summary"),
                           mensagem("m2", "c", 20, "oi", "assistant"), mensagem("m3", "c", 30)});
    apoio::aguardar(db().marcarCompactadas("c", 20));
    QStringList compactadas;
    for (const Message& m : apoio::aguardar(db().listMessages("c")))
        if (m.compacted) compactadas << m.id;
    EXPECT_EQ(compactadas, (QStringList{"m1", "m2"}));
}

TEST_F(DbConversas, SnapshotWithAMessageOfAnotherConversationStoresNothing) {
    gravar(conversa("outra"));
    Conversation nova = conversa("nova");
    EXPECT_THROW(apoio::aguardar(db().replaceConversationSnapshot(
                     nova, {mensagem("m1", "nova", 1), mensagem("m2", "outra", 2)})),
                 ErroDeEstado);
    EXPECT_FALSE(apoio::aguardar(db().conversationExists("nova")));
    EXPECT_EQ(noBanco("SELECT COUNT(*) FROM messages"), 0);

    // Without the stranger it replaces the row and all its messages at once.
    gravar(conversa("nova"), {mensagem("velha", "nova", 1)});
    nova.title = QStringLiteral("Do servidor");
    apoio::aguardar(
        db().replaceConversationSnapshot(nova, {mensagem("m1", "nova", 1), mensagem("m2", "nova", 2)}));
    EXPECT_EQ(apoio::aguardar(db().getConversation("nova"))->title, "Do servidor");
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("nova"))), (QStringList{"m1", "m2"}));
}

TEST_F(DbConversas, ReplaceMessagesStoresEachUnderItsOwnConversation) {
    gravar(conversa("a"), {mensagem("velha", "a", 1)});
    gravar(conversa("b"));
    apoio::aguardar(db().replaceMessages("a", {mensagem("m1", "a", 1), mensagem("m2", "b", 2)}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("a"))), QStringList{"m1"});
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("b"))), QStringList{"m2"});
}

TEST_F(DbConversas, EmptyConversationToReuseIsTheNewestPlainOne) {
    Conversation ligada = conversa("ligada", 9000);
    ligada.remoteId = QStringLiteral("r");
    Conversation fundo = conversa("fundo", 9000);
    fundo.segundoPlano = true;
    Conversation filha = conversa("filha", 9000);
    filha.conversaPaiId = QStringLiteral("x");
    gravar(ligada);
    gravar(fundo);
    gravar(filha);
    gravar(conversa("cheia", 8000), {mensagem("m", "cheia", 1)});
    EXPECT_FALSE(apoio::aguardar(db().conversaVazia()));
    gravar(conversa("vazia-velha", 1000));
    gravar(conversa("vazia-nova", 2000));
    EXPECT_EQ(apoio::aguardar(db().conversaVazia())->id, "vazia-nova");
}

TEST_F(DbConversas, ImportKeyMatchesItselfOrItsTildeFormsLiterally) {
    gravar(conversa("imp_1", 1000, " Ana@X.com "));
    gravar(conversa("impX1~2", 1000, "ana@x.com"));
    gravar(conversa("imp_1~3", 1000, "bia@x.com"));
    EXPECT_EQ(apoio::aguardar(db().idDaImportacaoDaConta("imp_1", "ana@x.com")), "imp_1");
    // "_" is literal: impX1 is not an import of imp_1.
    EXPECT_FALSE(apoio::aguardar(db().idDaImportacaoDaConta("imp_1", "bia@y.com")));
    EXPECT_EQ(apoio::aguardar(db().idDaImportacaoDaConta("imp_1", "BIA@x.com ")), "imp_1~3");
    EXPECT_EQ(apoio::aguardar(db().idDaImportacaoDaConta("impX1", "ana@x.com")), "impX1~2");
}

TEST_F(DbConversas, TouchWithoutATimeUsesNow) {
    relogio::RelogioManual::instalar(1'700'000'123'456);
    gravar(conversa("c", 5));
    apoio::aguardar(db().touchConversation("c"));
    EXPECT_EQ(apoio::aguardar(db().getConversation("c"))->updatedAt, 1'700'000'123'456);
    apoio::aguardar(db().touchConversation("c", 77));
    EXPECT_EQ(apoio::aguardar(db().getConversation("c"))->updatedAt, 77);
}

TEST_F(DbConversas, SmallListsForSyncTasksAndCompanions) {
    auto com = [](const char* id, qint64 criada, const char* conta, const char* remoto, bool sincroniza,
                  bool segundoPlano) {
        Conversation c = conversa(QString::fromLatin1(id), criada, QString::fromLatin1(conta));
        c.createdAt = criada;
        if (remoto) c.remoteId = QString::fromLatin1(remoto);
        c.sincroniza = sincroniza;
        c.segundoPlano = segundoPlano;
        return c;
    };
    gravar(com("pendente", 500, "ana", nullptr, true, false));
    gravar(com("sem-dono", 600, "", nullptr, true, false));
    gravar(com("antiga", 100, "ana", nullptr, true, false));
    gravar(com("nao-sincroniza", 700, "ana", nullptr, false, false));
    gravar(com("de-outra", 800, "bia", nullptr, true, false));
    gravar(com("fundo", 900, "ana", nullptr, true, true));
    gravar(com("ligada", 550, "ana", "r1", true, false));
    gravar(com("ligada-fora", 2000, "ana", "r2", true, false));

    EXPECT_EQ(idsDe(apoio::aguardar(db().listPendentesDeVinculo("ana", 500))),
              (QStringList{"sem-dono", "pendente"}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listVinculadasEntre("ana", 500, 1000))), QStringList{"ligada"});
    QStringList daConta = idsDe(apoio::aguardar(db().listConversationsDaConta("ana")));
    daConta.sort();
    EXPECT_EQ(daConta,
              (QStringList{"antiga", "fundo", "ligada", "ligada-fora", "nao-sincroniza", "pendente"}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listConversasEmSegundoPlano())), QStringList{"fundo"});

    Conversation sinapse = conversa("sinapse");
    sinapse.origem = QStringLiteral("sinapse");
    gravar(sinapse);
    EXPECT_EQ(apoio::aguardar(db().idsDeConversasDeOrigem()), QStringList{"sinapse"});
}

TEST_F(DbConversas, AnswersLeftStreamingAreListedOldestFirst) {
    Message a = mensagem("a", "c", 20, "…", "assistant");
    a.status = QStringLiteral("streaming");
    Message b = mensagem("b", "c", 10, "…", "assistant");
    b.status = QStringLiteral("streaming");
    Message usuario = mensagem("u", "c", 5);
    usuario.status = QStringLiteral("streaming");
    gravar(conversa("c"), {a, b, usuario, mensagem("ok", "c", 30, "fim", "assistant")});
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessagesEmAndamento())), (QStringList{"b", "a"}));
}

// Every start reads them: through an index of such answers alone, not a pass over every
// message of the history; a file from before the index gets it at its next opening.
TEST_F(DbConversas, AnswersLeftStreamingAreFoundWithoutReadingTheHistory) {
    const QString plano = u"EXPLAIN QUERY PLAN SELECT * FROM messages WHERE role = 'assistant' "
                          u"AND status = 'streaming' ORDER BY created_at ASC"_s;
    const auto usaOIndice = [&] {
        for (const Linha& l : apoio::aguardar(abrir().consultar(plano)))
            if (l.valor(u"detail").toString().contains(u"USING INDEX idx_msg_em_andamento"_s)) return true;
        return false;
    };
    EXPECT_TRUE(usaOIndice());
    apoio::aguardar(abrir().executar(u"DROP INDEX idx_msg_em_andamento"_s));
    fechar();
    reiniciarDb();
    EXPECT_TRUE(usaOIndice());
}

// In a reader process every write goes to the main process as one channel operation.
struct EnvioDoLeitor {
    QString acao;
    Json dados;
};

class DbConversasLeitor : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        // A file the reader can open, with one conversation to compare against.
        gravar(conversa("c"), {mensagem("m", "c", 1)});
        fechar();
        reiniciarDb();
        db().usarEscritorRemoto([this](QString acao, Json dados) -> QCoro::Task<Json> {
            _enviados.push_back({acao, dados});
            co_return Json();
        });
    }
    std::vector<EnvioDoLeitor> _enviados;
};

TEST_F(DbConversasLeitor, WritesTravelAsChannelOperationsAndTouchNothingLocally) {
    Conversation c = conversa("c");
    c.title = QStringLiteral("Mudou");
    apoio::aguardar(db().upsertConversation(c));
    apoio::aguardar(db().touchConversation("c", 5));
    apoio::aguardar(db().touchConversation("c"));
    apoio::aguardar(db().excluirConversa("c"));
    apoio::aguardar(db().deleteAllConversations());
    apoio::aguardar(db().upsertMessage(mensagem("n", "c", 2)));
    apoio::aguardar(db().excluirMensagem("m"));
    apoio::aguardar(db().deleteFrom("c", 9));
    apoio::aguardar(db().replaceMessages("c", {mensagem("n", "c", 2)}));
    apoio::aguardar(db().replaceConversationSnapshot(c, {}));
    apoio::aguardar(db().marcarCompactadas("c", 3));

    std::vector<std::string> acoes;
    for (const auto& e : _enviados)
        acoes.push_back(e.acao.toStdString());
    EXPECT_THAT(acoes, ElementsAre("upsert_conversation", "touch_conversation", "touch_conversation",
                                   "delete_conversation", "delete_all_conversations", "upsert_message",
                                   "delete_message", "delete_from", "replace_messages",
                                   "replace_conversation_snapshot", "marcar_compactadas"));
    EXPECT_EQ(_enviados[0].dados["row"], c.toRow().toJson());
    EXPECT_EQ(_enviados[1].dados, Json::parse(R"({"id":"c","at":5})"));
    EXPECT_EQ(_enviados[2].dados, Json::parse(R"({"id":"c","at":null})"));
    EXPECT_EQ(_enviados[3].dados, Json::parse(R"({"id":"c"})"));
    EXPECT_EQ(_enviados[4].dados, Json::object());
    EXPECT_EQ(_enviados[5].dados["row"], mensagem("n", "c", 2).toRow().toJson());
    EXPECT_EQ(_enviados[7].dados, Json::parse(R"({"conversation_id":"c","created_at":9})"));
    EXPECT_EQ(_enviados[8].dados["conversation_id"], "c");
    EXPECT_EQ(_enviados[8].dados["messages"].size(), 1u);
    EXPECT_EQ(_enviados[9].dados["messages"], Json::array());
    EXPECT_EQ(_enviados[10].dados, Json::parse(R"({"conversation_id":"c","ate":3})"));

    // Nothing changed in the file: reads still see the writer's rows.
    EXPECT_EQ(apoio::aguardar(db().getConversation("c"))->title, "Conversa c");
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), QStringList{"m"});
}

TEST_F(DbConversasLeitor, AFailingChannelFailsTheWrite) {
    apoio::reiniciarBanco({pasta(), 5000});
    db().usarEscritorRemoto([](QString acao, Json) -> QCoro::Task<Json> {
        throw ErroDeEstado(QStringLiteral("Escritor principal recusou ") + acao +
                           QStringLiteral(": nao autorizado"));
        co_return Json();
    });
    try {
        apoio::aguardar(db().excluirMensagem("m"));
        FAIL() << "a escrita não falhou";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), "Escritor principal recusou delete_message: nao autorizado");
    }
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), QStringList{"m"});
}

// A conversation read again after any change of its rows gives exactly what parsing those
// rows afresh gives, even when a write keeps the row's update time; a row that did not
// change gives back the parts it gave before (what the context meter's measures are kept by).
TEST_F(DbConversas, ReadingAgainAfterAnyChangeGivesWhatAFreshParseOfTheRowsGives) {
    gravar(conversa("c"), {mensagem("m1", "c", 1, "primeira"), mensagem("m2", "c", 2, "segunda", "assistant"),
                           mensagem("m3", "c", 3, "terceira")});
    gravar(conversa("d"), {mensagem("d1", "d", 1, "de outra")});
    struct Passo {
        const char* nome;
        QString sql;
        QStringList mudadas; // the messages whose parts are new
    };
    const QList<Passo> passos = {
        {"nothing changed", {}, {}},
        {"a text changed, same update time",
         R"(UPDATE messages SET content_json = '[{"type":"text","text":"outra","storage":"local"}]' WHERE id = 'm2')",
         {"m2"}},
        {"a status changed", "UPDATE messages SET status = 'falhou' WHERE id = 'm1'", {"m1"}},
        {"a column set", "UPDATE messages SET model = 'outro' WHERE id = 'm3'", {"m3"}},
        {"a column emptied", "UPDATE messages SET model = '' WHERE id = 'm3'", {"m3"}},
        {"a column set to NULL", "UPDATE messages SET error = NULL WHERE id = 'm1'", {}},
        {"a column set from NULL", "UPDATE messages SET error = 'falhou' WHERE id = 'm1'", {"m1"}},
        {"a number set", "UPDATE messages SET tokens_in = 12 WHERE id = 'm3'", {"m3"}},
        {"compacted", "UPDATE messages SET compacted = 1 WHERE id = 'm1'", {"m1"}},
        {"a row removed", "DELETE FROM messages WHERE id = 'm2'", {}},
        {"a row added",
         R"(INSERT INTO messages (id, conversation_id, role, content_json, created_at, updated_at)
            VALUES ('m4', 'c', 'user', '[{"type":"text","text":"quarta","storage":"local"}]', 4, 4))",
         {"m4"}},
        {"another conversation changed", "UPDATE messages SET status = 'falhou' WHERE id = 'd1'", {}},
    };
    QHash<QString, const void*> partesAntes;
    const auto partesDe = [](const QList<Message>& lista) {
        QHash<QString, const void*> r;
        for (const Message& m : lista)
            r.insert(m.id, m.parts.isEmpty() ? nullptr : &m.parts.first().campos());
        return r;
    };
    partesAntes = partesDe(apoio::aguardar(db().listMessages("c")));
    for (const Passo& p : passos) {
        if (!p.sql.isEmpty()) apoio::aguardar(abrir().executar(p.sql));
        const QList<Message> lidas = apoio::aguardar(db().listMessages("c"));
        const Linhas linhas = apoio::aguardar(
            abrir().consultar("SELECT * FROM messages WHERE conversation_id = 'c' ORDER BY created_at ASC"));
        ASSERT_EQ(lidas.size(), linhas.size()) << p.nome;
        for (qsizetype i = 0; i < lidas.size(); ++i) {
            const Message fresca = Message::fromRow(linhas[i]);
            EXPECT_EQ(lidas[i].toRow(), fresca.toRow()) << p.nome << " " << fresca.id.toStdString();
            EXPECT_EQ(lidas[i].text(), fresca.text()) << p.nome;
        }
        const QHash<QString, const void*> partes = partesDe(lidas);
        for (auto it = partes.cbegin(); it != partes.cend(); ++it)
            EXPECT_EQ(partesAntes.value(it.key()) == it.value(), !p.mudadas.contains(it.key()))
                << p.nome << " " << it.key().toStdString();
        partesAntes = partes;
        apoio::aguardar(db().listMessages("d"));
    }
    // A read of a conversation changed by a save through the Db: the saved text, never a stale one.
    Message m1 = apoio::aguardar(db().listMessages("c")).first();
    m1.parts = {ContentPart::text(QStringLiteral("salva"))};
    apoio::aguardar(db().upsertMessage(m1));
    EXPECT_EQ(apoio::aguardar(db().listMessages("c")).first().text(), "salva");
}

// Writes asked one after another without waiting land in the order they were asked, whatever
// the size of each row (a long answer's row is made off the caller's thread), and the reads
// after them give what a full read of the file gives: a long answer saved after a short one,
// a short one after a long one, a delete right after a save.
TEST_F(DbConversas, WritesAskedTogetherLandInTheOrderAsked) {
    gravar(conversa("c"), {mensagem("m1", "c", 10, "pergunta"), mensagem("m2", "c", 20, "curta", "assistant")});
    apoio::aguardar(db().listMessages("c"));
    const QString longo = QString(1 << 20, u'x') + QStringLiteral("fim");
    const auto salvar = [&](const QString& id, const QString& texto) {
        return db().upsertMessage(mensagem(id, "c", id == QStringLiteral("m3") ? 30 : 20, texto, "assistant"));
    };
    struct Caso {
        const char* nome;
        QStringList textos; // saved in this order, none awaited before the next is asked
        QString esperado;
    };
    const Caso casos[] = {
        {"short, then long", {QStringLiteral("a"), longo}, longo},
        {"long, then short", {longo, QStringLiteral("b")}, QStringLiteral("b")},
        {"long, short, long, short", {longo, QStringLiteral("c"), longo + QStringLiteral("!"), QStringLiteral("d")}, QStringLiteral("d")},
    };
    for (const Caso& c : casos) {
        std::vector<QCoro::Task<>> tarefas;
        for (const QString& t : c.textos)
            tarefas.push_back(salvar(QStringLiteral("m2"), t));
        for (QCoro::Task<>& t : tarefas)
            apoio::aguardar(std::move(t));
        const QList<Message> lidas = apoio::aguardar(db().listMessages("c"));
        ASSERT_EQ(lidas.size(), 2) << c.nome;
        EXPECT_EQ(lidas[1].text(), c.esperado) << c.nome;
        const Linhas linhas =
            sql(arquivo(), "SELECT * FROM messages WHERE conversation_id = 'c' ORDER BY created_at ASC");
        ASSERT_EQ(linhas.size(), 2) << c.nome;
        EXPECT_EQ(Message::fromRow(linhas[1]).text(), c.esperado) << c.nome;
        EXPECT_EQ(lidas[1].toRow(), Message::fromRow(linhas[1]).toRow()) << c.nome;
    }
    // A long answer saved and deleted at once: gone, from the file and from the next read.
    auto salva = salvar(QStringLiteral("m3"), longo);
    auto apagada = db().excluirMensagem(QStringLiteral("m3"));
    apoio::aguardar(std::move(salva));
    apoio::aguardar(std::move(apagada));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), (QStringList{"m1", "m2"}));
    EXPECT_TRUE(sql(arquivo(), "SELECT id FROM messages WHERE id = 'm3'").isEmpty());
}

// The newest date of a conversation's messages, as the whole list would give it: none for a
// conversation without messages, and another conversation's newer message never counts.
TEST_F(DbConversas, TheNewestMessageDateIsTheLargestOfThatConversationsOwn) {
    gravar(conversa("vazia"), {});
    gravar(conversa("c"), {mensagem("m1", "c", 40), mensagem("m2", "c", 7000), mensagem("m3", "c", 300)});
    gravar(conversa("d"), {mensagem("n1", "d", 90'000)});
    const struct {
        const char* conversa;
        std::optional<qint64> esperada;
    } casos[] = {{"vazia", std::nullopt}, {"c", 7000}, {"d", 90'000}, {"inexistente", std::nullopt}};
    for (const auto& caso : casos) {
        EXPECT_EQ(apoio::aguardar(db().criacaoDaUltimaMensagem(QString::fromLatin1(caso.conversa))), caso.esperada)
            << caso.conversa;
        qint64 pelaLista = 0;
        bool alguma = false;
        for (const Message& m : apoio::aguardar(db().listMessages(QString::fromLatin1(caso.conversa)))) {
            pelaLista = std::max(pelaLista, m.createdAt);
            alguma = true;
        }
        EXPECT_EQ(alguma ? std::optional<qint64>(pelaLista) : std::nullopt, caso.esperada) << caso.conversa;
    }
}

// A conversation read again is given from the history kept at its last read while nothing but
// this Db's own writes of single message rows, conversation rows and memories touched the file; anything
// else (SQL on the Db's connection, another connection's commit, a delete, two rows created at
// the same instant, a new opening) reads the rows again. Whatever the way, the list is what a
// full read of the file gives.
TEST_F(DbConversas, AHistoryReadAgainIsTheFilesWhetherKeptOrReadAgain) {
    gravar(conversa("c"), {mensagem("m1", "c", 10, "primeira"), mensagem("m2", "c", 20, "segunda", "assistant"),
                           mensagem("m3", "c", 30, "terceira")});
    gravar(conversa("d"), {mensagem("d1", "d", 5, "de outra")});
    const auto comTexto = [](Message m, const QString& texto) {
        m.parts = {ContentPart::text(texto)};
        m.updatedAt += 1;
        return m;
    };
    struct Passo {
        const char* nome;
        std::function<void()> fazer;
        quint64 leituras; // reads of the rows the next listMessages makes
    };
    const QList<Passo> passos = {
        {"the first read", [] {}, 1},
        {"nothing changed", [] {}, 0},
        {"a message saved again with another text",
         [&] {
             apoio::aguardar(db().upsertMessage(comTexto(mensagem("m2", "c", 20, "", "assistant"), "nova")));
         },
         0},
        {"a new message after the others",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("m4", "c", 40, "quarta"))); }, 0},
        {"a new message between two",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("m5", "c", 25, "meio"))); }, 0},
        {"a message saved again at another time",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("m1", "c", 35, "movida"))); }, 0},
        {"the conversation's row saved",
         [&] { apoio::aguardar(db().upsertConversation(conversa("c", 9000))); }, 0},
        {"another conversation's message saved",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("d2", "d", 6, "outra"))); }, 0},
        {"a message moved to another conversation",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("m5", "d", 7, "mudou"))); }, 0},
        {"a save refused (no such conversation)",
         [&] { EXPECT_ANY_THROW(apoio::aguardar(db().upsertMessage(mensagem("x", "nenhuma", 50)))); }, 0},
        {"a new message at the same instant as another",
         [&] { apoio::aguardar(db().upsertMessage(mensagem("m6", "c", 30, "empate"))); }, 1},
        {"SQL on the Db's own connection",
         [&] { apoio::aguardar(abrir().executar("UPDATE messages SET status = 'falhou' WHERE id = 'm3'")); },
         1},
        {"a commit by another connection",
         [&] { sql(arquivo(), "UPDATE messages SET model = 'outro' WHERE id = 'm4'"); }, 1},
        {"a message deleted", [&] { apoio::aguardar(db().excluirMensagem("m6")); }, 1},
        {"a whole read with messages saved while it runs",
         [&] {
             sql(arquivo(), "UPDATE messages SET model = 'de novo' WHERE id = 'm4'");
             auto leitura = db().listMessages("c");
             auto nova = db().upsertMessage(mensagem("m7", "c", 45, "durante"));
             auto outra = db().upsertMessage(comTexto(mensagem("m4", "c", 40, "", "user"), "quarta, de novo"));
             apoio::aguardar(std::move(nova));
             apoio::aguardar(std::move(outra));
             apoio::aguardar(std::move(leitura));
         },
         0},
        {"the conversation touched", [&] { apoio::aguardar(db().touchConversation("c", 9500)); }, 0},
        {"a memory saved",
         [&] {
             Memoria m(QStringLiteral("mem"));
             m.texto = QStringLiteral("gosta de chá");
             m.createdAt = m.updatedAt = 1;
             apoio::aguardar(db().upsertMemoria(m));
         },
         0},
        {"the database closed and opened again", [&] { fechar(); }, 1},
        {"nothing changed after the opening", [] {}, 0},
    };
    for (const Passo& p : passos) {
        p.fazer();
        const quint64 antes = historicosDoBanco().leiturasCompletas();
        const QList<Message> lidas = apoio::aguardar(db().listMessages("c"));
        EXPECT_EQ(historicosDoBanco().leiturasCompletas() - antes, p.leituras) << p.nome;
        const Linhas linhas =
            sql(arquivo(), "SELECT * FROM messages WHERE conversation_id = 'c' ORDER BY created_at ASC");
        ASSERT_EQ(lidas.size(), linhas.size()) << p.nome;
        for (qsizetype i = 0; i < lidas.size(); ++i)
            EXPECT_EQ(lidas[i].toRow(), Message::fromRow(linhas[i]).toRow()) << p.nome << " #" << i;
    }
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("c"))), (QStringList{"m2", "m3", "m1", "m4", "m7"}));
    EXPECT_EQ(idsDe(apoio::aguardar(db().listMessages("d"))), (QStringList{"d1", "d2", "m5"}));
}

// A read asked while a write waits for the connection goes on as soon as the write commits,
// and on a loaded machine (the worker ending each job before its caller looks) before the
// write's own caller does: it is still given the kept history at the file's mark, whatever
// the write (a message saved, saved again, the conversation's row saved), and the file's rows.
TEST_F(DbConversas, AReadThatWaitedForAWriteIsGivenTheKeptHistory) {
    gravar(conversa("c"),
           {mensagem("m1", "c", 10, "primeira"), mensagem("m2", "c", 20, "segunda", "assistant")});
    apoio::aguardar(db().listMessages("c"));
    struct Caso {
        const char* nome;
        std::function<QCoro::Task<>()> escrever;
    };
    const Caso casos[] = {
        {"a new message", [&] { return db().upsertMessage(mensagem("m3", "c", 30, "terceira")); }},
        {"a message saved again",
         [&] { return db().upsertMessage(mensagem("m2", "c", 20, "outra", "assistant")); }},
        {"the conversation's row", [&] { return db().upsertConversation(conversa("c", 9000)); }},
    };
    const TrabalhadorAFrente aFrente;
    for (const Caso& caso : casos) {
        // The connection held, so the write and then the read wait for it in that order.
        SinalDeFim solta;
        std::function<QCoro::Task<>(db_desktop::Transacao&)> segura =
            [&solta](db_desktop::Transacao&) -> QCoro::Task<> { co_await solta.aguardar(); };
        auto presa = abrir().transacao(std::move(segura));
        const quint64 antes = historicosDoBanco().leiturasCompletas();
        auto escrita = caso.escrever();
        auto leitura = db().listMessages("c");
        solta.completar();
        apoio::aguardar(std::move(presa));
        apoio::aguardar(std::move(escrita));
        const QList<Message> lidas = apoio::aguardar(std::move(leitura));
        EXPECT_EQ(historicosDoBanco().leiturasCompletas() - antes, 0u) << caso.nome;
        const Linhas linhas =
            sql(arquivo(), "SELECT * FROM messages WHERE conversation_id = 'c' ORDER BY created_at ASC");
        ASSERT_EQ(lidas.size(), linhas.size()) << caso.nome;
        for (qsizetype i = 0; i < lidas.size(); ++i)
            EXPECT_EQ(lidas[i].toRow(), Message::fromRow(linhas[i]).toRow()) << caso.nome << " #" << i;
    }
}

// A streamed answer saved again and again as the turn saves it, with texts of every kind
// (characters beyond the BMP, a NUL, U+FFFF, a lone surrogate half): after each save the
// kept history answers the next read without reading the rows, and holds what a fresh read
// of the file gives, every column of every message. The same on a file whose messages
// table has its columns in another order (as migrations leave old files), changed while
// the Db was open. Rows whose texts come back as written are known without reading them back.
TEST_F(DbConversas, AStreamedAnswersSavesLeaveTheHistoryAFreshReadGives) {
    const QStringList pedacos{
        QStringLiteral("Olá"),
        QStringLiteral(" mundo 😀\n\n"),
        QString(QChar(0)) + QStringLiteral(" depois de um NUL"),
        QString(QChar(0xFFFF)) + QStringLiteral(" e \"aspas\" \\ \t"),
        QString(QChar(0xD83D)),
        QStringLiteral(" fim."),
    };
    const QString outraOrdem = QStringLiteral(
        "ALTER TABLE messages RENAME TO velha;"
        "CREATE TABLE messages (sync_state TEXT NOT NULL DEFAULT 'local', updated_at INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL"
        " REFERENCES conversations(id) ON DELETE CASCADE, role TEXT NOT NULL, parent_id TEXT,"
        " content_json TEXT NOT NULL DEFAULT '[]', reasoning TEXT NOT NULL DEFAULT '', status TEXT NOT NULL"
        " DEFAULT 'completed', model TEXT NOT NULL DEFAULT '', error TEXT, tokens_in INTEGER, tokens_out INTEGER,"
        " sources_json TEXT, compacted INTEGER NOT NULL DEFAULT 0, acoes_json TEXT, duracao_ms INTEGER,"
        " execucao_json TEXT);"
        "INSERT INTO messages SELECT sync_state, updated_at, created_at, id, conversation_id, role, parent_id,"
        " content_json, reasoning, status, model, error, tokens_in, tokens_out, sources_json, compacted,"
        " acoes_json, duracao_ms, execucao_json FROM velha;"
        "DROP TABLE velha;");
    for (const bool emOutraOrdem : {false, true}) {
        const QString c = emOutraOrdem ? QStringLiteral("c2") : QStringLiteral("c1");
        gravar(conversa(c), {mensagem(c + QStringLiteral("u"), c, 10, QStringLiteral("pergunta"))});
        if (emOutraOrdem) script(arquivo(), outraOrdem);
        apoio::aguardar(db().listMessages(c));
        Message resposta(c + QStringLiteral("a"), c, QStringLiteral("assistant"), {}, 20, 20);
        resposta.parentId = c + QStringLiteral("u");
        resposta.model = QStringLiteral("modelo");
        resposta.status = QStringLiteral("streaming");
        resposta.tokensIn = 12;
        QString texto;
        for (qsizetype i = 0; i < pedacos.size(); ++i) {
            const std::string onde = (emOutraOrdem ? "other order, save " : "save ") + std::to_string(i);
            texto += pedacos[i];
            resposta.parts = {ContentPart::text(texto)};
            resposta.reasoning = texto.left(4);
            resposta.updatedAt = 20 + i;
            if (i + 1 == pedacos.size()) {
                resposta.status = QStringLiteral("completed");
                resposta.tokensOut = 99;
                resposta.duracaoMs = 1234;
                resposta.error = QString();
            }
            const Linha escrita = resposta.toRow();
            const quint64 releituras = historicosDoBanco().releituras();
            apoio::aguardar(db().upsertMessageRow(escrita));
            // Read back only once a text no longer comes back as written.
            EXPECT_EQ(historicosDoBanco().releituras() - releituras, i < 3 ? 0u : 1u) << onde;

            const quint64 antes = historicosDoBanco().leiturasCompletas();
            const QList<Message> lidas = apoio::aguardar(db().listMessages(c));
            EXPECT_EQ(historicosDoBanco().leiturasCompletas() - antes, 0u) << onde;
            const Linhas linhas = sql(arquivo(), "SELECT * FROM messages WHERE conversation_id = ? ORDER BY created_at",
                                      {c});
            ASSERT_EQ(lidas.size(), linhas.size()) << onde;
            for (qsizetype j = 0; j < lidas.size(); ++j)
                EXPECT_EQ(lidas[j].toRow(), Message::fromRow(linhas[j]).toRow()) << onde << " #" << j;

            // Known without a read while every text comes back as written; then it is the row read.
            Conexao conexao = abrir();
            const QList<db_desktop::ColunaDaTabela> colunas =
                apoio::aguardar(db_desktop::colunasDaTabela(conexao, QStringLiteral("messages")));
            const std::optional<Linha> comoLida = db_desktop::linhaComoLida(colunas, escrita);
            EXPECT_EQ(comoLida.has_value(), i < 3) << onde;
            if (comoLida) EXPECT_EQ(*comoLida, linhas.last()) << onde;
        }
    }
}

// A long streamed answer saved by the session's way (each content column made from the one
// before) with escapes, controls, pairs split between saves and a lone half for a while, then
// finished with a text that differs from the last partial one: after every save the stored
// bytes are those a fresh encode of the same message gives, and the kept history is the row read.
TEST_F(DbConversas, ALongAnswersSavesStoreTheRowAFreshEncodeGives) {
    QString longo;
    while (longo.size() < 70'000)
        longo += QStringLiteral("Um parágrafo \"citado\" com \\ barra, \t tab e 😀.\n");
    const QChar alta(0xD83D), baixa(0xDE00);
    const QStringList pedacos{
        longo,
        QStringLiteral(" mais \u0001 controle"),
        QString(alta),
        QString(baixa) + QStringLiteral(" par completo"),
        QString(baixa) + QStringLiteral(" meia solta"),
        QStringLiteral(" depois dela"),
    };
    gravar(conversa("c"), {mensagem("u", "c", 10, QStringLiteral("pergunta"))});
    Message resposta(QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("assistant"), {}, 20, 20);
    resposta.status = QStringLiteral("streaming");
    auto conteudo = std::make_shared<ConteudoCrescente>();
    script(arquivo(), QStringLiteral("CREATE TABLE fresca (id TEXT PRIMARY KEY, content_json TEXT)"));
    QString texto;
    for (qsizetype i = 0; i <= pedacos.size(); ++i) {
        const std::string onde = "save " + std::to_string(i);
        const bool final = i == pedacos.size();
        if (final) {
            // The finished text: not the last partial one with more after it.
            texto = texto.left(60'000) + QStringLiteral(" fim.");
            resposta.status = QStringLiteral("completed");
        } else {
            texto += pedacos[i];
        }
        resposta.parts = {ContentPart::text(texto)};
        resposta.updatedAt = 20 + i;
        apoio::aguardar(db().upsertMessage(resposta, conteudo));

        const Linha linhaFresca = resposta.toRow();
        sql(arquivo(), QStringLiteral("INSERT OR REPLACE INTO fresca (id, content_json) VALUES ('a', ?)"),
            {linhaFresca.valor(u"content_json")});
        EXPECT_EQ(valor(arquivo(), QStringLiteral("SELECT hex(content_json) FROM messages WHERE id = 'a'")),
                  valor(arquivo(), QStringLiteral("SELECT hex(content_json) FROM fresca")))
            << onde;
        const Linhas linhas = sql(arquivo(), QStringLiteral("SELECT * FROM messages WHERE id = 'a'"));
        ASSERT_EQ(linhas.size(), 1) << onde;
        const QList<Message> lidas = apoio::aguardar(db().listMessages(QStringLiteral("c")));
        ASSERT_EQ(lidas.size(), 2) << onde;
        EXPECT_EQ(lidas.last().toRow(), Message::fromRow(linhas.first()).toRow()) << onde;
    }
    EXPECT_GT(conteudo->continuacoes(), 0);
}

// A read's history kept only after a write that came after the read was told, or writes told
// in another order than they were made (continuations of reads and writes run on different
// threads): the kept history takes the writes in the order of the marks, so the next read at
// the file's newest mark is answered without SQLite and gives the rows as they are; a write
// whose row's place is not known leaves nothing kept.
TEST(HistoricosGuardadosEmOrdem, AHistoryKeptAfterALaterWriteWasToldTakesThatWrite) {
    using Marca = HistoricosGuardados::Marca;
    const Marca m0{10, 1}, m1{11, 1}, m2{12, 1}, m3{13, 2};
    const QList<Message> lidas{mensagem("a", "c", 10, "um"), mensagem("b", "c", 20, "dois")};
    struct Caso {
        const char* nome;
        std::function<void(HistoricosGuardados&)> escritas;
        Marca pedida;
        // The ids the next read gives; none: not answered.
        std::optional<QStringList> ids;
    };
    const Caso casos[] = {
        {"a new message", [](HistoricosGuardados& h) { h.mudouUmaMensagem({10, 1}, {11, 1}, "n", mensagem("n", "c", 30, "três").toRow()); },
         m1, QStringList{"a", "b", "n"}},
        {"a message of another conversation",
         [](HistoricosGuardados& h) { h.mudouUmaMensagem({10, 1}, {11, 1}, "x", mensagem("x", "d", 30, "fora").toRow()); }, m1,
         QStringList{"a", "b"}},
        {"a message gone", [](HistoricosGuardados& h) { h.mudouUmaMensagem({10, 1}, {11, 1}, "a", std::nullopt); }, m1,
         QStringList{"b"}},
        {"a write of no message, then a message moved before the others, then another file's commit",
         [](HistoricosGuardados& h) {
             h.nenhumaMensagemMudou({10, 1}, {11, 1});
             h.mudouUmaMensagem({11, 1}, {12, 1}, "b", mensagem("b", "c", 5, "antes").toRow());
             h.nenhumaMensagemMudou({12, 1}, {13, 2});
         },
         m3, QStringList{"b", "a"}},
        {"two writes told in the other order",
         [](HistoricosGuardados& h) {
             h.mudouUmaMensagem({11, 1}, {12, 1}, "n", mensagem("n", "c", 30, "três").toRow());
             h.nenhumaMensagemMudou({10, 1}, {11, 1});
         },
         m2, QStringList{"a", "b", "n"}},
        {"one answer saved again and again, another row written between",
         [](HistoricosGuardados& h) {
             h.mudouUmaMensagem({10, 1}, {11, 1}, "n", mensagem("n", "c", 30, "t").toRow());
             h.mudouUmaMensagem({11, 1}, {12, 1}, "a", mensagem("a", "c", 10, "um de novo").toRow());
             h.mudouUmaMensagem({12, 1}, {13, 2}, "n", mensagem("n", "c", 30, "três").toRow());
         },
         m3, QStringList{"a", "b", "n"}},
        {"asked at the read's own mark after a write", [](HistoricosGuardados& h) { h.nenhumaMensagemMudou({10, 1}, {11, 1}); },
         m0, std::nullopt},
        {"a new message at the same instant as another",
         [](HistoricosGuardados& h) { h.mudouUmaMensagem({10, 1}, {11, 1}, "n", mensagem("n", "c", 20, "empate").toRow()); }, m1,
         std::nullopt},
        {"a write from another mark", [](HistoricosGuardados& h) { h.nenhumaMensagemMudou({11, 1}, {12, 1}); }, m2,
         std::nullopt},
    };
    // The history kept before the writes are told, or after.
    for (const bool guardadaAntes : {true, false})
        for (const Caso& caso : casos) {
            HistoricosGuardados h;
            if (guardadaAntes) h.guardar("c", m0, lidas);
            caso.escritas(h);
            if (!guardadaAntes) h.guardar("c", m0, lidas);
            const std::optional<QList<Message>> lida = h.ler("c", caso.pedida);
            ASSERT_EQ(lida.has_value(), caso.ids.has_value()) << caso.nome << " " << guardadaAntes;
            if (!lida) continue;
            QStringList ids;
            for (const Message& m : *lida)
                ids << m.id;
            EXPECT_EQ(ids, *caso.ids) << caso.nome << " " << guardadaAntes;
            if (caso.ids->contains("n")) EXPECT_EQ(lida->last().text(), QStringLiteral("três")) << caso.nome;
        }
}
