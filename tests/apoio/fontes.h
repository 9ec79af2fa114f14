#pragma once

// Where the tests that read the sources themselves (or their fixtures under tests/dados)
// find them. The build gives the app/ folder relative to the test program's own folder, not
// as an absolute path, so the compile commands are alike in every clone of the tree and
// ccache serves one clone's compiles to another.

#include <QCoreApplication>
#include <QDir>
#include <QString>

namespace apoio {

inline QString pastaDasFontes() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(LUMORA_FONTES));
}

} // namespace apoio
