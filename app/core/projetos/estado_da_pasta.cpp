/*
 * Reads and writes the last known state of a project folder and decides from it whether the folder
 * may be archived.
 */
#include "core/projetos/estado_da_pasta.h"

#include <cstdint>
#include <limits>

namespace {

// Integers only: 1000.0 or "1000" are not a time this record ever wrote.
std::optional<qint64> inteiro(const Json& v) {
    // Tested before the signed case, which also accepts unsigned values: a number above the signed
    // 64-bit maximum would otherwise turn negative.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer()) return v.get<qint64>();
    return std::nullopt;
}

} // namespace

std::optional<EstadoDaPasta> EstadoDaPasta::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    const auto verificada = valor.contains("verificada_em") ? inteiro(valor["verificada_em"]) : std::nullopt;
    if (!verificada || *verificada <= 0) return std::nullopt;
    EstadoDaPasta e;
    e.verificadaEm = *verificada;
    // Null counts as not set. With "verificada_em" at 1000, an absence since 1001 rejects the
    // whole state.
    if (valor.contains("ausente_desde") && !valor["ausente_desde"].is_null()) {
        const auto ausente = inteiro(valor["ausente_desde"]);
        if (!ausente || *ausente < 1 || *ausente > *verificada) return std::nullopt;
        e.ausenteDesde = *ausente;
    }
    return e;
}

Json EstadoDaPasta::toJson() const {
    Json o = Json::object();
    o["verificada_em"] = verificadaEm;
    if (ausenteDesde) o["ausente_desde"] = *ausenteDesde;
    return o;
}

// Missing since 1,000, a folder qualifies at 604,801,000 and not one millisecond earlier. A clock
// set back gives a smaller difference and hence false.
bool EstadoDaPasta::arquivarSemConversas(bool temConversas, qint64 agoraMs) const {
    if (temConversas || !ausenteDesde) return false;
    return agoraMs - *ausenteDesde >= ausenciaParaArquivarMs;
}
