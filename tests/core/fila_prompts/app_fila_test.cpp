// The local prompt queue of the central state: order on disk, stop records, the queue
// panel's operations and moving a prompt into a new conversation.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

using namespace estado_teste;

namespace {

// Drives the prompt queue through its own operations and then checks it in two places: the list
// held in memory, and the message rows a reload would read. Each test queues prompts or writes
// their rows, starts the drain or calls one queue operation, and waits on conditions instead of
// fixed delays. Time comes from a manual clock, so code that waits on it moves on when a test
// advances it. The model is a scripted transport that answers "ok" unless a test replaces the
// script before its requests go out.
class FilaLocal : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil("p1")});
        transporte->passos = {evento(LlmEvent::delta(QStringLiteral("ok"))),
                              evento(LlmEvent::done(std::nullopt))};
    }
    // Reads the queue in memory. Tests pair it with idsGuardados because a reorder has to change
    // both, and a row order that lags behind shows up as soon as the conversation is loaded again.
    static QStringList idsDaFila(const QString& conversaId) {
        QStringList ids;
        for (const Message& m : estado().envio().filaDe(conversaId))
            ids << m.id;
        return ids;
    }
    // The stored messages' ids in the order a reload reads them (creation time).
    static QStringList idsGuardados(const QString& conversaId) {
        QStringList ids;
        for (const Message& m : mensagensDe(conversaId))
            ids << m.id;
        return ids;
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    // Awaits a task that waits on the clock, moving the clock 20 ms at a time for as long as
    // the task runs, however slow the real work under it. A late answer lands in shared
    // storage, never in a gone stack frame.
    static bool comRelogio(QCoro::Task<bool>&& tarefa) {
        auto resposta = std::make_shared<std::optional<bool>>();
        // The task and the result slot are parameters, not captures: a coroutine copies its
        // parameters into its own frame, while captures live in the lambda object and would be
        // gone if that object died before the coroutine resumed.
        auto corrida = [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<> {
            *r = co_await std::move(t);
        };
        auto rodando = corrida(std::move(tarefa), resposta);
        // The condition itself moves the clock, so time passes in step with the turns of the event
        // loop. Advancing it in one jump beforehand would miss timers that the task starts later.
        const bool terminou = apoio::girarAte([&] {
            avancar(20);
            return resposta->has_value();
        });
        // A task that never ends also returns false below. This check tells that timeout apart
        // from a real false answer, which matters to callers that expect false.
        EXPECT_TRUE(terminou);
        return resposta->value_or(false);
    }
    // Needs both conditions: between two prompts no turn holds the conversation while the drain is
    // still running, and a turn may still be finishing when the drain is not the one working.
    void esperarTudoParar(const QString& id) {
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(id) && !estado().envio().drenando(); });
    }
};

// Storing the order has to give every queued row a creation time later than whatever is already in
// the conversation, here a message 5 seconds ahead of the clock. Three prompts sharing one
// millisecond must still come out strictly increasing.
TEST_F(FilaLocal, OrdemGuardadaFicaDepoisDeTudoEReordenarSegueAPosicaoDoArrasto) {
    const Conversation c = conversa("c");
    aguardar(servicos::db().upsertConversation(c));
    // An answer dated in the future: the queue must still come after it.
    const qint64 agora = app_state::nowMs();
    Message antiga = usuario("c", "antes", agora + 5000);
    aguardar(servicos::db().upsertMessage(antiga));
    // The clock stands still: all three are queued in the same millisecond.
    const Message a = enfileirar(c, "a");
    const Message b = enfileirar(c, "b");
    const Message d = enfileirar(c, "d");

    aguardar(estado().envio().persistirOrdemDaFila("c"));
    const QList<Message> guardadas = mensagensDe("c");
    ASSERT_EQ(guardadas.size(), 4);
    EXPECT_EQ(guardadas[0].id, antiga.id);
    // Strictly greater, not equal: two rows with the same time would leave their order on reload
    // undecided.
    for (int i = 1; i < guardadas.size(); ++i)
        EXPECT_GT(guardadas[i].createdAt, guardadas[i - 1].createdAt) << i;
    EXPECT_EQ(idsGuardados("c"), (QStringList{antiga.id, a.id, b.id, d.id}));

    // The target is a gap counted before the move, so with three prompts 3 means after the last
    // one: a, b, d becomes b, d, a.
    EXPECT_TRUE(aguardar(FilasDePrompts::reordenarFilaEm("c", 0, 3)));
    EXPECT_EQ(idsDaFila("c"), (QStringList{b.id, d.id, a.id}));
    EXPECT_EQ(idsGuardados("c"), (QStringList{antiga.id, b.id, d.id, a.id}));
    // As a source, 3 is out of range for three prompts (0 to 2). The move is refused and the order
    // stays as it was.
    EXPECT_FALSE(aguardar(FilasDePrompts::reordenarFilaEm("c", 3, 0)));
    EXPECT_EQ(idsDaFila("c"), (QStringList{b.id, d.id, a.id}));
}

