// The account memory service against a real SQLite file and a scripted transport:
// extraction, the memory block, the compaction decision and its one-transaction save,
// titles and topics.

#include "apoio/banco_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "llm/cerebro.h"
#include "llm/registry.h"
#include "llm/resumo_continuidade.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Answers each request with the next scripted text (the last repeats) and keeps what
// it was asked. `antes` runs when a request arrives, before the answer.
class TransporteDeUmaResposta : public LlmTransport {
public:
    // Reply number n goes to request number n, counted by the size of pedidos. Left empty, each
    // answer is an empty text, which suits tests that look at the request alone.
    QStringList respostas;
    QStringList pedidos;
    QStringList sistemas;
    QList<ChatOptions> opcoes;
    QList<std::optional<double>> temperaturas;
    // When set, the stream gives the first half of the text, then this as an error event, and ends
    // without a done event. Code that reads it therefore meets a failure after it has already
    // collected some text.
    std::optional<QString> erro;
    std::function<void()> antes;

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage> historico, QString, ChatOptions o,
                                         ProviderProfile, QList<FerramentaSpec>,
                                         std::optional<QString> sistema,
                                         std::optional<double> temperatura) override {
        // A request with a single message is kept as its exact text, which is what the assertions
        // compare. A history of another size is kept as a marker with its count, so a wrongly
        // shaped request shows up in the failure text.
        pedidos << (historico.size() == 1 ? historico[0].content
                                          : u"<histórico de %1>"_s.arg(historico.size()));
        sistemas << sistema.value_or(QString());
        opcoes << o;
        temperaturas << temperatura;
        // Runs after the request is recorded but before a reply is picked, so a test can alter the
        // database or the account at the moment the service is already waiting for the model.
        if (antes) antes();
        // The request was appended just above, so the first one reads index 0. With two replies
        // scripted, a third request asks for index 2, finds none and gets the last. The empty
        // check comes first because last() must not be called on an empty list.
        const QString texto =
            respostas.isEmpty() ? QString() : respostas.value(pedidos.size() - 1, respostas.last());
        return tocar(texto, erro);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return {}; }

private:
    // A coroutine whose body runs when the reader iterates, after chat() has returned. Both
    // arguments are taken by value so that they live in the coroutine's own frame; a reference to
    // the local text of chat() would dangle.
    static QCoro::AsyncGenerator<LlmEvent> tocar(QString texto, std::optional<QString> erro) {
        // Two pieces, so the answer is really collected from several deltas.
        co_yield LlmEvent::delta(texto.left(texto.size() / 2));
        if (erro) {
            co_yield LlmEvent::error(*erro);
            co_return;
        }
        co_yield LlmEvent::delta(texto.mid(texto.size() / 2));
        co_yield LlmEvent::done(std::nullopt);
    }
};

// The memory service under test, on the process's store and database of each call.
class ProcessoDoCerebro final : public AnfitriaoDoCerebro {
public:
    // Looks the store up at the time of the call. The fixture's members are constructed before
    // SetUp opens the test store and database, so a reference taken at construction would come too
    // early.
    Store& store() override { return servicos::store(); }
    Db& db() override { return servicos::db(); }
};

class CerebroTeste : public ::testing::Test {
protected:
    // Declared before servico, which is constructed from it; members are built in declaration
    // order and destroyed in reverse.
    ProcessoDoCerebro anfitriao;
    Cerebro servico{anfitriao};

    void SetUp() override {
        apoio::abrirStoreDeTeste();
        apoio::aguardar(servicos::store().setContaLocal(u" Eu@Exemplo.com "_s));
        apoio::reiniciarBanco({pasta.path()});
        transporte = std::make_shared<TransporteDeUmaResposta>();
        registry::substituirParaTeste([t = transporte](const ProviderProfile&) { return t; });
        perfil.id = u"p1"_s;
        perfil.model = u"m"_s;
    }
    // Takes the scripted transport out of the registry, so that it does not reach the next test.
    // The database is restarted without the folder here because pasta, a member, deletes its
    // directory only once TearDown is over.
    void TearDown() override {
        registry::substituirParaTeste(nullptr);
        apoio::reiniciarBanco();
    }

