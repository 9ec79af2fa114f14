// Delegated workers end to end: a delegation runs a real turn in its hidden child
// conversation against the loopback model stand-in and concludes its task from the last
// answer; the refusals of a delegation; a person's stop over a late end; the team
// executor and the automations' hooks the boot installs.

#include "apoio/agentes_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/repositorio_git.h"
#include "apoio/servidor_simulado.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/git/git_paralelo.h"
#include "core/isolamento/isolamento_git.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "equipe/coordenador_equipes.h"
#include "llm/perfis_agente.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;
using models::EstadoTarefa;

namespace {

// One streamed chat-completions answer holding `texto`.
Roteiro respostaComTexto(const char* texto) {
    // The answer is one event that carries both the text and finish_reason "stop", followed by the
    // "[DONE]" marker that closes a chat-completions stream. Assigning the text through the parsed
    // object lets the JSON library do the escaping, so quotes or accents in `texto` cannot break
    // the event.
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})");
    c["choices"][0]["delta"]["content"] = texto;
    return Roteiro::eventos({json::bytes(c), "[DONE]"});
}

// Keeps the order in which the events were recorded, so comparing the result with a QStringList
// checks their sequence and number as well as their presence.
QStringList tiposDosEventos(const Tarefa& t) {
    QStringList tipos;
    for (const EventoTarefa& e : t.eventos)
        tipos << e.tipo;
    return tipos;
}

// Builds a task record by hand, with no turn behind it. The owner (donoLocal) and the child
// conversation id stay unset; a test whose outcome depends on either one sets it itself.
Tarefa trabalhadorRodando(const QString& id, const QString& conversa) {
    Tarefa t;
    t.id = id;
    t.conversaId = conversa;
    t.tipo = models::TipoTarefa::agente;
    t.estado = EstadoTarefa::rodando;
    return t;
}