// Storing the order takes several writes, and the state can change between them. The pass must not
// put back what it read at the start: the answer that ended stays ended, and the prompt the drain
// took stays out of the queue and keeps its completed row.
TEST_F(FilaLocal, OrdemGuardadaNaoDesfazOQueMudouDuranteAsGravacoes) {
    const Conversation c = conversa("c");
    aguardar(servicos::db().upsertConversation(c));
    const qint64 agora = app_state::nowMs();
    const Message pergunta = usuario("c", "antes", agora - 20);
    Message resposta(app_state::newId(), "c", QStringLiteral("assistant"), {ContentPart::text("meio")},
                     agora - 10, agora - 10);
    resposta.status = QStringLiteral("streaming");
    resposta.parentId = pergunta.id;
    aguardar(servicos::db().upsertMessage(pergunta));
    aguardar(servicos::db().upsertMessage(resposta));
    const Message a = enfileirar(c, "a");
    const Message b = enfileirar(c, "b");
    aguardar(estado().conversaAberta().abrirConversa("c"));
    girar();

    // The order is being stored: meanwhile the answer ends, and the drain takes `b`.
    auto gravando = estado().envio().persistirOrdemDaFila("c");
    resposta.status = QString::fromLatin1(models::statusConcluida);
    resposta.parts = {ContentPart::text("pronto")};
    ASSERT_TRUE(estado().conversaAberta().substituirMensagem(resposta));
    // Plays the drain's part by hand: the prompt leaves the list in memory first, then its row is
    // written as completed.
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) {
        f.locais["c"].removeIf([&](const Message& m) { return m.id == b.id; });
    });
    Message tomada = b;
    tomada.status = QString::fromLatin1(models::statusConcluida);
    aguardar(servicos::db().upsertMessage(tomada));
    aguardar(std::move(gravando));

    const auto aberta = estado().conversaAberta().mensagemPorId(resposta.id);
    ASSERT_TRUE(aberta.has_value());
    EXPECT_EQ(aberta->status, QString::fromLatin1(models::statusConcluida));
    EXPECT_EQ(aberta->text(), QStringLiteral("pronto"));
    // If the pass wrote back its earlier copy of `b`, this row would be queued again and the
    // prompt would be loaded as waiting at the next opening.
    EXPECT_EQ(guardada("c", b.id)->status, QString::fromLatin1(models::statusConcluida));
    EXPECT_EQ(idsDaFila("c"), QStringList{a.id});
    EXPECT_EQ(estado().conversaAberta().mensagens().last().id, a.id);
}

