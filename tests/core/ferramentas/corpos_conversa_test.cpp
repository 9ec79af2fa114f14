// The conversation tools through the executor: questions to the person (a scripted screen,
// no screen, a worker's conversation), suggestions, deliveries to another conversation and
// the step list.

#include "apoio/executor_de_teste.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/corpos_conversa.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pergunta_para_pessoa.h"
#include "core/ferramentas/sugestoes_de_chat.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/tarefas/tarefas.h"

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs the conversation tools through the test executor. The screen slot, the task store and the
// suggestion store live outside the fixture, so both SetUp and TearDown reset them; otherwise one
// test's screen or suggestions would show up in the next.
class CorposDeConversa : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerTarefas();
        refazerParteDaRaiz<SugestoesDeChat>();
        PerguntaParaPessoa::responsavel() = nullptr;
        // With the agents door open, a refusal in these tests comes from the tool itself; the
        // delivery test closes the door again at its end.
        aguardar(p().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
        pessoa.instalar();
    }
    void TearDown() override {
        // The screen installed by tela() captures this fixture, so the slot has to be emptied
        // before the fixture is destroyed.
        PerguntaParaPessoa::responsavel() = nullptr;
        refazerParteDaRaiz<SugestoesDeChat>();
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // Blocks until the tool's coroutine ends. The conversation decides whether somebody can be
    // asked and which list a suggestion joins, so tests pass another one only to change that.
    Acao rodar(const QString& nome, const Json& argumentos, const QString& conversa = u"c1"_s) {
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, conversa));
    }
    // The screen answers with `resposta` and keeps the questions it was shown.
    void tela(std::optional<QString> resposta) {
        // Calling this again replaces the screen but leaves `mostradas` as it is, which is why
        // tests look at last() or clear the list first.
        PerguntaParaPessoa::responsavel() =
            [this, resposta](Zona, PerguntaParaPessoa p) -> QCoro::Task<std::optional<QString>> {
            mostradas << p;
            const std::optional<QString> copia = resposta; // see core/base/gcc12.h
            co_return copia;
        };
    }
    // Questions that really reached the screen, in order. An empty list proves that a call was
    // stopped before anyone was asked.
    QList<PerguntaParaPessoa> mostradas;
    Pessoa pessoa;
};

// The blanks around the question are deliberate: the tests expect "Qual banco?" both on the screen
// and in the action's detail.
Json pergunta(Json opcoes) {
    return Json{{"pergunta", " Qual banco? "}, {"opcoes", std::move(opcoes)}};
}

} // namespace

TEST_F(CorposDeConversa, OptionsAreCleanedAndCounted) {
    struct Caso {
        Json opcoes;
        std::optional<QStringList> esperadas; // none: refused
        // Matched with contains, so a row may hold only the stable part of the message.
        QString erro;
    };
    // Exactly 200 characters, the longest option accepted; the row that adds one more 'a' makes
    // 201 and is refused.
    const QString longa(200, u'a');
    // The limits of 2 and 6 apply after cleaning. The second row has five entries: "um dois"
    // repeats the first, null and "" are dropped, and two remain, just enough. {"A", "a"} shrinks
    // to one, and the message reports that 1, not the 2 that were sent.
    const Caso casos[] = {
        {Json::array({" Postgres ", "SQLite"}), QStringList{u"Postgres"_s, u"SQLite"_s}, {}},
        // White space runs become one blank; case repeats keep the first spelling.
        {Json::array({"Um  \t dois", "um dois", "Três", nullptr, ""}),
         QStringList{u"Um dois"_s, u"Três"_s},
         {}},
        {Json::array({"A", "a"}), std::nullopt,
         u"opcoes precisa ter de 2 a 6 textos distintos (chegaram 1)."_s},
        {Json::array({"1", "2", "3", "4", "5", "6", "7"}), std::nullopt,
         u"opcoes precisa ter de 2 a 6 textos distintos (chegaram 7)."_s},
        {Json::array({json::js(longa), "b"}), QStringList{longa, u"b"_s}, {}},
        {Json::array({json::js(longa + u'a'), "b"}), std::nullopt,
         u"Cada opção deve ser curta (até 200 caracteres)"_s},
        {Json("A, B"), std::nullopt, u"opcoes precisa ser uma lista de 2 a 6 textos curtos."_s},
        // Numbers are taken in their text form.
        {Json::array({1, 2}), QStringList{u"1"_s, u"2"_s}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(json::texto(caso.opcoes).toStdString());
        // Accepted rows stop at the direct call. Only refused rows go on to the tool, so
        // `mostradas` has to stay empty for the whole loop although it is never cleared.
        if (caso.esperadas) {
            EXPECT_EQ(PerguntaParaPessoa::opcoesValidas(&caso.opcoes), *caso.esperadas);
            continue;
        }
        try {
            PerguntaParaPessoa::opcoesValidas(&caso.opcoes);
            // Reached only if nothing was thrown, so a bad list that gets accepted fails the test.
            ADD_FAILURE() << "aceitou";
        } catch (const json::ErroDeFormato& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(caso.erro)) << e.what();
        }
        // Through the tool, the same refusal reaches the model and nobody is asked.
        tela(u"x"_s);
        const Acao a = rodar(u"perguntar_a_pessoa"_s, pergunta(caso.opcoes));
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(caso.erro)) << a.saida.toStdString();
        EXPECT_TRUE(mostradas.isEmpty());
    }
}

