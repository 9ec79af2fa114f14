/*
 * Holds the current activity tag and the one before it, and passes each free function on to the
 * record the installed source returns. Without a source, setters do nothing and getters return
 * empty values.
 */
#include "core/base/atividade.h"

namespace {

atividade::Fonte g_fonte = nullptr;

} // namespace

namespace atividade {

void Registro::marcar(const QString& etapa) {
    const qint64 agora = _cronometro ? _cronometro() : 0;
    // A first tag has no predecessor, and a clock that went back drops it. From 2500 to 6900 µs
    // gives 4 ms.
    if (_etapaEmUs && agora >= *_etapaEmUs) {
        // Moving the old text keeps this free of allocations.
        _anterior = EtapaAnterior{std::move(_etapa), (agora - *_etapaEmUs) / 1000};
    } else {
        _anterior.reset();
    }
    _etapa = etapa;
    _etapaEmUs = agora;
}

void instalar(Fonte fonte) {
    g_fonte = fonte;
}

void marcar(const QString& etapa) {
    if (g_fonte) g_fonte().marcar(etapa);
}

const QString& etapa() {
    static const QString nenhuma;
    return g_fonte ? g_fonte().etapa() : nenhuma;
}

std::optional<qint64> etapaEmUs() {
    return g_fonte ? g_fonte().etapaEmUs() : std::nullopt;
}

const std::optional<EtapaAnterior>& anterior() {
    static const std::optional<EtapaAnterior> nenhuma;
    return g_fonte ? g_fonte().anterior() : nenhuma;
}

void definirCronometro(Cronometro cronometro) {
    if (g_fonte) g_fonte().definirCronometro(cronometro);
}

} // namespace atividade
