#include "plataforma/pastas.h"

#include <QDir>
#include <QStandardPaths>

namespace pastas {

QString suporteDoApp() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(p);
    return p;
}

QString noSuporte(const QString& relativo) {
    return QDir(suporteDoApp()).filePath(relativo);
}

QString temporaria() {
    return QDir::tempPath();
}

QString inicio() {
    return QDir::homePath();
}

} // namespace pastas