// The answer is trimmed and then compared with the options exactly: "  SQLite " is a choice, while
// "sqlite" counts as free text. This differs from the cleaning of the options, which ignores case.
TEST_F(CorposDeConversa, TheAnswerIsAChoiceOrFreeText) {
    tela(u"  SQLite "_s);
    Acao a = rodar(u"perguntar_a_pessoa"_s, pergunta(Json::array({"Postgres", "SQLite"})));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"A pessoa escolheu: \"SQLite\"."_s);
    EXPECT_EQ(a.rotulo, u"Pessoa respondeu: SQLite"_s);
    EXPECT_EQ(a.detalhe, u"Qual banco?"_s);
    ASSERT_EQ(mostradas.size(), 1);
    EXPECT_EQ(mostradas[0].pergunta, u"Qual banco?"_s);
    // The arguments carry no permitir_outra, so this pins its default.
    EXPECT_TRUE(mostradas[0].permitirOutra);

    tela(u"sqlite"_s);
    Json args = pergunta(Json::array({"Postgres", "SQLite"}));
    // A model may send the flag as text in any case; "FALSE" still has to turn it off.
    args["permitir_outra"] = "FALSE";
    a = rodar(u"perguntar_a_pessoa"_s, args);
    // The flag reaches the screen as a hint. The tool does not reject a free answer that comes
    // back with it off, it only labels it as outside the options.
    EXPECT_EQ(a.saida, u"A pessoa respondeu com texto livre (fora das opções): \"sqlite\"."_s);
    EXPECT_FALSE(mostradas.last().permitirOutra);

    // A question of blanks is empty once trimmed, and is refused even though the options are valid
    // and a screen is installed.
    args = Json{{"pergunta", "   "}, {"opcoes", Json::array({"a", "b"})}};
    a = rodar(u"perguntar_a_pessoa"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Informe a pergunta."_s));
}

