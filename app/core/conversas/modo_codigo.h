#pragma once

#include <QString>

namespace app_state {

// A chat folder is a name of the folder list that no registered project takes: filing a
// conversation there only groups it. An empty name counts as one (no place at all).
bool ehPastaDeChat(const QString& nome);

// The code mode a conversation must have: on exactly when it belongs to a project (a name
// with something other than white space that is not a chat folder) and does not run in ZU
// mode. Filing a chat in a chat folder never turns it into a coding chat.
bool codigoCanonico(bool zu, const QString& projeto);

} // namespace app_state