// Fixture for the worker tests. It combines the real tasks service, conversation store and chat
// transport with one scripted loopback server per test. A test scripts an answer, starts a worker,
// moves the manual clock until the worker's follower has gone, and then reads the task and its
// child conversation.
class Trabalhadores : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        // The coordinator keeps its teams in a file that outlasts a single test, so it is deleted
        // here; otherwise a team saved by an earlier test could still be there.
        QFile::remove(servicos::coordenadorEquipes().arquivoParaTeste());
        partes_da_raiz::refazerAutomacoes();
        refazerPerfisAgenteDaRaiz();
        // The real chat-completions transport against the loopback stand-in.
        registry::substituirParaTeste(nullptr);
        // Provider "p1" is pointed at the loopback server with the "/v1" suffix, so its requests
        // arrive at "/v1/chat/completions", the path the tests script and count.
        ProviderProfile real = perfil(u"p1"_s);
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
        // Each reported end of a task is appended to `terminadas`, so a test can check how many
        // times the callback ran and not just that it did. The lambda holds `this`, so it must not
        // be called once the fixture is gone.
        objetosDaRaiz().definirFimDasTarefas([this](const Tarefa& t) { terminadas << t; });
        aguardar(estado().trabalhadores().instalarGanchosDeTarefas());
    }
    void TearDown() override {
        partes_da_raiz::refazerAutomacoes();
        TurnoDoDono::TearDown();
        partes_da_raiz::refazerTarefas();
    }

    // The delegating conversation "pai", stored.
    Conversation pai(const QString& id = u"pai"_s) {
        Conversation c = nova(id);
        c.model = u"modelo-a"_s;
        // The spaces around the prompt are there to be trimmed: the child's composed system prompt
        // is expected to start directly with "Responda".
        c.systemPrompt = u"  Responda em português.  "_s;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    // Moves the manual clock by `ms`, at most once per real millisecond: a git run or a request
    // under way takes real time, and a clock moved on every turn of a waiting loop (which spins
    // as fast as the machine allows when nothing is pending) passes the deadline it runs under
    // on the same clock before it ends.
    struct PassosDoRelogio {
        PassosDoRelogio() { real.start(); }
        void avancar(qint64 ms) {
            // elapsed() counts whole milliseconds and `ultimo` starts at -1, so the first call, at
            // 0, already moves the clock. Calls at 0, 0 and 1 move it twice. With steps of 60, ten
            // real milliseconds can move the manual clock by at most 11 x 60 = 660 ms, however
            // fast the loop spins.
            const qint64 agora = real.elapsed();
            if (agora <= ultimo) return;
            ultimo = agora;
            relogio::RelogioManual::atual()->avancar(ms);
        }
        QElapsedTimer real;
        qint64 ultimo = -1;
    };
    // Lets the worker's follower poll (its steps run on the manual clock) until the task ends.
    Tarefa ateTerminar(const QString& id) {
        bool terminou = false;
        PassosDoRelogio passos;
        EXPECT_TRUE(apoio::girarAte([&] {
            // The clock moves in small steps while a turn is in flight: it talks to the loopback
            // stand-in, whose request deadline runs on the same clock.
            passos.avancar(estado().sessoesDoTurno().conversaOcupada(id) ? 5 : 60);
            const auto t = servicos::tarefas().porId(id);
            // Two things must hold: the state has left `rodando` and the follower has let go of
            // the task. Checking the state alone could return while the follower is still
            // finishing its work. A paused task also passes this test, so callers that need a real
            // conclusion check the state themselves.
            terminou =
                t && t->estado != EstadoTarefa::rodando && !estado().trabalhadores().trabalhadoresAcompanhados().contains(id);
            return terminou;
        })) << "the worker never concluded";
        // An id the service does not know gives an empty Tarefa instead of a crash, and the
        // caller's own expectations then report the mismatch.
        return servicos::tarefas().porId(id).value_or(Tarefa{});
    }
    // The refusal text of a delegation; "<sem erro>" when it started.
    QString recusa(const QString& conversa, const QString& titulo = {}, OpcoesDoTrabalhador opcoes = {}) {
        try {
            // The instruction is fixed because the refusals tested here do not depend on it. Only
            // ErroDeEstado counts as a refusal; an exception of another type leaves this helper
            // and fails the test.
            aguardar(servicos::tarefas().iniciarTrabalhador(conversa, u"faça"_s, titulo, opcoes));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"<sem erro>"_s;
    }

    // Runs a control of the tasks service to its answer, letting the clock move meanwhile.
    bool controlar(const QString& id, std::function<QCoro::Task<bool>()> controle) {
        // The slot is shared because the detached coroutine may still write to it after this
        // function has given up waiting. The optional separates "no answer yet" from an answer of
        // false.
        auto resposta = std::make_shared<std::optional<bool>>();
        // The control and the slot are passed as parameters instead of captures: a coroutine
        // copies its parameters into its own frame, while captures live in the lambda object, a
        // temporary that is gone after this statement. With captures, the code after the first
        // suspension would read destroyed memory.
        assincrono::soltar([](std::function<QCoro::Task<bool>()> c, std::shared_ptr<std::optional<bool>> r)
                               -> QCoro::Task<> { *r = co_await c(); }(std::move(controle), resposta),
                           u"[teste] "_s);
        PassosDoRelogio passos;
        EXPECT_TRUE(apoio::girarAte([&] {
            // The clock stands still while the conversation has a turn in flight, so the request
            // does not run past its deadline or get its held answer released by this loop. Once
            // the turn is over, steps of 20 ms let whatever waits on the clock proceed.
            if (!estado().sessoesDoTurno().conversaOcupada(id)) passos.avancar(20);
            return resposta->has_value();
        })) << "the control never answered";
        return resposta->value_or(false);
    }
    // Starts a worker whose first answer is held until the clock moves, and waits until its
    // turn is generating.
    Tarefa trabalhadorEmPleno() {
        // Asked to continue it answers at once; its first answer waits for the clock.
        servidor.roteirizar("POST", u"/v1/chat/completions"_s, [](const apoio::PedidoGravado& pedido) {
            // The script chooses by the content of the request and not by its order. The message
            // that resumes a paused worker begins with "Continue exatamente", so the second turn
            // is recognised however many requests came before it.
            if (pedido.corpo.contains("Continue exatamente")) return respostaComTexto("continuei");
            Roteiro presa = respostaComTexto("primeira");
            // The response headers are held for 100 ms of the manual clock. The wait below does
            // not move that clock, so the turn is still generating when the test gets the task
            // back and can be paused or stopped in the middle.
            presa.segurarCabecaMs = 100;
            return presa;
        });
        const Tarefa t = aguardar(servicos::tarefas().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
        EXPECT_TRUE(apoio::girarAte([&] { return estado().sessoesDoTurno().conversaGerando(t.id); }));
        return t;
    }
    static QString estadoDaFilha(const QString& id) {
        const auto c = aguardar(servicos::db().getConversation(id));
        // The fallback text matches none of the states the tests expect, so a missing child shows
        // up as a readable mismatch instead of a dereferenced empty optional.
        return c ? c->estadoSegundoPlano : u"<sem conversa>"_s;
    }

    apoio::ServidorSimulado servidor;
    QList<Tarefa> terminadas;
};

TEST_F(Trabalhadores, AWorkerRunsItsTurnInAHiddenChildConversationAndEndsWithTheAnswer) {
    pai();
    // The padding around the scripted answer shows that the task's output is trimmed: it is
    // expected below as "Contei 12 arquivos." The instruction, title and scope are padded for the
    // same reason.
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("  Contei 12 arquivos.  "));

    OpcoesDoTrabalhador opcoes;
    opcoes.escopo = u" src/ "_s;
    opcoes.orcamentoTokens = 4000;
    const Tarefa inicial = aguardar(servicos::tarefas().iniciarTrabalhador(
        u"pai"_s, u"  conte os arquivos  "_s, u" Contagem "_s, opcoes));
    // Ordinary workers get ids that start with "a", while tasks with a parallel work area start
    // with "p", as the queue test checks.
    EXPECT_TRUE(inicial.id.startsWith(u'a'));
    EXPECT_EQ(inicial.estado, EstadoTarefa::rodando);
    EXPECT_EQ(inicial.titulo, u"Contagem"_s);
    EXPECT_EQ(inicial.comando, u"conte os arquivos"_s);
    EXPECT_EQ(inicial.escopo, u"src/"_s);
    EXPECT_EQ(inicial.donoLocal, servicos::store().chaveDoDonoDasTarefas());
    ASSERT_TRUE(inicial.ferramentasHerdadas) << "the snapshot hook gave the parent's tools";

    const Tarefa t = ateTerminar(inicial.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    EXPECT_EQ(t.saida, u"Contei 12 arquivos."_s);
    // The child conversation has the same id as its task. That is why these tests use the task id
    // to read the child's messages, its stored state and whether its turn is busy.
    EXPECT_EQ(t.conversaFilhaId, t.id);
    EXPECT_EQ(t.modelo, u"modelo-a"_s);
    EXPECT_TRUE(t.fim.has_value());
    // A plain successful run leaves exactly three events. The delegation event has the given title
    // as its detail and the start event has the model that was used.
    EXPECT_EQ(tiposDosEventos(t), (QStringList{u"delegacao"_s, u"inicio"_s, u"conclusao"_s}));
    EXPECT_EQ(t.eventos[0].detalhe, u"Contagem"_s);
    EXPECT_EQ(t.eventos[1].detalhe, u"modelo-a"_s);
    EXPECT_EQ(t.nivelIsolamento, u"conversa técnica isolada"_s);
    EXPECT_EQ(t.alvoIsolamento, u"pai"_s);
    ASSERT_EQ(terminadas.size(), 1) << "the task-end callback ran once for the owner's task";
    EXPECT_EQ(terminadas[0].id, t.id);

    const auto filha = aguardar(servicos::db().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_TRUE(filha->segundoPlano);
    EXPECT_EQ(filha->conversaPaiId, u"pai"_s);
    EXPECT_EQ(filha->estadoSegundoPlano, u"concluida"_s);
    EXPECT_EQ(filha->title, u"Contagem"_s);
    // The child is kept on this device: it is marked as a background conversation that belongs to
    // "pai" and is left out of sync.
    EXPECT_FALSE(filha->sincroniza);
    // The prompt is made of four parts joined by blank lines: the parent's trimmed prompt, the
    // fixed worker instructions, the scope, and the budget. The comparison covers the whole text,
    // so a change in wording, order or spacing of a part fails here.
    EXPECT_EQ(
        filha->systemPrompt,
        u"Responda em português.\n\n"
        u"Você é um trabalhador interno em segundo plano, delegado pela conversa principal. Execute "
        u"somente a instrução recebida, usando as mesmas ferramentas, permissões, projeto e conectores "
        u"dela. Não crie outros trabalhadores. Antes de concluir, confira o resultado e responda com um "
        u"resumo objetivo, evidências/testes e qualquer bloqueio real. A pessoa acompanha e pode orientar "
        u"ou cancelar pelo painel Tarefas.\n\n"
        u"Escopo obrigatório desta delegação: src/\n\n"
        u"Orçamento máximo desta delegação: 4000 tokens. Ao alcançar o limite, pare no próximo checkpoint "
        u"seguro e relate o que falta."_s);

    const QList<Message> mensagens = aguardar(estado().trabalhadores().mensagensDoTrabalhador(t));
    // The child holds just the instruction, trimmed and stored as the user message, and the
    // completed answer. A third message would mean that an extra turn had run.
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[0].role, u"user"_s);
    EXPECT_EQ(mensagens[0].text(), u"conte os arquivos"_s);
    EXPECT_EQ(mensagens[1].status, u"completed"_s);

    // The model got the worker's instruction under the composed system prompt.
    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_EQ(pedidos.size(), 1);
    const QString corpo = QString::fromUtf8(pedidos[0].corpo);
    EXPECT_TRUE(corpo.contains(u"Escopo obrigatório desta delegação: src/"_s)) << corpo.toStdString();
    EXPECT_TRUE(corpo.contains(u"conte os arquivos"_s));
    EXPECT_TRUE(estado().trabalhadores().trabalhadoresAcompanhados().isEmpty());
    // The child never shows in the person's list.
    for (const Conversation& c : estado().lista().conversas())
        EXPECT_NE(c.id, t.id);
}

TEST_F(Trabalhadores, AFailedAnswerEndsTheTaskFailedWithItsError) {
    pai();
    // The provider answers with HTTP 400 and an error body. The turn therefore ends in an error,
    // and the follower has to turn that into a failed task, a failure event and a failed child
    // conversation.
    servidor.roteirizar("POST", u"/v1/chat/completions"_s,
                        Roteiro::json(400, R"({"error":{"message":"modelo recusou o pedido"}})"));

    const Tarefa inicial = aguardar(servicos::tarefas().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    // With no title given, the task shows a default one, but the delegation event keeps an empty
    // detail: the default is not recorded as if someone had chosen it.
    EXPECT_EQ(inicial.titulo, u"Trabalho delegado"_s);
    EXPECT_EQ(inicial.eventos[0].detalhe, QString());
    const Tarefa t = ateTerminar(inicial.id);

    EXPECT_EQ(t.estado, EstadoTarefa::falhou);
    EXPECT_TRUE(t.saida.startsWith(u"Falha: "_s)) << t.saida.toStdString();
    EXPECT_EQ(t.eventos.last().tipo, u"falha"_s);
    EXPECT_EQ(t.eventos.last().rotulo, u"Trabalho falhou"_s);
    const auto filha = aguardar(servicos::db().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_EQ(filha->estadoSegundoPlano, u"falhou"_s);
}

TEST_F(Trabalhadores, FailuresOfTheBackgroundRunConcludeTheTaskFailedWithTheirText) {
    struct Caso {
        const char* nome;
        std::function<void(Conversation&)> preparar;
        QString perfilFixo; // provider id of a fixed engine, when given
        QString texto;
    };
    // In both cases the delegation itself is accepted and returns a task. The problem is met later
    // by the background run, so it must appear as a failed task and not as an exception from
    // iniciarTrabalhador.
    const QList<Caso> casos = {
        {"the delegating conversation is in ZU mode",
         [](Conversation& c) { c.zu = true; },
         {},
         u"A ZU usa o ciclo próprio da VPS e não abre trabalhadores locais."_s},
        {"the fixed engine's provider is no longer configured", [](Conversation&) {}, u"sumido"_s,
         u"O provedor fixado no perfil \"modelo-x\" não está mais configurado neste aparelho."_s},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        // The counter gives each case its own parent ("pai-1", "pai-2"), so the settings and tasks
        // of one case do not reach the next.
        Conversation c = nova(u"pai-"_s + QString::number(++n));
        caso.preparar(c);
        aguardar(servicos::db().upsertConversation(c));
        OpcoesDoTrabalhador opcoes;
        if (!caso.perfilFixo.isEmpty()) {
            opcoes.provedorId = caso.perfilFixo;
            // A provider and model given without a profile produce a profile named after the
            // model, which is why the expected text of this case mentions "modelo-x".
            opcoes.modelo = u"modelo-x"_s;
        }
        const Tarefa inicial = aguardar(servicos::tarefas().iniciarTrabalhador(c.id, u"faça"_s, {}, opcoes));
        const Tarefa t = ateTerminar(inicial.id);
        EXPECT_EQ(t.estado, EstadoTarefa::falhou) << caso.nome;
        // Only the end of the output is compared, since a failed task puts its own text before the
        // reason, as with the "Falha: " prefix in the test above.
        EXPECT_TRUE(t.saida.endsWith(caso.texto)) << caso.nome << ": " << t.saida.toStdString();
        // Both failures come before the child conversation is stored, so the failed task exists
        // with no conversation behind it. The check after the loop adds that no request reached
        // the model either.
        EXPECT_FALSE(aguardar(servicos::db().getConversation(inicial.id)))
            << caso.nome << ": no child written";
    }
    EXPECT_TRUE(servidor.pedidosEm(u"/v1/chat/completions"_s).isEmpty());
}

TEST_F(Trabalhadores, ADelegationIsRefusedWithItsTextAndAddsNoTask) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        QString conversa;
        QString perfil;
        QString texto;
    };
    // Seeds `quantos` running workers. The prefix keeps the ids of two lists apart when they are
    // joined: x0 to x3 and y0 to y3 give eight distinct tasks.
    auto rodando = [](const QString& conversa, int quantos, const QString& prefixo) {
        QList<Tarefa> lista;
        for (int i = 0; i < quantos; ++i)
            lista << trabalhadorRodando(prefixo + QString::number(i), conversa);
        return lista;
    };
    const QList<Caso> casos = {
        {"no worker executor installed",
         [] { objetosDaRaiz().definirAgentesDasTarefas(nullptr); },
         u"pai"_s,
         {},
         u"O executor de agentes ainda não foi inicializado."_s},
        {"four workers already run in this conversation",
         [&] { servicos::tarefas().definirParaTeste(rodando(u"pai"_s, 4, u"x"_s)); },
         u"pai"_s,
         {},
         u"Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele um deles antes de delegar outro."_s},
        {"eight workers run on this device, none in this conversation",
         [&] {
             // Four workers in each of two other conversations make eight on the device and none
             // in "pai". The limit per conversation is not reached, so the refusal can come only
             // from the device limit.
             servicos::tarefas().definirParaTeste(rodando(u"c1"_s, 4, u"x"_s) + rodando(u"c2"_s, 4, u"y"_s));
         },
         u"pai"_s,
         {},
         u"O Lumora já tem 8 trabalhadores rodando neste aparelho. Aguarde ou cancele um deles antes de "
         u"delegar "
         u"outro."_s},
        {"the delegating conversation is gone",
         [] {},
         u"sumiu"_s,
         {},
         u"A conversa que delegou este trabalho não existe mais."_s},
        {"the named profile does not exist", [] {}, u"pai"_s, u" revisor "_s,
         u"O perfil de agente \"revisor\" não existe ou não se aplica ao projeto desta conversa."_s},
        {"another account signs in while the snapshot is taken",
         [] {
             // The installed executor is read before the test one is requested, so the two hooks
             // can forward to the real behaviour. Read afterwards, the pointer might already be
             // the test executor, and forwarding would call itself.
             AgentesDasTarefas* original = objetosDaRaiz().agentes();
             apoio::AgentesDeTeste& agentes = apoio::agentesDeTeste();
             agentes.aoExecutar = [original](Tarefa t) { return original->executar(std::move(t)); };
             agentes.aoFotografar = [original](QString id) -> QCoro::Task<FotografiaDelegacao> {
                 // The account changes while the start is suspended waiting for the snapshot. When
                 // the snapshot returns, the account is no longer the one the start began with,
                 // and the task must be refused instead of being filed under the new one.
                 co_await servicos::store().setContaLocal(u"outra"_s);
                 co_return co_await original->fotografar(id);
             };
         },
         u"pai"_s,
         {},
         u"A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual."_s},
    };
    pai();
    for (const Caso& caso : casos) {
        // Each case starts from no tasks, account "eu" and freshly installed hooks, because
        // earlier cases seed tasks, remove the executor or switch the account. The case's own
        // setup must run after these three steps, or they would undo it.
        servicos::tarefas().definirParaTeste({});
        aguardar(servicos::store().setContaLocal(u"eu"_s));
        aguardar(estado().trabalhadores().instalarGanchosDeTarefas());
        caso.preparar();
        // Counted after the setup, because two of the cases seed running workers of their own. The
        // refusal must leave that number as it was.
        const qsizetype antes = servicos::tarefas().tudo().size();
        OpcoesDoTrabalhador opcoes;
        opcoes.perfil = caso.perfil;
        EXPECT_EQ(recusa(caso.conversa, {}, opcoes), caso.texto) << caso.nome;
        EXPECT_EQ(servicos::tarefas().tudo().size(), antes) << caso.nome;
    }
}

TEST_F(Trabalhadores, OnlyRunningWorkersCountTowardsTheLimits) {
    pai();
    // Three running workers of this conversation, plus ended and command tasks that do not count.
    QList<Tarefa> lista;
    // Three running workers leave room for exactly one more. If the stopped task or the command
    // task counted, the total would already be four or five and the delegation below would be
    // refused.
    for (int i = 0; i < 3; ++i)
        lista << trabalhadorRodando(u"r"_s + QString::number(i), u"pai"_s);
    Tarefa parada = trabalhadorRodando(u"parada"_s, u"pai"_s);
    parada.estado = EstadoTarefa::parada;
    Tarefa comando = trabalhadorRodando(u"cmd"_s, u"pai"_s);
    comando.tipo = models::TipoTarefa::comando;
    lista << parada << comando;
    servicos::tarefas().definirParaTeste(lista);
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("ok"));

    const Tarefa quarta = aguardar(servicos::tarefas().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    EXPECT_EQ(
        recusa(u"pai"_s),
        u"Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele um deles antes de delegar outro."_s);
    // The fourth worker is taken to its end so that its turn and its follower are not left running
    // when the fixture is torn down.
    ateTerminar(quarta.id);
}

TEST_F(Trabalhadores, AFixedEngineWithoutAProfileIsTheAutomationEngine) {
    pai();
    ProviderProfile segundo = perfil(u"p2"_s, u"modelo-b"_s);
    segundo.baseUrl = servidor.url() + u"/v1"_s;
    acrescentarPerfis({segundo});
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("feito"));

    OpcoesDoTrabalhador opcoes;
    // The padded ids show that the provider and the model are trimmed before they are looked up;
    // untrimmed, " p2 " would match no configured provider.
    opcoes.provedorId = u" p2 "_s;
    opcoes.modelo = u" modelo-b "_s;
    const Tarefa inicial = aguardar(servicos::tarefas().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}, opcoes));
    // With an engine but no named profile, the task gets a made-up profile: a fixed id, the model
    // as its name, colour 0, AGENTS.md injection on and no restriction on tools. The child then
    // runs on p2 with modelo-b, although the parent uses modelo-a.
    ASSERT_TRUE(inicial.perfilAgente);
    EXPECT_EQ(inicial.perfilAgente->id, u"motor-da-automacao"_s);
    EXPECT_EQ(inicial.perfilAgente->nome, u"modelo-b"_s);
    EXPECT_EQ(inicial.perfilAgente->cor, 0);
    EXPECT_TRUE(inicial.perfilAgente->injetarAgentsMd);
    EXPECT_FALSE(inicial.perfilAgente->ferramentasPermitidas);

    const Tarefa t = ateTerminar(inicial.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    const auto filha = aguardar(servicos::db().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_EQ(filha->providerId, u"p2"_s);
    EXPECT_EQ(filha->model, u"modelo-b"_s);
    EXPECT_TRUE(filha->systemPrompt.contains(u"Perfil de agente aplicado: modelo-b."_s));
}

TEST_F(Trabalhadores, APersonsStopOrPauseWinsOverALaterDifferentEnd) {
    struct Caso {
        EstadoTarefa antes;
        EstadoTarefa novo;
        EstadoTarefa depois;
        bool registra; // an event is added and the callback runs
    };
    // Each row gives the state before, the end being reported, the state expected after, and
    // whether the end is recorded. An end that contradicts a stop or a pause changes nothing: no
    // output, no event, no callback. An end that agrees with the stop (parada to parada) is still
    // recorded, so the late output is kept.
    const QList<Caso> casos = {
        {EstadoTarefa::parada, EstadoTarefa::terminou, EstadoTarefa::parada, false},
        {EstadoTarefa::pausada, EstadoTarefa::falhou, EstadoTarefa::pausada, false},
        {EstadoTarefa::parada, EstadoTarefa::parada, EstadoTarefa::parada, true},
        {EstadoTarefa::rodando, EstadoTarefa::parada, EstadoTarefa::parada, true},
    };
    for (const Caso& caso : casos) {
        Tarefa t = trabalhadorRodando(u"w"_s, u"pai"_s);
        t.estado = caso.antes;
        // The task must belong to the current account, because the end callback that `terminadas`
        // counts runs for the owner's tasks.
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        servicos::tarefas().definirParaTeste({t});
        terminadas.clear();
        aguardar(servicos::tarefas().concluirAgente(t, caso.novo, u"tarde"_s));
        const Tarefa depois = *servicos::tarefas().porId(u"w"_s);
        const QString nome = models::nomeDe(caso.antes) + u" -> "_s + models::nomeDe(caso.novo);
        EXPECT_EQ(depois.estado, caso.depois) << nome.toStdString();
        EXPECT_EQ(depois.saida, caso.registra ? u"tarde"_s : QString()) << nome.toStdString();
        EXPECT_EQ(depois.eventos.size(), caso.registra ? 1 : 0) << nome.toStdString();
        EXPECT_EQ(terminadas.size(), caso.registra ? 1 : 0) << nome.toStdString();
        // Both recorded rows end in `parada`, so one label serves for both.
        if (caso.registra) EXPECT_EQ(depois.eventos[0].rotulo, u"Trabalho cancelado"_s) << nome.toStdString();
    }
}

TEST_F(Trabalhadores, APausedWorkerIsNotConcludedAndResumesFromItsCheckpoint) {
    pai();
    const Tarefa t = trabalhadorEmPleno();

    // The pause arrives while the answer is still held back, so it has to interrupt a live turn.
    // The task and its child must both read as paused, and the follower must leave without
    // recording a conclusion.
    EXPECT_TRUE(controlar(t.id, [&] { return servicos::tarefas().pausar(t.id); }));
    Tarefa pausada = *servicos::tarefas().porId(t.id);
    EXPECT_EQ(pausada.estado, EstadoTarefa::pausada);
    EXPECT_EQ(tiposDosEventos(pausada), (QStringList{u"delegacao"_s, u"inicio"_s, u"pausa"_s}));
    EXPECT_EQ(estadoDaFilha(t.id), u"pausada"_s);
    EXPECT_FALSE(estado().trabalhadores().trabalhadoresAcompanhados().contains(t.id)) << "its follower left without concluding";
    EXPECT_TRUE(terminadas.isEmpty());
    // Pausing twice does nothing.
    EXPECT_FALSE(aguardar(servicos::tarefas().pausar(t.id)));

    EXPECT_TRUE(controlar(t.id, [&] { return servicos::tarefas().retomar(t.id); }));
    const Tarefa fim = ateTerminar(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    // The output is the answer of the resumed turn alone: "primeira", the held answer that was
    // interrupted, must not appear in it.
    EXPECT_EQ(fim.saida, u"continuei"_s);
    EXPECT_EQ(tiposDosEventos(fim),
              (QStringList{u"delegacao"_s, u"inicio"_s, u"pausa"_s, u"retomada"_s, u"conclusao"_s}));
    EXPECT_EQ(estadoDaFilha(t.id), u"concluida"_s);
    QStringList pedidos;
    // Collects the user messages to show that resuming adds one fixed prompt to the same child
    // conversation. The original instruction is neither repeated nor replaced.
    for (const Message& m : mensagensDe(t.id))
        if (m.role == u"user") pedidos << m.text();
    EXPECT_EQ(pedidos,
              (QStringList{u"faça"_s, u"Continue exatamente do último checkpoint confirmado. Não repita "
                                      u"ações já concluídas; verifique o estado atual antes de alterar "
                                      u"algo."_s}));
}

TEST_F(Trabalhadores, GuidanceRunsAnEndedWorkerAgainAndIsKeptInItsOutput) {
    pai();
    servidor.roteirizarEmSequencia("POST", u"/v1/chat/completions"_s,
                                   {respostaComTexto("primeira"), respostaComTexto("segunda")});
    const Tarefa t = aguardar(servicos::tarefas().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    ASSERT_EQ(ateTerminar(t.id).estado, EstadoTarefa::terminou);

    // Blank guidance and guidance for an unknown task both answer false. The first conclusion must
    // stay as it was, because the exact output and event list are compared below.
    EXPECT_FALSE(aguardar(servicos::tarefas().orientar(t.id, u"   "_s)));
    EXPECT_FALSE(aguardar(servicos::tarefas().orientar(u"outra"_s, u"siga"_s)));
    EXPECT_TRUE(controlar(t.id, [&] { return servicos::tarefas().orientar(t.id, u"  agora as pastas "_s); }));
    const Tarefa fim = ateTerminar(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    // The new answer is added to the earlier output instead of replacing it: "primeira", a blank
    // line, the marker with the trimmed guidance, a line break, then "segunda".
    EXPECT_EQ(fim.saida, u"primeira\n\n[orientação] agora as pastas\nsegunda"_s);
    // Guidance leaves its own event and a second conclusion but no second "inicio", so the list
    // has five entries. The end callback runs once for each conclusion, hence the count of 2
    // below.
    EXPECT_EQ(tiposDosEventos(fim),
              (QStringList{u"delegacao"_s, u"inicio"_s, u"conclusao"_s, u"orientacao"_s, u"conclusao"_s}));
    EXPECT_EQ(terminadas.size(), 2);

    // A stopped worker takes no guidance.
    Tarefa parada = fim;
    // The finished task is put back by hand as stopped. Where guidance brought a finished worker
    // back to work, here it must answer false and leave the state at `parada`.
    parada.estado = EstadoTarefa::parada;
    servicos::tarefas().definirParaTeste({parada});
    EXPECT_FALSE(aguardar(servicos::tarefas().orientar(t.id, u"siga"_s)));
    EXPECT_EQ(servicos::tarefas().porId(t.id)->estado, EstadoTarefa::parada);
}

TEST_F(Trabalhadores, StoppingARunningWorkerCancelsItsAnswer) {
    pai();
    const Tarefa t = trabalhadorEmPleno();

    // The stop is wrapped because `controlar` waits for a bool. The return type has to be written
    // out, since it cannot be deduced for a lambda that is a coroutine.
    ASSERT_TRUE(controlar(t.id, [&]() -> QCoro::Task<bool> {
        co_await servicos::tarefas().parar(t.id);
        co_return true;
    }));
    // The task can read as stopped before its turn has wound down. Waiting for both the follower
    // and the turn means that the stored answer has reached its final status before it is checked
    // below.
    ate([&] {
        return !estado().trabalhadores().trabalhadoresAcompanhados().contains(t.id) &&
               !estado().sessoesDoTurno().conversaOcupada(t.id);
    });
    const Tarefa fim = *servicos::tarefas().porId(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::parada);
    EXPECT_TRUE(fim.saida.endsWith(u"\n[agente cancelado por você]\n"_s)) << fim.saida.toStdString();
    EXPECT_EQ(fim.eventos.last().tipo, u"cancelamento"_s);
    EXPECT_EQ(fim.eventos.last().rotulo, u"Trabalho cancelado pela pessoa"_s);
    EXPECT_EQ(estadoDaFilha(t.id), u"cancelada"_s);
    const auto resposta = assistente(t.id);
    // The interrupted answer stays in the child conversation, marked as cancelled, instead of
    // being deleted.
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, u"cancelled"_s);
}

TEST_F(Trabalhadores, TheTeamExecutorStartsAFrontAsAWorkerWithItsJoinedScope) {
    pai();
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("frente pronta"));
    // Everything is blocked first and the agents permission opened afterwards; in the other order
    // the block would close it again. This leaves one allowed entry and denied ones beside it, so
    // the inherited copy can be checked for both values.
    aguardar(servicos::permissoes().bloquearTudo(Zona{}));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    CoordenadorEquipes& co = servicos::coordenadorEquipes();
    // The fronts differ on purpose: "api" has a budget, two owned paths and no profile, while "ui"
    // has a budget of 0 and names the profile "revisor", which does not exist.
    const PlanoEquipeAgentes plano(
        u"pai"_s,
        {FrenteAgente({}, u"api"_s, 5000, {u"src/api"_s, u"docs/api.md"_s}, {}, u"API nova"_s),
         FrenteAgente({}, u"ui"_s, 0, {u"src/ui"_s}, u"revisor"_s, u"Tela"_s)},
        u"eq1"_s);
    aguardar(co.adicionar(plano));
    // The second front names a profile that does not exist: its start fails and is reported.
    try {
        // One front that cannot start does not undo the others. The call ends in an error that
        // names the missing profile, yet "api" has been started and is checked next.
        aguardar(co.iniciarProntas(u"eq1"_s));
        ADD_FAILURE() << "the refused front was not reported";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().contains(u"\"revisor\" não existe"_s)) << e.mensagem().toStdString();
    }
    // The coordinator notes the id of the task it started on the front itself, which is how a
    // front is traced to its worker.
    const auto frenteGuardada = servicos::tarefas().porId(co.porId(u"eq1"_s)->porId(u"api"_s)->tarefaId);
    ASSERT_TRUE(frenteGuardada);
    const Tarefa frente = *frenteGuardada;
    EXPECT_EQ(frente.conversaId, u"pai"_s);
    EXPECT_EQ(frente.titulo, u"API nova"_s);
    // The owned paths become one scope text, joined with a comma and a space. The same text must
    // then reach the child's system prompt.
    EXPECT_EQ(frente.escopo, u"src/api, docs/api.md"_s);
    EXPECT_EQ(frente.orcamentoTokens, 5000);
    EXPECT_EQ(frente.permissoesHerdadas.value(u"agentes"_s), u"permitir"_s);
    EXPECT_EQ(frente.permissoesHerdadas.value(u"terminal_local"_s), u"negar"_s);
    // The snapshot lists 12 permissions, denied ones included, and not just those that are
    // allowed.
    EXPECT_EQ(frente.permissoesHerdadas.size(), 12);
    EXPECT_EQ(co.porId(u"eq1"_s)->porId(u"api"_s)->estado, EstadoFrenteAgente::rodando);

    const Tarefa t = ateTerminar(frente.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    const auto filha = aguardar(servicos::db().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_TRUE(filha->systemPrompt.contains(u"Escopo obrigatório desta delegação: src/api, docs/api.md"_s));
    EXPECT_TRUE(filha->systemPrompt.contains(u"Orçamento máximo desta delegação: 5000 tokens."_s));
}

TEST_F(Trabalhadores, AutomationsRunOnlyAfterTheBootAndWhenTheirCompanionLetsThem) {
    pai();
    // Two companions are registered: "s1" is active in "pai" and "s2" is paused in "dormindo". No
    // "s9" is registered, which gives the last row of the table a companion that is not here.
    estado().sinapses().registrarParaTeste(Zerudad{u"s1"_s, {}, {}, u"ativa"_s}, u"pai"_s);
    estado().sinapses().registrarParaTeste(Zerudad{u"s2"_s, {}, {}, u"pausada"_s}, u"dormindo"_s);
    apoio::ContaDeSyncDeTeste conta(u"conta-1"_s);
    auto automacao = [](const char* sinapse, const char* conversa) {
        Automacao a;
        a.id = u"auto"_s;
        a.sinapseId = QString::fromUtf8(sinapse);
        a.conversaId = QString::fromUtf8(conversa);
        return a;
    };
    struct Caso {
        const char* nome;
        bool bootTerminou;
        Automacao automacao;
        bool pode;
    };
    const QList<Caso> casos = {
        {"before the boot opened the conversations", false, automacao("", "pai"), false},
        {"a plain automation after the boot", true, automacao("", "pai"), true},
        {"a companion's routine whose companion is here", true, automacao("s1", "pai"), true},
        {"a companion's routine whose companion is paused", true, automacao("s2", "dormindo"), false},
        {"a companion's routine whose companion is not here", true, automacao("s9", "outra"), false},
    };
    AgentesDasAutomacoes* const agentes = objetosDaRaiz().agentesDasAutomacoes();
    for (const Caso& caso : casos) {
        // The flag is set for each row, so the outcome does not depend on the order of the table.
        // While it is false, even a plain automation must be held back.
        estado().trabalhadores().definirAutomacoesPodemRodar(caso.bootTerminou);
        ASSERT_TRUE(agentes);
        EXPECT_EQ(agentes->permiteExecutar(caso.automacao), caso.pode) << caso.nome;
    }
    // Signed out, no companion's routine runs; a plain automation still does.
    conta.conta.reset();
    EXPECT_FALSE(agentes->permiteExecutar(automacao("s1", "pai")));
    EXPECT_TRUE(agentes->permiteExecutar(automacao("", "pai")));
}

// A run asked for from another device is confirmed by the person even with background agents
// allowed, and shows what it will send; a refusal, or a door set to refuse, answers no.
TEST_F(Trabalhadores, ARemoteRunAsksThePersonWhateverTheAgentsLevel) {
    AgentesDasAutomacoes* const agentes = objetosDaRaiz().agentesDasAutomacoes();
    ASSERT_TRUE(agentes);
    Automacao a;
    a.id = u"auto"_s;
    a.titulo = u"Relatório"_s;
    a.instrucao = u"envie o relatório <b>já</b>"_s;
    QStringList pedidos;
    bool resposta = true;
    // Stands in for the person: it records the text of each question and answers with `resposta`.
    // That variable is captured by reference, so changing it later changes the next answer.
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade c, PedidoDeAutorizacao p) -> QCoro::Task<bool> {
        EXPECT_EQ(c, Capacidade::agentes);
        pedidos << p.pedido;
        co_return resposta;
    };
    // Checked first because it gives the test its meaning: the permission is already `permitir`,
    // so the question asked below comes from the run being remote and not from the permission
    // level.
    ASSERT_EQ(servicos::permissoes().de(Zona{}, Capacidade::agentes), Permissao::permitir);
    EXPECT_TRUE(aguardar(agentes->confirmarPedidoRemoto(a)));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].contains(u"Relatório"_s));
    // The instruction is shown with its "<b>" tags as plain characters, so the person reads
    // exactly what would be sent.
    EXPECT_TRUE(pedidos[0].contains(u"envie o relatório <b>já</b>"_s));
    resposta = false;
    EXPECT_FALSE(aguardar(agentes->confirmarPedidoRemoto(a)));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::negar));
    resposta = true;
    // `resposta` is true again here, so the false answer can come only from the denied permission.
    // The count stays at 2 after three calls because this one never reaches the person.
    EXPECT_FALSE(aguardar(agentes->confirmarPedidoRemoto(a)));
    EXPECT_EQ(pedidos.size(), 2) << "a door set to refuse asks nothing";
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    // The hook outlives this test but refers to its local variables, so it must be cleared before
    // they go out of scope.
    apoio::pedidosDeTeste().autorizacao = nullptr;
}

