#include "plataforma/movimento_reduzido.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <memory>

namespace {
const auto servico = QStringLiteral("org.freedesktop.portal.Desktop");
const auto caminho = QStringLiteral("/org/freedesktop/portal/desktop");
const auto interface = QStringLiteral("org.freedesktop.portal.Settings");
const auto grupo = QStringLiteral("org.gnome.desktop.interface");
const auto chave = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants, depending on its version.
QVariant desembrulhar(QVariant v) {
    while (v.canConvert<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}
} // namespace

MovimentoReduzido::MovimentoReduzido() = default;

std::unique_ptr<MovimentoReduzido> MovimentoReduzido::doPortal() {
    auto movimento = std::make_unique<MovimentoReduzido>();
    movimento->_lerDoPortal();
    return movimento;
}

void MovimentoReduzido::definir(bool ativo) {
    if (ativo == _ativo) return;
    _ativo = ativo;
    Q_EMIT mudou();
}

void MovimentoReduzido::_lerDoPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage pedido = QDBusMessage::createMethodCall(servico, caminho, interface, QStringLiteral("Read"));
    pedido << grupo << chave;
    auto* espera = new QDBusPendingCallWatcher(bus.asyncCall(pedido, 2000), this);
    connect(espera, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> r = *w;
        if (r.isError()) return;
        const QVariant v = desembrulhar(QVariant::fromValue(r.value()));
        if (v.typeId() == QMetaType::Bool) definir(!v.toBool());
    });
    bus.connect(servico, caminho, interface, QStringLiteral("SettingChanged"), this,
                SLOT(_aoMudarNoPortal(QString, QString, QDBusVariant)));
}

void MovimentoReduzido::_aoMudarNoPortal(const QString& grupoDaChave, const QString& nome,
                                         const QDBusVariant& valor) {
    if (grupoDaChave != grupo || nome != chave) return;
    const QVariant v = desembrulhar(valor.variant());
    if (v.typeId() == QMetaType::Bool) definir(!v.toBool());
}
