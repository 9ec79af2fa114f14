#include "core/tarefas/recursos_tarefa.h"

#include "core/base/relogio.h"

#include <cmath>

Json AmostraRecursosTarefa::paraPainelPareado() const {
    Json m = Json::object();
    m["at"] = em;
    const auto por = [&m](const char* chave, const std::optional<double>& v) {
        if (v && std::isfinite(*v) && *v >= 0) m[chave] = *v;
    };
    por("cpuPc", cpuPc);
    por("memoryPcMb", memoriaPcMb);
    por("freeDiskMb", discoLivreMb);
    por("cpuTask", cpuTarefa);
    por("memoryTaskMb", memoriaTarefaMb);
    por("taskDiskMb", discoTarefaMb);
    return m;
}

RecursosTarefaLonga& RecursosTarefaLonga::instance() {
    static RecursosTarefaLonga unica;
    return unica;
}

void RecursosTarefaLonga::registrar(const QString& tarefaId, AmostraRecursosTarefa amostra) {
    QList<AmostraRecursosTarefa>& lista = _amostras[tarefaId];
    lista << amostra;
    const qint64 corte = relogio::agoraMs() - kJanelaMs;
    while (!lista.isEmpty() && lista.first().em < corte)
        lista.removeFirst();
}

QList<AmostraRecursosTarefa> RecursosTarefaLonga::de(const QString& tarefaId) const {
    const qint64 agora = relogio::agoraMs();
    QList<AmostraRecursosTarefa> r;
    for (const AmostraRecursosTarefa& a : _amostras.value(tarefaId))
        if (a.em <= agora && a.em >= agora - kJanelaMs) r << a;
    return r;
}
