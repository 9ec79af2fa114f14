#pragma once

// The secret redactor: texts that may carry secrets (provider error bodies, tool
// outputs, diagnostics) pass through here before people or logs see them. So far the
// redaction of a text and of outgoing messages; the diagnostic sanitiser (e-mail
// addresses, phone numbers, home folders) is still missing.

#include "llm/transport_tipos.h"

#include <QList>
#include <QString>
#include <optional>

namespace RedatorDeSegredos {

inline constexpr char16_t kMarca[] = u"[SEGREDO REDIGIDO PELO LUMORA]";

// Private-key blocks, bearer tokens and tokens with a known prefix become kMarca.
QString redigir(const QString& texto);
// The outgoing history with every text redacted (contents, public texts, tool results).
QList<OutMessage> mensagens(const QList<OutMessage>& historico);

} // namespace RedatorDeSegredos

namespace seguranca_coding {

// A warning when the command searches or lists (find, grep, rg, ag, du, ls, fd) from a root
// folder of the disk; none otherwise.
std::optional<QString> varreduraDoDiscoInteiro(const QString& comando);

} // namespace seguranca_coding
