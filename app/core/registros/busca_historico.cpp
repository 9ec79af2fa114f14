#include "core/registros/busca_historico.h"

#include "core/base/json.h"

using namespace Qt::StringLiterals;

namespace busca_historico {

QString padraoDeBuscaLiteral(const QString& texto, bool emJson) {
    QString s = texto;
    if (emJson) {
        const QString comoJson = json::texto(json::js(texto));
        s = comoJson.mid(1, comoJson.size() - 2);
    }
    // "!" first, so the escapes added after it are not doubled.
    s.replace(u'!', u"!!"_s);
    s.replace(u'%', u"!%"_s);
    s.replace(u'_', u"!_"_s);
    return u'%' + s + u'%';
}

} // namespace busca_historico
