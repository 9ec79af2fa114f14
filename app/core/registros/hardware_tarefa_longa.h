#pragma once

// The computer's profile for long-task limits; plataforma/sonda_de_hardware measures it.

#include <QString>

struct HardwareTarefaLonga {
    int nucleos = 2;         // logical processor cores online
    qint64 memoriaMb = 4096; // physical memory in MiB
    bool medido = false;     // true when the probe produced the values

    bool operator==(const HardwareTarefaLonga&) const = default;
};

namespace hardware_tarefa_longa {

// Parses the probe's output; anything but two integers in range gives the fallback.
HardwareTarefaLonga lerHardwareTarefaLonga(const QString& saida);

} // namespace hardware_tarefa_longa
