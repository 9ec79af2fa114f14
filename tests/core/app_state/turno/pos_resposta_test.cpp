// Titles, memories and the follow-up of an ended answer: the provisional title, the
// model title that replaces it once, the follow-up set the shutdown waits for, the
// bounded wait for an answer to end, and the end of a real turn.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "apoio/store_de_teste.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/lista/lista_de_conversas.h"

#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/pos_resposta.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_erro.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "llm/cerebro.h"

#include "apoio/sshd_local.h"
#include "core/app_state/raiz/partes_refeitas.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Answers by what is asked: a title, memories, a summary, or the turn's answer.
class TransportePorPedido : public LlmTransport {
public:
    // Canned reply for a title request. A test may overwrite it before asking, as the markdown
    // case does, because chat() copies the text when it is called.
    QString titulo = u"Conserto da bicicleta"_s;
    // The reply is a JSON array of strings. The completed-turn test expects its single element to
    // end up as one stored memory with exactly that text.
    QString memorias = u"[\"Tem uma bicicleta speed\"]"_s;
    QString resposta = u"Troque a corrente e regule o câmbio."_s;
    QString resumo = u"• Barulho da bicicleta ao trocar de marcha"_s;
    QStringList pedidos; // "titulo", "memoria", "resumo" or "turno", in call order
    // Null means the title is answered without waiting. When set, the title request is recorded in
    // `pedidos` at once but its text is held until the gate completes, which opens a window for a
    // test to rename the conversation.
    std::shared_ptr<SinalDeFim> portaoDoTitulo;
    // Holds the turn's answer back; `falharTurno`: the answer then fails.
    std::shared_ptr<SinalDeFim> portaoDoTurno;
    bool falharTurno = false;

    // Tells requests apart by their system prompt and treats whatever matches none of the three as
    // the turn itself. It is a plain function that returns a generator, so the kind is recorded
    // when chat() is called, before a gate is awaited. That is why tests can wait for an entry in
    // `pedidos` and know that the request is in flight while its answer is still held.
    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage>, QString, ChatOptions, ProviderProfile,
                                         QList<FerramentaSpec>, std::optional<QString> sistema,
                                         std::optional<double>) override {
        const QString s = sistema.value_or(QString());
        // This prefix must match the opening words of the title prompt. If that wording changes,
        // title requests fall through to the last branch, get recorded as "turno" and receive the
        // turn's answer.
        if (s.startsWith(u"Você nomeia conversas"_s)) {
            pedidos << u"titulo"_s;
            return tocar(titulo, portaoDoTitulo);
        }
        if (s.startsWith(u"Extraia fatos"_s)) {
            pedidos << u"memoria"_s;
            return tocar(memorias, nullptr);
        }
        // Compared with the whole prompt, taken from the function that produces it, so a change in
        // its wording needs no change here.
        if (s == TituloAutomatico::sistemaDosTopicos()) {
            pedidos << u"resumo"_s;
            return tocar(resumo, nullptr);
        }
        pedidos << u"turno"_s;
        // The flag and the gate are read at this moment. A test has to set both before the turn
        // starts; changing them later does not affect a generator already returned.
        if (falharTurno) return falhar(portaoDoTurno);
        return tocar(resposta, portaoDoTurno);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return {}; }

private:
    // The generator starts lazily, so the exception comes out when the consumer first pulls an
    // event, not from the chat() call. No delta precedes it: the turn fails without having
    // received any text.
    static QCoro::AsyncGenerator<LlmEvent> falhar(std::shared_ptr<SinalDeFim> portao) {
        if (portao) co_await portao->aguardar();
        throw LlmException(u"O servidor caiu."_s);
        co_yield LlmEvent::done(std::nullopt);
    }
    // Static, with its parameters taken by value: the coroutine frame owns the text and shares
    // ownership of the gate, so a generator still waiting stays valid after a test replaces the
    // transport's fields.
    static QCoro::AsyncGenerator<LlmEvent> tocar(QString texto, std::shared_ptr<SinalDeFim> portao) {
        if (portao) co_await portao->aguardar();
        co_yield LlmEvent::delta(texto);
        co_yield LlmEvent::done(std::nullopt);
    }
};

// Fixture that adds to the turn fixture a transport answering by kind of request and a capture of
// the debug log. Tests start follow-ups, wait for the set of pending ones to empty, and then check
// the stored rows, the requests made and the logged lines.
class PosResposta : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        apoio::preferir(u"titulos_automaticos"_s, true);
        porPedido = std::make_shared<TransportePorPedido>();
        // The same transport is handed out for whatever profile is asked, so `pedidos` gathers
        // requests from turns, titles, summaries and memories in one list. The closure holds its
        // own shared reference to it.
        registry::substituirParaTeste([t = porPedido](const ProviderProfile&) { return t; });
        // The hook captures this fixture, so TearDown has to remove it before `linhas` goes away.
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
    }
    void TearDown() override {
        // A title still waiting at the gate would keep its follow-up pending and the wait below
        // would not be met. The late-title test has already completed its gate by now, so
        // completing it a second time has to be harmless.
        if (porPedido->portaoDoTitulo) porPedido->portaoDoTitulo->completar();
        // Follow-ups run on after a test body returns and use the database, the transport and the
        // log hook, so they have to end before the hook is removed and the base fixture is torn
        // down.
        ate([] { return estado().motor().finalizacoesPendentes().empty(); });
        depuracao::desviarParaTeste({});
        TurnoDoDono::TearDown();
    }
    // A conversation with one exchange stored.
    Conversation comTroca(const QString& id, const QString& titulo = u"Nova conversa"_s) {
        Conversation c = nova(id);
        c.title = titulo;
        aguardar(servicos::db().upsertConversation(c));
        // The question carries time 1000 and the reply 1001, so the exchange has a definite order.
        // Both have text, which is what lets a model title be asked for.
        aguardar(servicos::db().upsertMessage(usuario(id, u"minha bicicleta faz barulho"_s, 1000)));
        Message r(app_state::newId(), id, u"assistant"_s, {ContentPart::text(u"Pode ser a corrente."_s)},
                  1001, 1001);
        aguardar(servicos::db().upsertMessage(r));
        return c;
    }
    // Reads the row afresh from the database on each call, so assertions see what was persisted
    // and not a copy in memory. The result is dereferenced unchecked: the conversation must exist.
    static Conversation lida(const QString& id) { return *aguardar(servicos::db().getConversation(id)); }
    // Runs the title as a tracked follow-up instead of awaiting it, so a test can act while the
    // title is pending and later wait for the set to empty. The closure holds its own copy of the
    // conversation, which may by then be older than the stored row.
    void titular(const Conversation& c) {
        estado().motor().acompanharFinalizacaoPosResposta(
            [c]() -> QCoro::Task<> { return estado().motor().titular(perfil(u"p1"_s), u"modelo-a"_s, c); });
    }

    std::shared_ptr<TransportePorPedido> porPedido;
    QStringList linhas;
};

