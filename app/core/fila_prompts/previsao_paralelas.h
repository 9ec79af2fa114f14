#pragma once

// How long a parallel task waiting in the queue will still wait: the slots free up as the
// running workers end, each taken in turn by the waiting tasks ahead for about the usual
// duration of a parallel task on this computer.

#include <QList>
#include <optional>

namespace previsao_paralelas {

// `finalizadas`: durations (ms) of finished parallel tasks; `decorridos`: elapsed times (ms)
// of the running agent tasks; `posicao`: the task's 0-based place in the queue; `vagas`: the
// slots. None for a negative place, no slot, or fewer than 3 finished tasks to learn from.
std::optional<qint64> preverEsperaParalela(const QList<qint64>& finalizadas, const QList<qint64>& decorridos,
                                           int posicao, int vagas);

} // namespace previsao_paralelas
