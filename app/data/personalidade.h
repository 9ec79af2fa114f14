#pragma once

// The person's chosen tone as a style instruction added to every turn's system text.

#include <QString>

enum class TomPersonalidade { amigavel, profissional, direta, fria, personalizada };

namespace personalidade {

// The tone with exactly that name; `amigavel` for any other text.
TomPersonalidade tomPersonalidadeDe(const QString& nome);
// The tone's text (for `personalizada`, the person's text, else the house text),
// followed by the note that the style never overrides facts, rules or format.
QString promptDaPersonalidade(TomPersonalidade tom, const QString& textoPersonalizado);
// The current instruction text with one more "- " bullet; an empty instruction or
// one already in the text leaves the (trimmed) text as it was.
QString acrescentarInstrucao(const QString& atual, const QString& instrucao);

} // namespace personalidade
