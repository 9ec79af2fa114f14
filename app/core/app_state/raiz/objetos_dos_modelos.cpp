// The root's account memory service and agent profiles, each made here on the root's host
// (objetos_da_raiz.h), so the models' wing does not reach into another wing for the process
// objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"

#include <memory>

// Each is made on first use (as before) and kept for the whole process; a test may make the
// profiles again.

Cerebro& servicos::cerebro() {
    static Cerebro cerebro(objetosDaRaiz());
    return cerebro;
}

namespace {
ParteFeitaNoUso<PerfisAgente>& perfisDaRaiz() {
    static ParteFeitaNoUso<PerfisAgente> perfis(
        [&raiz = objetosDaRaiz()] { return std::make_unique<PerfisAgente>(raiz); }, {},
        RefeitaPor::soPorTeste);
    return perfis;
}
} // namespace

PerfisAgente& servicos::perfisAgente() {
    return *perfisDaRaiz();
}

void refazerPerfisAgenteDaRaiz() {
    perfisDaRaiz().refazer();
}
