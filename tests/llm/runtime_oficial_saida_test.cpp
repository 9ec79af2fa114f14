// Reading an official client's output: each vendor's answer text, the accumulator that drops
// a repeated answer, the shell commands it ran, the model it reports and the texts of a
// failed run; and a whole run of each vendor's stand-in through the runner, with the
// arguments and standard input it got.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/agentes_oficiais.h"
#include "apoio/tarefa.h"
#include "core/base/json.h"
#include "core/nucleo/processo.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Plays the part of a run's reading loop: lines fed in order share one accumulated answer and one
// command list, so what a line yields depends on the lines before it. Each run needs a fresh
// instance, or its answer would be compared with an earlier one.
struct Leitura {
    // Passed to the interpreter with every line and updated there. After "Vou verificar." and then
    // "Vou verificar. Pronto." it holds the longer text, while the second line yields only "
    // Pronto.".
    QString acumulado;
    QList<RespostaFerramenta> comandos;
    QStringList deltas;

    // A line without an event leaves the deltas alone but may still have added to the commands. An
    // exception from the interpreter passes through to the caller, which the exit code checks rely
    // on.
    void ler(const QString& id, const QString& linha) {
        if (const auto e = RuntimeOficialTransport::interpretarParaTeste(id, linha, acumulado, comandos)) {
            EXPECT_EQ(e->type(), u"delta"_s);
            deltas << e->text;
        }
    }
};

} // namespace

TEST(RuntimeSaida, TheAnswerTextOfEachVendor) {
    using runtime_oficial::textoVisivelRuntimeOficial;
    // Each row is read on its own, with no accumulator, and an empty expected text means the line
    // shows no answer. Accepted shapes stand beside near misses: copilot's
    // "assistant.message_delta" gives text, but "assistant.messag" and claude's plain "assistant"
    // do not. In the long claude row the thinking, the tool use, the bare string and the numeric
    // text are skipped, and the two text blocks left are joined by a newline.
    const struct {
        const char* id;
        const char* linha;
        const char* texto;
    } casos[] = {
        {"codex", R"({"type":"item.completed","item":{"type":"agent_message","text":" T "}})", " T "},
        {"codex", R"({"type":"item.started","item":{"type":"agent_message","text":"T"}})", ""},
        {"codex", R"({"type":"item.completed","item":{"type":"reasoning","text":"T"}})", ""},
        {"codex", R"({"type":"item.completed","item":{"type":"agent_message","text":7}})", ""},
        {"claude",
         R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"thinking","thinking":"r"},)"
         R"({"type":"text","text":"X"},{"type":"tool_use","name":"Read"},"solto",{"type":"text","text":"Y"},{"type":"text","text":5}]}})",
         "X\nY"},
        {"claude", R"({"type":"assistant","message":{"role":"user","content":"U"}})", ""},
        {"claude", R"({"type":"assistant","message":{"content":"sem papel"}})", "sem papel"},
        {"claude", R"({"type":"assistant","message":{"content":[{"type":"image"}]}})", ""},
        {"qwen-zai", R"({"type":"assistant","message":{"content":"Q"}})", "Q"},
        {"gemini", R"({"type":"message","role":"user","content":"U"})", ""},
        {"gemini", R"({"type":"message","role":"model","content":"M"})", "M"},
        {"gemini", R"({"type":"message","role":"assistant","content":"A"})", "A"},
        {"copilot", R"({"type":"assistant.message_delta","data":{"content":"D"}})", "D"},
        {"copilot", R"({"type":"assistant.messag","data":{"content":"D"}})", ""},
        {"copilot", R"({"type":"assistant","message":{"content":"claude"}})", ""},
        {"muse", R"({"type":"qualquer","payload_type":"run.output.delta","payload":{"text":"m"}})", "m"},
        {"muse", R"({"payload_type":"run.output.done","payload":{"text":"m"}})", ""},
        {"outro", R"({"type":"assistant","message":{"content":"x"}})", ""},
        {"codex", "", ""},
        {"codex", "não é json", ""},
        {"codex", "[1,2]", ""},
        {"codex", "\"texto\"", ""},
    };
    // The rows hold accented text, so they are decoded as UTF-8. The id and line are printed
    // because the expectation is the same for all rows and would not tell which one failed.
    for (const auto& c : casos)
        EXPECT_EQ(textoVisivelRuntimeOficial(QString::fromUtf8(c.id), QString::fromUtf8(c.linha)), QString::fromUtf8(c.texto))
            << c.id << " " << c.linha;
}

