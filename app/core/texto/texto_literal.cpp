/*
 * Neutralises the two readings Qt's widgets give plain text, HTML in tooltips and shortcut marks
 * in labels, leaving other text unchanged.
 */
#include "core/texto/texto_literal.h"

#include <QTextDocument>

namespace texto_literal {

QString dicaLiteral(const QString& texto) {
    return Qt::mightBeRichText(texto) ? Qt::convertFromPlainText(texto, Qt::WhiteSpaceNormal) : texto;
}

QString textoDeBotao(const QString& texto) {
    // The replacement works on a copy: "R&D" becomes "R&&D", which Qt draws as "R&D".
    return QString(texto).replace(u'&', QStringLiteral("&&"));
}

} // namespace texto_literal
