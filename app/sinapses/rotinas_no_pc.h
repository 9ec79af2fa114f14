#pragma once

// The companions' routines on this computer: each routine that runs here ("pc", for no device
// or for this one) mirrored as one scheduler automation "sinapse:<companion>:<routine>", its
// first run time, and the recovery after a restart (a run whose end was missed is finished, a
// run a restart cut short is taken up again).

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

class Automacoes;
class SinapsesEstado;
struct RotinaDaSinapse;
struct Zerudad;

namespace RotinasNoPc {

// The first run of a routine: the server's `proxima` when given, else from "freq", "hora"
// and "dia_semana" in local time.
QDateTime proxima(const RotinaDaSinapse& rotina);
// 60, or for "intervalo" its "minutos" (120 when missing) held to 15..10080.
qint64 intervalo(const RotinaDaSinapse& rotina);

// Brings the companion's automations in step with its routines: deletes those of routines
// no longer local, creates the missing ones in the companion's conversation, updates a
// changed one that is not running, and switches each on or off (routine on, mission still
// open, companion not paused, a once-only one not run yet). `anteriores` are the routines
// before the change (none for a companion new here): a changed schedule moves the next run.
// A routine the account brings runs only once the person confirmed it here (new, or with
// another instruction); `daqui` holds the routines this computer itself just sent (routine id
// to instruction), which need no confirmation.
// (No default arguments and named values at the call: see core/base/gcc12.h.)
QCoro::Task<> sincronizar(SinapsesEstado& estado, Zerudad sinapse,
                          std::optional<QList<RotinaDaSinapse>> anteriores, QHash<QString, QString> daqui);

// For each automation of the companion whose mission may still run: a task that ended while
// nobody listened is finished (logbook, report, scheduler); a stopped worker of the
// companion's conversation whose worker conversation is "interrompida" is resumed and its
// automation runs again. A resume that does not take puts everything back and fails with
// "sinapse_recovery_pending" (a failure of the resume itself is passed on). A paused
// companion is left alone.
QCoro::Task<> recuperar(SinapsesEstado& estado, Zerudad sinapse);

// Deletes, one after another, every automation of the companion on this computer.
QCoro::Task<> remover(Automacoes& agendador, QString sinapseId);

} // namespace RotinasNoPc
