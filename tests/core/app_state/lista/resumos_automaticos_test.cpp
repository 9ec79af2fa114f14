// Automatic summaries: when one is made, kept or refreshed, how requests for one
// conversation fold into one run, and what deleting the conversation leaves.

#include "core/app_state/lista/lista_de_conversas.h"

#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Fixture with one provider and a scripted model. The script in passosDoResumo serves every
// summary request until a test replaces it, and pedidosDeResumo records the requests, so a test
// can tell a skipped run from one that gave the same text.
class Resumos : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        responder(u"• Tratou do jardim\n• Decidiu regar de manhã"_s);
    }
    static ListaDeConversas& lista() { return estado().lista(); }
    void responder(const QString& texto) {
        transporte->passosDoResumo = {evento(LlmEvent::delta(texto)), evento(LlmEvent::done(std::nullopt))};
    }
    int pedidos() const { return int(transporte->pedidosDeResumo.size()); }
    // A conversation with a prompt and, unless told otherwise, a finished answer.
    void conversaCom(const QString& id, bool comResposta,
                     const char* statusDaResposta = models::statusConcluida) {
        aguardar(servicos::db().upsertConversation(conversa(id)));
        const qint64 t = app_state::nowMs();
        aguardar(servicos::db().upsertMessage(
            usuario(id, u"Quando devo regar as plantas do jardim neste verão?"_s, t)));
        if (!comResposta) return;
        Message r(app_state::newId(), id, u"assistant"_s,
                  {ContentPart::text(u"De manhã cedo, antes do sol forte, duas vezes por semana."_s)}, t + 1,
                  t + 1);
        r.status = QString::fromLatin1(statusDaResposta);
        aguardar(servicos::db().upsertMessage(r));
    }
    void resumir(const QString& id, bool forcar) { aguardar(lista().atualizarResumoAutomatico(id, forcar)); }
    static QString guardado(const QString& id) { return servicos::store().resumosConversas().value(id); }
};

} // namespace

// A summary needs a prompt and an answer that is no longer streaming or queued. A failed answer
// counts when it has text, since its text can still be summed up.
TEST_F(Resumos, NeedsAPromptAndAFinishedAnswer) {
    struct Caso {
        const char* nome;
        bool comResposta;
        const char* status;
        bool resume;
    } casos[] = {
        {"prompt and finished answer", true, models::statusConcluida, true},
        {"prompt alone", false, models::statusConcluida, false},
        {"answer still streaming", true, models::statusStreaming, false},
        {"answer still queued", true, models::statusNaFila, false},
        {"failed answer with text", true, models::statusFalhou, true},
    };
    int i = 0;
    for (const Caso& c : casos) {
        const QString id = u"c"_s + QString::number(i++);
        conversaCom(id, c.comResposta, c.status);
        const int chamadas = pedidos();
        // The id is passed with blanks around it and the result is read under the plain id, so it
        // must be trimmed before it is used as a key.
        resumir(u"  "_s + id + u" "_s, false);
        EXPECT_EQ(!lista().resumoDaConversa(id).isEmpty(), c.resume) << c.nome;
        EXPECT_EQ(pedidos() - chamadas, c.resume ? 1 : 0) << c.nome;
        EXPECT_FALSE(lista().resumoEmCurso(id)) << c.nome;
    }
    // Stored whole in the preference, trimmed.
    EXPECT_EQ(guardado(u"c0"_s), u"• Tratou do jardim\n• Decidiu regar de manhã"_s);
    EXPECT_FALSE(servicos::store().resumosConversas().contains(u"c1"_s));
    // The conversation's own model.
    EXPECT_EQ(transporte->pedidosDeResumo.first().modelo, u"modelo-a"_s);
    // Apart from the turns: no turn was asked.
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Resumos, AnExistingSummaryIsOnlyRemadeWhenForced) {
    conversaCom(u"c"_s, true);
    resumir(u"c"_s, false);
    ASSERT_EQ(pedidos(), 1);
    responder(u"• Outra coisa"_s);
    // The unforced call finds a summary and asks nothing, so the count stays at 1 although the
    // model would now answer differently.
    resumir(u"c"_s, false);
    EXPECT_EQ(pedidos(), 1);
    resumir(u"c"_s, true);
    EXPECT_EQ(pedidos(), 2);
    EXPECT_EQ(lista().resumoDaConversa(u"c"_s), u"• Outra coisa"_s);
    EXPECT_TRUE(lista().resumoDaConversa(u""_s).isEmpty());
}

