// The output of an official client read line by line: each vendor's JSON events turned into
// the answer text streamed to the person, the shell commands it ran and the model it used;
// and the texts of a failed run made safe to show.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/json.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "runtime_oficial/ponte_mcp_runtime.h"
#include "runtime_oficial/runtime_oficial_versao.h"

using namespace Qt::StringLiterals;

namespace {

// A missing key gives an empty text, so the callers can compare the result without testing for the
// key.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Both write the same event shape, so one branch reads them in each function below.
bool familiaQwenOuClaude(const QString& id) {
    return id == u"claude" || RuntimeOficial::runtimeQwen(id);
}

// The first of the two keys that is present and not null.
const Json* primeiro(const Json& objeto, const char* a, const char* b) {
    if (const Json* v = json::campo(objeto, a)) return v;
    return json::campo(objeto, b);
}

} // namespace

namespace runtime_oficial {

// Content is either a plain string, returned whole, or a list of blocks of which only those of
// type "text" count. Two text blocks "a" and "b" with a tool block between them give "a\nb"; any
// other shape gives an empty text.
QString _textoDeBlocosPublicos(const Json& conteudo) {
    if (conteudo.is_string()) return json::qs(conteudo);
    if (!conteudo.is_array()) return {};
    QStringList partes;
    for (const Json& bloco : conteudo) {
        if (!bloco.is_object()) continue;
        const auto tipo = bloco.find("type");
        const auto texto = bloco.find("text");
        if (tipo == bloco.end() || !tipo->is_string() || json::qs(*tipo) != u"text") continue;
        if (texto == bloco.end() || !texto->is_string()) continue;
        partes << json::qs(*texto);
    }
    return partes.join(u'\n');
}

// Blank lines, plain text, broken JSON and JSON that is not an object all give none, so a client's
// loose messages between events are ignored instead of failing the turn.
std::optional<Json> objetoDaLinha(const QString& linha) {
    if (linha.trimmed().isEmpty()) return std::nullopt;
    // Nesting is capped: a line comes from an outside program.
    auto valor = json::tentarLer(linha.toUtf8(), 256);
    if (!valor || !valor->is_object()) return std::nullopt;
    return valor;
}

QString textoVisivelRuntimeOficial(const QString& id, const QString& linha) {
    const auto l = objetoDaLinha(linha);
    return l ? textoVisivelRuntimeOficial(id, *l) : QString();
}

// Each client has its own event shape, and whatever does not match it exactly gives an empty text:
// other event types, missing fields, values of another type, an unknown id.
QString textoVisivelRuntimeOficial(const QString& id, const Json& o) {
    const QString tipo = textoDe(o, "type");
    if (id == u"codex") {
        // Only finished items count; events about an item still in progress carry no answer text
        // here.
        if (tipo != u"item.completed") return {};
        const auto item = o.find("item");
        if (item == o.end() || !item->is_object()) return {};
        if (textoDe(*item, "type") != u"agent_message") return {};
        const auto texto = item->find("text");
        return texto != item->end() && texto->is_string() ? json::qs(*texto) : QString();
    }
    if (familiaQwenOuClaude(id)) {
        if (tipo != u"assistant") return {};
        const auto mensagem = o.find("message");
        if (mensagem == o.end() || !mensagem->is_object()) return {};
        const QString papel = textoDe(*mensagem, "role");
        // The role may be missing, since the event type already names the assistant, but a
        // different role is refused.
        if (!papel.isEmpty() && papel != u"assistant") return {};
        const auto conteudo = mensagem->find("content");
        return conteudo != mensagem->end() ? _textoDeBlocosPublicos(*conteudo) : QString();
    }
    if (id == u"gemini") {
        if (tipo != u"message") return {};
        const QString papel = textoDe(o, "role");
        // Here the role is required: the type "message" alone does not tell whose message it is,
        // so a user's message would pass as the answer.
        if (papel != u"assistant" && papel != u"model") return {};
        const auto conteudo = o.find("content");
        return conteudo != o.end() && conteudo->is_string() ? json::qs(*conteudo) : QString();
    }
    if (id == u"copilot") {
        // A prefix match: every event type that begins this way is read, and one without a string
        // in `data.content` gives nothing.
        if (!tipo.startsWith(u"assistant.message")) return {};
        const auto dados = o.find("data");
        if (dados == o.end() || !dados->is_object()) return {};
        const auto conteudo = dados->find("content");
        return conteudo != dados->end() && conteudo->is_string() ? json::qs(*conteudo) : QString();
    }
    if (id == u"muse") {
        // This client names the event in `payload_type`, so `type` is not looked at.
        if (textoDe(o, "payload_type") != u"run.output.delta") return {};
        const auto carga = o.find("payload");
        if (carga == o.end() || !carga->is_object()) return {};
        const auto texto = carga->find("text");
        return texto != carga->end() && texto->is_string() ? json::qs(*texto) : QString();
    }
    return {};
}

QString modeloReportadoRuntimeOficial(const QString& id, const QString& linha) {
    const auto l = objetoDaLinha(linha);
    return l ? modeloReportadoRuntimeOficial(id, *l) : QString();
}

// Claude and the qwen clients name the model in each assistant message, gemini in its "init"
// event; for the other clients the result is empty.
QString modeloReportadoRuntimeOficial(const QString& id, const Json& o) {
    const QString tipo = textoDe(o, "type").trimmed();
    if (familiaQwenOuClaude(id)) {
        if (tipo != u"assistant") return {};
        const auto mensagem = o.find("message");
        if (mensagem == o.end() || !mensagem->is_object()) return {};
        const QString modelo = textoDe(*mensagem, "model").trimmed();
        // A name that starts with '<' is a marker, not a model id, and counts as not reported.
        return modelo.startsWith(u'<') ? QString() : modelo;
    }
    if (id == u"gemini" && tipo == u"init") return textoDe(o, "model").trimmed();
    return {};
}

QString diagnosticarErroRuntimeOficial(const QString& id, const QString& texto) {
    const QString t = texto.trimmed();
    if (id == u"gemini") {
        // Only this copy is lowercased, so the markers match in any case while the text returned
        // keeps its own.
        const QString baixo = t.toLower();
        if (baixo.contains(u"ineligibletiererror") ||
            baixo.contains(u"no longer supported for gemini code assist for individuals"))
            return idioma::t(
                u"O Google encerrou o acesso de contas pessoais pelo Gemini CLI. Esta assinatura não pode "
                u"ser "
                u"usada como provedor dentro do Lumora. Contas Enterprise compatíveis continuam funcionando; "
                u"para "
                u"uma conta pessoal, use o provedor Gemini por chave de API. O Antigravity é um aplicativo "
                u"separado e o Google não oferece uma integração oficial dele com o Lumora."_s);
    }
    return t;
}

} // namespace runtime_oficial

