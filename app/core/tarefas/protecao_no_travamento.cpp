/*
 * Hands the freeze watch a callback that asks `tarefas` for the registry at each freeze, not when
 * it is installed.
 */
#include "core/tarefas/protecao_no_travamento.h"

#include "core/diagnostico/vigia_de_travamento.h"
#include "core/tarefas/tarefas.h"

namespace protecao_no_travamento {

void ligar(std::function<Tarefas&()> tarefas) {
    VigiaDeTravamento::definirProtecao(
        [tarefas = std::move(tarefas)] { return tarefas().protegerPcPorTravamento(); });
}

} // namespace protecao_no_travamento
