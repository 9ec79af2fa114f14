// Delegated workers end to end: a delegation runs a real turn in its hidden child
// conversation against the loopback model stand-in and concludes its task from the last
// answer; the refusals of a delegation; a person's stop over a late end; the team
// executor and the automations' hooks the boot installs.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"

#include "apoio/servidor_simulado.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/automacoes/automacoes.h"
#include "core/permissoes/permissoes.h"
#include "equipe/coordenador_equipes.h"
#include "llm/perfis_agente.h"

#include <QFile>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;
using models::EstadoTarefa;

namespace {

// One streamed chat-completions answer holding `texto`.
Roteiro respostaComTexto(const char* texto) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})");
    c["choices"][0]["delta"]["content"] = texto;
    return Roteiro::eventos({json::bytes(c), "[DONE]"});
}

QStringList tiposDosEventos(const Tarefa& t) {
    QStringList tipos;
    for (const EventoTarefa& e : t.eventos)
        tipos << e.tipo;
    return tipos;
}

Tarefa trabalhadorRodando(const QString& id, const QString& conversa) {
    Tarefa t;
    t.id = id;
    t.conversaId = conversa;
    t.tipo = models::TipoTarefa::agente;
    t.estado = EstadoTarefa::rodando;
    return t;
}

class Trabalhadores : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        CoordenadorEquipes::instance().reiniciarParaTeste();
        QFile::remove(CoordenadorEquipes::instance()._arquivo());
        Automacoes::instance().reiniciarParaTeste();
        PerfisAgente::instance().reiniciarParaTeste();
        // The real chat-completions transport against the loopback stand-in.
        registry::substituirParaTeste(nullptr);
        ProviderProfile real = perfil(u"p1"_s);
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
        Tarefas::instance().definirAoTerminar([this](const Tarefa& t) { terminadas << t; });
        aguardar(estado().trabalhadores().instalarGanchosDeTarefas());
    }
    void TearDown() override {
        Automacoes::instance().reiniciarParaTeste();
        CoordenadorEquipes::instance().reiniciarParaTeste();
        TurnoDoDono::TearDown();
        Tarefas::instance().reiniciarParaTeste();
    }

    // The delegating conversation "pai", stored.
    Conversation pai(const QString& id = u"pai"_s) {
        Conversation c = nova(id);
        c.model = u"modelo-a"_s;
        c.systemPrompt = u"  Responda em português.  "_s;
        aguardar(Db::instance().upsertConversation(c));
        return c;
    }
    // Lets the worker's follower poll (its steps run on the manual clock) until the task ends.
    Tarefa ateTerminar(const QString& id) {
        bool terminou = false;
        EXPECT_TRUE(apoio::girarAte([&] {
            // The clock moves in small steps while a turn is in flight: it talks to the loopback
            // stand-in, whose request deadline runs on the same clock.
            relogio::RelogioManual::atual()->avancar(estado().motor().conversaOcupada(id) ? 5 : 60);
            const auto t = Tarefas::instance().porId(id);
            terminou =
                t && t->estado != EstadoTarefa::rodando && !estado().trabalhadores().trabalhadoresAcompanhados().contains(id);
            return terminou;
        })) << "the worker never concluded";
        return Tarefas::instance().porId(id).value_or(Tarefa{});
    }
    // The refusal text of a delegation; "<sem erro>" when it started.
    QString recusa(const QString& conversa, const QString& titulo = {}, OpcoesDoTrabalhador opcoes = {}) {
        try {
            aguardar(Tarefas::instance().iniciarTrabalhador(conversa, u"faça"_s, titulo, opcoes));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return u"<sem erro>"_s;
    }

    // Runs a control of the tasks service to its answer, letting the clock move meanwhile.
    bool controlar(const QString& id, std::function<QCoro::Task<bool>()> controle) {
        auto resposta = std::make_shared<std::optional<bool>>();
        assincrono::soltar([](std::function<QCoro::Task<bool>()> c, std::shared_ptr<std::optional<bool>> r)
                               -> QCoro::Task<> { *r = co_await c(); }(std::move(controle), resposta),
                           u"[teste] "_s);
        EXPECT_TRUE(apoio::girarAte([&] {
            if (!estado().motor().conversaOcupada(id)) relogio::RelogioManual::atual()->avancar(20);
            return resposta->has_value();
        })) << "the control never answered";
        return resposta->value_or(false);
    }
    // Starts a worker whose first answer is held until the clock moves, and waits until its
    // turn is generating.
    Tarefa trabalhadorEmPleno() {
        // Asked to continue it answers at once; its first answer waits for the clock.
        servidor.roteirizar("POST", u"/v1/chat/completions"_s, [](const apoio::PedidoGravado& pedido) {
            if (pedido.corpo.contains("Continue exatamente")) return respostaComTexto("continuei");
            Roteiro presa = respostaComTexto("primeira");
            presa.segurarCabecaMs = 100;
            return presa;
        });
        const Tarefa t = aguardar(Tarefas::instance().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
        EXPECT_TRUE(apoio::girarAte([&] { return estado().motor().conversaGerando(t.id); }));
        return t;
    }
    static QString estadoDaFilha(const QString& id) {
        const auto c = aguardar(Db::instance().getConversation(id));
        return c ? c->estadoSegundoPlano : u"<sem conversa>"_s;
    }

    apoio::ServidorSimulado servidor;
    QList<Tarefa> terminadas;
};

TEST_F(Trabalhadores, AWorkerRunsItsTurnInAHiddenChildConversationAndEndsWithTheAnswer) {
    pai();
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("  Contei 12 arquivos.  "));

    OpcoesDoTrabalhador opcoes;
    opcoes.escopo = u" src/ "_s;
    opcoes.orcamentoTokens = 4000;
    const Tarefa inicial = aguardar(Tarefas::instance().iniciarTrabalhador(
        u"pai"_s, u"  conte os arquivos  "_s, u" Contagem "_s, opcoes));
    EXPECT_TRUE(inicial.id.startsWith(u'a'));
    EXPECT_EQ(inicial.estado, EstadoTarefa::rodando);
    EXPECT_EQ(inicial.titulo, u"Contagem"_s);
    EXPECT_EQ(inicial.comando, u"conte os arquivos"_s);
    EXPECT_EQ(inicial.escopo, u"src/"_s);
    EXPECT_EQ(inicial.donoLocal, Store::instance().chaveDoDonoDasTarefas());
    ASSERT_TRUE(inicial.ferramentasHerdadas) << "the snapshot hook gave the parent's tools";

    const Tarefa t = ateTerminar(inicial.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    EXPECT_EQ(t.saida, u"Contei 12 arquivos."_s);
    EXPECT_EQ(t.conversaFilhaId, t.id);
    EXPECT_EQ(t.modelo, u"modelo-a"_s);
    EXPECT_TRUE(t.fim.has_value());
    EXPECT_EQ(tiposDosEventos(t), (QStringList{u"delegacao"_s, u"inicio"_s, u"conclusao"_s}));
    EXPECT_EQ(t.eventos[0].detalhe, u"Contagem"_s);
    EXPECT_EQ(t.eventos[1].detalhe, u"modelo-a"_s);
    EXPECT_EQ(t.nivelIsolamento, u"conversa técnica isolada"_s);
    EXPECT_EQ(t.alvoIsolamento, u"pai"_s);
    ASSERT_EQ(terminadas.size(), 1) << "the task-end callback ran once for the owner's task";
    EXPECT_EQ(terminadas[0].id, t.id);

    const auto filha = aguardar(Db::instance().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_TRUE(filha->segundoPlano);
    EXPECT_EQ(filha->conversaPaiId, u"pai"_s);
    EXPECT_EQ(filha->estadoSegundoPlano, u"concluida"_s);
    EXPECT_EQ(filha->title, u"Contagem"_s);
    EXPECT_FALSE(filha->sincroniza);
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
    servidor.roteirizar("POST", u"/v1/chat/completions"_s,
                        Roteiro::json(400, R"({"error":{"message":"modelo recusou o pedido"}})"));

    const Tarefa inicial = aguardar(Tarefas::instance().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    EXPECT_EQ(inicial.titulo, u"Trabalho delegado"_s);
    EXPECT_EQ(inicial.eventos[0].detalhe, QString());
    const Tarefa t = ateTerminar(inicial.id);

    EXPECT_EQ(t.estado, EstadoTarefa::falhou);
    EXPECT_TRUE(t.saida.startsWith(u"Falha: "_s)) << t.saida.toStdString();
    EXPECT_EQ(t.eventos.last().tipo, u"falha"_s);
    EXPECT_EQ(t.eventos.last().rotulo, u"Trabalho falhou"_s);
    const auto filha = aguardar(Db::instance().getConversation(t.id));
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
        Conversation c = nova(u"pai-"_s + QString::number(++n));
        caso.preparar(c);
        aguardar(Db::instance().upsertConversation(c));
        OpcoesDoTrabalhador opcoes;
        if (!caso.perfilFixo.isEmpty()) {
            opcoes.provedorId = caso.perfilFixo;
            opcoes.modelo = u"modelo-x"_s;
        }
        const Tarefa inicial = aguardar(Tarefas::instance().iniciarTrabalhador(c.id, u"faça"_s, {}, opcoes));
        const Tarefa t = ateTerminar(inicial.id);
        EXPECT_EQ(t.estado, EstadoTarefa::falhou) << caso.nome;
        EXPECT_TRUE(t.saida.endsWith(caso.texto)) << caso.nome << ": " << t.saida.toStdString();
        EXPECT_FALSE(aguardar(Db::instance().getConversation(inicial.id)))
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
    auto rodando = [](const QString& conversa, int quantos, const QString& prefixo) {
        QList<Tarefa> lista;
        for (int i = 0; i < quantos; ++i)
            lista << trabalhadorRodando(prefixo + QString::number(i), conversa);
        return lista;
    };
    const QList<Caso> casos = {
        {"no worker executor installed",
         [] { Tarefas::instance().executarAgente = nullptr; },
         u"pai"_s,
         {},
         u"O executor de agentes ainda não foi inicializado."_s},
        {"four workers already run in this conversation",
         [&] { Tarefas::instance()._definirParaTeste(rodando(u"pai"_s, 4, u"x"_s)); },
         u"pai"_s,
         {},
         u"Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele um deles antes de delegar outro."_s},
        {"eight workers run on this device, none in this conversation",
         [&] {
             Tarefas::instance()._definirParaTeste(rodando(u"c1"_s, 4, u"x"_s) + rodando(u"c2"_s, 4, u"y"_s));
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
             auto original = Tarefas::instance().fotografarDelegacao;
             Tarefas::instance().fotografarDelegacao =
                 [original](QString id) -> QCoro::Task<FotografiaDelegacao> {
                 co_await Store::instance().setContaLocal(u"outra"_s);
                 co_return co_await original(id);
             };
         },
         u"pai"_s,
         {},
         u"A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual."_s},
    };
    pai();
    for (const Caso& caso : casos) {
        Tarefas::instance()._definirParaTeste({});
        aguardar(Store::instance().setContaLocal(u"eu"_s));
        aguardar(estado().trabalhadores().instalarGanchosDeTarefas());
        caso.preparar();
        const qsizetype antes = Tarefas::instance().tudo().size();
        OpcoesDoTrabalhador opcoes;
        opcoes.perfil = caso.perfil;
        EXPECT_EQ(recusa(caso.conversa, {}, opcoes), caso.texto) << caso.nome;
        EXPECT_EQ(Tarefas::instance().tudo().size(), antes) << caso.nome;
    }
}

TEST_F(Trabalhadores, OnlyRunningWorkersCountTowardsTheLimits) {
    pai();
    // Three running workers of this conversation, plus ended and command tasks that do not count.
    QList<Tarefa> lista;
    for (int i = 0; i < 3; ++i)
        lista << trabalhadorRodando(u"r"_s + QString::number(i), u"pai"_s);
    Tarefa parada = trabalhadorRodando(u"parada"_s, u"pai"_s);
    parada.estado = EstadoTarefa::parada;
    Tarefa comando = trabalhadorRodando(u"cmd"_s, u"pai"_s);
    comando.tipo = models::TipoTarefa::comando;
    lista << parada << comando;
    Tarefas::instance()._definirParaTeste(lista);
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("ok"));

    const Tarefa quarta = aguardar(Tarefas::instance().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    EXPECT_EQ(
        recusa(u"pai"_s),
        u"Esta conversa já tem 4 trabalhadores rodando. Aguarde ou cancele um deles antes de delegar outro."_s);
    ateTerminar(quarta.id);
}

TEST_F(Trabalhadores, AFixedEngineWithoutAProfileIsTheAutomationEngine) {
    pai();
    ProviderProfile segundo = perfil(u"p2"_s, u"modelo-b"_s);
    segundo.baseUrl = servidor.url() + u"/v1"_s;
    acrescentarPerfis({segundo});
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("feito"));

    OpcoesDoTrabalhador opcoes;
    opcoes.provedorId = u" p2 "_s;
    opcoes.modelo = u" modelo-b "_s;
    const Tarefa inicial = aguardar(Tarefas::instance().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}, opcoes));
    ASSERT_TRUE(inicial.perfilAgente);
    EXPECT_EQ(inicial.perfilAgente->id, u"motor-da-automacao"_s);
    EXPECT_EQ(inicial.perfilAgente->nome, u"modelo-b"_s);
    EXPECT_EQ(inicial.perfilAgente->cor, 0);
    EXPECT_TRUE(inicial.perfilAgente->injetarAgentsMd);
    EXPECT_FALSE(inicial.perfilAgente->ferramentasPermitidas);

    const Tarefa t = ateTerminar(inicial.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    const auto filha = aguardar(Db::instance().getConversation(t.id));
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
    const QList<Caso> casos = {
        {EstadoTarefa::parada, EstadoTarefa::terminou, EstadoTarefa::parada, false},
        {EstadoTarefa::pausada, EstadoTarefa::falhou, EstadoTarefa::pausada, false},
        {EstadoTarefa::parada, EstadoTarefa::parada, EstadoTarefa::parada, true},
        {EstadoTarefa::rodando, EstadoTarefa::parada, EstadoTarefa::parada, true},
    };
    for (const Caso& caso : casos) {
        Tarefa t = trabalhadorRodando(u"w"_s, u"pai"_s);
        t.estado = caso.antes;
        t.donoLocal = Store::instance().chaveDoDonoDasTarefas();
        Tarefas::instance()._definirParaTeste({t});
        terminadas.clear();
        aguardar(Tarefas::instance().concluirAgente(t, caso.novo, u"tarde"_s));
        const Tarefa depois = *Tarefas::instance().porId(u"w"_s);
        const QString nome = models::nomeDe(caso.antes) + u" -> "_s + models::nomeDe(caso.novo);
        EXPECT_EQ(depois.estado, caso.depois) << nome.toStdString();
        EXPECT_EQ(depois.saida, caso.registra ? u"tarde"_s : QString()) << nome.toStdString();
        EXPECT_EQ(depois.eventos.size(), caso.registra ? 1 : 0) << nome.toStdString();
        EXPECT_EQ(terminadas.size(), caso.registra ? 1 : 0) << nome.toStdString();
        if (caso.registra) EXPECT_EQ(depois.eventos[0].rotulo, u"Trabalho cancelado"_s) << nome.toStdString();
    }
}

TEST_F(Trabalhadores, APausedWorkerIsNotConcludedAndResumesFromItsCheckpoint) {
    pai();
    const Tarefa t = trabalhadorEmPleno();

    EXPECT_TRUE(controlar(t.id, [&] { return Tarefas::instance().pausar(t.id); }));
    Tarefa pausada = *Tarefas::instance().porId(t.id);
    EXPECT_EQ(pausada.estado, EstadoTarefa::pausada);
    EXPECT_EQ(tiposDosEventos(pausada), (QStringList{u"delegacao"_s, u"inicio"_s, u"pausa"_s}));
    EXPECT_EQ(estadoDaFilha(t.id), u"pausada"_s);
    EXPECT_FALSE(estado().trabalhadores().trabalhadoresAcompanhados().contains(t.id)) << "its follower left without concluding";
    EXPECT_TRUE(terminadas.isEmpty());
    // Pausing twice does nothing.
    EXPECT_FALSE(aguardar(Tarefas::instance().pausar(t.id)));

    EXPECT_TRUE(controlar(t.id, [&] { return Tarefas::instance().retomar(t.id); }));
    const Tarefa fim = ateTerminar(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    EXPECT_EQ(fim.saida, u"continuei"_s);
    EXPECT_EQ(tiposDosEventos(fim),
              (QStringList{u"delegacao"_s, u"inicio"_s, u"pausa"_s, u"retomada"_s, u"conclusao"_s}));
    EXPECT_EQ(estadoDaFilha(t.id), u"concluida"_s);
    QStringList pedidos;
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
    const Tarefa t = aguardar(Tarefas::instance().iniciarTrabalhador(u"pai"_s, u"faça"_s, {}));
    ASSERT_EQ(ateTerminar(t.id).estado, EstadoTarefa::terminou);

    EXPECT_FALSE(aguardar(Tarefas::instance().orientar(t.id, u"   "_s)));
    EXPECT_FALSE(aguardar(Tarefas::instance().orientar(u"outra"_s, u"siga"_s)));
    EXPECT_TRUE(controlar(t.id, [&] { return Tarefas::instance().orientar(t.id, u"  agora as pastas "_s); }));
    const Tarefa fim = ateTerminar(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::terminou);
    EXPECT_EQ(fim.saida, u"primeira\n\n[orientação] agora as pastas\nsegunda"_s);
    EXPECT_EQ(tiposDosEventos(fim),
              (QStringList{u"delegacao"_s, u"inicio"_s, u"conclusao"_s, u"orientacao"_s, u"conclusao"_s}));
    EXPECT_EQ(terminadas.size(), 2);

    // A stopped worker takes no guidance.
    Tarefa parada = fim;
    parada.estado = EstadoTarefa::parada;
    Tarefas::instance()._definirParaTeste({parada});
    EXPECT_FALSE(aguardar(Tarefas::instance().orientar(t.id, u"siga"_s)));
    EXPECT_EQ(Tarefas::instance().porId(t.id)->estado, EstadoTarefa::parada);
}

TEST_F(Trabalhadores, StoppingARunningWorkerCancelsItsAnswer) {
    pai();
    const Tarefa t = trabalhadorEmPleno();

    ASSERT_TRUE(controlar(t.id, [&]() -> QCoro::Task<bool> {
        co_await Tarefas::instance().parar(t.id);
        co_return true;
    }));
    ate([&] {
        return !estado().trabalhadores().trabalhadoresAcompanhados().contains(t.id) &&
               !estado().motor().conversaOcupada(t.id);
    });
    const Tarefa fim = *Tarefas::instance().porId(t.id);
    EXPECT_EQ(fim.estado, EstadoTarefa::parada);
    EXPECT_TRUE(fim.saida.endsWith(u"\n[agente cancelado por você]\n"_s)) << fim.saida.toStdString();
    EXPECT_EQ(fim.eventos.last().tipo, u"cancelamento"_s);
    EXPECT_EQ(fim.eventos.last().rotulo, u"Trabalho cancelado pela pessoa"_s);
    EXPECT_EQ(estadoDaFilha(t.id), u"cancelada"_s);
    const auto resposta = assistente(t.id);
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, u"cancelled"_s);
}

TEST_F(Trabalhadores, TheTeamExecutorStartsAFrontAsAWorkerWithItsJoinedScope) {
    pai();
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, respostaComTexto("frente pronta"));
    aguardar(Permissoes::instance().bloquearTudo(Zona{}));
    aguardar(Permissoes::instance().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    CoordenadorEquipes& co = CoordenadorEquipes::instance();
    const PlanoEquipeAgentes plano(
        u"pai"_s,
        {FrenteAgente({}, u"api"_s, 5000, {u"src/api"_s, u"docs/api.md"_s}, {}, u"API nova"_s),
         FrenteAgente({}, u"ui"_s, 0, {u"src/ui"_s}, u"revisor"_s, u"Tela"_s)},
        u"eq1"_s);
    aguardar(co.adicionar(plano));
    // The second front names a profile that does not exist: its start fails and is reported.
    try {
        aguardar(co.iniciarProntas(u"eq1"_s));
        ADD_FAILURE() << "the refused front was not reported";
    } catch (const ErroDeEstado& e) {
        EXPECT_TRUE(e.mensagem().contains(u"\"revisor\" não existe"_s)) << e.mensagem().toStdString();
    }
    const auto frenteGuardada = Tarefas::instance().porId(co.porId(u"eq1"_s)->porId(u"api"_s)->tarefaId);
    ASSERT_TRUE(frenteGuardada);
    const Tarefa frente = *frenteGuardada;
    EXPECT_EQ(frente.conversaId, u"pai"_s);
    EXPECT_EQ(frente.titulo, u"API nova"_s);
    EXPECT_EQ(frente.escopo, u"src/api, docs/api.md"_s);
    EXPECT_EQ(frente.orcamentoTokens, 5000);
    EXPECT_EQ(frente.permissoesHerdadas.value(u"agentes"_s), u"permitir"_s);
    EXPECT_EQ(frente.permissoesHerdadas.value(u"terminal_local"_s), u"negar"_s);
    EXPECT_EQ(frente.permissoesHerdadas.size(), 12);
    EXPECT_EQ(co.porId(u"eq1"_s)->porId(u"api"_s)->estado, EstadoFrenteAgente::rodando);

    const Tarefa t = ateTerminar(frente.id);
    EXPECT_EQ(t.estado, EstadoTarefa::terminou);
    const auto filha = aguardar(Db::instance().getConversation(t.id));
    ASSERT_TRUE(filha);
    EXPECT_TRUE(filha->systemPrompt.contains(u"Escopo obrigatório desta delegação: src/api, docs/api.md"_s));
    EXPECT_TRUE(filha->systemPrompt.contains(u"Orçamento máximo desta delegação: 5000 tokens."_s));
}

TEST_F(Trabalhadores, AutomationsRunOnlyAfterTheBootAndWhenTheirCompanionLetsThem) {
    pai();
    SinapsesEstado::instance().registrar(Sinapse{u"s1"_s, {u"pai"_s}, {}, u"ativa"_s});
    SinapsesEstado::instance().registrar(Sinapse{u"s2"_s, {u"dormindo"_s}, {}, u"pausada"_s});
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
    for (const Caso& caso : casos) {
        estado().trabalhadores().definirAutomacoesPodemRodar(caso.bootTerminou);
        ASSERT_TRUE(Automacoes::instance().permiteExecutar);
        EXPECT_EQ(Automacoes::instance().permiteExecutar(caso.automacao), caso.pode) << caso.nome;
    }
}

// A run asked for from another device is confirmed by the person even with background agents
// allowed, and shows what it will send; a refusal, or a door set to refuse, answers no.
TEST_F(Trabalhadores, ARemoteRunAsksThePersonWhateverTheAgentsLevel) {
    ASSERT_TRUE(Automacoes::instance().confirmarPedidoRemoto);
    Automacao a;
    a.id = u"auto"_s;
    a.titulo = u"Relatório"_s;
    a.instrucao = u"envie o relatório <b>já</b>"_s;
    QStringList pedidos;
    bool resposta = true;
    Permissoes::instance().aoPedirAutorizacao = [&](Zona, Capacidade c, PedidoDeAutorizacao p) -> QCoro::Task<bool> {
        EXPECT_EQ(c, Capacidade::agentes);
        pedidos << p.pedido;
        co_return resposta;
    };
    ASSERT_EQ(Permissoes::instance().de(Zona{}, Capacidade::agentes), Permissao::permitir);
    EXPECT_TRUE(aguardar(Automacoes::instance().confirmarPedidoRemoto(a)));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].contains(u"Relatório"_s));
    EXPECT_TRUE(pedidos[0].contains(u"envie o relatório <b>já</b>"_s));
    resposta = false;
    EXPECT_FALSE(aguardar(Automacoes::instance().confirmarPedidoRemoto(a)));
    aguardar(Permissoes::instance().definir(Zona{}, Capacidade::agentes, Permissao::negar));
    resposta = true;
    EXPECT_FALSE(aguardar(Automacoes::instance().confirmarPedidoRemoto(a)));
    EXPECT_EQ(pedidos.size(), 2) << "a door set to refuse asks nothing";
    aguardar(Permissoes::instance().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    Permissoes::instance().aoPedirAutorizacao = nullptr;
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

    const QString id = aguardar(estado().trabalhadores().iniciarAutomacao(a));
    const auto inicial = Tarefas::instance().porId(id);
    ASSERT_TRUE(inicial);
    EXPECT_EQ(inicial->titulo, u"Resumo diário"_s);
    EXPECT_EQ(inicial->comando, u"resuma o dia"_s);
    ASSERT_TRUE(inicial->perfilAgente);
    EXPECT_EQ(inicial->perfilAgente->id, u"motor-da-automacao"_s);
    EXPECT_TRUE(inicial->permissoesHerdadas.isEmpty());
    EXPECT_EQ(ateTerminar(id).saida, u"rotina feita"_s);
}

} // namespace
