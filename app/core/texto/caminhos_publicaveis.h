#pragma once

// Which project paths may be handed to someone else (the model, a mention, the folder server's
// listing), as a rule on the text of the path alone: it reads no file.

#include <QString>

namespace caminhos_publicaveis {

// One path segment, compared in lower case: key folders (also of other assistants' logins),
// credentials and secrets by name, ".env" files, key, keystore and local database extensions.
// The one rule of what is private that the review, the checkpoints, the executor channel and
// the mentions use.
bool segmentoSensivel(const QString& segmento);

// A relative project path that may be shown and read: no absolute or drive-letter path, no
// empty or ".." segment, no "node_modules" or "build" segment and no sensitive one
// (segmentoSensivel: ".git", ".env…", keys, secrets, credentials, databases, the person's
// login and package credentials such as ".ssh", ".netrc", ".npmrc", ".pypirc", ".kube",
// ".gnupg", "*.kdbx"…).
bool publicavel(const QString& caminho);

} // namespace caminhos_publicaveis
