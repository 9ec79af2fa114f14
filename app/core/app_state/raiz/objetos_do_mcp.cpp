// The root's MCP registry, made here on the root's host (objetos_da_raiz.h), so the MCP wing
// does not reach into another wing for the settings store or the permission doors.

#include "core/app_state/raiz/objetos_da_raiz.h"

// Made on first use (as before) and kept for the whole process. Transitional: the wings that
// still ask for it by name reach it here until each is handed the root's.
Mcp& Mcp::instance() {
    static Mcp mcp(objetosDaRaiz());
    return mcp;
}
