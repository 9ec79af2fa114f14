#include "core/base/atividade.h"

namespace {

struct Estado {
    atividade::Cronometro cronometro = nullptr;
    QString etapa;
    std::optional<qint64> etapaEmUs;
    std::optional<EtapaAnterior> anterior;
};

Estado& estado() {
    static Estado e;
    return e;
}

} // namespace

namespace atividade {

void marcar(const QString& etapa) {
    Estado& e = estado();
    const qint64 agora = e.cronometro ? e.cronometro() : 0;
    if (e.etapaEmUs && agora >= *e.etapaEmUs) {
        // Moving the old text keeps this free of allocations.
        e.anterior = EtapaAnterior{std::move(e.etapa), (agora - *e.etapaEmUs) / 1000};
    } else {
        e.anterior.reset();
    }
    e.etapa = etapa;
    e.etapaEmUs = agora;
}

const QString& etapa() {
    return estado().etapa;
}

std::optional<qint64> etapaEmUs() {
    return estado().etapaEmUs;
}

const std::optional<EtapaAnterior>& anterior() {
    return estado().anterior;
}

void definirCronometro(Cronometro cronometro) {
    estado().cronometro = cronometro;
}

void reiniciarParaTeste() {
    Estado& e = estado();
    e.etapa.clear();
    e.etapaEmUs.reset();
    e.anterior.reset();
}

} // namespace atividade
