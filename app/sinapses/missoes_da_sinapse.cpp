#include "sinapses/missoes_da_sinapse.h"

#include "core/mcp/automacoes.h"

namespace MissoesDaSinapse {

QCoro::Task<QString> instrucao(Automacao automacao) {
    const Json* texto = json::campo(automacao.dados, "instrucao");
    co_return texto && texto->is_string() ? json::qs(*texto) : QString();
}

} // namespace MissoesDaSinapse