TEST_F(Trabalhadores, AnAutomationStartsAWorkerWithItsInstructionAndFixedEngine) {
    pai();
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("rotina feita"));
    Automacao a;
    a.id = u"diaria"_s;
    a.titulo = u"Resumo diário"_s;
    a.instrucao = u"resuma o dia"_s;
    a.conversaId = u"pai"_s;
    a.provedorId = u"p1"_s;
    a.modelo = u"modelo-a"_s;

    // Starting an automation returns the id of its task, and the worker then runs like a delegated
    // one. The title and the instruction come from the automation, and its fixed provider and
    // model give the same made-up profile as a fixed engine without a profile.
    const QString id = aguardar(estado().trabalhadores().iniciarAutomacao(a));
    const auto inicial = servicos::tarefas().porId(id);
    ASSERT_TRUE(inicial);
    EXPECT_EQ(inicial->titulo, u"Resumo diário"_s);
    EXPECT_EQ(inicial->comando, u"resuma o dia"_s);
    ASSERT_TRUE(inicial->perfilAgente);
    EXPECT_EQ(inicial->perfilAgente->id, u"motor-da-automacao"_s);
    // An automation's worker inherits no permission snapshot, unlike a team front, whose task
    // holds 12 entries.
    EXPECT_TRUE(inicial->permissoesHerdadas.isEmpty());
    EXPECT_EQ(ateTerminar(id).saida, u"rotina feita"_s);
}

} // namespace

