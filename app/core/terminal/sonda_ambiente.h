#pragma once

// The two probes behind `Ambiente`: each program of the catalogue asked for its version
// on this computer, or one shell loop over an SSH connection.

#include "core/terminal/ambiente.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>

namespace sonda_ambiente {

// All six programs at once, each through the shell with "--version" and its own 6 s
// limit; a program that is missing, fails or hangs gives an empty version. They are started
// and waited for on threads of the probe's own, never on the calling thread.
QCoro::Task<QList<Achado>> local();

// The catalogue loop over the client, within 20 s; throws when it cannot run or ends late.
QCoro::Task<QList<Achado>> remota(std::shared_ptr<ClienteSsh> cliente);

} // namespace sonda_ambiente