std::optional<LlmEvent> RuntimeOficialTransport::interpretarParaTeste(const QString& runtimeId,
                                                                      const QString& linha,
                                                                      QString& acumulado,
                                                                      QList<RespostaFerramenta>& comandos) {
    const auto l = runtime_oficial::objetoDaLinha(linha);
    if (!l) return std::nullopt;
    return interpretarObjeto(runtimeId, *l, acumulado, comandos);
}

// Answer text comes back as a delta and is added to `acumulado`. A finished command is appended to
// `comandos` and gives no event, so the caller must look at that list as well as at the result.
std::optional<LlmEvent> RuntimeOficialTransport::interpretarObjeto(const QString& runtimeId, const Json& o,
                                                                   QString& acumulado,
                                                                   QList<RespostaFerramenta>& comandos) {
    const auto item = o.find("item");
    // Some clients wrap the event in `item`; the command fields are then read from inside it, and
    // the outer type is used only when the inner one is missing.
    const Json& evento = (item != o.end() && item->is_object()) ? *item : o;
    const Json* tipoDoEvento = json::campo(evento, "type");
    const QString tipo = tipoDoEvento ? json::formaDeTexto(*tipoDoEvento) : textoDe(o, "type");
    const bool ehComando = tipo.contains(u"command") || evento.contains("command");
    if (!ehComando) {
        // Given the whole object, not `evento`: the text reader looks for the nesting by itself.
        QString texto = runtime_oficial::textoVisivelRuntimeOficial(runtimeId, o);
        if (texto.isEmpty()) return std::nullopt;
        // An agent that repeats its whole answer so far contributes only the new ending.
        if (texto.startsWith(acumulado)) texto.remove(0, acumulado.size());
        // With "Bom" accumulated, an event "Bom dia" leaves " dia"; an exact repeat leaves nothing
        // and sends no delta. Text that does not begin with what was accumulated is added whole.
        if (texto.isEmpty()) return std::nullopt;
        acumulado += texto;
        return LlmEvent::delta(texto);
    }
    const Json* c = primeiro(evento, "command", "input");
    const QString comando = c ? json::formaDeTexto(*c).trimmed() : QString();
    const Json* s = primeiro(evento, "aggregated_output", "output");
    const QString saida = s ? json::formaDeTexto(*s) : QString();
    // The exit code is looked for under both spellings, and the second is tried only when the
    // first gives no number.
    std::optional<qint64> codigo = json::inteiroTruncado(evento, "exit_code");
    if (!codigo) codigo = json::inteiroTruncado(evento, "exitCode");
    if (comando.isEmpty()) return std::nullopt;
    // Without an exit code or "completed" in its type the event does not tell of an end, so it
    // leaves no entry; otherwise a command could be listed before it had finished.
    if (!codigo && !tipo.contains(u"completed")) return std::nullopt;
    // A completed command that reports no code counts as successful; any code other than 0 is a
    // failure.
    const bool ok = !codigo || *codigo == 0;
    RespostaFerramenta r;
    // Taken before the append, so the first command is "runtime-command-0".
    r.id = u"runtime-command-"_s + QString::number(comandos.size());
    r.nome = u"rodar_comando"_s;
    r.ok = ok;
    r.saida = RuntimeOficial::curto(saida);
    r.rotulo = ok ? idioma::t(u"Comando concluído"_s) : idioma::t(u"Comando falhou"_s);
    r.detalhe = comando;
    comandos.append(std::move(r));
    return std::nullopt;
}