// Covers the edges of the drag position. A drop into the gap just before or just after the prompt
// itself (1 to 1, 1 to 2, 0 to 1) is accepted and changes nothing, while an index outside the
// range is refused and also changes nothing.
TEST_F(FilaLocal, ReordenarTabelaDeIndices) {
    struct Caso {
        // `de` is an index from 0 to 2 for three prompts; `para` is a gap from 0 to 3. Example: 2
        // to 0 on x, y, z gives z, x, y, written as {2, 0, 1}.
        int de, para;
        bool aceito;
        QList<int> ordem; // indices of the queue before the move
    };
    const Caso casos[] = {
        {0, 3, true, {1, 2, 0}},   {2, 0, true, {2, 0, 1}},  {1, 1, true, {0, 1, 2}},
        {1, 2, true, {0, 1, 2}},   {0, 1, true, {0, 1, 2}},  {3, 0, false, {0, 1, 2}},
        {-1, 0, false, {0, 1, 2}}, {0, 4, false, {0, 1, 2}}, {0, -1, false, {0, 1, 2}},
    };
    for (const Caso& caso : casos) {
        // Clears the queue in memory; the rows are deleted at the end of each round. Both are
        // needed because the rounds share the conversation id "c", and leftovers would shift the
        // indices of the next case.
        estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) { f.locais = {}; });
        const Conversation c = conversa("c");
        QStringList ids;
        for (const char* t : {"x", "y", "z"})
            ids << enfileirar(c, QString::fromLatin1(t)).id;
        EXPECT_EQ(aguardar(FilasDePrompts::reordenarFilaEm("c", caso.de, caso.para)), caso.aceito)
            << caso.de << "->" << caso.para;
        QStringList esperado;
        for (int i : caso.ordem)
            esperado << ids[i];
        EXPECT_EQ(idsDaFila("c"), esperado) << caso.de << "->" << caso.para;
        for (const QString& id : ids)
            aguardar(servicos::db().excluirMensagem(id));
    }
}

// Prompts found as queued rows when a conversation opens are put back in the queue, but stopped
// with the reason `reaberta`: nothing reaches the model until someone resumes. The completed
// message before them is not taken for a waiting prompt.
TEST_F(FilaLocal, ReabertaVoltaParadaEEsperaRetomar) {
    const Conversation c = conversa("c");
    aguardar(servicos::db().upsertConversation(c));
    const qint64 agora = app_state::nowMs();
    aguardar(servicos::db().upsertMessage(usuario("c", "ja foi", agora - 10, models::statusConcluida)));
    const Message q1 = usuario("c", "um", agora, models::statusNaFila);
    // One millisecond after q1, so the order in which the rows are loaded is fixed.
    const Message q2 = usuario("c", "dois", agora + 1, models::statusNaFila);
    aguardar(servicos::db().upsertMessage(q1));
    aguardar(servicos::db().upsertMessage(q2));

    aguardar(estado().conversaAberta().abrirConversa("c"));
    girar();
    EXPECT_EQ(idsDaFila("c"), (QStringList{q1.id, q2.id}));
    const auto parada = estado().envio().filaParadaDe("c");
    ASSERT_TRUE(parada.has_value());
    EXPECT_EQ(parada->motivo, MotivoDaParada::reaberta);
    EXPECT_TRUE(parada->detalhe.isEmpty());
    EXPECT_FALSE(estado().envio().temFilaAndando("c"));
    // The transport notes a model for each request it receives, so an empty list shows that
    // opening sent nothing.
    EXPECT_TRUE(transporte->modelos.isEmpty());

    // Opening again changes nothing.
    aguardar(estado().conversaAberta().abrirConversa("c"));
    girar();
    EXPECT_EQ(idsDaFila("c"), (QStringList{q1.id, q2.id}));
    EXPECT_EQ(estado().envio().filaParadaDe("c")->motivo, MotivoDaParada::reaberta);
    EXPECT_TRUE(transporte->modelos.isEmpty());

    estado().envio().retomarFilaEm("c");
    // Two requests, one for each waiting prompt: a single resume runs the queue to its end.
    ate([&] { return transporte->modelos.size() == 2; });
    esperarTudoParar("c");
    EXPECT_TRUE(estado().envio().filaDe("c").isEmpty());
    EXPECT_FALSE(estado().envio().filaParadaDe("c").has_value());
}