    // Each call makes a new id, so building the same conversation twice gives different rows.
    // Creation and update carry the same time, which lets a test simulate an edit by raising the
    // update time alone.
    static Message mensagem(const QString& conversa, const QString& papel, const QString& texto,
                            qint64 criada) {
        return Message(app_state::newId(), conversa, papel, {ContentPart::text(texto)}, criada, criada);
    }
    // Even positions are the user's and odd ones the assistant's, and message i is created at 1000
    // + i. Expected speakers, cuts and summary times in the tests are worked out from these
    // numbers: message 3 is the assistant's, at 1003.
    static QList<Message> conversaAlternada(int quantas, const QString& conversa = u"c1"_s) {
        QList<Message> r;
        for (int i = 0; i < quantas; ++i)
            r << mensagem(conversa, i % 2 ? u"assistant"_s : u"user"_s, u"mensagem número %1"_s.arg(i),
                          1000 + i);
        return r;
    }
    // Writes the row straight to the database, past the service's own filters, so a test can plant
    // an inactive memory or one of another account.
    static void guardarMemoria(const QString& texto, bool ativa = true,
                               const QString& conta = u"eu@exemplo.com"_s) {
        Memoria m(app_state::newId());
        m.texto = texto;
        m.ativa = ativa;
        m.conta = conta;
        m.createdAt = m.updatedAt = app_state::nowMs();
        apoio::aguardar(servicos::db().upsertMemoria(m));
    }
    // Sorted so that comparisons do not depend on the order in which the rows were saved. Expected
    // lists must be written in that same order, by character code: "três" comes before "um".
    static QStringList textosGuardados() {
        QStringList r;
        for (const Memoria& m : apoio::aguardar(servicos::db().listMemorias(u"eu@exemplo.com"_s)))
            r << m.texto;
        r.sort();
        return r;
    }
    // Runs one extraction to its end and gives the number of facts stored. The memory's owner is
    // read at the moment of the call, so it follows the account that is set just then.
    int extrair(const QList<Message>& mensagens) {
        return apoio::aguardar(servico.extrair(u"k"_s, mensagens, u"m"_s, u"Conversa A"_s, perfil,
                                               servico.donoDaMemoriaAgora()));
    }

    QTemporaryDir pasta;
    std::shared_ptr<TransporteDeUmaResposta> transporte;
    ProviderProfile perfil;
};

