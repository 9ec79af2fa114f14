#include "core/conta/provedores_sociais.h"

namespace provedores_sociais {

QString nome(const QString& provedor) {
    if (provedor == u"google") return QStringLiteral("Google");
    if (provedor == u"facebook") return QStringLiteral("Facebook");
    if (provedor == u"apple") return QStringLiteral("Apple");
    return provedor;
}

} // namespace provedores_sociais
