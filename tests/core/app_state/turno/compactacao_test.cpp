// History compaction before a turn and on request, and the simple context use.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_apoio.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/eventos_lumora/eventos_lumora.h"
#include "core/registros/uso_do_contexto.h"

#include <QRegularExpression>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Drives the compaction of a stored conversation and checks what reaches the model, the database,
// the open message list, the event stream and the debug log. Two fixtures seed the same ten
// alternating messages and script a model reply holding a JSON summary; one runs the whole
// application state, the other calls the context window object directly against a plain host. Each
// SetUp must store the conversation and its messages before a test compacts, because results are
// read back from the database. Signals fill the lists of events and flag values that the tests
// inspect afterwards.
const QString kResumoJson =
    u"{\"objetivo\":[\"Migrar o banco\"],\"feito\":[\"Esquema novo\"],\"decisoes\":[],"
    u"\"pendencias\":[],\"arquivos\":[]}"_s;

// Long enough that the history outweighs the instructions.
QString texto(int i) {
    return u"mensagem "_s + QString::number(i) + u" "_s + QString(400, u'x');
}

// Runs compaction through the full application state, so a queued prompt passes through the queue,
// the summary request and the turn itself. The providers and the open conversation are set on the
// state, not on a host object.
class Compactacao : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        ProviderProfile p = perfil(u"p1"_s);
        // A limit this low puts the seeded history over the threshold, so whether compaction
        // happens depends on the other conditions.
        p.resumoLimite = 1;
        estado().provedores().definirProvedores({p});
        c = conversa(u"c"_s);
        aguardar(servicos::db().upsertConversation(c));
        for (int i = 0; i < 10; ++i) {
            // Even indexes are the person and odd ones the assistant, and the increasing
            // timestamps 1000 to 1009 give the messages one definite order.
            Message m(app_state::newId(), c.id, i % 2 ? u"assistant"_s : u"user"_s,
                      {ContentPart::text(texto(i))}, 1000 + i, 1000 + i);
            // The same message goes to the database and to the in-memory list, so both hold the
            // same ids when compaction marks the old ones.
            aguardar(servicos::db().upsertMessage(m));
            historia << m;
        }
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(historia);
        // One delta carries the whole summary JSON and done closes the stream with no usage
        // figures.
        transporte->passos = {evento(LlmEvent::delta(kResumoJson)), evento(LlmEvent::done(std::nullopt))};
        QObject::connect(&servicos::eventosLumora(), &EventosLumora::emitido, &contexto,
                         [this](const EventoLumora& e) { eventos << e; });
        QObject::connect(&estado(), &AppState::mudou, &contexto,
                         [this] { flags << estado().janelaDoContexto().compactando(); });
    }
    void TearDown() override {
        // The diverted log callbacks capture a local list of the test body by reference, so they
        // must be dropped before the base teardown can log anything. Doing it here also covers a
        // body that an ASSERT ended early.
        depuracao::desviarParaTeste({});
        EstadoTeste::TearDown();
    }
    // Reads the flags back from storage instead of the open list, so a compaction that changed
    // memory alone would not pass.
    QStringList compactadasNoBanco() const {
        QStringList r;
        for (const Message& m : mensagensDe(c.id))
            if (m.compacted) r << m.text();
        return r;
    }
    static bool temResumo(const QList<Message>& ms) {
        return std::any_of(ms.cbegin(), ms.cend(), [](const Message& m) { return m.role == u"summary"; });
    }

    Conversation c = conversa(u"c"_s);
    QList<Message> historia;
    QList<EventoLumora> eventos;
    QList<bool> flags;
    // Receiver of the signal connections. Declared last, it is destroyed first and disconnects the
    // lambdas before the lists they append to are gone.
    QObject contexto;
};