namespace {

// A stored worker conversation of "pai" with its first prompt and, when given, its last answer.
void conversaDeTrabalhador(const QString& id, const QString& estadoDeFundo, const QString& resposta = {}) {
    // Stores what a worker leaves in the database, with no entry in the tasks service, so a test
    // can check what a load rebuilds from conversations alone. The prompt is padded with spaces to
    // show that the rebuilt command is trimmed.
    Conversation c(id, u"Trabalho "_s + id, u"p1"_s, u"modelo-a"_s, 100, 200, QString());
    c.segundoPlano = true;
    c.conversaPaiId = u"pai"_s;
    c.estadoSegundoPlano = estadoDeFundo;
    apoio::aguardar(servicos::db().upsertConversation(c));
    Message pedido(id + u"-u"_s, id, u"user"_s, {ContentPart::text(u" faça "_s + id + u" "_s)}, 110, 110);
    apoio::aguardar(servicos::db().upsertMessage(pedido));
    // With no answer given, the conversation holds its prompt alone, like a worker interrupted
    // before it replied.
    if (resposta.isEmpty()) return;
    Message fim(id + u"-a"_s, id, u"assistant"_s, {ContentPart::text(resposta)}, 120, 190);
    fim.status = u"completed"_s;
    // Differs from the conversation's "modelo-a" so the restart test can tell that the rebuilt
    // task takes its model from the last answer.
    fim.model = u"modelo-da-resposta"_s;
    apoio::aguardar(servicos::db().upsertMessage(fim));
}

const Json kAreaGuardada = Json::parse(
    R"({"id":"x1","origem":"/tmp/origem","caminho":"/tmp/areas/x1","branch":"lumora/x-1","branch_base":"main",)"
    R"("commit_base":"0123456789abcdef0123456789abcdef01234567"})");

} // namespace

