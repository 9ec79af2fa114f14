// The answer of a turn end to end: the tool loop with real tools, the stream applied
// to the answer, continuation, retry, engine switch, the listener's guards and the
// closing audit.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/turno/metricas_coding.h"

#include <QBuffer>
#include <QDate>
#include <QImage>

#include <QDir>
#include <QFile>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;

namespace {

QByteArray chamadaDeFerramenta(const char* id, const char* nome, const char* argumentos) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = id;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = nome;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] = argumentos;
    return json::bytes(c);
}

QByteArray texto(const char* t) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{}}]})");
    c["choices"][0]["delta"]["content"] = t;
    return json::bytes(c);
}

const QByteArray kFimComFerramentas = R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})";
const QByteArray kFim = R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})";

void escreverArquivo(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

class Resposta : public TurnoComLinhas {
protected:
    // The real chat-completions transport against the loopback stand-in.
    void usarServidor(const apoio::ServidorSimulado& servidor) {
        registry::substituirParaTeste(nullptr);
        ProviderProfile real = perfil("p1");
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
    }
    // Starts one turn of `c` with the prompt; the test drives it to its end.
    void comecar(const Conversation& c, const QString& pedido) {
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, pedido, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(m));
        assincrono::soltar(estado().motor().gerar(c, m), u"[teste] "_s);
        girar();
    }
    std::optional<Message> rodar(const Conversation& c, const QString& pedido = u"oi"_s) {
        return TurnoDoDono::rodar(c, pedido);
    }
    // Waits until the live answer of `conversa` exists and satisfies `pronta`.
    void ateAViva(const QString& conversa, const std::function<bool(const Message&)>& pronta) {
        ate([&] {
            const auto viva = estado().sessoesDoTurno().respostaVivaDe(conversa);
            return viva && pronta(*viva);
        });
    }
    QStringList comPrefixo(const QString& prefixo) const {
        QStringList r;
        for (const QString& l : linhas)
            if (l.startsWith(prefixo)) r << l;
        return r;
    }
};

TEST_F(Resposta, AFreeConversationRunsAStreamedToolOnceAndEndsWithTheSecondRound) {
    apoio::ServidorSimulado servidor;
    usarServidor(servidor);
    Tarefa tarefa;
    tarefa.id = u"t1"_s;
    tarefa.conversaId = u"livre"_s;
    tarefa.titulo = u"npm test"_s;
    tarefa.estado = models::EstadoTarefa::terminou;
    tarefa.codigoDeSaida = 0;
    servicos::tarefas().definirParaTeste({tarefa});
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {Roteiro::eventos({chamadaDeFerramenta("call_1", "ver_tarefas", "{}"), kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({texto("Os testes "), texto("passaram."), kFim, "[DONE]"})});

    // Held here: the idle session leaves the engine once the turn is over.
    const auto s = std::make_shared<SessaoDeConversa>(u"livre"_s);
    estado().sessoesDoTurno().definirSessaoParaTeste(u"livre"_s, s);
    const auto m = rodar(nova(u"livre"_s), u"como foram os testes?"_s);

    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s) << m->error.value_or(QString()).toStdString();
    EXPECT_EQ(m->text(), u"Os testes passaram."_s);
    ASSERT_EQ(m->acoes.size(), 1);
    EXPECT_EQ(m->acoes[0].ferramenta(), u"ver_tarefas"_s);
    EXPECT_TRUE(m->acoes[0].ok());
    EXPECT_TRUE(m->acoes[0].saida().contains(u"\"estado\":\"terminou\""_s))
        << m->acoes[0].saida().toStdString();
    EXPECT_EQ(m->acoes[0].aposTexto(), 0);

    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_EQ(pedidos.size(), 2) << "the tool ran once and the model was asked once more";
    const Json primeiro = json::ler(pedidos[0].corpo.toStdString());
    ASSERT_TRUE(primeiro.contains("tools"));
    QStringList oferecidas;
    for (const Json& f : primeiro["tools"])
        oferecidas << json::qs(f["function"]["name"]);
    EXPECT_TRUE(oferecidas.contains(u"ver_tarefas"_s)) << oferecidas.join(u' ').toStdString();
    // The second request carries the tool's result for the call.
    const QString segundo = QString::fromUtf8(pedidos[1].corpo);
    EXPECT_TRUE(segundo.contains(u"\"tool_call_id\":\"call_1\""_s)) << segundo.toStdString();
    EXPECT_TRUE(segundo.contains(u"npm test"_s));
    // The session is free again, and let go.
    EXPECT_FALSE(s->ocupada());
    EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(u"livre"_s));
    EXPECT_FALSE(s->assinatura);
    EXPECT_FALSE(s->encerrarFerramentas);
}