// Three queues compare the two kinds of ending. With the flag off, a failure lets the next prompt
// run; with it on, the first failure stops the queue and keeps the rest waiting; a cancelled
// answer stops it with the flag off as well.
TEST_F(FilaLocal, FalhaSoParaComPararEmErroECancelamentoSemprePara) {
    transporte->passos = {falha(LlmException(QStringLiteral("quebrou")))};
    // Counts stored answers. A failed turn leaves an assistant message too, so the number tells
    // how many prompts were actually tried.
    const auto respostas = [](const QString& id) {
        int n = 0;
        for (const Message& m : mensagensDe(id))
            if (m.role == u"assistant") ++n;
        return n;
    };
    const Conversation a = conversa("a");
    enfileirar(a, "um");
    enfileirar(a, "dois");
    estado().envio().agendarFila();
    // Two answers and an empty queue: the second prompt ran although the first had failed.
    ate([&] { return respostas("a") == 2 && estado().envio().filaDe("a").isEmpty(); });
    esperarTudoParar("a");
    EXPECT_FALSE(estado().envio().filaParadaDe("a").has_value());
    EXPECT_FALSE(FilasDePrompts::pararFilaEmErro("a"));

    const Conversation b = conversa("b");
    // The flag belongs to one conversation, so setting it for "b" leaves the queue of "a" as it
    // was. It is set before the drain starts, so that the first failure already finds it.
    aguardar(FilasDePrompts::definirPararFilaEmErro("b", true));
    EXPECT_TRUE(FilasDePrompts::pararFilaEmErro("b"));
    enfileirar(b, "um");
    const Message segundo = enfileirar(b, "dois");
    estado().envio().agendarFila();
    ate([&] { return estado().envio().filaParadaDe("b").has_value(); });
    esperarTudoParar("b");
    // One answer for two prompts: the drain stopped before sending the second, which is still the
    // one waiting below.
    EXPECT_EQ(respostas("b"), 1);
    EXPECT_EQ(estado().envio().filaParadaDe("b")->motivo, MotivoDaParada::falhou);
    EXPECT_FALSE(estado().envio().filaParadaDe("b")->detalhe.isEmpty());
    EXPECT_EQ(idsDaFila("b"), QStringList{segundo.id});

    // A cancelled answer stops the queue whatever the flag says.
    auto portao = std::make_shared<Portao>();
    // The gate is never opened in this test, so the answer cannot finish by itself and the stop is
    // what ends it.
    transporte->passos = {espera(portao), evento(LlmEvent::done(std::nullopt))};
    const Conversation d = conversa("d");
    enfileirar(d, "um");
    const Message esperando = enfileirar(d, "dois");
    estado().envio().agendarFila();
    ate([&] { return estado().sessoesDoTurno().conversaGerando("d"); });
    estado().sessoesDoTurno().pararEm("d", false);
    esperarTudoParar("d");
    ASSERT_TRUE(estado().envio().filaParadaDe("d").has_value());
    EXPECT_EQ(estado().envio().filaParadaDe("d")->motivo, MotivoDaParada::interrompida);
    EXPECT_EQ(idsDaFila("d"), QStringList{esperando.id});
}

// Switching a queue off replaces an earlier stop record, its detail text included. From then on a
// failure that arrives late must not change the reason, or a queue the user switched off would be
// shown as one that broke.
TEST_F(FilaLocal, DesativarSubstituiEUmaFalhaDepoisNaoSobrescreve) {
    const Conversation c = conversa("c");
    // An empty queue is never switched off.
    estado().envio().desativarFilaEm("c");
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));

    enfileirar(c, "um");
    enfileirar(c, "dois");
    estado().envio().pausarFila("c", MotivoDaParada::interrompida, QStringLiteral("parou"));
    estado().envio().desativarFilaEm("c");
    EXPECT_EQ(estado().envio().filaParadaDe("c")->motivo, MotivoDaParada::desativada);
    EXPECT_TRUE(estado().envio().filaParadaDe("c")->detalhe.isEmpty());
    // With the flag on, a failure is a valid reason to stop this queue. That the record still says
    // `desativada` afterwards therefore cannot be put down to the flag being off.
    aguardar(FilasDePrompts::definirPararFilaEmErro("c", true));
    estado().envio().pausarFila("c", MotivoDaParada::falhou, QStringLiteral("quebrou"));
    EXPECT_EQ(estado().envio().filaParadaDe("c")->motivo, MotivoDaParada::desativada);
}

