#pragma once

// The application icon's badge on Linux: the launcher-entry signal
// (com.canonical.Unity.LauncherEntry "Update") on the session bus, which docks and task
// managers that show counts listen to. Where nobody listens, nothing shows.

#include <QString>

namespace emblema_do_lancador {

// The desktop entry the badge belongs to.
QString uriDoApp();

// Shows `rotulo` ("" hides the badge; "99+" shows as 100, the most a dock needs).
// False when there is no session bus to send on.
bool definir(const QString& rotulo);

} // namespace emblema_do_lancador
