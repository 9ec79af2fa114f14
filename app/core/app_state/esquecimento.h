#pragma once

// Forgetting memories beside the central state: one memory (on the account server first
// when it was ever stored there, then here) or every memory of the local owner, one at a
// time, where a memory the server or the database refused stays, marked "error".
//
// Not yet: besides the memories page, nothing calls it (no memories screen in the navigation
// shell).

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace esquecimento {

// The memories page's text when some could not be deleted on the account.
QString erroAoEsquecerTudo();

// A failure of the server deletion reaches the caller and keeps the memory here.
QCoro::Task<> esquecerMemoria(Memoria memoria);
// Failures of single memories are absorbed (sync state "error" and the page's text).
QCoro::Task<> esquecerTudo();

} // namespace esquecimento
