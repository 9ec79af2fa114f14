#pragma once

// Texts of the customer-service side in the person's language. So far only the lookup;
// the table holds no entries yet, so every text comes back unchanged.

#include <QString>

namespace atendimento_textos {

// The English or Japanese entry for "en" or "ja"; else (or without an entry) the text.
QString textoAtendimento(const QString& portugues, const QString& idioma);

} // namespace atendimento_textos