TEST_F(Resposta, APromptSentToANewConversationRunsItsToolOnceAndIsAnswered) {
    ASSERT_TRUE(aguardar(servicos::store().setTitulosAutomaticos(true)));
    apoio::ServidorSimulado servidor;
    usarServidor(servidor);
    // What the answer and the conversation looked like when each model call arrived.
    QStringList estadosDaResposta;
    QStringList titulos;
    int chamadas = 0;
    servidor.roteirizar("POST", u"/v1/chat/completions"_s, [&](const apoio::PedidoGravado&) {
        const auto aberta = estado().conversaAberta().atual();
        titulos << (aberta ? aberta->title : QString());
        const auto viva = aberta ? estado().sessoesDoTurno().mensagemViva(aberta->id) : std::nullopt;
        estadosDaResposta << (viva ? viva->status : QString());
        switch (++chamadas) {
        case 1:
            return Roteiro::eventos(
                {chamadaDeFerramenta("call_1", "ver_tarefas", "{}"), kFimComFerramentas, "[DONE]"});
        case 2:
            return Roteiro::eventos({texto("Nenhuma "), texto("tarefa rodando."), kFim, "[DONE]"});
        default: // the model title after the answer
            return Roteiro::eventos({texto("Tarefas em andamento"), kFim, "[DONE]"});
        }
    });

    EXPECT_EQ(aguardar(estado().envio().enviar(u"quais tarefas estão rodando?"_s)), ResultadoEnvio::enviado);
    ASSERT_TRUE(estado().conversaAberta().atual());
    const QString id = estado().conversaAberta().atual()->id;
    ate([&] {
        return !estado().sessoesDoTurno().conversaOcupada(id) &&
               estado().motor().finalizacoesPendentes().empty();
    });

    const QList<Message> mensagens = mensagensDe(id);
    ASSERT_EQ(mensagens.size(), 2);
    EXPECT_EQ(mensagens[0].role, u"user"_s);
    EXPECT_EQ(mensagens[0].status, u"completed"_s) << "a free conversation takes the prompt at once";
    const Message& resposta = mensagens[1];
    EXPECT_EQ(resposta.status, u"completed"_s) << resposta.error.value_or(QString()).toStdString();
    EXPECT_EQ(resposta.text(), u"Nenhuma tarefa rodando."_s);
    // The one tool call ran once, and its action is stored with the answer.
    ASSERT_EQ(resposta.acoes.size(), 1);
    EXPECT_EQ(resposta.acoes[0].ferramenta(), u"ver_tarefas"_s);
    EXPECT_TRUE(resposta.acoes[0].ok());
    ASSERT_GE(estadosDaResposta.size(), 2);
    EXPECT_EQ(estadosDaResposta.mid(0, 2), (QStringList{u"streaming"_s, u"streaming"_s}));
    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_GE(pedidos.size(), 2);
    EXPECT_TRUE(QString::fromUtf8(pedidos[1].corpo).contains(u"\"tool_call_id\":\"call_1\""_s));
    // The prompt named the conversation before the model was first asked.
    EXPECT_EQ(titulos.value(0), u"quais tarefas estão rodando?"_s);
}

