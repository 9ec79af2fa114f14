#pragma once

// Work nobody waits for. The task runs on; whatever it throws is caught and written
// as one tag line, so an exception never escapes a detached task.

#include <QCoro/QCoroTask>
#include <QString>

namespace assincrono {

// `tag` is the bracketed prefix, e.g. "[banco] backup falhou: ".
void soltar(QCoro::Task<> tarefa, const QString& tag);

} // namespace assincrono
