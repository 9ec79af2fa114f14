#pragma once

// Long-task resource profiles and the limits they give for a computer.

#include "core/base/json.h"
#include "core/registros/hardware_tarefa_longa.h"

#include <QString>
#include <optional>

enum class PerfilTarefaLonga { recomendado, foco, maximo, personalizado };

struct LimitesTarefaLonga {
    int simultaneas = 1;
    int processosLocais = 1;
    int processosPorTarefa = 16;
    qint64 memoriaMb = 1024;
    int cpuPercentual = 50;
    qint64 reservaDiscoMb = 5120;
    int nice = 10;

    bool operator==(const LimitesTarefaLonga&) const = default;

    // Preset limits for a computer; the custom profile is computed like `recomendado`.
    static LimitesTarefaLonga calcular(const HardwareTarefaLonga& hardware, PerfilTarefaLonga perfil);

    // {"simultaneas", "processosLocais", "processosPorTarefa", "memoriaMb", "cpuPercentual",
    // "reservaDiscoMb", "nice"}, all integers, in that order.
    Json toJson() const;
    // None unless the value is an object holding the seven keys as integers, each in its
    // range (nice 10..20).
    static std::optional<LimitesTarefaLonga> deJson(const Json& valor);
};

namespace perfil_tarefa_longa {

// The name stored in preferences ("recomendado", "foco", "maximo", "personalizado").
QString nome(PerfilTarefaLonga perfil);
std::optional<PerfilTarefaLonga> deNome(const QString& nome);

// The profile for settings that predate profiles, given every stored preference
// (a JSON object, key to value): `personalizado` when one of the six custom keys holds
// a non-null value other than its former default, else `recomendado`.
PerfilTarefaLonga migrarPerfilTarefaLonga(const Json& preferencias);

} // namespace perfil_tarefa_longa