TEST_F(Resposta, ACodeTurnReadsItsProjectWithInstructionsAndTheAuditBlocksAnUndoneChange) {
    apoio::ServidorSimulado servidor;
    usarServidor(servidor);
    const QString raiz = pasta.path() + u"/projeto"_s;
    escreverArquivo(raiz + u"/LUMORA.md"_s, "Use tabs.");
    escreverArquivo(raiz + u"/AGENTS.md"_s, "Rode make test.");
    escreverArquivo(raiz + u"/src/main.c"_s, "int main(void) { return 0; }\n");
    escreverArquivo(raiz + u"/src/LUMORA.md"_s, "Nada de printf.");
    escreverArquivo(pasta.path() + u"/segredo.txt"_s, "fora");
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {Roteiro::eventos({chamadaDeFerramenta("a", "ler_arquivo", R"({"caminho":"src/main.c"})"),
                           kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({chamadaDeFerramenta("b", "ler_arquivo", R"({"caminho":"../segredo.txt"})"),
                           kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({texto("Corrigido."), kFim, "[DONE]"})});
    Conversation c = nova(u"codigo"_s);
    c.projeto = u"app"_s;

    const auto m = rodar(c, u"corrija o retorno de src/main.c"_s);

    ASSERT_TRUE(m);
    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_GE(pedidos.size(), 3);
    const Json primeiro = json::ler(pedidos[0].corpo.toStdString());
    const QString sistema = json::qs(primeiro["messages"][0]["content"]);
    EXPECT_TRUE(sistema.contains(u"# Instruções da raiz do projeto\nUse tabs."_s)) << sistema.toStdString();
    EXPECT_TRUE(sistema.contains(u"# AGENTS.md deste projeto\nRode make test."_s));
    // The project map's overview, and the instruction file of the folder the request concerns.
    EXPECT_TRUE(sistema.contains(u"# Mapa local e incremental do projeto\nRaiz: "_s + QDir::cleanPath(raiz) +
                                 u" (4 arquivos indexados).\n"_s))
        << sistema.toStdString();
    EXPECT_TRUE(sistema.contains(u"Arquivos e símbolos relevantes para este pedido:\n- src/main.c [C]"_s));
    EXPECT_TRUE(sistema.contains(u"# Instruções de src\nNada de printf."_s));
    EXPECT_TRUE(estado().conversaAberta().regrasDoProjetoAtivasEm(u"codigo"_s));
    ASSERT_GE(m->acoes.size(), 2);
    EXPECT_TRUE(m->acoes[0].ok());
    EXPECT_TRUE(m->acoes[0].saida().contains(u"return 0"_s));
    EXPECT_FALSE(m->acoes[1].ok()) << "a path outside the project is refused";
    EXPECT_FALSE(m->acoes[1].saida().contains(u"fora"_s));

    // The request asked for a change that never happened.
    EXPECT_EQ(m->status, u"blocked"_s);
    EXPECT_EQ(*m->error,
              u"verificacao_pendente: Nenhuma ação material solicitada foi concluída. | O pedido exige "
              u"alteração no projeto, mas nenhuma edição foi confirmada. Comandos de descoberta não "
              u"contam como implementação."_s);
    ASSERT_TRUE(m->execucao);
    const Json& r = m->execucao->toJson();
    EXPECT_EQ(r["etapa"], "bloqueada");
    EXPECT_EQ(r["comprovante"]["estado"], "bloqueada");
    EXPECT_EQ(r["estado_da_promocao"], "direta");
    // Every call went through the journal, and each read is evidence.
    ASSERT_GE(r["diario"].size(), 2u);
    EXPECT_EQ(r["diario"][0]["estado"], "concluida");
    EXPECT_EQ(r["diario"][1]["estado"], "falhou");
    EXPECT_EQ(r["evidencias"][0], "OK · Leu main.c");

    // The coding turn's metric: its actions, the failed one and its status.
    const auto eventos = MetricasCoding(servicos::store()).eventos();
    ASSERT_EQ(eventos.size(), 1);
    EXPECT_EQ(eventos[0].status, u"blocked"_s);
    EXPECT_EQ(eventos[0].ferramentas, m->acoes.size());
    EXPECT_EQ(eventos[0].falhas,
              std::count_if(m->acoes.cbegin(), m->acoes.cend(), [](const AcaoDaIa& a) { return !a.ok(); }));
    EXPECT_EQ(eventos[0].dia, QDate::currentDate().toString(u"yyyy-MM-dd"_s));
}

TEST_F(Resposta, ACutAnswerIsContinuedFourTimesAndTheFifthCutIsKept) {
    transporte->passos = {evento(LlmEvent::delta(u"parte "_s)), evento(LlmEvent::done(std::nullopt, true))};
    const auto m = rodar(nova(u"c"_s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s);
    EXPECT_EQ(m->text(), u"parte parte parte parte parte"_s);
    EXPECT_EQ(comPrefixo(u"[continuar]"_s),
              (QStringList{u"[continuar] resposta cortada no teto; emendando (1/4)"_s,
                           u"[continuar] resposta cortada no teto; emendando (2/4)"_s,
                           u"[continuar] resposta cortada no teto; emendando (3/4)"_s,
                           u"[continuar] resposta cortada no teto; emendando (4/4)"_s}));
    ASSERT_EQ(transporte->historicos.size(), 5);
    const QList<OutMessage>& ultimo = transporte->historicos.last();
    ASSERT_GE(ultimo.size(), 2);
    EXPECT_EQ(ultimo.last().content,
              u"Continue exatamente de onde parou, sem repetir nada do que já escreveu e sem recomeçar. Se "
              u"estava escrevendo código ou arquivo, siga do caractere seguinte."_s);
    EXPECT_EQ(ultimo[ultimo.size() - 2].content, u"parte parte parte parte "_s);
}

TEST_F(Resposta, DroppedConnectionsAndEmptyAnswers) {
    const LlmException caiu(u"Connection reset by peer"_s, std::nullopt, u"rede"_s);
    struct Caso {
        const char* nome;
        QList<QList<Passo>> chamadas;
        const char* status;
        QString erro;
        int quantas;
    };
    const Caso casos[] = {
        {"a drop before any text is retried once",
         {{falha(caiu)}, {evento(LlmEvent::delta(u"ok"_s)), evento(LlmEvent::done(std::nullopt))}},
         "completed",
         {},
         2},
        {"a second drop fails", {{falha(caiu)}}, "failed", u"Connection reset by peer"_s, 2},
        {"a drop after text is not retried",
         {{evento(LlmEvent::delta(u"meio"_s)), falha(caiu)}},
         "failed",
         u"Connection reset by peer"_s,
         1},
        {"only white space",
         {{evento(LlmEvent::delta(u"  \n"_s)), evento(LlmEvent::done(std::nullopt))}},
         "failed",
         u"resposta_vazia: o motor terminou sem escrever uma conclusão"_s,
         1},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        transporte->porChamada = caso.chamadas;
        transporte->historicos.clear();
        transporte->modelos.clear();
        const auto m = rodar(nova(u"c"_s + QString::number(n++)));
        ASSERT_TRUE(m) << caso.nome;
        EXPECT_EQ(m->status, QString::fromLatin1(caso.status)) << caso.nome;
        if (!caso.erro.isEmpty())
            EXPECT_TRUE(m->error.value_or(QString()).contains(caso.erro))
                << caso.nome << " " << m->error.value_or(QString()).toStdString();
        EXPECT_EQ(transporte->modelos.size(), caso.quantas) << caso.nome;
    }
}

// How a turn ended reaches the event bus with the conversation's project (its name), so a
// hook filtered by project sees it.
TEST_F(Resposta, AConversationDoneWithKeepsNoSessionUnlessItsListRowStillShowsAFailure) {
    const LlmException caiu(u"Connection reset by peer"_s, std::nullopt, u"rede"_s);
    const QList<Passo> respondeu = {evento(LlmEvent::delta(u"ok"_s)), evento(LlmEvent::done(std::nullopt))};
    struct Caso {
        const char* nome;
        QList<QList<Passo>> chamadas;
        const char* status;
        bool ficaComSessao;
    };
    const Caso casos[] = {
        {"a finished answer", {respondeu}, "completed", false},
        {"a failed answer", {{falha(caiu)}}, "failed", true},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        const QString id = u"feita"_s + QString::number(n++);
        transporte->porChamada = caso.chamadas;
        const auto m = rodar(nova(id));
        ASSERT_TRUE(m) << caso.nome;
        EXPECT_EQ(m->status, QString::fromLatin1(caso.status)) << caso.nome;
        girar();
        EXPECT_EQ(estado().sessoesDoTurno().sessoes().contains(id), caso.ficaComSessao) << caso.nome;
        const bool falhouNaLista = estado()
                                       .lista()
                                       .trabalhoDasConversasNaLista(ListaDeConversas::TrabalhoPorConversa{})
                                       .value(id, TrabalhoNaLista::parado) == TrabalhoNaLista::falhou;
        EXPECT_EQ(falhouNaLista, caso.ficaComSessao) << caso.nome;

        // The next turn finds its session or makes it again, is answered, and lets it go.
        transporte->porChamada = {respondeu};
        rodar(nova(id), u"e agora?"_s);
        std::optional<Message> outra;
        for (const Message& r : mensagensDe(id))
            if (r.role == u"assistant" && r.id != m->id) outra = r;
        ASSERT_TRUE(outra) << caso.nome;
        EXPECT_EQ(outra->status, u"completed"_s) << caso.nome;
        EXPECT_EQ(outra->text(), u"ok"_s) << caso.nome;
        girar();
        EXPECT_FALSE(estado().sessoesDoTurno().sessoes().contains(id)) << caso.nome;
    }
}

TEST_F(Resposta, TheEndOfATurnReachesTheEventBusWithTheConversationsProject) {
    const QString raiz = pasta.path() + u"/app"_s;
    ASSERT_TRUE(QDir().mkpath(raiz));
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    QObject contexto;
    QList<EventoLumora> fins;
    QObject::connect(
        &servicos::eventosLumora(), &EventosLumora::emitido, &contexto, [&](const EventoLumora& e) {
            if (e.tipo == TipoEventoLumora::tarefaConcluida || e.tipo == TipoEventoLumora::tarefaFalhou ||
                e.tipo == TipoEventoLumora::cancelamento)
                fins << e;
        });
    const LlmException caiu(u"Connection reset by peer"_s, std::nullopt, u"rede"_s);
    auto portao = std::make_shared<Portao>();
    struct Caso {
        const char* nome;
        QString projeto;
        QList<Passo> passos;
        bool parar;
        TipoEventoLumora tipo;
    };
    const QList<Caso> casos = {
        {"completed in a project",
         u"app"_s,
         {evento(LlmEvent::delta(u"feito"_s)), evento(LlmEvent::done(std::nullopt))},
         false,
         TipoEventoLumora::tarefaConcluida},
        {"failed in a project", u"app"_s, {falha(caiu)}, false, TipoEventoLumora::tarefaFalhou},
        {"stopped in a project",
         u"app"_s,
         {evento(LlmEvent::delta(u"meio"_s)), espera(portao)},
         true,
         TipoEventoLumora::cancelamento},
        {"completed outside projects",
         QString(),
         {evento(LlmEvent::delta(u"feito"_s)), evento(LlmEvent::done(std::nullopt))},
         false,
         TipoEventoLumora::tarefaConcluida},
    };
    for (const Caso& caso : casos) {
        fins.clear();
        transporte->passos = caso.passos;
        Conversation c = nova(QString::fromLatin1(caso.nome));
        c.projeto = caso.projeto;
        c.segundoPlano = true;
        if (caso.parar) {
            comecar(c, u"oi"_s);
            ate([&] {
                return estado().sessoesDoTurno().conversaGerando(c.id) && !transporte->modelos.isEmpty();
            });
            girar();
            estado().sessoesDoTurno().pararEm(c.id);
            ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
        } else {
            rodar(c);
        }
        ate([&] { return !fins.isEmpty(); });
        ASSERT_EQ(fins.size(), 1) << caso.nome;
        EXPECT_EQ(fins[0].tipo, caso.tipo) << caso.nome;
        EXPECT_EQ(fins[0].conversaId, c.id) << caso.nome;
        EXPECT_EQ(fins[0].projetoId, caso.projeto) << caso.nome;
        EXPECT_EQ(fins[0].toJson().contains("projeto_id"), !caso.projeto.isEmpty()) << caso.nome;
    }
}

TEST_F(Resposta, ACreditFailureMovesToTheNextEngineWithTheArrowAndTheTransferNote) {
    ASSERT_TRUE(aguardar(servicos::store().setFallbackCodingAutomatico(true)));
    ProviderProfile a = perfil("p1", u"modelo-a"_s);
    ProviderProfile b = perfil("p2", u"modelo-b"_s);
    b.fallbackCoding = true;
    estado().provedores().definirProvedores({a, b});
    transporte->porChamada = {
        {falha(LlmException(u"Saldo insuficiente"_s, 402))},
        {evento(LlmEvent::delta(u"feito no B"_s)), evento(LlmEvent::done(std::nullopt))}};
    Conversation c = nova(u"troca"_s);
    c.codigo = true;
    c.model = u"modelo-a"_s;

    const auto m = rodar(c, u"rode os testes"_s);

    ASSERT_TRUE(m);
    EXPECT_EQ(transporte->modelos, (QStringList{u"modelo-a"_s, u"modelo-b"_s}));
    EXPECT_EQ(m->model, u"modelo-b"_s);
    EXPECT_TRUE(
        m->reasoning.contains(u"\n↪ Continuando automaticamente com outro motor: modelo-a → modelo-b.\n"_s))
        << m->reasoning.toStdString();
    EXPECT_TRUE(m->text().startsWith(u"feito no B"_s));
    ASSERT_FALSE(transporte->historicos.last().isEmpty());
    EXPECT_TRUE(transporte->historicos.last().last().content.contains(u"TRANSFERÊNCIA INTERNA DE MOTOR"_s));
    ASSERT_TRUE(m->execucao);
    EXPECT_EQ(m->execucao->toJson()["trocas_de_motor"].size(), 1u);
    EXPECT_EQ(m->execucao->toJson()["trocas_de_motor"][0]["modelo_novo"], "modelo-b");
}

TEST_F(Resposta, SilenceAfterTextEndsTheAnswerAndSilenceWithoutTextFailsIt) {
    auto nunca = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(u"pronto"_s)), espera(nunca)};
    comecar(nova(u"mudo"_s), u"oi"_s);
    ateAViva(u"mudo"_s, [](const Message& viva) { return viva.text() == u"pronto"_s; });
    relogio::RelogioManual::atual()->avancar(44'999);
    girar();
    EXPECT_TRUE(estado().sessoesDoTurno().conversaOcupada(u"mudo"_s));
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"mudo"_s); });
    auto m = assistente(u"mudo"_s);
    EXPECT_EQ(m->status, u"completed"_s);
    EXPECT_EQ(m->text(), u"pronto"_s);
    EXPECT_TRUE(linhas.contains(
        u"[stream] mudo entregou a resposta, mas não encerrou; fechando após silêncio do servidor"_s));

    auto outro = std::make_shared<Portao>();
    transporte->passos = {espera(outro)};
    transporte->modelos.clear();
    comecar(nova(u"calado"_s), u"oi"_s);
    ate([&] { return transporte->modelos.size() == 1; });
    relogio::RelogioManual::atual()->avancar(119'999);
    girar();
    EXPECT_TRUE(estado().sessoesDoTurno().conversaOcupada(u"calado"_s));
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"calado"_s); });
    m = assistente(u"calado"_s);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error->contains(u"A conexão parou de responder. O que já chegou está salvo"_s))
        << m->error->toStdString();
    // The two silent streams end, so nothing they hold outlives the test.
    nunca->completar();
    outro->completar();
    girar();
}