// A summary is replaced only by usable text. A blank answer and a failing model both leave the old
// one in memory, and the blank one is also checked in the store.
TEST_F(Resumos, BlankOrFailedAnswersKeepTheOldSummary) {
    conversaCom(u"c"_s, true);
    resumir(u"c"_s, true);
    const QString antes = lista().resumoDaConversa(u"c"_s);
    ASSERT_FALSE(antes.isEmpty());

    responder(u"  \n\t "_s);
    resumir(u"c"_s, true);
    EXPECT_EQ(lista().resumoDaConversa(u"c"_s), antes);
    EXPECT_EQ(guardado(u"c"_s), antes);

    transporte->passosDoResumo = {falha(LlmException(u"modelo fora do ar"_s))};
    // The model's failure must end inside the call: it still completes, and the conversation is no
    // longer marked as in progress.
    resumir(u"c"_s, true);
    EXPECT_EQ(lista().resumoDaConversa(u"c"_s), antes);
    EXPECT_FALSE(lista().resumoEmCurso(u"c"_s));
}

// Even a forced request is refused for a conversation marked segundoPlano or an id that is not
// stored, before the model is asked and without leaving an entry behind.
TEST_F(Resumos, BackgroundConversationsAndMissingOnesGetNone) {
    Conversation fundo = conversa(u"fundo"_s);
    fundo.segundoPlano = true;
    aguardar(servicos::db().upsertConversation(fundo));
    resumir(u"fundo"_s, true);
    resumir(u"nao-existe"_s, true);
    EXPECT_EQ(pedidos(), 0);
    EXPECT_TRUE(lista().resumos().isEmpty());
    EXPECT_TRUE(lista().resumosEmCurso().isEmpty());
}

// Requests that arrive during a run only ask for one more run after it. The first run plus three
// waiting requests therefore make 2 model calls, not 4, and the last run still sees the newest
// messages.
TEST_F(Resumos, RequestsDuringARunCauseExactlyOneMoreRun) {
    conversaCom(u"c"_s, true);
    auto portao = std::make_shared<Portao>();
    // The second run reuses this script, but the gate is already open by then, so it does not wait
    // again.
    transporte->passosDoResumo = {espera(portao), evento(LlmEvent::delta(u"• Primeiro"_s)),
                                  evento(LlmEvent::done(std::nullopt))};
    auto primeiro = lista().atualizarResumoAutomatico(u"c"_s, true);
    // The first run has to be waiting on the model before the others are called; otherwise they
    // would not meet a run in progress.
    ate([&] { return pedidos() == 1; });
    EXPECT_TRUE(lista().resumoEmCurso(u"c"_s));
    EXPECT_EQ(lista().corredoresDeResumoParaTeste(), 1);
    // Three completed answers while the first run waits on the model.
    auto a = lista().atualizarResumoAutomatico(u"c"_s, true);
    auto b = lista().atualizarResumoAutomatico(u"c"_s, true);
    auto c = lista().atualizarResumoAutomatico(u"c"_s, true);
    portao->completar();
    aguardar(std::move(primeiro));
    aguardar(std::move(a));
    aguardar(std::move(b));
    aguardar(std::move(c));
    EXPECT_EQ(pedidos(), 2);
    EXPECT_FALSE(lista().resumoEmCurso(u"c"_s));
    // A runner with nothing left to run is let go.
    EXPECT_EQ(lista().corredoresDeResumoParaTeste(), 0);

    // Another conversation runs on its own, and the first one's next request runs again.
    conversaCom(u"d"_s, true);
    resumir(u"d"_s, true);
    // The total goes from 2 to 3 for "d" and to 4 for the next request of "c", so a finished run
    // does not block later ones.
    EXPECT_EQ(pedidos(), 3);
    responder(u"• De novo"_s);
    resumir(u"c"_s, true);
    EXPECT_EQ(pedidos(), 4);
    EXPECT_EQ(lista().resumoDaConversa(u"c"_s), u"• De novo"_s);
    EXPECT_EQ(lista().corredoresDeResumoParaTeste(), 0);
}

