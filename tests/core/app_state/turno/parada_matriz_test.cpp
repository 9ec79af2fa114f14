// Stopping, deleting or replacing a conversation's session at each point a turn waits
// on its stream: the turn ends once, frees its session, makes no further model call,
// and the queue drain runs again.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/depuracao.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The way the turn is interrupted. The first goes through the public stop; the other two repeat on
// the session the steps that a deletion or an owner switch takes.
enum class Acao { parar, apagar, substituir };

// One place where the stream can be waiting. `antes` is a function, so the events are built anew
// for each run and not while the static table is initialized.
struct Ponto {
    const char* nome;
    // The script up to the gate (a "reasoning" mark tells the test the gate is reached).
    std::function<QList<Passo>()> antes;
};

RespostaFerramenta resultado() {
    RespostaFerramenta r;
    r.id = u"t1"_s;
    r.nome = u"ler_arquivo"_s;
    r.ok = true;
    r.rotulo = u"Leu a.txt"_s;
    return r;
}

// Has the same id as resultado(). Sent without its result, it leaves a tool still running when the
// gate is reached.
PedidoFerramenta pedido() {
    PedidoFerramenta p;
    p.id = u"t1"_s;
    p.nome = u"ler_arquivo"_s;
    return p;
}

const Ponto kPontos[] = {
    {"before any text", [] { return QList<Passo>{}; }},
    {"after text", [] { return QList<Passo>{evento(LlmEvent::delta(u"parcial"_s))}; }},
    {"while a tool runs",
     [] {
         return QList<Passo>{evento(LlmEvent::delta(u"parcial"_s)),
                             evento(LlmEvent::ferramentas({pedido()}))};
     }},
    {"after an action",
     [] {
         return QList<Passo>{evento(LlmEvent::delta(u"parcial"_s)), evento(LlmEvent::acao(resultado()))};
     }},
    {"after a generated image was announced",
     [] {
         // A loopback address: the download is refused without touching the network.
         return QList<Passo>{evento(LlmEvent::delta(u"parcial"_s)),
                             evento(LlmEvent::imagemDoServidor(QUrl(u"https://127.0.0.1/x.png"_s), false,
                                                               std::nullopt, false))};
     }},
};

