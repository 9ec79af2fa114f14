#pragma once

// Focus control of a long task's process tree: one POSIX shell script, made per call from
// a template, that freezes the whole tree (pause) or thaws it under new limits with every
// thread reniced and the priority it really got measured (resume). Every process identity
// (start stamp and owner) is proven again before each signal, so a recycled pid is never
// touched.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

struct ResultadoControleFoco {
    bool ok = false;
    // The effective nice a resume reported.
    std::optional<int> nice;

    // "OK" (a pause) or "OK NICE:<10..20>" with " DARWIN" after it (20 only on Darwin).
    static ResultadoControleFoco ler(const std::optional<QString>& saida);
};

namespace controle_foco_tarefa {

// Thread cap of a unit for the processes per task: clamp(clamp(p, 1, 256) × 16, 64, 4096).
int limiteThreads(int processosPorTarefa);

// The script, or "exit 1" when an argument is invalid (pid above 0, id of letters, digits,
// "_" and "-", a unit that is empty or "lumora-task-" + id, nice 10..19 (20 when pausing),
// CPU 1..100, memory, processes and cores at least 1).
QString scriptControleFocoPosix(int cpuPercentual, qint64 memoriaMb, int nice, int nucleos, bool pausando,
                                qint64 pid, int processosPorTarefa, const QString& id, const QString& unidade);

// Runs "/bin/sh" with the arguments, 4 s at most (then TERM and 2 s for the script's own
// rollback); standard output as strict UTF-8, none on a non-zero exit or any failure.
QCoro::Task<std::optional<QString>> _executarControlePosix(QStringList argumentos);

QCoro::Task<ResultadoControleFoco> executarControleFocoPosix(QString script);

// Not ok without running anything when the pid is not above 0 or the id is invalid.
QCoro::Task<ResultadoControleFoco> controlarFocoLocalComResultado(int cpuPercentual, qint64 memoriaMb, int nice,
                                                                  int nucleos, bool pausando, qint64 pid,
                                                                  int processosPorTarefa, QString id,
                                                                  QString unidade);

} // namespace controle_foco_tarefa