// The cut falls between 48 and 49 characters, and the dots are added after it: 49 letters give 48
// letters plus "...", 51 characters in all. A blank prompt, a conversation that already has a
// name, or the preference being off leaves the title as it was. None of these results counts as a
// model title.
TEST_F(PosResposta, TheProvisionalTitleComesFromTheFirstPrompt) {
    struct Caso {
        const char* nome;
        QString titulo;
        QString texto;
        bool automaticos;
        QString esperado;
    } casos[] = {
        {"48 characters unchanged", u"Nova conversa"_s, QString(48, u'a'), true, QString(48, u'a')},
        {"49 characters cut", u"Nova conversa"_s, QString(49, u'b'), true, QString(48, u'b') + u"..."_s},
        {"blanks only", u"Nova conversa"_s, u"   \n "_s, true, u"Nova conversa"_s},
        {"already named", u"Meu nome"_s, u"outra coisa"_s, true, u"Meu nome"_s},
        {"automatic titles off", u"Nova conversa"_s, u"qualquer coisa"_s, false, u"Nova conversa"_s},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        // Set again for each case because the last one turns the preference off, and the result
        // depends on it.
        apoio::preferir(u"titulos_automaticos"_s, caso.automaticos);
        Conversation c = nova(u"prov-%1"_s.arg(n++));
        c.title = caso.titulo;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(estado().motor().tituloProvisorio(c, caso.texto));
        EXPECT_EQ(lida(c.id).title, caso.esperado) << caso.nome;
        EXPECT_FALSE(lida(c.id).tituladaPorIa) << caso.nome;
    }
}

TEST_F(PosResposta, TheModelTitleReplacesTheProvisionalOneOnce) {
    // The title equals the first question, 27 characters and so uncut, which is what a
    // conversation looks like after its provisional title. The model title must recognise it as
    // replaceable.
    const Conversation c = comTroca(u"c1"_s, u"minha bicicleta faz barulho"_s);
    estado().conversaAberta().mudarAtual(c);
    titular(c);
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    EXPECT_EQ(lida(u"c1"_s).title, u"Conserto da bicicleta"_s);
    EXPECT_TRUE(lida(u"c1"_s).tituladaPorIa);
    EXPECT_EQ(estado().conversaAberta().atual()->title, u"Conserto da bicicleta"_s);
    EXPECT_TRUE(estado().conversaAberta().atual()->tituladaPorIa);

    // Titled by a model: a later answer asks nothing.
    titular(c);
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    // `c` is still the copy from before the model title, so what stops the second request is newer
    // state than the one passed in. The single entry comes from the first call.
    EXPECT_EQ(porPedido->pedidos, QStringList{u"titulo"_s});
}

// The stored row, the open conversation and the list the drawer draws from hold one title at
// each step: the prompt's provisional one, then the model's, its markdown gone.
TEST_F(PosResposta, OneTitleEverywhereAtEachStep) {
    Conversation c = nova(u"c1"_s);
    aguardar(servicos::db().upsertConversation(c));
    // The prompt is stored before its title is given: an empty conversation is not listed.
    aguardar(servicos::db().upsertMessage(usuario(c.id, u"minha bicicleta faz barulho"_s, 1000)));
    estado().conversaAberta().mudarAtual(c);
    // Loaded once, after the message exists. The list is not reloaded later in this test, so the
    // titles it shows afterwards must have been put there by the title steps themselves.
    aguardar(estado().lista().recarregarConversas());
    // Collects the title from the stored row, the open conversation and the list, in that order. A
    // conversation missing from the list yields two entries and one listed twice yields four, so
    // comparing with a list of three also checks that it is listed once.
    const auto titulos = [] {
        QStringList t{lida(u"c1"_s).title, estado().conversaAberta().atual()->title};
        for (const Conversation& x : estado().lista().conversas())
            if (x.id == u"c1"_s) t << x.title;
        return t;
    };
    aguardar(estado().motor().tituloProvisorio(c, u"minha bicicleta faz barulho"_s));
    EXPECT_EQ(titulos(), QStringList(3, u"minha bicicleta faz barulho"_s));

    // The model title needs a second message with text: with the question alone nothing would be
    // asked, as OneMessageWithTextIsNotTitled shows.
    aguardar(
        servicos::db().upsertMessage(Message(app_state::newId(), c.id, u"assistant"_s,
                                             {ContentPart::text(u"Pode ser a corrente."_s)}, 1001, 1001)));
    porPedido->titulo = u"## Conserto **da** bicicleta"_s;
    titular(lida(c.id));
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    EXPECT_EQ(titulos(), QStringList(3, u"Conserto da bicicleta"_s));
}