// Works on its own copy and cleans all five texts that can carry output, a path or a command. The
// bridge's token is replaced literally first, then the general redactor runs; without a bridge
// only the redactor does.
RespostaFerramenta RuntimeOficialTransport::comandoSeguroParaTeste(RespostaFerramenta r,
                                                                   const PonteMcpDoRuntime* ponte) {
    // A command's output is the agent's to print: `env` shows every variable it was given.
    const auto seguro = [ponte](QString t) {
        // The empty test matters: replacing an empty text would insert the mark between all
        // characters.
        if (ponte && !ponte->token().isEmpty()) t.replace(ponte->token(), u"[chave removida]"_s);
        return RedatorDeSegredos::redigir(t);
    };
    r.saida = seguro(r.saida);
    r.rotulo = seguro(r.rotulo);
    r.detalhe = seguro(r.detalhe);
    r.diferenca = seguro(r.diferenca);
    r.diff = seguro(r.diff);
    return r;
}

// The token is removed first, as for commands, but the rest goes through the sanitizer for
// diagnostics instead of the redactor.
QString RuntimeOficialTransport::erroSeguroParaTeste(const QString& texto, const PonteMcpDoRuntime* ponte) {
    QString t = texto;
    if (ponte && !ponte->token().isEmpty()) t.replace(ponte->token(), u"[chave removida]"_s);
    return RedatorDeSegredos::sanitizarDiagnostico(t);
}
