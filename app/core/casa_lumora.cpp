/*
 * Resolves the library folder under the home folder, creating it on each request, and tests
 * whether a path lies inside it.
 */
#include "core/casa_lumora.h"

#include "plataforma/pastas.h"

#include <QDir>
#include <QFileInfo>

namespace casa_lumora {

QString pastaLocalDaBiblioteca(const QString& subpasta) {
    QString pasta = QDir(pastas::inicio()).filePath(QStringLiteral(".lumora/biblioteca"));
    if (!subpasta.trimmed().isEmpty()) pasta = QDir(pasta).filePath(subpasta.trimmed());
    QDir().mkpath(pasta);
    return pasta;
}

bool dentroDaBiblioteca(const QString& caminho) {
    const QString raiz = QFileInfo(pastaLocalDaBiblioteca()).canonicalFilePath();
    const QString alvo = QFileInfo(caminho).canonicalFilePath();
    // The added slash keeps a sibling such as "biblioteca2" out; a missing file has an empty
    // canonical path and is refused.
    return !raiz.isEmpty() && !alvo.isEmpty() && alvo.startsWith(raiz + u'/');
}

} // namespace casa_lumora
