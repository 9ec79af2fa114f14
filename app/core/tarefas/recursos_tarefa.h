#pragma once

// Resource samples of long command tasks (processor, memory and disk of the computer and of
// the task), kept for 30 minutes per task, and the form a paired device's long-task page
// reads them in.

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct AmostraRecursosTarefa {
    qint64 em = 0; // ms since the epoch
    std::optional<double> cpuPc;
    std::optional<double> memoriaPcMb;
    std::optional<double> discoLivreMb;
    std::optional<double> cpuTarefa;
    std::optional<double> memoriaTarefaMb;
    std::optional<double> discoTarefaMb;

    // {"at", "cpuPc", "memoryPcMb", "freeDiskMb", "cpuTask", "memoryTaskMb", "taskDiskMb"}:
    // a value that is absent, not finite or negative is left out with its key.
    Json paraPainelPareado() const;
};

class RecursosTarefaLonga {
public:
    static RecursosTarefaLonga& instance();
    inline static constexpr qint64 kJanelaMs = 30 * 60 * 1000;

    void registrar(const QString& tarefaId, AmostraRecursosTarefa amostra);
    // The samples not later than now and at most 30 minutes old, oldest first.
    QList<AmostraRecursosTarefa> de(const QString& tarefaId) const;
    void reiniciarParaTeste() { _amostras.clear(); }

private:
    QHash<QString, QList<AmostraRecursosTarefa>> _amostras;
};
