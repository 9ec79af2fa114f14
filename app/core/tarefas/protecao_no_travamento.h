#pragma once

// What the freeze watch does about a long freeze of the interface: the tasks' protection of
// the computer (Tarefas::protegerPcPorTravamento). The watch sits below the tasks and calls
// through its hook; this installs the tasks' answer.

namespace protecao_no_travamento {

// Sets VigiaDeTravamento::definirProtecao to the tasks' protection. Called once at start.
void ligar();

} // namespace protecao_no_travamento
