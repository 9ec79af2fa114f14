#include "plataforma/emblema_do_lancador.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace emblema_do_lancador {

QString uriDoApp() {
    return QStringLiteral("application://ia.lumora.chat.desktop");
}

bool definir(const QString& rotulo) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const qint64 contagem = rotulo.isEmpty() ? 0 : rotulo == u"99+" ? 100 : rotulo.toLongLong();
    QVariantMap propriedades;
    propriedades.insert(QStringLiteral("count"), contagem);
    propriedades.insert(QStringLiteral("count-visible"), !rotulo.isEmpty());
    QDBusMessage sinal = QDBusMessage::createSignal(QStringLiteral("/ia/lumora/chat/emblema"),
                                                    QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                    QStringLiteral("Update"));
    sinal << uriDoApp() << propriedades;
    return bus.send(sinal);
}

} // namespace emblema_do_lancador
