#include "core/tarefas/protecao_no_travamento.h"

#include "core/diagnostico/vigia_de_travamento.h"
#include "core/tarefas/tarefas.h"

namespace protecao_no_travamento {

void ligar() {
    VigiaDeTravamento::definirProtecao([] { return Tarefas::instance().protegerPcPorTravamento(); });
}

} // namespace protecao_no_travamento