TEST_F(Trabalhadores, ARestartRebuildsEveryWorkerFromItsConversationAndKeepsNothingRunning) {
    pai();
    conversaDeTrabalhador(u"w-rodando"_s, u"rodando"_s, u"metade"_s);
    conversaDeTrabalhador(u"w-pausado"_s, u"pausada"_s);
    conversaDeTrabalhador(u"w-pronto"_s, u"concluida"_s, u"  tudo feito  "_s);
    const QString dono = servicos::store().chaveDoDonoDasTarefas();
    // The record disagrees with its conversation on purpose: it says "rodando" while the
    // conversation says "pausada". It also holds a budget, a scope and an event that the
    // conversation does not have, and a `remota` flag that must not survive the load.
    Json pausado = Json{{"id", "w-pausado"}, {"tipo", "agente"}, {"estado", "rodando"}, {"orcamento_tokens", 500},
                        {"escopo", "src/"}, {"remota", true}, {"eventos", Json::array({{{"tipo", "delegacao"}}})}};
    // A parallel task that was still waiting for a slot, so it has a work area but no child
    // conversation. The catalogue is the only place that knows it.
    Json paralela = Json{{"id", "px1"},           {"tipo", "agente"},      {"estado", "pausada"},
                         {"aguardando_vaga", true}, {"dono_local", json::utf8(dono)}, {"area_paralela", kAreaGuardada},
                         {"conversa_id", "pai"}};
    Json orfa = Json{{"id", "a-orfa"}, {"tipo", "agente"}, {"estado", "rodando"}};
    QFile arquivo(Tarefas::pastaDasTarefas() + u"/agents.json"_s);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(json::bytes(Json{{"versao", 1}, {"tarefas", Json::array({pausado, paralela, orfa})}}));
    // Closing the file writes out what is still buffered; the load that follows opens it by its
    // own path and would otherwise find it incomplete.
    arquivo.close();

    aguardar(servicos::tarefas().carregarAgentes());

    // Looks the task up again at each call, so the same helper shows the new state after the
    // second load further down.
    auto tarefa = [](const QString& id) { return servicos::tarefas().porId(id); };
    ASSERT_TRUE(tarefa(u"w-rodando"_s));
    // No turn survives a restart, so a worker stored as running becomes a stopped task, and its
    // conversation is rewritten as interrupted. The partial answer "metade" is kept as its output.
    EXPECT_EQ(tarefa(u"w-rodando"_s)->estado, EstadoTarefa::parada);
    EXPECT_EQ(estadoDaFilha(u"w-rodando"_s), u"interrompida"_s) << "nothing runs it any more";
    EXPECT_EQ(tarefa(u"w-rodando"_s)->comando, u"faça w-rodando"_s);
    EXPECT_EQ(tarefa(u"w-rodando"_s)->saida, u"metade"_s);
    EXPECT_EQ(tarefa(u"w-rodando"_s)->conversaId, u"pai"_s);
    EXPECT_EQ(tarefa(u"w-rodando"_s)->modelo, u"modelo-da-resposta"_s);
    EXPECT_EQ(tarefa(u"w-rodando"_s)->nivelIsolamento, u"conversa isolada"_s);

    ASSERT_TRUE(tarefa(u"w-pausado"_s));
    // The two sources are merged: the conversation decides the state, while the budget, the scope
    // and the events come from the catalogue record.
    EXPECT_EQ(tarefa(u"w-pausado"_s)->estado, EstadoTarefa::pausada) << "the conversation's state wins";
    EXPECT_EQ(tarefa(u"w-pausado"_s)->orcamentoTokens, 500) << "kept from the stored record";
    EXPECT_EQ(tarefa(u"w-pausado"_s)->escopo, u"src/"_s);
    EXPECT_EQ(tarefa(u"w-pausado"_s)->eventos.size(), 1);
    EXPECT_EQ(tarefa(u"w-pronto"_s)->estado, EstadoTarefa::terminou);
    EXPECT_EQ(tarefa(u"w-pronto"_s)->saida, u"tudo feito"_s);

    ASSERT_TRUE(tarefa(u"px1"_s)) << "a parallel task that never started is kept";
    EXPECT_EQ(tarefa(u"px1"_s)->estado, EstadoTarefa::pausada);
    EXPECT_FALSE(tarefa(u"px1"_s)->aguardandoVaga) << "a person re-queues it by resuming it";
    EXPECT_TRUE(servicos::tarefas().filaParalelaDaConta().isEmpty());
    EXPECT_FALSE(tarefa(u"a-orfa"_s)) << "a worker without conversation or area is dropped";
    for (const Tarefa& t : servicos::tarefas().tudo())
        EXPECT_FALSE(t.remota) << t.id.toStdString() << ": workers never run over SSH";

    // A damaged catalogue still rebuilds the workers from their conversations.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // This is valid JSON, but "tarefas" is a number where a list is expected. The load must not
    // fail on it.
    arquivo.write("{\"tarefas\": 3}");
    arquivo.close();
    aguardar(servicos::tarefas().carregarAgentes());
    EXPECT_TRUE(tarefa(u"w-pausado"_s));
    // The budget was kept in the catalogue alone, so it falls back to 0 once that cannot be used.
    // "px1" disappears for the same reason: no conversation exists to rebuild it from.
    EXPECT_EQ(tarefa(u"w-pausado"_s)->orcamentoTokens, 0);
    EXPECT_FALSE(tarefa(u"px1"_s));
}

