#pragma once

// The one small shell probe that measures this computer for the long-task limits.

#include "core/registros/hardware_tarefa_longa.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace hardware_tarefa_longa {

// The probe: prints the online core count and the memory in MiB, separated by one blank.
extern const QString scriptHardware;

// Measures this computer; any failure or a run longer than 4 s gives the fallback
// (2 cores, 4096 MiB, not measured). Never fails.
QCoro::Task<HardwareTarefaLonga> detectarHardwareTarefaLonga();

// Runs "/bin/sh" with the arguments, at most 4 s; its standard output as strict
// UTF-8, or none on a non-zero exit, a timeout or any error.
QCoro::Task<std::optional<QString>> comandoHardware(QStringList argumentos);

} // namespace hardware_tarefa_longa
