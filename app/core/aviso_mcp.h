#pragma once

// An MCP server suggested for a conversation (a notice a connection sent), as the
// account server delivers it under "aviso_mcp" and as it is stored per conversation.

#include "core/json.h"

#include <QString>
#include <optional>

struct AvisoMcp {
    QString url;
    QString conexao;
    QString nome;

    // None unless the value is an object whose "url" normalises to a usable address;
    // each field is the trimmed text form of its key.
    static std::optional<AvisoMcp> fromJson(const Json& valor);
    // Always "url"; "conexao" and "nome" only when not empty.
    Json toJson() const;

    bool operator==(const AvisoMcp&) const = default;
};

namespace aviso_mcp {

// "https://" + lower-cased host + (":" + port unless 443) + the path without trailing
// slashes (or "/"); empty for anything but https, a missing host or user information.
QString normalizarUrlDeMcp(const QString& endereco);

} // namespace aviso_mcp