// Removing the last prompt takes three things with it: the conversation's entry among the queues,
// its stop record and the stored row. An unknown id returns false and leaves the real prompt in
// place, as the successful removal after it shows.
TEST_F(FilaLocal, CancelarOUnicoLevaARegistroDeParadaEALinha) {
    const Conversation c = conversa("c");
    const Message m = enfileirar(c, "so este");
    estado().envio().desativarFilaEm("c");
    EXPECT_FALSE(aguardar(estado().envio().removerDaFilaEm("c", QStringLiteral("outro"))));
    EXPECT_TRUE(aguardar(estado().envio().removerDaFilaEm("c", m.id)));
    // The entry itself has to go; an empty list left under the key would fail here.
    EXPECT_FALSE(estado().envio().estado().locais.contains("c"));
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
    EXPECT_FALSE(guardada("c", m.id).has_value());
    // A second cancel finds nothing.
    EXPECT_FALSE(aguardar(estado().envio().removerDaFilaEm("c", m.id)));
}

// Positions shown to the user start at 1, and 0 means the message is not in the queue. Moving down
// and editing must each reach both the list in memory and the stored row.
TEST_F(FilaLocal, PosicaoMoverParaBaixoEEditar) {
    const Conversation c = conversa("c");
    const Message a = enfileirar(c, "a");
    // Built by hand because it needs an image part next to its text. The row and the entry in
    // memory are then written separately, since the operations below are checked against both.
    Message b = usuario("c", "b", app_state::nowMs(), models::statusNaFila);
    b.parts.append(ContentPart::image(QStringLiteral("image/png"), QStringLiteral("/tmp/x.png")));
    aguardar(servicos::db().upsertMessage(b));
    estado().envio().colocarNaFilaParaTeste("c", b);

    EXPECT_EQ(estado().envio().posicaoNaFila(a), 1);
    EXPECT_EQ(estado().envio().posicaoNaFila(b), 2);
    EXPECT_EQ(estado().envio().posicaoNaFila(usuario("c", "fora", 0)), 0);
    EXPECT_TRUE(estado().envio().filaDe("nenhuma").isEmpty());

    // The last prompt has nowhere lower to go, so the call returns false.
    EXPECT_FALSE(aguardar(estado().envio().moverMensagemDaFilaParaBaixo("c", b.id)));
    EXPECT_TRUE(aguardar(estado().envio().moverMensagemDaFilaParaBaixo("c", a.id)));
    EXPECT_EQ(idsDaFila("c"), (QStringList{b.id, a.id}));
    EXPECT_EQ(idsGuardados("c"), (QStringList{b.id, a.id}));

    // Blank text: the attachment stays alone; without one the edit is refused.
    EXPECT_TRUE(aguardar(estado().envio().editarMensagemNaFila("c", b.id, QStringLiteral("   "))));
    const auto editada = guardada("c", b.id);
    ASSERT_TRUE(editada.has_value());
    ASSERT_EQ(editada->parts.size(), 1);
    EXPECT_EQ(editada->parts[0].type(), QStringLiteral("image"));
    // Without an attachment, blank text would leave a message with no content. The edit returns
    // false and the old text stays.
    EXPECT_FALSE(aguardar(estado().envio().editarMensagemNaFila("c", a.id, QStringLiteral(" "))));
    EXPECT_EQ(guardada("c", a.id)->text(), QStringLiteral("a"));
    // The text is trimmed before it is kept: "  novo  " is stored as "novo".
    EXPECT_TRUE(aguardar(estado().envio().editarMensagemNaFila("c", a.id, QStringLiteral("  novo  "))));
    EXPECT_EQ(guardada("c", a.id)->text(), QStringLiteral("novo"));
    // Index 1, because the move above left the order as b, a. The copy in memory must match the
    // row, as it holds the prompt still waiting to be sent.
    EXPECT_EQ(estado().envio().filaDe("c").at(1).text(), QStringLiteral("novo"));
    EXPECT_FALSE(
        aguardar(estado().envio().editarMensagemNaFila("c", QStringLiteral("x"), QStringLiteral("y"))));
}

