/*
 * Filters the task service's list down to failures that ended within the time window and whose ids
 * are not in an in-memory set. The queries recompute from the live list and the clock at each
 * call, so nothing cached can go stale. The marking methods add ids to that set and signal only
 * when it grew; the passing of time signals nothing, which is why proximaSaida exists.
 */
#include "ui/tarefas/falhas_recentes.h"

#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"

FalhasRecentes::FalhasRecentes(Tarefas& tarefas) : _tarefas(tarefas) {}

namespace {
bool falhou(const Tarefa& t) {
    // A finished task with no recorded exit code is not a failure, and neither is code 0; code 1
    // is.
    return t.estado == models::EstadoTarefa::falhou ||
           (t.estado == models::EstadoTarefa::terminou && t.codigoDeSaida && *t.codigoDeSaida != 0);
}
} // namespace

bool FalhasRecentes::naoVista(const Tarefa& t, qint64 agoraMs) const {
    if (!falhou(t) || _vistas.contains(t.id)) return false;
    return agoraMs - t.fim.value_or(t.inicio) <= janelaMs;
}

int FalhasRecentes::naoVistas(const QString& conversaId) const {
    if (conversaId.trimmed().isEmpty()) return 0;
    const qint64 agora = relogio::agoraMs();
    int n = 0;
    for (const Tarefa& t : _tarefas.tudo())
        if (t.conversaId == conversaId && naoVista(t, agora)) ++n;
    return n;
}

std::optional<qint64> FalhasRecentes::proximaSaida(const QString& conversaId) const {
    if (conversaId.trimmed().isEmpty()) return std::nullopt;
    const qint64 agora = relogio::agoraMs();
    std::optional<qint64> primeira;
    for (const Tarefa& t : _tarefas.tudo()) {
        if (t.conversaId != conversaId || !naoVista(t, agora)) continue;
        // Ended 90 minutes ago: 30 minutes are left.
        const qint64 falta = t.fim.value_or(t.inicio) + janelaMs - agora;
        if (!primeira || falta < *primeira) primeira = falta;
    }
    return primeira;
}

void FalhasRecentes::marcarVista(const QString& tarefaId) {
    if (tarefaId.isEmpty() || _vistas.contains(tarefaId)) return;
    _vistas.insert(tarefaId);
    Q_EMIT mudou();
}

void FalhasRecentes::marcarVistas(const QString& conversaId) {
    const QString id = conversaId.trimmed();
    if (id.isEmpty()) return;
    bool nova = false;
    // Held const: the list may be the service's own, shared, and iterating it must not copy it.
    const QList<Tarefa> daConversa = _tarefas.daConversa(id);
    for (const Tarefa& t : daConversa) {
        // Age is not tested here, so older failures are marked too.
        if (!falhou(t) || _vistas.contains(t.id)) continue;
        _vistas.insert(t.id);
        nova = true;
    }
    if (nova) Q_EMIT mudou();
}
