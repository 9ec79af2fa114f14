#pragma once

// The project side of the composer's mentions: the map of a project's files that "@"
// ranks against, and reading a file of a project that does not live on this disk.

#include "core/projetos/atalhos_compositor.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ClienteSsh;

namespace MencoesDoProjeto {

// A local project's index (InteligenciaProjeto::mapear): its files with their symbol lines.
// SSH and network-folder projects throw json::ErroDeFormato "project_disconnected".
QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto, QString conversaId);
inline constexpr qint64 kMaximoDeBytes = 409'600;
inline constexpr qint64 kPrazoMs = 5'000;

// A mentioned file's text within 5 s: a local project through the confined reader; an SSH
// project over SFTP on the conversation's own terminal when it is connected to the
// project's server (confined to the project's real folder, at most 409,600 bytes, refused
// when it changes while read, malformed UTF-8 replaced). Throws json::ErroDeFormato
// "reference_blocked" for a path that may not be shared, "project_disconnected" without a
// matching connection (and for network folders, whose device read is not built), the
// reader's codes, or the time-out "reference_timeout".
QCoro::Task<QString> ler(Projeto projeto, QString conversaId, QString caminho);
// The SSH client of the conversation's terminal when it is connected to the project's server.
std::shared_ptr<ClienteSsh> _clienteDoProjeto(const Projeto& projeto, const QString& conversaId);

} // namespace MencoesDoProjeto