// Running a prompt next moves it to the front, stops the answer in progress and lets the queue go
// on from there. The operation reports back only after waiting on the clock for the conversation
// to be free, so the test holds the clock still and checks that order of events.
TEST_F(FilaLocal, RodarEmSeguidaParaARespostaEDepoisRodaOEscolhido) {
    auto portao = std::make_shared<Portao>();
    // One script per request, in order: the first answer hangs on the gate, so it is still running
    // when "terceiro" is chosen, and the second request is answered at once.
    transporte->porChamada = {
        {espera(portao), evento(LlmEvent::done(std::nullopt))},
        {evento(LlmEvent::delta(QStringLiteral("ok"))), evento(LlmEvent::done(std::nullopt))}};
    const Conversation c = conversa("c");
    const Message longo = enfileirar(c, "longo");
    const Message segundo = enfileirar(c, "segundo");
    const Message terceiro = enfileirar(c, "terceiro");
    estado().envio().agendarFila();
    // The first answer is streaming once its request reached the model.
    ate([&] {
        avancar(20);
        return transporte->modelos.size() == 1;
    });

    auto resposta = std::make_shared<std::optional<bool>>();
    auto corrida = [](QCoro::Task<bool> t, std::shared_ptr<std::optional<bool>> r) -> QCoro::Task<> {
        *r = co_await std::move(t);
    };
    // Started without waiting for it: its end depends on the clock, which this test moves further
    // down.
    auto rodando = corrida(estado().envio().redirecionarMensagemDaFila("c", terceiro.id), resposta);
    // The clock stands still until the stopped answer and the rest of the queue have really
    // ended, so the wait for the conversation to be free sees them end however slow the machine.
    ate([&] { return transporte->modelos.size() == 3; });
    esperarTudoParar("c");
    // The queue has already run to its end, yet the operation has not answered, because its wait
    // needs the clock to move.
    EXPECT_FALSE(resposta->has_value());
    // At most ten steps of 20 ms, 200 ms of clock time. The bound turns an operation that never
    // answers into a failed check instead of an endless loop.
    for (int i = 0; i < 10 && !resposta->has_value(); ++i) {
        avancar(20);
        girar(1);
    }
    ASSERT_TRUE(resposta->has_value());
    EXPECT_TRUE(**resposta);
    EXPECT_TRUE(estado().envio().filaDe("c").isEmpty());
    // Stopping the first answer was part of the redirection, so unlike an ordinary stop it must
    // leave no stop record behind.
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
    // The chosen prompt was sent right after the stopped one, before the one it passed.
    QStringList enviados;
    for (const Message& m : mensagensDe("c"))
        if (m.role == u"user") enviados << m.id;
    EXPECT_EQ(enviados, (QStringList{longo.id, terceiro.id, segundo.id}));
    EXPECT_FALSE(aguardar(estado().envio().redirecionarMensagemDaFila("c", QStringLiteral("nao-esta"))));
}

// The mark in `redirecionadas` tells the queue that the next ending is not a reason to stop. It
// has to be used up by the answer it was meant for, even if that answer completes normally. Were
// it still there when "dois" is stopped, that stop would be taken for a redirection and "tres"
// would run.
TEST_F(FilaLocal, RespostaQueTerminaDepoisDeRodarEmSeguidaNaoTiraAProximaParada) {
    auto portao = std::make_shared<Portao>();
    transporte->porChamada = {
        {evento(LlmEvent::delta(QStringLiteral("ok"))), evento(LlmEvent::done(std::nullopt))},
        {espera(portao), evento(LlmEvent::done(std::nullopt))}};
    const Conversation c = conversa("c");
    enfileirar(c, "um");
    enfileirar(c, "dois");
    const Message terceiro = enfileirar(c, "tres");
    // "Run next" stopped the answer to "um", which still ended completed.
    estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) { f.redirecionadas.insert("c"); });
    estado().envio().agendarFila();
    // The second request has gone out and its turn is generating, so the answer to "um" has ended
    // and the stop below hits "dois".
    ate([&] { return transporte->modelos.size() == 2 && estado().sessoesDoTurno().conversaGerando("c"); });

    // A later Stop pauses the queue as any stop does.
    estado().sessoesDoTurno().pararEm("c", false);
    esperarTudoParar("c");
    ASSERT_TRUE(estado().envio().filaParadaDe("c").has_value());
    EXPECT_EQ(estado().envio().filaParadaDe("c")->motivo, MotivoDaParada::interrompida);
    EXPECT_EQ(idsDaFila("c"), QStringList{terceiro.id});
}

