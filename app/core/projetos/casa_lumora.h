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

// The home's root: "$HOME/.lumora", or "/tmp/.lumora" when HOME is not set.
QString raiz();

// Creates the root (a folder of this user, not a link; 0700 when it is the shared
// "/tmp/.lumora"), its areas "chats", "biblioteca", "habilidades", "mcps",
// "configuracoes", "memoria" and "logs", and the default LUMORA.md and the read-me when
// they are missing; a file the person edited is never touched. The read-me is in the
// person's language under that language's name ("LEIA-ME.md", "README.md", "LEEME.md"),
// written only when none of those is there. Never throws: a failure
// becomes the debug line "[casa-lumora] não preparei: …".
QCoro::Task<> preparar();

// Writes the Markdown copy of a conversation with its messages (in the order given) to
// "chats/<id>.md", replacing the older copy; nothing for a background conversation. Only the
// person can read it. Never throws: a failure becomes a "[casa-lumora]" debug line.
QCoro::Task<> arquivarConversa(Conversation conversa, QList<Message> mensagens);
// Copies of conversations written to disk so far (an unchanged one is not written), for tests
// and benchmarks.
quint64 copiasGravadas();
// The text of that copy.
QString textoDoArquivo(const Conversation& conversa, const QList<Message>& mensagens);

// "~/.lumora/biblioteca", or its subfolder `subpasta` when that is not blank; created
// (with its parents) when missing. A name with a ".." segment or an absolute one throws
// ErroDeArgumento "subpasta": nothing outside the library is handed out.
QString pastaLocalDaBiblioteca(const QString& subpasta = {});

// `caminho` (made absolute and canonical, links followed) lies inside the library folder.
bool dentroDaBiblioteca(const QString& caminho);

// Writes a snapshot text into an area of the home ("habilidades", "mcps" or "configuracoes")
// under a plain file name (letters, digits, ".", "_", "-"); anything else is ignored. The home
// is prepared first; the text goes to a unique temporary file, flushed, and is renamed over the
// target. Never throws: a failure becomes a "[casa-lumora]" debug line.
QCoro::Task<> gravarRetrato(QString area, QString nomeDoArquivo, QString texto);

// The joined instruction files ("# <label>\n<text>", one empty line between them); empty
// when there are none: the machine's LUMORA.md, then with a project folder its
// .lumora/LUMORA.md, LUMORA.md, AGENTS.md (unless `incluirAgentsMd` is false), CLAUDE.md,
// .cursorrules and .github/copilot-instructions.md, the LUMORA.md files of the relevant
// folders and their ancestors inside the project (shallower first; their AGENTS.md only
// when `incluirAgentsMd` is true) and .lumora/NOTAS.md. Each file is read once, secrets
// redacted; a file over 262,144 bytes, or a project file whose real path leaves the
// project, is skipped; a text over 16,000 characters is cut with "\n[... cortado ...]".
// `registrarLido` gets the absolute path of each file included. The relevant folders are
// relative to the project folder.
QCoro::Task<QString> instrucoes(std::function<void(QString)> registrarLido, QStringList pastasRelevantes,
                                std::optional<bool> incluirAgentsMd, std::optional<QString> pastaDoProjeto);

} // namespace CasaLumora

// The media code names the same module in lower case.
namespace casa_lumora = CasaLumora;