// In the array, the blank item is dropped and the number 42 becomes text; two characters are
// enough here, since the length limits apply when facts are stored. An object is valid JSON and
// gives an empty list. Without JSON, lines with -, * or • are read: the heading has no bullet, and
// "curto" is too short.
TEST(CerebroLista, ReadsJsonInsideProseAndFallsBackToBulletLines) {
    struct Caso {
        const char* nome;
        QString resposta;
        QStringList itens;
    } casos[] = {
        {"prose around an array",
         u"Claro! Aqui está: [\"Mora em Recife\", \"  \", 42] espero ajudar"_s,
         {u"Mora em Recife"_s, u"42"_s}},
        {"json that is not a list", uR"({"a": "Mora em Recife"})"_s, {}},
        {"bullets and a heading",
         u"Fatos novos:\n- Trabalha com Rust e Qt\n* curto\n• Prefere respostas diretas"_s,
         {u"Trabalha com Rust e Qt"_s, u"Prefere respostas diretas"_s}},
        {"empty array", u"[]"_s, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Cerebro::lerListaParaTeste(c.resposta), c.itens) << c.nome;
}

TEST_F(CerebroTeste, ThreeEligibleMessagesAskNothingAndFourAskOnceWithTheTranscript) {
    // Six messages, but only three count: the summary, the internal context note and the blank
    // answer are left out. That is one short of the four an extraction needs.
    QList<Message> tres = conversaAlternada(3);
    tres << mensagem(u"c1"_s, u"summary"_s, u"um resumo longo o bastante"_s, 2000)
         << mensagem(u"c1"_s, u"user"_s,
                     u"<lumora_contexto_interno tipo=x>\nnota\n</lumora_contexto_interno>"_s, 2001)
         << mensagem(u"c1"_s, u"assistant"_s, u"   "_s, 2002);
    // A storable fact is scripted already here, so the 0 that follows comes from the message count
    // and not from an empty reply.
    transporte->respostas = {u"[\"Mora em Recife desde 2019\"]"_s};
    EXPECT_EQ(extrair(tres), 0);
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    EXPECT_EQ(extrair(conversaAlternada(4)), 1);
    ASSERT_EQ(transporte->pedidos.size(), 1);
    EXPECT_EQ(transporte->pedidos[0], u"Usuário: mensagem número 0\nAssistente: mensagem número 1\n"
                                      u"Usuário: mensagem número 2\nAssistente: mensagem número 3"_s);
    EXPECT_TRUE(transporte->sistemas[0].startsWith(u"Extraia fatos DURÁVEIS"_s));
    // No memory exists yet, so the prompt must leave out the whole section of known facts, heading
    // included.
    EXPECT_FALSE(transporte->sistemas[0].contains(u"Já está guardado"_s));
    EXPECT_EQ(transporte->opcoes[0].thinking, u"off"_s);
    EXPECT_TRUE(transporte->opcoes[0].interno);
    EXPECT_EQ(transporte->temperaturas[0], 0.2);

    const auto guardadas = apoio::aguardar(servicos::db().listMemorias(u"eu@exemplo.com"_s));
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_EQ(guardadas[0].origem, u"Conversa A"_s);
    EXPECT_TRUE(guardadas[0].automatica);
    EXPECT_TRUE(guardadas[0].ativa);
    EXPECT_EQ(guardadas[0].syncState, u"local"_s);
}

// Of messages 0 to 14, the last twelve are 3 to 14. Number 3 is odd, hence the first line is the
// assistant's. No reply is scripted, as only the request matters.
TEST_F(CerebroTeste, OnlyTheLastTwelveEligibleMessagesAreSent) {
    extrair(conversaAlternada(15));
    ASSERT_EQ(transporte->pedidos.size(), 1);
    const QStringList linhas = transporte->pedidos[0].split(u'\n');
    ASSERT_EQ(linhas.size(), 12);
    EXPECT_EQ(linhas.first(), u"Assistente: mensagem número 3"_s);
}

// Facts are compared by a key that ignores case and punctuation, both against the stored ones and
// within the reply, so "FATO NÚMERO DOIS." repeats an earlier item. The limit of five counts
// stored facts, not items read: the first five items hold just one storable fact, yet five are
// saved and only "seis" is left over.
TEST_F(CerebroTeste, SixValidFactsStoreOnlyFiveAndKnownOrOddSizedFactsAreSkipped) {
    guardarMemoria(u"Usa Linux no trabalho"_s);
    transporte->respostas = {json::texto(Json::array({
        "usa linux, no trabalho!", // same key as the stored one
        "Curtos",                  // 6 characters
        "Sete ch",                 // 7 characters
        std::string(241, 'x'),
        "Fato número um",
        "Fato número dois",
        "FATO NÚMERO DOIS.",
        "Fato número três",
        "Fato número quatro",
        "Fato número cinco",
        "Fato número seis",
    }))};

    EXPECT_EQ(extrair(conversaAlternada(4)), 5);
    // The stored fact is listed at the end of the prompt so that the model does not repeat it. The
    // key comparison still has to catch the repetition when the model does so anyway, as the first
    // scripted item shows.
    EXPECT_TRUE(
        transporte->sistemas[0].endsWith(u"\n\nJá está guardado (não repita):\n- Usa Linux no trabalho"_s));
    EXPECT_EQ(textosGuardados(),
              (QStringList{u"Fato número cinco"_s, u"Fato número dois"_s, u"Fato número quatro"_s,
                           u"Fato número três"_s, u"Fato número um"_s, u"Usa Linux no trabalho"_s}));
}

// The two ends of the accepted range, 8 and 240 characters, both included; the test above has 7
// and 241 refused. The third item has an acceptable length and is dropped for the key it contains,
// so the count is 2.
TEST_F(CerebroTeste, EightAndTwoHundredFortyCharactersAreStoredButNotAKeptSecret) {
    transporte->respostas = {json::texto(
        Json::array({"Oito ch.", std::string(240, 'y'), "A chave da API é sk-abcdefghijklmnop1234"}))};
    EXPECT_EQ(extrair(conversaAlternada(4)), 2);
    EXPECT_FALSE(textosGuardados().join(u' ').contains(u"sk-"_s));
}

// With the preference off, six eligible messages still cause no request. Once it is on, the error
// event arrives after half of the reply, and the extraction must throw with the event's text
// instead of storing what it could read from that half.
TEST_F(CerebroTeste, MemoryOffAsksNothingAndAnErrorEventFails) {
    apoio::preferir(u"memoria_ativa"_s, false);
    EXPECT_EQ(extrair(conversaAlternada(6)), 0);
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    apoio::preferir(u"memoria_ativa"_s, true);
    transporte->respostas = {u"[\"Mora em Recife\"]"_s};
    transporte->erro = u"cota esgotada"_s;
    try {
        extrair(conversaAlternada(6));
        // Reached only if nothing was thrown. Without it, an extraction that swallowed the error
        // would pass through this block unnoticed.
        ADD_FAILURE() << "the error event must fail the extraction";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.mensagem, u"cota esgotada"_s);
    }
    EXPECT_TRUE(textosGuardados().isEmpty());
}

