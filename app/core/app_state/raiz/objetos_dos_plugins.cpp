// The root's plugin catalogue, made here on the root's MCP registry, so the plugins' wing
// does not reach into the MCP wing for it, and the plugin store client the screens browse.

#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugins_lumora/plugins_lumora.h"

CatalogoPluginsLumora& AppState::pluginsLumora() {
    if (!_pluginsLumora) _pluginsLumora = new CatalogoPluginsLumora(mcp());
    return *_pluginsLumora;
}

// Made on first use and kept to static destruction, as before; it keeps nothing between calls.
LojaPlugins& servicos::lojaPlugins() {
    static LojaPlugins loja;
    return loja;
}
