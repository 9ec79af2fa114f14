#pragma once

// The secret redactor, the one of the program: texts that may carry secrets (provider error
// bodies, tool outputs, diagnostics, log lines, notices, the permission history, task files,
// journals, project memory) pass through here before people, logs, files or models see them.
// Three levels: secrets only; secrets and personal data (diagnostics); every text of a JSON value.

#include "core/base/json.h"

#include <QString>
#include <QStringView>

namespace RedatorDeSegredos {

// Stored texts hold it: never changed.
inline constexpr char16_t kMarca[] = u"[SEGREDO REDIGIDO PELO LUMORA]";

// Key blocks, authorisation credentials, tokens of known shapes, JSON Web Tokens,
// secret-named assignments and YAML blocks, and passwords inside URLs become kMarca.
// Idempotent; linear in the text's length.
QString redigir(const QString& texto);
// Whether redigir would change the text: it still carries a secret (a value that is already
// the mark is none).
bool temSegredo(const QString& texto);
// Whether a key (a JSON member's, an event detail's, a form field's) names a secret: one of
// its runs of name characters holds a secret's name ("api_key", "token", "password",
// "DEPLOY_TOKEN", "dbPassword"), as the assignment rule of redigir reads names.
bool chaveDeSegredo(QStringView chave);
// Whether a query parameter of an address names a secret: "key" and "auth" as redigir reads
// them, or a name chaveDeSegredo takes.
bool parametroDeSegredo(QStringView nome);
// A copy of the value with redigir applied to every text inside it and the mark in place of
// every text or number under a key that names a secret; its keys stay.
Json jsonRedigido(const Json& valor);
// redigir, then e-mail addresses, phone-like digit runs and the user's home folder.
QString sanitizarDiagnostico(const QString& texto);
// jsonRedigido with sanitizarDiagnostico for every text.
Json jsonSeguro(const Json& valor);
// The rules of an agent found in another tool's files, before they are stored, shown or made a
// system prompt: private key blocks, secret-named assignments (the rest of the line), passwords
// in addresses, bearer tokens and tokens of known shapes become "[SEGREDO OCULTADO]"; every
// lower-case http(s) address loses its user, query and fragment ("?#" ends it), and one that
// does not parse becomes "[URL OCULTADA]". These marks are the found agents' own and fixed.
QString redigirRegras(const QString& texto);
// jsonSeguro of the map as JSON indented by two spaces.
QString codificarDiagnostico(const Json& mapa);

} // namespace RedatorDeSegredos
