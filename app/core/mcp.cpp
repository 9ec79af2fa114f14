#include "core/mcp.h"

#include <QRegularExpression>

QString ServidorMcp::slug() const {
    if (!slugGravado.isEmpty()) return slugGravado;
    static const QRegularExpression fora(QStringLiteral("[^a-z0-9]+"));
    QString s = nome.toLower();
    s.replace(fora, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

Mcp& Mcp::instance() {
    static Mcp mcp;
    return mcp;
}

QList<ServidorMcp> Mcp::externos() const {
    QList<ServidorMcp> lista;
    for (const ServidorMcp& s : _servidores)
        if (s.slug() != kSlugDaCasa) lista << s;
    return lista;
}

void Mcp::registrar(ServidorMcp servidor) {
    for (ServidorMcp& s : _servidores)
        if (s.slug() == servidor.slug()) {
            s = std::move(servidor);
            return;
        }
    _servidores << std::move(servidor);
}
