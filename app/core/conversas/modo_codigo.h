#pragma once

#include <QString>

class Projetos;
class Store;

namespace app_state {

// A chat folder is a name of the folder list that no registered project takes: filing a
// conversation there only groups it. An empty name counts as one (no place at all). The folder
// list is the settings store's, the projects the registry's, both read during the call.
bool ehPastaDeChat(const QString& nome, Store& store, Projetos& projetos);

// The code mode a conversation must have: on exactly when it belongs to a project (a name
// with something other than white space that is not a chat folder) and does not run in ZU
// mode. Filing a chat in a chat folder never turns it into a coding chat.
bool codigoCanonico(bool zu, const QString& projeto, Store& store, Projetos& projetos);

} // namespace app_state
