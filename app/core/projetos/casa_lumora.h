#pragma once

// The person's Lumora home on this computer ("~/.lumora"): the media library folder and the
// instruction files a turn reads (the machine's own LUMORA.md and, for a project, its LUMORA.md
// files and AGENTS.md). Preparing the home folder is still missing.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace CasaLumora {

// "~/.lumora/biblioteca", or its subfolder `subpasta` when that is not blank; created
// (with its parents) when missing.
QString pastaLocalDaBiblioteca(const QString& subpasta = {});

// `caminho` (made absolute and canonical, links followed) lies inside the library folder.
bool dentroDaBiblioteca(const QString& caminho);

// The joined instruction files, each under a heading naming it; empty when there are
// none. `registrarLido` gets each file read. AGENTS.md counts unless `incluirAgentsMd`
// is false. The relevant folders are relative to the project folder.
QCoro::Task<QString> instrucoes(std::function<void(QString)> registrarLido, QStringList pastasRelevantes,
                                std::optional<bool> incluirAgentsMd, std::optional<QString> pastaDoProjeto);

} // namespace CasaLumora

// The media code names the same module in lower case.
namespace casa_lumora = CasaLumora;
