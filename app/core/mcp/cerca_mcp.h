#pragma once

// The address fence of MCP servers: which addresses a server may be added at (https, or
// plain http without a token, or to this machine), and the warning about plain-http ones.
// Pure rules; no name lookup.

#include <QString>
#include <optional>

namespace CercaMcp {

// A refusal text, or none when the address is acceptable (credentials inside it count as a
// token).
std::optional<QString> recusa(const QString& endereco, bool temToken);
// A warning for a plain-http address of another machine, or none.
std::optional<QString> aviso(const QString& endereco);
// "localhost", "127.0.0.1", "::1" or "[::1]", in any case; nothing else counts.
bool ehDaPropriaMaquina(const QString& host);
// Both addresses have the same scheme, host and port (a missing port is the scheme's own): a
// token saved for one is only ever sent to the other then.
bool mesmaOrigem(const QString& a, const QString& b);

} // namespace CercaMcp
