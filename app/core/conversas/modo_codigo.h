#pragma once

#include <QString>

namespace app_state {

// The code mode a conversation must have: on exactly when it belongs to a project
// (a name with something other than white space) and does not run in ZU mode.
bool codigoCanonico(bool zu, const QString& projeto);

} // namespace app_state