// An inactive memory and one of another account leave the block empty, with no heading standing
// alone. Once one active memory belongs to the account, heading, list and closing instruction
// appear together. Turning the preference off hides the block again although the row is still
// stored.
TEST_F(CerebroTeste, TheMemoryBlockListsTheAccountsActiveMemories) {
    EXPECT_EQ(apoio::aguardar(servico.blocoDeMemoria()), QString());
    guardarMemoria(u"Desligada"_s, false);
    guardarMemoria(u"De outra conta"_s, true, u"outra@exemplo.com"_s);
    EXPECT_EQ(apoio::aguardar(servico.blocoDeMemoria()), QString());

    guardarMemoria(u"Chama-se Ana"_s);
    EXPECT_EQ(apoio::aguardar(servico.blocoDeMemoria()),
              u"O que você já sabe sobre esta pessoa (memória privada da conta, com cache neste aparelho):\n"
              u"- Chama-se Ana\nUse isso só quando for útil. Não recite a lista nem diga que tem memória."_s);

    apoio::preferir(u"memoria_ativa"_s, false);
    EXPECT_EQ(apoio::aguardar(servico.blocoDeMemoria()), QString());
}

// At least eight messages must count, and then either of two triggers is enough: an estimated text
// size above the threshold, or at least 85% of the window in use. A window of 0 disables the
// second one, otherwise 0 in use out of 0 would pass it.
TEST_F(CerebroTeste, CompactionDecision) {
    const QList<Message> oito = conversaAlternada(8);
    // Seven messages plus a summary make eight rows but seven that count; the list below has nine,
    // with two already compacted, and also comes to seven. Their cases use threshold 0 and 99,000
    // in use, so both triggers are met and only the count can say no.
    QList<Message> seteEUmResumo = conversaAlternada(7);
    seteEUmResumo << mensagem(u"c1"_s, u"summary"_s, u"resumo"_s, 5000);
    QList<Message> compactadas = conversaAlternada(9);
    compactadas[0].compacted = true;
    compactadas[1].compacted = true;
    // The threshold comes from the same estimate the service uses, added up message by message.
    // The cases then sit exactly on the limit and one below it, even if the estimate's formula
    // changes.
    const qint64 tokensDeOito = [&] {
        qint64 t = 0;
        for (const Message& m : oito)
            t += cerebro::estimarTokens(m.text());
        return t;
    }();
    struct Caso {
        const char* nome;
        QList<Message> mensagens;
        qint64 janela;
        std::optional<bool> autoResumo;
        qint64 limiar;
        qint64 emUso;
        bool sim;
    } casos[] = {
        {"8 messages above the threshold", oito, 0, std::nullopt, tokensDeOito - 1, 0, true},
        {"8 messages at the threshold", oito, 0, std::nullopt, tokensDeOito, 0, false},
        {"85% of the window in use", oito, 100000, std::nullopt, 1000000, 85000, true},
        {"84,999 in use", oito, 100000, std::nullopt, 1000000, 84999, false},
        {"summaries do not count", seteEUmResumo, 100000, std::nullopt, 0, 99000, false},
        {"compacted messages do not count", compactadas, 100000, std::nullopt, 0, 99000, false},
        {"auto_resumo false", oito, 100000, false, 0, 99000, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(servico.precisaCompactar(c.mensagens, c.janela, c.autoResumo, c.limiar, c.emUso), c.sim)
            << c.nome;

    // The general preference applies only when the conversation has no choice of its own. With the
    // preference off, nullopt gives no compaction, while an explicit true still gives it; the last
    // case of the table shows an explicit false winning too.
    apoio::preferir(u"auto_compact"_s, false);
    EXPECT_FALSE(servico.precisaCompactar(oito, 100000, std::nullopt, 0, 99000));
    EXPECT_TRUE(servico.precisaCompactar(oito, 100000, true, 0, 99000));
    EXPECT_EQ(cerebro::estimarTokens(u"0123456789"_s), 3);
    EXPECT_EQ(cerebro::estimarTokens(QString()), 0);
}

// Adds to the base fixture a saved conversation and a usable model reply. The reply is JSON inside
// a code fence, so the service has to unwrap it before reading the fields.
class Compactacao : public CerebroTeste {
protected:
    void SetUp() override {
        CerebroTeste::SetUp();
        apoio::aguardar(servicos::db().upsertConversation(conversa));
        transporte->respostas = {
            u"```json\n{\"objetivo\":[\"Migrar o banco\"],\"feito\":[\"Esquema novo\"],\"decisoes\":[],"
            u"\"pendencias\":[\"Testes\"],\"arquivos\":[\"db.cpp\"]}\n```"_s};
    }
    // Saves the messages and returns the same objects, so the update times in the list match the
    // rows until a test changes one side.
    QList<Message> guardar(int quantas) {
        QList<Message> r = conversaAlternada(quantas);
        for (const Message& m : r)
            apoio::aguardar(servicos::db().upsertMessage(m));
        return r;
    }
    // Takes the list by reference because a successful compaction also marks the compacted
    // messages in the caller's copy. An empty result means that nothing was compacted.
    std::optional<Message> compactar(QList<Message>& mensagens) {
        return apoio::aguardar(servico.compactar(u"k"_s, conversa, mensagens, u"m"_s, perfil));
    }
    QStringList compactadasNoBanco() {
        QStringList r;
        for (const Message& m : apoio::aguardar(servicos::db().listMessages(conversa.id)))
            if (m.compacted) r << m.text();
        return r;
    }
    Conversation conversa{u"c1"_s, u"Longa"_s, u"p1"_s, u"m"_s, 1, 1, u"eu@exemplo.com"_s};
};

// Six recent messages stay out of the summary, so of thirteen the oldest seven, 0 to 6, are
// compacted.
TEST_F(Compactacao, ThirteenCandidatesMarkTheOldestSevenWithTheSummaryInOneSave) {
    QList<Message> mensagens = guardar(13);
    // Given out of order: candidates are taken by creation time.
    std::swap(mensagens[0], mensagens[12]);
    const auto resumo = compactar(mensagens);

    ASSERT_TRUE(resumo);
    EXPECT_EQ(resumo->role, u"summary"_s);
    // One millisecond after the newest compacted message: number 6 was created at 1006, so the
    // summary gets 1007 and sorts after all that it replaces.
    EXPECT_EQ(resumo->createdAt, 1000 + 6 + 1);
    EXPECT_EQ(resumo->model, u"m"_s);
    EXPECT_TRUE(
        resumo->text().startsWith(u"<!-- lumora:continuidade:v1 -->\n\n## Objetivo\n- Migrar o banco"_s))
        << resumo->text().toStdString();
    ASSERT_EQ(transporte->pedidos.size(), 1);
    // Message 6 is the last one sent and 7 the first one kept, which fixes the cut from both
    // sides. This request labels lines with the raw role name, unlike the extraction's "Usuário".
    EXPECT_TRUE(transporte->pedidos[0].contains(u"user: mensagem número 6"_s));
    EXPECT_FALSE(transporte->pedidos[0].contains(u"mensagem número 7"_s));
    EXPECT_TRUE(transporte->sistemas[0].startsWith(u"Summarize the supplied conversation"_s));

    QStringList esperadas;
    for (int i = 0; i < 7; ++i)
        esperadas << u"mensagem número %1"_s.arg(i);
    EXPECT_EQ(compactadasNoBanco(), esperadas);
    // The caller's list must agree with the database. It was given with two messages swapped, so a
    // mark set by position instead of by message would miss the right rows checked above.
    int marcadasNaLista = 0;
    for (const Message& m : mensagens)
        marcadasNaLista += m.compacted;
    EXPECT_EQ(marcadasNaLista, 7);
    bool resumoNoBanco = false;
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(conversa.id)))
        resumoNoBanco |= m.id == resumo->id && m.role == u"summary";
    EXPECT_TRUE(resumoNoBanco);
}

