/*
 * Carries application events to listeners and runs hooks through executors kept in a table by
 * action. The two paths are separate: publishing raises the signal and starts no hook itself,
 * while running a hook looks up its action and turns a thrown failure into text.
 */
#include "core/mcp/eventos_lumora.h"

#include "core/base/depuracao.h"
#include "core/permissoes/modo_plano.h"

#include <QDateTime>

namespace eventos_lumora {

QString nomeDe(TipoEventoLumora tipo) {
    // Indexed by the enum's value, so the texts must keep its order; a new kind needs its name
    // here at the same position.
    static const char* const nomes[] = {
        "promptEnviado", "antesFerramenta", "depoisFerramenta", "falhaFerramenta", "checkpoint",
        "teste",         "compactacao",     "tarefaConcluida",  "tarefaFalhou",    "cancelamento"};
    return QString::fromLatin1(nomes[int(tipo)]);
}

QString nomeDe(TipoAcaoHookLumora acao) {
    static const char* const nomes[] = {"notificacao", "shell", "http", "mcp", "agente"};
    return QString::fromLatin1(nomes[int(acao)]);
}

} // namespace eventos_lumora

Json EventoLumora::toJson() const {
    Json o = Json::object();
    o["tipo"] = json::js(eventos_lumora::nomeDe(tipo));
    o["conversa_id"] = json::js(conversaId);
    if (!tarefaId.isEmpty()) o["tarefa_id"] = json::js(tarefaId);
    if (!projetoId.isEmpty()) o["projeto_id"] = json::js(projetoId);
    o["quando"] = json::js(QDateTime::fromMSecsSinceEpoch(quando, Qt::UTC).toString(Qt::ISODateWithMs));
    // An empty object, or a value that is no object, leaves the key out.
    if (dados.is_object() && !dados.empty()) o["dados"] = dados;
    return o;
}

EventosLumora& EventosLumora::instance() {
    static EventosLumora e;
    return e;
}

QCoro::Task<> EventosLumora::emitir(Zona zona, EventoLumora evento) {
    if (ModoPlano::ativo(zona)) co_return;
    Q_EMIT emitido(evento);
}

void EventosLumora::registrarExecutor(TipoAcaoHookLumora acao, ExecutorDeHook executor) {
    _executores.insert(int(acao), std::move(executor));
}

QCoro::Task<std::optional<QString>> EventosLumora::executar(HookLumora hook, EventoLumora evento) {
    // A copy held by this coroutine, so replacing the action's executor during the run does not
    // destroy the one being awaited.
    const ExecutorDeHook executor = _executores.value(int(hook.acao));
    if (!executor)
        co_return QStringLiteral("Executor não disponível para ") + eventos_lumora::nomeDe(hook.acao) +
            QStringLiteral(".");
    std::exception_ptr falha;
    try {
        co_await executor(std::move(hook), std::move(evento));
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return std::nullopt;
    co_return depuracao::textoDoErro(falha);
}
