#pragma once

// The secret redactor: texts that may carry secrets (provider error bodies, tool
// outputs, diagnostics) pass through here before people or logs see them. So far only
// the redaction of a text; the redaction of outgoing messages and the diagnostic
// sanitiser (e-mail addresses, phone numbers, home folders) are still missing.

#include <QString>

namespace RedatorDeSegredos {

inline constexpr char16_t kMarca[] = u"[SEGREDO REDIGIDO PELO LUMORA]";

// Private-key blocks, bearer tokens and tokens with a known prefix become kMarca.
QString redigir(const QString& texto);

} // namespace RedatorDeSegredos