// The compaction on its own: a plain host stands in for the providers, the open conversation, the
// engine and the queue; the summary comes from the scripted model and lands in the database.
class CompactacaoSemRaiz : public JanelaSemRaiz {
protected:
    void SetUp() override {
        JanelaSemRaiz::SetUp();
        abrirStore();
        ProviderProfile p = perfil(u"p1"_s);
        p.resumoLimite = 1;
        anfitriao.perfis = {p};
        apoio::aguardar(servicos::db().upsertConversation(c));
        for (int i = 0; i < 10; ++i) {
            Message m(app_state::newId(), c.id, i % 2 ? u"assistant"_s : u"user"_s,
                      {ContentPart::text(texto(i))}, 1000 + i, 1000 + i);
            apoio::aguardar(servicos::db().upsertMessage(m));
            historia << m;
        }
        anfitriao.aberta = c;
        // The host's open list starts equal to what was stored; a successful compaction has to
        // replace it, which is how the tests notice that the messages were read again.
        anfitriao.abertas = historia;
        transporte->passos = {evento(LlmEvent::delta(kResumoJson)), evento(LlmEvent::done(std::nullopt))};
        // Whatever profile is asked for, the registry now hands out the scripted transport. The
        // lambda holds its own shared pointer, so the transport lives as long as the replacement
        // does.
        registry::substituirParaTeste([t = transporte](const ProviderProfile&) { return t; });
        QObject::connect(&servicos::eventosLumora(), &EventosLumora::emitido, &contexto,
                         [this](const EventoLumora& e) { eventos << e; });
        // Every change signal records the flag's value at that moment, so the same value may
        // appear twice in a row. Tests therefore look at the first and last entries or at
        // emptiness, not at the exact list.
        QObject::connect(&janela, &JanelaDoContexto::mudou, &contexto,
                         [this] { flags << janela.compactando(); });
    }
    void TearDown() override {
        depuracao::desviarParaTeste({});
        // The replacement outlives the fixture unless it is removed, and a later test would then
        // receive this test's transport.
        registry::substituirParaTeste(nullptr);
        JanelaSemRaiz::TearDown();
    }
    QStringList compactadasNoBanco() const {
        QStringList r;
        for (const Message& m : apoio::aguardar(servicos::db().listMessages(c.id)))
            if (m.compacted) r << m.text();
        return r;
    }
    static bool temResumo(const QList<Message>& ms) {
        return std::any_of(ms.cbegin(), ms.cend(), [](const Message& m) { return m.role == u"summary"; });
    }
    // Runs a coroutine to its end from plain test code. The task is taken by rvalue because a
    // QCoro task can be moved but not copied.
    template <typename T> static T aguardar(QCoro::Task<T>&& t) { return apoio::aguardar(std::move(t)); }
    static Message usuario(const QString& conversaId, const QString& texto, qint64 criadaEm) {
        return Message(app_state::newId(), conversaId, u"user"_s, {ContentPart::text(texto)}, criadaEm,
                       criadaEm);
    }

    std::shared_ptr<TransporteRoteirizado> transporte = std::make_shared<TransporteRoteirizado>();
    Conversation c = conversa(u"c"_s);
    QList<Message> historia;
    QList<EventoLumora> eventos;
    QList<bool> flags;
    QObject contexto;
};

} // namespace

TEST_F(CompactacaoSemRaiz, ATurnCompactsAHistoryWhoseSummaryGivesRoomBack) {
    aguardar(janela.compactarSePreciso(c, anfitriao.perfis[0], u"modelo-a"_s));

    ASSERT_EQ(transporte->historicos.size(), 1) << "one summary request";
    // Of ten messages the four oldest are summarised and the six newest stay as they were.
    EXPECT_EQ(compactadasNoBanco(), (QStringList{texto(0), texto(1), texto(2), texto(3)}));
    EXPECT_TRUE(temResumo(anfitriao.abertas)) << "the open messages are read again";
    // Compacted messages are marked, not removed: ten originals plus one summary make eleven.
    EXPECT_EQ(anfitriao.abertas.size(), 11);
    EXPECT_FALSE(janela.compactando());
    EXPECT_EQ(flags.value(0), true);
    // The default of true makes an empty list fail here, just as the default of false does in the
    // check above.
    EXPECT_EQ(flags.value(flags.size() - 1, true), false);
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].tipo, TipoEventoLumora::compactacao);
    EXPECT_EQ(eventos[0].conversaId, c.id);
    // The event carries the length of the list after compaction, the summary included, not the
    // number of messages summarised.
    EXPECT_EQ(eventos[0].dados, (Json{{"mensagens", 11}}));
}

TEST_F(CompactacaoSemRaiz, NothingIsCompactedWhenTheHistoryIsASmallPartOfTheContext) {
    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    // The model reported a context far larger than the history: instructions and memories dominate.
    anfitriao.abertas.last().registrarTokensContexto(1'000'000);
    // Starts the record afresh, so the emptiness check below speaks of this call alone.
    flags.clear();

    aguardar(janela.compactarSePreciso(c, anfitriao.perfis[0], u"modelo-a"_s));
    EXPECT_TRUE(transporte->historicos.isEmpty());
    EXPECT_TRUE(compactadasNoBanco().isEmpty());
    EXPECT_TRUE(flags.isEmpty()) << "the compacting flag never went on";
    // Declining is logged once, with the reported context size and the smaller amount a summary
    // would remove.
    ASSERT_EQ(linhas.size(), 1);
    static const QRegularExpression linha(
        u"^\\[contexto\\] janela em 1000000/0, mas só \\d+ sai no resumo — não devolveria espaço; não compactei\\.$"_s);
    EXPECT_TRUE(linha.match(linhas[0]).hasMatch()) << linhas[0].toStdString();

    // A conversation below the decision's threshold is left alone without a word.
    linhas.clear();
    anfitriao.perfis[0].resumoLimite = 1'000'000;
    // Restores the list without the reported million; with that figure gone, the estimate of the
    // short history stays far below the new limit.
    anfitriao.abertas = historia;
    aguardar(janela.compactarSePreciso(c, anfitriao.perfis[0], u"modelo-a"_s));
    EXPECT_TRUE(transporte->historicos.isEmpty());
    EXPECT_TRUE(linhas.isEmpty());
}

