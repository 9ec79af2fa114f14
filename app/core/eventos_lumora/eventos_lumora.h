#pragma once

// The application event bus: what happens during an AI turn. Each event is published to the
// bus's listeners at once, then every registered hook that accepts it runs through the
// executor of its action, each waited for at most 30 seconds. Plan mode silences the bus.

#include "core/base/json.h"
#include "core/registros/zona.h"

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
// How long an emitter waits for one hook; the action itself goes on past it.
inline constexpr qint64 kLimiteDoHookMs = 30'000;
// A hook's id: ^[a-z0-9][a-z0-9._-]{2,127}$.
bool idValido(const QString& id);
// The details an event may carry: keys trimmed and in lower case, keys that name content,
// paths or output dropped, a text or number under a key that names a secret (the redactor's
// rule) replaced by the redactor's mark, other texts redacted and then cut at 160 characters
// (+ "…"), numbers, booleans and null kept, lists and maps dropped.
Json sanitizarDados(const Json& dados);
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

    // Enabled, reacting to the event's kind, and bound to no conversation or project or to
    // the event's own (exact equality).
    bool aceita(const EventoLumora& evento) const;
};

// The outcome of one hook's run for one event.
struct ResultadoHookLumora {
    QString hookId;
    // The action finished within the limit.
    bool concluido = false;
    // Why not: the error's text, the time-out, or "Executor não disponível para <ação>.".
    QString mensagem;
};

class EventosLumora : public QObject {
    Q_OBJECT
public:
    // The program's bus is the root's (servicos::eventosLumora()), handed to what publishes
    // on it and to the hooks' catalogue; a test about the bus alone makes its own.
    EventosLumora() = default;

    // Publishes the event with its details sanitised (and its time, when the emitter gave
    // none) to the listeners, then runs every accepting hook at once and waits for them all;
    // one outcome per hook, in registration order. In plan mode nothing: an empty list.
    QCoro::Task<QList<ResultadoHookLumora>> emitir(Zona zona, EventoLumora evento);

    // Format errors "ID de hook inválido.", "Hook já registrado: <id>.", "Hook sem evento
    // não pode ser registrado.", in that order; "habilitado" is not looked at.
    void registrarHook(HookLumora hook);
    void removerHook(const QString& id);
    const QList<HookLumora>& hooks() const { return _hooks; }

    // Runs a hook's action; it fails by throwing.
    using ExecutorDeHook = std::function<QCoro::Task<>(HookLumora, EventoLumora)>;
    // Replaces any earlier executor of that action.
    void registrarExecutor(TipoAcaoHookLumora acao, ExecutorDeHook executor);
    // Runs the hook through its action's executor; none when it ran, else the failure's
    // text ("Executor não disponível para …" without an executor).
    QCoro::Task<std::optional<QString>> executar(HookLumora hook, EventoLumora evento);

Q_SIGNALS:
    void emitido(const EventoLumora& evento);

private:
    QCoro::Task<ResultadoHookLumora> _rodar(HookLumora hook, EventoLumora evento);
    QHash<int, ExecutorDeHook> _executores;
    QList<HookLumora> _hooks;
};
