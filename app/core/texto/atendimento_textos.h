#pragma once

// Texts of the customer-service screens in the person's language: one table from the
// Portuguese text to its English and Japanese (Spanish shows the Portuguese text), and the
// sentence shown for a failed customer-service request.

#include <QString>
#include <optional>

namespace atendimento_textos {

// The English or Japanese entry for "en" or "ja"; else (or without an entry) the text.
QString textoAtendimento(const QString& portugues, const QString& idioma);
// The sentence for a failure with this HTTP status (none: no answer, a refusal here, an
// account change) and error kind, through the table.
QString textoErroAtendimento(std::optional<int> status, const QString& tipo, const QString& idioma);

} // namespace atendimento_textos