// Each case queues two messages. The first turn is held at a gate and interrupted there; the
// second must then run to its end, in the same conversation or, after a deletion, in another.
// Together they show that the interrupted turn freed both its session and the queue.
class ParadaEmCadaEspera : public TurnoComLinhas {
protected:
    // Each case in its own conversations ("c<n>", "outra<n>").
    void rodarCaso(const Ponto& ponto, Acao acao, int n) {
        SCOPED_TRACE(ponto.nome);
        const QString id = u"c"_s + QString::number(n);
        const QString outra = u"outra"_s + QString::number(n);
        // One fixture runs every point in a loop, so calls and log lines of the previous point are
        // dropped before the counts below.
        transporte->modelos.clear();
        linhas.clear();
        auto portao = std::make_shared<Portao>();
        QList<Passo> primeira = ponto.antes();
        // Events are handled in order, so once the reasoning mark is visible those of the point
        // were handled too. What follows the gate must not reach the message.
        primeira << evento(LlmEvent::reasoning(u"no-ponto"_s)) << espera(portao)
                 << evento(LlmEvent::delta(u" nunca"_s)) << evento(LlmEvent::done(std::nullopt));
        // One script per model call: the first is held by the gate, the second answers "segunda"
        // and marks the turn that follows the interruption.
        transporte->porChamada = {
            primeira, {evento(LlmEvent::delta(u"segunda"_s)), evento(LlmEvent::done(std::nullopt))}};
        const Conversation c = nova(id);
        enfileirar(c, u"primeiro"_s);
        enfileirar(c, u"segundo"_s);
        estado().envio().agendarFila();
        ate([&] {
            const auto viva = estado().sessoesDoTurno().mensagemViva(id);
            return viva && viva->reasoning == u"no-ponto";
        });
        // The pointer is kept because two of the actions take the session out of the service; the
        // checks after them must look at this old object, not at a new session under the same id.
        auto sessao = estado().sessoesDoTurno().sessaoDe(id);
        ASSERT_TRUE(sessao->ocupada());

        switch (acao) {
        case Acao::parar:
            estado().sessoesDoTurno().pararEm(id);
            break;
        case Acao::apagar:
            // What deleting a conversation does: its session and queue go, then its rows.
            sessao->cancelada = true;
            estado().sessoesDoTurno().cancelarTemporizadoresDaSessao(sessao);
            estado().sessoesDoTurno().cancelarSessao(sessao);
            estado().sessoesDoTurno().tirarSessao(id);
            // The second message is still queued. Without emptying the queue, the drain could
            // start a turn for a conversation whose rows are going away.
            estado().envio().definirFilaParaTeste(id, {});
            aguardar(servicos::db().excluirConversa(id));
            break;
        case Acao::substituir:
            // What an owner switch does: every live session is cancelled and replaced.
            sessao->cancelarTemporizadores();
            estado().sessoesDoTurno().cancelarSessao(sessao);
            // The queue is left as it is, so "segundo" is served in the same conversation by a new
            // session.
            estado().sessoesDoTurno().esquecerSessoesParaTeste();
            break;
        }
        // The interrupted turn unwinds over later passes of the event loop; its fields are checked
        // after it has let go.
        ate([&] { return !sessao->ocupada(); });
        EXPECT_TRUE(portao->completado()) << "the stream's request was cancelled";
        EXPECT_FALSE(sessao->assinatura);
        EXPECT_FALSE(sessao->fimDaResposta);
        EXPECT_TRUE(sessao->ferramentasEmCurso.isEmpty());
        EXPECT_TRUE(sessao->midiasGeradas.isEmpty());

        switch (acao) {
        case Acao::parar: {
            const auto resposta = assistente(id);
            ASSERT_TRUE(resposta);
            EXPECT_EQ(resposta->status, u"cancelled");
            EXPECT_EQ(estado().envio().estado().paradas.value(id).motivo, MotivoDaParada::interrompida);
            // Gives the drain a chance to run before counting, so that a count of 1 shows a paused
            // queue and not one that had no time to start.
            girar();
            EXPECT_EQ(transporte->modelos.size(), 1) << "no model call after the stop";
            // A stop by the person pauses the queue, so it has to be resumed by hand for the
            // second message to run.
            estado().envio().retomarFilaEm(id);
            break;
        }
        case Acao::apagar: {
            EXPECT_FALSE(aguardar(servicos::db().getConversation(id)).has_value());
            EXPECT_TRUE(mensagensDe(id).isEmpty()) << "nothing written back into the deleted conversation";
            // The drain still serves the other conversations.
            enfileirar(nova(outra), u"segundo"_s);
            estado().envio().agendarFila();
            break;
        }
        // Nothing to restart: this path does not pause the queue.
        case Acao::substituir:
            break;
        }
        const QString seguinte = acao == Acao::apagar ? outra : id;
        ate([&] {
            for (const Message& m : mensagensDe(seguinte))
                if (m.role == u"assistant" && m.status == u"completed" && m.text() == u"segunda") return true;
            return false;
        });
        // The answer can be stored before the turn is over. Waiting for the session and the drain
        // keeps late work of this case out of the next one's counts.
        ate([&] {
            return !estado().sessoesDoTurno().conversaOcupada(seguinte) && !estado().envio().drenando();
        });
        // One call for the interrupted turn and one for the next: the interruption causes neither
        // a retry nor a lost message.
        EXPECT_EQ(transporte->modelos.size(), 2);
        for (const QString& l : linhas)
            EXPECT_FALSE(l.contains(u"geracao_finalizacao_falhou")) << l.toStdString();
    }
};

} // namespace

TEST_F(ParadaEmCadaEspera, Stop) {
    // The counter gives each point its own ids, so rows and sessions of one do not meet those of
    // another.
    int n = 0;
    for (const Ponto& p : kPontos)
        rodarCaso(p, Acao::parar, n++);
}

TEST_F(ParadaEmCadaEspera, Delete) {
    int n = 0;
    for (const Ponto& p : kPontos)
        rodarCaso(p, Acao::apagar, n++);
}

TEST_F(ParadaEmCadaEspera, ReplaceTheSession) {
    int n = 0;
    for (const Ponto& p : kPontos)
        rodarCaso(p, Acao::substituir, n++);
}