TEST_F(CorposDeConversa, WithoutAnAnswerTheModelIsToldWhyAndWhatToDo) {
    // Opens with the parenthesis that closes each reason below, so the three situations differ
    // only in the reason and share the same instruction word for word.
    const QString comum = u"). Não pergunte de novo: siga com a opção mais segura e reversível entre "
                          u"\"Manter\", \"Apagar\" e diga "
                          u"claramente, na resposta, qual escolheu e por quê."_s;
    const Json args = pergunta(Json::array({"Manter", "Apagar"}));

    // No screen in this run.
    Acao a = rodar(u"perguntar_a_pessoa"_s, args);
    // Having no answer is a normal result, not a failure: the model gets an instruction it can
    // follow instead of an error it might retry.
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.rotulo, u"Sem resposta da pessoa"_s);
    EXPECT_EQ(a.saida, u"Ninguém pode responder agora (não há tela para perguntar nesta execução"_s + comum);

    // The person closed the question (a blank answer counts as none).
    tela(u"   "_s);
    a = rodar(u"perguntar_a_pessoa"_s, args);
    EXPECT_EQ(a.saida,
              u"Ninguém pode responder agora (a pessoa não respondeu a tempo ou fechou a pergunta"_s + comum);

    // A delegated worker's conversation and an agent task's own id: nobody is asked.
    Tarefa trabalhador;
    // The task can be recognised by two ids, its own and that of its child conversation; the loop
    // below tries both.
    trabalhador.id = u"t-1"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    trabalhador.conversaFilhaId = u"filha"_s;
    servicos::tarefas().definirParaTeste({trabalhador});
    // The screen from the step above is still installed and has already recorded a question.
    // Clearing the list lets the final check prove that the worker's calls never reached that
    // screen.
    mostradas.clear();
    // The blanks in " t-1 " show that the id is trimmed before it is looked up among the tasks.
    for (const QString& conversa : {u"filha"_s, u" t-1 "_s}) {
        a = rodar(u"perguntar_a_pessoa"_s, args, conversa);
        EXPECT_EQ(
            a.saida,
            u"Ninguém pode responder agora (este trabalho roda em segundo plano, sem ninguém olhando"_s +
                comum);
    }
    EXPECT_TRUE(mostradas.isEmpty());
}

TEST_F(CorposDeConversa, AQuestionNobodyAnswersEndsAfterItsLimit) {
    // The screen never answers; the manual clock passes the ten minutes and a hundredth.
    auto nunca = std::make_shared<SinalDeFim>();
    // The lambda shares ownership of the signal, so the suspended screen can still be released
    // after the question has timed out.
    PerguntaParaPessoa::responsavel() = [nunca](Zona,
                                                PerguntaParaPessoa) -> QCoro::Task<std::optional<QString>> {
        co_await nunca->aguardar();
        co_return u"tarde"_s;
    };
    // Calls perguntar() directly because rodar() would block until the end, leaving no chance to
    // move the clock. QCoro tasks start at once, so this one runs to its first suspension here.
    auto tarefa = PerguntaParaPessoa::perguntar(
        Zona{}, PerguntaParaPessoa{.pergunta = u"?"_s, .opcoes = {u"a"_s, u"b"_s}});
    bool fim = false;
    // Starts with a value so that the empty result at the end can only come from the awaited task.
    std::optional<QString> resposta = u"algo"_s;
    // The coroutine's lambda is named: it must outlive the wait.
    auto esperar = [&]() -> QCoro::Task<> {
        resposta = co_await std::move(tarefa);
        fim = true;
    };
    auto espera = esperar();
    // Ten minutes are 600'000 ms and a hundredth more is 6'000, so the limit is 606'000. This
    // stops one millisecond short, and the later step of 1 lands exactly on it.
    relogio::RelogioManual::atual()->avancar(605'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fim);
    relogio::RelogioManual::atual()->avancar(1);
    // The wake-up may take several turns of the event loop. The bound turns a question that never
    // ends into a failed check instead of a hang.
    for (int i = 0; i < 10 && !fim; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(fim);
    EXPECT_FALSE(resposta);
    // The screen answering late ends its dropped run.
    nunca->completar();
    // Lets the released coroutine run to its end inside the test; its "tarde" has nobody left to
    // receive it.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Each conversation keeps its own list of at most three suggestions, in order of arrival, with the
// trimmed title as the key.
TEST_F(CorposDeConversa, SuggestionsKeepTheLastThreeAndReplaceBySameTitle) {
    Projeto projeto;
    projeto.nome = u"site"_s;
    projeto.caminho = u"/tmp"_s;
    // Calls the executor directly because rodar() passes no options, and the project has to travel
    // in them.
    OpcoesDaChamada o;
    o.projeto = projeto;
    const Acao a = aguardar(apoio::executorDeTeste().executar(
        Zona{}, u"sugerir_novo_chat"_s,
        Json{{"titulo", " Testes "}, {"prompt", "Escreva os testes"}, {"motivo", " outro assunto "}}, u"c1"_s,
        o));
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Sugeriu um chat: Testes"_s);
    EXPECT_EQ(a.saida,
              u"Ofereci à pessoa abrir \"Testes\" em site. O card está na tela dela; quem decide abrir é "
              u"ela. Siga com o que estava fazendo e NÃO fique esperando resposta disso."_s);
    EXPECT_EQ(a.detalhe, u"site"_s);
    auto lista = servicos::sugestoesDeChat().de(u"c1"_s);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_TRUE(lista[0].id.startsWith(u"sug-"_s));
    EXPECT_EQ(lista[0].conversaId, u"c1"_s);
    EXPECT_EQ(lista[0].motivo, u"outro assunto"_s);
    EXPECT_EQ(lista[0].projeto, u"site"_s);

    // With "Testes" already there these make four, one over the limit, so the oldest falls out and
    // "Dois" becomes the first.
    for (const char* t : {"Dois", "Três", "Quatro"}) {
        const Acao s = rodar(u"sugerir_novo_chat"_s, Json{{"titulo", t}, {"prompt", "p"}});
        EXPECT_EQ(s.detalhe, QString::fromUtf8(t)); // no project: the title
        // Without a project the sentence has to drop its "em site" part altogether.
        EXPECT_FALSE(s.saida.contains(u" em "_s));
    }
    lista = servicos::sugestoesDeChat().de(u"c1"_s);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].titulo, u"Dois"_s);
    // Trimmed and compared without case, accented letter included, this matches "Três". It
    // replaces that entry in place at index 1, so the list stays at three and nothing is pushed
    // out.
    rodar(u"sugerir_novo_chat"_s, Json{{"titulo", " TRÊS "}, {"prompt", "novo"}});
    lista = servicos::sugestoesDeChat().de(u"c1"_s);
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[1].titulo, u"TRÊS"_s);
    EXPECT_EQ(lista[1].prompt, u"novo"_s);
    EXPECT_TRUE(servicos::sugestoesDeChat().de(u"c2"_s).isEmpty());

    const Acao vazia = rodar(u"sugerir_novo_chat"_s, Json{{"titulo", "x"}, {"prompt", "  "}});
    EXPECT_FALSE(vazia.ok);
    EXPECT_TRUE(vazia.saida.contains(u"O convite precisa de título e prompt."_s));
}

