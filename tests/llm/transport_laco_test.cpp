// The tool loop driven by a scripted transport and a fake executor, on the manual clock.

#include "llm/transport_laco.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/impressao.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/portas/orcamento_ciclo_ferramentas.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "llm/apoio_transporte.h"

#include <QCoreApplication>
#include <coroutine>

#include <gtest/gtest.h>

using namespace transport;

namespace {

// The default arguments are an empty object rather than null, as for a call that takes no
// arguments.
PedidoFerramenta chamada(const QString& id, const QString& nome, const Json& args = Json::object()) {
    PedidoFerramenta p;
    p.id = id;
    p.nome = nome;
    p.argumentos = args;
    return p;
}

using apoio::mensagem;

LlmEvent uso(const char* json) {
    return LlmEvent::done(lerJson(json));
}

// Resumes on the next turn of the event loop.
struct ProximaVolta {
    bool await_ready() const noexcept { return false; }
    // The queued call makes the resume run from the event loop and not inside this function, so
    // code already on the stack finishes first. The waiting coroutine must still exist when that
    // turn comes.
    void await_suspend(std::coroutine_handle<> h) const {
        QMetaObject::invokeMethod(
            qApp, [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// A transport that answers each request with the next scripted round.
class Roteirizado : public TransporteDeFerramentas {
public:
    // One scripted reply, played in a fixed order: the clock moves, the events are sent, then the
    // round hangs or throws if asked to. A hanging round ends by its cancellation, so falha is not
    // reached in that case.
    struct Rodada {
        QList<LlmEvent> eventos;
        qint64 custoMs = 0;    // the manual clock moves this much while the round streams
        bool pendurar = false; // after its events it waits until its request is cancelled
        std::optional<LlmException> falha;
    };
    // What the loop passed for one request, kept so that tests can check history, tools and
    // cancellation handle after the run.
    struct Pedido {
        QList<OutMessage> historico;
        QList<FerramentaSpec> ferramentas;
        std::optional<QString> system;
        std::shared_ptr<CancelamentoDaResposta> cancelamento;
    };

    QList<Rodada> rodadas;
    QList<Pedido> pedidos;
    bool aceitaFerramentas = true;
    // Counts the hanging rounds that saw their cancellation; it rises one event-loop turn after
    // the cancel, not at once.
    int abortados = 0;

    // Not a coroutine itself: the request is recorded as soon as the loop calls it, before any
    // event is pulled. Tests rely on this to know that a request is in flight.
    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage> historico, QString, ChatOptions opcoes,
                                         ProviderProfile, QList<FerramentaSpec> ferramentas,
                                         std::optional<QString> system, std::optional<double>) override {
        pedidos << Pedido{historico, ferramentas, system, opcoes.cancelamento};
        Rodada r;
        // The request was just added, so the first call has size 1 and takes round 0. Past the end
        // of the script a plain "fim" answer closes the turn, which lets a test script only the
        // rounds it cares about.
        if (pedidos.size() <= rodadas.size())
            r = rodadas[pedidos.size() - 1];
        else
            r.eventos = {LlmEvent::delta("fim"), LlmEvent::done(std::nullopt)};
        return tocar(std::move(r), opcoes.cancelamento, &abortados);
    }
    QCoro::Task<QStringList> models(QString, ProviderProfile&) override { co_return QStringList{}; }
    bool suportaFerramentas(const ProviderProfile&, const QString&) const override {
        return aceitaFerramentas;
    }

private:
    // The round and the handle come by value because the coroutine frame must own them while it is
    // suspended. The counter is a bare pointer into the transport, which therefore has to outlive
    // the generator.
    static QCoro::AsyncGenerator<LlmEvent> tocar(Rodada r, std::shared_ptr<CancelamentoDaResposta> c,
                                                 int* abortados) {
        // The time is spent before the first event, so the loop sees it as already gone when that
        // event arrives.
        if (r.custoMs) relogio::RelogioManual::atual()->avancar(r.custoMs);
        for (LlmEvent& e : r.eventos)
            co_yield std::move(e);
        if (r.pendurar) {
            // A hanging round needs a real cancellation handle; nothing else ends this wait.
            co_await c->aguardar();
            // Like a real reply, the abort is seen on the next turn of the event loop.
            co_await ProximaVolta{};
            ++*abortados;
            throw LlmException(QStringLiteral("Operation canceled (127.0.0.1)"), std::nullopt,
                               QStringLiteral("rede"));
        }
        if (r.falha) throw *r.falha;
    }
};

// Answers calls by a rule of the test; counts what it ran.
struct Executor {
    QList<PedidoFerramenta> recebidos;
    std::function<RespostaFerramenta(const PedidoFerramenta&)> responder = [](const PedidoFerramenta& p) {
        RespostaFerramenta r;
        r.id = p.id;
        r.nome = p.nome;
        r.ok = true;
        r.saida = "ok " + p.id;
        return r;
    };

    // The executor pointer and the request are parameters so that they live in the coroutine
    // frame. A coroutine lambda would read its captures from the lambda object, which may be gone
    // when the body runs.
    static QCoro::Task<RespostaFerramenta> executar(Executor* e, PedidoFerramenta p) {
        // Recorded before the rule runs, so a call whose rule throws still counts as having
        // reached the executor.
        e->recebidos << p;
        co_return e->responder(p);
    }
    ChatOptions::ExecutarFerramenta funcao() {
        // Captures the address of this object, which must stay valid for the whole run. Assigning
        // a new Executor to the same variable is fine, because the address does not change.
        return [this](PedidoFerramenta p) { return executar(this, std::move(p)); };
    }
};

RespostaFerramenta resultado(const PedidoFerramenta& p, bool ok, const QString& saida) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = ok;
    r.saida = saida;
    return r;
}

struct Saida : apoio::Coleta {
    // Needs a turn that ended in an event with usage; on an error or an empty stream there is
    // nothing to dereference.
    Json usoFinal() const { return *eventos.last().usage; }
};

// Drains the generator to its end and moves the collected part into the derived type. A failure of
// the loop is kept in erro instead of being thrown here, so tests can also look at the events that
// came before it.
QCoro::Task<Saida> consumir(QCoro::AsyncGenerator<LlmEvent> g) {
    apoio::Coleta c = co_await apoio::coletar(std::move(g));
    Saida s;
    static_cast<apoio::Coleta&>(s) = std::move(c);
    co_return s;
}

// Gives the tests a manual clock, a fixed interface language, a scripted transport and a fake
// executor. Time moves only when a round or a test advances it, so limits of many minutes are
// checked without waiting. TearDown takes the clock away and restores the language for whatever
// runs next.
class LacoTest : public ::testing::Test {
protected:
    void SetUp() override {
        _relogio = &relogio::RelogioManual::instalar();
        // The expected messages are compared word by word in Portuguese, so the language cannot be
        // left to the machine.
        Idioma::aplicar(QStringLiteral("pt"));
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        apoio::refazerIdioma();
    }

    // A turn with tools and limits wide enough not to interfere: 900 seconds, 60 rounds and 6
    // rounds without progress. Tests then tighten the one they study. The transport is copied from
    // _t at this moment, so a test that replaces _t must call this again or set e.transport
    // itself.
    EntradaDoLaco entrada() {
        EntradaDoLaco e;
        e.apiKey = "k";
        e.executar = _executor.funcao();
        e.ferramentas = {FerramentaSpec{"ler_arquivo", "lê", Json::object()}};
        e.duracaoDoCicloMs = 900'000;
        e.maxVoltas = 60;
        e.maxSemProgresso = 6;
        e.historico = {mensagem("user", "corrija o bug")};
        e.model = "m";
        e.options.cancelamento = _turno;
        e.transport = _t;
        return e;
    }
    // Blocks until the turn is over. Tests that must act while a request is pending start consumir
    // themselves and wait for it later.
    Saida rodar(EntradaDoLaco e) { return apoio::aguardar(consumir(chatComFerramentas(std::move(e)))); }

    // A round that asks for tools and then finishes; without usage text its done event carries
    // none, and the totals then hold just the loop's own fields.
    static Roteirizado::Rodada comChamadas(QList<PedidoFerramenta> chamadas, const char* usoJson = nullptr) {
        Roteirizado::Rodada r;
        r.eventos << LlmEvent::ferramentas(std::move(chamadas));
        if (usoJson)
            r.eventos << uso(usoJson);
        else
            r.eventos << LlmEvent::done(std::nullopt);
        return r;
    }
    static Roteirizado::Rodada comTexto(const QString& texto, const char* usoJson = nullptr) {
        Roteirizado::Rodada r;
        r.eventos << LlmEvent::delta(texto);
        r.eventos << (usoJson ? uso(usoJson) : LlmEvent::done(std::nullopt));
        return r;
    }
    // The last internal note of a request's history (empty when it ends otherwise).
    QString ultimaNota(int pedido) const {
        const OutMessage& m = _t->pedidos[pedido].historico.last();
        return contexto_interno::mensagemDeContextoInterno(m.content) ? m.content : QString();
    }

    relogio::RelogioManual* _relogio = nullptr;
    std::shared_ptr<Roteirizado> _t = std::make_shared<Roteirizado>();
    std::shared_ptr<CancelamentoDaResposta> _turno = CancelamentoDaResposta::criar();
    Executor _executor;
};

TEST_F(LacoTest, RunsCallsInOrderAndSumsUsageOverRounds) {
    const auto a = chamada("a", "ler_arquivo", Json{{"caminho", "x"}});
    const auto b = chamada("b", "ler_arquivo", Json{{"caminho", "y"}});
    Roteirizado::Rodada r1 = comChamadas({a, b}, R"({"prompt_tokens":1000,"completion_tokens":10})");
    r1.eventos.prepend(LlmEvent::delta("Vou ler."));
    _t->rodadas = {r1, comTexto("Pronto.", R"({"prompt_tokens":1500,"completion_tokens":20})")};

    const Saida s = rodar(entrada());
    ASSERT_FALSE(s.erro) << s.textoDoErro().toStdString();
    // The calls are announced together in one event, then each result has its own, in the order
    // requested.
    EXPECT_EQ(s.tipos(), (QStringList{"delta", "ferramentas", "acao", "acao", "delta", "done"}));
    ASSERT_EQ(_executor.recebidos.size(), 2);
    EXPECT_EQ(_executor.recebidos[0].id, "a");
    EXPECT_EQ(_executor.recebidos[1].id, "b");
    EXPECT_EQ(
        json::texto(s.usoFinal()),
        R"({"prompt_tokens":2500,"completion_tokens":30,"lumora_context_tokens":1500,"lumora_rodadas":2})");
    EXPECT_FALSE(s.eventos.last().cortada);

    // The second request carries the assistant turn with its calls and one tool message.
    ASSERT_EQ(_t->pedidos.size(), 2);
    const QList<OutMessage>& h = _t->pedidos[1].historico;
    // The person's message, the assistant's turn and one tool message; both results share that
    // last message instead of getting one each.
    ASSERT_EQ(h.size(), 3);
    EXPECT_EQ(h[1].role, "assistant");
    EXPECT_EQ(h[1].content, "Vou ler.");
    EXPECT_EQ(h[1].pedidos.size(), 2);
    EXPECT_EQ(h[2].role, "tool");
    EXPECT_EQ(h[2].respostas.size(), 2);
    EXPECT_EQ(h[2].respostas[1].saida, "ok b");
    // Each request hangs under the turn's handle and is cancelled when it ends.
    for (const auto& p : std::as_const(_t->pedidos)) {
        EXPECT_EQ(p.cancelamento->pai(), _turno);
        EXPECT_TRUE(p.cancelamento->cancelado());
    }
    EXPECT_FALSE(_turno->cancelado());
    // The handles of finished requests must let go of the turn's handle, or listeners would pile
    // up on it round after round.
    EXPECT_EQ(_turno->ouvintes(), 0);
}

// Two failures of the same call with the same arguments are let through; the third request for it
// is answered by the loop without reaching the executor. A success in between starts the count
// again, so fail, success, fail, fail runs all four times.
TEST_F(LacoTest, TheSameFailingCallIsRefusedTheThirdTime) {
    const auto p = chamada("c", "ler_arquivo", Json{{"caminho", "nao-existe"}});
    struct Caso {
        const char* nome;
        QList<bool> sucessos;  // executor outcomes, in the order it is called
        int rodadasComChamada; // rounds that ask for the call
        int execucoes;         // how many reached the executor
    } casos[] = {
        {"fail, fail, refused", {false, false}, 3, 2},
        {"a success in between resets the count", {false, true, false, false}, 4, 4},
    };
    for (const Caso& c : casos) {
        // A fresh transport and executor keep the requests and calls of one case out of the counts
        // of the next.
        _t = std::make_shared<Roteirizado>();
        _executor = Executor{};
        int i = 0;
        QList<bool> sucessos = c.sucessos;
        _executor.responder = [&](const PedidoFerramenta& x) {
            // Past the end of the list value() gives false, so an unplanned extra call would fail
            // rather than crash the test.
            return resultado(x, sucessos.value(i++), "falhou");
        };
        for (int r = 0; r < c.rodadasComChamada; ++r)
            _t->rodadas << comChamadas({p});
        const Saida s = rodar(entrada());
        ASSERT_FALSE(s.erro) << c.nome;
        EXPECT_EQ(_executor.recebidos.size(), c.execucoes) << c.nome;
        const QList<LlmEvent> acoes = s.doTipo("acao");
        ASSERT_EQ(acoes.size(), c.rodadasComChamada) << c.nome;
        const RespostaFerramenta& ultima = *acoes.last().resposta;
        // Fewer executions than requested rounds means that the last one was refused: 2 of 3 in
        // the first case, 4 of 4 in the second.
        const bool recusada = c.execucoes < c.rodadasComChamada;
        EXPECT_EQ(
            ultima.saida.startsWith(u"ERRO: esta mesma chamada de ler_arquivo ja falhou duas vezes. Nao a "
                                    u"repita com os mesmos argumentos."),
            recusada)
            << c.nome;
        if (recusada) {
            EXPECT_EQ(ultima.rotulo, "Repetição bloqueada: ler_arquivo");
            EXPECT_FALSE(ultima.ok);
            // The refusal keeps the id of the call, so the model can still match the answer to its
            // request.
            EXPECT_EQ(ultima.id, "c");
        }
    }
}

// Both lines reduce to the same approach key, comando:eslint, although their arguments differ, so
// the check for identical calls would not link them. The first failure passes unchanged; from the
// second in a row the warning is appended to the real output, which stays readable in front of it.
TEST_F(LacoTest, FailuresOfOneProgramThroughOtherWrappersCarryTheApproachNote) {
    const auto npx = chamada("1", "rodar_comando", Json{{"comando", "npx -y eslint ."}});
    const auto bash = chamada("2", "rodar_comando", Json{{"comando", "bash -lc 'eslint src'"}});
    _executor.responder = [](const PedidoFerramenta& x) { return resultado(x, false, "exit 2"); };
    _t->rodadas = {comChamadas({npx}), comChamadas({bash})};
    const Saida s = rodar(entrada());
    ASSERT_FALSE(s.erro);
    const QList<LlmEvent> acoes = s.doTipo("acao");
    ASSERT_EQ(acoes.size(), 2);
    EXPECT_EQ(acoes[0].resposta->saida, "exit 2");
    EXPECT_EQ(
        acoes[1].resposta->saida,
        "exit 2\n[ATENÇÃO: esta mesma abordagem já falhou 2 vezes seguidas. NÃO tente de novo com outra "
        "variação do mesmo comando. Mude de estratégia (outra ferramenta, outro caminho) ou explique a "
        "limitação à pessoa e encerre a resposta.]");
    // The model sees the note in the next request too.
    EXPECT_TRUE(_t->pedidos[2].historico.last().respostas[0].saida.contains(u"[ATENÇÃO:"));
}

// An ordinary exception from the executor becomes a failed result with its message, and the turn
// goes on to a normal end. An unconfirmed checkpoint is different: it leaves the loop as the same
// exception type, with no result event and no further request to the model.
TEST_F(LacoTest, ExecutorFailuresBecomeFailedResultsExceptAnUnconfirmedCheckpoint) {
    const auto p = chamada("x", "escrever_arquivo", Json{{"caminho", "a.txt"}});
    _executor.responder = [](const PedidoFerramenta&) -> RespostaFerramenta {
        throw LlmException("disco cheio");
    };
    _t->rodadas = {comChamadas({p})};
    Saida s = rodar(entrada());
    ASSERT_FALSE(s.erro);
    const RespostaFerramenta r = *s.doTipo("acao")[0].resposta;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.saida, "Erro ao executar escrever_arquivo: disco cheio");
    EXPECT_EQ(r.rotulo, "Falhou: escrever_arquivo");
    EXPECT_EQ(s.tipos().last(), "done");

    _t = std::make_shared<Roteirizado>();
    _executor.responder = [](const PedidoFerramenta&) -> RespostaFerramenta {
        throw CheckpointRuntimeIncompleto(QStringLiteral("task_drain_timeout"));
    };
    _t->rodadas = {comChamadas({p})};
    s = rodar(entrada());
    ASSERT_TRUE(s.erro);
    EXPECT_THROW(std::rethrow_exception(s.erro), CheckpointRuntimeIncompleto);
    EXPECT_EQ(s.tipos(), (QStringList{"ferramentas"}));
    EXPECT_EQ(_t->pedidos.size(), 1);
}

TEST_F(LacoTest, ZeroRoundsSendsTheFirstCallsToAFinalAuditWithoutTools) {
    const auto p = chamada("a", "ler_arquivo");
    _t->rodadas = {comChamadas({p}), comTexto("Nada foi feito ainda.")};
    EntradaDoLaco e = entrada();
    // With no rounds allowed the first request is still made, with tools. The calls it returns are
    // neither run nor announced, and a second request without tools asks for a closing answer.
    e.maxVoltas = 0;
    const Saida s = rodar(std::move(e));
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(s.tipos(), (QStringList{"reasoning", "delta", "done"}));
    EXPECT_EQ(s.eventos[0].raciocinio, "\n🔎 Conferindo o que foi concluído antes de encerrar…\n");
    EXPECT_TRUE(_executor.recebidos.isEmpty());
    ASSERT_EQ(_t->pedidos.size(), 2);
    EXPECT_FALSE(_t->pedidos[0].ferramentas.isEmpty());
    EXPECT_TRUE(_t->pedidos[1].ferramentas.isEmpty());
    // The given history and one recovery note; the unrun calls are not in it.
    ASSERT_EQ(_t->pedidos[1].historico.size(), 2);
    EXPECT_TRUE(ultimaNota(1).contains(u"- nenhuma ferramenta terminou ainda"));
    EXPECT_TRUE(ultimaNota(1).contains(u"somente porque o ciclo atingiu o teto seguro;"));
}

// The audit request offers no tools, yet the model may still answer with calls. The loop does not
// run them or ask again; it writes a fixed closing text itself, and both requests count in
// lumora_rodadas.
TEST_F(LacoTest, NewCallsInTheFinalAuditEndTheTurnUnrun) {
    const auto p = chamada("a", "ler_arquivo");
    _t->rodadas = {comChamadas({p}), comChamadas({p})};
    EntradaDoLaco e = entrada();
    e.maxVoltas = 0;
    const Saida s = rodar(std::move(e));
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(s.tipos(), (QStringList{"reasoning", "delta", "done"}));
    EXPECT_EQ(s.eventos[1].text,
              "Não consegui concluir mesmo depois de revisar as falhas automaticamente. O que deu certo foi "
              "preservado; confira abaixo o que ainda ficou pendente.");
    EXPECT_EQ(json::texto(s.usoFinal()), R"({"lumora_rodadas":2})");
    EXPECT_TRUE(_executor.recebidos.isEmpty());
}

TEST_F(LacoTest, RoundsWithoutProgressLeadToTheFinalAudit) {
    // Reading the same file to the same text is no progress after the first time.
    const auto p = chamada("a", "ler_arquivo", Json{{"caminho", "x"}});
    // With a limit of one, the first round is new, the second repeats it and uses up the
    // allowance, and the calls of the third are not run. The fourth scripted reply therefore
    // answers the audit, which is request 3 counted from zero.
    _t->rodadas = {comChamadas({p}), comChamadas({p}), comChamadas({p}), comTexto("Resumo.")};
    EntradaDoLaco e = entrada();
    e.maxSemProgresso = 1;
    const Saida s = rodar(std::move(e));
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(_executor.recebidos.size(), 2); // the first round progressed, the second did not
    EXPECT_EQ(s.doTipo("reasoning").size(), 1);
    EXPECT_TRUE(ultimaNota(3).contains(u"repetiu as mesmas ferramentas sem resultado novo"));

    // With the check off the same rounds all run.
    _t = std::make_shared<Roteirizado>();
    _executor = Executor{};
    _t->rodadas = {comChamadas({p}), comChamadas({p}), comChamadas({p}), comTexto("Resumo.")};
    e = entrada();
    e.maxSemProgresso = 0;
    ASSERT_FALSE(rodar(std::move(e)).erro);
    EXPECT_EQ(_executor.recebidos.size(), 3);
}

// Writing and then running a file in the temporary folder are both let through. After that pair
// the next request carries a note that redirects the model, and a further call on the same folder
// is refused without reaching the executor, whatever tool it uses.
TEST_F(LacoTest, TemporaryValidatorsAreRedirectedThenRefused) {
    const auto escreve = chamada("1", "escrever_arquivo", Json{{"caminho", ".lumora/tmp/check.js"}});
    const auto roda = chamada("2", "rodar_comando", Json{{"comando", "node .lumora/tmp/check.js"}});
    const auto edita = chamada("3", "editar_arquivo", Json{{"caminho", ".lumora/tmp/check.js"}});
    _t->rodadas = {comChamadas({escreve}), comChamadas({roda}), comChamadas({edita}), comTexto("Feito.")};
    const Saida s = rodar(entrada());
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(_executor.recebidos.size(), 2);
    EXPECT_TRUE(
        ultimaNota(2).startsWith(uR"(<lumora_contexto_interno tipo="redirecionar_validacao_temporaria">)"));
    const RespostaFerramenta recusada = *s.doTipo("acao")[2].resposta;
    EXPECT_FALSE(recusada.ok);
    EXPECT_TRUE(recusada.saida.startsWith(u"ERRO: a verificacao temporaria entrou em repeticao"));
    EXPECT_EQ(recusada.rotulo, "Validação temporária interrompida");
}

TEST_F(LacoTest, ATruncatedAnswerIsRetriedOnceAfterCompaction) {
    OutMessage antigo = mensagem("tool", {});
    // The old result sits before the person's last message and has 20,000 characters, so
    // compaction applies to it: down to 4,096, a saving of 15,904, the figure in the final usage.
    antigo.respostas << resultado(chamada("v", "ler_arquivo"), true, QString(20000, u'r'));
    EntradaDoLaco e = entrada();
    e.historico = {mensagem("user", "primeiro"), antigo, mensagem("user", "corrija o bug")};
    const QString marcador = "[Conversation History  Truncated]";
    _t->rodadas = {comTexto(marcador), comTexto("Corrigido.")};
    // Passed as a copy because the same entry is used again below with another transport.
    Saida s = rodar(e);
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(s.tipos(), (QStringList{"delta", "retirar_texto", "reasoning", "delta", "done"}));
    // The marker had already been streamed, so the loop takes back exactly its length before it
    // retries.
    EXPECT_EQ(s.eventos[1].retirar, marcador.size());
    EXPECT_EQ(s.eventos[2].raciocinio, "\n🔄 Revendo o que falhou e continuando automaticamente…\n");
    EXPECT_EQ(_t->pedidos[1].historico[1].respostas[0].saida.size(), 4096);
    EXPECT_EQ(json::texto(s.usoFinal()),
              R"({"lumora_rodadas":2,"lumora_recuperacoes_truncamento":1,"lumora_resultados_compactados":1,)"
              R"("lumora_caracteres_compactados":15904})");

    _t = std::make_shared<Roteirizado>();
    // A second marker in the same turn gets no further retry, even in other words. Its text is
    // taken back too, and the turn fails with an exception instead of a done event.
    _t->rodadas = {comTexto(marcador), comTexto("[context history truncated]")};
    e.transport = _t;
    s = rodar(e);
    EXPECT_EQ(s.textoDoErro(), "resposta vazia");
    EXPECT_EQ(s.tipos(), (QStringList{"delta", "retirar_texto", "reasoning", "delta", "retirar_texto"}));
}

// With exigeAcao set, an answer that announces work without calling a tool is taken back and the
// model is pushed once by an internal note. If the next answer brings no call either, it is taken
// back as well, and a fixed text asks the person to continue. The outcome is the same whether or
// not the transport accepts tools.
TEST_F(LacoTest, AnAnnouncedActionIsPushedOnceThenTheTurnWaits) {
    for (const bool comFerramentas : {true, false}) {
        _t = std::make_shared<Roteirizado>();
        _t->aceitaFerramentas = comFerramentas;
        _t->rodadas = {comTexto("Vou corrigir o arquivo agora."), comTexto("Certo, farei isso.")};
        EntradaDoLaco e = entrada();
        e.exigeAcao = true;
        const Saida s = rodar(std::move(e));
        ASSERT_FALSE(s.erro) << comFerramentas;
        EXPECT_EQ(s.tipos(),
                  (QStringList{"delta", "retirar_texto", "delta", "retirar_texto", "delta", "done"}))
            << comFerramentas;
        EXPECT_EQ(s.eventos[4].text,
                  "O modelo parou sem executar. Toque em Continuar para tentar novamente.");
        const Json u = s.usoFinal();
        // This mark sets a turn that waits for the person apart from one that finished, since both
        // end in a normal done.
        EXPECT_EQ(u.value("lumora_aguardando_acao", false), true);
        EXPECT_EQ(u.value("lumora_rodadas", 0), 2);
        ASSERT_EQ(_t->pedidos.size(), 2);
        const QList<OutMessage>& h = _t->pedidos[1].historico;
        ASSERT_EQ(h.size(), 3);
        EXPECT_EQ(h[1].role, "assistant");
        // The text taken back from the person stays in the model's history, so that the note after
        // it has something to refer to.
        EXPECT_EQ(h[1].content, "Vou corrigir o arquivo agora.");
        EXPECT_TRUE(h[2].content.startsWith(uR"(<lumora_contexto_interno tipo="executar_acao_anunciada">)"));
        EXPECT_EQ(_t->pedidos[0].ferramentas.isEmpty(), !comFerramentas);
    }
}

// The audit here reports open points each time, so only the limit ends the loop. Three answers are
// audited; the first two are taken back and return to the model with the list, and the third is
// accepted although points remain. With the tool round that makes four requests.
TEST_F(LacoTest, TheCompletionAuditSendsTheModelBackAtMostTwice) {
    const auto p = chamada("a", "escrever_arquivo", Json{{"caminho", "a.txt"}});
    _t->rodadas = {comChamadas({p}), comTexto("Terminei."), comTexto("Terminei mesmo."),
                   comTexto("Agora sim.")};
    int auditorias = 0;
    EntradaDoLaco e = entrada();
    e.auditar = [&](const QList<RespostaFerramenta>& resultados) {
        ++auditorias;
        // The audit sees the results of the whole turn: one tool ran, so there is one result in
        // all three audits.
        EXPECT_EQ(resultados.size(), 1);
        return QStringList{"rodar os testes", "conferir o diff"};
    };
    const Saida s = rodar(std::move(e));
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(auditorias, 3);
    EXPECT_EQ(s.doTipo("reasoning").size(), 2);
    EXPECT_EQ(s.doTipo("reasoning")[0].raciocinio, "\n🔎 Conferindo se a tarefa realmente terminou…\n");
    EXPECT_EQ(s.doTipo("retirar_texto").size(), 2);
    EXPECT_EQ(s.tipos().last(), "done");
    EXPECT_EQ(_t->pedidos.size(), 4);
    EXPECT_TRUE(ultimaNota(2).contains(u"A tarefa ainda não pode ser concluída. Resolva estas pendências "
                                       u"usando as ferramentas disponíveis:\n- "
                                       u"rodar os testes\n- conferir o diff\nDepois confira novamente o "
                                       u"resultado. Não diga que terminou antes "
                                       u"disso."));
}

TEST_F(LacoTest, AnErrorEventEndsTheTurnWithoutDone) {
    for (const bool comFerramentas : {true, false}) {
        _t = std::make_shared<Roteirizado>();
        _t->aceitaFerramentas = comFerramentas;
        Roteirizado::Rodada r;
        // The delta after the error must not reach the listener: the loop stops at the error
        // event, adds no done and throws nothing.
        r.eventos = {LlmEvent::delta("meio"), LlmEvent::error("o runtime caiu"), LlmEvent::delta("depois")};
        _t->rodadas = {r};
        const Saida s = rodar(entrada());
        ASSERT_FALSE(s.erro);
        EXPECT_EQ(s.tipos(), (QStringList{"delta", "error"})) << comFerramentas;
    }
}

TEST_F(LacoTest, HistoryAndSystemAreRedactedForEachRequestOnly) {
    const auto p = chamada("a", "ler_arquivo");
    _t->rodadas = {comChamadas({p}), comTexto("ok")};
    EntradaDoLaco e = entrada();
    e.historico = {mensagem("user", "minha senha é hunter2")};
    e.system = "chave sk-123";
    e.redigirHistorico = [](const QList<OutMessage>& h) {
        QList<OutMessage> r = h;
        for (OutMessage& m : r)
            m.content.replace("hunter2", "[SEGREDO]");
        return r;
    };
    // The copy is needed because replace changes the string it is called on, and t is constant.
    e.redigirSistema = [](const QString& t) { return QString(t).replace("sk-123", "[SEGREDO]"); };
    ASSERT_FALSE(rodar(std::move(e)).erro);
    // The second request is checked as well, so text already replaced in the first round must not
    // come back once the history has grown.
    for (const auto& pedido : std::as_const(_t->pedidos)) {
        EXPECT_EQ(pedido.historico[0].content, "minha senha é [SEGREDO]");
        EXPECT_EQ(*pedido.system, "chave [SEGREDO]");
    }
}

TEST_F(LacoTest, PlainPathPassesCutAnswersAndNeedsTheTransportsDone) {
    _t->aceitaFerramentas = false;
    Roteirizado::Rodada cortada;
    // The final true marks the answer as cut; the plain path hands the mark on and still adds its
    // round count and context size to the usage.
    cortada.eventos = {LlmEvent::delta("metade"), LlmEvent::done(lerJson(R"({"prompt_tokens":5})"), true)};
    _t->rodadas = {cortada};
    Saida s = rodar(entrada());
    ASSERT_FALSE(s.erro);
    EXPECT_EQ(s.tipos(), (QStringList{"delta", "done"}));
    EXPECT_TRUE(s.eventos.last().cortada);
    EXPECT_EQ(json::texto(s.usoFinal()),
              R"({"prompt_tokens":5,"lumora_context_tokens":5,"lumora_rodadas":1})");
    // Without a plain-path time limit the request keeps the turn's own handle.
    EXPECT_EQ(_t->pedidos[0].cancelamento, _turno);

    _t = std::make_shared<Roteirizado>();
    _t->aceitaFerramentas = false;
    Roteirizado::Rodada semDone;
    semDone.eventos = {LlmEvent::delta("oi")};
    _t->rodadas = {semDone};
    s = rodar(entrada());
    // A stream that ends without done gets none added by the loop, so the listener sees the text
    // and then the end.
    EXPECT_EQ(s.tipos(), (QStringList{"delta"}));

    // A transport without tools is given none even when the turn has some.
    _t = std::make_shared<Roteirizado>();
    _t->aceitaFerramentas = false;
    _t->rodadas = {comTexto("[conversation history truncated]"),
                   comTexto("[conversation history truncated]")};
    s = rodar(entrada());
    EXPECT_FALSE(s.erro);
    // On this path a second truncated answer ends in an error event, whereas with tools the same
    // text arrives as an exception.
    EXPECT_EQ(s.tipos(),
              (QStringList{"delta", "retirar_texto", "reasoning", "delta", "retirar_texto", "error"}));
    EXPECT_EQ(*s.eventos.last().erro, "resposta vazia");
    EXPECT_TRUE(_t->pedidos[0].ferramentas.isEmpty());
}

// --- Time budget ------------------------------------------------------------

TEST_F(LacoTest, TooLittleTimeForAnotherRoundGivesAClosingReport) {
    // A 100-second cycle: the first round takes 30 s; 70 s are left, under the
    // 100-second floor of such a cycle, so the next request is the final audit.
    const auto p = chamada("a", "ler_arquivo");
    Roteirizado::Rodada r1 = comChamadas({p});
    r1.custoMs = 30'000;
    _t->rodadas = {r1, comTexto("Concluí a leitura.")};
    // The floor applies before a new round of actions, not to the closing request, so the audit
    // may still use the remaining 70 seconds.
    EntradaDoLaco e = entrada();
    e.duracaoDoCicloMs = 100'000;
    const Saida s = rodar(std::move(e));
    ASSERT_FALSE(s.erro) << s.textoDoErro().toStdString();
    EXPECT_EQ(s.tipos(), (QStringList{"ferramentas", "acao", "reasoning", "delta", "done"}));
    EXPECT_TRUE(_t->pedidos[1].ferramentas.isEmpty());
    EXPECT_TRUE(ultimaNota(1).contains(
        u"somente porque o ciclo não tem tempo suficiente para outra rodada de ações;"));
    EXPECT_TRUE(ultimaNota(1).contains(u"- SUCESSO ler_arquivo: ok a"));
}

// The budget of 100 seconds is part of a 480-second cycle and lies below the floor, so the turn
// fails before any request is sent. Its error type, checkpoint_tempo, and its recognised message
// mark it as a time limit rather than a model failure. With a 60-second cycle the same budget
// covers it all and the turn runs.
TEST_F(LacoTest, AMissionBudgetBelowTheFloorStartsNoRound) {
    EntradaDoLaco e = entrada();
    e.duracaoDoCicloMs = 480'000;
    e.orcamentoDaMissaoMs = 100'000;
    const Saida s = rodar(std::move(e));
    ASSERT_TRUE(s.erro);
    try {
        std::rethrow_exception(s.erro);
    } catch (const LlmException& x) {
        EXPECT_TRUE(
            x.mensagem.startsWith(u"verificacao_pendente: o ciclo de ferramentas não iniciou outra rodada"));
        EXPECT_TRUE(orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(x.mensagem));
        EXPECT_EQ(x.tipo, QStringLiteral("checkpoint_tempo"));
    }
    EXPECT_TRUE(_t->pedidos.isEmpty());

    // Shorter than the floor but the whole cycle: the first round starts.
    e = entrada();
    e.duracaoDoCicloMs = 60'000;
    e.orcamentoDaMissaoMs = 100'000;
    EXPECT_FALSE(rodar(std::move(e)).erro);
}

TEST_F(LacoTest, TheCycleLimitAbortsTheRequestInFlight) {
    Roteirizado::Rodada pendurada;
    pendurada.eventos = {LlmEvent::delta("pensando")};
    pendurada.pendurar = true;
    _t->rodadas = {pendurada};
    EntradaDoLaco e = entrada();
    e.duracaoDoCicloMs = 480'000;
    // Started without being awaited, so that the test can move the clock while the request hangs.
    auto tarefa = consumir(chatComFerramentas(std::move(e)));
    // The request must be in flight first; moving the clock earlier would spend the cycle before
    // there was anything to abort.
    ASSERT_TRUE(apoio::girarAte([&] { return !_t->pedidos.isEmpty(); }));
    _relogio->avancar(479'999);
    EXPECT_EQ(_t->abortados, 0);
    _relogio->avancar(1);
    // Waiting runs the event loop, which the hanging round needs in order to notice its
    // cancellation and count itself.
    const Saida s = apoio::aguardar(std::move(tarefa));
    EXPECT_EQ(_t->abortados, 1);
    // The transport itself throws a cancellation error, but what comes out is the message about
    // the cycle limit with its 480 seconds, so a timeout does not look like a network failure.
    EXPECT_TRUE(s.textoDoErro().startsWith(
        u"fallback_ferramentas_esgotadas: o ciclo de ferramentas atingiu o limite seguro de tempo; Teto "
        u"configurado: 480 segundo(s) por ciclo. "));
    EXPECT_EQ(s.tipos(), (QStringList{"delta"}));
    // The limit cancels the request's own handle, not the turn's, which stays usable.
    EXPECT_FALSE(_turno->cancelado());
}

// Cancelling goes downwards: the turn's handle reaches the handle of the request under it, and the
// hanging round ends. Here the transport's own error comes out unchanged, since no time limit was
// reached.
TEST_F(LacoTest, CancellingTheTurnAbortsTheRoundsRequest) {
    Roteirizado::Rodada pendurada;
    pendurada.pendurar = true;
    _t->rodadas = {pendurada};
    auto tarefa = consumir(chatComFerramentas(entrada()));
    ASSERT_TRUE(apoio::girarAte([&] { return !_t->pedidos.isEmpty(); }));
    _turno->cancelar();
    const Saida s = apoio::aguardar(std::move(tarefa));
    EXPECT_EQ(_t->abortados, 1);
    EXPECT_EQ(s.textoDoErro(), "Operation canceled (127.0.0.1)");
}

} // namespace
