#pragma once

// Every path of the system starts here. Tests turn on QStandardPaths test mode and
// point HOME at a fresh temporary folder, so nothing touches a real user's files.

#include <QString>

namespace pastas {

// Application Support (QStandardPaths::AppDataLocation), created when missing; only this
// user may enter it (see tornarPrivada).
QString suporteDoApp();
// A file or folder inside Application Support.
QString noSuporte(const QString& relativo);
// The temporary folder.
QString temporaria();
// The person's home folder.
QString inicio();

// A folder only this user can reach, for files other processes of ours look for by
// name: $XDG_RUNTIME_DIR when it is ours and private, else "lumora-<uid>" (0700) in the
// temporary folder. Throws std::runtime_error when neither can be had safely.
QString execucaoPrivada();
// Creates `caminho` (with its parents) when missing and leaves it 0700: the app's data folders
// hold conversation text, which no other local user may read. A folder made with a wider mode
// by an older version is narrowed; a link is left alone. Never throws.
void tornarPrivada(const QString& caminho);

// Creates `caminho` with mode 0700 (or takes it when it exists) and refuses a link, a
// non-folder or a folder of another user, so a name planted in a shared folder never
// redirects our files. Throws std::runtime_error on refusal.
void criarPrivada(const QString& caminho);

} // namespace pastas
