#pragma once

// The companions' missions: what a routine run asks of them. So far only the instruction
// of a run; the missions themselves (logbook, goals, closing) are still missing, so every
// automation counts as a plain routine.

#include <QCoro/QCoroTask>
#include <QString>

struct Automacao;

namespace MissoesDaSinapse {

// The instruction a run of the automation hands to its worker: its "instrucao".
QCoro::Task<QString> instrucao(Automacao automacao);

} // namespace MissoesDaSinapse
