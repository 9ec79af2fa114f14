#include "apoio/servico_de_avisos_falso.h"

#include "plataforma/avisos_com_foto.h"
#include "plataforma/canal_de_metodos.h"

namespace apoio {

ServicoDeAvisosFalso::ServicoDeAvisosFalso()
    : _conexao(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                             QStringLiteral("servico_de_avisos_falso"))) {
    _ok = _conexao.isConnected() &&
          _conexao.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
          _conexao.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

ServicoDeAvisosFalso::~ServicoDeAvisosFalso() {
    _conexao.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    _conexao.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("servico_de_avisos_falso"));
}

uint ServicoDeAvisosFalso::Notify(const QString& app, uint, const QString&, const QString& titulo,
                                  const QString& corpo, const QStringList& acoes, const QVariantMap& dicas,
                                  int) {
    const uint id = ++_proximo;
    avisos.append({id, app, titulo, corpo, acoes, dicas});
    return id;
}

void ServicoDeAvisosFalso::CloseNotification(uint id) {
    fechados.append(id);
    Q_EMIT NotificationClosed(id, 3);
}

QStringList ServicoDeAvisosFalso::GetCapabilities() {
    return capacidades;
}

void ServicoDeAvisosFalso::acionar(uint id, const QString& acao) {
    Q_EMIT ActionInvoked(id, acao);
}

QList<ServicoDeAvisosFalso::Aviso> ServicoDeAvisosFalso::abertos() const {
    QList<Aviso> r;
    for (const Aviso& a : avisos)
        if (!fechados.contains(a.id)) r.append(a);
    return r;
}

void ComAvisosNoBarramento::SetUp() {
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(servico.ok());
    CanalDeMetodos::reiniciarParaTeste();
    avisos_com_foto::reiniciarParaTeste();
    avisos_com_foto::registrar();
}

void ComAvisosNoBarramento::TearDown() {
    avisos_com_foto::reiniciarParaTeste();
    CanalDeMetodos::reiniciarParaTeste();
}

} // namespace apoio
