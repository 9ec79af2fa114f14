/*
 * Keeps a pointer to the accessor function rather than to the object, so each atuais() call asks
 * it again, and gives null until instalar() has run.
 */
#include "core/diagnostico/diagnosticos_do_processo.h"

#include "core/diagnostico/pulso_isolado.h"

namespace {

diagnosticos::Fonte g_fonte = nullptr;

} // namespace

void DiagnosticosDoProcesso::parar() {
    vigia.tick.reset();
    vigia.relatoPendente.reset();
    vigia.ativo = false;
    if (vigia.pulso) vigia.pulso->parar();
}

namespace diagnosticos {

void instalar(Fonte fonte) {
    g_fonte = fonte;
}

DiagnosticosDoProcesso* atuais() {
    return g_fonte ? &g_fonte() : nullptr;
}

} // namespace diagnosticos
