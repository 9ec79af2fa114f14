#pragma once

// An MCP server suggested for a conversation (a notice a connection sent), as the
// account server delivers it under "aviso_mcp" and as it is stored per conversation.

#include "core/base/json.h"

#include <QList>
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

// What the notice's sender is matched against: one configured server.
struct ResumoDoServidor {
    bool ligado = false;
    QString slug;
    QString url;
};

// The slug of the switched-on server that sent the notice: among the servers at the
// notice's address (no query on either side), the one whose slug is the notice's
// "conexao", else the only one; none when none or several match.
std::optional<QString> slugDoAvisoMcp(const AvisoMcp& aviso, const QList<ResumoDoServidor>& servidores);

// The system paragraph of a conversation opened by an MCP notice; `ligado`: the sender's
// server is offered in the conversation. A blank name reads "a conexão MCP".
QString instrucaoDeAvisoDeMcp(bool ligado, const QString& nome);

} // namespace aviso_mcp
