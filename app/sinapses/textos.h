#pragma once

// The companion panel's short time and schedule texts, translated before their numbers are
// filled in. `agoraMs` comes from the clock (`relogio`), so tests move it.

#include "sinapses/zerudad.h"

#include <QString>
#include <QStringList>

namespace textos {

// The week's days from Sunday (0) to Saturday (6), untranslated.
const QStringList& diasDaSemana();

// "agora", "há {n} min", "há {n} h", "há {n} dias" for a moment in whole seconds since the
// epoch; 0, a negative value or a moment in the future reads "agora".
QString haQuanto(qint64 segundos);
// "Ativa há {n} min" (1..59), "Ativa há {n} h", "Ativa há 1 dia", "Ativa há {n} dias".
QString ativaHa(qint64 desdeSegundos);
// "Toda hora", "A cada {n} min|h", "Toda {dia} às {hora}", "Uma vez às {hora}",
// "Todo dia às {hora}" from the routine's "quando".
QString quandoDaRotina(const RotinaDaSinapse& rotina);

} // namespace textos
