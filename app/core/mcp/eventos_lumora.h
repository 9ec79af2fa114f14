#pragma once

// The application event bus: what happens during an AI turn, and the executors that
// run a hook's action for an event. So far publishing an event to the bus's listeners
// and running one hook through the executor of its action; the hooks catalogue and the
// matching of registered hooks to events are still missing.

#include "core/base/json.h"
#include "core/permissoes/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The order is fixed: listeners react by position.
enum class TipoEventoLumora {
    promptEnviado,
    antesFerramenta,
    depoisFerramenta,
    falhaFerramenta,
    checkpoint,
    teste,
    compactacao,
    tarefaConcluida,
    tarefaFalhou,
    cancelamento,
};

// What a hook does, in this order.
enum class TipoAcaoHookLumora { notificacao, shell, http, mcp, agente };

namespace eventos_lumora {
// The names as written in JSON ("promptEnviado", "notificacao", …).
QString nomeDe(TipoEventoLumora tipo);
QString nomeDe(TipoAcaoHookLumora acao);
} // namespace eventos_lumora

struct EventoLumora {
    TipoEventoLumora tipo = TipoEventoLumora::promptEnviado;
    QString conversaId;
    QString tarefaId;
    QString projetoId;
    Json dados = Json::object();
    qint64 quando = 0; // milliseconds since the epoch

    // "tipo", "conversa_id", "tarefa_id" and "projeto_id" when set, "quando" (UTC
    // ISO-8601 with milliseconds and "Z"), "dados" when not empty.
    Json toJson() const;
};

struct HookLumora {
    QString id;
    QList<TipoEventoLumora> eventos;
    TipoAcaoHookLumora acao = TipoAcaoHookLumora::notificacao;
    QMap<QString, QString> configuracao;
    QStringList permissoes;
    QString conversaId;
    QString projetoId;
    bool habilitado = true;
};

class EventosLumora : public QObject {
    Q_OBJECT
public:
    static EventosLumora& instance();

    // Publishes the event; does nothing in plan mode.
    QCoro::Task<> emitir(Zona zona, EventoLumora evento);

    // Runs a hook's action; it fails by throwing.
    using ExecutorDeHook = std::function<QCoro::Task<>(HookLumora, EventoLumora)>;
    // Replaces any earlier executor of that action.
    void registrarExecutor(TipoAcaoHookLumora acao, ExecutorDeHook executor);
    // Runs the hook through its action's executor; none when it ran, else the failure's
    // text ("Executor não disponível para …" without an executor).
    QCoro::Task<std::optional<QString>> executar(HookLumora hook, EventoLumora evento);

    // Test-only.
    void reiniciarParaTeste() { _executores.clear(); }

Q_SIGNALS:
    void emitido(const EventoLumora& evento);

private:
    EventosLumora() = default;
    QHash<int, ExecutorDeHook> _executores;
};
