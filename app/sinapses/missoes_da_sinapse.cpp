#include "sinapses/missoes_da_sinapse.h"

#include "core/automacoes/automacoes.h"

namespace MissoesDaSinapse {

QCoro::Task<QString> instrucao(Automacao automacao) {
    co_return automacao.instrucao;
}

} // namespace MissoesDaSinapse