TEST_F(PosResposta, ALateTitleKeepsThePersonsNameAndIsDropped) {
    const Conversation c = comTroca(u"c1"_s);
    porPedido->portaoDoTitulo = std::make_shared<SinalDeFim>();
    titular(c);
    EXPECT_EQ(estado().motor().finalizacoesPendentes().size(), 1u);
    // The rename must land between the request and its reply. Without this wait the title step
    // could read the new name before asking, and the late reply under test would not occur.
    ate([&] { return porPedido->pedidos.size() == 1; });

    Conversation renomeada = lida(u"c1"_s);
    renomeada.title = u"Bike do João"_s;
    // Written straight to the row, so the title changes but `tituladaPorIa` stays false. The late
    // reply therefore has to be recognised as late by the changed title, not by the flag.
    aguardar(servicos::db().upsertConversation(renomeada));
    porPedido->portaoDoTitulo->completar();
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });

    EXPECT_EQ(lida(u"c1"_s).title, u"Bike do João"_s);
    EXPECT_FALSE(lida(u"c1"_s).tituladaPorIa);
    // Shows that the reply did arrive and was dropped. The title alone would also be unchanged if
    // no reply had come.
    EXPECT_TRUE(linhas.contains(u"[titulo] resposta atrasada descartada para c1"_s))
        << linhas.join(u'\n').toStdString();
}

// A turn's conversation is the copy read when it began: its end keeps the title given
// meanwhile (the first prompt's provisional one, a rename), whether the answer ends well
// or fails, in the stored row, the open conversation and the list.
TEST_F(PosResposta, ATurnKeepsTheTitleGivenWhileItRan) {
    struct Caso {
        const char* nome;
        bool falhar;
        std::optional<QString> renomear;
        QString esperado;
        // The expected flag is true in the two renamed cases: a rename through the list sets it
        // too, although no model gave the name. With it set, a completed answer does not ask for a
        // title.
        bool tituladaPorIa;
    };
    const QString pedido = u"conserte o teste do carrinho de compras"_s;
    const QList<Caso> casos = {
        {"provisional title, failed answer", true, std::nullopt, pedido, false},
        {"renamed during a failed answer", true, u"Carrinho"_s, u"Carrinho"_s, true},
        {"renamed during a completed answer", false, u"Bike do João"_s, u"Bike do João"_s, true},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString id = u"c%1"_s.arg(++n);
        // Cleared for each case, otherwise the wait for "turno" below would be met by the previous
        // case's request and the rename could happen before this turn had begun.
        porPedido->pedidos.clear();
        porPedido->falharTurno = caso.falhar;
        porPedido->portaoDoTurno = std::make_shared<SinalDeFim>();
        const Conversation c = nova(id);
        aguardar(servicos::db().upsertConversation(c));
        const Message m = usuario(id, pedido, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(m));
        estado().conversaAberta().mudarAtual(c);
        aguardar(estado().motor().tituloProvisorio(c, pedido));
        // At 39 characters the prompt is under the limit, so its provisional title is the whole
        // text. The check confirms that the row is now ahead of `c`, which still has the old
        // title.
        ASSERT_EQ(lida(id).title, pedido);

        // The turn is handed the copy from before the title, as a send hands it.
        auto turno = estado().motor().gerar(c, m);
        // The turn is now running with its answer held at the gate, so the rename below happens
        // during the turn.
        ate([&] { return porPedido->pedidos.contains(u"turno"_s); });
        if (caso.renomear) aguardar(estado().lista().renomearConversa(id, *caso.renomear));
        porPedido->portaoDoTurno->completar();
        aguardar(std::move(turno));
        // The task returned by gerar() is not taken as the end of everything. The conversation
        // must also stop being busy and its follow-ups must finish, since either could still write
        // the row whose title is checked below.
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(id); });
        ate([] { return estado().motor().finalizacoesPendentes().empty(); });
        aguardar(estado().lista().recarregarConversas());

        const std::optional<Message> resposta = assistente(id);
        ASSERT_TRUE(resposta);
        EXPECT_EQ(resposta->status == u"completed"_s, !caso.falhar);
        EXPECT_EQ(lida(id).title, caso.esperado);
        EXPECT_EQ(lida(id).tituladaPorIa, caso.tituladaPorIa);
        ASSERT_TRUE(estado().conversaAberta().atual());
        EXPECT_EQ(estado().conversaAberta().atual()->title, caso.esperado);
        QStringList naLista;
        for (const Conversation& x : estado().lista().conversas())
            if (x.id == id) naLista << x.title;
        EXPECT_EQ(naLista, QStringList{caso.esperado});
        EXPECT_FALSE(porPedido->pedidos.contains(u"titulo"_s)) << "a named conversation is not titled again";
    }
}

// Two messages are stored but the reply holds only blanks, so just one counts as having text. The
// follow-up still has to finish, without a request and without touching the title.
TEST_F(PosResposta, OneMessageWithTextIsNotTitled) {
    Conversation c = nova(u"c1"_s);
    aguardar(servicos::db().upsertConversation(c));
    aguardar(servicos::db().upsertMessage(usuario(u"c1"_s, u"uma pergunta comprida o bastante"_s, 1000)));
    Message vazia(app_state::newId(), u"c1"_s, u"assistant"_s, {ContentPart::text(u"  "_s)}, 1001, 1001);
    aguardar(servicos::db().upsertMessage(vazia));
    titular(c);
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    EXPECT_TRUE(porPedido->pedidos.isEmpty());
    EXPECT_EQ(lida(u"c1"_s).title, u"Nova conversa"_s);
}

