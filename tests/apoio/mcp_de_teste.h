#pragma once

// An MCP registry of the tests' own, built as the root builds the program's: on a host that
// answers with the process's store and permission doors of the moment, with a set of states of
// its own. The servers a conversation may use are the test's to put (none by default: a tool
// call goes unchecked, a resource or prompt tool is refused), and the host counts the account
// queue's notices instead of starting a sync.

#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace apoio {

class AnfitriaoDoMcpDeTeste final : public AnfitriaoDoMcp {
public:
    Store& store() override;
    Permissoes& permissoes() override;
    QCoro::Task<std::optional<QSet<QString>>> escopoDaConversa(QString conversaId) override;
    void mcpsEnfileirados() override { ++enfileirados; }

    std::function<QCoro::Task<std::optional<QSet<QString>>>(QString conversaId)> escopo;
    int enfileirados = 0;
};

struct McpDeTeste {
    AnfitriaoDoMcpDeTeste anfitriao;
    EstadosMcp estados;
    Mcp mcp{anfitriao, estados};
};

// The current one, made on first use; the test executor's bodies reach this registry.
McpDeTeste& mcpDeTeste();
// Replaces it with a new one (no channel, record, state or scope); the old one lets go of its
// channels and its re-read, and is kept, not destroyed.
void reiniciarMcpDeTeste();

} // namespace apoio
