// The root's MCP registry and its servers' states, made here on the root's host
// (objetos_da_raiz.h), so the MCP wing does not reach into another wing for the settings store,
// the permission doors, a conversation's servers or the account's sync.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/mcp/estado_mcp.h"

#include <memory>

QCoro::Task<std::optional<QSet<QString>>> ObjetosDaRaiz::escopoDaConversa(QString conversaId) {
    auto escopo = AppState::instance().escopoMcpDaConversa(std::move(conversaId));
    co_return co_await std::move(escopo);
}

void ObjetosDaRaiz::mcpsEnfileirados() {
    AppState::instance().sincronia().mcpsEnfileirados();
}

namespace {
// The registry and its servers' states, made and let go of together: a connection still under
// way reaches the states it started with.
struct McpDaRaiz {
    EstadosMcp estados;
    Mcp mcp{objetosDaRaiz(), estados};
};

// Never destroyed, nor the ones a test's remake replaces: a connection, a listing or a call may
// still resume on its registry while the process ends. The one let go of tells no one anything
// more and lets go of its channels and its re-read.
ParteFeitaNoUso<McpDaRaiz>& mcpDaRaiz() {
    static auto* const parte = new ParteFeitaNoUso<McpDaRaiz>(
        [] { return std::make_unique<McpDaRaiz>(); },
        [](McpDaRaiz& antigo) {
            desligarAposentada(antigo.mcp);
            desligarAposentada(antigo.estados);
            antigo.mcp.pararTudo();
        },
        RefeitaPor::soPorTeste);
    return *parte;
}
} // namespace

Mcp& AppState::mcp() {
    return (*mcpDaRaiz()).mcp;
}

EstadosMcp& AppState::estadosMcp() {
    return (*mcpDaRaiz()).estados;
}

// The plugin catalogue made on the old registry goes with it (objetos_dos_plugins.cpp).
void partes_da_raiz::refazerMcp() {
    mcpDaRaiz().refazer();
    refazerPluginsLumora();
}

QCoro::Task<std::optional<QSet<QString>>> AppState::escopoMcpDaConversa(QString conversaId) {
    if (!_escopoMcpLigado) co_return std::nullopt;
    auto escopo = ajustes().escopoMcpDaConversa(std::move(conversaId));
    co_return co_await std::move(escopo);
}
