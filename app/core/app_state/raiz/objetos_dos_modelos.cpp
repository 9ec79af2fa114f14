// The root's account memory service and agent profiles, each made here on the root's host
// (objetos_da_raiz.h), so the models' wing does not reach into another wing for the process
// objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"

// Each is made on first use (as before) and kept for the whole process.

Cerebro& servicos::cerebro() {
    static Cerebro cerebro(objetosDaRaiz());
    return cerebro;
}

PerfisAgente& servicos::perfisAgente() {
    static PerfisAgente perfis(objetosDaRaiz());
    return perfis;
}
