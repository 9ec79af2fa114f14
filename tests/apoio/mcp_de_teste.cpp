#include "apoio/mcp_de_teste.h"

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "data/store.h"

#include <memory>
#include <vector>

namespace apoio {

namespace {

std::unique_ptr<McpDeTeste>& atual() {
    static std::unique_ptr<McpDeTeste> m;
    return m;
}

} // namespace

Store& AnfitriaoDoMcpDeTeste::store() {
    return servicos::store();
}

Permissoes& AnfitriaoDoMcpDeTeste::permissoes() {
    return servicos::permissoes();
}

QCoro::Task<std::optional<QSet<QString>>> AnfitriaoDoMcpDeTeste::escopoDaConversa(QString conversaId) {
    if (!escopo) co_return std::nullopt;
    auto consulta = escopo(std::move(conversaId));
    co_return co_await std::move(consulta);
}

McpDeTeste& mcpDeTeste() {
    if (!atual()) reiniciarMcpDeTeste();
    return *atual();
}

void reiniciarMcpDeTeste() {
    // A connection or a listing a case left under way may still resume after it, inside the
    // registry that started it: the one replaced lets go of its channels and is kept until the
    // process ends.
    static std::vector<std::unique_ptr<McpDeTeste>> substituidos;
    if (atual()) {
        atual()->mcp.pararTudo();
        substituidos.push_back(std::move(atual()));
    }
    atual() = std::make_unique<McpDeTeste>();
}

} // namespace apoio