TEST_F(PosResposta, AFollowUpIsPendingUntilItEndsEvenWhenItFails) {
    auto portao = std::make_shared<SinalDeFim>();
    // This lambda is itself a coroutine, so `portao` lives in the closure and not in the coroutine
    // frame. The closure has to be kept alive until the task ends, even though it is passed as a
    // temporary.
    estado().motor().acompanharFinalizacaoPosResposta([portao]() -> QCoro::Task<> {
        co_await portao->aguardar();
        throw std::runtime_error("quebrou");
    });
    // Lets the event loop run so that the follow-up gets the chance to reach its gate; being still
    // pending then means that it is waiting, not merely unstarted.
    girar();
    EXPECT_EQ(estado().motor().finalizacoesPendentes().size(), 1u);
    // Copied out while it is pending, because the set drops it at the end and there would be
    // nothing left to inspect.
    const auto sinal = *estado().motor().finalizacoesPendentes().begin();
    EXPECT_FALSE(sinal->completado());

    portao->completar();
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    EXPECT_TRUE(sinal->completado());
    // The exception goes no further than this log line. The signal above completes all the same,
    // so whoever waits on the set is released by a failing follow-up too.
    EXPECT_TRUE(linhas.contains(u"[pos-resposta] falhou: quebrou"_s)) << linhas.join(u'\n').toStdString();
}

