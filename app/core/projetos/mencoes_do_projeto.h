#pragma once

// The project side of the composer's mentions: the map of a project's files that "@"
// ranks against, and reading a file of a project that does not live on this disk.

#include "core/projetos/atalhos_compositor.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace MencoesDoProjeto {

// A local project's index (InteligenciaProjeto::mapear): its files with their symbol lines.
// SSH and network-folder projects throw json::ErroDeFormato "project_disconnected".
QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto, QString conversaId);
// A file of an SSH or network-folder project: throws json::ErroDeFormato
// "project_disconnected" (no remote reader on this desktop yet) or for an unsafe path.
QCoro::Task<QString> ler(Projeto projeto, QString conversaId, QString caminho);

} // namespace MencoesDoProjeto