TEST(RuntimeSaida, ARepeatedAnswerYieldsOnlyItsNewEnding) {
    Leitura l;
    // Built through the JSON library so the text is escaped properly. Each event carries a whole
    // message, which is why the repeated part has to be dropped by the reader.
    auto codex = [](const char* t) {
        return json::texto(Json{{"type", "item.completed"}, {"item", {{"type", "agent_message"}, {"text", t}}}});
    };
    l.ler(u"codex"_s, codex("Vou verificar."));
    l.ler(u"codex"_s, codex("Vou verificar. Pronto."));
    l.ler(u"codex"_s, codex("Vou verificar. Pronto."));
    // Text that does not continue the answer is appended whole (no separator is invented).
    l.ler(u"codex"_s, codex("Outra."));
    // Four lines give three deltas, since the third line repeated the answer exactly and had
    // nothing new. Joined in order, the deltas equal the accumulated text.
    EXPECT_EQ(l.deltas, (QStringList{u"Vou verificar."_s, u" Pronto."_s, u"Outra."_s}));
    EXPECT_EQ(l.acumulado, u"Vou verificar. Pronto.Outra."_s);
    EXPECT_TRUE(l.comandos.isEmpty());
    // A line nested deep enough to exhaust a recursive reader is ignored like bad JSON.
    const QString fundo = u"{\"type\":\"assistant\",\"message\":{\"content\":"_s + QString(200'000, u'[') +
                          QString(200'000, u']') + u"}}"_s;
    l.ler(u"claude"_s, fundo);
    // The model reader takes the raw line separately from the interpreter, so it has to survive
    // the same nesting by itself.
    EXPECT_EQ(runtime_oficial::modeloReportadoRuntimeOficial(u"claude"_s, fundo), QString());
    EXPECT_EQ(l.deltas.size(), 3);
}

TEST(RuntimeSaida, FinishedCommandsAreCapturedOnce) {
    Leitura l;
    // Neither a completed type nor an exit code is present here, so the command still counts as
    // running and is not recorded.
    l.ler(u"codex"_s, uR"({"type":"item.started","item":{"type":"command_execution","command":"ls","exit_code":null}})"_s);
    EXPECT_TRUE(l.comandos.isEmpty());
    l.ler(u"codex"_s,
          uR"({"type":"item.completed","item":{"type":"command_execution","command":" ls ","aggregated_output":"a\n","exit_code":0}})"_s);
    ASSERT_EQ(l.comandos.size(), 1);
    // A reference into the list: the next line read may append and move the elements, so it must
    // not be used after that.
    const RespostaFerramenta& ok = l.comandos[0];
    EXPECT_EQ(ok.id, u"runtime-command-0"_s);
    EXPECT_EQ(ok.nome, u"rodar_comando"_s);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.saida, u"a\n"_s);
    EXPECT_EQ(ok.rotulo, u"Comando concluído"_s);
    // The command is trimmed, " ls " becoming "ls", while the output above keeps its final
    // newline.
    EXPECT_EQ(ok.detalhe, u"ls"_s);
    EXPECT_TRUE(ok.diff.isEmpty() && ok.diferenca.isEmpty() && ok.imagens.isEmpty() && ok.midias.isEmpty());

    const QString longa(600, u'x');
    // A flat event with other key names, "output" and "exitCode", is read as well as the nested
    // item. Its 600 characters of output are cut to 500 plus an ellipsis, and the code 2 marks it
    // as failed.
    l.ler(u"codex"_s, json::texto(Json{{"type", "exec_command_end"}, {"command", "make"}, {"output", json::utf8(longa)},
                                       {"exitCode", 2}}));
    ASSERT_EQ(l.comandos.size(), 2);
    EXPECT_EQ(l.comandos[1].id, u"runtime-command-1"_s);
    EXPECT_FALSE(l.comandos[1].ok);
    EXPECT_EQ(l.comandos[1].rotulo, u"Comando falhou"_s);
    EXPECT_EQ(l.comandos[1].saida, QString(500, u'x') + u"…"_s);
    // 0.0 counts as 0; "completed" in the type ends a command that gives no code; "input"
    // stands in for a missing command.
    l.ler(u"claude"_s, uR"({"type":"command","command":"pwd","exit_code":0.0})"_s);
    l.ler(u"claude"_s, uR"({"type":"command.completed","command":null,"input":"git status"})"_s);
    ASSERT_EQ(l.comandos.size(), 4);
    EXPECT_TRUE(l.comandos[2].ok);
    EXPECT_EQ(l.comandos[3].detalhe, u"git status"_s);
    EXPECT_EQ(l.comandos[3].rotulo, u"Comando concluído"_s);
    // A blank command records nothing, and command events never give answer text.
    l.ler(u"codex"_s, uR"({"type":"item.completed","item":{"type":"command_execution","command":"  ","exit_code":1}})"_s);
    l.ler(u"claude"_s, uR"({"type":"assistant","command":"x","message":{"content":"não é resposta"}})"_s);
    // The blank command adds nothing even with an exit code. The other line has neither a code nor
    // a completed type, and its command key alone is enough to keep its message from being read as
    // an answer.
    EXPECT_EQ(l.comandos.size(), 4);
    EXPECT_TRUE(l.deltas.isEmpty());
    // An exit code that is no number fails the line.
    EXPECT_THROW(l.ler(u"codex"_s, uR"({"type":"item.completed","item":{"command":"ls","exit_code":"0"}})"_s),
                 json::ErroDeFormato);
    // This one is a number, but far too large for an integer, so it is refused like the quoted "0"
    // above. Neither line leaves a partial entry in the list.
    EXPECT_THROW(l.ler(u"codex"_s, uR"({"type":"command","command":"ls","exit_code":1e300})"_s), json::ErroDeFormato);
    EXPECT_EQ(l.comandos.size(), 4);
}

TEST(RuntimeSaida, TheReportedModelAndTheTextsOfAFailedRun) {
    using runtime_oficial::modeloReportadoRuntimeOficial;
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"claude"_s, uR"({"type":"assistant","message":{"model":"claude-opus-5  "}})"_s),
              u"claude-opus-5"_s);
    // This name counts as no model and gives an empty string, which lets a caller keep the last
    // real name it saw.
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"claude"_s, uR"({"type":"assistant","message":{"model":"<synthetic>"}})"_s),
              QString());
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"qwen"_s, uR"({"type":"assistant","message":{"model":"qwen3-coder"}})"_s),
              u"qwen3-coder"_s);
    // Gemini's model sits at the top level of its init event, whereas claude and qwen carry it
    // inside the message. The same init shape under codex gives nothing, so the id decides where
    // to look.
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"gemini"_s, uR"({"type":"init","model":"gemini-3-pro"})"_s),
              u"gemini-3-pro"_s);
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"codex"_s, uR"({"type":"init","model":"gpt"})"_s), QString());
    EXPECT_EQ(modeloReportadoRuntimeOficial(u"claude"_s, u"{quebrado"_s), QString());

    // Compared whole, so any change to the wording shown to the user must be made here too.
    const QString explicacao =
        u"O Google encerrou o acesso de contas pessoais pelo Gemini CLI. Esta assinatura não pode ser usada como "
        u"provedor dentro do Lumora. Contas Enterprise compatíveis continuam funcionando; para uma conta pessoal, use "
        u"o provedor Gemini por chave de API. O Antigravity é um aplicativo separado e o Google não oferece uma "
        u"integração oficial dele com o Lumora."_s;
    using runtime_oficial::diagnosticarErroRuntimeOficial;
    // The marker is found inside a longer error text, and the other trigger phrase is matched
    // whatever its case. The explanation belongs to gemini alone: the same marker from claude is
    // just trimmed and returned, as is an unrelated gemini error.
    EXPECT_EQ(diagnosticarErroRuntimeOficial(u"gemini"_s, u"  Error: IneligibleTierError: tier\n"_s), explicacao);
    EXPECT_EQ(diagnosticarErroRuntimeOficial(u"gemini"_s, u"This is NO LONGER SUPPORTED for Gemini Code Assist for "
                                                          u"individuals."_s),
              explicacao);
    EXPECT_EQ(diagnosticarErroRuntimeOficial(u"claude"_s, u"  IneligibleTierError \n"_s), u"IneligibleTierError"_s);
    EXPECT_EQ(diagnosticarErroRuntimeOficial(u"gemini"_s, u" outra falha "_s), u"outra falha"_s);
}

