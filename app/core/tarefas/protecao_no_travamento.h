#pragma once

// What the freeze watch does about a long freeze of the interface: the tasks' protection of
// the computer (Tarefas::protegerPcPorTravamento). The watch sits below the tasks and calls
// through its hook; this installs the tasks' answer.

#include <functional>

class Tarefas;

namespace protecao_no_travamento {

// Sets VigiaDeTravamento::definirProtecao to the protection of the registry `tarefas` answers
// at each freeze. Called once at start.
void ligar(std::function<Tarefas&()> tarefas);

} // namespace protecao_no_travamento