TEST_F(PosResposta, TheAnswerEndWaitIsBoundedAndNeverFails) {
    // Starts the wait and moves the manual clock 20 ms at a time until it answers or `passos` runs
    // out. Returns the answer, empty if there was none, and the number of steps used. The result
    // is checked before the first step, so a wait that ends immediately reports 0.
    auto esperar = [](const QString& id, int passos) {
        // Shared with the task because the task may outlive this call when the steps run out.
        auto resultado = std::make_shared<std::optional<bool>>();
        // Captures nothing and takes its arguments by value, so they live in the coroutine frame
        // and survive this local lambda.
        auto tarefa = [](QString id, std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<> {
            *r = co_await estado().motor().esperarRespostaEncerrar(id);
        };
        assincrono::soltar(tarefa(id, resultado), u"[teste] "_s);
        int dados = 0;
        for (; dados < passos && !resultado->has_value(); ++dados) {
            relogio::RelogioManual::atual()->avancar(20);
            girar(1);
        }
        return std::make_pair(*resultado, dados);
    };

    // Idle: at once, without a single 20 ms pause.
    auto [livre, passosLivre] = esperar(u"ninguem"_s, 600);
    EXPECT_EQ(livre, true);
    EXPECT_EQ(passosLivre, 0);

    // Generating for good: gives up after 500 tries and answers false.
    auto sessao = estado().sessoesDoTurno().sessaoDe(u"ocupada"_s);
    // Set by hand with no turn behind it, so nothing will clear it. The helper allows 600 steps,
    // above the 500 expected, which shows that the wait gives up by itself: 500 steps of 20 ms are
    // 10 s.
    sessao->gerando = true;
    auto [ocupada, passosOcupada] = esperar(u"ocupada"_s, 600);
    EXPECT_EQ(ocupada, false);
    EXPECT_EQ(passosOcupada, 500);

    // Finishing, then free mid-wait.
    sessao->gerando = false;
    // The other busy state: the answer is no longer being generated but its end is not yet done.
    // The wait must treat it as busy as well.
    sessao->finalizando = true;
    auto resultado = std::make_shared<std::optional<bool>>();
    auto tarefa = [](std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<> {
        *r = co_await estado().motor().esperarRespostaEncerrar(u"ocupada"_s);
    };
    assincrono::soltar(tarefa(resultado), u"[teste] "_s);
    // Ten steps advance 200 ms, far below the 10 s limit, so an empty result here means that the
    // wait is still going on.
    for (int i = 0; i < 10; ++i) {
        relogio::RelogioManual::atual()->avancar(20);
        girar(1);
    }
    EXPECT_FALSE(resultado->has_value());
    sessao->finalizando = false;
    // The wait looks again after its pause, so clearing the flag is not enough: the clock must
    // move one more step for the change to be noticed.
    relogio::RelogioManual::atual()->avancar(20);
    ate([&] { return resultado->has_value(); });
    EXPECT_EQ(*resultado, true);

    // A followed delegated worker keeps the wait going the full 10 s, then it is free.
    estado().trabalhadores().acompanharParaTeste(u"trabalhador"_s);
    auto [seguido, passosSeguido] = esperar(u"trabalhador"_s, 600);
    // Unlike a session still generating, a followed worker does not turn the answer into false. It
    // uses up all 500 steps and the result is then true.
    EXPECT_EQ(seguido, true);
    EXPECT_EQ(passosSeguido, 500);
}

TEST_F(PosResposta, ACompletedTurnGetsItsModelTitleSummaryAndLearnsMemories) {
    apoio::preferir(u"memoria_cada"_s, qint64(1));
    Conversation c = nova(u"c1"_s);
    aguardar(servicos::db().upsertConversation(c));
    aguardar(servicos::db().upsertMessage(usuario(u"c1"_s, u"tenho uma bicicleta speed"_s, 10)));
    Message antes(app_state::newId(), u"c1"_s, u"assistant"_s, {ContentPart::text(u"Ótimo, conte mais."_s)},
                  11, 11);
    // With these two messages and the two the turn adds, the conversation reaches four, the number
    // that the memory step needs. The preference of 1 set above makes one answer enough for it to
    // run.
    aguardar(servicos::db().upsertMessage(antes));

    const auto m = rodar(c, u"ela faz barulho ao trocar de marcha"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s);
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    // An empty follow-up set is not taken as proof that everything was asked and stored, so the
    // test also waits for the four requests and for the memory to be counted.
    ate([&] { return porPedido->pedidos.size() == 4 && estado().sincronia().quantidadeDeMemorias() == 1; });
    QStringList pedidos = porPedido->pedidos;
    // Sorted because the order of the requests that follow the answer is not part of what is
    // checked.
    pedidos.sort();
    EXPECT_EQ(pedidos, (QStringList{u"memoria"_s, u"resumo"_s, u"titulo"_s, u"turno"_s}));

    EXPECT_EQ(lida(u"c1"_s).title, u"Conserto da bicicleta"_s);
    EXPECT_TRUE(lida(u"c1"_s).tituladaPorIa);
    const auto memorias = aguardar(servicos::db().listMemorias(u"eu"_s));
    ASSERT_EQ(memorias.size(), 1);
    EXPECT_EQ(memorias[0].texto, u"Tem uma bicicleta speed"_s);
    EXPECT_EQ(estado().lista().resumoDaConversa(u"c1"_s), u"• Barulho da bicicleta ao trocar de marcha"_s);
}

TEST_F(PosResposta, BackgroundConversationsAndTitlesOffGetNoModelTitle) {
    apoio::preferir(u"memoria_cada"_s, qint64(1));
    Conversation fundo = nova(u"fundo"_s);
    fundo.segundoPlano = true;
    ASSERT_TRUE(rodar(fundo, u"uma pergunta comprida o bastante"_s));
    // Turned off only now: automatic titles were on for the background turn, so its missing title
    // comes from `segundoPlano` and not from the preference.
    apoio::preferir(u"titulos_automaticos"_s, false);
    // This conversation holds one question and one answer, two messages where the memory step
    // needs four, so no memory request is expected although the preference is 1.
    ASSERT_TRUE(rodar(nova(u"sem-titulo"_s), u"outra pergunta comprida o bastante"_s));
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    girar();

    EXPECT_FALSE(porPedido->pedidos.contains(u"titulo"_s)) << porPedido->pedidos.join(u',').toStdString();
    EXPECT_FALSE(lida(u"fundo"_s).tituladaPorIa);
    EXPECT_FALSE(lida(u"sem-titulo"_s).tituladaPorIa);
    // The background turn did not count towards memories; the other did and asked.
    EXPECT_EQ(porPedido->pedidos.count(u"memoria"_s), 0) << "fewer than 4 eligible messages";
    EXPECT_EQ(servicos::store().memoriaContador(), 0);
}

// The end of a completed answer refreshes the tray's usage figures at once, even right
// after another refresh; a failed answer leaves them alone.
TEST_F(PosResposta, ACompletedAnswerRefreshesTheTrayUsageAndAFailedOneDoesNot) {
    apoio::ServidorSimulado servidor;
    // 25 tokens used out of a limit of 100 leave 75, which is the "75% restante" expected in the
    // tray at the end.
    servidor.roteirizar("GET", u"/zu/usage"_s,
                        apoio::Roteiro::json(200, R"({"hoje":{"tokens":25,"limite_tokens":100}})"));
    ProviderProfile conta = perfil(u"zu"_s);
    conta.baseUrl = servidor.url();
    conta.zuSync = true;
    acrescentarPerfis({conta});
    cofre->itens.insert(u"apikey_zu"_s, u"chave-zu"_s);
    // Marks a usage query as having just been made, so a refresh that respected a minimum interval
    // would be skipped. The completed answer has to go through regardless.
    estado().sessaoDaConta().definirUltimaConsultaDoUsoParaTeste(relogio::agoraMs());

    auto falhando = std::make_shared<TransporteRoteirizado>();
    falhando->passos = {falha(LlmException(u"o provedor caiu"_s))};
    registry::substituirParaTeste([falhando](const ProviderProfile&) { return falhando; });
    const auto falhou = rodar(nova(u"c0"_s), u"uma pergunta que falha"_s);
    ASSERT_TRUE(falhou);
    EXPECT_EQ(falhou->status, u"failed"_s);
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    // An absence is about to be checked, so the loop runs once more to let a stray request reach
    // the server.
    girar();
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/usage"_s).isEmpty());

    // Puts the fixture's transport back in place of the failing one, so this second turn
    // completes.
    registry::substituirParaTeste([t = porPedido](const ProviderProfile&) { return t; });
    const auto m = rodar(nova(u"c1"_s), u"uma pergunta que termina"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s);
    ate([] { return estado().sessaoDaConta().usoNaBandeja().has_value(); });
    EXPECT_EQ(*estado().sessaoDaConta().usoNaBandeja(), u"75% restante"_s);
    // The failed turn made no request, so this one belongs to the completed answer, which asked
    // exactly once.
    EXPECT_EQ(servidor.pedidosEm(u"/zu/usage"_s).size(), 1);
}

TEST(ArquivoNoServidor, TheEntryHoldsTheQuestionBeforeTheAnswerAndTheModelsLabel) {
    auto msg = [](const QString& id, const QString& papel, const QString& texto) {
        return Message(id, u"c1"_s, papel, {ContentPart::text(texto)}, 1, 1);
    };
    // The blanks and line breaks around these texts are deliberate: the expected entries lack
    // them, so both question and answer must be trimmed.
    const Message p1 = msg(u"p1"_s, u"user"_s, u"  primeira pergunta "_s);
    const Message r1 = msg(u"r1"_s, u"assistant"_s, u"primeira resposta\n"_s);
    const Message p2 = msg(u"p2"_s, u"user"_s, u"segunda pergunta"_s);
    const Message r2 = msg(u"r2"_s, u"assistant"_s, u" segunda resposta "_s);
    const QDateTime quando(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString cabeca = u"## 2026-03-04T05:06:07 — Título <b>dela</b>\n\n"_s;
    // Builds the expected entry. Without a question the whole "Pergunta" block is left out,
    // heading included, and the answer follows the header directly.
    auto entrada = [&](const QString& pergunta, const QString& resposta) -> QString {
        return cabeca + (pergunta.isEmpty() ? QString() : u"**Pergunta:**\n"_s + pergunta + u"\n\n"_s) +
               u"**Resposta (Modelo A):**\n"_s + resposta + u"\n\n"_s;
    };
    const struct {
        QList<Message> mensagens;
        Message resposta;
        QString esperado;
    } casos[] = {
        // Only the messages before the answer are searched.
        {{p1, r1, p2, r2}, r1, entrada(u"primeira pergunta"_s, u"primeira resposta"_s)},
        {{p1, r1, p2, r2}, r2, entrada(u"segunda pergunta"_s, u"segunda resposta"_s)},
        // An answer not (yet) listed: the last question of all.
        {{p1, r1, p2}, r2, entrada(u"segunda pergunta"_s, u"segunda resposta"_s)},
        // An answer in first place searches everything; no question at all: none.
        {{r1, p2}, r1, entrada(u"segunda pergunta"_s, u"primeira resposta"_s)},
        {{r1}, r1, entrada(QString(), u"primeira resposta"_s)},
    };
    for (const auto& c : casos)
        EXPECT_EQ(app_state::textoDoArquivoNoServidor(u"Título <b>dela</b>"_s, c.mensagens, c.resposta,
                                                      u"Modelo A"_s, quando),
                  c.esperado)
            << c.resposta.id.toStdString();
}

// A conversation whose terminal is connected to a real sshd (private home, password login).
class ArquivoNoServidorSsh : public TurnoDoDono {
protected:
    void SetUp() override {
        sshd.permitirSenha(u"senha-do-teste"_s);
        sshd.usarCasaPrivada();
        TurnoDoDono::SetUp();
        partes_da_raiz::refazerChavesConhecidas();
        // A fatal failure here makes the test body be skipped, but TearDown still runs, so its
        // steps must cope with a server that did not start.
        ASSERT_TRUE(sshd.iniciar());
        aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        depuracao::desviarParaTeste([this](const QString& l) { linhas << l; });
    }
    void TearDown() override {
        // A copy whose last command already changed the file may still await its reply.
        EXPECT_TRUE(apoio::girarAte([] { return estado().motor().arquivosNoServidorEmCurso() == 0; }));
        depuracao::desviarParaTeste({});
        // The handler installed by a test refers to that test's local variables, so it must not
        // stay behind for the next one.
        apoio::perguntasDosTerminais().arquivo = nullptr;
        aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerChavesConhecidas();
        TurnoDoDono::TearDown();
    }
    // A failed assertion in this helper returns from the helper only. The calling test goes on,
    // with the failure recorded.
    void conectar(const QString& conversa) {
        OpcoesDeConexao o;
        o.senha = u"senha-do-teste"_s;
        aguardar(servicos::terminais().de(conversa)->conectar(
            Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), QString()}, o));
        ASSERT_TRUE(servicos::terminais().de(conversa)->conectado());
    }
    // Reads the file straight from the server's private home, not through the terminal under test.
    // A file that is missing and one that is empty both give an empty string, so a caller can poll
    // this until content appears.
    QString arquivo(const QString& conversa) const {
        QFile f(sshd.casa() + u"/.lumora/chats/"_s + conversa + u".md"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    apoio::SshdLocal sshd;
    QStringList linhas;
};

TEST_F(ArquivoNoServidorSsh, ACompletedAnswerIsAppendedOnlyWhereThePersonAllowedIt) {
    int perguntas = 0;
    bool permitir = false;
    // `permitir` stays false for the whole test. The later permission is written directly to the
    // store, so the count must stop at 1: a choice already stored is not asked about again.
    apoio::perguntasDosTerminais().arquivo = [&](Servidor) -> QCoro::Task<bool> {
        ++perguntas;
        co_return permitir;
    };
    // A background conversation, and a plan turn, archive nothing and ask nobody.
    Conversation fundo = nova(u"fundo"_s);
    fundo.segundoPlano = true;
    // Connected on purpose, so that the missing file and the missing question are due to the kind
    // of conversation and not to the lack of a terminal. The plan turn below is prepared the same
    // way.
    conectar(u"fundo"_s);
    ASSERT_TRUE(rodar(fundo, u"uma pergunta de fundo"_s));
    conectar(u"plano"_s);
    ASSERT_TRUE(rodar(nova(u"plano"_s), u"planeje a troca"_s, true));
    // Refused: nothing is written, now or at the next answer.
    conectar(u"c1"_s);
    Conversation c = nova(u"c1"_s);
    c.title = u"Servidor <i>web</i>"_s;
    ASSERT_TRUE(rodar(c, u"quanto espaço tem o disco?"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return perguntas == 1; }));
    girar();
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + u"/.lumora"_s));
    // The refusal is remembered by host, port and user, not by conversation. The permission
    // written next uses the same three values and so replaces it.
    EXPECT_EQ(servicos::store().readSshArquivoDeConversas(u"127.0.0.1"_s, sshd.porta(), sshd.usuario()),
              std::optional<bool>(false));

    // Allowed: each completed answer is appended with its question and the model's label.
    ASSERT_TRUE(aguardar(
        servicos::store().writeSshArquivoDeConversas(u"127.0.0.1"_s, sshd.porta(), sshd.usuario(), true)));
    // The reply includes a string shaped like a token. The file must contain the redaction mark in
    // its place, while the words around it stay intact.
    transporte->passos = {evento(LlmEvent::delta(u"Use df -h; o token ghp_abcdefghijklmnopqrst fica fora."_s)),
                          evento(LlmEvent::done(std::nullopt))};
    const auto m = rodar(c, u"e a memória?"_s);
    ASSERT_TRUE(m);
    ASSERT_TRUE(apoio::girarAte([&] { return arquivo(u"c1"_s).contains(u"**Resposta"_s); }));
    // Kept to compare after the disconnected turn, which must leave the file as it is now.
    const QString texto = arquivo(u"c1"_s);
    // Anchored at both ends, so the file must hold a single entry: the answer given while
    // archiving was refused is not added later. The time varies and is matched by shape, and the
    // model's label is escaped because it may contain characters special to the pattern.
    const QRegularExpression forma(
        u"^## \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d — Servidor <i>web</i>\n\n\\*\\*Pergunta:\\*\\*\n"
        u"e a memória\\?\n\n\\*\\*Resposta \\("_s +
        QRegularExpression::escape(estado().provedores().rotuloDoModelo(m->model)) +
        u"\\):\\*\\*\nUse df -h; o token \\[SEGREDO REDIGIDO PELO LUMORA\\] fica fora\\.\n\n$"_s);
    EXPECT_TRUE(forma.match(texto).hasMatch()) << texto.toStdString();
    EXPECT_EQ(perguntas, 1);
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + u"/.lumora/chats/fundo.md"_s));
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + u"/.lumora/chats/plano.md"_s));
    EXPECT_FALSE(linhas.join(u'\n').contains(u"nao arquivei"_s)) << linhas.join(u'\n').toStdString();

    // A connection that dropped writes nothing and fails nothing.
    aguardar(servicos::terminais().de(u"c1"_s)->desconectar());
    ASSERT_TRUE(rodar(c, u"mais uma"_s));
    girar();
    EXPECT_EQ(arquivo(u"c1"_s), texto);
}