TEST_F(CompactacaoSemRaiz, AFailingSummaryLeavesTheHistoryAndClearsTheFlag) {
    QStringList linhas;
    depuracao::desviarParaTeste([&linhas](const QString& l) { linhas << l; });
    // The summary request now ends in an exception. It must stay inside the compaction: the
    // awaited call returns normally and the failure shows up as one log line.
    transporte->passos = {falha(LlmException(u"sem crédito"_s))};
    aguardar(janela.compactarSePreciso(c, anfitriao.perfis[0], u"modelo-a"_s));
    EXPECT_TRUE(compactadasNoBanco().isEmpty());
    EXPECT_FALSE(janela.compactando());
    EXPECT_TRUE(eventos.isEmpty());
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].startsWith(u"compactação falhou: "_s)) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[0].contains(u"sem crédito"_s));
}

TEST_F(CompactacaoSemRaiz, AConversationNoLongerOpenIsNotSummarised) {
    Conversation outra = conversa(u"outra"_s);
    // The open conversation changed (its messages not yet read): the guard drops the work before the
    // model is asked.
    anfitriao.aberta = outra;
    aguardar(janela.compactarSePreciso(c, anfitriao.perfis[0], u"modelo-a"_s));
    EXPECT_TRUE(transporte->historicos.isEmpty());
    EXPECT_FALSE(janela.compactando());
    // A change was announced, so the work had started before the guard stopped it; the check above
    // confirms that the flag was cleared on this early exit too.
    EXPECT_FALSE(flags.isEmpty());
}

TEST_F(CompactacaoSemRaiz, ManualCompactionIsRefusedWhileSomethingElseIsGoingOn) {
    // Each case sets up one reason for refusal and undoes it, so a refusal can be traced to that
    // reason alone.
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::function<void()> desfazer;
    } casos[] = {
        {"no open conversation",
         [this] {
             anfitriao.aberta.reset();
             anfitriao.abertas.clear();
         },
         [this] {
             anfitriao.aberta = c;
             anfitriao.abertas = historia;
         }},
        {"an answer streams", [this] { anfitriao.gerando = true; }, [this] { anfitriao.gerando = false; }},
        {"a prompt waits in the queue", [this] { anfitriao.comFila = {c.id}; },
         [this] { anfitriao.comFila.clear(); }},
        {"another compaction runs", [this] { janela.definirCompactandoParaTeste(true); },
         [this] { janela.definirCompactandoParaTeste(false); }},
    };
    for (const Caso& caso : casos) {
        caso.preparar();
        EXPECT_FALSE(aguardar(janela.compactarAgora())) << caso.nome;
        // Undone before the next case; a state left behind would make that one refuse for the
        // wrong reason.
        caso.desfazer();
        EXPECT_TRUE(transporte->historicos.isEmpty()) << caso.nome;
    }
    EXPECT_TRUE(compactadasNoBanco().isEmpty());

    // With every obstacle removed the same call succeeds, which shows that the refusals came from
    // the prepared states and not from the history.
    EXPECT_TRUE(aguardar(janela.compactarAgora()));
    EXPECT_EQ(compactadasNoBanco().size(), 4);
    EXPECT_TRUE(temResumo(anfitriao.abertas));
    EXPECT_FALSE(janela.compactando());
    EXPECT_TRUE(eventos.isEmpty()) << "a manual compaction emits no event";

    // Too little left to summarise: no summary, false.
    EXPECT_FALSE(aguardar(janela.compactarAgora()));
}

