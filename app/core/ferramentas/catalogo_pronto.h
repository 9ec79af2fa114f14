#pragma once

// The tool catalogue read ahead of its first use, on a worker.

#include <QCoro/QCoroTask>

namespace ferramentas {

// Reads the catalogue on a worker when it was not read yet, so a turn's first request does
// not read it on the interface thread; completes once `catalogo()` answers at once.
QCoro::Task<> prepararCatalogo();

} // namespace ferramentas
