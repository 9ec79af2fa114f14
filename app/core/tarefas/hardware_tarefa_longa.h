#pragma once

// The computer's profile for long-task limits, measured by one small shell probe.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

struct HardwareTarefaLonga {
    int nucleos = 2;         // logical processor cores online
    qint64 memoriaMb = 4096; // physical memory in MiB
    bool medido = false;     // true when the probe produced the values

    bool operator==(const HardwareTarefaLonga&) const = default;
};

namespace hardware_tarefa_longa {

// The probe: prints the online core count and the memory in MiB, separated by one blank.
extern const QString scriptHardware;

// Measures this computer; any failure or a run longer than 4 s gives the fallback
// (2 cores, 4096 MiB, not measured). Never fails.
QCoro::Task<HardwareTarefaLonga> detectarHardwareTarefaLonga();

// Parses the probe's output; anything but two integers in range gives the fallback.
HardwareTarefaLonga lerHardwareTarefaLonga(const QString& saida);

// Runs "/bin/sh" with the arguments, at most 4 s; its standard output as strict
// UTF-8, or none on a non-zero exit, a timeout or any error.
QCoro::Task<std::optional<QString>> comandoHardware(QStringList argumentos);

} // namespace hardware_tarefa_longa
