/*
 * Takes a file's kind from its name, without opening the file.
 */
#include "core/documentos.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

QString Documentos::extensaoDe(const QString& caminho) {
    const QString nome = QFileInfo(caminho).fileName();
    const qsizetype ponto = nome.lastIndexOf(u'.');
    // "a.tar.GZ" gives "gz", ".gitignore" gives "gitignore", and a name ending in a dot gives
    // empty.
    if (ponto >= 0) return nome.mid(ponto + 1).toLower();
    // Names that are their own kind.
    const QString minusculo = nome.toLower();
    if (minusculo == u"dockerfile"_s || minusculo == u"makefile"_s || minusculo == u"gitignore"_s)
        return minusculo;
    return {};
}