// Every piece pushes the silence limits back: the guard closes an answer 45 s after its
// latest piece of text, and a stream of reasoning alone fails 120 s after its latest event,
// however long ago the first one came.
TEST_F(Resposta, TheSilenceLimitsRunFromTheLatestPiece) {
    auto segundo = std::make_shared<Portao>();
    auto nunca = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(u"pronto"_s)), espera(segundo),
                          evento(LlmEvent::delta(u" e mais"_s)), espera(nunca)};
    comecar(nova(u"texto"_s), u"oi"_s);
    ateAViva(u"texto"_s, [](const Message& viva) { return viva.text() == u"pronto"_s; });
    relogio::RelogioManual::atual()->avancar(30'000);
    segundo->completar();
    ateAViva(u"texto"_s, [](const Message& viva) { return viva.text() == u"pronto e mais"_s; });
    relogio::RelogioManual::atual()->avancar(44'999);
    const QString fechou =
        u"[stream] texto entregou a resposta, mas não encerrou; fechando após silêncio do servidor"_s;
    EXPECT_FALSE(linhas.contains(fechou)) << "45 s after the first piece, not the latest";
    EXPECT_FALSE(
        apoio::girarAte([&] { return !estado().sessoesDoTurno().conversaOcupada(u"texto"_s); }, 300));
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_TRUE(linhas.contains(fechou));
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"texto"_s); });
    EXPECT_EQ(assistente(u"texto"_s)->status, u"completed"_s);
    EXPECT_EQ(assistente(u"texto"_s)->text(), u"pronto e mais"_s);

    auto outro = std::make_shared<Portao>();
    auto nunca2 = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::reasoning(u"pensando"_s)), espera(outro),
                          evento(LlmEvent::reasoning(u" ainda"_s)), espera(nunca2)};
    comecar(nova(u"pensa"_s), u"oi"_s);
    ateAViva(u"pensa"_s, [](const Message& viva) { return viva.reasoning == u"pensando"_s; });
    relogio::RelogioManual::atual()->avancar(100'000);
    outro->completar();
    ateAViva(u"pensa"_s, [](const Message& viva) { return viva.reasoning == u"pensando ainda"_s; });
    relogio::RelogioManual::atual()->avancar(119'999);
    EXPECT_FALSE(apoio::girarAte([&] { return !estado().sessoesDoTurno().conversaOcupada(u"pensa"_s); }, 300))
        << "120 s after the first event, not the latest";
    relogio::RelogioManual::atual()->avancar(1);
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(u"pensa"_s); });
    const auto m = assistente(u"pensa"_s);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error->contains(u"A conexão parou de responder"_s)) << m->error->toStdString();
    nunca->completar();
    nunca2->completar();
    girar();
}