// The summary asked at the end of an answer, through the turns' scripted transport.
class ResumoAoFim : public TurnoDoDono {
protected:
    int pedidos() const { return int(transporte->pedidosDeResumo.size()); }
    static QString pedido() { return u"minha bicicleta faz barulho ao trocar de marcha"_s; }
    void responderTurno(const QString& texto) {
        transporte->passos = {evento(LlmEvent::delta(texto)), evento(LlmEvent::done(std::nullopt))};
    }
    // Makes the next summary stop at the gate before producing text, so the run stays in progress
    // for as long as a test needs.
    void segurarResumo(const std::shared_ptr<Portao>& portao, const QString& texto) {
        transporte->passosDoResumo = {espera(portao), evento(LlmEvent::delta(texto)),
                                      evento(LlmEvent::done(std::nullopt))};
    }
    // The summary is part of the tracked follow-ups, so once the set is empty its result is final
    // and can be checked, including when none was due.
    static void fimDoAcompanhamento() {
        ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    }
};

TEST_F(ResumoAoFim, OnlyACompletedAnswerOutsidePlanModeAsksForASummary) {
    struct Caso {
        const char* nome;
        bool segundoPlano;
        bool plano;
        bool falha;
        bool resume;
    } casos[] = {
        {"completed answer", false, false, false, true},
        {"failed answer", false, false, true, false},
        {"background conversation", true, false, false, false},
        {"plan mode", false, true, false, false},
    };
    int i = 0;
    for (const Caso& c : casos) {
        const QString id = u"c"_s + QString::number(i++);
        if (c.falha)
            transporte->passos = {falha(LlmException(u"o provedor caiu"_s))};
        else
            responderTurno(u"Troque a corrente e regule o câmbio."_s);
        Conversation conversa = nova(id);
        conversa.segundoPlano = c.segundoPlano;
        // The transport is shared by all the cases and its record keeps growing, so each case
        // compares the count with the one before its own turn.
        const int antes = pedidos();
        const auto m = rodar(conversa, pedido(), c.plano);
        ASSERT_TRUE(m) << c.nome;
        EXPECT_EQ(m->status == u"completed"_s, !c.falha) << c.nome;
        fimDoAcompanhamento();
        EXPECT_EQ(pedidos() - antes, c.resume ? 1 : 0) << c.nome;
        EXPECT_EQ(estado().lista().resumoDaConversa(id).isEmpty(), !c.resume) << c.nome;
        EXPECT_FALSE(estado().lista().resumoEmCurso(id)) << c.nome;
    }
    // The summary saw the whole exchange and was kept in the preference.
    ASSERT_EQ(pedidos(), 1);
    const QString pedidoDoResumo = transporte->pedidosDeResumo.first().historico.last().content;
    EXPECT_TRUE(pedidoDoResumo.contains(pedido())) << pedidoDoResumo.toStdString();
    EXPECT_TRUE(pedidoDoResumo.contains(u"Troque a corrente"_s)) << pedidoDoResumo.toStdString();
    // "c0" is the first case, the only one expected to be summarised. The total of 1 above and
    // this key together tie the one request to it.
    EXPECT_EQ(servicos::store().resumosConversas().value(u"c0"_s), u"• Resumo da conversa"_s);
}

