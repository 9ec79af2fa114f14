/*
 * Makes the shared object on first use; a reset destroys it, so the next use starts with unset
 * functions.
 */
#include "ui/base/servicos_das_midias.h"

#include <memory>

namespace {
std::unique_ptr<ServicosDasMidias> g_servicos;
} // namespace

ServicosDasMidias& ServicosDasMidias::instance() {
    if (!g_servicos) g_servicos = std::make_unique<ServicosDasMidias>();
    return *g_servicos;
}

void ServicosDasMidias::reiniciarParaTeste() {
    g_servicos.reset();
}
