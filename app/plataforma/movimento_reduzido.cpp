#include "plataforma/movimento_reduzido.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <memory>

namespace {
std::unique_ptr<MovimentoReduzido> g_movimento;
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

MovimentoReduzido& MovimentoReduzido::instance() {
    if (!g_movimento) {
        g_movimento.reset(new MovimentoReduzido());
        g_movimento->_lerDoPortal();
    }
    return *g_movimento;
}

void MovimentoReduzido::reiniciarParaTeste() {
    g_movimento.reset(new MovimentoReduzido());
}

MovimentoReduzido::MovimentoReduzido() = default;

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