TEST_F(Trabalhadores, ABudgetReachedPausesTheRunningWorkerOnce) {
    Tarefa t = trabalhadorRodando(u"w"_s, u"pai"_s);
    // Usage is reported by conversation, so the seeded task needs its child id for the tokens to
    // be matched to it.
    t.conversaFilhaId = u"w"_s;
    t.orcamentoTokens = 10'000;
    t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    Tarefa semOrcamento = trabalhadorRodando(u"livre"_s, u"pai"_s);
    semOrcamento.conversaFilhaId = u"livre"_s;
    semOrcamento.donoLocal = t.donoLocal;
    servicos::tarefas().definirParaTeste({t, semOrcamento});
    int pausas = 0;
    // Replaces the executor's pause with a counter, since no turn runs here. Returning true
    // reports that the pause succeeded.
    apoio::agentesDeTeste().aoPausar = [&pausas](Tarefa) -> QCoro::Task<bool> {
        ++pausas;
        co_return true;
    };
    auto orcamentos = [](const QString& id) {
        QList<EventoTarefa> l;
        const std::optional<Tarefa> tarefa = servicos::tarefas().porId(id);
        if (!tarefa) return l;
        for (const EventoTarefa& e : tarefa->eventos)
            if (e.tipo == u"orcamento") l << e;
        return l;
    };
    auto usar = [](const QString& conversa, qint64 tokens) {
        return aguardar(servicos::tarefas().registrarUsoAgente(conversa, tokens));
    };

    // 6,000 of 10,000 stays below the budget. The next 5,000 make 11,000, which crosses it: the
    // call answers true, the worker is paused, and one event records "11000/10000".
    EXPECT_FALSE(usar(u"w"_s, 6'000));
    EXPECT_EQ(servicos::tarefas().porId(u"w"_s)->estado, EstadoTarefa::rodando);
    EXPECT_TRUE(usar(u"w"_s, 5'000));
    ASSERT_EQ(orcamentos(u"w"_s).size(), 1);
    EXPECT_EQ(orcamentos(u"w"_s)[0].rotulo, u"Orçamento de tokens atingido"_s);
    EXPECT_EQ(orcamentos(u"w"_s)[0].detalhe, u"11000/10000"_s);
    EXPECT_EQ(servicos::tarefas().porId(u"w"_s)->estado, EstadoTarefa::pausada);
    EXPECT_EQ(pausas, 1);
    // Over budget it answers true again, but the paused worker gets no second event.
    EXPECT_TRUE(usar(u"w"_s, 10));
    EXPECT_EQ(orcamentos(u"w"_s).size(), 1);
    // Tokens are still added while the worker is paused: 11,000 + 10 = 11,010.
    EXPECT_EQ(servicos::tarefas().porId(u"w"_s)->tokensUsados, 11'010);

    EXPECT_FALSE(usar(u"livre"_s, 1'000'000)) << "a budget of 0 never pauses";
    EXPECT_EQ(servicos::tarefas().porId(u"livre"_s)->estado, EstadoTarefa::rodando);
    // An unknown conversation answers false. So does a use of 0 tokens, even for "w", which is
    // already over its budget.
    EXPECT_FALSE(usar(u"ninguem"_s, 5));
    EXPECT_FALSE(usar(u"w"_s, 0));
    EXPECT_EQ(pausas, 1);
}

namespace {

// A real repository and the parallel work areas made from it.
class TarefasParalelas : public Trabalhadores {
protected:
    void SetUp() override {
        Trabalhadores::SetUp();
        // The canonical path is used because a temporary folder can sit behind a symbolic link,
        // while git reports resolved paths. Without this, the same folder could compare as
        // different.
        repo = QFileInfo(pasta.path()).canonicalFilePath() + u"/repo"_s;
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/areas"_s;
        apoio::criarRepositorio(repo);
        // Git refuses to commit without a name and an email. They are set in the repository
        // itself, so the tests do not depend on the machine's own configuration, and its worktrees
        // share them.
        apoio::git(repo, {u"config"_s, u"user.name"_s, u"Teste"_s});
        apoio::git(repo, {u"config"_s, u"user.email"_s, u"teste@exemplo.invalid"_s});
        // Eight slots, so a conversation's own limit of four is what holds a task back.
        aguardar(servicos::store().setMaxTarefasLongasSimultaneas(8));
        ASSERT_EQ(servicos::tarefas().limiteParalelas(), 8);
    }
    // Waits until the queue started the task. The clock stands still meanwhile: the start checks
    // the task's work area with real git runs whose limits of time run on this clock, and a clock
    // moved past them would end those runs however briefly they really took.
    void ateSairDaFila(const QString& id) {
        EXPECT_TRUE(apoio::girarAte([&] {
            const auto t = servicos::tarefas().porId(id);
            return t && !t->aguardandoVaga;
        })) << "the queue never started " << id.toStdString();
    }
    void registrarProjeto() {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = repo;
        // The project is registered as belonging to this device, because a parallel task needs a
        // project that is local.
        p.dono = Projetos::esteAparelho();
        servicos::projetos().registrar(p);
    }
    AreaGitParalela area(const QString& titulo) {
        return aguardar(GitParalelo().criar([] {}, titulo, repo, raiz, {}));
    }
    Tarefa paralela(const QString& conversa, const QString& titulo) {
        OpcoesDoTrabalhador opcoes;
        // The work area is what turns a delegation into a parallel task: it is queued instead of
        // being refused when the conversation is full. No scope is given here, so the instruction
        // itself becomes the scope, as the queue test sees in the child's prompt.
        opcoes.areaParalela = area(titulo);
        return aguardar(servicos::tarefas().iniciarTrabalhador(conversa, u"faça "_s + titulo, titulo, opcoes));
    }
    QStringList idsDaFila() const {
        QStringList ids;
        for (const Tarefa& t : servicos::tarefas().filaParalelaDaConta())
            ids << t.id;
        return ids;
    }

    QTemporaryDir pasta;
    QString repo, raiz;
};

} // namespace

TEST_F(TarefasParalelas, TheQueueIsStrictlyFirstInFirstOutAndStartsRealWorkersInTheirAreas) {
    // A parallel worker's turn runs only in a conversation of the area's own project.
    registrarProjeto();
    // Both conversations get the project "app". The two waiting tasks then differ in their
    // conversation: A already has four running workers and B has none.
    for (const QString& id : {u"A"_s, u"B"_s}) {
        Conversation c = pai(id);
        c.projeto = u"app"_s;
        aguardar(servicos::db().upsertConversation(c));
    }
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("feito na area"));
    QList<Tarefa> rodando;
    for (int i = 0; i < 4; ++i) {
        Tarefa t = trabalhadorRodando(u"r"_s + QString::number(i), u"A"_s);
        // The seeded workers belong to the current account. One of them is concluded later, and
        // that is what lets the queue move.
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        rodando << t;
    }
    servicos::tarefas().definirParaTeste(rodando);

    // A fifth worker of A is refused; with a work area it is accepted and waits.
    EXPECT_EQ(recusa(u"A"_s).left(30), u"Esta conversa já tem 4 trabalh"_s);
    const Tarefa deA = paralela(u"A"_s, u"primeira"_s);
    EXPECT_TRUE(deA.id.startsWith(u"p"_s));
    // The task id is "p" followed by the id of its work area, so the task and its worktree can be
    // matched in both directions.
    EXPECT_EQ(deA.id.mid(1), deA.areaGit->id);
    EXPECT_EQ(deA.estado, EstadoTarefa::pausada);
    EXPECT_TRUE(deA.aguardandoVaga);
    EXPECT_FALSE(deA.remota);
    const Tarefa deB = paralela(u"B"_s, u"segunda"_s);
    girar();
    // A's head waits for its own conversation and holds B back, though slots are free.
    EXPECT_EQ(idsDaFila(), (QStringList{deA.id, deB.id}));
    EXPECT_EQ(servicos::tarefas().porId(deB.id)->estado, EstadoTarefa::pausada);
    // No position can be estimated for either task: the head is held back by its conversation's
    // limit and not by a lack of slots, and B waits behind it.
    EXPECT_FALSE(servicos::tarefas().posicaoEstimadaNaFilaParalela(*servicos::tarefas().porId(deA.id)));
    EXPECT_FALSE(servicos::tarefas().posicaoEstimadaNaFilaParalela(*servicos::tarefas().porId(deB.id)));

    // One of A's workers ends: the queue starts both, in order, each in its own worktree.
    aguardar(servicos::tarefas().concluirAgente(rodando[0], EstadoTarefa::terminou, u"ok"_s));
    // Both leave the queue before the clock moves for A's turn: B's start runs right after A's.
    ateSairDaFila(deA.id);
    // B is awaited here too, before `ateTerminar` starts to move the clock for A. Otherwise the
    // git checks of B's start could run past their time limits on that clock.
    ateSairDaFila(deB.id);
    const Tarefa a = ateTerminar(deA.id);
    const Tarefa b = ateTerminar(deB.id);
    for (const Tarefa& t : {a, b})
        for (const EventoTarefa& e : t.eventos)
            EXPECT_NE(e.tipo, u"pausa"_s) << t.id.toStdString() << ": " << e.detalhe.toStdString();
    // Each ran its turn to an end (the code-mode audit decides which end).
    for (const Tarefa& t : {a, b}) {
        EXPECT_NE(t.estado, EstadoTarefa::rodando);
        EXPECT_NE(t.estado, EstadoTarefa::pausada);
        EXPECT_FALSE(t.conversaFilhaId.isEmpty());
    }
    EXPECT_TRUE(a.saida.contains(u"feito na area"_s)) << a.saida.toStdString();
    // The worker's folder is its own worktree and not the project folder, so two parallel workers
    // do not change the same files.
    EXPECT_EQ(a.pastaDeTrabalho, a.areaGit->caminho);
    EXPECT_EQ(a.mecanismoIsolamento, u"worktree Git persistente"_s);
    EXPECT_TRUE(idsDaFila().isEmpty());
    const auto filha = aguardar(servicos::db().getConversation(a.id));
    ASSERT_TRUE(filha);
    EXPECT_TRUE(filha->codigo) << "a parallel worker runs in code mode";
    EXPECT_TRUE(filha->systemPrompt.contains(u"Escopo obrigatório desta delegação: faça primeira"_s));
    // The worker conversation is never one of the person's conversations.
    for (const Conversation& c : aguardar(servicos::db().listConversations()))
        EXPECT_NE(c.id, a.id);
}

TEST_F(TarefasParalelas, TheLimitFollowsThisComputersSimultaneousTasksWithinOneToEight) {
    for (const auto& [pedido, limite] : {std::pair{3, 3}, std::pair{1, 1}, std::pair{8, 8}}) {
        aguardar(servicos::store().setMaxTarefasLongasSimultaneas(pedido));
        EXPECT_EQ(servicos::tarefas().limiteParalelas(), limite) << pedido;
    }
    // With 2 slots both taken, a waiting task of another conversation has none.
    aguardar(servicos::store().setMaxTarefasLongasSimultaneas(2));
    pai(u"A"_s);
    QList<Tarefa> lista{trabalhadorRodando(u"r0"_s, u"A"_s), trabalhadorRodando(u"r1"_s, u"A"_s)};
    for (Tarefa& t : lista)
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
    servicos::tarefas().definirParaTeste(lista);
    const Tarefa deB = paralela(u"A"_s, u"tres"_s);
    EXPECT_FALSE(servicos::tarefas().temVagaParalela(deB));
    // The position counts the tasks ahead, so 0 means first in line. An estimate is possible here
    // because the task is held back by the two taken slots and not by its conversation's limit of
    // four.
    EXPECT_EQ(servicos::tarefas().posicaoEstimadaNaFilaParalela(*servicos::tarefas().porId(deB.id)), 0);
    // A running worker of another account holds slots that cannot be accounted for.
    Tarefa alheia = trabalhadorRodando(u"x"_s, u"Z"_s);
    // With a worker of another account running, no position can be given: the optional comes back
    // empty, although the task is still at the head of the queue.
    alheia.donoLocal = Store::chaveDasTarefasDaConta(u"outra@exemplo.com"_s);
    QList<Tarefa> comAlheia = servicos::tarefas().tudo();
    comAlheia << alheia;
    servicos::tarefas().definirParaTeste(comAlheia);
    EXPECT_FALSE(servicos::tarefas().posicaoEstimadaNaFilaParalela(*servicos::tarefas().porId(deB.id)));
}

TEST_F(TarefasParalelas, AWaitingTaskCanLeaveTheQueueOrComeBackToItsPlace) {
    pai(u"A"_s);
    QList<Tarefa> rodando;
    // Four running workers fill the limit of conversation A, so the tasks created next stay in the
    // queue and the test can remove them and put them back.
    for (int i = 0; i < 4; ++i)
        rodando << trabalhadorRodando(u"r"_s + QString::number(i), u"A"_s);
    servicos::tarefas().definirParaTeste(rodando);
    const Tarefa primeira = paralela(u"A"_s, u"um"_s);
    const Tarefa segunda = paralela(u"A"_s, u"dois"_s);
    EXPECT_EQ(idsDaFila(), (QStringList{primeira.id, segunda.id}));

    EXPECT_TRUE(aguardar(servicos::tarefas().cancelarParalelaNaFila(primeira.id)));
    const Tarefa parada = *servicos::tarefas().porId(primeira.id);
    EXPECT_EQ(parada.estado, EstadoTarefa::parada);
    EXPECT_TRUE(parada.fim);
    // The task was cancelled before it started, so it has an end time but no child conversation.
    EXPECT_TRUE(parada.conversaFilhaId.isEmpty());
    EXPECT_FALSE(aguardar(servicos::tarefas().cancelarParalelaNaFila(primeira.id))) << "no longer waiting";
    EXPECT_FALSE(aguardar(servicos::tarefas().enfileirarParalela(primeira.id))) << "a stopped task stays stopped";

    // A paused one that never started comes back at its own place, not at the end.
    Tarefa pausada = *servicos::tarefas().porId(primeira.id);
    // A cancelled task cannot be queued again, so it is turned by hand into a paused task that has
    // not started. `lista` is edited as a copy and handed back whole, with the task at its
    // original index.
    pausada.estado = EstadoTarefa::pausada;
    QList<Tarefa> lista = servicos::tarefas().tudo();
    for (Tarefa& t : lista)
        if (t.id == pausada.id) t = pausada;
    servicos::tarefas().definirParaTeste(lista);
    EXPECT_TRUE(aguardar(servicos::tarefas().enfileirarParalela(primeira.id)));
    // "primeira" comes back ahead of "segunda", although it was queued again later.
    EXPECT_EQ(idsDaFila(), (QStringList{primeira.id, segunda.id}));
    EXPECT_FALSE(aguardar(servicos::tarefas().enfileirarParalela(primeira.id))) << "already waiting";
}

TEST_F(TarefasParalelas, ACreationNeedsALocalGitProjectAndRefusesTheTwentyFirstWaitingTask) {
    registrarProjeto();
    Conversation comProjeto = pai(u"A"_s);
    comProjeto.projeto = u"app"_s;
    aguardar(servicos::db().upsertConversation(comProjeto));
    pai(u"semProjeto"_s);
    // The account sees every conversation but "alheia".
    Conversation alheia = comProjeto;
    // A copy of A with the same project. Only the visibility rule set below tells it apart, so its
    // refusal comes from that rule and not from a missing project.
    alheia.id = u"alheia"_s;
    aguardar(servicos::db().upsertConversation(alheia));
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"alheia"; });
    // The three permissions a parallel task goes through are opened, so the refusals below come
    // from the project or the queue and not from a closed permission.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    // Returns the failure's code, or "<criada>" on success. An exception of another type is not
    // caught and fails the test.
    auto codigo = [this](const QString& conversa, const QString& titulo) -> QString {
        try {
            aguardar(estado().trabalhadores().iniciarTarefaParalela(conversa, u"faça"_s, titulo));
        } catch (const FalhaGitParalelo& f) {
            return f.codigo;
        }
        return u"<criada>"_s;
    };
    // Four different causes give the same code: a conversation with no project, one the account
    // cannot see, a blank title, and a conversation that does not exist.
    EXPECT_EQ(codigo(u"semProjeto"_s, u"t"_s), u"projeto_local"_s);
    EXPECT_EQ(codigo(u"alheia"_s, u"t"_s), u"projeto_local"_s);
    EXPECT_EQ(codigo(u"A"_s, u"  "_s), u"projeto_local"_s);
    EXPECT_EQ(codigo(u"sumiu"_s, u"t"_s), u"projeto_local"_s);

    // 20 tasks of this account wait (4 of A's workers run, so none starts); another account's do not count.
    QList<Tarefa> lista;
    for (int i = 0; i < 4; ++i) {
        Tarefa t = trabalhadorRodando(u"r"_s + QString::number(i), u"A"_s);
        t.donoLocal = servicos::store().chaveDoDonoDasTarefas();
        lista << t;
    }
    // Waits like the others but belongs to another account. If it were counted, the twentieth
    // creation below would already be refused.
    Tarefa daOutra = trabalhadorRodando(u"outra"_s, u"A"_s);
    daOutra.estado = EstadoTarefa::pausada;
    daOutra.aguardandoVaga = true;
    daOutra.donoLocal = Store::chaveDasTarefasDaConta(u"outra@exemplo.com"_s);
    lista << daOutra;
    servicos::tarefas().definirParaTeste(lista);
    for (int i = 0; i < 20; ++i) {
        const QString criada = codigo(u"A"_s, u"tarefa "_s + QString::number(i));
        ASSERT_EQ(criada, u"<criada>"_s) << i << ": " << criada.toStdString();
    }
    // The queue holds 20 tasks although the service knows one more waiting task. The next creation
    // is therefore the twenty-first of this account and is refused with "fila_cheia".
    EXPECT_EQ(servicos::tarefas().filaParalelaDaConta().size(), 20);
    EXPECT_EQ(codigo(u"A"_s, u"vigésima primeira"_s), u"fila_cheia"_s);
    const Tarefa primeira = servicos::tarefas().filaParalelaDaConta().first();
    ASSERT_TRUE(primeira.areaGit);
    EXPECT_TRUE(QFileInfo(primeira.areaGit->caminho + u"/src/main.c"_s).exists()) << "a real worktree";
    // Parallel areas live in a folder beside the configured worktree root, with "-paralelas" added
    // to its resolved name.
    EXPECT_TRUE(primeira.areaGit->caminho.startsWith(
        IsolamentoGit::resolverRaiz(servicos::store().raizWorktrees()) + u"-paralelas/"_s)) << primeira.areaGit->caminho.toStdString();
    EXPECT_TRUE(primeira.escopo.startsWith(u"Trabalhe apenas na branch da tarefa."_s));
    // The task may work on its own branch, but the push tool is not available to it.
    EXPECT_FALSE(primeira.permiteFerramenta(u"git_push"_s));
}

namespace {

// Runs a tool through the service by name and JSON arguments. `conversa` is the caller, and the
// tests below change it to act as the main conversation, as one of its workers or as a stranger.
Acao ferramenta(const QString& nome, const Json& argumentos, const QString& conversa) {
    return apoio::aguardar(servicos::ferramentas().executar(Zona{}, nome, argumentos, conversa));
}

} // namespace

TEST_F(Trabalhadores, TheWorkerToolsActOnlyOnTheCallingConversationsOwnWorkers) {
    pai();
    pai(u"outra"_s);
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("Contei 3."));

    const Acao semInstrucao = ferramenta(u"delegar_em_segundo_plano"_s, Json{{"instrucao", "  "}}, u"pai"_s);
    EXPECT_FALSE(semInstrucao.ok);
    EXPECT_EQ(semInstrucao.rotulo, u"Não delegou o trabalho"_s);

    const Acao delegou = ferramenta(u"delegar_em_segundo_plano"_s,
                                    Json{{"instrucao", "conte"}, {"titulo", "Contagem"}, {"orcamento_tokens", 900.7}},
                                    u"pai"_s);
    ASSERT_TRUE(delegou.ok) << delegou.saida.toStdString();
    EXPECT_EQ(delegou.rotulo, u"Delegou Contagem"_s);
    EXPECT_EQ(delegou.detalhe, u"conte"_s);
    ASSERT_TRUE(delegou.saida.startsWith(u"Trabalhador iniciado. id=a"_s)) << delegou.saida.toStdString();
    // "Trabalhador iniciado. id=" is 25 characters long, so mid(25) starts at the id, and the
    // section keeps what comes before the next full stop. A change to that sentence breaks this
    // extraction.
    const QString id = delegou.saida.mid(25).section(u'.', 0, 0);
    ASSERT_TRUE(servicos::tarefas().porId(id)) << id.toStdString();
    // The fraction is cut off and not rounded: 900.7 gives 900, where rounding would give 901.
    EXPECT_EQ(servicos::tarefas().porId(id)->orcamentoTokens, 900);
    ateTerminar(id);

    // A worker never delegates again.
    const Acao deNovo = ferramenta(u"delegar_em_segundo_plano"_s, Json{{"instrucao", "mais"}}, id);
    EXPECT_FALSE(deNovo.ok);
    EXPECT_EQ(deNovo.rotulo, u"Não abriu outro trabalhador"_s);
    // The refused delegation leaves no task under the worker's own conversation.
    EXPECT_EQ(servicos::tarefas().daConversa(id).size(), 0);

    const Acao visto = ferramenta(u"ver_trabalhos_em_segundo_plano"_s, Json{{"id", json::utf8(id)}}, u"pai"_s);
    EXPECT_TRUE(visto.ok);
    EXPECT_TRUE(visto.saida.endsWith(u"\n--- resultado ---\nContei 3."_s)) << visto.saida.toStdString();
    const Acao alheio = ferramenta(u"ver_trabalhos_em_segundo_plano"_s, Json{{"id", json::utf8(id)}}, u"outra"_s);
    EXPECT_FALSE(alheio.ok);
    // For another conversation the worker is simply "not found", so the answer does not reveal
    // that the id exists elsewhere.
    EXPECT_EQ(alheio.rotulo, u"Trabalhador "_s + id + u" não encontrado"_s);
    const Acao lista = ferramenta(u"ver_trabalhos_em_segundo_plano"_s, Json::object(), u"outra"_s);
    EXPECT_EQ(lista.saida, u"Nenhum trabalhador em segundo plano nesta conversa."_s);
    EXPECT_EQ(ferramenta(u"cancelar_trabalho_em_segundo_plano"_s, Json{{"id", json::utf8(id)}}, u"pai"_s).rotulo,
              u"Não cancelou "_s + id)
        << "it had ended already";
    EXPECT_FALSE(ferramenta(u"orientar_trabalho_em_segundo_plano"_s,
                            Json{{"id", json::utf8(id)}, {"orientacao", "revise"}}, u"outra"_s)
                     .ok);
}

// A budget the model gives with no 64-bit value (it would be no integer at all) is refused
// before any worker starts, for one worker and for a team's front; a fraction is dropped.
TEST_F(Trabalhadores, ABudgetWithNo64BitValueIsRefusedBeforeAnyWorkerStarts) {
    pai();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("ok"));
    const struct {
        const char* nome;
        Json orcamento;
        // No value means that the budget must be refused. 9.3e18 lies just above the largest
        // signed 64-bit value, about 9.22e18, and 2^64 - 1 fits only an unsigned integer. 1.5 is
        // accepted and becomes 1.
        std::optional<qint64> aceito;
    } casos[] = {
        {"1e300", Json(1e300), std::nullopt},
        {"-1e300", Json(-1e300), std::nullopt},
        {"9.3e18", Json(9.3e18), std::nullopt},
        {"2^64 - 1", Json(std::uint64_t(18'446'744'073'709'551'615ull)), std::nullopt},
        {"1.5", Json(1.5), 1},
        {"a valid budget", Json(4'000), 4'000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Counted for each case, because an accepted budget adds a task to "pai" that the next
        // case would otherwise find.
        const qsizetype antes = servicos::tarefas().daConversa(u"pai"_s).size();
        const Acao a = ferramenta(u"delegar_em_segundo_plano"_s,
                                  Json{{"instrucao", "conte"}, {"orcamento_tokens", c.orcamento}}, u"pai"_s);
        if (!c.aceito) {
            EXPECT_FALSE(a.ok);
            EXPECT_TRUE(a.saida.contains(u"orcamento_tokens fora do intervalo aceito"_s))
                << a.saida.toStdString();
            EXPECT_EQ(servicos::tarefas().daConversa(u"pai"_s).size(), antes);
            continue;
        }
        ASSERT_TRUE(a.ok) << a.saida.toStdString();
        const QString id = a.saida.mid(25).section(u'.', 0, 0);
        ASSERT_TRUE(servicos::tarefas().porId(id)) << id.toStdString();
        EXPECT_EQ(servicos::tarefas().porId(id)->orcamentoTokens, *c.aceito);
        ateTerminar(id);
    }
    const qsizetype antes = servicos::tarefas().daConversa(u"pai"_s).size();
    // Front "b" is valid, yet the single bad budget of "a" refuses the whole team: no worker
    // starts for either front.
    const Acao equipe = ferramenta(
        u"criar_equipe_de_agentes"_s,
        Json{{"frentes", Json::array({Json{{"id", "a"}, {"titulo", "A"}, {"orcamento_tokens", 1e300}},
                                      Json{{"id", "b"}, {"titulo", "B"}}})}},
        u"pai"_s);
    EXPECT_FALSE(equipe.ok);
    EXPECT_TRUE(equipe.saida.contains(u"orcamento_tokens fora do intervalo aceito"_s))
        << equipe.saida.toStdString();
    EXPECT_EQ(servicos::tarefas().daConversa(u"pai"_s).size(), antes);
}

TEST_F(Trabalhadores, ATeamStartsTheFrontsThatAreReadyAndOnlyItsWorkersWriteToIt) {
    pai();
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("ok"));
    auto frente = [](const char* id, Json dependencias, const char* dono) {
        return Json{{"id", id}, {"titulo", std::string("Frente ") + id}, {"dependencias", std::move(dependencias)},
                    {"ownership", Json::array({dono})}};
    };
    const Acao umaSo = ferramenta(u"criar_equipe_de_agentes"_s,
                                  Json{{"frentes", Json::array({frente("a", Json::array(), "src/a")})}}, u"pai"_s);
    EXPECT_FALSE(umaSo.ok);
    EXPECT_TRUE(umaSo.saida.contains(u"Informe de 2 a 4 frentes."_s)) << umaSo.saida.toStdString();
    // The second front is a plain string instead of an object. The count of two is right, so the
    // refusal comes from the front's shape and not from the number of fronts.
    const Acao texto = ferramenta(u"criar_equipe_de_agentes"_s,
                                  Json{{"frentes", Json::array({frente("a", Json::array(), "src/a"), "b"})}}, u"pai"_s);
    EXPECT_TRUE(texto.saida.contains(u"Frente inválida."_s)) << texto.saida.toStdString();

    const Acao criou = ferramenta(
        u"criar_equipe_de_agentes"_s,
        Json{{"frentes", Json::array({frente("a", Json::array(), "src/a"), frente("b", Json::array({"a"}), "src/b")})}},
        u"pai"_s);
    ASSERT_TRUE(criou.ok) << criou.saida.toStdString();
    EXPECT_EQ(criou.rotulo, u"Criou equipe com 2 frentes"_s);
    EXPECT_EQ(criou.detalhe, u"Frente a, Frente b"_s);
    // The tool answers with JSON. Front "b" depends on "a", so just one id is listed as started.
    const Json saida = Json::parse(criou.saida.toStdString());
    ASSERT_EQ(saida["iniciadas"].size(), 1u) << "the second front waits for the first";
    const QString trabalhador = json::qs(saida["iniciadas"][0]);
    // The tool returns before the worker's conversation is bound to its task. The messages below
    // are accepted only from a worker of the team, so the binding has to exist before they are
    // sent.
    ASSERT_TRUE(apoio::girarAte([&] { return servicos::tarefas().porConversaFilha(trabalhador).has_value(); }))
        << "the worker's conversation was never bound";

    const Acao doPrincipal = ferramenta(u"enviar_mensagem_equipe"_s,
                                        Json{{"tipo", "progresso"}, {"para", "b"}, {"resumo", "oi"}}, u"pai"_s);
    EXPECT_EQ(doPrincipal.saida, u"Somente um trabalhador da equipe pode enviar esta mensagem."_s);
    // The message types are case-sensitive: "Progresso" is refused although "progresso" names a
    // valid type.
    const Acao maiuscula = ferramenta(u"enviar_mensagem_equipe"_s,
                                      Json{{"tipo", "Progresso"}, {"para", "b"}, {"resumo", "oi"}}, trabalhador);
    EXPECT_TRUE(maiuscula.saida.contains(u"Tipo inválido."_s)) << maiuscula.saida.toStdString();
    const Acao enviada = ferramenta(u"enviar_mensagem_equipe"_s,
                                    Json{{"tipo", "handoff"}, {"para", "b"}, {"resumo", " pronto "}}, trabalhador);
    EXPECT_TRUE(enviada.ok) << enviada.saida.toStdString();
    EXPECT_EQ(enviada.rotulo, u"Mensagem enviada para b"_s);
    // A worker of the team sees the main conversation's team, with the message in its log.
    const Acao vista = ferramenta(u"ver_equipe_de_agentes"_s, Json::object(), trabalhador);
    ASSERT_TRUE(vista.ok);
    EXPECT_TRUE(vista.saida.contains(u"pronto"_s)) << vista.saida.toStdString();
    EXPECT_FALSE(ferramenta(u"ver_equipe_de_agentes"_s, Json::object(), u"sem-equipe"_s).ok);
    ateTerminar(trabalhador);
}

// A project that is not ready for a work area (an untracked file, a file changed) refuses the
// task before any door is asked for it: the person never answers for a task that cannot start.
// The check alone says the same without creating anything.
TEST_F(TarefasParalelas, AProjectWithPendingChangesRefusesBeforeAnyQuestion) {
    registrarProjeto();
    Conversation comProjeto = pai(u"A"_s);
    comProjeto.projeto = u"app"_s;
    aguardar(servicos::db().upsertConversation(comProjeto));
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"alheia"; });
    // All three permissions are set to ask, so any step that reached one of them would raise
    // `perguntas`. A count of 0 therefore shows that the project check comes first.
    for (const Capacidade porta : {Capacidade::agentes, Capacidade::terminalLocal, Capacidade::arquivos})
        aguardar(servicos::permissoes().definir(Zona{}, porta, Permissao::perguntar));
    int perguntas = 0;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade,
                                              PedidoDeAutorizacao) -> QCoro::Task<bool> {
        ++perguntas;
        co_return true;
    };
    struct Caso {
        const char* nome;
        std::function<void()> sujar;
    };
    const Caso casos[] = {
        {"untracked", [&] { apoio::escreverArquivo(repo + u"/novo.txt"_s, "novo"); }},
        {"changed",
         [&] { apoio::escreverArquivo(repo + u"/src/main.c"_s, "int main(void) { return 1; }\n"); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.sujar();
        QString codigo;
        try {
            aguardar(estado().trabalhadores().iniciarTarefaParalela(u"A"_s, u"faça"_s, u"docs"_s));
        } catch (const FalhaGitParalelo& f) {
            codigo = f.codigo;
        }
        EXPECT_EQ(codigo, u"alteracoes_pendentes"_s);
        EXPECT_EQ(perguntas, 0);
        // Cleared so that the code left by the first call cannot pass for the answer of the
        // second, which only checks and creates nothing.
        codigo.clear();
        try {
            aguardar(estado().trabalhadores().conferirTarefaParalela(u"A"_s, u"faça"_s, u"docs"_s));
        } catch (const FalhaGitParalelo& f) {
            codigo = f.codigo;
        }
        EXPECT_EQ(codigo, u"alteracoes_pendentes"_s);
        EXPECT_TRUE(servicos::tarefas().tudo().isEmpty());
        // The checkout restores the tracked file but leaves untracked ones alone, so the new file
        // is removed separately. Each case then starts from a project with no pending changes.
        apoio::git(repo, {u"checkout"_s, u"--"_s, u"."_s});
        QFile::remove(repo + u"/novo.txt"_s);
    }
    // Clean again: the check passes, asking nothing.
    aguardar(estado().trabalhadores().conferirTarefaParalela(u"A"_s, u"faça"_s, u"docs"_s));
    EXPECT_EQ(perguntas, 0);
    // The hook refers to the local counter, so it is cleared before the test returns.
    apoio::pedidosDeTeste().autorizacao = nullptr;
}
