#pragma once

// The companions' routines on this computer. So far the recovery after a restart: a run whose
// end was missed is finished, and a run a restart cut short is taken up again.

#include <QCoro/QCoroTask>

struct Zerudad;

namespace RotinasNoPc {

// For each automation of the companion whose mission may still run: a task that ended while
// nobody listened is finished (logbook, report, scheduler); a stopped worker of the
// companion's conversation whose worker conversation is "interrompida" is resumed and its
// automation runs again. A resume that does not take puts everything back and fails with
// "sinapse_recovery_pending" (a failure of the resume itself is passed on). A paused
// companion is left alone.
QCoro::Task<> recuperar(Zerudad sinapse);

} // namespace RotinasNoPc
