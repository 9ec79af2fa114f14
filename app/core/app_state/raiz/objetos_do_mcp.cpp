// The root's MCP registry and its servers' states, made here on the root's host
// (objetos_da_raiz.h), so the MCP wing does not reach into another wing for the settings store,
// the permission doors, a conversation's servers or the account's sync.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/mcp/estado_mcp.h"

QCoro::Task<std::optional<QSet<QString>>> ObjetosDaRaiz::escopoDaConversa(QString conversaId) {
    auto escopo = AppState::instance().escopoMcpDaConversa(std::move(conversaId));
    co_return co_await std::move(escopo);
}

void ObjetosDaRaiz::mcpsEnfileirados() {
    AppState::instance().sincronia().mcpsEnfileirados();
}

Mcp& AppState::mcp() {
    if (!_mcp) _mcp = new Mcp(objetosDaRaiz(), estadosMcp());
    return *_mcp;
}

EstadosMcp& AppState::estadosMcp() {
    if (!_estadosMcp) _estadosMcp = new EstadosMcp;
    return *_estadosMcp;
}

QCoro::Task<std::optional<QSet<QString>>> AppState::escopoMcpDaConversa(QString conversaId) {
    if (!_escopoMcpLigado) co_return std::nullopt;
    auto escopo = ajustes().escopoMcpDaConversa(std::move(conversaId));
    co_return co_await std::move(escopo);
}

void AppState::_reiniciarMcp() {
    if (_mcp) _mcp->reiniciarParaTeste();
    _escopoMcpLigado = false;
}
