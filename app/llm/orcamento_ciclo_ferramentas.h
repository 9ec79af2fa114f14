#pragma once

// The tool-round budget of a turn. For now only the test that recognises its
// time-limit failure texts.

#include <QString>

namespace orcamento_ciclo_ferramentas {

// "fallback_ferramentas_esgotadas" or "verificacao_pendente", then ": o ciclo de
// ferramentas ", then the safe-time limit or the no-room-for-another-round sentence.
bool ehLimiteDeTempoDoCiclo(const QString& texto);

} // namespace orcamento_ciclo_ferramentas
