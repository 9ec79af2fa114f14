#pragma once

// The deterministic completion audit of a Code turn. So far only what the turn's
// admission asks of it: whether a request is a plain question, and the new execution
// record of a request that asks for an action.

#include "core/execucao_tarefa.h"

#include <QString>
#include <optional>

namespace ConclusaoDeterministica {

// After trimming and collapsing white space: false for an empty text; true when it
// holds "?".
bool ehConsulta(const QString& pedido);

// A new record (stage "analisando") only for a Code request outside ZU mode that is
// not a plain question; none otherwise.
std::optional<ExecucaoDaTarefa> iniciar(qint64 agora, bool zu, bool codigo, const QString& pedido);

} // namespace ConclusaoDeterministica