TEST_F(ResumoAoFim, AStoppedAnswerAsksForNoSummary) {
    auto portao = std::make_shared<Portao>();
    // The answer gives one piece of text and then waits on a gate that this test does not open, so
    // stopping is what ends it.
    transporte->passos = {evento(LlmEvent::delta(u"Troque a corrente"_s)), espera(portao)};
    // Queued rather than run through rodar(), which returns the finished answer: here the test has
    // to act while the answer is still arriving.
    enfileirar(nova(u"c"_s), pedido());
    estado().envio().agendarFila();
    // Waits until the partial text is visible in the live message, so the stop interrupts an
    // answer that has really begun.
    ate([] {
        const auto viva = estado().sessoesDoTurno().mensagemViva(u"c"_s);
        return viva && viva->text() == u"Troque a corrente"_s;
    });
    estado().sessoesDoTurno().pararEm(u"c"_s, false);
    ate([] { return !estado().sessoesDoTurno().conversaOcupada(u"c"_s); });
    fimDoAcompanhamento();
    girar();
    EXPECT_EQ(pedidos(), 0);
    EXPECT_TRUE(estado().lista().resumoDaConversa(u"c"_s).isEmpty());
}

// Answers that end while a summary is being made fold into one more run, which sees the
// newest exchange; the summary it stores replaces the first.
TEST_F(ResumoAoFim, AnswersDuringARunningSummaryFoldIntoOneMoreRun) {
    auto portao = std::make_shared<Portao>();
    segurarResumo(portao, u"• Primeiro resumo"_s);
    const Conversation c = nova(u"c"_s);
    ASSERT_TRUE(rodar(c, pedido()));
    // The first run must have sent its request before more answers arrive. Otherwise it could
    // still pick up a later exchange, and there would be nothing to fold.
    ate([&] { return pedidos() == 1; });
    EXPECT_TRUE(estado().lista().resumoEmCurso(u"c"_s));
    for (const QString& outro :
         {u"e o pedal também range"_s, u"e o freio chia na descida"_s, u"e a corrente salta na subida"_s})
        ASSERT_TRUE(rodar(c, outro));
    EXPECT_EQ(pedidos(), 1);

    // Set before the gate opens, because the second run may start as soon as the first ends. The
    // different text shows which run wrote the stored summary.
    transporte->passosDoResumo = {evento(LlmEvent::delta(u"• Resumo final"_s)),
                                  evento(LlmEvent::done(std::nullopt))};
    portao->completar();
    fimDoAcompanhamento();
    // Four answers ended in total, the first and three during its summary, yet two requests were
    // made: the first run and one more for the other three together.
    EXPECT_EQ(pedidos(), 2);
    EXPECT_TRUE(transporte->pedidosDeResumo.last().historico.last().content.contains(
        u"a corrente salta na subida"_s));
    EXPECT_EQ(estado().lista().resumoDaConversa(u"c"_s), u"• Resumo final"_s);
    EXPECT_FALSE(estado().lista().resumoEmCurso(u"c"_s));
}

