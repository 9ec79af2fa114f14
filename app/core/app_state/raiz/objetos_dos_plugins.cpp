// The root's plugin catalogue, made here on the root's MCP registry, so the plugins' wing
// does not reach into the MCP wing for it.

#include "core/app_state/app_state.h"
#include "core/plugins_lumora/plugins_lumora.h"

CatalogoPluginsLumora& AppState::pluginsLumora() {
    if (!_pluginsLumora) _pluginsLumora = new CatalogoPluginsLumora(mcp());
    return *_pluginsLumora;
}