TEST_F(CorposDeConversa, DeliveryGoesThroughTheInstalledHook) {
    const Json args{{"chat", " Outra "}, {"mensagem", " oi "}};
    // SetUp left the executor without a delivery hook, so the tool has to explain that instead of
    // failing silently.
    Acao a = rodar(u"mandar_para_outro_chat"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Sem entrega entre conversas"_s);
    EXPECT_EQ(a.saida, u"Esta versão do aplicativo não entrega entre conversas."_s);

    // The hook first names the conversations the words could mean (an empty message sends
    // nothing), then receives the message for the one the person saw.
    QStringList recebidos;
    QList<QStringList> consultas;
    // The lookup's answer has two forms: "candidatas:" followed by a JSON list of ids and titles,
    // or plain text with the reason why there is nowhere to send.
    QString candidatas = uR"(candidatas:[{"id":"id-outra","titulo":"Outra conversa"}])"_s;
    // "ok:" and the title mean delivered; other text is the reason it was not, and goes to the
    // model unchanged.
    QString resposta = u"ok:Outra conversa"_s;
    // Captures by reference, so assigning `candidatas` or `resposta` later changes the hook's
    // answers without installing it again.
    apoio::executorDeTeste().aoEntregarEmOutroChat = [&](QString chat, QString msg,
                                                         QString origem) -> QCoro::Task<QString> {
        // A copy: GCC 12 moves a captured name given to co_return (see core/base/gcc12.h).
        if (msg.isEmpty()) {
            consultas << QStringList{chat, origem};
            const QString achadas = candidatas;
            co_return achadas;
        }
        recebidos = {chat, msg, origem};
        const QString copia = resposta;
        co_return copia;
    };
    // Nothing goes without the person: declined, nothing is delivered; asked every time,
    // with the title of where it goes and what it says, even with the door open.
    pessoa.respostas = {false};
    a = rodar(u"mandar_para_outro_chat"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(recebidos.isEmpty());
    // The lookup ran once, with the trimmed name, before the person was asked; it has to come
    // first because the question shows the title it found.
    EXPECT_EQ(consultas, (QList<QStringList>{{u"Outra"_s, u"c1"_s}}));
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.last().pedido,
              (PedidoDeAutorizacao{TipoDePedido::confirmacao, u"Para a conversa: Outra conversa\n\noi"_s,
                                   u"uma mensagem vai para outra conversa"_s}));
    // Two answers, for this call and for the full queue case below. The count checked next is a
    // running total: one question from the declined call plus one from this.
    pessoa.respostas = {true, true};
    a = rodar(u"mandar_para_outro_chat"_s, args);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(pessoa.perguntas.size(), 2);
    // The delivery uses the id from the lookup, not the word the model typed, so it goes to the
    // conversation the person approved.
    EXPECT_EQ(recebidos, (QStringList{u"id-outra"_s, u"oi"_s, u"c1"_s}));
    EXPECT_EQ(a.rotulo, u"Mandou para Outra conversa"_s);
    EXPECT_EQ(
        a.saida,
        u"Entregue em \"Outra conversa\". A outra conversa responde por conta dela; não fique esperando aqui."_s);
    EXPECT_EQ(a.detalhe, u" Outra "_s);

    resposta = u"A conversa \"Outra conversa\" esta com a fila cheia agora."_s;
    a = rodar(u"mandar_para_outro_chat"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Não entreguei"_s);
    EXPECT_EQ(a.saida, resposta);

    // No conversation to send to: the model hears why and the person is never asked.
    candidatas = u"Essa e a conversa de agora — nao da para mandar para si mesma."_s;
    // The person's questions pile up over the whole test, so only the difference from here on
    // matters.
    const qsizetype perguntasAntes = pessoa.perguntas.size();
    recebidos.clear();
    a = rodar(u"mandar_para_outro_chat"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.saida, candidatas);
    EXPECT_EQ(pessoa.perguntas.size(), perguntasAntes);
    EXPECT_TRUE(recebidos.isEmpty());
    // Puts the working replies back, so that the closed door is the only thing left that can stop
    // the next call.
    candidatas = uR"(candidatas:[{"id":"id-outra","titulo":"Outra conversa"}])"_s;
    resposta = u"ok:Outra conversa"_s;

    // The agents door guards the delivery: refused, the hook never runs.
    aguardar(p().definir(Zona{}, Capacidade::agentes, Permissao::negar));
    recebidos.clear();
    a = rodar(u"mandar_para_outro_chat"_s, args);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(recebidos.isEmpty());
}

TEST_F(CorposDeConversa, TheWorkPlanCountsDoneSteps) {
    // Five entries, three steps: the one with blank text and the bare string are dropped, and the
    // unknown state "talvez" becomes a pending step. Only "feito" counts as done, hence 1/3 with
    // "Editar" still in progress.
    const Json passos = Json::array(
        {Json{{"texto", "Ler"}, {"estado", "feito"}}, Json{{"texto", " Editar "}, {"estado", "fazendo"}},
         Json{{"texto", "Testar"}, {"estado", "talvez"}}, Json{{"texto", "  "}}, "solto"});
    Acao a = rodar(u"plano_de_trabalho"_s, Json{{"passos", passos}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Plano: 1/3"_s);
    EXPECT_EQ(a.saida, u"[x] Ler\n[>] Editar\n[ ] Testar"_s);
    EXPECT_EQ(a.detalhe, u"3 passos"_s);

    // A list with no usable step and a missing list are refused with the same message.
    for (const Json& ruim : {Json{{"passos", Json::array({Json{{"texto", " "}}})}}, Json::object()}) {
        a = rodar(u"plano_de_trabalho"_s, ruim);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(u"O plano precisa de pelo menos um passo."_s)) << a.saida.toStdString();
    }
    a = rodar(u"plano_de_trabalho"_s, Json{{"passos", "um"}});
    EXPECT_FALSE(a.ok);
}
