// The root's plugin catalogue, made here on the root's MCP registry, so the plugins' wing
// does not reach into the MCP wing for it, and the plugin store client the screens browse.

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugins_lumora/plugins_lumora.h"

#include <memory>

namespace {
// Never destroyed, nor the ones a test's remake replaces, as before: a plugin's install may still
// resume on its catalogue while the process ends.
ParteFeitaNoUso<CatalogoPluginsLumora>& pluginsDaRaiz() {
    static auto* const parte = new ParteFeitaNoUso<CatalogoPluginsLumora>(
        [] { return std::make_unique<CatalogoPluginsLumora>(AppState::instance().mcp()); },
        desligarAposentada<CatalogoPluginsLumora>, RefeitaPor::soPorTeste);
    return *parte;
}
} // namespace

CatalogoPluginsLumora& AppState::pluginsLumora() {
    return *pluginsDaRaiz();
}

void partes_da_raiz::refazerPluginsLumora() {
    pluginsDaRaiz().refazer();
}

// Made on first use and kept to static destruction, as before; it keeps nothing between calls.
LojaPlugins& servicos::lojaPlugins() {
    static LojaPlugins loja;
    return loja;
}