TEST_F(Resposta, StreamEventsChangeTheAnswerInPlace) {
    RespostaFerramenta r;
    r.id = u"x"_s;
    r.nome = u"ler_arquivo"_s;
    r.ok = true;
    r.rotulo = u"Leu a.txt"_s;
    PedidoFerramenta p;
    p.id = u"x"_s;
    p.nome = u"ler_arquivo"_s;
    transporte->passos = {
        evento(LlmEvent::delta(
            u"Olá <lumora_contexto_interno tipo=\"x\">segredo</lumora_contexto_interno>mundo"_s)),
        evento(LlmEvent::ferramentas({p})),
        evento(LlmEvent::delta(u" e mais"_s)),
        evento(LlmEvent::acao(r)),
        evento(LlmEvent::retirarTexto(5)),
        evento(LlmEvent::modeloReal(u" modelo-a-real "_s)),
        evento(
            LlmEvent::done(Json{{"prompt_tokens", 12}, {"completion_tokens", 3.7}, {"lumora_rodadas", 2}})),
    };
    const auto sessao = std::make_shared<SessaoDeConversa>(u"ev"_s);
    estado().sessoesDoTurno().definirSessaoParaTeste(u"ev"_s, sessao);
    const auto m = rodar(nova(u"ev"_s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s);
    EXPECT_EQ(m->text(), u"Olá mundo e"_s)
        << "internal blocks never reach the answer; 5 characters taken back";
    ASSERT_EQ(m->acoes.size(), 1);
    EXPECT_EQ(m->acoes[0].aposTexto(), 9) << "the action sits where its call was announced";
    EXPECT_EQ(m->model, u"modelo-a-real"_s);
    EXPECT_EQ(m->tokensIn, 12);
    EXPECT_EQ(m->tokensOut, 3);
    // The loop reports its own rounds.
    EXPECT_EQ(sessao->rodadas, 1);
}

TEST_F(Resposta, TakingBackMoreThanTheRawTextEmptiesIt) {
    transporte->passos = {evento(LlmEvent::delta(u"abc"_s)), evento(LlmEvent::retirarTexto(10)),
                          evento(LlmEvent::delta(u"novo"_s)), evento(LlmEvent::done(std::nullopt))};
    const auto m = rodar(nova(u"r"_s));
    EXPECT_EQ(m->text(), u"novo"_s);
}

TEST_F(Resposta, ADesktopNoticeOnlyInTheBackgroundWithTheTitleCut) {
    struct Caso {
        const char* nome;
        QString titulo;
        bool primeiroPlano;
        bool segundoPlano;
        QString esperado; // empty: no notice
    };
    // Only the request is looked at; the desktop's own notice stays out of it.
    ASSERT_TRUE(aguardar(servicos::store().setAvisosDesktop(false)));
    const QString t34 = QString(34, u'a');
    const Caso casos[] = {
        {"in the foreground", u"Curto"_s, true, false, {}},
        {"34 characters stay whole", t34, false, false, u"modelo-a — "_s + t34},
        {"35 characters are cut", t34 + u"b"_s, false, false, u"modelo-a — "_s + t34 + u"..."_s},
        {"a background conversation", u"Curto"_s, false, true, {}},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        const qsizetype antes = servicos::notificacoes().pedidosParaTeste().size();
        estado().definirEmPrimeiroPlano(caso.primeiroPlano);
        Conversation c = nova(u"n"_s + QString::number(n++));
        c.title = caso.titulo;
        c.segundoPlano = caso.segundoPlano;
        const auto m = rodar(c);
        ASSERT_EQ(m->status, u"completed"_s) << caso.nome;
        girar();
        QStringList titulos;
        const auto pedidos = servicos::notificacoes().pedidosParaTeste();
        for (qsizetype i = antes; i < pedidos.size(); ++i)
            if (pedidos[i].metodo == u"avisar"_s) titulos << pedidos[i].titulo;
        if (caso.esperado.isEmpty())
            EXPECT_TRUE(titulos.isEmpty()) << caso.nome;
        else
            EXPECT_EQ(titulos, QStringList{caso.esperado}) << caso.nome;
    }
}

// The tool-loop request of a turn, read without running it.
class PedidoDoLacoTeste : public Resposta {
protected:
    std::shared_ptr<Turno> turno(Conversation c, ProviderProfile p) {
        auto t = std::make_shared<Turno>(std::move(c));
        t->sessao = estado().sessoesDoTurno().sessaoDe(t->conversa.id);
        t->perfil = std::move(p);
        t->modelo = u"modelo-a"_s;
        Message m(u"m1"_s, t->conversa.id, u"assistant"_s, {}, 1, 1);
        t->placeholder = m;
        t->sessao->mensagemId = m.id;
        return t;
    }
};

TEST_F(PedidoDoLacoTeste, OwnerRedactionDeadlineAndPlanMode) {
    // Another account's conversation fails every tool.
    Conversation alheia = nova(u"a"_s);
    alheia.conta = u"outra"_s;
    auto t = turno(alheia, perfil("p1"));
    PedidoDoLaco pedido = estado().motor().pedidoDoLaco(t);
    PedidoFerramenta chamada;
    chamada.id = u"1"_s;
    chamada.nome = u"ver_tarefas"_s;
    try {
        aguardar(pedido.entrada.executar(chamada));
        ADD_FAILURE() << "ran a tool of another account";
    } catch (const json::ErroDeFormato& e) {
        EXPECT_STREQ(e.what(), "FormatException: account_changed");
    }

    // Redaction: on by default, never for a built-in profile.
    EXPECT_TRUE(pedido.entrada.redigirHistorico);
    ProviderProfile embutido = perfil("casa");
    embutido.builtin = true;
    auto daCasa = turno(nova(u"b"_s), embutido);
    EXPECT_FALSE(estado().motor().pedidoDoLaco(daCasa).entrada.redigirHistorico);
    EXPECT_FALSE(estado().motor().pedidoDoLaco(daCasa).entrada.redigirSistema);

    // A mission with 3 minutes left against an 8-minute cycle: the deadline is 3 minutes away.
    ASSERT_TRUE(aguardar(servicos::store().setDuracaoMaximaTarefaLongaMinutos(30)));
    Conversation codigo = nova(u"missao"_s);
    codigo.codigo = true;
    servicos::missoesLongas().definirParaTeste(
        {MissaoLonga{.conversaId = u"missao"_s, .iniciadaEm = app_state::nowMs() - 27 * 60'000}});
    ProviderProfile oito = perfil("p1");
    oito.minutosCicloFerramentas = 8;
    const PedidoDoLaco comMissao = estado().motor().pedidoDoLaco(turno(codigo, oito));
    EXPECT_EQ(comMissao.tetos.duracaoMs, 8 * 60'000);
    EXPECT_EQ(comMissao.entrada.orcamentoDaMissaoMs, 3 * 60'000);
    EXPECT_EQ(comMissao.prazoMs, app_state::nowMs() + 3 * 60'000);
    EXPECT_TRUE(comMissao.entrada.auditar) << "code mode audits the answer";

    // Plan mode: a tool that is not a read is answered without running.
    auto plano = turno(nova(u"plano"_s), perfil("p1"));
    plano->zona = plano->zona.comModoPlano(true);
    plano->modoPlano = true;
    plano->contaEsperada = u"eu"_s;
    PedidoFerramenta escrever;
    escrever.id = u"2"_s;
    escrever.nome = u"escrever_arquivo"_s;
    const RespostaFerramenta recusa =
        aguardar(estado().motor().pedidoDoLaco(plano).entrada.executar(escrever));
    EXPECT_FALSE(recusa.ok);
    EXPECT_EQ(recusa.saida, u"Modo Plano: apenas leitura. Nada foi executado."_s);
    EXPECT_EQ(recusa.rotulo, u"Modo Plano"_s);
}

// An official client's code turn: the turn's MCP tools go to its bridge, and where the turn
// keeps its runs' changes the client's run is protected, its changes carried into the turn's
// checkpoint.
TEST_F(PedidoDoLacoTeste, AnOfficialClientGetsTheTurnsMcpToolsAndItsCheckpointCallbacks) {
    ProviderProfile oficial = perfil("p1");
    oficial.access = ProviderAccess::contaOficial;
    oficial.runtimeId = u"codex"_s;
    Conversation c = nova(u"oficial"_s);
    c.codigo = true;
    auto t = turno(c, oficial);
    // What its route offers its runtime; the model itself is offered nothing of ours.
    t->ferramentasDoRuntime = {FerramentaSpec{u"ler_arquivo"_s, {}, {}},
                               FerramentaSpec{u"mcp__git__status"_s, {}, {}}};
    const PedidoDoLaco semCheckpoint = estado().motor().pedidoDoLaco(t);
    QStringList nomes;
    for (const FerramentaSpec& f : semCheckpoint.entrada.options.ferramentasMcp)
        nomes << f.nome;
    EXPECT_EQ(nomes, QStringList{u"mcp__git__status"_s});
    ASSERT_EQ(semCheckpoint.entrada.options.ferramentasDeArquivo.size(), 1);
    EXPECT_EQ(semCheckpoint.entrada.options.ferramentasDeArquivo[0].nome, u"ler_arquivo"_s);
    EXPECT_TRUE(semCheckpoint.entrada.ferramentas.isEmpty());
    EXPECT_TRUE(semCheckpoint.entrada.options.executarFerramenta);
    EXPECT_FALSE(semCheckpoint.entrada.options.prepararCheckpoint);
    EXPECT_FALSE(semCheckpoint.entrada.options.concluirCheckpoint);

    auto runtime = std::make_shared<CheckpointRuntimeDoTurno>();
    runtime->turnoId = u"m1"_s;
    runtime->validar = [] {};
    runtime->atual = [] { return std::optional<CheckpointDoTurno>(); };
    std::optional<CheckpointDoTurno> gravado;
    runtime->registrar = [&gravado](CheckpointDoTurno cp) -> QCoro::Task<> {
        gravado = std::move(cp);
        co_return;
    };
    t->checkpointDeRuntime = runtime;
    const PedidoDoLaco protegido = estado().motor().pedidoDoLaco(t);
    ASSERT_TRUE(protegido.entrada.options.modoCodigo);
    ASSERT_TRUE(protegido.entrada.options.prepararCheckpoint);
    ASSERT_TRUE(protegido.entrada.options.concluirCheckpoint);
    aguardar(
        protegido.entrada.options.concluirCheckpoint({{u"/p/novo.txt"_s, std::nullopt, QByteArray("n")}}));
    ASSERT_TRUE(gravado);
    ASSERT_EQ(gravado->arquivos.size(), 1);
    EXPECT_EQ(gravado->arquivos[0].caminho, u"/p/novo.txt"_s);
}

} // namespace

namespace {

// A chat request the house provider refused: the account session is checked again.
class SessaoRecusada : public EstadoComConta {
protected:
    std::optional<Message> rodar(bool sessaoRecusada) {
        // The account the server answers is already this computer's owner.
        EXPECT_TRUE(aguardar(servicos::store().setContaLocal(u"eu@x.com"_s)));
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.presetId = u"lumora"_s; });
        servidor.roteirizar("GET", u"/zu/me"_s,
                            sessaoRecusada ? apoio::Roteiro::json(401, "{}")
                                           : apoio::Roteiro::json(200, EstadoComConta::me("u1", "eu@x.com")));
        transporte->passos = {falha(LlmException(u"Não autorizado"_s, 401))};
        Conversation c = conversa(u"c"_s);
        c.conta = u"eu@x.com"_s;
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, u"oi"_s, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(m));
        aguardar(estado().motor().gerar(c, m));
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
        return assistente(c.id);
    }
};

TEST_F(SessaoRecusada, AnExpiredSessionFailsWithTheSignInText) {
    const auto m = rodar(true);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error->contains(u"sessao_expirada: Entre novamente na sua conta Lumora."_s))
        << m->error->toStdString();
    EXPECT_EQ(servidor.pedidosEm(u"/zu/me"_s).size(), 1);
    EXPECT_EQ(servidor.pedidosEm(u"/zu/me"_s).first().cabecalho("Authorization"), "Bearer chave-1");
}

TEST_F(SessaoRecusada, AValidSessionKeepsTheRequestsOwnFailure) {
    const auto m = rodar(false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_FALSE(m->error.value_or(QString()).contains(u"sessao_expirada"_s));
    EXPECT_TRUE(m->error.value_or(QString()).contains(u"Não autorizado"_s))
        << m->error.value_or(QString()).toStdString();
}

} // namespace

namespace {

// Plan mode belongs to one turn's zone: a plan turn and a normal turn interleaved
// never see each other's mode.
TEST_F(Resposta, PlanModeStaysWithItsTurnWhenTwoTurnsInterleave) {
    auto portaoA = std::make_shared<Portao>();
    auto portaoB = std::make_shared<Portao>();
    transporte->porChamada = {
        {evento(LlmEvent::delta(u"plano"_s)), espera(portaoA), evento(LlmEvent::done(std::nullopt))},
        {evento(LlmEvent::delta(u"feito"_s)), espera(portaoB), evento(LlmEvent::done(std::nullopt))}};
    const Conversation a = nova(u"a"_s);
    const Conversation b = nova(u"b"_s);
    for (const Conversation& c : {a, b})
        aguardar(servicos::db().upsertConversation(c));
    Message pa = usuario(a.id, u"planeje"_s, app_state::nowMs());
    pa.parts.append(ContentPart::metadado(uR"({"estado":"pedido"})"_s, u"plano"_s));
    const Message pb = usuario(b.id, u"responda"_s, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(pa));
    aguardar(servicos::db().upsertMessage(pb));
    assincrono::soltar(estado().motor().gerar(a, pa), u"[teste] "_s);
    ate([&] { return transporte->modelos.size() == 1; });
    assincrono::soltar(estado().motor().gerar(b, pb), u"[teste] "_s);
    ate([&] { return transporte->modelos.size() == 2; });
    // The normal turn ends first, while the plan turn still streams.
    portaoB->completar();
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(b.id); });
    portaoA->completar();
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(a.id); });

    ASSERT_EQ(transporte->sistemas.size(), 2);
    EXPECT_TRUE(transporte->sistemas[0]->contains(u"MODO PLANO — SOMENTE LEITURA."_s));
    EXPECT_FALSE(transporte->sistemas[1]->contains(u"MODO PLANO"_s));
    const auto ma = assistente(a.id);
    const auto mb = assistente(b.id);
    ASSERT_TRUE(ma && mb);
    EXPECT_EQ(ma->status, u"completed"_s);
    EXPECT_EQ(mb->status, u"completed"_s);
    auto temPlano = [](const Message& m) {
        for (const ContentPart& p : m.parts)
            if (p.type() == u"plano") return true;
        return false;
    };
    EXPECT_TRUE(temPlano(*ma));
    EXPECT_FALSE(temPlano(*mb));
}

} // namespace

