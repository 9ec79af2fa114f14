/*
 * Sends desktop notices through the session bus with coroutines and hands the server's signals
 * back to whoever showed them. One process-wide object keeps the server's capabilities and the ids
 * still open, and a counter of server changes keeps late replies out of both. AvisoSimples builds
 * on it: it turns its buttons into action keys, stores the id it gets back and uses that id to
 * pick its own clicks out of a signal that every notice hears.
 */
#include "plataforma/notificacoes_freedesktop.h"

#include "core/registros/ids.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>

#include <stdexcept>

namespace plataforma {

namespace {
const QString servico = QStringLiteral("org.freedesktop.Notifications");
const QString caminho = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage chamada(const QString& metodo) {
    return QDBusMessage::createMethodCall(servico, caminho, interface, metodo);
}
} // namespace

NotificacoesFreedesktop& NotificacoesFreedesktop::instance() {
    static NotificacoesFreedesktop n;
    return n;
}

NotificacoesFreedesktop::NotificacoesFreedesktop() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus nothing is subscribed, but the object stays usable: `mostrar` and `fechar`
    // check the connection again on each call.
    if (!bus.isConnected()) return;
    auto* vigia = new QDBusServiceWatcher(servico, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(vigia, &QDBusServiceWatcher::serviceOwnerChanged, this, &NotificacoesFreedesktop::_aoTrocarDeServidor);
    // SLOT names are matched at run time against the signal's D-Bus types (uint32 and string
    // here), so renaming a slot or changing its parameters still compiles but ends the delivery.
    bus.connect(servico, caminho, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(_aoAcionar(uint, QString)));
    bus.connect(servico, caminho, interface, QStringLiteral("NotificationClosed"), this,
                SLOT(_aoFechar(uint, uint)));
}

QString NotificacoesFreedesktop::nomeDoApp() {
    return QStringLiteral("Chat Lumora IA");
}

void NotificacoesFreedesktop::_aoAcionar(uint id, const QString& acao) {
    Q_EMIT acionado(id, acao);
}
void NotificacoesFreedesktop::_aoFechar(uint id, uint motivo) {
    // Forgotten before the signal goes out, so a listener that calls `fecharTodas` does not close
    // this id again.
    _abertas.remove(id);
    Q_EMIT fechado(id, motivo);
}

// The name changed hands: the next server may read markup where the last did not, and the ids
// the last gave mean nothing to it (or name another program's notifications).
void NotificacoesFreedesktop::_aoTrocarDeServidor() {
    // Replies still on their way saved the old count and compare it on arrival, which keeps them
    // out of the state cleared below.
    ++_servidor;
    _capacidades.reset();
    _abertas.clear();
}

QCoro::Task<QStringList> NotificacoesFreedesktop::_lerCapacidades() {
    // Copies: QCoro moves from an lvalue given to co_return.
    if (_capacidades) co_return QStringList(*_capacidades);
    const quint64 servidor = _servidor;
    QDBusPendingReply<QStringList> r =
        co_await QDBusConnection::sessionBus().asyncCall(chamada(u"GetCapabilities"_qs));
    // A failed call counts as no capabilities for this notice only; nothing is stored, so the next
    // one asks again.
    if (r.isError()) co_return QStringList{};
    // If the count was 0 when asked and is 1 now, the list still goes to this caller but is not
    // kept for the new server.
    if (servidor == _servidor) _capacidades = r.value();
    co_return r.value();
}

QCoro::Task<std::optional<uint>> NotificacoesFreedesktop::mostrar(Aviso aviso) {
    if (!QDBusConnection::sessionBus().isConnected()) co_return std::nullopt;
    QString corpo = aviso.corpo;
    // A server that reads markup would take "<b>" in someone's message as formatting.
    if ((co_await _lerCapacidades()).contains(u"body-markup"_qs)) corpo = corpo.toHtmlEscaped();
    QVariantMap dicas;
    dicas.insert(QStringLiteral("desktop-entry"), QStringLiteral("ia.lumora.chat"));
    if (!aviso.imagem.isEmpty()) dicas.insert(QStringLiteral("image-path"), aviso.imagem);
    QDBusMessage m = chamada(u"Notify"_qs);
    // Order and types are those of Notify, hence the explicit uint and int: 0 replaces no earlier
    // notice, the icon name is empty, and -1 leaves the expiry to the server.
    m << nomeDoApp() << uint(0) << QString() << aviso.titulo << corpo << aviso.acoes << dicas << int(-1);
    const quint64 servidor = _servidor;
    QDBusPendingReply<uint> r = co_await QDBusConnection::sessionBus().asyncCall(m);
    if (r.isError()) co_return std::nullopt;
    if (servidor == _servidor) _abertas.insert(r.value());
    co_return r.value();
}

QCoro::Task<> NotificacoesFreedesktop::fechar(uint id) {
    if (!QDBusConnection::sessionBus().isConnected()) co_return;
    _abertas.remove(id);
    QDBusMessage m = chamada(u"CloseNotification"_qs);
    m << id;
    co_await QDBusConnection::sessionBus().asyncCall(m);
}

QCoro::Task<> NotificacoesFreedesktop::fecharTodas() {
    // A copy, because `fechar` removes from the set while this loop runs; notices shown during the
    // loop are not closed by it.
    const QList<uint> ids = _abertas.values();
    for (uint id : ids)
        co_await fechar(id);
}

AvisoSimples::AvisoSimples(QString titulo, QString corpo, QStringList botoes)
    : _identificador(app_state::newId()), _titulo(std::move(titulo)), _corpo(std::move(corpo)),
      _botoes(std::move(botoes)) {
    connect(&NotificacoesFreedesktop::instance(), &NotificacoesFreedesktop::acionado, this,
            &AvisoSimples::_aoAcionar);
}

AvisoSimples::~AvisoSimples() = default;

void AvisoSimples::_aoAcionar(uint id, const QString& acao) {
    // Ids of other notices arrive here too. Before `mostrar` finishes and after `fechar` there is
    // no id, so clicks are ignored.
    if (!_id || *_id != id) return;
    if (acao == u"default") {
        Q_EMIT clicado();
        return;
    }
    if (acao.startsWith(u"botao-")) {
        bool ok = false;
        // Skips the 6 characters of "botao-": "botao-2" gives 2, while "botao-x" fails the
        // conversion and emits nothing.
        const int i = acao.mid(6).toInt(&ok);
        if (ok) Q_EMIT botaoClicado(i);
    }
}

QCoro::Task<> AvisoSimples::mostrar() {
    // Key and label alternate in one flat list: buttons {"Sim", "Não"} give default, "", botao-0,
    // Sim, botao-1, Não.
    QStringList acoes{QStringLiteral("default"), QString()};
    for (int i = 0; i < _botoes.size(); ++i)
        acoes << QStringLiteral("botao-%1").arg(i) << _botoes[i];
    // Named first (see core/base/gcc12.h).
    NotificacoesFreedesktop::Aviso aviso{_titulo, _corpo, {}, acoes};
    const auto id = co_await NotificacoesFreedesktop::instance().mostrar(std::move(aviso));
    if (!id) throw std::runtime_error("notificação não mostrada");
    _id = id;
}

QCoro::Task<> AvisoSimples::fechar() {
    // The id is taken out before the wait, so a second call made meanwhile finds none and sends
    // nothing.
    if (const auto id = std::exchange(_id, std::nullopt))
        co_await NotificacoesFreedesktop::instance().fechar(*id);
}

} // namespace plataforma