TEST(RuntimeAgentesFalsos, EachVendorsRunGoesThroughTheRunnerAndIsRead) {
    // Replaces shared state reached through a reference, so it outlives this test unless it is
    // reset at the end.
    runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{};
    apoio::AgentesOficiais agentes;
    const QString bin = agentes.casa() + u"/.local/bin"_s;
    // The id and the command differ for qwen-deepseek, which runs the qwen client. An empty model
    // means the run reports none.
    const struct {
        const char* id;
        const char* comando;
        QStringList deltas;
        int comandos;
        const char* modelo;
    } casos[] = {
        {"codex", "codex", {u"Vou verificar."_s, u" Pronto."_s}, 1, ""},
        {"claude", "claude", {u"Olá\nmundo"_s}, 0, "claude-sonnet-5"},
        {"gemini", "gemini", {u"Resposta"_s}, 0, "gemini-3-pro"},
        {"copilot", "copilot", {u"Oi"_s, u", tudo certo."_s}, 0, ""},
        {"qwen-deepseek", "qwen", {u"Olá\nmundo"_s}, 0, "claude-sonnet-5"},
        {"muse", "muse", {u"Feito"_s, u" agora."_s}, 0, ""},
    };
    const QList<ImagemB64> imagens{{"iVBORw0KGgo=", u"image/png"_s}};
    for (const auto& c : casos) {
        const QString id = QString::fromLatin1(c.id);
        const QString comando = QString::fromLatin1(c.comando);
        SCOPED_TRACE(c.id);
        // Where each vendor installs itself; gemini is found through PATH.
        const QString pasta = id == u"gemini"  ? agentes.noPath()
                              : comando == u"qwen" ? agentes.casa() + u"/.qwen-code/bin"_s
                                                   : bin;
        agentes.instalar(pasta, comando, comando);
        const InvocacaoRuntime inv = aguardar(RuntimeOficialTransport::invocacaoParaTeste(
            id, u"auto"_s, u"[USER]\nolá; rm -rf ~ $(whoami) `id`"_s, agentes.casa(), false, {}, true,
            u"auto"_s, {}, id == u"claude" ? imagens : QList<ImagemB64>{}, {}, false, false, {},
            agentes.casa() + u"/pedido.md"_s, true));
        EXPECT_EQ(inv.programa, pasta + u'/' + comando);
        nucleo::Pedido pedido;
        pedido.programa = inv.programa;
        pedido.argumentos = inv.argumentos;
        pedido.pasta = agentes.casa();
        pedido.ambiente = aguardar(RuntimeOficial::prepararAmbiente(id, std::nullopt));
        // No input at all is kept apart from empty input: both pass empty bytes below, and this
        // flag tells them apart.
        pedido.entradaNula = !inv.entrada.has_value();
        const nucleo::Resultado r = aguardar(nucleo::executar(pedido, nucleo::Limites{1 << 20, 30'000},
                                                              inv.entrada.value_or(QString()).toUtf8(), {}));
        // Both checks stop the test, since the recorded arguments and output mean little if the
        // run was cut short or failed.
        ASSERT_TRUE(r.completo());
        ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
        // The stand-in got exactly the arguments built, with no shell between (the prompt's
        // shell characters arrive as they are), and exactly the standard input.
        EXPECT_EQ(agentes.argumentos(comando), inv.argumentos);
        EXPECT_EQ(agentes.entrada(comando), inv.entrada.value_or(QString()).toUtf8());
        if (id == u"codex") EXPECT_EQ(agentes.entrada(comando), "[USER]\nolá; rm -rf ~ $(whoami) `id`");
        if (id == u"claude") EXPECT_TRUE(agentes.entrada(comando).startsWith("{\"type\":\"user\""));
        Leitura l;
        QString modelo;
        // Output that ends in a newline leaves an empty last piece, which is harmless because an
        // empty line yields nothing.
        for (const QByteArray& linha : r.saida.split('\n')) {
            const QString texto = QString::fromUtf8(linha);
            l.ler(id, texto);
            // The last reported name wins, and lines without one do not erase it.
            if (const QString m = runtime_oficial::modeloReportadoRuntimeOficial(id, texto); !m.isEmpty()) modelo = m;
        }
        EXPECT_EQ(l.deltas, c.deltas);
        EXPECT_EQ(l.comandos.size(), c.comandos);
        EXPECT_EQ(modelo, QString::fromLatin1(c.modelo));
    }
    runtime_oficial::pastasAntesDoPathParaTeste().reset();
}