// Seven candidates are too few, so the model is not even asked. With thirteen the request is made,
// but the reply has no JSON to read, and the result is empty without an exception.
TEST_F(Compactacao, SevenCandidatesOrAnUnusableReplyCompactNothing) {
    QList<Message> sete = guardar(7);
    EXPECT_FALSE(compactar(sete));
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    // These rows have new ids and join the seven already saved in the same conversation. The final
    // check therefore covers all twenty.
    QList<Message> treze = guardar(13);
    transporte->respostas = {u"não sei resumir"_s};
    EXPECT_FALSE(compactar(treze));
    EXPECT_TRUE(compactadasNoBanco().isEmpty());
}

TEST_F(Compactacao, AnEditedRowFailsTheWholeSave) {
    QList<Message> mensagens = guardar(13);
    // Edited in the database while the model wrote the summary.
    transporte->antes = [&] {
        // A copy is edited, so the list handed to compactar keeps the old update time, 1003, while
        // the row now has 1008. That difference is what the save has to notice.
        Message editada = mensagens[3];
        editada.updatedAt += 5;
        apoio::aguardar(servicos::db().upsertMessage(editada));
    };
    try {
        compactar(mensagens);
        ADD_FAILURE() << "the save must fail";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"O histórico mudou durante a compactação."_s))
            << e.what();
    }
    // Six of the seven rows were still unchanged, yet none may be marked and no summary may
    // remain. A partly applied save would hide messages that no summary covers.
    EXPECT_TRUE(compactadasNoBanco().isEmpty());
    for (const Message& m : apoio::aguardar(servicos::db().listMessages(conversa.id)))
        EXPECT_NE(m.role, u"summary"_s);
}

