// The tool loop's request of a turn, end to end against the stand-in provider: what the
// provider receives after a tool ran.

#include "core/app_state/estado_apoio.h"

#include "apoio/servidor_simulado.h"
#include "core/app_state/servicos.h"
#include "core/texto/redator.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;

namespace {

// This text goes into the task title that the tool reports and is later searched for in the
// outgoing body, so both sides of the check share one constant.
const char kSegredo[] = "sk-abcdefghijklmnopqrstuvwx0123";

// Asks for ver_tarefas with empty arguments in a single chunk; the chunk that closes the call with
// its finish reason is scripted separately in segundoPedido.
QByteArray chamadaDeVerTarefas() {
    return R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"id":"call_1","function":)"
           R"({"name":"ver_tarefas","arguments":"{}"}}]}}]})";
}

class LacoDoTurno : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        Tarefa tarefa;
        tarefa.id = u"t1"_s;
        tarefa.conversaId = u"c"_s;
        // Plain words come before the secret so that a redacted title can be told from a dropped
        // one: "deploy com" must still arrive.
        tarefa.titulo = u"deploy com "_s + QString::fromLatin1(kSegredo);
        tarefa.estado = models::EstadoTarefa::terminou;
        tarefa.codigoDeSaida = 0;
        servicos::tarefas().definirParaTeste({tarefa});
        registry::substituirParaTeste(nullptr);
    }
    // The body of the request that follows the tool's run.
    QString segundoPedido(const ProviderProfile& p) {
        // Only the address changes in the copy. The caller's presetId and builtin stay, since they
        // are what the cases vary.
        ProviderProfile real = p;
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
        // The first POST is answered with the tool call and the second with plain text and a stop,
        // so a turn that ran the tool leaves exactly two requests.
        servidor.roteirizarEmSequencia(
            "POST", u"/v1/chat/completions"_s,
            {Roteiro::eventos({chamadaDeVerTarefas(),
                               R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
                               "[DONE]"}),
             Roteiro::eventos({R"({"choices":[{"index":0,"delta":{"content":"ok"}}]})",
                               R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})", "[DONE]"})});
        Conversation c = nova(u"c"_s);
        c.providerId = real.id;
        const auto m = rodar(c, u"como foi o deploy?"_s);
        EXPECT_TRUE(m && m->status == u"completed"_s);
        const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
        // Guards the index below. The function returns a value, so a fatal assertion cannot be
        // used here; the empty string makes the caller stop instead.
        if (pedidos.size() != 2) {
            ADD_FAILURE() << "the tool ran once and the model was asked again: " << pedidos.size();
            return {};
        }
        return QString::fromUtf8(pedidos[1].corpo);
    }
    apoio::ServidorSimulado servidor;
};

// Only a built-in profile skips the redaction: a person's own profile made from the house
// preset can point anywhere, so its tool results lose their secrets like any other's.
TEST_F(LacoDoTurno, ToolResultsLoseTheirSecretsUnlessTheProfileIsBuiltIn) {
    struct Caso {
        const char* nome;
        const char* presetId;
        bool builtin;
        bool preferencia;
        bool redigido;
    };
    // The first and third rows differ only in builtin, and the third and fourth show two separate
    // ways to leave the text as it is.
    const Caso casos[] = {
        {"own profile from the house preset", "lumora", false, true, true},
        {"another provider", "openai", false, true, true},
        {"built-in house profile", "lumora", true, true, false},
        {"preference off", "lumora", false, false, false},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(aguardar(servicos::store().setProtegerSegredosApis(c.preferencia)));
        // Requests left from the previous case would break the count of two in segundoPedido.
        servidor.limparPedidos();
        ProviderProfile p = perfil(u"p1"_s);
        p.presetId = QString::fromLatin1(c.presetId);
        p.builtin = c.builtin;
        // Each case reuses the id "c", so the stored conversation goes first, to keep an earlier
        // case's messages out of this history.
        aguardar(servicos::db().excluirConversa(u"c"_s));
        const QString corpo = segundoPedido(p);
        ASSERT_FALSE(corpo.isEmpty()) << c.nome;
        // The two checks are opposites: when redigido is true the secret must be absent and the
        // mark present, otherwise the reverse.
        EXPECT_EQ(corpo.contains(QString::fromLatin1(kSegredo)), !c.redigido) << c.nome;
        EXPECT_EQ(corpo.contains(QString::fromUtf16(RedatorDeSegredos::kMarca)), c.redigido) << c.nome;
        EXPECT_TRUE(corpo.contains(u"deploy com"_s)) << c.nome << ": the rest of the result travels";
    }
}

} // namespace
