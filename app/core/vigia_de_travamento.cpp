#include "core/vigia_de_travamento.h"

#include "core/relogio.h"

#include <chrono>

namespace {

struct Estado {
    // Origin of the stopwatch on the monotonic source; none until the watch starts.
    std::optional<qint64> origemUs;
    QString etapa;
    std::optional<qint64> etapaEmUs;
    std::optional<EtapaAnterior> anterior;
};

Estado& estado() {
    static Estado e;
    return e;
}

// Monotonic microseconds; the manual clock stands in for it in tests.
qint64 monotonicoUs() {
    if (const auto* m = relogio::RelogioManual::atual()) return m->agoraUs();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

qint64 VigiaDeTravamento::cronometroUs() {
    const Estado& e = estado();
    return e.origemUs ? monotonicoUs() - *e.origemUs : 0;
}

void VigiaDeTravamento::iniciarCronometro() {
    estado().origemUs = monotonicoUs();
}

const QString& VigiaDeTravamento::etapa() {
    return estado().etapa;
}
std::optional<qint64> VigiaDeTravamento::etapaEmUs() {
    return estado().etapaEmUs;
}
const std::optional<EtapaAnterior>& VigiaDeTravamento::anterior() {
    return estado().anterior;
}

void VigiaDeTravamento::reiniciarParaTeste() {
    estado() = Estado{};
}

void VigiaDeTravamento::_marcar(const QString& etapa) {
    Estado& e = estado();
    const qint64 agora = cronometroUs();
    if (e.etapaEmUs && agora >= *e.etapaEmUs) {
        // Moving the old text keeps this free of allocations.
        e.anterior = EtapaAnterior{std::move(e.etapa), (agora - *e.etapaEmUs) / 1000};
    } else {
        e.anterior.reset();
    }
    e.etapa = etapa;
    e.etapaEmUs = agora;
}
