#pragma once

// The person's Lumora home on this computer ("~/.lumora"): the media library folder, the
// Markdown copies of the conversations ("chats") and the instruction files a turn reads (the
// machine's own LUMORA.md and, for a project, its LUMORA.md files and AGENTS.md).

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace CasaLumora {

// The home's root: "<home>/.lumora".
QString raiz();

// Writes the Markdown copy of a conversation with its messages (in the order given) to
// "chats/<id>.md", replacing the older copy; nothing for a background conversation. Only the
// person can read it. Never throws: a failure becomes a "[casa-lumora]" debug line.
QCoro::Task<> arquivarConversa(Conversation conversa, QList<Message> mensagens);
// The text of that copy.
QString textoDoArquivo(const Conversation& conversa, const QList<Message>& mensagens);

// "~/.lumora/biblioteca", or its subfolder `subpasta` when that is not blank; created
// (with its parents) when missing.
QString pastaLocalDaBiblioteca(const QString& subpasta = {});

// `caminho` (made absolute and canonical, links followed) lies inside the library folder.
bool dentroDaBiblioteca(const QString& caminho);

// Writes a snapshot text into an area of the home ("habilidades", "mcps" or "configuracoes")
// under a plain file name (letters, digits, ".", "_", "-"); anything else is ignored. The text
// goes to a unique temporary file first and is renamed over the target. Never throws: a failure
// becomes a "[casa-lumora]" debug line.
QCoro::Task<> gravarRetrato(QString area, QString nomeDoArquivo, QString texto);

// The joined instruction files, each under a heading naming it; empty when there are
// none. `registrarLido` gets each file read. AGENTS.md counts unless `incluirAgentsMd`
// is false. The relevant folders are relative to the project folder.
QCoro::Task<QString> instrucoes(std::function<void(QString)> registrarLido, QStringList pastasRelevantes,
                                std::optional<bool> incluirAgentsMd, std::optional<QString> pastaDoProjeto);

} // namespace CasaLumora

// The media code names the same module in lower case.
namespace casa_lumora = CasaLumora;