TEST_F(ResumoAoFim, DeletingTheConversationDuringARunWritesNoSummaryBack) {
    auto portao = std::make_shared<Portao>();
    segurarResumo(portao, u"• Tarde demais"_s);
    Conversation c = nova(u"c"_s);
    c.sincroniza = false;
    ASSERT_TRUE(rodar(c, pedido()));
    ate([&] { return pedidos() == 1; });
    // Another answer's request is waiting behind the run.
    auto depois = estado().lista().atualizarResumoAutomatico(u"c"_s, true);

    ASSERT_TRUE(aguardar(estado().lista().excluirConversa(u"c"_s)));
    // The running mark is gone as soon as the deletion returns, although the held request has not
    // finished yet.
    EXPECT_FALSE(estado().lista().resumoEmCurso(u"c"_s));
    // Only now does the old run receive its text, after the conversation is gone. It must drop it,
    // and the request waiting behind it must end without asking, or the wait for `depois` would
    // not return.
    portao->completar();
    aguardar(std::move(depois));
    fimDoAcompanhamento();
    EXPECT_EQ(pedidos(), 1) << "the run wanted after the deletion asks nothing";
    EXPECT_TRUE(estado().lista().resumoDaConversa(u"c"_s).isEmpty());
    // The preference is checked apart from the list, since an entry left there would outlive the
    // deleted conversation.
    EXPECT_FALSE(servicos::store().resumosConversas().contains(u"c"_s));
    EXPECT_FALSE(estado().lista().resumoEmCurso(u"c"_s));
}

} // namespace

namespace {
// Adds nothing to the fixture. The derived class gives the test below a suite name of its own.
class TituloDaTarefaLonga : public CodigoNoProjeto {};
} // namespace

// A code prompt runs as a long task; an answer with no tool use ends it blocked, and no model
// title comes after a blocked answer: the chat keeps the first prompt's title, in the store and
// in the list.
TEST_F(TituloDaTarefaLonga, ACodeChatKeepsItsTitleAfterABlockedLongTask) {
    // With automatic titles on, the missing model title can be put down to the blocked answer and
    // not to the preference.
    apoio::preferir(u"titulos_automaticos"_s, true);
    const QString pedido = u"conserte o build do projeto"_s;
    const Message m = usuario(c.id, pedido, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(m));
    estado().conversaAberta().mudarAtual(c);
    aguardar(estado().motor().tituloProvisorio(c, pedido));
    // `c` was read before the provisional title was given, so this turn too starts from an
    // outdated title that its end must not write back.
    aguardar(estado().motor().gerar(c, m));
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
    ate([] { return estado().motor().finalizacoesPendentes().empty(); });
    aguardar(estado().lista().recarregarConversas());
    const std::optional<Message> resposta = assistente(c.id);
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, QString::fromLatin1(models::statusBloqueada))
        << resposta->status.toStdString();
    EXPECT_EQ(aguardar(servicos::db().getConversation(c.id))->title, pedido);
    ASSERT_TRUE(estado().conversaAberta().atual());
    EXPECT_EQ(estado().conversaAberta().atual()->title, pedido);
    QStringList naLista;
    for (const Conversation& x : estado().lista().conversas())
        if (x.id == c.id) naLista << x.title;
    // Comparing with a list of one title also checks that the conversation is listed exactly once.
    EXPECT_EQ(naLista, QStringList{pedido});
}
