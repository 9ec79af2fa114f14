#pragma once

// Every path of the system starts here. Tests turn on QStandardPaths test mode and
// point HOME at a fresh temporary folder, so nothing touches a real user's files.

#include <QString>

namespace pastas {

// Application Support (QStandardPaths::AppDataLocation), created when missing.
QString suporteDoApp();
// A file or folder inside Application Support.
QString noSuporte(const QString& relativo);
// The temporary folder.
QString temporaria();
// The person's home folder.
QString inicio();

} // namespace pastas
