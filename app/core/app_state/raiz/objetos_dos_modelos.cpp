// The root's account memory service and agent profiles, each made here on the root's host
// (objetos_da_raiz.h), so the models' wing does not reach into another wing for the process
// objects it works with.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"

#include <memory>
#include <vector>

// Each is made on first use (as before) and kept for the whole process; a test may make the
// profiles again.

Cerebro& servicos::cerebro() {
    static Cerebro cerebro(objetosDaRaiz());
    return cerebro;
}

namespace {
std::unique_ptr<PerfisAgente>& perfisAtuais() {
    static std::unique_ptr<PerfisAgente> perfis;
    return perfis;
}
} // namespace

PerfisAgente& servicos::perfisAgente() {
    std::unique_ptr<PerfisAgente>& perfis = perfisAtuais();
    if (!perfis) perfis = std::make_unique<PerfisAgente>(objetosDaRaiz());
    return *perfis;
}

void refazerPerfisAgenteDaRaiz() {
    static std::vector<std::unique_ptr<PerfisAgente>> antigos;
    if (std::unique_ptr<PerfisAgente>& perfis = perfisAtuais()) antigos.push_back(std::move(perfis));
}
