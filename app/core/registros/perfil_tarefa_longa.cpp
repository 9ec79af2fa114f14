/*
 * Turns a computer's cores and memory plus a chosen profile into numeric limits for long tasks,
 * and moves those limits and the profile's name to and from their stored form. The calculated
 * limits fall inside the ranges the JSON reader enforces, so they can be written and read back
 * unchanged. Settings that predate profiles go through the migration, which picks a profile but
 * computes no limits.
 */
#include "core/registros/perfil_tarefa_longa.h"

#include <algorithm>
#include <cmath>

LimitesTarefaLonga LimitesTarefaLonga::calcular(const HardwareTarefaLonga& hardware,
                                                PerfilTarefaLonga perfil) {
    // Both readings are bounded first, so a zero or negative core count or memory size still gives
    // one task and at least 64 MB.
    const qint64 n = std::clamp<qint64>(hardware.nucleos, 1, 4096);
    const qint64 m = std::clamp<qint64>(hardware.memoriaMb, 512, 16'777'216);

    qint64 a = 1;
    if (perfil == PerfilTarefaLonga::maximo) {
        // One slot per four cores, capped by one per 4096 MB and by four in all. With 16 cores and
        // 32'768 MB both b and a are 4; with 8192 MB both drop to 2. b stays at 1 or more because
        // std::clamp needs an upper bound that is not below the lower one.
        const qint64 b = std::clamp<qint64>(m / 4096, 1, 4);
        a = std::clamp<qint64>(n / 4, 1, b);
    } else if (perfil != PerfilTarefaLonga::foco) {
        a = (n >= 8 && m >= 16'384) ? 2 : 1;
    }

    int cpu = 50;
    double fracao = 0.25;
    int processos = 16;
    if (perfil == PerfilTarefaLonga::foco) {
        cpu = 25;
        fracao = 0.125;
        processos = 8;
    } else if (perfil == PerfilTarefaLonga::maximo) {
        cpu = 80;
        fracao = 0.6;
        processos = 32;
    }

    LimitesTarefaLonga l;
    l.simultaneas = int(a);
    l.processosLocais = int(a);
    l.processosPorTarefa = processos;
    // The fraction is taken of the whole memory and then split among the simultaneous tasks. For
    // maximo with 16 cores and 32'768 MB, 19'660 / 4 gives 4915 MB per task, and the CPU share is
    // 80 / 4 = 20.
    l.memoriaMb = std::clamp<qint64>(qint64(std::floor(double(m) * fracao)) / a, 64, 65'536);
    l.cpuPercentual = int(std::clamp<qint64>(cpu / a, 1, 80));
    l.reservaDiscoMb = m < 32'768 ? 5120 : 10'240;
    l.nice = perfil == PerfilTarefaLonga::foco ? 19 : 10;
    return l;
}

namespace {

struct CampoDosLimites {
    const char* chave;
    qint64 minimo;
    qint64 maximo;
};

// The row order matters: deJson assigns the values it read by index, so a row moved here must move
// there too.
constexpr CampoDosLimites camposDosLimites[] = {
    {"simultaneas", 1, 8},        {"processosLocais", 1, 8},
    {"processosPorTarefa", 1, 512}, {"memoriaMb", 64, 65'536},
    {"cpuPercentual", 1, 100},    {"reservaDiscoMb", 0, 1'099'511'627'776},
    {"nice", 10, 20},
};

} // namespace

Json LimitesTarefaLonga::toJson() const {
    Json j = Json::object();
    j["simultaneas"] = simultaneas;
    j["processosLocais"] = processosLocais;
    j["processosPorTarefa"] = processosPorTarefa;
    j["memoriaMb"] = memoriaMb;
    j["cpuPercentual"] = cpuPercentual;
    j["reservaDiscoMb"] = reservaDiscoMb;
    j["nice"] = nice;
    return j;
}

std::optional<LimitesTarefaLonga> LimitesTarefaLonga::deJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    qint64 lidos[std::size(camposDosLimites)] = {};
    for (std::size_t i = 0; i < std::size(camposDosLimites); ++i) {
        const CampoDosLimites& c = camposDosLimites[i];
        const auto it = valor.find(c.chave);
        if (it == valor.end() || !(it->is_number_integer() || it->is_number_unsigned())) return std::nullopt;
        // An unsigned number is compared before the signed read below, since one above the signed
        // 64-bit range would not keep its value in qint64.
        if (it->is_number_unsigned() && it->get<quint64>() > quint64(c.maximo)) return std::nullopt;
        const qint64 v = it->get<qint64>();
        if (v < c.minimo || v > c.maximo) return std::nullopt;
        lidos[i] = v;
    }
    LimitesTarefaLonga l;
    l.simultaneas = int(lidos[0]);
    l.processosLocais = int(lidos[1]);
    l.processosPorTarefa = int(lidos[2]);
    l.memoriaMb = lidos[3];
    l.cpuPercentual = int(lidos[4]);
    l.reservaDiscoMb = lidos[5];
    l.nice = int(lidos[6]);
    return l;
}

namespace perfil_tarefa_longa {

QString nome(PerfilTarefaLonga perfil) {
    switch (perfil) {
    case PerfilTarefaLonga::recomendado:
        return QStringLiteral("recomendado");
    case PerfilTarefaLonga::foco:
        return QStringLiteral("foco");
    case PerfilTarefaLonga::maximo:
        return QStringLiteral("maximo");
    case PerfilTarefaLonga::personalizado:
        return QStringLiteral("personalizado");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("recomendado");
}

std::optional<PerfilTarefaLonga> deNome(const QString& texto) {
    // Matching goes through nome, so both directions share one spelling, exact and case-sensitive.
    // A new profile must join this list, or its stored name reads as none.
    for (auto p : {PerfilTarefaLonga::recomendado, PerfilTarefaLonga::foco, PerfilTarefaLonga::maximo,
                   PerfilTarefaLonga::personalizado}) {
        if (nome(p) == texto) return p;
    }
    return std::nullopt;
}

PerfilTarefaLonga migrarPerfilTarefaLonga(const Json& preferencias) {
    // The defaults of the versions before profiles existed.
    static const std::pair<const char*, qint64> antigos[] = {
        {"tarefas_longas_simultaneas", 4},
        {"tarefa_longa_processos_locais", 4},
        {"tarefa_longa_processos_por_tarefa", 64},
        {"tarefa_longa_memoria_por_tarefa_mb", 4096},
        {"tarefa_longa_cpu_por_tarefa_percentual", 90},
        {"tarefa_longa_reserva_disco_mb", 2048},
    };
    for (const auto& [chave, padrao] : antigos) {
        const Json* v = json::campo(preferencias, chave);
        if (!v) continue;
        // A value of another type than the former integer counts as changed.
        const bool igual = (v->is_number_integer() || v->is_number_unsigned()) && v->get<qint64>() == padrao;
        // One difference settles it: a stored memory of 4096 moves on to the next key, 4095 ends
        // here.
        if (!igual) return PerfilTarefaLonga::personalizado;
    }
    return PerfilTarefaLonga::recomendado;
}

} // namespace perfil_tarefa_longa