namespace {

// An image generated by a tool mid-route stays in the answer while the next round streams.
TEST_F(Resposta, AnImageGeneratedByAToolStaysWhenTheNextRoundStreams) {
    apoio::ServidorSimulado servidor;
    usarServidor(servidor);
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.supportsImageGeneration = true; });
    QImage imagem(4, 4, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    servidor.roteirizar(
        "POST", u"/v1/images/generations"_s,
        Roteiro::json(200, json::bytes(Json{
                               {"data", Json::array({Json{{"b64_json", png.toBase64().toStdString()}}})}})));
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {Roteiro::eventos({texto("Gerando. "),
                           chamadaDeFerramenta("call_1", "gerar_imagem", R"({"prompt":"um gato"})"),
                           kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({texto("Pronto, "), texto("aqui está."), kFim, "[DONE]"})});

    const auto m = rodar(nova(u"img"_s), u"desenhe um gato"_s);

    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s) << m->error.value_or(QString()).toStdString();
    ASSERT_EQ(servidor.pedidosEm(u"/v1/images/generations"_s).size(), 1);
    QStringList tipos;
    for (const ContentPart& p : m->parts)
        tipos << p.type();
    EXPECT_EQ(tipos, (QStringList{u"text"_s, u"image"_s}));
    EXPECT_TRUE(m->text().endsWith(u"aqui está."_s)) << m->text().toStdString();
}

} // namespace