// The owner is checked twice: before the request, where a foreign conversation sends nothing to
// the model, and again before saving, since the account can change during the wait. Both give an
// empty result and not an exception.
TEST_F(Compactacao, OnlyTheConversationsOwnAccountCompactsIt) {
    QList<Message> mensagens = guardar(13);
    conversa.conta = u"outra@exemplo.com"_s;
    EXPECT_FALSE(compactar(mensagens));
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    // The local account changes while the model writes the summary: nothing is stored.
    conversa.conta = u"EU@exemplo.com "_s;
    transporte->antes = [] { apoio::aguardar(servicos::store().setContaLocal(u"outra@exemplo.com"_s)); };
    EXPECT_FALSE(compactar(mensagens));
    EXPECT_TRUE(compactadasNoBanco().isEmpty());
}

// Only the first line counts, and labels, bullets, markdown marks, surrounding quotes and final
// dots go. Several layers can be nested, as in a label followed by bold text with code in it. A
// title of 70 characters is cut to 60 and then gets three dots, 63 in all.
TEST_F(CerebroTeste, TitlesAreCleanedAndCut) {
    struct Caso {
        QString resposta;
        QString titulo;
    } casos[] = {
        {u"Título: “Receitas de bolo de milho”.\nOutra linha"_s, u"Receitas de bolo de milho"_s},
        {u"**Plano de viagem**"_s, u"Plano de viagem"_s},
        {u"- 'Ajuste do Wi-Fi' ..."_s, u"Ajuste do Wi-Fi"_s},
        {u"title - Backup noturno"_s, u"Backup noturno"_s},
        {QString(70, u'a'), QString(60, u'a') + u"..."_s},
        // Models answer in markdown; the title keeps the words.
        {u"## Resposta"_s, u"Resposta"_s},
        {u"Título: **`Build` quebrado**"_s, u"Build quebrado"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TituloAutomatico::limparTituloParaTeste(c.resposta), c.titulo) << c.resposta.toStdString();
}

// Two very short texts give an empty title without a request. A failing request also gives an
// empty title: unlike the extraction, this path keeps the error to itself, and the half title
// received before it is not used.
TEST_F(CerebroTeste, TitleRequestsAreShortAndFailuresGiveNoTitle) {
    Cerebro& c = servico;
    EXPECT_EQ(
        apoio::aguardar(TituloAutomatico::titularConversa(c, u"k"_s, u"m"_s, u" oi "_s, perfil, u"olá"_s)),
        QString());
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    transporte->respostas = {u"\"Conserto da bicicleta\""_s};
    const QString longo(2000, u'z');
    EXPECT_EQ(apoio::aguardar(
                  TituloAutomatico::titularConversa(c, u"k"_s, u"m"_s, u"minha bicicleta"_s, perfil, longo)),
              u"Conserto da bicicleta"_s);
    // The cut applies to the joined text: 15 characters of question and two line breaks leave
    // 1,183 of the 2,000 in the answer. Index 0 is right because the first call above asked
    // nothing.
    EXPECT_EQ(transporte->pedidos[0].size(), 1200);
    EXPECT_TRUE(transporte->pedidos[0].startsWith(u"minha bicicleta\n\nzzz"_s));

    transporte->erro = u"fora do ar"_s;
    EXPECT_EQ(apoio::aguardar(TituloAutomatico::titularConversa(c, u"k"_s, u"m"_s, u"minha bicicleta"_s,
                                                                perfil, u"quebrou o pedal"_s)),
              QString());
}

// One message is not enough to ask. With three, each text is cut to 900 characters on its own, so
// the long middle answer does not push out the others, and the reply comes back trimmed.
TEST_F(CerebroTeste, TopicsUseAShortTranscriptOfTheTexts) {
    Cerebro& c = servico;
    EXPECT_EQ(apoio::aguardar(TituloAutomatico::emTopicos(c, u"k"_s, conversaAlternada(1), u"m"_s, perfil)),
              QString());
    EXPECT_TRUE(transporte->pedidos.isEmpty());

    QList<Message> mensagens = conversaAlternada(3);
    mensagens[1].parts = {ContentPart::text(QString(1000, u'b'))};
    transporte->respostas = {u"  • Tratado: bicicleta  "_s};
    EXPECT_EQ(apoio::aguardar(TituloAutomatico::emTopicos(c, u"k"_s, mensagens, u"m"_s, perfil)),
              u"• Tratado: bicicleta"_s);
    EXPECT_EQ(transporte->pedidos[0],
              u"Pessoa: mensagem número 0\nIA: "_s + QString(900, u'b') + u"\nPessoa: mensagem número 2"_s);

    // A long conversation: the transcript's last 9,000 characters, whatever line they start in.
    for (const qsizetype tamanho : {qsizetype(37), qsizetype(400), qsizetype(1200)}) {
        // Sixty messages at three sizes. Starting from 37 characters, the whole transcript has
        // 4,409 and fits. From 400 it goes over 9,000 with each text still whole, and from 1,200
        // each text is first cut to 900.
        QList<Message> longa = conversaAlternada(60);
        QStringList todas;
        for (qsizetype i = 0; i < longa.size(); ++i) {
            // Each message has its own length and a letter that differs from its neighbours', so a
            // cut that is off by one character or a line out of place changes the comparison.
            const QString texto = QString(tamanho + i, QChar(char16_t(u'a' + i % 26)));
            // The added spaces and line break must be trimmed before the cut to 900, because the
            // expected line is built from the bare text.
            longa[i].parts = {ContentPart::text(u"  "_s + texto + u"\n"_s)};
            todas << (longa[i].role == u"user" ? u"Pessoa: "_s : u"IA: "_s) + texto.left(900);
        }
        // The transport picks its reply by the size of this list, so clearing it also restarts the
        // script. Index 0 below then belongs to the current size.
        transporte->pedidos.clear();
        transporte->respostas = {u"• Longa"_s};
        EXPECT_EQ(apoio::aguardar(TituloAutomatico::emTopicos(c, u"k"_s, longa, u"m"_s, perfil)), u"• Longa"_s);
        ASSERT_EQ(transporte->pedidos.size(), 1);
        EXPECT_EQ(transporte->pedidos[0], todas.join(u'\n').right(9000)) << tamanho;
    }
}

} // namespace
