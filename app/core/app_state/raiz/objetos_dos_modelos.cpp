// The root's account memory service and agent profiles, each made here on the root's host
// (objetos_da_raiz.h), so the models' wing does not reach into another wing for the process
// objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"

// Each is made on first use (as before) and kept for the whole process. Transitional: the
// callers that still ask for the profiles by name reach them here until each is handed the
// root's.

Cerebro& servicos::cerebro() {
    static Cerebro cerebro(objetosDaRaiz());
    return cerebro;
}

PerfisAgente& PerfisAgente::instance() {
    static PerfisAgente perfis(objetosDaRaiz());
    return perfis;
}