TEST_F(Compactacao, ATurnOfTheOpenConversationSendsTheSummaryInsteadOfTheOldMessages) {
    // Replies are scripted by call: the first answers the summary request, the second answers the
    // turn.
    transporte->porChamada = {{evento(LlmEvent::delta(kResumoJson)), evento(LlmEvent::done(std::nullopt))},
                              {evento(LlmEvent::delta(u"resposta"_s)), evento(LlmEvent::done(std::nullopt))}};
    enfileirar(c, u"e agora?"_s);
    estado().envio().agendarFila();
    // The request count is needed as well as the idle checks, since nothing may be busy yet just
    // after scheduling and the wait could end before the turn began.
    ate([&] {
        return !estado().sessoesDoTurno().conversaOcupada(c.id) && !estado().envio().drenando() &&
               transporte->historicos.size() == 2;
    });
    girar();

    const QList<OutMessage>& enviado = transporte->historicos[1];
    // Summary, acknowledgement and prompt make at least three; stopping here keeps the indexes
    // below in range.
    ASSERT_GE(enviado.size(), 3);
    EXPECT_TRUE(enviado[0].content.startsWith(
        u"Resumo do que já foi conversado antes (não responda a isto, só use como contexto):\n"_s));
    EXPECT_EQ(enviado[1].content, u"Certo, tenho o contexto anterior."_s);
    for (const OutMessage& o : enviado)
        EXPECT_NE(o.content, texto(0));
    EXPECT_EQ(enviado.last().content, u"e agora?"_s);
    EXPECT_EQ(compactadasNoBanco().size(), 4);
}

TEST_F(CompactacaoSemRaiz, ContextUseOfTheOpenConversation) {
    // This message and the summary are 340 characters each, large enough to change the result
    // visibly if either were counted.
    Message compactada = usuario(c.id, QString(340, u'x'), 1);
    compactada.compacted = true;
    Message resumo = usuario(c.id, QString(340, u'r'), 2);
    resumo.role = u"summary"_s;
    anfitriao.abertas = {usuario(c.id, QString(34, u'a'), 3), compactada, resumo};

    FracaoDoContexto u = janela.usoContexto();
    // 34 characters at 3.4 per token give 10; the compacted message and the summary add nothing.
    EXPECT_EQ(u.tokens, 10);
    EXPECT_EQ(u.janela, 0);
    EXPECT_EQ(u.fracao, 0) << "no known window, no fraction";

    ProviderProfile casa = anfitriao.perfis[0];
    casa.presetId = u"lumora"_s;
    // The house profile declares a window of 40 tokens for this model, so 10 used tokens become 10
    // / 40 = 0.25.
    casa.modelInfo = Json{{"modelo-a", {{"context_window", 40}}}};
    anfitriao.perfis = {casa};
    anfitriao.daCasa = {casa.id};
    u = janela.usoContexto();
    EXPECT_EQ(u.janela, 40);
    EXPECT_DOUBLE_EQ(u.fracao, 0.25);
    // 3400 more characters add 1000 tokens, and 1010 / 40 would be 25.25 without the cap.
    anfitriao.abertas << usuario(c.id, QString(3400, u'b'), 4);
    EXPECT_DOUBLE_EQ(janela.usoContexto().fracao, 1.0) << "never above the whole window";
}

TEST_F(CompactacaoSemRaiz, HouseModelsThatManageTheirOwnContext) {
    ProviderProfile casa = perfil(u"p1"_s, u"vandrel"_s);
    casa.presetId = u"lumora"_s;
    casa.modelInfo = Json{{"agente", {{"forca_zu", true}}}, {"comum", {{"forca_zu", false}}}};
    // With no model on the conversation, the case without a name falls back to the profile's own,
    // which is vandrel.
    anfitriao.aberta->model = QString();
    // Names match regardless of case and surrounding spaces. A name that says nothing by itself is
    // decided by the forca_zu flag declared for it, and an undeclared one such as outro counts as
    // no.
    struct Caso {
        std::optional<QString> modelo;
        bool sim;
    } casos[] = {
        {std::nullopt, true},     {u"VanDrel"_s, true},
        {u" Lumora-ZU "_s, true}, {u"agente"_s, true},
        {u"comum"_s, false},      {u"outro"_s, false},
        {u"zu suporte"_s, true},  {u"talvex_operador.talvex-operador"_s, true},
    };
    anfitriao.perfis = {casa};
    anfitriao.daCasa = {casa.id};
    for (const Caso& caso : casos)
        EXPECT_EQ(janela.modeloGerenciaOProprioContexto(caso.modelo), caso.sim)
            << caso.modelo.value_or(u"(none)"_s).toStdString();

    // Same id and model name, but neither the preset nor the host's list of house profiles marks
    // it, so the name alone is not enough.
    ProviderProfile alheio = perfil(u"p1"_s, u"vandrel"_s);
    anfitriao.perfis = {alheio};
    anfitriao.daCasa.clear();
    EXPECT_FALSE(janela.modeloGerenciaOProprioContexto(u"vandrel"_s)) << "not the house provider";
}