// When the conversation stays busy, the operation stops waiting and returns false. The chosen
// prompt has already been moved to the front and stays there, and the queue keeps its stop record,
// so it does not start by itself.
TEST_F(FilaLocal, RodarEmSeguidaDesisteQuandoAConversaNaoSeLibera) {
    const Conversation c = conversa("c");
    const Message a = enfileirar(c, "a");
    const Message b = enfileirar(c, "b");
    estado().envio().desativarFilaEm("c");
    // A turn that never ends its finishing step holds the conversation.
    auto sessao = estado().sessoesDoTurno().sessaoDe("c");
    sessao->finalizando = true;
    EXPECT_FALSE(comRelogio(estado().envio().redirecionarMensagemDaFila("c", b.id)));
    EXPECT_EQ(idsDaFila("c"), (QStringList{b.id, a.id}));
    EXPECT_TRUE(estado().envio().estado().paradas.contains("c"));
    // Frees the conversation again, so that no turn is left looking busy when the fixture is taken
    // down.
    sessao->finalizando = false;
}

// Opening a queued prompt in a new conversation carries over the model settings, project, sync
// choice and tool servers, but not the pin. The prompt leaves the source queue and becomes a new
// message there, while the other prompt stays behind.
TEST_F(FilaLocal, AbrirEmNovoChatCopiaAjustesTituloEServidores) {
    aguardar(servicos::store().setTitulosAutomaticos(true));
    Conversation c = conversa("c");
    // These values differ from one another in kind and leave this object through enfileirar below,
    // so they have to be set before that call.
    c.model = QStringLiteral("modelo-a");
    c.systemPrompt = QStringLiteral("seja breve");
    c.temperature = 0.3;
    c.thinking = QStringLiteral("high");
    c.web = true;
    c.webMode = QStringLiteral("on");
    c.vision = false;
    c.projeto = QStringLiteral("proj");
    c.sincroniza = false;
    c.pinned = true;
    c.title = QStringLiteral("Origem");
    const QString longo = QString(60, QLatin1Char('x'));
    const Message m = enfileirar(c, longo);
    enfileirar(c, "fica");
    aguardar(servicos::store().setMcpsPorConversa({{QStringLiteral("c"), {QStringLiteral("srv")}}}));

    // While the conversation is marked as linked to a shared queue, the operation gives no new
    // conversation. The mark is then removed so that the same prompt can be used for the accepted
    // call.
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.vinculadas.insert("c"); });
    EXPECT_FALSE(aguardar(estado().envio().abrirMensagemDaFilaEmNovoChat("c", m.id)).has_value());
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.vinculadas.remove("c"); });
    EXPECT_FALSE(
        aguardar(estado().envio().abrirMensagemDaFilaEmNovoChat("c", QStringLiteral("x"))).has_value());

    // The new chat's answer waits, so the model's own title cannot replace the first one yet.
    auto portao = std::make_shared<Portao>();
    transporte->passos = {espera(portao), evento(LlmEvent::delta(QStringLiteral("ok"))),
                          evento(LlmEvent::done(std::nullopt))};
    const auto novo = aguardar(estado().envio().abrirMensagemDaFilaEmNovoChat("c", m.id));
    ASSERT_TRUE(novo.has_value());
    ate([&] { return estado().sessoesDoTurno().conversaGerando(*novo); });
    const auto n = aguardar(servicos::db().getConversation(*novo));
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->providerId, c.providerId);
    EXPECT_EQ(n->model, c.model);
    EXPECT_EQ(n->systemPrompt, c.systemPrompt);
    EXPECT_EQ(n->temperature, c.temperature);
    EXPECT_EQ(n->thinking, c.thinking);
    EXPECT_EQ(n->web, c.web);
    EXPECT_EQ(n->webMode, c.webMode);
    EXPECT_EQ(n->vision, c.vision);
    EXPECT_EQ(n->projeto, c.projeto);
    EXPECT_EQ(n->sincroniza, c.sincroniza);
    EXPECT_FALSE(n->pinned);
    EXPECT_EQ(n->syncState, QStringLiteral("local"));
    // The first title comes from the prompt: 48 of its 60 characters and then three dots, 51 in
    // total. The comparison looks at those 51 characters and leaves out whatever may follow them.
    EXPECT_EQ(n->title.left(51), QString(48, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(servicos::store().mcpsPorConversa().value(*novo), QStringList{QStringLiteral("srv")});
    // The prompt left the source conversation and was sent in the new one.
    EXPECT_FALSE(guardada("c", m.id).has_value());
    EXPECT_EQ(estado().envio().filaDe("c").size(), 1);
    const QList<Message> nas = mensagensDe(*novo);
    ASSERT_FALSE(nas.isEmpty());
    EXPECT_EQ(nas.first().text(), longo);
    EXPECT_EQ(nas.first().status, QStringLiteral("completed"));
    // A new id: the prompt is written as another message, and the source row is deleted instead of
    // being moved.
    EXPECT_NE(nas.first().id, m.id);
    portao->completar();
    esperarTudoParar(*novo);
}

// Clearing the queues when the owner changes forgets the waiting prompts, the stop records and the
// stop-on-error flags held in memory, and raises the generation by exactly one. The rows stay on
// disk, where a later opening can find them.
TEST_F(FilaLocal, TrocaDeDonoEsqueceAsFilasMasNaoAsLinhas) {
    const Conversation c = conversa("c");
    const Message m = enfileirar(c, "um");
    estado().envio().desativarFilaEm("c");
    aguardar(FilasDePrompts::definirPararFilaEmErro("c", true));
    const qint64 geracao = estado().envio().geracaoDasFilas();
    estado().envio().limparFilasDaMemoria();
    EXPECT_TRUE(estado().envio().filaDe("c").isEmpty());
    EXPECT_FALSE(estado().envio().estado().paradas.contains("c"));
    EXPECT_FALSE(FilasDePrompts::pararFilaEmErro("c"));
    EXPECT_EQ(estado().envio().geracaoDasFilas(), geracao + 1);
    EXPECT_TRUE(guardada("c", m.id).has_value());
}

// Failures are listed in the snapshot's order for the states failed, expired and interrupted; the
// queued i3 is left out. The opened item's own error is used as it is, spaces included (" sem cota
// "), unless it is blank: i5 holds three spaces and gets the general text, as does i4, which has
// no opened content.
TEST_F(FilaLocal, FalhasDaFilaCompartilhadaComMotivos) {
    auto fila = std::make_shared<FilaRemota>();
    fila->retrato = lj(R"({"items":[{"id":"i1","state":"failed"},{"id":"i2","state":"expired"},
        {"id":"i3","state":"queued"},{"id":"i4","state":"interrupted"},{"id":"i5","state":"failed"}],
        "stop_on_error":true})");
    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.compartilhadas.insert("c", fila); });
    estado().envio().mudarEstadoParaTeste(
        [&](EstadoFilasPrompts& f) { f.itensAbertos.insert("i1", lj(R"({"error":" sem cota "})")); });
    estado().envio().mudarEstadoParaTeste(
        [&](EstadoFilasPrompts& f) { f.itensAbertos.insert("i5", lj(R"({"error":"   "})")); });
    const QList<FalhaDaFila> esperado{{"i1", " sem cota "},
                                      {"i2", "Item expirado antes de executar"},
                                      {"i4", "Item interrompido ou com falha"},
                                      {"i5", "Item interrompido ou com falha"}};
    EXPECT_EQ(FilasDePrompts::falhasDaFila("c"), esperado);
    EXPECT_TRUE(FilasDePrompts::falhasDaFila("outra").isEmpty());
    // The shared queue's own flag wins over this device's.
    EXPECT_TRUE(FilasDePrompts::pararFilaEmErro("c"));
    // Looking up an item returns the very queue object whose snapshot lists it, and null for an id
    // it does not hold.
    EXPECT_EQ(FilasDePrompts::filaRemotaDoItem("c", "i3"), fila);
    EXPECT_EQ(FilasDePrompts::filaRemotaDoItem("c", "zz"), nullptr);
}

} // namespace
