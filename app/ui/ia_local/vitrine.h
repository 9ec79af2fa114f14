#pragma once

// Small pure rules the local AI screens share: shortened counts for the catalogue, the model
// family of a file or repository name, the initials that stand in for a missing logo and the
// size classes of the catalogue's size filter.

#include <QString>
#include <QtGlobal>

namespace vitrine {

// 12,345 → "12,3 mil" (pt), "12.3k" (en), "1.2万" (ja). A count that would round up to a
// thousand of its unit is written in the next unit (999,999 → "1 mi", never "1000 mil").
QString numeroCurto(qint64 n, const QString& idioma);
// "DeepSeek", "Qwen", "Gemma", "Mistral", "Phi", "Granite", "Llama", or "".
QString familiaPeloNome(const QString& nome);
// One or two upper-case letters, or "?" for an empty name.
QString iniciais(const QString& nome);

enum class UsoNoCatalogo { todos, cabem, leves, codigo, raciocinio };
enum class TamanhoNoCatalogo { qualquer, pequeno, medio, grande };
// Below 3 GiB small, from 3 to below 8 GiB medium, from 8 GiB large.
bool passaNoTamanho(qint64 bytes, TamanhoNoCatalogo tamanho);

} // namespace vitrine
