#pragma once

// The texts of the inbox's archive view and bulk actions over website-chat conversations:
// a table of their own, in English and Japanese, instead of the app-wide translator.

#include <QString>

namespace arquivo_site_textos {

// The translation of the Portuguese `texto` for the language code "en" or "ja" (compared
// exactly: "EN" or "en-US" are not English); any other code, or a text outside the table,
// gives `texto` unchanged.
QString textoArquivoSite(const QString& texto, const QString& codigo);

} // namespace arquivo_site_textos
