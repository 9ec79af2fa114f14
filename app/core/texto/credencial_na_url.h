#pragma once

// Credentials typed into an address ("https://ana:senha@host/…", "…?key=…", "…?token=…"): the
// address is kept without them where settings are stored, and the whole address, with them, in
// the vault; the stored address and the vault's are joined again where the address is used.

#include <QString>
#include <optional>

namespace credencial_na_url {

// The address without the user and password before its host and without the query parameters
// named for a secret (the redactor's names: "key", "token", "api_key", …); the text as it came
// when it carries none, or is no address with a host.
QString semCredencial(const QString& url);
// Whether the address carries such a credential.
bool temCredencial(const QString& url);
// The address to use: `completa` (kept in the vault) while it is `endereco` with its
// credentials, else `endereco` (the vault's belongs to an address changed since).
QString comCredencial(const QString& endereco, const std::optional<QString>& completa);

} // namespace credencial_na_url
