#include "apoio/servico_de_avisos_falso.h"

#include "apoio/avisos_com_foto_de_teste.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

namespace apoio {

namespace {
const QString kNome = QStringLiteral("org.freedesktop.Notifications");
const QString kCaminho = QStringLiteral("/org/freedesktop/Notifications");

// The application's own connection has seen the name change hands: the change reaches it
// before the answer to a question asked after it, and is handed out with the events then due.
void oAppViu() {
    (void)QDBusConnection::sessionBus().interface()->serviceOwner(kNome);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

ServicoDeAvisosFalso::ServicoDeAvisosFalso() : _conexao(QString()) {
    _tomarONome();
}

ServicoDeAvisosFalso::~ServicoDeAvisosFalso() {
    _largarONome();
}

// Each daemon is a connection of its own, as each would be another process.
void ServicoDeAvisosFalso::_tomarONome() {
    static int daemons = 0;
    _nomeDaConexao = QStringLiteral("servico_de_avisos_falso_%1").arg(++daemons);
    _conexao = QDBusConnection::connectToBus(QDBusConnection::SessionBus, _nomeDaConexao);
    _ok = _conexao.isConnected() &&
          _conexao.registerObject(kCaminho, this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
          _conexao.registerService(kNome);
    oAppViu();
}

void ServicoDeAvisosFalso::_largarONome() {
    _conexao.unregisterService(kNome);
    _conexao.unregisterObject(kCaminho);
    _conexao = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(_nomeDaConexao);
}

void ServicoDeAvisosFalso::trocarDeServidor() {
    _largarONome();
    avisos.clear();
    fechados.clear();
    _proximo = 0;
    _tomarONome();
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
    apoio::refazerCanaisDeMetodos();
    registrarAvisosComFoto();
}

void ComAvisosNoBarramento::TearDown() {
    refazerAvisosComFoto();
    apoio::refazerCanaisDeMetodos();
}

} // namespace apoio
