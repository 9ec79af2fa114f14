#pragma once

// The secret redactor: texts that may carry secrets (provider error bodies, tool
// outputs, diagnostics) pass through here before people, logs or models see them. Three
// levels: secrets only; secrets and personal data (diagnostics); every text of a JSON value.

#include "core/base/json.h"
#include "llm/transport_tipos.h"

#include <QList>
#include <QString>
#include <optional>

namespace RedatorDeSegredos {

inline constexpr char16_t kMarca[] = u"[SEGREDO REDIGIDO PELO LUMORA]";

// Key blocks, authorisation credentials, tokens of known shapes, JSON Web Tokens,
// secret-named assignments and YAML blocks, and passwords inside URLs become kMarca.
// Idempotent; linear in the text's length.
QString redigir(const QString& texto);
// redigir, then e-mail addresses, phone-like digit runs and the user's home folder.
QString sanitizarDiagnostico(const QString& texto);
// sanitizarDiagnostico applied to every text inside the value (its keys stay).
Json jsonSeguro(const Json& valor);
// jsonSeguro of the map as JSON indented by two spaces.
QString codificarDiagnostico(const Json& mapa);
// The outgoing history as copies: contents, public texts, tool arguments and results
// redacted; tool results carry no media.
QList<OutMessage> mensagens(const QList<OutMessage>& historico);

} // namespace RedatorDeSegredos

namespace seguranca_coding {

// A warning when the command searches or lists (find, grep, rg, ag, du, ls, fd) from a root
// folder of the disk; none otherwise.
std::optional<QString> varreduraDoDiscoInteiro(const QString& comando);

} // namespace seguranca_coding
