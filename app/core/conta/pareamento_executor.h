#pragma once

// The executor pairing a link asks for: this device accepts, on the account server, to
// run the tools of a conversation driven from the web panel.

#include <QCoro/QCoroTask>
#include <QString>

namespace pareamento_executor {

// True when the server answered that the pairing is accepted for this device. Without a
// signed-in account, or on any failure (logged), false.
QCoro::Task<bool> aceitarPareamentoExecutor(QString conversaId, QString pareamentoId, QString segredo);

} // namespace pareamento_executor