// The summary lives in a preference apart from the conversation's row, so deleting the row alone
// would leave it behind. "d" shows that only the deleted conversation's entry goes.
TEST_F(Resumos, DeletingTheConversationForgetsItsSummary) {
    conversaCom(u"c"_s, true);
    conversaCom(u"d"_s, true);
    resumir(u"c"_s, true);
    resumir(u"d"_s, true);
    Conversation c = *aguardar(servicos::db().getConversation(u"c"_s));
    c.sincroniza = false;
    aguardar(servicos::db().upsertConversation(c));
    EXPECT_TRUE(aguardar(lista().excluirConversa(u"c"_s)));
    EXPECT_TRUE(lista().resumoDaConversa(u"c"_s).isEmpty());
    EXPECT_FALSE(servicos::store().resumosConversas().contains(u"c"_s));
    EXPECT_TRUE(servicos::store().resumosConversas().contains(u"d"_s));
}

// Each counted message becomes one line, cut to 900 characters of text, and the last 9000
// characters of the joined lines are sent. Size 37 fits whole, 400 exceeds the total without any
// message being cut, and 1200 reaches both limits.
TEST_F(Resumos, ALongConversationSendsTheEndOfItsWholeTranscript) {
    // Messages that do not count sit among those that do, near the end most of all.
    for (const qsizetype tamanho : {qsizetype(37), qsizetype(400), qsizetype(1200)}) {
        const QString id = u"longa"_s + QString::number(tamanho);
        aguardar(servicos::db().upsertConversation(conversa(id)));
        const qint64 t = app_state::nowMs();
        QStringList linhas;
        for (int i = 0; i < 60; ++i) {
            const bool daPessoa = i % 2 == 0;
            // The length and the letter change with i, so a missing, doubled or misplaced message
            // alters the expected text.
            const QString texto = QString(tamanho + i, QChar(char16_t(u'a' + i % 26)));
            Message m(app_state::newId(), id, daPessoa ? u"user"_s : u"assistant"_s,
                      {ContentPart::text(u" "_s + texto + u"\n"_s)}, t + i, t + i);
            m.status = QString::fromLatin1(models::statusConcluida);
            const int tipo = i % 7;
            // Past index 50 this makes 52 and 59 streaming, and the next line makes 53 queued.
            // Skipped messages near the end matter most, because a tail chosen before filtering
            // would come out too short.
            if (i > 50 && tipo == 3) m.status = QString::fromLatin1(models::statusStreaming);
            if (i > 50 && tipo == 4) m.status = QString::fromLatin1(models::statusNaFila);
            if (tipo == 5) m.role = u"summary"_s;
            if (tipo == 6) m.parts = {ContentPart::text(u"  \n"_s)};
            // The same filter as the code under test should apply: summaries, unfinished messages
            // and blank texts add no line. Of the 60 messages 41 remain.
            const bool conta =
                m.role != u"summary" && m.status == QLatin1String(models::statusConcluida) && tipo != 6;
            if (conta) linhas << (daPessoa ? u"Pessoa: "_s : u"IA: "_s) + texto.left(900);
            aguardar(servicos::db().upsertMessage(m));
        }
        // The recorded requests are cleared for each size, so the checks below look at this
        // conversation's request alone.
        transporte->pedidosDeResumo.clear();
        resumir(id, true);
        ASSERT_EQ(pedidos(), 1) << tamanho;
        ASSERT_EQ(transporte->pedidosDeResumo[0].historico.size(), 1) << tamanho;
        // The whole transcript travels as a single message. The cut counts from the end, so the
        // first line sent may begin in the middle of a message.
        EXPECT_EQ(transporte->pedidosDeResumo[0].historico[0].content, linhas.join(u'\n').right(9000))
            << tamanho;
    }
}
