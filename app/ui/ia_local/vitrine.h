#pragma once

// Small pure rules the local AI screens share: shortened counts for the catalogue and the size
// classes of the catalogue's size filter (a model's family and initials are ia_local/logos').

#include <QString>
#include <QtGlobal>

namespace vitrine {

// 12,345 → "12,3 mil" (pt), "12.3k" (en), "1.2万" (ja). A count that would round up to a
// thousand of its unit is written in the next unit (999,999 → "1 mi", never "1000 mil").
QString numeroCurto(qint64 n, const QString& idioma);

enum class UsoNoCatalogo { todos, cabem, leves, codigo, raciocinio };
enum class TamanhoNoCatalogo { qualquer, pequeno, medio, grande };
// Below 3 GiB small, from 3 to below 8 GiB medium, from 8 GiB large.
bool passaNoTamanho(qint64 bytes, TamanhoNoCatalogo tamanho);

} // namespace vitrine
