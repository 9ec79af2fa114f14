#pragma once

// The vendors' official command-line clients as engines. So far only the facts a chat
// turn asks of them; the runtime turn itself is still missing.

#include <QString>

namespace runtime_oficial {

// No official client offers a read-only plan mode yet, local or remote.
bool runtimeOficialSuportaPlano(const QString& runtimeId, bool projetoRemoto);
// Why plan mode is unavailable with that client.
QString mensagemRuntimePlanoIndisponivel(const QString& runtimeId);
// The clients that reach the application's tools through the MCP bridge.
bool runtimeOficialRecebeMcp(const QString& runtimeId);

} // namespace runtime_oficial
